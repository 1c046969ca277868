#include "KVSaveDriveProvider.h"

#include "KVConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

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

bool KVStorageDriveProvider::measure(const QString &path, qint64 *totalMB, qint64 *freeMB) const
{
    if (path.isEmpty())
        return false;
    // The path may not exist yet: measure the nearest folder that does.
    QString probe = QDir::cleanPath(path);
    while (!QFileInfo::exists(probe) && probe != QLatin1String("/") && !probe.isEmpty())
        probe = QFileInfo(probe).absolutePath();
    const QStorageInfo info(probe);
    if (!info.isValid() || !info.isReady())
        return false;
    if (totalMB)
        *totalMB = info.bytesTotal() >> 20;
    if (freeMB)
        *freeMB = info.bytesAvailable() >> 20;
    return true;
}

QString KVStorageDriveProvider::fallbackFolder() const
{
    return QDir(KVConfig::instance()->dataDir()).absoluteFilePath(QStringLiteral("localRecordFile"))
           + QLatin1Char('/');
}
