/*
 * Builds the paths of pictures and recordings from a time, a channel and a media type, and lists
 * or finds such files. There are two sources of a root folder: the picture and video settings,
 * chosen by the lowest bit of the media type, and the local record path, asked of a registered
 * provider. Names for a channel under either root pass through stemIn to MediaFileNames, with the
 * channel's number as text under the settings folders and its name under the local record path. An
 * empty string means that no path could be made, so suffixes are added only to a stem that is not
 * empty.
 */
#include "KVMediaFiles.h"

#include "KVConfig.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "OnceNotice.h"
#include "QKVAdapter.h"
#include "ShownTime.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace KVMediaFiles {

namespace {

// Guards the provider, which is also called with the lock held. QMutex is not recursive by
// default, so a provider must not call back into a function here that takes this lock, or the
// thread would wait for itself.
QMutex s_providerMutex;
std::function<QString()> s_savePathProvider;

constexpr int TextNoMediaFile = 4698;
constexpr int TextFolderUnusable = 4699;
constexpr int TextFolderTooDeep = 4700;

// The message helper hands a toast asked for on the recorder's thread over to the GUI thread.
void toast(int textId)
{
    // Without a message helper the text is dropped and the caller still gets its empty result.
    if (Model_MsgHelper *helper = Model_ServiceLocator::getMsgHelper())
        helper->showText(getText(textId));
}

const KVGroupDevice *groupDeviceOf(const KVGroupChannel *channel)
{
    // The cast gives null for a parent of another type as well as for no parent, so callers need
    // only one test.
    return channel ? qobject_cast<const KVGroupDevice *>(channel->parent()) : nullptr;
}

QString baseFolder(int kindBit)
{
    KVConfig *config = KVConfig::instance();
    // Only the lowest bit decides, so a whole media type can be passed: 5 and 17 are odd and lead
    // to the video folder, 2 and 8 are even and lead to the picture folder.
    return (kindBit & 1) ? config->m_videoPath.stringValue() : config->m_picturePath.stringValue();
}

QString recordSuffixFor(const KVGroupChannel *channel)
{
    // A missing channel or device counts as factory type 0, so a suffix can be asked for before
    // the channel has been checked.
    const int factoryType = channel && channel->m_device ? channel->m_device->FactoryType : 0;
    return MediaFileNames::recordSuffix(factoryType, KVConfig::instance()->recordFileType());
}

QString stemIn(const QString &base, const QDateTime &dateTime, const KVGroupChannel *channel,
               const QString &channelText, int mediaType, const QString &suffix)
{
    // The name and ID of the group device are part of the file name, so a channel outside a group
    // device gets no stem.
    const KVGroupDevice *gd = groupDeviceOf(channel);
    if (!channel || !gd)
        return {};
    // The suffix goes in so that its length can be allowed for; the stem comes back without it and
    // the callers append it.
    return MediaFileNames::stemPath(base, dateTime, gd->Name, channelText, mediaType, gd->ID,
                                    channel->ID, suffix);
}

// What was told of the picture folder (kind bit 0) and of the video folder (bit 1), each on its
// own: a name made in the one folder says nothing of the other, so an alarm that records into
// a usable video folder does not make the unusable picture folder be told again at each burst.
OnceNotice s_unusableFolder[2];

// Says once why nothing can be saved in a picture or video folder: a folder that cannot be
// made or written, or one so deep that no name fits the adapter's path fields. Pictures and
// alarm recordings would otherwise just not appear.
void tellUnusableFolder(const QString &base, const QDateTime &dateTime, int kindBit)
{
    // Tells the two reasons apart: no day folder means the folder cannot be used, while a day
    // folder that exists leaves only the path's length as the cause of the empty stem.
    const bool noFolder = MediaFileNames::dayFolder(base, dateTime).isEmpty();
    const int reason = noFolder ? TextFolderUnusable : TextFolderTooDeep;
    // The key joins folder and reason, so the same folder failing for the other reason, or another
    // folder failing for the same one, is a different notice.
    if (!s_unusableFolder[kindBit & 1].tell(base + QLatin1Char('\n') + QString::number(reason)))
        return;
    // The text for a folder that is too deep has a place for the byte limit; the other text is
    // used as it stands.
    const QString why = noFolder ? getText(reason)
                                 : getText(reason).arg(MediaFileNames::kMaxPathBytes);
    // Both values go into one arg call, which replaces them in a single pass. With two chained
    // calls, a "%2" in the folder's own name would be taken for a placeholder.
    KVRegistryNotices::showText(getText(TextNoMediaFile).arg(QDir::toNativeSeparators(base), why));
}

// The stem of a file of the kind in the picture or video folder, room kept for its suffix.
QString stemInMediaFolder(const QDateTime &dateTime, const KVGroupChannel *channel,
                          int mediaType, const QString &suffix)
{
    // The media type doubles as the kind bit here and in the notice calls below, each of which
    // masks it with 1.
    const QString base = baseFolder(mediaType);
    if (base.isEmpty()) {
        toast(74);
        return {};
    }
    const QString stem = stemIn(base, dateTime, channel,
                                MediaFileNames::channelField(channel ? channel->NO : 0),
                                mediaType, suffix);
    // An empty stem for a channel without a group device is no fault of the folder, so nothing is
    // told then. A stem that was made reports success to the notice of its own folder only.
    if (stem.isEmpty() && groupDeviceOf(channel))
        tellUnusableFolder(base, dateTime, mediaType);
    else if (!stem.isEmpty())
        s_unusableFolder[mediaType & 1].succeeded();
    return stem;
}

} // namespace

