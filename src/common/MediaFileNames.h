#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

// Naming of the pictures and recordings the client writes, and reading those names back.
// A name is "<device>_<channel>_<media type>_<group device ID>_<group channel ID>_<stamp>"
// plus an optional ".rm" marker and an extension, in a "yyyyMMdd" day folder under a base
// folder. These functions know nothing of settings or the group tree; the callers pass the
// folders, names and IDs in.
namespace MediaFileNames {

// Media types: bit 0 set means a recording.
enum MediaType {
    LiveSnapshot = 2,
    LiveRecording = 5,
    PlaybackSnapshot = 8,
    PlaybackClip = 17,
    AlarmRecording = 129,
    Download = 257,
    RecordPlayerPicture = 512,
    LocalPlaybackSnapshot = 8192,
    LocalPlaybackRecording = 16385,
    ScheduledRecording = 131073,
    AlarmSnapshot = 262144,
};

// "yyyyMMddhhmmss", or "yyyyMMddhhmmss_zzz" for the 2nd to 1000th name within one second.
// Never goes backwards; shared by every thread of the process.
QString uniqueTimestamp(const QDateTime &dateTime);
// Forgets the last stamp (tests only).
void resetTimestampGenerator();

// Replaces what may not appear in a file name so that a name can never leave its folder:
// path separators, ':', '*', '<', '>', '|', '"', control characters and "..".
QString sanitizeStem(const QString &stem);

// "CH" + (channel number + 1).
QString channelField(int channelNo);

// base + "/yyyyMMdd", created when missing; empty when base is empty or the folder can't be made.
QString dayFolder(const QString &baseFolder, const QDateTime &dateTime);

// dayFolder + "/" + sanitized stem; empty when the day folder is not available.
QString stemPath(const QString &baseFolder, const QDateTime &dateTime, const QString &deviceName,
                 const QString &channelText, int mediaType, qint64 groupDeviceId,
                 qint64 groupChannelId);

// ".rm" for devices of factory type 1, then ".rf" (record type 0), ".avi" (1) or nothing.
QString recordSuffix(int factoryType, int recordType);

// On platforms whose separator is the back slash every "/" becomes "\\".
QString nativeSeparators(const QString &path);

// The path up to and including its last "." followed by "png".
QString pictureNameForFile(const QString &path);

// Name of a new picture taken from a local record file, in pictureBase's day folder of `now`.
QString pictureFileNameForRecordFile(const QString &recordPath, const QString &pictureBase,
                                     const QDateTime &now);

QStringList pictureExtensions();
QStringList recordExtensions();
QStringList textFileExtensions();

// The media type field of a name (0 when it is not a number) and its bit 0.
int mediaTypeOf(const QString &fileNameOrPath);
int mediaFileTypeBit(const QString &fileNameOrPath);
// The 14-character stamp of a name as a date-time (invalid when it isn't one).
QDateTime stampOf(const QString &fileNameOrPath);

// Files of day folders between start and end (see the implementation for the window rules).
// groupDeviceId / groupChannelId < 0 means "any"; typeMask 0 means every type.
void listMediaFilesByDate(QStringList &out, qint64 groupDeviceId, qint64 groupChannelId,
                          int typeMask, const QStringList &baseFolders, const QDateTime &start,
                          const QDateTime &end, const QStringList &nameFilters);

// Files whose group device or group channel is not among the known IDs.
void listMediaFilesByTime(QStringList &out, const QStringList &baseFolders,
                          const QDateTime &start, const QDateTime &end,
                          const QStringList &nameFilters, const QSet<qint64> &knownGroupDevices,
                          const QSet<qint64> &knownGroupChannels);

// The first existing picture beside the path ("png", "bmp", "tiff", "jpg"), else empty.
QString existingPictureFor(const QString &path);

// Adapter time: microseconds since 1970 of the date-time fields taken as UTC.
QDateTime microsecondsToDateTime(uint64_t microseconds);
uint64_t dateTimeToMicroseconds(const QDateTime &dateTime);

// Copies text as UTF-8 into a fixed zero-terminated field; a null field or empty text leaves
// the field as it is.
void copyUtf8(char *field, const QString &text, int size);

// The 536-byte request for a picture made from a local record file.
constexpr int kPictureRequestSize = 536;
void fillPictureRequest(char *request, const QString &recordPath, const QString &picturePath);

} // namespace MediaFileNames
