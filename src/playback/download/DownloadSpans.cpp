#include "DownloadSpans.h"

namespace DownloadSpans {

QString timeText(const SdkDateTime &t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", int(t.year), int(t.month),
                             int(t.day), int(t.hour), int(t.minute), int(t.second));
}

QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QDateTime toDateTime(const SdkDateTime &t)
{
    return QDateTime::fromString(timeText(t), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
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
    p.start = qMax(bt, s);
    p.end = qMin(et, e);
    p.whole = p.start == bt && p.end == et;
    const qint64 recordSecs = bt.secsTo(et);
    if (p.whole || recordSecs <= 0)
        p.bytes = segment.size;
    else
        p.bytes = quint64(segment.size) * quint64(qMax<qint64>(0, p.start.secsTo(p.end)))
                  / quint64(recordSecs);
    return p;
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
