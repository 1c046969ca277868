/*
 * Turns a device log block into texts for display. The block starts with a record count and a
 * stride, and the records follow the head at that stride. recordCount tells how many can be read,
 * and row decodes one: its time, its type text and, through detailText, the lines that belong to
 * its main type. Field reads go through a small view of the record that knows the stride, so a
 * short record yields zeros or empty texts. The other functions give the text ids of the types and
 * convert or order times.
 */
#include "DeviceLogRows.h"

#include "LanguageTable.h"
#include "ShownTime.h"

#include <QtEndian>

namespace DeviceLogRows {

namespace {

// The record's own bytes: reads outside the stride give zero or an empty text.
struct Record
{
    const char *bytes;
    int stride;

    quint8 u8(int offset) const
    {
        return offset >= 0 && offset < stride ? quint8(bytes[offset]) : 0;
    }
    qint8 s8(int offset) const { return qint8(u8(offset)); }
    quint16 u16(int offset) const
    {
        // Only the upper end is tested here, so offsets must not be negative.
        return offset + 2 <= stride ? qFromLittleEndian<quint16>(bytes + offset) : 0;
    }
    quint32 u32(int offset) const
    {
        return offset + 4 <= stride ? qFromLittleEndian<quint32>(bytes + offset) : 0;
    }
    DeviceLogTime time(int offset) const
    {
        // The byte at `offset` itself is skipped; the fields run from the second upwards and end
        // with a two-byte year.
        DeviceLogTime t = {};
        t.second = u8(offset + 1);
        t.minute = u8(offset + 2);
        t.hour = u8(offset + 3);
        t.day = u8(offset + 4);
        t.month = u8(offset + 5);
        t.year = u16(offset + 6);
        return t;
    }
    // An 8-bit text that ends at its NUL, at `end` (the next field) or at the record's end.
    QString text(int offset, int end = -1) const
    {
        // With offset 16 and end 28, at most 12 bytes are read, even when no NUL ends the text.
        const int limit = end < 0 ? stride : qMin(end, stride);
        int n = 0;
        while (offset + n < limit && bytes[offset + n] != '\0')
            ++n;
        return offset < limit ? QString::fromUtf8(bytes + offset, n) : QString();
    }
};

QString timeOf(const DeviceLogTime &t)
{
    return timeText(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Where the fields of each main type end: a record shorter than that shows no details.
int detailEnd(int mainType)
{
    // Where a text comes last, one byte of it is enough: type 3 has its last text at 40, hence 41.
    switch (mainType) {
    case 0: return 45;
    case 1: return 33;
    case 2: return 21;
    case 3: return 41;
    case 4:
    case 5:
    case 6: return 49;
    default: return RecordHeadSize;
    }
}

void line(QString *out, const QString &label, const QString &value)
{
    // An empty value drops its label too, so callers need not test for missing fields.
    if (!value.isEmpty())
        *out += label + value + QLatin1Char('\n');
}

QString labelled(int textId)
{
    return getText(textId) + QLatin1Char(':');
}

// Labels written straight before their value carry their colon in the language text; the
// English ones also label fields elsewhere and have none, so it is added where missing.
QString runIn(int textId)
{
    const QString text = getText(textId);
    return text.endsWith(QLatin1Char(':')) ? text : text + QLatin1Char(':');
}

} // namespace

DeviceLogTime logTime(const QDate &date, const QTime &time)
{
    DeviceLogTime t = {};
    // The year is held within 16 bits before the cast, which would otherwise wrap it.
    t.year = quint16(qBound(0, date.year(), 65535));
    t.month = quint8(date.month());
    t.day = quint8(date.day());
    t.hour = quint8(time.hour());
    t.minute = quint8(time.minute());
    t.second = quint8(time.second());
    return t;
}

quint64 timeKey(const DeviceLogTime &t)
{
    // Larger units take higher bits, so comparing two keys compares the times. One minute (1 <<
    // 16) outweighs 59 seconds (59 << 8).
    return quint64(t.reserved) | quint64(t.second) << 8 | quint64(t.minute) << 16
           | quint64(t.hour) << 24 | quint64(t.day) << 32 | quint64(t.month) << 40
           | quint64(t.year) << 48;
}

QString timeText(int year, int month, int day, int hour, int minute, int second)
{
    return ShownTime::text(ShownTime::fromFields(year, month, day, hour, minute, second),
                           QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QList<int> mainTypeTexts(bool ipCamera)
{
    QList<int> ids;
    // An IP camera has seven main types, other devices six.
    for (int id = 1838; id <= (ipCamera ? 1844 : 1843); ++id)
        ids << id;
    return ids;
}

QList<int> subTypeTexts(int mainType)
{
    // First and last text id for each main type. The ranges are not in step with the types: type 6
    // uses 1853 to 1856, right after those of type 0, so a table is needed.
    static const int ranges[7][2] = {{1845, 1852}, {1857, 1896}, {1897, 1907}, {1908, 1912},
                                     {1913, 1918}, {1919, 1923}, {1853, 1856}};
    QList<int> ids;
    if (mainType < 0 || mainType > 6)
        return ids;
    for (int id = ranges[mainType][0]; id <= ranges[mainType][1]; ++id)
        ids << id;
    return ids;
}

int recordCount(const char *block, int size)
{
    if (!block || size < HeadSize)
        return 0;
    const qint32 n = qFromLittleEndian<qint32>(block);
    const qint32 stride = qFromLittleEndian<qint32>(block + 4);
    if (n <= 0 || stride < RecordHeadSize)
        return 0;
    // Counts whole records only, in 64 bits. If the head claims 10 records and 7 and a half fit,
    // the result is 7.
    const qint64 fits = (qint64(size) - HeadSize) / stride;
    return int(qMin<qint64>(qMin<qint64>(n, MaxRows), fits));
}

QString detailText(const char *bytes, int stride, bool ipCamera)
{
    const Record r{bytes, stride};
    const int mainType = r.u8(9);
    // Tested before any field is read, so a record cut short gives no details instead of a partial
    // set.
    if (stride < detailEnd(mainType))
        return QString();
    QString out;
    switch (mainType) {
    case 0: {
        line(&out, labelled(717), r.text(16, 28));
        line(&out, runIn(997), r.text(44));
        const DeviceLogTime source = r.time(28);
        const DeviceLogTime target = r.time(36);
        line(&out, QStringLiteral("Sourced Time:"), timeOf(source));
        line(&out, QStringLiteral("Destined Time:"), timeOf(target));
        break;
    }
    case 1:
        line(&out, labelled(717), r.text(16, 28));
        line(&out, runIn(997), r.text(32));
        // The stored number counts from 0 and the shown one from 1, so 0 appears as 1. This type
        // shows it for IP cameras only.
        if (ipCamera)
            line(&out, labelled(529), QString::number(r.u32(28) + 1));
        break;
    case 2:
        out += QStringLiteral("Has record:%1\n")
                   .arg(r.u8(20) == 1 ? QStringLiteral("Yes") : QStringLiteral("No"));
        line(&out, labelled(529), QString::number(r.u32(16) + 1));
        break;
    case 3:
        line(&out, labelled(717), r.text(16, 28));
        line(&out, QStringLiteral("Target Name:"), r.text(28, 40));
        line(&out, runIn(997), r.text(40));
        break;
    case 4: {
        line(&out, labelled(717), r.text(16, 28));
        line(&out, runIn(997), r.text(48));
        line(&out, labelled(529), QString::number(r.u32(28) + 1));
        const DeviceLogTime start = r.time(32);
        // The end is told only beside a start; a time that is none leaves its line out.
        const QString startText = timeOf(start);
        // Unlike the start, the end time is packed into six single bytes from 40 to 45, with the
        // year counted from 2000: 24 means 2024.
        line(&out, runIn(1016), startText);
        if (!startText.isEmpty())
            line(&out, runIn(1017),
                 timeText(r.s8(40) + 2000, r.s8(41), r.s8(42), r.s8(43), r.s8(44), r.s8(45)));
        // A size of 0 leaves the line out.
        if (r.u16(46) > 0)
            out += QString::asprintf("Size = %d (M)\n", int(r.u16(46)));
        break;
    }
    case 5:
        line(&out, labelled(717), r.text(16, 28));
        line(&out, runIn(997), r.text(48));
        // An id of 0 leaves the line out, and other ids are shown as stored, without adding 1.
        if (r.u32(28) != 0)
            out += QStringLiteral("HDD ID:") + QString::number(r.u32(28)) + QLatin1Char('\n');
        // The text stops before byte 47, which holds the result: 0 is success and other values are
        // failure.
        line(&out, QStringLiteral("Serior No:"), r.text(32, 47));
        out += labelled(2061)
               + (r.u8(47) == 0 ? QStringLiteral("Success") : QStringLiteral("Failed"))
               + QLatin1Char('\n');
        break;
    case 6:
        line(&out, labelled(717), r.text(16, 28));
        line(&out, runIn(997), r.text(48));
        break;
    default:
        break;
    }
    return out;
}

// `index` must be below recordCount for the same block, as neither the block nor the index is
// checked here.
Row row(const char *block, int size, int index, bool ipCamera, const QStringList &logTypes)
{
    Row out;
    const int stride = qFromLittleEndian<qint32>(block + 4);
    // The 64-bit product keeps a large index times stride from overflowing.
    const char *bytes = block + HeadSize + qint64(index) * stride;
    Q_UNUSED(size);
    const Record r{bytes, stride};
    out.time = timeOf(r.time(0));
    const int code = r.u16(12);
    // A code beyond the list gives an empty type text.
    out.type = code < logTypes.size() ? logTypes.at(code) : QString();
    QString detail = detailText(bytes, stride, ipCamera);
    // Each detail line ends in a line break; the last one is cut so that the text does not end in
    // an empty line.
    if (detail.endsWith(QLatin1Char('\n')))
        detail.chop(1);
    out.detail = detail.isEmpty() ? QStringLiteral("No Info") : detail;
    return out;
}

} // namespace DeviceLogRows
