#include "KVTreeModel.h"

#include "RecordingLog.h"
#include "SavePathChecks.h"

#include "KVFileDoor.h"
#include "KVRecordClock.h"
#include "KVRecordStoreLock.h"
#include "KVSaveDriveProvider.h"
#include "UserSettings.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>

// Which save paths the local record tree holds: the drives found at the first scan and those
// that appear later, and always the data folder's record folder, which takes the recordings
// while no drive does.

using namespace SavePathChecks;

namespace {
const QString kGroup = QStringLiteral("LocalRecordSaveMng");

struct Taken
{
    bool taken = false;
    // Judged by a real write now.
    bool probed = false;
    // Another drive (or an older copy) in the known one's place: told once it is kept.
    bool other = false;
    SavePathInfo info;
};

// The save path of a record folder on a drive, as it is found now. Nothing is made or written
// on a drive `excluded`, one mounted over, or another drive than the `known` one.
void takeSavePath(const KVSaveDriveProvider &drives, const QString &folder, const QString &drive,
                  const QString &mountRoot, const KVSaveDriveIdentity &known, bool excluded,
                  Taken *out)
{
    // The folder is made only on the drive itself, never on the disk below its mount point,
    // and only on the drive the client knew there (or on any while it knew none).
    if (!drives.isOnDrive(folder, mountRoot)) {
        // The drive is there, but another file system is mounted over its save folder: kept
        // as a path that takes nothing, so that it is told and its figures are of that one.
        if (!drives.mountTable().contains(QDir::cleanPath(mountRoot))
            || !QFileInfo(folder).isDir())
            return;
        SavePathInfo info;
        info.path = withSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
        info.drive = drive;
        info.mountRoot = mountRoot;
        info.identity = known;
        info.online = false;
        info.mountedOver = true;
        info.flag = excluded ? 2 : 1;
        qint64 total = 0;
        qint64 free = 0;
        if (drives.measure(info.path, &total, &free))
            applyMeasure(info, total, free);
        out->info = info;
        out->taken = true;
        return;
    }
    KVSaveDriveIdentity identity = known;
    if (excluded) {
        // The operator excluded it: looked at, never written to (no folder, mark or probe).
        SavePathInfo info;
        info.path = withSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
        info.drive = drive;
        info.mountRoot = mountRoot;
        info.identity = identity;
        info.flag = 2;
        info.otherDrive = otherDriveThere(info.path, identity);
        info.online = !info.otherDrive;
        info.writable = QFileInfo(info.path).isDir();
        qint64 total = 0;
        qint64 free = 0;
        if (drives.measure(QFileInfo(info.path).isDir() ? info.path : mountRoot, &total,
                            &free))
            applyMeasure(info, total, free);
        out->info = info;
        out->taken = true;
        return;
    }
    bool changed = false;
    KVSaveDriveIdentity::Verdict refusedAs = KVSaveDriveIdentity::Same;
    if (!KVSaveDriveIdentity::settle(drives, folder, &identity, &changed, true, &refusedAs)) {
        SavePathInfo info;
        info.path = withSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
        info.drive = drive;
        info.mountRoot = mountRoot;
        info.identity = identity;
        info.online = false;
        info.otherDrive = true;
        info.olderCopy = refusedAs == KVSaveDriveIdentity::OlderCopy;
        out->info = info;
        out->taken = true;
        out->other = true;
        return;
    }
    if (changed)
        KVSaveDriveIdentity::storeKnown(drive, identity);
    // A folder the door refuses to make (another user's folder above it, say) is kept with
    // its reason: told as any drive that takes no files, never dropped without a word.
    int refused = 0;
    const bool made = KVFileDoor::makeFolderPath(folder, &refused);
    qint64 total = 0;
    qint64 free = 0;
    if (!drives.measure(made ? folder : mountRoot, &total, &free))
        return;
    SavePathInfo info;
    info.path = withSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    info.drive = drive;
    info.mountRoot = mountRoot;
    info.identity = identity;
    applyMeasure(info, total, free);
    info.flag = free > KVTreeModel::kReserveMB ? 1 : 0;
    // A drive the kernel made read-only says rw in the mount table: a real write tells.
    int error = refused;
    info.writable = made && folderTakesFiles(info.path, true, &error);
    info.refusal = info.writable ? 0 : (error != 0 ? error : EIO);
    out->info = info;
    out->taken = true;
    out->probed = true;
}
} // namespace

QHash<QString, int> KVTreeModel::savedFlags()
{
    QHash<QString, int> flags;
    UserSettingsLocker locker;
    SettingsFile *s = getUserSettings();
    const int n = s->beginReadArray(kGroup);
    for (int i = 0; i < n; ++i) {
        s->setArrayIndex(i);
        flags.insert(s->value(QStringLiteral("Filepath")).toString(),
                     s->value(QStringLiteral("flag"), 0).toInt());
    }
    s->endArray();
    return flags;
}

