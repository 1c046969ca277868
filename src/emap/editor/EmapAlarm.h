#pragma once

#include <QDateTime>
#include <QString>

// What a hot spot shows of one alarm of its channel. The alarm model lives in a page library
// of its own; the composition root turns its alarms into these.
struct EmapAlarm
{
    enum Kind { Motion = 0, AlarmInput = 1, VideoLoss = 2 };

    int kind = -1;
    QDateTime time;
    QString typeText;
    QString infoText;
};
