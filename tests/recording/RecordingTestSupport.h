#pragma once

#include "KVFileSystemHint.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVLocalRecordRunningInfoModel.h"
#include "KVRecordClock.h"
#include "KVRecordScheModelManager.h"
#include "KVSaveDriveIdentity.h"
#include "KVSaveDriveProvider.h"
#include "KVTreeModel.h"
#include "UserSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

// Drives under a scratch folder: each root is a folder, its free space is what the test says.
class FakeDrives : public KVSaveDriveProvider
{
public:
    FakeDrives() { system = dir.filePath(QStringLiteral("system")); }

    QString addDrive(const QString &name, qint64 freeMB)
    {
        const QString root = dir.filePath(name);
        QDir().mkpath(root);
        roots << root;
        free.insert(root, freeMB);
        return root;
    }

    QStringList driveRoots() const override { return roots; }
    QString systemRoot() const override { return system; }
    bool measure(const QString &path, qint64 *totalMB, qint64 *freeMB) const override
    {
        ++measures;
        // The drive that holds the path: the longest root that starts it (the data folder's
        // drive, the scratch folder, holds the other drives' roots).
        auto it = free.cend();
        for (auto at = free.cbegin(); at != free.cend(); ++at) {
            const bool longer = it == free.cend() || at.key().size() > it.key().size();
            if (path.startsWith(at.key()) && longer)
                it = at;
        }
        if (it != free.cend()) {
            if (unmeasurable.contains(it.key()))
                return false;
            if (real.contains(it.key()))
                return KVStorageDriveProvider().measure(path, totalMB, freeMB);
            if (capacity.contains(it.key())) {
                *totalMB = capacity.value(it.key()) >> 20;
                *freeMB = freeBytesOf(it.key()) >> 20;
                return true;
            }
            *totalMB = 500000;
            *freeMB = it.value();
            return true;
        }
        return false;
    }
    bool measureFreeBytes(const QString &path, qint64 *freeBytes) const override
    {
        for (const QString &root : real) {
            if (path.startsWith(root))
                return KVStorageDriveProvider().measureFreeBytes(path, freeBytes);
        }
        for (auto it = capacity.cbegin(); it != capacity.cend(); ++it) {
            if (path.startsWith(it.key()) && !unmeasurable.contains(it.key())) {
                *freeBytes = freeBytesOf(it.key());
                return true;
            }
        }
        return KVSaveDriveProvider::measureFreeBytes(path, freeBytes);
    }

    // A drive of a fixed size whose files take room: what the recorder writes fills it and a
    // deleted file gives its bytes back, unless another program holds them.
    void setCapacity(const QString &root, qint64 bytes) { capacity.insert(root, bytes); }
    // Another program writes until the drive has this many MB left.
    void fillTo(const QString &root, qint64 freeMB)
    {
        other[root] = 0;
        other[root] = freeBytesOf(root) - (freeMB << 20);
    }
    // Another program deletes what it wrote.
    void emptyOther(const QString &root)
    {
        greedy.remove(root);
        other[root] = 0;
    }
    // The bytes of the files under the drive's root.
    static qint64 usedBytes(const QString &root)
    {
        qint64 used = 0;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            used += it.fileInfo().size();
        }
        return used;
    }
    qint64 freeBytesOf(const QString &root) const
    {
        qint64 left = capacity.value(root) - usedBytes(root) - other.value(root);
        // A program that writes into any room as it appears takes what was freed.
        const auto floor = greedy.constFind(root);
        if (floor != greedy.cend() && left > floor.value()) {
            other[root] += left - floor.value();
            left = floor.value();
        }
        return left;
    }
    QString fallbackFolder() const override
    {
        return dir.filePath(QStringLiteral("data/localRecordFile/"));
    }
    // Drives mounted for a moment (plugged in, mounted by hand): the system does not mount them.
    bool staysMounted(const QString &root) const override { return !passing.contains(root); }
    // A stand-in mount table: the scratch folder and every drive not taken away, each with
    // the device its folder really lies on.
    QHash<QString, quint64> mountTable() const override
    {
        QHash<QString, quint64> table;
        quint64 id = 0;
        if (deviceIdOf(dir.path(), &id))
            table.insert(dir.path(), id);
        QHash<QString, quint64> system;
        if (!real.isEmpty() || !systemMounts.isEmpty())
            system = KVStorageDriveProvider().mountTable();
        for (const QString &root : roots) {
            if (unmounted.contains(root))
                continue;
            // Only while a file system is mounted there: its empty mount point is not one.
            if (real.contains(root) || systemMounts.contains(root)) {
                if (system.contains(root))
                    table.insert(root, system.value(root));
            } else if (deviceIdOf(root, &id)) {
                table.insert(root, id);
            }
        }
        return table;
    }

    // Each drive's file system is its root unless the test gives another (a drive swapped
    // for another at the same root), the folder's place in it its path under the root; the data
    // folder's file system is "system". Drives with a file system of their own mounted (`real`,
    // `systemMounts`) are asked of the system.
    QString fileSystemHintOf(const QString &folder) const override
    {
        QString best;
        for (const QString &root : roots) {
            const bool holds = folder == root || folder.startsWith(root + QLatin1Char('/'));
            if (holds && root.size() > best.size())
                best = root;
        }
        if (best.isEmpty())
            return KVFileSystemHint::text(QStringLiteral("system"), QDir::cleanPath(folder));
        if (real.contains(best) || systemMounts.contains(best))
            return KVSaveDriveProvider::fileSystemHintOf(folder);
        return KVFileSystemHint::text(fileSystems.value(best, best),
                                      QDir::cleanPath(u'/' + folder.mid(best.size())));
    }

    QTemporaryDir dir;
    QStringList roots;
    QHash<QString, QString> fileSystems;
    QString system;
    QHash<QString, qint64> free;
    QSet<QString> unmeasurable;
    QHash<QString, qint64> capacity;
    // Drives with a file system mounted on them (a scratch one): measured as the client does.
    QSet<QString> real;
    // Drives whose mount and file system the system tells (its mount table, the file system's
    // identity) while their sizes are the test's.
    QSet<QString> systemMounts;
    // Bytes another program holds on the drive; with `greedy`, it keeps the free bytes at
    // the given level.
    mutable QHash<QString, qint64> other;
    QHash<QString, qint64> greedy;
    // Drives whose mount point is left empty on the disk below.
    QSet<QString> unmounted;
    QSet<QString> passing;
    mutable int measures = 0;
};

