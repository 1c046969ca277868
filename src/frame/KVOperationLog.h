#pragma once

#include "KVLogStruct.h"

#include <cstdint>

// A row of TOperationLog. The row level says which location IDs the row carries:
// 1 none, 2 group, 4 group and group device, 5 group, group device and channel.
class KVOperationLog : public KVLogStruct
{
    Q_OBJECT

public:
    enum { AllTypes = 18 };

    KVOperationLog(uint8_t type, uint32_t content, int level);
    explicit KVOperationLog(QObject *parent = nullptr);

    QSqlError write() override;

    qint64 m_nUserID = 0;
    qint64 m_nGroupID = 0;
    qint64 m_nGroupDeviceID = 0;
    qint64 m_nGroupChannelID = 0;
    uint32_t m_nContent = 0;
    uint8_t m_nLogType = 0;
    int32_t m_nLevel = 0;
};
