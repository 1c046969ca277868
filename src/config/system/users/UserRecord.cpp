/*
 * Reads and writes the fields of one account record at fixed byte offsets. Texts are cut at the
 * first zero byte on reading and zero-filled by setField on writing, so no remains of a longer old
 * value stay behind. Each 256-bit channel mask is split over two places, and maskOffset alone
 * knows where its words lie.
 */
#include "UserRecord.h"

#include <QList>

namespace UserRecord {

namespace {

// Both tables are indexed by Channel, so their order follows that enum.
const int kMaskBase[4] = {44, 48, 52, 56};
const int kMaskExtension[4] = {144, 176, 208, 240};

} // namespace

QString name(const ByteRecord &record)
{
    return QString::fromLatin1(record.raw(NameOffset, NameWidth - 1).split('\0').first());
}

void setName(ByteRecord &record, const QString &text)
{
    // Eight characters at most: the ninth byte stays zero as terminator.
    setField(record, NameOffset, NameWidth, text.toLatin1().left(NameWidth - 1));
}

QString password(const ByteRecord &record, bool longForm, bool confirmation)
{
    const int width = longForm ? 32 : 8;
    const int offset = longForm ? (confirmation ? 112 : 80) : (confirmation ? 16 : 8);
    return QString::fromLatin1(record.raw(offset, width).split('\0').first());
}

void setPassword(ByteRecord &record, bool longForm, bool confirmation, const QString &text)
{
    const int width = longForm ? 32 : 8;
    const int offset = longForm ? (confirmation ? 112 : 80) : (confirmation ? 16 : 8);
    setField(record, offset, width, text.toLatin1().left(width));
}

int rightOffset(Channel channel)
{
    return 60 + int(channel);
}

int maskOffset(Channel channel, int word)
{
    // Preview's word 0 is at 44, word 1 at 144 and word 7 at 168; Playback's extension starts at
    // 176.
    return word == 0 ? kMaskBase[channel] : kMaskExtension[channel] + 4 * (word - 1);
}

void mask(const ByteRecord &record, Channel channel, quint32 words[MaskWords])
{
    for (int k = 0; k < MaskWords; ++k)
        words[k] = record.u32(maskOffset(channel, k));
}

void setMask(ByteRecord &record, Channel channel, const quint32 words[MaskWords],
             int channelCount)
{
    quint32 old[MaskWords];
    mask(record, channel, old);
    quint32 kept[MaskWords];
    for (int k = 0; k < MaskWords; ++k) {
        // Bits of channels the device does not have go back as it sent them.
        const int first = 32 * k;
        // With 40 channels word 0 is ours entirely, word 1 gets 0xFF for its lower eight bits, and
        // words 2 to 7 get none. Full words are handled apart because shifting a 32-bit value by
        // 32 is undefined.
        quint32 ours = 0;
        if (channelCount >= first + 32)
            ours = ~0u;
        else if (channelCount > first)
            ours = (1u << (channelCount - first)) - 1u;
        kept[k] = (words[k] & ours) | (old[k] & ~ours);
    }
    for (int k = 0; k < MaskWords; ++k)
        record.setU32(maskOffset(channel, k), kept[k]);
}

void setField(ByteRecord &record, int offset, int width, const QByteArray &bytes)
{
    for (int k = 0; k < width; ++k)
        record.setU8(offset + k, k < bytes.size() ? quint8(bytes.at(k)) : 0);
}

} // namespace UserRecord
