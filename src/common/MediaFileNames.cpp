#include "MediaFileNames.h"

#include "VexaLog.h"
#include "KVFileDoor.h"
#include "WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>

namespace MediaFileNames {

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMddhhmmss");

// The GUI thread and the local recorder both name files; one lock covers the whole step.
QMutex s_stampMutex;
// The highest counter handed out for each second (seconds since the epoch), so that a clock set
// back names by its own time and still never repeats a stamp of the seconds it meets again.
QMap<qint64, int> s_issued;
// Seconds remembered: more than a day of names every second. The oldest are forgotten first.
constexpr int kIssuedSecondsKept = 100000;

// Name without its last extension and without a "_zzz" stamp suffix.
QString bareName(const QString &fileNameOrPath)
{
    QString name = QFileInfo(fileNameOrPath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() >= 4 && name.at(name.size() - 4) == QLatin1Char('_'))
        name.chop(4);
    return name;
}

// UTF-8 bytes left for the names of a file folder/<names><tail><suffix> within the limits of
// one name and of a path; a picture named after the file replaces its extension with "png".
int roomForNames(const QString &folder, const QString &tail, const QString &suffix)
{
    const int suffixRoom = qMax(int(suffix.toUtf8().size()) + 1, 4);
    const int fixed = int(tail.toUtf8().size()) + suffixRoom;
    return qMin(kMaxNameBytes - fixed, kMaxPathBytes - int(folder.toUtf8().size()) - 1 - fixed);
}

// Removes the last "_" field and returns it.
QString takeLastField(QString &name)
{
    const int us = name.lastIndexOf(QLatin1Char('_'));
    const QString field = name.mid(us + 1);
    name.truncate(us < 0 ? 0 : us);
    return field;
}

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

struct NameParts
{
    QString stamp;
    qint64 groupChannelId = 0;
    qint64 groupDeviceId = 0;
    QString groupChannelText;
    QString groupDeviceText;
    QString rest;  // device, channel and media type fields
};

// Steps common to both searches: length, extension and a digits-only stamp.
bool splitListedName(const QString &fileName, NameParts &parts)
{
    if (fileName.size() <= 20 || !fileName.contains(QLatin1Char('.')))
        return false;
    QString name = bareName(fileName);
    parts.stamp = takeLastField(name);
    if (parts.stamp.size() != 14 || !allDigits(parts.stamp))
        return false;
    parts.groupChannelText = takeLastField(name);
    parts.groupDeviceText = takeLastField(name);
    parts.groupChannelId = parts.groupChannelText.toLongLong();
    parts.groupDeviceId = parts.groupDeviceText.toLongLong();
    parts.rest = name;
    return true;
}

// Hands every file of the day's folder under each base folder whose name splits into the
// common fields to take(); take() returns true to list the file by its absolute path.
// Entries in name order, as the listing of a day folder has always given them.
template<typename Take>
void collectDayEntries(QStringList &out, const QStringList &baseFolders, const QDate &date,
                       const QStringList &nameFilters, Take take)
{
    const QString day = date.toString(QStringLiteral("yyyyMMdd"));
    for (const QString &base : baseFolders) {
        const QDir dir(QDir(base).filePath(day));
        if (!dir.exists())
            continue;
        const QStringList entries =
            dir.entryList(nameFilters, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries) {
            NameParts parts;
            if (splitListedName(entry, parts) && take(parts))
                out.append(dir.absoluteFilePath(entry));
        }
    }
}

} // namespace

QString uniqueTimestamp(const QDateTime &dateTime)
{
    QMutexLocker lock(&s_stampMutex);
    // Stamps compare as instants (callers name in UTC and in local time) and are written in
    // the caller's own spec.
    const bool utc = dateTime.timeSpec() == Qt::UTC;
    qint64 second = dateTime.toSecsSinceEpoch();
    int counter = 0;
    for (;;) {
        const auto it = s_issued.constFind(second);
        if (it == s_issued.cend())
            break;
        if (it.value() < 999) {
            counter = it.value() + 1;
            break;
        }
        ++second; // a thousand names in one second: the next second lends its stamps
    }
    s_issued.insert(second, counter);
    while (s_issued.size() > kIssuedSecondsKept)
        s_issued.erase(s_issued.begin());
    const QDateTime at = QDateTime::fromSecsSinceEpoch(second, utc ? Qt::UTC : Qt::LocalTime);
    const QString text = at.toString(kStampFormat);
    if (counter == 0)
        return text;
    return text + QLatin1Char('_') + QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0'));
}

