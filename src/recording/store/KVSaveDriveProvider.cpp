#include "KVSaveDriveProvider.h"

#include "KVConfig.h"
#include "KVFileSystemHint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>

namespace {
QString withoutTrailingSlash(const QString &path)
{
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}
} // namespace

bool KVSaveDriveProvider::deviceIdOf(const QString &path, quint64 *id)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (id)
        *id = quint64(st.st_dev);
    return true;
}

QString KVSaveDriveProvider::fileSystemHintOf(const QString &folder) const
{
    return KVFileSystemHint::of(folder);
}

QString KVSaveDriveProvider::mountRootOf(const QString &path) const
{
    const QString clean = withoutTrailingSlash(path);
    QString best;
    const QHash<QString, quint64> table = mountTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString root = withoutTrailingSlash(it.key());
        const bool holds = clean == root || root == QLatin1String("/")
                           || clean.startsWith(root + QLatin1Char('/'));
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

bool KVSaveDriveProvider::isOnDrive(const QString &folder, const QString &mountRoot) const
{
    if (folder.isEmpty() || mountRoot.isEmpty())
        return false;
    const QString root = withoutTrailingSlash(mountRoot);
    const QHash<QString, quint64> table = mountTable();
    quint64 expected = 0;
    bool mounted = false;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (withoutTrailingSlash(it.key()) == root) {
            expected = it.value();
            mounted = true;
        }
    }
    if (!mounted)
        return false;
    // A folder not made yet counts by the folder above it, but never by one above the root:
    // that would be the disk the drive was mounted on.
    QString probe = withoutTrailingSlash(folder);
    quint64 id = 0;
    while (!deviceIdOf(probe, &id)) {
        if (probe == root || probe.size() <= root.size())
            return false;
        probe = QFileInfo(probe).absolutePath();
    }
    // Some file systems (btrfs subvolumes) give files another id than the table gives their
    // mount; the mount point itself, mounted, has the files' one.
    quint64 rootId = 0;
    return id == expected || (deviceIdOf(root, &rootId) && id == rootId);
}

QHash<QString, quint64> KVStorageDriveProvider::parseMountInfo(const QByteArray &text)
{
    // A later line for the same point is the mount on top.
    QHash<QString, quint64> table;
    for (const KVFileSystemHint::Mount &m : KVFileSystemHint::parseMountInfo(text))
        table.insert(m.mountPoint, m.device);
    return table;
}

QHash<QString, quint64> KVStorageDriveProvider::mountTable() const
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (file.open(QIODevice::ReadOnly))
        return parseMountInfo(file.readAll());
    // No kernel table: the volumes Qt lists, each by the device of its root.
    QHash<QString, quint64> table;
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        quint64 id = 0;
        if (deviceIdOf(v.rootPath(), &id))
            table.insert(v.rootPath(), id);
    }
    return table;
}

bool KVStorageDriveProvider::isLocalDisk(const QByteArray &fileSystemType,
                                         const QByteArray &device)
{
    // Block devices only: network shares, memory file systems, images of installed packages
    // (loop devices) and optical media are no place for a recording.
    static const QList<QByteArray> types = {"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs",
                                            "jfs", "reiserfs", "vfat", "exfat", "ntfs",
                                            "ntfs3", "fuseblk", "zfs", "hfsplus", "apfs"};
    if (!types.contains(fileSystemType))
        return false;
    if (fileSystemType == "zfs")
        return true;
    return device.startsWith("/dev/") && !device.startsWith("/dev/loop");
}

QStringList KVStorageDriveProvider::driveRoots() const
{
    QStringList roots;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &v : volumes) {
        if (!v.isValid() || !v.isReady() || v.isReadOnly())
            continue;
        if (!isLocalDisk(v.fileSystemType(), v.device()))
            continue;
        if (!QFileInfo(v.rootPath()).isWritable())
            continue;
        roots.append(v.rootPath());
    }
    return roots;
}

QString KVStorageDriveProvider::systemRoot() const
{
    return QStorageInfo::root().rootPath();
}

bool KVSaveDriveProvider::measureFreeBytes(const QString &path, qint64 *freeBytes) const
{
    qint64 total = 0;
    qint64 free = 0;
    if (!measure(path, &total, &free))
        return false;
    if (freeBytes)
        *freeBytes = free << 20;
    return true;
}

namespace {
// The volume of the path, or of the nearest folder above it that exists.
QStorageInfo volumeOf(const QString &path)
{
    QString probe = QDir::cleanPath(path);
    while (!QFileInfo::exists(probe) && probe != QLatin1String("/") && !probe.isEmpty())
        probe = QFileInfo(probe).absolutePath();
    return QStorageInfo(probe);
}
} // namespace

bool KVStorageDriveProvider::measureFreeBytes(const QString &path, qint64 *freeBytes) const
{
    if (path.isEmpty())
        return false;
    const QStorageInfo info = volumeOf(path);
    if (!info.isValid() || !info.isReady())
        return false;
    if (freeBytes)
        *freeBytes = info.bytesAvailable();
    return true;
}

bool KVStorageDriveProvider::measure(const QString &path, qint64 *totalMB, qint64 *freeMB) const
{
    if (path.isEmpty())
        return false;
    // The path may not exist yet: measure the nearest folder that does.
    const QStorageInfo info = volumeOf(path);
    if (!info.isValid() || !info.isReady())
        return false;
    if (totalMB)
        *totalMB = info.bytesTotal() >> 20;
    if (freeMB)
        *freeMB = info.bytesAvailable() >> 20;
    return true;
}

bool KVSaveDriveProvider::staysMounted(const QString &) const
{
    return true;
}

QStringList KVStorageDriveProvider::parseFstab(const QByteArray &text)
{
    QStringList points;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.simplified();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            continue;
        const QString point = KVFileSystemHint::tablePath(fields.at(1));
        const QList<QByteArray> options = fields.value(3).split(',');
        if (!QDir::isAbsolutePath(point) || fields.value(2) == "swap"
            || options.contains("noauto"))
            continue;
        points << withoutTrailingSlash(point);
    }
    return points;
}

bool KVStorageDriveProvider::staysMounted(const QString &root) const
{
    // The system's own table of the file systems it mounts at boot: a drive mounted by hand or
    // by the desktop as it was plugged in is not listed there.
    QFile fstab(QStringLiteral("/etc/fstab"));
    if (!fstab.open(QIODevice::ReadOnly))
        return false;
    return parseFstab(fstab.read(1 << 20)).contains(withoutTrailingSlash(root));
}

QString KVStorageDriveProvider::fallbackFolder() const
{
    return QDir(KVConfig::instance()->dataDir()).absoluteFilePath(QStringLiteral("localRecordFile"))
           + QLatin1Char('/');
}
