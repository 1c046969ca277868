#pragma once

#include "KVAdapterRecords.h"
#include "RulerRecord.h"

#include <QDateTime>
#include <QString>

// The arithmetic of the download dialog, kept apart from its widgets.
namespace DownloadSpans {

// "yyyy-MM-dd hh:mm:ss" of a device time as the operator reads it: empty for no time (zeros,
// the start of 1970).
QString timeText(const SdkDateTime &t);
QString timeText(const QDateTime &t);
// The device's fields as a local time; null when they make no date.
QDateTime toDateTime(const SdkDateTime &t);
SdkDateTime toSdk(const QDateTime &t);

// The time without its milliseconds: the device's times are whole seconds, and the date-time
// fields keep the milliseconds of the time they opened at.
QDateTime wholeSecond(const QDateTime &t);

// A record overlaps s..e when it starts before e and ends after s.
bool overlaps(const QDateTime &begin, const QDateTime &end, const QDateTime &s,
              const QDateTime &e);

// The part of a record inside s..e, and its size estimated from the record's.
struct Piece
{
    QDateTime start;
    QDateTime end;
    quint64 bytes = 0;
    bool whole = false;
};
Piece pieceOf(const RecordSegmentInfo &segment, const QDateTime &s, const QDateTime &e);

using Span = QPair<QDateTime, QDateTime>;
// The parts of from..to that none of the taken spans (in order, merged) covers, in order.
QVector<Span> uncovered(const QDateTime &from, const QDateTime &to, const QVector<Span> &taken);
// Adds from..to to the taken spans, keeping them in order and merged.
void take(QVector<Span> *taken, const QDateTime &from, const QDateTime &to);
// Whether a recording is downloaded: by files, or whole by the spans fetched.
bool fetchedWhole(const RulerRecord &record);
// What a download of s..e still has to fetch of a recording: nothing when it is downloaded,
// else the parts of its overlap with s..e that earlier spans did not fetch, each sized as a
// piece of the recording. The span counts in whole seconds.
QVector<Piece> missingPieces(const RulerRecord &record, const QDateTime &s, const QDateTime &e);
// The estimated bytes a download of s..e would fetch from these recordings.
quint64 spanBytes(const QList<RulerRecord> &records, const QDateTime &s, const QDateTime &e);

// The file-type word that matches the container the file name promises.
quint32 fileTypeFor(const QString &path);

// Progress as shown: a value above 100 (read unsigned, so negatives too) is 100.
int percentOf(quint32 value);

// "%0.2fM" of a byte count.
QString megabytes(quint64 bytes);

} // namespace DownloadSpans
