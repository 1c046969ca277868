#pragma once

#include <QDateTime>
#include <QString>

// What the name of one of the local recorder's own files says: it lies in the day folder of
// its stamp, and its name is "<device>_<channel>_131073_<group device ID>_<group channel ID>_
// <stamp in UTC>[_<ms>]" with ".rf" or ".avi" (".rm" before either for devices of factory
// type 1). Nothing else the client or the operator writes in a save folder reads as one.
struct LocalRecordName
{
    qint64 groupDeviceId = 0;
    qint64 groupChannelId = 0;
    QDateTime stamp;  // UTC, to the second

    // False for anything that is not such a file at that place.
    static bool parse(const QString &path, LocalRecordName *name);
};
