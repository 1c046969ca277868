#pragma once

#include <QDateTime>
#include <QImage>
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

// "yyyyMMddhhmmss", or "yyyyMMddhhmmss_zzz" for the 2nd to 1000th name within one second, in
// the time spec of the date-time given (UTC for local recordings, local time for the rest).
// Never repeats a stamp within the process (of the last 100,000 seconds it named), also when the
// clock is set back: names then carry the clock's own time, never a stamp ahead of it. Shared
// by every thread of the process.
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

// Media files and the folders made for them are the owner's alone, like the settings: folders
// are made 0700 (each one missing on the way), files written 0600.
bool makeOwnerOnlyPath(const QString &folder);
// Writes the picture (format as QImage::save takes it) into a new owner-only file.
bool saveOwnerOnly(const QImage &image, const QString &path, const char *format,
                   int quality = -1);

// The limits a media file's name keeps to: the file system's for one name, and the adapter's
// path fields (260 bytes with their terminating zero) for the whole path, both in UTF-8 bytes.
constexpr int kMaxNameBytes = 255;
constexpr int kMaxPathBytes = 259;

// dayFolder + "/" + sanitized stem; empty when the day folder is not available. suffix is what
// the caller appends (room is kept for it and for the picture named after the file). A device
// name or channel text too long for the limits is shortened, the device name first; the type,
// the IDs and the stamp stay whole. Empty when even that cannot fit (a base folder too deep).
QString stemPath(const QString &baseFolder, const QDateTime &dateTime, const QString &deviceName,
                 const QString &channelText, int mediaType, qint64 groupDeviceId,
                 qint64 groupChannelId, const QString &suffix = QString());

// The longest head of the text whose UTF-8 form has at most maxBytes bytes (whole characters).
QString fitUtf8(const QString &text, int maxBytes);

// ".rm" for devices of factory type 1, then ".rf" (record type 0), ".avi" (1) or nothing.
QString recordSuffix(int factoryType, int recordType);

// What the path of a record file named by stemPath and recordSuffix says, read back.
struct RecordName
{
    int mediaType = 0;
    qint64 groupDeviceId = 0;
    qint64 groupChannelId = 0;
    QDateTime stamp;  // the stamp's fields, as UTC, to the second
};
// False for anything stemPath, uniqueTimestamp and recordSuffix would not have written there:
// a name of another form, a suffix of no record type, or a file outside the day folder of its
// stamp. A device or channel name may hold '_' itself.
bool readRecordName(const QString &path, RecordName *name);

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

// Local recording's one time base. A device time is the device's wall clock, the local time's
// fields counted as if they were UTC; the record index and the local record file names hold
// the instant it stands for, in UTC, and the screen shows that instant in local time. These two
// convert at the adapter's edge (an instant of any time spec is taken as the instant it is).
QDateTime deviceTimeToInstant(qint64 microseconds);
qint64 instantToDeviceTime(const QDateTime &instant);

// Copies text as UTF-8 into a fixed zero-terminated field; a null field or empty text leaves
// the field as it is.
void copyUtf8(char *field, const QString &text, int size);

// The 536-byte request for a picture made from a local record file.
constexpr int kPictureRequestSize = 536;
void fillPictureRequest(char *request, const QString &recordPath, const QString &picturePath);

} // namespace MediaFileNames
