#pragma once

#include <QDateTime>
#include <QString>

// What the name of one of the local recorder's own files says: a record file name as
// MediaFileNames writes and reads it, of the scheduled recording's type (its stamp in UTC).
// Nothing else the client or the operator writes in a save folder reads as one.
struct LocalRecordName
{
    qint64 groupDeviceId = 0;
    qint64 groupChannelId = 0;
    QDateTime stamp;  // UTC, to the second

    // False for anything that is not such a file at that place.
    static bool parse(const QString &path, LocalRecordName *name);
};
