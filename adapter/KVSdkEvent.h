#pragma once

#include <QByteArray>
#include <QEvent>

// An event the device adapter posts to the receiver named when an operation started.
// The payload is owned by the event and valid while the event is handled; receivers copy
// what they keep.
class KVSdkEvent : public QEvent
{
public:
    enum Type {
        Connection = 1000,        // code 101 logged in, 2/105/110 refused, 103/104/106, 108/109
        LanSearch = 1001,         // data: LanSearchResult, or null at the end of the search
        DaySegment = 1003,        // data: RecordSegmentInfo
        MonthDay = 1004,          // data: RecordDateInfo or null
        PlayInfo = 1005,          // code 11 end, 306 play error
        DeviceNotify = 1006,      // low 16 bits of code: 189-192, 203, 205, 206, 610, 611, ...
        RemoteUpgrade = 1007,     // code 394 progress (value = percent), 390-396 final
        Download = 1008,          // code 295 progress (value, index), 290 finished
        RgbImage = 1009,          // QRGBImageEvent
        RemoteTestResult = 1010,  // low 16 bits of code: test id; length: further value
        DualTalk = 1011,          // code 350: talk ended
        NewRecordFile = 1012,     // user: the recorder's preview object; code: 0, or the
                                  // error number of a write the drive refused
        PlaybackNotice = 1016,    // code 306, 307
        DeviceLog = 1017,         // data: DeviceLogResult or null
        FrameDrawn = 1018
    };

    KVSdkEvent(int type, qint32 code, void* user, const QByteArray& payload = QByteArray(),
               bool nullData = false);
    ~KVSdkEvent() override;

    // The payload's bytes or null; `length` is the exact payload size unless a type
    // gives it another meaning (1010: the further value).
    void setPayload(const QByteArray& bytes, bool nullData = false);

    qint32 code = 0;
    void* user = nullptr;
    const void* data = nullptr;
    qint32 length = 0;
    quint32 value = 0;
    qint32 index = 0;
    QByteArray payload;
};
