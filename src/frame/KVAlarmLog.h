#pragma once

#include "KVLogStruct.h"

#include <cstdint>

// A row of TAlarmLog; levels as for KVOperationLog. The makers store the alarm code in both
// LogType and Content.
class KVAlarmLog : public KVLogStruct
{
    Q_OBJECT

public:
    enum { AlarmInput = 2, VideoLoss = 3, Motion = 4, AllTypes = 12 };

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
