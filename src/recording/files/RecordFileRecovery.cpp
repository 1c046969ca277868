#include "RecordFileRecovery.h"

#include "RecordingLog.h"

#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVMediaInput.h"
#include "KVRecordFile.h"
#include "KVSaveDriveIdentity.h"
#include "KVTreeModel.h"
#include "LocalRecordName.h"
#include "MediaFileNames.h"
#include "RecordFileTimes.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {
QString cleanPathOf(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// Read whole without an error, and small: the player found no frame in bytes it could read,
// not on a drive that failed to give them.
bool readWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    if (size > RecordFileRecovery::kFramelessMaxBytes)
        return false;
    const QByteArray bytes = f.read(RecordFileRecovery::kFramelessMaxBytes + 1);
    return f.error() == QFileDevice::NoError && bytes.size() == size;
}

// The row's file is the recorder's own and holds no frame: neither the player nor the media
// engine's own reading finds one in bytes read whole. Its own: of its naming and its row's
// channel, a file itself (the recorder never makes a link; one named like its file is the
// operator's), in a save folder that carries the row's mark (not another drive, or a folder
// of the operator's, mounted or made in its place).
bool holdsNoFrame(const KVLocalRecordFileInfo *record)
{
    const QString path = cleanPathOf(record->filePath);
    LocalRecordName name;
    if (!LocalRecordName::parse(path, &name) || name.groupChannelId != record->ChannelId)
        return false;
    const QFileInfo there(path);
    if (there.isSymLink() || !there.isFile())
        return false;
    const QString saveFolder = QFileInfo(there.absolutePath()).absolutePath();
    if (record->driveMark.isEmpty()
        || KVSaveDriveIdentity::readMark(saveFolder) != record->driveMark)
        return false;
    if (!readWhole(path))
        return false;
    KVRecordFile held;
    return !KVRecordFile::probe(path, &held) || held.frames == 0;
}

// A file of the recorder's naming without a row, in the marked save folder's day folder, that
// is the recorder's header and nothing more: a file killed before its first frame whose row the
// database refused. Its own: a file itself, of the user, small and read whole, beginning as the
// writer begins a record file (its container's signature) and holding no frame; a file of that
// naming that does not begin so is not the recorder's to remove.
bool unlistedHeaderOnly(const QString &path)
{
    const QFileInfo there(path);
    if (there.isSymLink() || !there.isFile() || there.ownerId() != ::geteuid())
        return false;
    if (!readWhole(path))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !KVMediaInput::containerOf(f.read(16)))
        return false;
    KVRecordFile held;
    return !KVRecordFile::probe(path, &held) || held.frames == 0;
}

bool stopAsked(const std::function<bool()> &stop, RecordFileRecovery *done)
{
    if (!done->stopped && stop && stop())
        done->stopped = true;
    return done->stopped;
}

// Rows without times: completed from their files, or, holding no frame, gone with them.
void closeOrDrop(KVLocalRecordFileInfosMng *index, const std::function<bool()> &stop,
                 RecordFileRecovery *done)
{
    for (KVLocalRecordFileInfo *record : index->records()) {
        if (stopAsked(stop, done))
            return;
        if (record->timesKnown || record->writing)
            continue;
        qint64 startUs = 0;
        qint64 endUs = 0;
        if (readRecordFileTimes(record->filePath, &startUs, &endUs)) {
            index->setTimes(record, startUs, endUs);
            ++done->timesRead;
            continue;
        }
        if (!holdsNoFrame(record)) {
            qCDebug(lcRecording) << "record file left open gives no times, kept:"
                                 << record->filePath;
            continue;
        }
        const QString path = cleanPathOf(record->filePath);
        // The row first: a file whose row stays is tried again at the next start.
        if (!index->remove(record))
            continue;
        if (!QFile::remove(path) && QFileInfo::exists(path))
            qCWarning(lcRecording) << "record file without a frame could not be removed:"
                                   << path;
        ++done->frameless;
    }
}

