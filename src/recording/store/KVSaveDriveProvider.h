#pragma once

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
    // The record folder used when no drive qualifies: the data folder's own, so that a machine
    // with one disk records out of the box.
    virtual QString fallbackFolder() const = 0;
};

// The real drives: QStorageInfo's mounted volumes.
class KVStorageDriveProvider : public KVSaveDriveProvider
{
public:
    QStringList driveRoots() const override;
    QString systemRoot() const override;
    bool measure(const QString &path, qint64 *totalMB, qint64 *freeMB) const override;
    QString fallbackFolder() const override;

    // Whether a volume of this file system type and device counts as a local disk.
    static bool isLocalDisk(const QByteArray &fileSystemType, const QByteArray &device);
};