void setLocalRecordSavePathProvider(std::function<QString()> provider)
{
    // The lock keeps the provider from being replaced while another thread is calling it.
    QMutexLocker lock(&s_providerMutex);
    s_savePathProvider = std::move(provider);
}

QString mediaDayFolder(const QDateTime &dateTime, int kindBit)
{
    const QString base = baseFolder(kindBit);
    if (base.isEmpty()) {
        toast(74);
        return {};
    }
    return MediaFileNames::dayFolder(base, dateTime);
}

QString localRecordDayFolder(const QDateTime &dateTime)
{
    QString base;
    {
        // The inner block ends the lock before the day folder is worked out, so file system work
        // does not hold up other users of the provider. Without a provider the base stays empty,
        // and no toast is shown.
        QMutexLocker lock(&s_providerMutex);
        if (s_savePathProvider)
            base = s_savePathProvider();
    }
    return MediaFileNames::dayFolder(base, dateTime);
}

QString mediaFileStem(const QDateTime &dateTime, const KVGroupChannel *channel, int mediaType)
{
    // No suffix is known here, so no room is kept for one.
    return stemInMediaFolder(dateTime, channel, mediaType, QString());
}

QString newMediaFileStem(const KVGroupChannel *channel, int mediaType)
{
    return mediaFileStem(QDateTime::currentDateTime(), channel, mediaType);
}

QString namedMediaFileStem(const QDateTime &dateTime, const KVGroupChannel *channel,
                           int mediaType)
{
    QString base;
    {
        QMutexLocker lock(&s_providerMutex);
        if (s_savePathProvider)
            base = s_savePathProvider();
    }
    // Unlike the settings folders, an empty local record path is not reported to the user.
    if (base.isEmpty() || !channel)
        return {};
    // The channel's name stands where stemInMediaFolder puts its number, so the two kinds of name
    // differ even for the same channel and time.
    return stemIn(base, dateTime, channel, channel->Name, mediaType, recordSuffixFor(channel));
}

QString newPictureFileName(const KVGroupChannel *channel, int mediaType)
{
    return pictureFileNameAt(QDateTime::currentDateTime(), channel, mediaType);
}

QString pictureFileNameAt(const QDateTime &dateTime, const KVGroupChannel *channel,
                          int mediaType)
{
    const QString suffix = QStringLiteral(".png");
    // The same suffix is measured here and appended below; a longer one appended later could push
    // the path over the limit.
    const QString stem = stemInMediaFolder(dateTime, channel, mediaType, suffix);
    return stem.isEmpty() ? QString() : stem + suffix;
}

QString newRecordFileName(const KVGroupChannel *channel, int mediaType)
{
    return recordFileNameAt(QDateTime::currentDateTime(), channel, mediaType);
}

QString recordFileNameAt(const QDateTime &dateTime, const KVGroupChannel *channel, int mediaType)
{
    // Fetched once, so the suffix that room was kept for is the one appended, even if the file
    // type setting changes in between.
    const QString suffix = recordSuffixFor(channel);
    const QString stem = stemInMediaFolder(dateTime, channel, mediaType, suffix);
    if (stem.isEmpty())
        return {};
    // Recording paths get native separators, while pictureFileNameAt returns its stem unchanged;
    // compare paths of the two kinds only after bringing them to one form.
    return MediaFileNames::nativeSeparators(stem) + suffix;
}