void resetTimestampGenerator()
{
    QMutexLocker lock(&s_stampMutex);
    s_issued.clear();
}

QString sanitizeStem(const QString &stem)
{
    QString out = stem;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\')
            || c == QLatin1Char(':') || c == QLatin1Char('*') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('|') || c == QLatin1Char('"'))
            c = QLatin1Char('_');
    }
    out.replace(QStringLiteral(".."), QStringLiteral("__"));
    return out;
}

QString channelField(int channelNo)
{
    return QStringLiteral("CH") + QString::number(channelNo + 1);
}

QString dayFolder(const QString &baseFolder, const QDateTime &dateTime)
{
    if (baseFolder.isEmpty())
        return {};
    QString base = baseFolder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString folder = base + QLatin1Char('/') + dateTime.toString(QStringLiteral("yyyyMMdd"));
    if (!makeOwnerOnlyPath(folder)) {
        qCDebug(lcCommon) << "cannot create the media folder" << folder;
        return {};
    }
    return folder;
}

QString fitUtf8(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : char32_t(text.at(i).unicode());
        const int width = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += c >= 0x10000 ? 2 : 1;
    }
    return text.left(i);
}

bool makeOwnerOnlyPath(const QString &folder)
{
    int error = 0;
    if (KVFileDoor::makeFolderPath(folder, &error))
        return true;
    qCWarning(lcCommon) << "the media folder" << folder
                        << "is refused:" << KVFileDoor::reasonText(error);
    return false;
}

bool saveOwnerOnly(const QImage &image, const QString &path, const char *format, int quality)
{
    if (image.isNull() || path.isEmpty())
        return false;
    // Written whole or not at all: a full disk leaves no part of a picture.
    QString error;
    if (WholeFileWriter::writeImage(path, image, format, quality, &error,
                                    QFile::ReadOwner | QFile::WriteOwner))
        return true;
    qCWarning(lcCommon) << "the picture could not be written:" << path << error;
    return false;
}

QString stemPath(const QString &baseFolder, const QDateTime &dateTime, const QString &deviceName,
                 const QString &channelText, int mediaType, qint64 groupDeviceId,
                 qint64 groupChannelId, const QString &suffix)
{
    const QString folder = dayFolder(baseFolder, dateTime);
    if (folder.isEmpty())
        return {};
    // A stamp names a second that may lie in the past (downloads): a file already on disk
    // under the name, from an earlier run, is never written over.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Everything but the two names: they give way, so that a name cut at a limit never
        // loses what tells two files apart (channel IDs and stamp) nor its extension.
        const QString tail = QLatin1Char('_') + QString::number(mediaType) + QLatin1Char('_')
                             + QString::number(groupDeviceId) + QLatin1Char('_')
                             + QString::number(groupChannelId) + QLatin1Char('_')
                             + uniqueTimestamp(dateTime);
        const int room = roomForNames(folder, tail, suffix) - 1;  // the '_' between the names
        QString device = sanitizeStem(deviceName);
        QString channel = sanitizeStem(channelText);
        const int deviceBytes = int(device.toUtf8().size());
        const int channelBytes = int(channel.toUtf8().size());
        if (deviceBytes + channelBytes > room) {
            if (room < 0) {
                qCDebug(lcCommon) << "no media file name fits in" << folder;
                return {};
            }
            const int channelKeep = qMin(channelBytes, qMax(room / 2, room - deviceBytes));
            channel = fitUtf8(channel, channelKeep);
            device = fitUtf8(device, room - int(channel.toUtf8().size()));
        }
        const QString stem =
            folder + QLatin1Char('/') + sanitizeStem(device + QLatin1Char('_') + channel + tail);
        // A link there, even one pointing nowhere, holds the name as a file does.
        const QFileInfo there(stem + suffix);
        if (suffix.isEmpty() || (!there.exists() && !there.isSymLink()))
            return stem;
    }
    qCDebug(lcCommon) << "no free media file name in" << folder;
    return {};
}

QString recordSuffix(int factoryType, int recordType)
{
    QString suffix = factoryType == 1 ? QStringLiteral(".rm") : QString();
    if (recordType == 0)
        suffix += QStringLiteral(".rf");
    else if (recordType == 1)
        suffix += QStringLiteral(".avi");
    return suffix;
}

