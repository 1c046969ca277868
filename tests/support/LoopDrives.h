#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include "LazyUnmount.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

// File systems of a test's own: images made by mkfs in a scratch folder, attached to loop
// devices the kernel hands out free, and mounted where the test says; tmpfs instances and bind
// mounts besides. A device is taken for one mount and let go with it (the kernel clears it when
// the mount goes): between a test's swaps no device of the test stands free for another
// program's losetup to take, and one such a program takes between the hand-out and the attach
// refuses the attach (EBUSY), after which the next free one is taken. Nothing waits a fixed
// time: the attach call's own answer tells. Whatever is still mounted goes with the object, in
// every path. Needs root, the loop driver and the mkfs program of each type; ok()/why() say
// what is missing, for the test's QSKIP.
class LoopDrives
{
public:
    // `count`: how many devices the test tells apart (a mount through slot 1 is on another
    // device than the last one of slot 0).
    explicit LoopDrives(int count = 2)
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("loop devices and mounts need root");
            return;
        }
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no scratch folder for the images");
            return;
        }
        m_control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (m_control < 0) {
            m_why = QStringLiteral("no loop driver: ") + errorText();
            return;
        }
        m_devices = QList<int>(count, -1);
    }
    ~LoopDrives()
    {
        // The last mount first: a bind may lie on a file system mounted earlier.
        while (!m_mounts.isEmpty())
            unmount(m_mounts.last().at);
        // Devices the test added go when nothing holds them; one held is left as it is.
        for (int n : std::as_const(m_added))
            ::ioctl(m_control, LOOP_CTL_REMOVE, n);
        if (m_control >= 0)
            ::close(m_control);
    }
    LoopDrives(const LoopDrives &) = delete;
    LoopDrives &operator=(const LoopDrives &) = delete;

    bool ok() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    // The device slot `i` was last attached to (empty before its first).
    QString node(int i) const
    {
        const int n = m_devices.value(i, -1);
        return n < 0 ? QString() : QStringLiteral("/dev/loop%1").arg(n);
    }
    // How many attaches found their device taken by another program and took another.
    int takenByOthers() const { return m_taken; }

    // A new, empty file system of the type ("ext4", "xfs", "btrfs") in an image of its own.
    // False, with why(), when its mkfs is not installed or fails.
    bool makeImage(const QString &name, const QString &type)
    {
        const QString program = QStringLiteral("mkfs.") + type;
        const QString found = QStandardPaths::findExecutable(
            program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                      QStringLiteral("/usr/bin")});
        if (found.isEmpty()) {
            m_why = program + QStringLiteral(" is not installed");
            return false;
        }
        // XFS takes no less than 300 MB; the file is sparse.
        QFile image(imagePath(name));
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(320) << 20)) {
            m_why = QStringLiteral("no room for the image ") + name;
            return false;
        }
        image.close();
        const QStringList quiet = type == QLatin1String("ext4")
                                      ? QStringList{QStringLiteral("-q"), QStringLiteral("-F")}
                                      : QStringList{QStringLiteral("-q"), QStringLiteral("-f")};
        QProcess mkfs;
        mkfs.start(found, quiet + QStringList{image.fileName()});
        if (!mkfs.waitForFinished(120000) || mkfs.exitStatus() != QProcess::NormalExit
            || mkfs.exitCode() != 0) {
            m_why = program + QStringLiteral(" failed: ")
                    + QString::fromLocal8Bit(mkfs.readAllStandardError());
            return false;
        }
        m_types.insert(name, type);
        return true;
    }

    // A byte-for-byte copy of an image (its file system's UUID and all), under a name of its
    // own; the image's file system is not mounted meanwhile.
    bool copyImage(const QString &from, const QString &to)
    {
        QFile::remove(imagePath(to));
        if (!m_types.contains(from) || !QFile::copy(imagePath(from), imagePath(to))) {
            m_why = QStringLiteral("%1 cannot be copied").arg(from);
            return false;
        }
        m_types.insert(to, m_types.value(from));
        return true;
    }

    // The image attached to a free loop device (another than the last of every other slot and
    // of slot `i` itself) and its file system mounted at `at`.
    bool mountImage(const QString &name, int i, const QString &at)
    {
        // An earlier mount of this image taken away lazily may still live on its device.
        for (qsizetype k = m_detached.size() - 1; k >= 0; --k) {
            if (m_detached.at(k).image != name)
                continue;
            const QString device = QStringLiteral("loop%1").arg(m_detached.at(k).node);
            if (!awaitLoopLetGo(device, imagePath(name))) {
                m_why = QStringLiteral("%1 is still mounted on /dev/%2 after its lazy unmount")
                            .arg(name, device);
                return false;
            }
            m_detached.removeAt(k);
        }
        const int device = attach(name, i);
        if (device < 0)
            return false;
        // The attach's descriptor is held until the mount holds the device: the kernel clears
        // a device set to clear itself at its last close.
        const bool mounted = ::mount(QFile::encodeName(node(i)).constData(),
                                     QFile::encodeName(at).constData(),
                                     QFile::encodeName(m_types.value(name)).constData(), 0,
                                     nullptr)
                             == 0;
        if (!mounted)
            m_why = QStringLiteral("%1 cannot be mounted: %2").arg(name, errorText());
        ::close(device);
        if (mounted)
            m_mounts.append({at, m_devices.at(i), name});
        return mounted;
    }
    // A new tmpfs mounted at `at`.
    bool mountTmpfs(const QString &at)
    {
        if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, "size=8m,mode=0700")
            != 0) {
            m_why = QStringLiteral("tmpfs cannot be mounted: ") + errorText();
            return false;
        }
        m_mounts.append({at, -1});
        return true;
    }
    // The folder (of a file system already mounted) bound at `at`.
    bool bind(const QString &folder, const QString &at)
    {
        if (::mount(QFile::encodeName(folder).constData(), QFile::encodeName(at).constData(),
                    nullptr, MS_BIND, nullptr)
            != 0) {
            m_why = QStringLiteral("%1 cannot be bound: %2").arg(folder, errorText());
            return false;
        }
        m_mounts.append({at, -1});
        return true;
    }
    // The last mount at `at` taken away, its loop device with it (the image stays).
    bool unmount(const QString &at)
    {
        for (qsizetype k = m_mounts.size() - 1; k >= 0; --k) {
            if (m_mounts.at(k).at != at)
                continue;
            // A copy: `at` may be the very entry taken out (the destructor passes the last).
            const Mounted mount = m_mounts.takeAt(k);
            const QByteArray where = QFile::encodeName(mount.at);
            // The device clears itself when the mount lets go of it.
            if (::umount2(where.constData(), 0) == 0)
                return true;
            // Held (a file the test still has open there): taken away as a pulled drive is,
            // its file system alive until the holder lets go; a later mount of the same
            // image waits for that.
            if (::umount2(where.constData(), MNT_DETACH) != 0)
                return false;
            if (!mount.image.isEmpty())
                m_detached.append(mount);
            return true;
        }
        return false;
    }

    QString imagePath(const QString &name) const { return m_dir.filePath(name + ".img"); }

