#pragma once

#include <QFrame>

class Flicker;

// The status bar's alarm indicator: one counting button each for motion, video loss and alarm
// input, in that order.
class AlarmFlicker : public QFrame
{
    Q_OBJECT
public:
    explicit AlarmFlicker(QWidget *parent = nullptr);

    Flicker *first() const { return m_pFirst; }
    Flicker *second() const { return m_pSecond; }
    Flicker *third() const { return m_pThird; }
    // The button that counts an alarm kind (0 motion, 1 alarm input, 2 video loss), or null.
    Flicker *buttonForKind(int kind) const;
    void countAlarm(int kind);
    void clearAll();

private:
    Flicker *m_pFirst = nullptr;
    Flicker *m_pSecond = nullptr;
    Flicker *m_pThird = nullptr;
};
