#pragma once

#include "KVLogStruct.h"

#include <cstdint>

// A row of TAlarmLog; levels as for KVOperationLog. The makers store the alarm code in both
// LogType and Content; the Content of an alarm known to start or to end carries that too, in
// bits above the code's byte (rows written without it read as neither).
class KVAlarmLog : public KVLogStruct
{
    Q_OBJECT

public:
    enum { AlarmInput = 2, VideoLoss = 3, Motion = 4, AllTypes = 12 };
    enum State { StateUnknown = -1, Ended = 0, Started = 1 };
    static constexpr uint32_t StartedBit = 0x100;
    static constexpr uint32_t EndedBit = 0x200;

    // The Content of a row of the code, with the alarm's state when it is known.
    static uint32_t contentOf(uint8_t code, int state);
    static int stateOf(uint32_t content);

    KVAlarmLog(uint8_t code, int level);
    explicit KVAlarmLog(QObject *parent = nullptr);

    QSqlError write() override;

    qint64 m_nUserID = 0;
    qint64 m_nGroupID = 0;
    qint64 m_nGroupDeviceID = 0;
    qint64 m_nGroupChannelID = 0;
    uint32_t m_nContent = 0;
    uint8_t m_nLogType = 0;
    int32_t m_nLevel = 0;
};
