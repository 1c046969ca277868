#pragma once

#include "Widget_DialogBase.h"

#include <QHash>
#include <QString>

class Dialog_Base;
class QComboBox;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class KvComboBox;

// The pan-tilt-zoom panel. It turns presses of its pad, lens, preset and cruise buttons into
// commands it emits; whoever hosts it adds the channel and talks to the device. Two faces: the
// standard one with a 255-row preset table, and a compact one (Stellwick) with one preset and
// one cruise row. The patrol page, search, light and wiper are built but never shown.
class Widget_MainView_PTZ : public Widget_DialogBase
{
    Q_OBJECT
public:
    enum Command : quint32 {
        AutoScan = 21,
        Cruise = 51,
        SetPreset = 91,
        ClearPreset = 92,
        CallPreset = 93
    };

    explicit Widget_MainView_PTZ(QWidget *parent = nullptr);
    ~Widget_MainView_PTZ() override;

    void setPtzControlEnabled(bool on) { m_ptzEnabled = on; }
    void markPresetSet();
    void markPresetCleared();

    QSlider *speedSlider() const { return m_slider; }
    QTableWidget *presetTable() const { return m_presetTable; }
    QTableWidget *patrolTable() const { return m_patrolTable; }
    QComboBox *presetCombo() const { return m_presetCombo; }
    QStackedWidget *pages() const { return m_pages; }
    // The form's controls by object name (buttons that became "toolbutton" keep their name).
    QWidget *control(const QString &name) const { return m_controls.value(name); }
    // The code a pad or lens button sends, 0 for other widgets.
    quint32 codeOf(const QObject *button) const { return m_codes.value(button, 0); }
    static bool autoScanOn();

signals:
    void ptzNormalCtrlReq(quint32 command, quint32 param1, quint32 speed);
    void ptzPresetCtrlReq(quint32 index, quint32 command);
    void ptzCruiseCtrlReq(quint32 action, quint32 cruiseNo);

public slots:
    void slot_1();
    void slot_2();
    void slot_3();
    void slot_4();
    void slot_5();
    void msearch();
    void mlight();
    void mwiper();
    void timerlightDone();
    void timerwiperDone();
    void presetedit();
    void presetPlay();
    void presetDelete();
    void patternplay();
    void patternstop();
    void patternedit();
    void patternvideo();
    void patrolitemopen(int row, int column);
    void patroleditrow();
    void patrolPlayOrStop();
    void patrolboxchanged(int index);
    void startOrStopAutoScan();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Runs a modal dialog and returns its result; tests answer it instead.
    virtual int runDialog(Dialog_Base *dialog);

private:
    void buildForm();
    void buildPresetTable();
    void buildPatrolTable();
    int presetIndex() const;
    int speed() const;
    void appendPatrolPoint(int row, const QString &preset, const QString &interval,
                           const QString &speed);
    void fillPatrolRow(int row, const QString &preset, const QString &interval,
                       const QString &speed);
    void insertAddRow(int row);
    void clearPatrolPoints();
    void setIconOf(QWidget *button, const char *icon);
    // The light and the wiper only blink: a first press starts, a second stops at rest.
    void toggleBlink(QTimer *timer, bool *on, const QString &control, const char *restIcon);
    void blinkStep(const QString &control, bool *phase, const char *iconIfSet,
                   const char *iconIfClear);

    bool m_compact = false;
    bool m_lightOn = false;
    bool m_wiperOn = false;
    bool m_lightPhase = false;
    bool m_wiperPhase = false;
    bool m_ptzEnabled = true;
    QTimer *m_lightTimer = nullptr;
    QTimer *m_wiperTimer = nullptr;
    QSlider *m_slider = nullptr;
    QTableWidget *m_presetTable = nullptr;
    QTableWidget *m_patrolTable = nullptr;
    QComboBox *m_presetCombo = nullptr;
    QComboBox *m_cruiseCombo = nullptr;
    KvComboBox *m_patrolBox = nullptr;
    QStackedWidget *m_pages = nullptr;
    QHash<QString, QWidget *> m_controls;
    QHash<const QObject *, quint32> m_codes;
};
