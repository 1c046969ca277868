#pragma once

#include <QList>
#include <QString>
#include <QUuid>

class KVLogStruct;

// Log rows the database refused until the client ended, kept beside it and written at the next
// start. The format is the client's own: a header with the batch's ID, then each row with its
// length and checksum, so that a file cut short or damaged gives back every row before the
// damage and never more than it holds.
namespace LogSpillFile {

// Rows and the bytes of one row beyond which a file is not read further.
constexpr int kMaxRows = 100000;
constexpr int kMaxRowBytes = 64 * 1024;

// "<database>.unwritten-logs".
QString pathFor(const QString &databasePath);

// Replaces the file with the rows under the batch's ID, whole or not at all (WholeFileWriter):
// a crash, a full disk or a size limit leaves the old file as it was. False with the reason.
bool write(const QString &path, const QUuid &batch, const QList<KVLogStruct *> &rows,
           QString *error);

struct Contents
{
    QUuid batch;
    QList<KVLogStruct *> rows; // the caller's, oldest first
    QString damage;            // empty when the file was read whole
};
// Every row the file holds up to its end or its first damage. A file that is not there holds
// no rows and no damage.
Contents read(const QString &path);

// Moves the file aside as "<path>.damaged-<date>-<time>"; its new path, or empty.
QString setAside(const QString &path);

} // namespace LogSpillFile
