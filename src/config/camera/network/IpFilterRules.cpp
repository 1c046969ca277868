/*
 * Converts between the filter's 16-byte entries and the text, flag and row that the table shows,
 * and finds where the list ends.
 */
#include "IpFilterRules.h"

#include <QStringList>
#include <QtEndian>

namespace IpFilterRules {

int listedCount(const QVector<QByteArray> &entries)
{
    int n = 0;
    // The size test comes before the index, so a short entry ends the list instead of being read
    // past its end.
    while (n < entries.size() && entries[n].size() > 8 && quint8(entries[n][8]) != 0)
        ++n;
    return n;
}

QString addressText(const QByteArray &entry)
{
    auto part = [&entry](int k) { return entry.size() > 8 + k ? int(quint8(entry[8 + k])) : 0; };
    return QString::asprintf("%03d.%03d.%03d.%03d", part(0), part(1), part(2), part(3));
}

bool parseAddress(const QString &text, quint8 bytes[4])
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() > 4)
        return false;
    // Filled locally, so a bad later part leaves the caller's bytes unchanged.
    quint8 out[4] = {};
    for (int k = 0; k < parts.size(); ++k) {
        bool ok = false;
        // Base 10 is given because addressText pads with zeros: "010" must read as 10.
        const int value = parts[k].toInt(&ok, 10);
        if (!ok || value < 0 || value > 255)
            return false;
        out[k] = quint8(value);
    }
    if (out[0] == 0)
        return false;
    for (int k = 0; k < 4; ++k)
        bytes[k] = out[k];
    return true;
}

QByteArray makeEntry(int row, const quint8 address[4], bool enabled)
{
    QByteArray e(EntrySize, '\0');
    qToLittleEndian<quint32>(EntrySize, e.data());
    // Row 33 gives 1 << 1 = 2, the same bit as row 1.
    qToLittleEndian<quint32>(1u << (row % 32), e.data() + 4);
    for (int k = 0; k < 4; ++k)
        e[8 + k] = char(address[k]);
    e[12] = char(enabled ? 1 : 0);
    return e;
}

} // namespace IpFilterRules
