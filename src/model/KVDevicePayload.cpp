/*
 * Turns the raw bytes of device messages into records, channel states and drawing geometry.
 * Readers that take a whole payload compare its length with what they need and pick values at
 * fixed offsets, the 32-bit ones through word(). The two block readers take a bare pointer, so
 * their caller must have made sure that PeaBlockSize or OscBlockSize bytes lie behind it. Nothing
 * is kept between calls.
 */
#include "KVDevicePayload.h"

#include "VexaLog.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>

// An offset outside the bytes gives 0, which looks the same as a stored zero, so callers check the
// length where the difference matters.
quint32 KVDevicePayload::word(const QByteArray &bytes, int offset)
{
    if (offset < 0 || offset + 4 > bytes.size())
        return 0;
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

static qint16 int16At(const char *p, int offset)
{
    return qFromLittleEndian<qint16>(p + offset);
}

bool KVDevicePayload::ordinaryAlarm(const QByteArray &payload, int code, ChannelAlarm &out)
{
    if (payload.size() < 8) {
        qCDebug(lcModel) << "alarm message dropped: payload of" << payload.size() << "bytes";
        return false;
    }
    QByteArray bytes = payload;
    // An 8-byte payload gains 8 zero bytes for code 189 and 12 for the others; a longer payload is
    // passed on whole.
    const int readSize = code == 189 ? 16 : 20;
    if (bytes.size() < readSize)
        bytes.append(QByteArray(readSize - bytes.size(), '\0'));
    out.channelNo = int(word(payload, 0));
    out.record = KVAlarmRecord(bytes);
    return true;
}

QList<KVDevicePayload::ChannelAlarm> KVDevicePayload::perChannelAlarms(const QByteArray &payload,
                                                                       int code,
                                                                       int channelCount)
{
    QList<ChannelAlarm> result;
    if (payload.size() < 8) {
        qCDebug(lcModel) << "per-channel alarm message dropped: payload of" << payload.size()
                         << "bytes";
        return result;
    }
    // The session works on a zero-filled copy of at most 92 bytes; a channel whose mask words
    // were not delivered reports nothing.
    QByteArray message = payload.left(AlarmMessageSize);
    const int delivered = int(message.size());
    message.append(QByteArray(AlarmMessageSize - delivered, '\0'));
    const int recordSize = code == 189 ? 16 : 20;
    const int channels = qBound(0, channelCount, int(MaxAlarmChannels));
    for (int n = 0; n < channels; ++n) {
        const int k = n / 32;
        // The first 32 channels use words 0 and 1; later groups use words 7 to 13 for the alarm
        // masks and 15 to 21 for the states. Channel 40 has n = 39, so k = 1, bit 7, alarm offset
        // 28 and state offset 60.
        const int alarmOffset = (k == 0 ? 0 : 6 + k) * 4;
        const int stateOffset = (k == 0 ? 1 : 14 + k) * 4;
        // Alarm offsets grow with k, so after one missing mask word the later ones are missing
        // too. A missing state word makes the channel read as off.
        if (alarmOffset + 4 > delivered)
            break;
        const quint32 bit = 1u << (n % 32);
        if (!(word(message, alarmOffset) & bit))
            continue;
        const quint32 on = stateOffset + 4 <= delivered && (word(message, stateOffset) & bit);
        // The reporting channels share the message's leading bytes; the first two words are
        // replaced by the channel's own number and on/off state.
        QByteArray bytes = message.left(recordSize);
        qToLittleEndian<quint32>(quint32(n + 1), bytes.data());
        qToLittleEndian<quint32>(on ? 1u : 0u, bytes.data() + 4);
        ChannelAlarm alarm;
        alarm.channelNo = n + 1;
        alarm.record = KVAlarmRecord(bytes);
        result.append(alarm);
    }
    return result;
}

bool KVDevicePayload::channelState(const QByteArray &payload, bool kind3, ChannelState &out)
{
    const int valueOffset = kind3 ? 16 : 20;
    if (payload.size() < valueOffset + 8) {
        qCDebug(lcModel) << "channel state dropped: payload of" << payload.size() << "bytes";
        return false;
    }
    out.index = int(qint32(word(payload, 0)));
    out.state = qint8(quint8(word(payload, 4) & 0xFF));
    out.value = word(payload, valueOffset);
    out.ability = word(payload, valueOffset + 4);
    return true;
}

int KVDevicePayload::channelList(const QByteArray &payload, QVector<KVChannelStatus> &statuses)
{
    int filled = 0;
    for (int i = 0; i < statuses.size(); ++i) {
        const int entry = i * ChannelListEntrySize;
        // An entry counts when it is whole: 150 bytes hold two entries of 56, and statuses[2]
        // onwards keep their former contents.
        if (entry + ChannelListEntrySize > payload.size())
            break;
        std::memcpy(&statuses[i], payload.constData() + entry + 8, ChannelStatusSize);
        ++filled;
    }
    if (filled < statuses.size())
        qCDebug(lcModel) << "channel list covers" << filled << "of" << statuses.size()
                         << "channels";
    return filled;
}

bool KVDevicePayload::upgradeProgress(const QByteArray &payload, UpgradeProgress &out)
{
    if (payload.size() < 2) {
        qCDebug(lcModel) << "upgrade progress dropped: payload of" << payload.size() << "bytes";
        return false;
    }
    out.percent = quint8(payload.at(0));
    out.state = quint8(payload.at(1));
    return true;
}

// Needs at least 333 bytes. A delivered status lies between 0 and 255, so -1 cannot be mistaken
// for one.
int KVDevicePayload::upgradeStatus(const QByteArray &payload)
{
    if (payload.size() <= AlarmStatusUpgradeByte) {
        qCDebug(lcModel) << "alarm status record dropped: payload of" << payload.size() << "bytes";
        return -1;
    }
    return quint8(payload.at(AlarmStatusUpgradeByte));
}

static qint16 trunc16(double v)
{
    return qint16(qint32(v));
}

// Gives the end points, the midpoint and the tip of a stem at right angles to the line, got by
// turning the offset from the midpoint to a point 3/8 along the line. From (0,0) to (100,0) the
// midpoint is (50,0), qx is 37 and the tip is (50,-13); twoWay adds (50,13) on the other side.
// Without it the last two slots stay -1.
AnalysisLine KVDevicePayload::peaLine(qint16 x1, qint16 y1, qint16 x2, qint16 y2,
                                      bool twoWay)
{
    AnalysisLine line;
    for (qint16 &v : line.v)
        v = -1;
    // Each part is cut to an integer before the sum, so 3 and 5 give 1 + 2 = 3, not 4.
    const qint16 mx = qint16(trunc16(x1 * 0.5) + trunc16(x2 * 0.5));
    const qint16 my = qint16(trunc16(y1 * 0.5) + trunc16(y2 * 0.5));
    const qint16 qx = qint16(trunc16(0.625 * x1) + trunc16(0.375 * x2));
    const qint16 qy = qint16(trunc16(0.625 * y1) + trunc16(0.375 * y2));
    line.v[0] = x1;
    line.v[1] = y1;
    line.v[2] = x2;
    line.v[3] = y2;
    line.v[4] = mx;
    line.v[5] = my;
    line.v[6] = qint16(mx + my - qy);
    line.v[7] = qint16(my + qx - mx);
    if (twoWay) {
        line.v[8] = qint16(mx + qy - my);
        line.v[9] = qint16(my + mx - qx);
    }
    return line;
}

// True can still come with both lists empty, when no rule bit is set. Results are packed, so a
// list index is not the rule number.
bool KVDevicePayload::peaBlock(const char *block, QVector<AnalysisLine> &lines,
                               QVector<AnalysisPerimeter> &regions)
{
    lines.clear();
    regions.clear();
    if (block[0] == 0)
        return false;
    const quint8 ruleMask = quint8(block[1]);
    const quint8 regionMask = quint8(block[2]);
    const quint8 twoWayMask = quint8(block[3]);
    for (int i = 0; i < 8; ++i) {
        const quint8 bit = quint8(1u << i);
        if (!(ruleMask & bit))
            continue;
        // Eight slots of 32 bytes follow an 8-byte head, 264 bytes in total. A region uses its
        // whole slot as 16 numbers, a line the first four.
        const char *rule = block + 8 + 32 * i;
        if (regionMask & bit) {
            AnalysisPerimeter region;
            for (int j = 0; j < 16; ++j)
                region.v[j] = int16At(rule, 2 * j);
            regions.append(region);
        } else {
            lines.append(peaLine(int16At(rule, 0), int16At(rule, 2), int16At(rule, 4),
                                 int16At(rule, 6), twoWayMask & bit));
        }
    }
    return true;
}

bool KVDevicePayload::oscBlock(const char *block, QVector<AnalysisArea> &rects)
{
    rects.clear();
    if (block[0] == 0)
        return false;
    const quint8 ruleMask = quint8(block[1]);
    for (int i = 0; i < 8; ++i) {
        if (!(ruleMask & (1u << i)))
            continue;
        const quint8 itemMask = quint8(block[8 + i]);
        for (int j = 0; j < 4; ++j) {
            if (!(itemMask & (1u << j)))
                continue;
            // Each rule has four 8-byte items after the 16-byte head: rule 2, item 1 starts at 16
            // + 8 * 9 = 88.
            const char *item = block + 16 + 8 * (4 * i + j);
            AnalysisArea rect;
            for (int k = 0; k < 4; ++k)
                rect.v[k] = int16At(item, 2 * k);
            rects.append(rect);
        }
    }
    return true;
}
