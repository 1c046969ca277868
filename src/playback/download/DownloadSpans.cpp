/*
 * Works out which parts of recordings a download still has to fetch and how large they are. Device
 * times become QDateTime, pieceOf() clips a recording to the asked span, and uncovered() leaves
 * out what RulerRecord::fetched already lists. take() keeps such a list sorted and merged, which
 * uncovered() relies on. spanBytes() adds up the pieces of missingPieces(), so an estimate counts
 * exactly the parts that are still missing.
 */
#include "DownloadSpans.h"

#include "ShownTime.h"

namespace DownloadSpans {

namespace {
const QString kShownFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

QString timeText(const SdkDateTime &t)
{
    return ShownTime::text(ShownTime::fromFields(t.year, t.month, t.day, t.hour, t.minute,
                                                 t.second),
                           kShownFormat);
}

QString timeText(const QDateTime &t)
{
    return ShownTime::text(t, kShownFormat);
}

QDateTime toDateTime(const SdkDateTime &t)
{
    const QDate date(t.year, t.month, t.day);
    const QTime time(t.hour, t.minute, t.second);
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

SdkDateTime toSdk(const QDateTime &t)
{
    SdkDateTime s = {};
    s.year = quint16(t.date().year());
    s.month = quint8(t.date().month());
    s.day = quint8(t.date().day());
    s.hour = quint8(t.time().hour());
    s.minute = quint8(t.time().minute());
    s.second = quint8(t.time().second());
    return s;
}

QDateTime wholeSecond(const QDateTime &t)
{
    return t.isValid() ? t.addMSecs(-t.time().msec()) : t;
}

bool overlaps(const QDateTime &begin, const QDateTime &end, const QDateTime &s,
              const QDateTime &e)
{
    return begin < e && end > s;
}

Piece pieceOf(const RecordSegmentInfo &segment, const QDateTime &s, const QDateTime &e)
{
    const QDateTime bt = toDateTime(segment.start);
    const QDateTime et = toDateTime(segment.end);
    Piece p;
    // Without an overlap the start does not lie before the end; missingPieces() tests for that
    // before it uses the piece.
    p.start = qMax(bt, s);
    p.end = qMin(et, e);
    p.whole = p.start == bt && p.end == et;
    const qint64 recordSecs = bt.secsTo(et);
    // The size goes by time: 900 of a recording's 3600 seconds count as a quarter of its bytes. A
    // recording without length counts in full, which also avoids a division by zero.
    if (p.whole || recordSecs <= 0)
        p.bytes = segment.size;
    else
        p.bytes = quint64(segment.size) * quint64(qMax<qint64>(0, p.start.secsTo(p.end)))
                  / quint64(recordSecs);
    return p;
}

QVector<Span> uncovered(const QDateTime &from, const QDateTime &to, const QVector<Span> &taken)
{
    QVector<Span> out;
    QDateTime at = from;
    // Here at is the first moment not yet accounted for. For 10:00 to 11:00 with 10:10-10:20 and
    // 10:50-11:30 taken, the gaps are 10:00-10:10 and 10:20-10:50; at then stands at 11:30 and no
    // tail follows.
    for (const Span &t : taken) {
        if (!(at < to))
            break;
        if (t.second <= at)
            continue;
        if (t.first >= to)
            break;
        if (at < t.first)
            out.append({at, t.first});
        at = qMax(at, t.second);
    }
    if (at < to)
        out.append({at, to});
    return out;
}

void take(QVector<Span> *taken, const QDateTime &from, const QDateTime &to)
{
    if (!(from < to))
        return;
    QVector<Span> out;
    Span added(from, to);
    bool placed = false;
    // Adding 10:10-10:15 to 10:00-10:10 and 10:20-10:30 first grows the new span to 10:00-10:15,
    // since touching counts, then places it before 10:20-10:30.
    for (const Span &t : std::as_const(*taken)) {
        if (t.second < added.first) {
            out.append(t);
        } else if (added.second < t.first) {
            if (!placed)
                out.append(added);
            placed = true;
            out.append(t);
        } else {
            // Overlapping or touching: one span.
            added = {qMin(added.first, t.first), qMax(added.second, t.second)};
        }
    }
    // Still unplaced when no span lies wholly after it, as with an empty list.
    if (!placed)
        out.append(added);
    *taken = out;
}

bool fetchedWhole(const RulerRecord &record)
{
    if (record.downloadStatus == 3)
        return true;
    const QDateTime bt = toDateTime(record.segment.start);
    const QDateTime et = toDateTime(record.segment.end);
    // The check for an empty list matters: a recording whose times give no span has nothing
    // uncovered and would otherwise pass as downloaded.
    return !record.fetched.isEmpty() && uncovered(bt, et, record.fetched).isEmpty();
}

QVector<Piece> missingPieces(const RulerRecord &record, const QDateTime &from,
                             const QDateTime &to)
{
    QVector<Piece> out;
    if (fetchedWhole(record))
        return out;
    // The device is asked in whole seconds, and what it fetched is remembered so: a part of a
    // second beyond that is nothing left to fetch (it would go out as an empty span).
    const QDateTime s = wholeSecond(from);
    const QDateTime e = wholeSecond(to);
    const Piece overlap = pieceOf(record.segment, s, e);
    if (!(overlap.start < overlap.end))
        return out;
    if (record.fetched.isEmpty()) {
        out.append(overlap);
        return out;
    }
    // Gaps are sized from the recording, not from the overlap, so each counts as its share of the
    // full length.
    for (const Span &gap : uncovered(overlap.start, overlap.end, record.fetched))
        out.append(pieceOf(record.segment, gap.first, gap.second));
    return out;
}

quint64 spanBytes(const QList<RulerRecord> &records, const QDateTime &s, const QDateTime &e)
{
    quint64 bytes = 0;
    if (!(s < e))
        return bytes;
    for (const RulerRecord &r : records) {
        if (!overlaps(toDateTime(r.segment.start), toDateTime(r.segment.end), s, e))
            continue;
        for (const Piece &p : missingPieces(r, s, e))
            bytes += p.bytes;
    }
    return bytes;
}

quint32 fileTypeFor(const QString &path)
{
    return path.endsWith(QStringLiteral(".avi"), Qt::CaseInsensitive) ? 2 : 1;
}

int percentOf(quint32 value)
{
    return value > 100 ? 100 : int(value);
}

QString megabytes(quint64 bytes)
{
    return QString::asprintf("%0.2fM", double(bytes) / 1048576.0);
}

} // namespace DownloadSpans