bool KVTreeModel::excludedWhenFound(const QString &root, const QHash<QString, int> &saved)
{
    // The operator's choice first; a drive never chosen is taken only when the system mounts
    // it by itself: one plugged in or mounted by hand is offered, never written to unasked.
    const auto it = saved.constFind(root);
    if (it != saved.cend())
        return it.value() == 2;
    return !driveProvider()->staysMounted(root);
}

void KVTreeModel::firstScan()
{
    const std::shared_ptr<KVSaveDriveProvider> drives = driveProvider();
    const QString system = QDir::cleanPath(drives->systemRoot());
    QVector<SavePathInfo> found;
    QHash<QString, qint64> probed;
    const QHash<QString, KVSaveDriveIdentity> known = KVSaveDriveIdentity::loadKnown();
    const QHash<QString, int> saved = savedFlags();
    QStringList others;
    QSet<QString> notTaken;
    const auto keep = [&](const Taken &t) {
        if (!t.taken)
            return;
        found.append(t.info);
        if (t.probed)
            probed.insert(t.info.path, KVRecordClock::elapsedMs());
        if (t.other)
            others << t.info.path;
    };
    for (const QString &root : drives->driveRoots()) {
        const QString clean = QDir::cleanPath(root);
        if (clean.isEmpty() || !QDir::isAbsolutePath(clean) || clean == system)
            continue;
        Taken t;
        takeSavePath(*drives, withSlash(clean) + QStringLiteral("localRecordFile/"), clean,
                     clean, known.value(clean), excludedWhenFound(clean, saved), &t);
        if (!t.taken)
            notTaken.insert(clean);
        keep(t);
    }
    // The data folder is always there to take the recordings while no drive does (another
    // drive in a known one's place is as good as away).
    const QString fallback = QDir::cleanPath(drives->fallbackFolder());
    if (QDir::isAbsolutePath(fallback)) {
        Taken t;
        takeSavePath(*drives, withSlash(fallback), fallback, drives->mountRootOf(fallback),
                     known.value(fallback), saved.value(fallback) == 2, &t);
        t.info.dataFolder = true;
        keep(t);
    }
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        m_savePathInfos = found;
        m_probedAt = probed;
        m_drivesLookedAt = KVRecordClock::elapsedMs();
        m_drivesNotTaken = notTaken;
    }
    for (const SavePathInfo &info : std::as_const(found)) {
        if (others.contains(info.path))
            tellOtherDrive(info.path, info.olderCopy);
    }
}

void KVTreeModel::takeNewDrives()
{
    const qint64 now = KVRecordClock::elapsedMs();
    QSet<QString> listed;
    QSet<QString> looked;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        if (now - m_drivesLookedAt < kProbeMs && now >= m_drivesLookedAt)
            return;
        m_drivesLookedAt = now;
        for (const SavePathInfo &info : std::as_const(m_savePathInfos))
            listed.insert(info.drive);
        looked = m_drivesNotTaken;
    }
    const std::shared_ptr<KVSaveDriveProvider> drives = driveProvider();
    const QString system = QDir::cleanPath(drives->systemRoot());
    QHash<QString, int> saved;
    QHash<QString, KVSaveDriveIdentity> known;
    bool read = false;
    bool added = false;
    QSet<QString> notTaken;
    for (const QString &root : drives->driveRoots()) {
        const QString clean = QDir::cleanPath(root);
        if (clean.isEmpty() || !QDir::isAbsolutePath(clean) || clean == system
            || listed.contains(clean))
            continue;
        // A drive that could not be taken is looked at again only once it was away: not
        // judged, written and told about every few seconds while it stays as it is.
        if (looked.contains(clean)) {
            notTaken.insert(clean);
            continue;
        }
        if (!read) {
            saved = savedFlags();
            known = KVSaveDriveIdentity::loadKnown();
            read = true;
        }
        Taken t;
        takeSavePath(*drives, withSlash(clean) + QStringLiteral("localRecordFile/"), clean,
                     clean, known.value(clean), excludedWhenFound(clean, saved), &t);
        if (!t.taken) {
            notTaken.insert(clean);
            continue;
        }
        qCInfo(lcRecording) << "a drive appeared at" << clean
                            << (t.info.flag == 2 ? "; offered, not taken unasked"
                                                 : "; taken as a save drive");
        {
            // Appended: the rows' indexes (the one in use, the disk table's) stay as they were.
            QMutexLocker lock(&KVRecordStoreLock::mutex());
            m_savePathInfos.append(t.info);
            if (t.probed)
                m_probedAt.insert(t.info.path, now);
        }
        added = true;
        if (t.other)
            tellOtherDrive(t.info.path, t.info.olderCopy);
    }
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        m_drivesNotTaken = notTaken;
    }
    if (added)
        emit savePathsChanged();
}