QString localRecordFileName(const QDateTime &dateTime, const KVGroupChannel *channel,
                            int mediaType)
{
    const QString stem = namedMediaFileStem(dateTime, channel, mediaType);
    if (stem.isEmpty())
        return {};
    return MediaFileNames::nativeSeparators(stem) + recordSuffixFor(channel);
}

QString pictureFileNameForRecordFile(const QString &recordPath)
{
    // The kind is 0 although the input is a recording, because the result belongs in the picture
    // folder.
    const QString base = baseFolder(0);
    if (base.isEmpty()) {
        toast(74);
        return {};
    }
    return MediaFileNames::pictureFileNameForRecordFile(recordPath, base,
                                                        QDateTime::currentDateTime());
}

int mediaTypeTextId(int mediaType)
{
    // The value is matched as a whole, not bit by bit: 5 gives 76, while 4 or a mix of several
    // types falls through to 85.
    switch (mediaType) {
    case 2: return 75;
    case 5: return 76;
    case 8: return 77;
    case 17: return 78;
    case 32: return 79;
    case 65: return 80;
    case 129: return 81;
    case 257: return 82;
    case 512: return 83;
    case 1025: return 84;
    default: return 85;
    }
}

QString mediaFileInfoText(const QString &path)
{
    const QFileInfo info(path);
    const QDateTime stamp = MediaFileNames::stampOf(path);
    const int type = MediaFileNames::mediaTypeOf(path);
    QStringList lines;
    lines << getText(86) + getText(mediaTypeTextId(type));
    lines << getText(87) + ShownTime::text(stamp, QStringLiteral("yyyy/MM/dd dddd hh:mm:ss"));
    lines << getText(88) + info.absolutePath();
    lines << getText(89) + info.fileName();
    return lines.join(QLatin1Char('\n'));
}

void listMediaFilesByDate(QStringList &out, const KVGroupDevice *groupDevice,
                          const KVGroupChannel *channel, int typeMask,
                          const QStringList &baseFolders, const QDateTime &start,
                          const QDateTime &end, const QStringList &nameFilters)
{
    // A null group device or channel is passed on as -1, the same value the log filter uses for a
    // place that was not given.
    MediaFileNames::listMediaFilesByDate(out, groupDevice ? groupDevice->ID : -1,
                                         channel ? channel->ID : -1, typeMask, baseFolders,
                                         start, end, nameFilters);
}

void listMediaFilesByTime(QStringList &out, const QStringList &baseFolders,
                          const QDateTime &start, const QDateTime &end,
                          const QStringList &nameFilters)
{
    // The IDs of all group devices and channels in the tree are gathered first and handed down as
    // sets, so files can be checked against them without walking the tree for each one.
    QSet<qint64> groupDevices;
    QSet<qint64> channels;
    if (const KVGroupsModel *model = Model_ServiceLocator::getGroupsModel()) {
        for (const KVGroup *group : model->groups()) {
            for (KVGroupDevice *gd : group->groupDevices()) {
                groupDevices.insert(gd->ID);
                for (const KVGroupChannel *ch : gd->groupChannels())
                    channels.insert(ch->ID);
            }
        }
    }
    MediaFileNames::listMediaFilesByTime(out, baseFolders, start, end, nameFilters, groupDevices,
                                         channels);
}

QString findPictureFile(const QString &path, bool create)
{
    // A picture that already exists is returned whatever the flag says; the flag only decides
    // whether a missing one is made from the recording.
    const QString existing = MediaFileNames::existingPictureFor(path);
    if (!existing.isEmpty() || !create)
        return existing;
    return pictureFromLocalRecordFile(path);
}

QString pictureFromLocalRecordFile(const QString &recordPath)
{
    const QString picture = pictureNameForFile(recordPath);
    PictureFromRecordRequest request;
    // The request is filled as raw bytes, so the layout of PictureFromRecordRequest must agree
    // with what fillPictureRequest writes. Changing one means changing the other.
    MediaFileNames::fillPictureRequest(reinterpret_cast<char *>(&request), recordPath, picture);
    QKVAdapterCreatePicbylocalFile(&request);
    // The adapter's result is not looked at: the call counts as successful when the picture file
    // is there afterwards.
    return QFileInfo::exists(picture) ? picture : QString();
}

} // namespace KVMediaFiles