bool readRecordName(const QString &path, RecordName *name)
{
    const QFileInfo info(path);
    QString stem = info.fileName();
    bool suffixed = false;
    // The longer ".rm" forms first.
    for (int factoryType : {1, 0}) {
        for (int recordType : {0, 1}) {
            const QString suffix = recordSuffix(factoryType, recordType);
            if (!suffixed && stem.endsWith(suffix)) {
                stem.chop(suffix.size());
                suffixed = true;
            }
        }
    }
    if (!suffixed)
        return false;
    QStringList fields = stem.split(QLatin1Char('_'));
    // uniqueTimestamp's counter of the 2nd to 1000th name of one second.
    if (fields.size() >= 2 && fields.last().size() == 3 && allDigits(fields.last())
        && fields.at(fields.size() - 2).size() == kStampFormat.size()
        && allDigits(fields.at(fields.size() - 2)))
        fields.removeLast();
    // Device, channel, type, two IDs and the stamp.
    if (fields.size() < 6)
        return false;
    const QString stampText = fields.takeLast();
    const QString channelId = fields.takeLast();
    const QString deviceId = fields.takeLast();
    const QString type = fields.takeLast();
    if (stampText.size() != kStampFormat.size() || !allDigits(stampText)
        || !allDigits(channelId) || !allDigits(deviceId) || !allDigits(type)
        || QString::number(type.toInt()) != type)
        return false;
    QDateTime stamp = QDateTime::fromString(stampText, kStampFormat);
    if (!stamp.isValid())
        return false;
    stamp = QDateTime(stamp.date(), stamp.time(), Qt::UTC);
    // dayFolder files it by the date of the time its stamp was made of.
    if (info.dir().dirName() != stamp.date().toString(QStringLiteral("yyyyMMdd")))
        return false;
    bool okDevice = false;
    bool okChannel = false;
    name->mediaType = type.toInt();
    name->groupDeviceId = deviceId.toLongLong(&okDevice);
    name->groupChannelId = channelId.toLongLong(&okChannel);
    name->stamp = stamp;
    return okDevice && okChannel;
}

