#pragma once

#include "KVLocalRecordStrategy.h"

#include <QList>

// Writer of TLocalRecordSchedule (channel-to-strategy assignments) on the calling thread's
// connection.
class KVLocalRecordScheduleTable
{
public:
    static bool deleteAll();
    static bool insert(qint64 channelId, qint64 strategyId, bool isChecked, bool isStart);
    // Every row; the strategies are left for the schedule manager to resolve.
    static QList<KVLocalRecordSchedule> selectAll();
};

// Writer of TChannelAlarmStrategy (channel-to-alarm-configuration assignments).
class KVChannelAlarmStrategyTable
{
public:
    static bool deleteAll();
    static bool insert(qint64 channelId, qint64 strategyId);
    static QList<KVChannelAlarmStrategy> selectAll();
};