private:
    struct Mounted
    {
        QString at;
        int node = -1;  // the loop device's number (-1: tmpfs or a bind)
        QString image;  // the image mounted (empty: none)
    };

    static QString errorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

    // A loop device of the test's own adding, at a number no device has.
    int addDevice()
    {
        for (int n = 256 + int(::getpid() % 4096); n < 1 << 20; ++n) {
            if (::ioctl(m_control, LOOP_CTL_ADD, n) >= 0) {
                m_added << n;
                return n;
            }
            if (errno != EEXIST)
                return -1;
        }
        return -1;
    }

    // The image attached to a free device, clearing itself at its last close: the device's
    // descriptor, to be held until the mount holds the device, or -1 with why().
    int attach(const QString &name, int i)
    {
        if (i < 0 || i >= m_devices.size() || !m_types.contains(name)) {
            m_why = QStringLiteral("no loop slot %1 or image %2").arg(i).arg(name);
            return -1;
        }
        const int image = ::open(QFile::encodeName(imagePath(name)).constData(),
                                 O_RDWR | O_CLOEXEC);
        if (image < 0) {
            m_why = QStringLiteral("%1 cannot be opened: %2").arg(name, errorText());
            return -1;
        }
        // Slot i's mount is on another device than the last of each other slot, and than its
        // own last: "another node" stays another node when the kernel hands out the same one.
        const QList<int> avoid = m_devices;
        int device = -1;
        for (int attempt = 0; attempt < 64 && device < 0; ++attempt) {
            int n = ::ioctl(m_control, LOOP_CTL_GET_FREE);
            if (n >= 0 && avoid.contains(n))
                n = addDevice();
            if (n < 0) {
                m_why = QStringLiteral("no free loop device: ") + errorText();
                break;
            }
            const int fd = ::open(QFile::encodeName(QStringLiteral("/dev/loop%1").arg(n))
                                      .constData(),
                                  O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                // Removed by another program between the hand-out and the open.
                if (errno == ENOENT || errno == ENXIO)
                    continue;
                m_why = QStringLiteral("/dev/loop%1 cannot be opened: %2").arg(n).arg(
                    errorText());
                break;
            }
            loop_config config{};
            config.fd = __u32(image);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
                m_devices[i] = n;
                device = fd;
                break;
            }
            const int error = errno;
            ::close(fd);
            errno = error;
            if (error == EBUSY) {
                // Another program took it first: the next free one.
                ++m_taken;
                continue;
            }
            m_why = QStringLiteral("%1 cannot be attached to /dev/loop%2: %3")
                        .arg(name)
                        .arg(n)
                        .arg(errorText());
            break;
        }
        if (device < 0 && m_why.isEmpty())
            m_why = QStringLiteral("%1: every free loop device was taken first").arg(name);
        ::close(image);
        return device;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/vexa-images-XXXXXX")};
    int m_control = -1;
    // The device number each slot was last attached to (-1: none yet).
    QList<int> m_devices;
    QList<int> m_added;
    int m_taken = 0;
    QHash<QString, QString> m_types;
    QList<Mounted> m_mounts;
    // Images whose mount was taken away lazily, on the device it held.
    QList<Mounted> m_detached;
    QString m_why;
};
