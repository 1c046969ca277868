#pragma once

#include "KVAdapterRecords.h"
#include "KVAlarmRecord.h"
#include "KVInAnalysis.h"

#include <QByteArray>
#include <QList>
#include <QVector>

// Readers of the payloads a device session receives. Every reader stays inside the delivered
// length: a payload too short for what it must hold yields nothing (and says so on the debug
// output), and a multi-block payload yields only the blocks that were delivered whole.
class KVDevicePayload
{
public:
    enum {
        AlarmMessageSize = 92,
        ChannelStatusSize = 48,
        ChannelListEntrySize = 56,
        AlarmStatusRecordSize = 375,
        AlarmStatusUpgradeByte = 332,
        PeaBlockSize = 264,
        OscBlockSize = 272,
        MaxAlarmChannels = 256
    };

    struct ChannelAlarm
    {
        int channelNo = 0; // counted from 1
        KVAlarmRecord record;
    };

    struct ChannelState
    {
        int index = 0;
        qint8 state = 0;
        quint32 value = 0;   // kept at offset 40 of the channel's status record
        quint32 ability = 0; // kept at offset 44
    };

    struct UpgradeProgress
    {
        int percent = 0;
        int state = 0;
    };

    // Alarm notification (189, 191, 192) in the ordinary form: one record, the whole payload,
    // zero-filled up to the words the alarm model reads (five, four for video loss).
    static bool ordinaryAlarm(const QByteArray &payload, int code, ChannelAlarm &out);
    // The per-channel mask form: one record per reporting channel below channelCount.
    static QList<ChannelAlarm> perChannelAlarms(const QByteArray &payload, int code,
                                                int channelCount);

    // Channel state notification (190); the two words sit at 16/20 for kind 3, else at 20/24.
    static bool channelState(const QByteArray &payload, bool kind3, ChannelState &out);

    // Channel list reply (611): fills statuses[i] (48 bytes each) from entry i while the entry
    // lies within the payload; returns how many were filled.
    static int channelList(const QByteArray &payload, QVector<KVChannelStatus> &statuses);

    static bool upgradeProgress(const QByteArray &payload, UpgradeProgress &out);

    // Upgrade status byte of an alarm and upgrade status record (610, 614); -1 when too short.
    static int upgradeStatus(const QByteArray &payload);

    // One block of the perimeter and line message: false when the block's channel has no rules.
    static bool peaBlock(const char *block, QVector<AnalysisLine> &lines,
                         QVector<AnalysisPerimeter> &regions);
    // One block of the object-rule message.
    static bool oscBlock(const char *block, QVector<AnalysisArea> &rects);

    // The drawing geometry of one line rule.
    static AnalysisLine peaLine(qint16 x1, qint16 y1, qint16 x2, qint16 y2, bool twoWay);

    static quint32 word(const QByteArray &bytes, int offset);
};
