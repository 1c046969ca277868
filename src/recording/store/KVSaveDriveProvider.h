#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Where local recordings may go and how much room is left there. The client asks the mounted
// volumes; tests hand in drives of their own.
class KVSaveDriveProvider
{
public:
    virtual ~KVSaveDriveProvider() = default;

    // Roots of the mounted, writable, local volumes in the platform's order; the volume of
    // the system may be among them.
    virtual QStringList driveRoots() const = 0;
    // Root of the volume that holds "/": never a save drive.
    virtual QString systemRoot() const = 0;
    // Total and free megabytes (2^20 bytes) of the volume that holds the path; false when it
    // cannot be measured (outputs unchanged).
    virtual bool measure(const QString &path, qint64 *totalMB, qint64 *freeMB) const = 0;
    // Free bytes of the volume that holds the path, to the byte where the volume tells it: what
    // deleting one record file gave back is often less than a megabyte.
    virtual bool measureFreeBytes(const QString &path, qint64 *freeBytes) const;
    // The data folder's own record folder: always offered, it takes the recordings while no
    // save drive does, so that a machine with one disk records out of the box and a drive that
    // refuses files, fills or goes away never stops recording.
    virtual QString fallbackFolder() const = 0;
    // Whether the drive at this root is one the system mounts by itself (there to stay), not
    // one mounted for a moment: only such a drive is taken without the operator's choice. A
    // provider that cannot tell takes every drive it lists as such.
    virtual bool staysMounted(const QString &root) const;
    // The file systems mounted now: each mount point with the id of its device (st_dev).
    virtual QHash<QString, quint64> mountTable() const = 0;

    // Whether the folder lies on the file system mounted at mountRoot: that root is in the mount
    // table and the folder (or, while it is missing, the nearest folder above it, no higher than
    // the root) has the device id the table gives. An empty mount point left on the disk that
    // held it when its drive went away is not that drive.
    bool isOnDrive(const QString &folder, const QString &mountRoot) const;
    // The mount point of the table that holds the path (the longest that is a prefix of it).
    QString mountRootOf(const QString &path) const;
    // The device id of the file system holding the path itself; false when it does not exist.
    static bool deviceIdOf(const QString &path, quint64 *id);
    // What tells the file system the folder lies on and the folder's place in it across mounts
    // and device nodes (KVFileSystemHint): a hint where the save folder's mark is missing.
    // Empty when the file system has no UUID the system tells.
    virtual QString fileSystemHintOf(const QString &folder) const;
};

// The real drives: QStorageInfo's mounted volumes.
class KVStorageDriveProvider : public KVSaveDriveProvider
{
public:
    QStringList driveRoots() const override;
    QString systemRoot() const override;
    bool measure(const QString &path, qint64 *totalMB, qint64 *freeMB) const override;
    bool measureFreeBytes(const QString &path, qint64 *freeBytes) const override;
    QString fallbackFolder() const override;
    // From the kernel's table of this process's mounts.
    QHash<QString, quint64> mountTable() const override;

    // Parses the lines of /proc/self/mountinfo: mount point -> device id (major:minor).
    static QHash<QString, quint64> parseMountInfo(const QByteArray &text);
    // Whether a volume of this file system type and device counts as a local disk.
    static bool isLocalDisk(const QByteArray &fileSystemType, const QByteArray &device);
    // Listed in /etc/fstab and mounted at boot (no "noauto").
    bool staysMounted(const QString &root) const override;
    // The mount points of the lines of an fstab mounted at boot: escapes read, swap, "none"
    // and "noauto" lines left out, each path cleaned.
    static QStringList parseFstab(const QByteArray &text);
};
