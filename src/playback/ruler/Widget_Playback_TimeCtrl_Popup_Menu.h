#pragma once

#include <QFrame>

class KvCheckBox;
class QPushButton;

// The record-type choice of one ruler row: all, alarm (type 2) or normal (type 1) recordings.
class Widget_Playback_TimeCtrl_Popup_Menu : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_Playback_TimeCtrl_Popup_Menu(QWidget *parent = nullptr);

    // Presets the boxes from a row's filter.
    void preset(int row, int filter);
    int row() const { return m_row; }
    KvCheckBox *allBox() const { return m_all; }
    KvCheckBox *alarmBox() const { return m_alarm; }
    KvCheckBox *normalBox() const { return m_normal; }

signals:
    // type: -1 all, 0 none, 1 only normal, 2 only alarm.
    void RecTypeChanged(int index, int type);

public slots:
    void stateChangedResponse(KvCheckBox *sender, int state);
    void confirm();
    void cancel();

private:
    void connectBoxes(bool on);

    KvCheckBox *m_all = nullptr;
    KvCheckBox *m_alarm = nullptr;
    KvCheckBox *m_normal = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_row = 0;
};
