#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class Dialog_Base;
class KVAlarmConfig;
class QTimer;
class QWidget;

// The running alarm linkage of one channel: its strategy's configurations, the hidden stream
// and file of an alarm recording, the last alarm picture and the live pop-up, with the timers
// that end the recording and the pop-up.
struct ALARM_PROCESS_S
{
    int captureBusy = 0;
    QList<KVAlarmConfig *> configs;
    QString capturePath;
    QString recordPath;                 // empty while no file is being written
    QTimer *recordTimer = nullptr;
    void *stream = nullptr;             // the display-less stream, null when none
    void *connection = nullptr;         // the device session the stream was opened on
    QTimer *popupTimer = nullptr;
    QPointer<Dialog_Base> popupWindow;  // gone when the pop-up was destroyed by any means
    QPointer<QWidget> popupContent;
};