void indexUnlisted(KVLocalRecordFileInfosMng *index, const QStringList &saveFolders,
                   const std::function<bool()> &stop, RecordFileRecovery *done)
{
    for (const QString &saveFolder : saveFolders) {
        if (stopAsked(stop, done))
            return;
        const QString folder = cleanPathOf(saveFolder);
        // Only a folder the client marked as its save folder holds its recordings.
        const QString mark = KVSaveDriveIdentity::readMark(folder);
        if (mark.isEmpty())
            continue;
        const QFileInfoList days =
            QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &day : days) {
            if (stopAsked(stop, done))
                return;
            if (!QDate::fromString(day.fileName(), QStringLiteral("yyyyMMdd")).isValid())
                continue;
            // A link named like a record file is the operator's: the recorder never makes one.
            const QStringList files = QDir(day.absoluteFilePath())
                                          .entryList(QDir::Files | QDir::NoSymLinks, QDir::Name);
            for (const QString &file : files) {
                if (stopAsked(stop, done))
                    return;
                const QString path = folder + QLatin1Char('/') + day.fileName()
                                     + QLatin1Char('/') + file;
                LocalRecordName name;
                // Asked of the index as it is now, not of a list taken before: a row another
                // thread added or a teardown took meanwhile counts.
                if (index->lists(path) || !LocalRecordName::parse(path, &name))
                    continue;
                qint64 startUs = 0;
                qint64 endUs = 0;
                if (!readRecordFileTimes(path, &startUs, &endUs)) {
                    // No times: a file without a frame goes as one with a row does.
                    if (unlistedHeaderOnly(path) && QFile::remove(path))
                        ++done->frameless;
                    continue;
                }
                auto *record = new KVLocalRecordFileInfo;
                record->GroupDevId = name.groupDeviceId;
                record->ChannelId = name.groupChannelId;
                record->filePath = MediaFileNames::nativeSeparators(path);
                record->setSaveTime(name.stamp);
                record->StartTime = MediaFileNames::deviceTimeToInstant(startUs);
                record->EndTime = MediaFileNames::deviceTimeToInstant(endUs);
                record->timesKnown = true;
                record->driveMark = mark;
                // Stored now, or kept and stored later as any refused row; listed only when
                // the index did not list its file meanwhile (checked under the lock it adds
                // under).
                if (!index->addUnlisted(record)) {
                    delete record;
                    continue;
                }
                ++done->indexed;
            }
        }
    }
}
} // namespace

RecordFileRecovery RecordFileRecovery::run(KVLocalRecordFileInfosMng *index,
                                           const QStringList &saveFolders,
                                           const std::function<bool()> &stop)
{
    RecordFileRecovery done;
    if (!index)
        return done;
    closeOrDrop(index, stop, &done);
    // From a part read every file would look unlisted.
    if (index->loaded())
        indexUnlisted(index, saveFolders, stop, &done);
    if (done.stopped)
        qCInfo(lcRecording) << "record file recovery stopped when asked, the rest is left for "
                               "the next start:" << done.timesRead << "rows completed,"
                            << done.frameless << "files without a frame removed,"
                            << done.indexed << "files indexed again";
    else if (done.timesRead || done.frameless || done.indexed)
        qCInfo(lcRecording) << "record file index at start:" << done.timesRead
                            << "rows completed from their files," << done.frameless
                            << "files without a frame removed," << done.indexed
                            << "files without a row indexed again";
    return done;
}

QStringList RecordFileRecovery::startFolders()
{
    QStringList folders;
    for (const SavePathInfo &info : KVTreeModel::instance()->savePaths()) {
        if (info.online && !info.otherDrive)
            folders << info.path;
    }
    return folders;
}

RecordFileRecovery RecordFileRecovery::atStart(KVLocalRecordFileInfosMng *index)
{
    return run(index, startFolders());
}
