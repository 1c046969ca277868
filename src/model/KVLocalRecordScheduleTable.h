#pragma once

#include "KVLocalRecordStrategy.h"
#include "SqlRead.h"

#include <QList>

// TLocalRecordSchedule (channel-to-strategy assignments) on the calling thread's connection.
// The rows are changed channel by channel: a save writes the channels whose assignment changed
// and never empties the table.
class KVLocalRecordScheduleTable
{
public:
    // Replaces the rows of the channel by one row, or by none when strategyId is -1.
    static bool setChannel(qint64 channelId, qint64 strategyId, bool isChecked, bool isStart);
    // Every row; the strategies are left for the schedule manager to resolve.
    static SqlRead<QList<KVLocalRecordSchedule>> selectAll();
};

// TChannelAlarmStrategy (channel-to-alarm-configuration assignments), channel by channel.
class KVChannelAlarmStrategyTable
{
public:
    // Replaces the rows of the channel by one row, or by none when strategyId is -1.
    static bool setChannel(qint64 channelId, qint64 strategyId);
    static SqlRead<QList<KVChannelAlarmStrategy>> selectAll();
};
