#pragma once

#include "MediaFileNames.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class KVGroupChannel;
class KVGroupDevice;

// The media file names of the group tree's channels: the naming rules of MediaFileNames with
// the folders from the settings, the names and IDs from the tree, and the adapter for pictures
// of record files. Safe on the GUI thread and on the local recorder's thread.
namespace KVMediaFiles {

using MediaFileNames::copyUtf8;
using MediaFileNames::dateTimeToMicroseconds;
using MediaFileNames::mediaFileTypeBit;
using MediaFileNames::microsecondsToDateTime;
using MediaFileNames::pictureExtensions;
using MediaFileNames::pictureNameForFile;
using MediaFileNames::recordExtensions;
using MediaFileNames::textFileExtensions;
using MediaFileNames::uniqueTimestamp;

// The local-record save path comes from the local record index, which registers itself here.
void setLocalRecordSavePathProvider(std::function<QString()> provider);

// "file/picture" (kind bit 0) or "file/video" (bit 1) + "/yyyyMMdd", created when missing.
// An empty setting shows toast text 74 and gives an empty result.
QString mediaDayFolder(const QDateTime &dateTime, int kindBit);
QString localRecordDayFolder(const QDateTime &dateTime);

QString mediaFileStem(const QDateTime &dateTime, const KVGroupChannel *channel, int mediaType);
QString newMediaFileStem(const KVGroupChannel *channel, int mediaType);
QString namedMediaFileStem(const QDateTime &dateTime, const KVGroupChannel *channel,
                           int mediaType);

QString newPictureFileName(const KVGroupChannel *channel, int mediaType);
QString pictureFileNameAt(const QDateTime &dateTime, const KVGroupChannel *channel,
                          int mediaType);
QString newRecordFileName(const KVGroupChannel *channel, int mediaType);
QString recordFileNameAt(const QDateTime &dateTime, const KVGroupChannel *channel, int mediaType);
QString localRecordFileName(const QDateTime &dateTime, const KVGroupChannel *channel,
                            int mediaType);
QString pictureFileNameForRecordFile(const QString &recordPath);

// Four lines: source, time, folder and file name.
QString mediaFileInfoText(const QString &path);
// The language text id of a media type's source.
int mediaTypeTextId(int mediaType);

void listMediaFilesByDate(QStringList &out, const KVGroupDevice *groupDevice,
                          const KVGroupChannel *channel, int typeMask,
                          const QStringList &baseFolders, const QDateTime &start,
                          const QDateTime &end, const QStringList &nameFilters);
// Files whose group device or group channel is no longer in the group tree.
void listMediaFilesByTime(QStringList &out, const QStringList &baseFolders,
                          const QDateTime &start, const QDateTime &end,
                          const QStringList &nameFilters);

QString findPictureFile(const QString &path, bool create);
QString pictureFromLocalRecordFile(const QString &recordPath);

} // namespace KVMediaFiles