QString nativeSeparators(const QString &path)
{
    if (QDir::separator() == QLatin1Char('\\')) {
        QString p = path;
        return p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    return path;
}

QString pictureNameForFile(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("png");
}

QString pictureFileNameForRecordFile(const QString &recordPath, const QString &pictureBase,
                                     const QDateTime &now)
{
    QString name = bareName(recordPath);
    takeLastField(name);  // time stamp
    const QString channelId = takeLastField(name);
    const QString deviceId = takeLastField(name);
    takeLastField(name);  // media type
    const QString folder = dayFolder(pictureBase, now);
    if (folder.isEmpty())
        return {};
    const QString tail = QStringLiteral("_512_") + deviceId + QLatin1Char('_') + channelId
                         + QLatin1Char('_') + uniqueTimestamp(now);
    const QString suffix = QStringLiteral(".png");
    const int room = roomForNames(folder, tail, suffix);
    if (room < 0)
        return {};
    return folder + QLatin1Char('/') + sanitizeStem(fitUtf8(name, room) + tail) + suffix;
}

QStringList pictureExtensions()
{
    return {QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("tiff"),
            QStringLiteral("jpg")};
}

QStringList recordExtensions()
{
    return {QStringLiteral("rf"), QStringLiteral("avi"), QStringLiteral("264")};
}

QStringList textFileExtensions()
{
    return {QStringLiteral("txt"), QStringLiteral("xml")};
}

int mediaTypeOf(const QString &fileNameOrPath)
{
    QString name = bareName(fileNameOrPath);
    for (int i = 0; i < 3; ++i)
        takeLastField(name);
    const int us = name.lastIndexOf(QLatin1Char('_'));
    return name.mid(us + 1).toInt();
}

int mediaFileTypeBit(const QString &fileNameOrPath)
{
    return mediaTypeOf(fileNameOrPath) & 1;
}

QDateTime stampOf(const QString &fileNameOrPath)
{
    const QString name = bareName(fileNameOrPath);
    return QDateTime::fromString(name.right(14), kStampFormat);
}

void listMediaFilesByDate(QStringList &out, qint64 groupDeviceId, qint64 groupChannelId,
                          int typeMask, const QStringList &baseFolders, const QDateTime &start,
                          const QDateTime &end, const QStringList &nameFilters)
{
    if (!start.isValid())
        return;
    const QDate firstDate = start.date();
    const QDate lastDate = end.isNull() ? QDate::currentDate() : end.date();
    const QTime lastTime = end.time().isValid() ? end.time() : QTime::currentTime();
    const QTime dayEnd(23, 59, 59);
    for (QDate date = firstDate; date.isValid() && date <= lastDate; date = date.addDays(1)) {
        QTime from(0, 0, 0);
        QTime to = dayEnd;
        if (date == firstDate)
            from = start.time();
        if (date == lastDate)
            to = lastTime;
        collectDayEntries(out, baseFolders, date, nameFilters, [&](const NameParts &parts) {
            const int hh = parts.stamp.mid(8, 2).toInt();
            const int mm = parts.stamp.mid(10, 2).toInt();
            const int ss = parts.stamp.mid(12, 2).toInt();
            if (hh > 23 || mm > 59 || ss > 59)
                return false;
            const QTime t(hh, mm, ss);
            if (t < from || t > to)
                return false;
            if (groupChannelId >= 0
                && parts.groupChannelText != QString::number(groupChannelId))
                return false;
            if (groupDeviceId >= 0 && parts.groupDeviceText != QString::number(groupDeviceId))
                return false;
            if (typeMask == 0)
                return true;
            QString rest = parts.rest;
            const int type = takeLastField(rest).toInt();
            return ((type & ~1) & typeMask) != 0;
        });
    }
}

void listMediaFilesByTime(QStringList &out, const QStringList &baseFolders,
                          const QDateTime &start, const QDateTime &end,
                          const QStringList &nameFilters, const QSet<qint64> &knownGroupDevices,
                          const QSet<qint64> &knownGroupChannels)
{
    if (!start.isValid() || !end.isValid())
        return;
    for (QDate date = start.date(); date <= end.date(); date = date.addDays(1)) {
        collectDayEntries(out, baseFolders, date, nameFilters, [&](const NameParts &parts) {
            const QDateTime stamp = QDateTime::fromString(parts.stamp, kStampFormat);
            if (!stamp.isValid() || stamp < start || stamp > end)
                return false;
            return !(knownGroupDevices.contains(parts.groupDeviceId)
                     && knownGroupChannels.contains(parts.groupChannelId));
        });
    }
}

QString existingPictureFor(const QString &path)
{
    const QString prefix = path.left(path.lastIndexOf(QLatin1Char('.')) + 1);
    for (const QString &ext : pictureExtensions()) {
        if (QFileInfo::exists(prefix + ext))
            return prefix + ext;
    }
    return {};
}

QDateTime microsecondsToDateTime(uint64_t microseconds)
{
    const uint64_t seconds = (microseconds + 500000ULL) / 1000000ULL;
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

uint64_t dateTimeToMicroseconds(const QDateTime &dateTime)
{
    const QDateTime utc(dateTime.date(), dateTime.time(), Qt::UTC);
    return uint64_t(utc.toSecsSinceEpoch()) * 1000000ULL - 500000ULL;
}

QDateTime deviceTimeToInstant(qint64 microseconds)
{
    const QDateTime fields = microsecondsToDateTime(uint64_t(qMax<qint64>(microseconds, 0)));
    return QDateTime(fields.date(), fields.time(), Qt::LocalTime).toUTC();
}

qint64 instantToDeviceTime(const QDateTime &instant)
{
    if (!instant.isValid())
        return 0;
    return qint64(dateTimeToMicroseconds(instant.toLocalTime()));
}

void copyUtf8(char *field, const QString &text, int size)
{
    if (!field || text.isEmpty() || size <= 0)
        return;
    std::memset(field, 0, size_t(size));
    const QByteArray bytes = text.toUtf8();
    const int n = qMin(int(bytes.size()), size - 1);
    std::memcpy(field, bytes.constData(), size_t(n));
}

void fillPictureRequest(char *request, const QString &recordPath, const QString &picturePath)
{
    std::memset(request, 0, kPictureRequestSize);
    copyUtf8(request + 16, recordPath, 260);
    copyUtf8(request + 276, picturePath, 260);
}

} // namespace MediaFileNames
