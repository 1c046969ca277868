#pragma once

#include <QFrame>

class QHBoxLayout;
class QPushButton;
class QToolButton;

// The 30 px bar on top of the alarm dock. It holds the dock's states (auto-hide, collapsed,
// in a tab) and the alarm-sound switch, shows them in its icons and reports every change; the
// main window does the geometry.
class Widget_StatusBar : public QFrame
{
    Q_OBJECT
public:
    Widget_StatusBar(bool autoHide, bool hidden, QWidget *parent = nullptr);
    ~Widget_StatusBar() override;

    bool isDockHidden() const { return m_bHidden; }
    bool isAutoHide() const { return m_bAutoHide; }
    bool isInTab() const { return m_bInTab; }
    bool isAlarmSoundOn() const { return m_bAlarmSound; }
    void setToolButtonsVisible(bool visible);
    void setInTab(bool inTab) { m_bInTab = inTab; }

    QWidget *indicator() const { return m_pIndicator; }
    QPushButton *alarmButton() const { return m_pAlarm; }
    QPushButton *eventButton() const { return m_pEvent; }
    QToolButton *clearButton() const { return m_pClear; }
    QToolButton *autoHideButton() const { return m_pAutoHide; }
    QToolButton *maxButton() const { return m_pMax; }
    QToolButton *hideButton() const { return m_pHide; }
    QToolButton *alarmSoundButton() const { return m_pAlarmSound; }

    // The alarm-sound state a start takes: the operator's last choice from the per-user ini,
    // else the default from "default.ini".
    static bool storedAlarmSound(bool defaultValue);

signals:
    void AlarmClicked();
    void EventClicked();
    void ClearClicked();
    void AutoHideClicked(bool status);
    void MaxClicked();
    void HideClicked(bool status);
    void AlarmSoundClicked(bool bopen);

public slots:
    void setHide(bool hide);
    void setAutoHide(bool hide);
    void doAlarmInserted(QObject *alarm);

private slots:
    void btnAlarmClicked();
    void btnEventClicked();
    void btnClearClicked();
    void btnAutoHideClicked();
    void btnMaxClicked();
    void btnHideClicked();
    void btnAlarmSoundClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setIcon(QToolButton *button, const char *name);

    bool m_bInTab = false;
    QWidget *m_pIndicator = nullptr;
    QHBoxLayout *m_pLayout = nullptr;
    QPushButton *m_pAlarm = nullptr;
    QPushButton *m_pEvent = nullptr;
    QToolButton *m_pClear = nullptr;
    QToolButton *m_pAutoHide = nullptr;
    QToolButton *m_pMax = nullptr;
    QToolButton *m_pHide = nullptr;
    QToolButton *m_pAlarmSound = nullptr;
    bool m_bAutoHide = false;
    bool m_bHidden = true;
    bool m_bAlarmSound = false;
};