// A clock the test moves: the real time plus an offset, or a fixed time.
struct FakeClock
{
    FakeClock()
    {
        KVRecordClock::setSource([this]() {
            return fixed.isValid() ? fixed : QDateTime::currentDateTime().addSecs(offsetSecs);
        });
        real.start();
        KVRecordClock::setElapsedSource([this]() { return real.elapsed() + elapsedOffsetMs; });
    }
    ~FakeClock()
    {
        KVRecordClock::setSource(nullptr);
        KVRecordClock::setElapsedSource(nullptr);
    }
    // Time passes: the wall clock and the monotonic clock move on together.
    void pass(qint64 secs)
    {
        offsetSecs += secs;
        elapsedOffsetMs += secs * 1000;
    }
    // Only the wall clock moves (the operator or a time service sets it).
    qint64 offsetSecs = 0;
    qint64 elapsedOffsetMs = 0;
    QDateTime fixed;
    QElapsedTimer real;
};

// Local recording's process-wide objects dropped between tests, and the saved drive choices.
inline void resetLocalRecording()
{
    KVLocalRecordRunningInfoModel::destroyInstance();
    KVRecordScheModelManager::destroyInstance();
    KVTreeModel::destroyInstance();
    KVTreeModel::setDriveProvider(nullptr);
    UserSettingsLocker locker;
    getUserSettings()->remove(QStringLiteral("LocalRecordSaveMng"));
    getUserSettings()->remove(QStringLiteral("localRecord"));
    getUserSettings()->remove(QStringLiteral("LocalRecordDrives"));
}

// Whether a save folder a recording is put in carries the client's mark of its drive.
enum class DriveMark { Leave, None };

// A closed recording of one byte in a save folder, indexed, saved at ten on the day and
// `secondsOn` seconds after. Left without a mark, the folder is as on a drive the client has not
// marked yet.
inline KVLocalRecordFileInfo *recordOn(KVLocalRecordFileInfosMng &index, const QString &folder,
                                       const QDate &day, int n,
                                       DriveMark mark = DriveMark::Leave, int secondsOn = 0)
{
    QDir().mkpath(folder);
    if (mark == DriveMark::Leave && KVSaveDriveIdentity::readMark(folder).isEmpty())
        KVSaveDriveIdentity::leaveMark(folder, KVSaveDriveIdentity::newMark());
    const QString dayFolder = folder + day.toString(QStringLiteral("yyyyMMdd"));
    QDir().mkpath(dayFolder);
    const QString path = dayFolder + QStringLiteral("/file%1.rf").arg(n);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.close();
    auto *r = new KVLocalRecordFileInfo;
    r->ChannelId = 7;
    r->filePath = path;
    r->setSaveTime(QDateTime(day, QTime(10, 0)).addSecs(secondsOn));
    index.add(r);
    return r;
}

// The largest file under the folder (the database among them): a size limit above it refuses
// only recordings.
inline qint64 largestFileUnder(const QString &folder)
{
    qint64 largest = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        largest = qMax(largest, it.fileInfo().size());
    }
    return largest;
}

// The record file being written under the folder (anywhere when it is empty), or none.
inline QString openFileOf(KVLocalRecordFileInfosMng &index, const QString &folder = QString())
{
    for (const KVLocalRecordFileInfo *r : index.records()) {
        if (r->writing && r->filePath.startsWith(folder))
            return r->filePath;
    }
    return QString();
}
