/*
 * Translates channel numbers to and from selector words, checks address and mask texts, and reads
 * a few fields of the IP-channel record. The functions keep no state, and the address rules
 * themselves come from ValueRules.
 */
#include "IpChannelRules.h"

#include "ValueRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace IpChannel {

quint32 selectorWord(int channel)
{
    return channel < 32 ? (1u << channel) : 0xFFFF0000u + quint32(channel);
}

int channelOfSelector(quint32 word)
{
    // The high half is tested before the single bits: 0xFFFF0023 names channel 35, while its
    // lowest set bit would give 0.
    if ((word >> 16) == 0xFFFFu)
        return int(word & 0xFFFFu);
    for (int bit = 0; bit < 32; ++bit) {
        if (word & (1u << bit))
            return bit;
    }
    return -1;
}

bool isIpv4(const QString &text)
{
    return ValueRules::isAddress(text);
}

QString normalizeIpv4(const QString &text)
{
    return ValueRules::normalizedAddress(text);
}

bool isHostName(const QString &text)
{
    // The record's field keeps a name of 63 bytes and its terminator.
    return text.toUtf8().size() <= 63 && ValueRules::isHostName(text);
}

QString storedAddress(const QString &text)
{
    if (isIpv4(text))
        return normalizeIpv4(text);
    return isHostName(text) ? text : QString();
}

bool parseMask(const QString &text, quint8 octets[4])
{
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        const int value = k < parts.size() ? parts.at(k).trimmed().toInt(&ok, 10) : 0;
        // "10.x.300" is refused for its 300, while "10.x.3" gives 10, 0, 3, 0. Octets before a
        // refused part are already written, so they count only when the result is true.
        if (ok && (value < 0 || value > 255))
            return false;
        octets[k] = ok ? quint8(value) : 0;
    }
    return true;
}

QString maskText(const ByteRecord &record)
{
    return QString::asprintf("%03d.%03d.%03d.%03d", record.u8(Mask), record.u8(Mask + 1),
                             record.u8(Mask + 2), record.u8(Mask + 3));
}

int protocolTextId(quint32 word)
{
    static const int ids[9] = {191, 195, 1823, 1824, 195, 1825, 1826, 1827, 1830};
    return word < 9 ? ids[word] : 196;
}

bool poeLocked(int row, int poePorts, const QList<ByteRecord> &records)
{
    // With no records read, no row counts as locked.
    return poePorts > 0 && row < poePorts && !records.isEmpty()
        && records.first().u8(PoeUnlock) == 0;
}

} // namespace IpChannel
