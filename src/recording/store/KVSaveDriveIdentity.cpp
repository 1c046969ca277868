#include "KVSaveDriveIdentity.h"

#include "RecordingLog.h"

#include "KVFileDoor.h"
#include "KVFileSystemHint.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVSaveDriveProvider.h"
#include "MediaFileNames.h"
#include "UserSettings.h"
#include "WholeFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QUuid>
#include <QVariantMap>

#include <cerrno>

#include <unistd.h>

namespace {
// Kept apart from the save path choices, which are written over as a whole.
const QString kKnownDrivesKey = QStringLiteral("LocalRecordDrives");
// The generations apart again: older versions read only two parts a drive.
const QString kDriveCountsKey = QStringLiteral("LocalRecordDriveCounts");
} // namespace

QString KVSaveDriveIdentity::readMark(const QString &folder)
{
    QString mark;
    qint64 generation = 0;
    readMarkFile(folder, &mark, &generation);
    return mark;
}

bool KVSaveDriveIdentity::readMarkFile(const QString &folder, QString *mark,
                                       qint64 *generation)
{
    mark->clear();
    *generation = 0;
    // Not through a link, a regular file, the user's own and no one else's to write: a mark
    // another user could put or change would let that user pass any drive for the known one.
    const QString path = QDir(folder).filePath(markFileName());
    int error = 0;
    const int fd = KVFileDoor::openOwnFile(path, &error);
    if (fd < 0) {
        if (error != ENOENT && error != ENOTDIR) {
            static QMutex toldMutex;
            static QSet<QString> told;
            QMutexLocker lock(&toldMutex);
            if (!told.contains(path)) {
                told.insert(path);
                qCWarning(lcRecording) << "the drive's mark" << path
                                       << "is not taken:" << KVFileDoor::reasonText(error);
            }
        }
        return false;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // A mark is one short line and the generation a number on the next; anything longer is not
    // ours. A file of an older version holds the mark alone.
    const QList<QByteArray> lines = f.read(128).trimmed().split('\n');
    *mark = QString::fromLatin1(lines.value(0).trimmed());
    bool counted = false;
    const qint64 n = lines.value(1).trimmed().toLongLong(&counted);
    *generation = counted && n > 0 ? n : 0;
    return !mark->isEmpty();
}

bool KVSaveDriveIdentity::leaveMark(const QString &folder, const QString &mark,
                                    qint64 generation)
{
    if (mark.isEmpty())
        return false;
    QString error;
    QByteArray text = mark.toLatin1() + '\n';
    if (generation > 0)
        text += QByteArray::number(generation) + '\n';
    QString there;
    qint64 counted = 0;
    if (!WholeFileWriter::writeFile(QDir(folder).filePath(markFileName()), text, &error)) {
        // The old mark stays whole; the drive's refusal is said.
        qCWarning(lcRecording) << "the drive's mark could not be written in" << folder << ":"
                               << error;
        return false;
    }
    return readMarkFile(folder, &there, &counted) && there == mark && counted == generation;
}

bool KVSaveDriveIdentity::advance(const QString &folder, KVSaveDriveIdentity *identity)
{
    QString found;
    qint64 counted = 0;
    if (!identity->known() || !readMarkFile(folder, &found, &counted) || found != identity->mark)
        return false;
    const qint64 next = qMax(counted, identity->generation) + 1;
    if (!leaveMark(folder, identity->mark, next))
        return false;
    identity->generation = next;
    return true;
}

QString KVSaveDriveIdentity::newMark()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

KVSaveDriveIdentity::Verdict KVSaveDriveIdentity::judge(const KVSaveDriveIdentity &knownDrive,
                                                        const QString &found,
                                                        const FolderRows &rows,
                                                        const QString &hint,
                                                        qint64 foundGeneration)
{
    if (!knownDrive.known())
        return Adopt;
    if (found == knownDrive.mark)
        return foundGeneration < knownDrive.generation ? OlderCopy : Same;
    if (!found.isEmpty())
        return Other;
    // No mark where the folder should be. Files the rows name prove the drive; with no row
    // there nothing can be taken for deleted. Otherwise only the file system the mark was left
    // in, at the same folder of it, is the known drive with its folder cleared: an id the
    // kernel gives the device or the mount would take another drive on that device node (or
    // another folder of that file system) for it, and delete the rows of the one away.
    if (rows.read && rows.filesThere)
        return Remark;
    if (rows.read && !rows.rowsIn)
        return Adopt;
    if (!hint.isEmpty() && hint == knownDrive.hint)
        return Remark;
    return Other;
}

bool KVSaveDriveIdentity::settle(const KVSaveDriveProvider &drives, const QString &folder,
                                 KVSaveDriveIdentity *identity, bool *changed, bool learnHint,
                                 Verdict *refusedAs, bool mayWrite)
{
    QString found;
    qint64 foundGeneration = 0;
    readMarkFile(folder, &found, &foundGeneration);
    const bool same = identity->known() && found == identity->mark;
    FolderRows rows;
    if (identity->known() && found.isEmpty())
        rows = KVLocalRecordFileInfosMng::rowsInSaveFolder(folder, identity->mark);
    // The hint costs a look at the mount table and the device: read only where it decides or
    // is stored.
    QString hint;
    if (!identity->known() || found.isEmpty()
        || (same && (learnHint || identity->hint.isEmpty())))
        hint = drives.fileSystemHintOf(folder);
    const Verdict verdict = judge(*identity, found, rows, hint, foundGeneration);
    if (verdict == Other || verdict == OlderCopy) {
        if (refusedAs)
            *refusedAs = verdict;
        return false;
    }
    const auto learn = [&] {
        if (!hint.isEmpty() && hint != identity->hint) {
            identity->hint = hint;
            *changed = true;
        }
    };
    if (verdict == Same) {
        learn();
        // Files started there by a session whose settings were not written: counted on.
        if (foundGeneration > identity->generation) {
            identity->generation = foundGeneration;
            *changed = true;
        }
        return true;
    }
    // A folder that cannot be made is said by the caller's check that the folder takes files.
    if (!mayWrite)
        return true;
    if (!QFileInfo(folder).isDir() && !MediaFileNames::makeOwnerOnlyPath(folder))
        return true;
    if (verdict == Remark) {
        qCInfo(lcRecording) << "the save folder" << folder << "had lost its drive's mark and is"
                            << "marked again:"
                            << (rows.filesThere ? "it holds recordings of that drive"
                                                : "it is that drive's file system and folder");
        leaveMark(folder, identity->mark, identity->generation);
        learn();
        return true;
    }
    // A mark of its own even where one was known: the known mark on another drive would make
    // each drive's recordings look deleted while the other one is mounted.
    const QString mark = found.isEmpty() ? newMark() : found;
    if (found.isEmpty() && !leaveMark(folder, mark))
        return true;
    if (identity->known())
        qCInfo(lcRecording) << "no recording depends on the save folder" << folder
                            << ": the drive there is taken as its save drive";
    identity->mark = mark;
    identity->hint = hint;
    identity->generation = found.isEmpty() ? 0 : foundGeneration;
    *changed = true;
    return true;
}

QHash<QString, KVSaveDriveIdentity> KVSaveDriveIdentity::loadKnown()
{
    UserSettingsLocker locker;
    SettingsFile *s = getUserSettings();
    QVariantMap map = s->value(kKnownDrivesKey).toMap();
    const QVariantMap counts = s->value(kDriveCountsKey).toMap();
    QHash<QString, KVSaveDriveIdentity> known;
    bool migrated = false;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QStringList parts = it.value().toStringList();
        if (parts.size() != 2 || parts.at(0).isEmpty())
            continue;
        QString hint = parts.at(1);
        // Older versions kept the kernel's file system id here, which the device number or the
        // mount makes: never a reason to take a drive for the known one.
        if (!hint.isEmpty() && !KVFileSystemHint::isHint(hint)) {
            hint.clear();
            it.value() = QStringList{parts.at(0), hint};
            migrated = true;
        }
        known.insert(it.key(), KVSaveDriveIdentity{parts.at(0), hint,
                                                   counts.value(it.key()).toLongLong()});
    }
    if (migrated) {
        s->setValue(kKnownDrivesKey, map);
        s->sync();
    }
    return known;
}

bool KVSaveDriveIdentity::storeKnown(const QString &drive, const KVSaveDriveIdentity &identity,
                                     QString *why, bool sync)
{
    UserSettingsLocker locker;
    SettingsFile *s = getUserSettings();
    QVariantMap map = s->value(kKnownDrivesKey).toMap();
    if (identity.known())
        map.insert(drive, QStringList{identity.mark, identity.hint});
    else
        map.remove(drive);
    QVariantMap counts = s->value(kDriveCountsKey).toMap();
    if (identity.known() && identity.generation > 0)
        counts.insert(drive, QString::number(identity.generation));
    else
        counts.remove(drive);
    if (!sync) {
        s->setValueForNextWrite(kKnownDrivesKey, map);
        s->setValueForNextWrite(kDriveCountsKey, counts);
        return true;
    }
    s->setValue(kKnownDrivesKey, map);
    s->setValue(kDriveCountsKey, counts);
    return syncUserSettings(why);
}
