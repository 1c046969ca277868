#pragma once

#include <QFrame>
#include <QPointer>

class DevMsgDistributor;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;
struct MainViewStatus;

// The live page's sequence pop-up: the page steps its grid to the next page of cells every N
// seconds, either on its own timer (independent) or on the process-wide tick the device message
// distributor keeps (synced with the global sequence). The global settings are shared by every
// page's menu and kept in the client settings. The state lives in the menu itself; its form is
// built when the menu is first shown or one of its controls asked for, since most pages never
// open it.
class ScreenSwitchCtrlMenu : public QFrame
{
    Q_OBJECT
public:
    // "Next page in n s", as the page's bar shows the countdown.
    static QString remainText(int seconds);
    explicit ScreenSwitchCtrlMenu(QWidget *parent = nullptr);
    ~ScreenSwitchCtrlMenu() override;

    // Seconds of a slider position 1-5; 0 outside.
    static int intervalSeconds(int position);

    void getAutoSwitchStatus(MainViewStatus &status) const;
    void setAutoSwitchStatus(int interval, bool independent, bool running);
    void stopAllAutoSwitch();

    bool isIndependent() const { return m_independent; }
    bool isSoleRunning() const { return m_soleRunning; }
    int soleInterval() const { return m_soleInterval; }
    static int globalInterval();
    static bool globalForceSync();
    static bool globalOn();
    // Forgets the process-wide state (tests).
    static void resetGlobal();

    // The form's controls, built on first use.
    QTabWidget *tabWidget() { return built(m_tabs); }
    QRadioButton *independentButton() { return built(m_soleIndependent); }
    QRadioButton *syncButton() { return built(m_soleSync); }
    QSlider *soleSlider() { return built(m_soleSlider); }
    QPushButton *soleApplyButton() { return built(m_soleApply); }
    QPushButton *soleStopButton() { return built(m_soleStop); }
    QSlider *globalSlider() { return built(m_globalSlider); }
    QCheckBox *forceSyncBox() { return built(m_forceSync); }
    QPushButton *globalApplyButton() { return built(m_globalApply); }
    QPushButton *globalStopButton() { return built(m_globalStop); }

    void setVisible(bool visible) override;

signals:
    void autoSwitchScreenRequest();
    void updateRemainTicksRequest(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void processGlobalScreenSwitch();
    void processGlobalRemainTicks(int remain);
    void processSoleScreenSwitch();
    void doSoleApplyBtnClicked();
    void doGlobalApplyBtnClicked();
    void doSoleStopBtnClicked();
    void doGlobalStopBtnClicked();
    void setSyncWithGlobal(bool on);
    void setIndependent(bool on);
    void doSyncWithGlobal();

private:
    void ensureForm();
    // The control the member names once the form is built: the member is read after the
    // build, through the reference.
    template <typename T>
    T *built(T *const &control)
    {
        ensureForm();
        return control;
    }
    void buildForm();
    // Puts the state into the form's controls: all of them when it is shown, the ones that
    // follow the sequences' state whenever that changes.
    void syncForm();
    void refreshForm();
    void showState();
    void startSole(int position);
    void writeGlobalSettings() const;

    QPointer<DevMsgDistributor> m_distributor;
    QTimer *m_soleTimer = nullptr;
    bool m_independent = true;
    int m_soleInterval = 1;
    bool m_soleRunning = false;
    int m_remaining = 0;
    int m_reload = 0;

    QTabWidget *m_tabs = nullptr;
    QRadioButton *m_soleIndependent = nullptr;
    QRadioButton *m_soleSync = nullptr;
    QSlider *m_soleSlider = nullptr;
    QPushButton *m_soleApply = nullptr;
    QPushButton *m_soleStop = nullptr;
    QSlider *m_globalSlider = nullptr;
    QCheckBox *m_forceSync = nullptr;
    QPushButton *m_globalApply = nullptr;
    QPushButton *m_globalStop = nullptr;
};
