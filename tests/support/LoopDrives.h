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

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

// File systems of a test's own: images made by mkfs in a scratch folder, attached to loop
// devices the test adds for itself (numbered above the ones a "first free device" search hands
// out first, so another program's losetup does not take one while the test swaps images on
// it), and mounted where the test says; tmpfs instances and bind mounts besides. Whatever is
// still mounted or attached goes with the object, in every path. Needs root, the loop driver
// and the mkfs program of each type; ok()/why() say what is missing, for the test's QSKIP.
class LoopDrives
{
public:
    explicit LoopDrives(int nodes = 2)
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("loop devices and mounts need root");
            return;
        }
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no scratch folder for the images");
            return;
        }
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) {
            m_why = QStringLiteral("no loop driver: ") + errorText();
            return;
        }
        for (int n = 200 + int(::getpid() % 500); m_nodes.size() < nodes && n < 1200; ++n) {
            if (::ioctl(control, LOOP_CTL_ADD, n) >= 0)
                m_nodes << n;
            else if (errno != EEXIST)
                break;
        }
        ::close(control);
        if (m_nodes.size() < nodes)
            m_why = QStringLiteral("no loop device could be added: ") + errorText();
    }
    ~LoopDrives()
    {
        // The last mount first: a bind may lie on a file system mounted earlier.
        while (!m_mounts.isEmpty())
            unmount(m_mounts.last().at);
        for (int i = 0; i < m_nodes.size(); ++i)
            detach(i);
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        for (int n : std::as_const(m_nodes))
            waitFor([&] { return ::ioctl(control, LOOP_CTL_REMOVE, n) >= 0 || errno != EBUSY; });
        if (control >= 0)
            ::close(control);
    }
    LoopDrives(const LoopDrives &) = delete;
    LoopDrives &operator=(const LoopDrives &) = delete;

    bool ok() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    QString node(int i) const { return QStringLiteral("/dev/loop%1").arg(m_nodes.value(i)); }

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

    // The image attached to the test's loop device `i` and its file system mounted at `at`.
    bool mountImage(const QString &name, int i, const QString &at)
    {
        if (!attach(name, i))
            return false;
        if (::mount(QFile::encodeName(node(i)).constData(), QFile::encodeName(at).constData(),
                    QFile::encodeName(m_types.value(name)).constData(), 0, nullptr)
            != 0) {
            m_why = QStringLiteral("%1 cannot be mounted: %2").arg(name, errorText());
            detach(i);
            return false;
        }
        m_mounts.append({at, i});
        return true;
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
    // The last mount at `at` taken away, and its loop device freed (the image stays).
    bool unmount(const QString &at)
    {
        for (qsizetype k = m_mounts.size() - 1; k >= 0; --k) {
            if (m_mounts.at(k).at != at)
                continue;
            const int i = m_mounts.at(k).node;
            m_mounts.removeAt(k);
            bool gone = ::umount2(QFile::encodeName(at).constData(), 0) == 0;
            if (!gone)
                gone = ::umount2(QFile::encodeName(at).constData(), MNT_DETACH) == 0;
            if (i >= 0)
                detach(i);
            return gone;
        }
        return false;
    }

    QString imagePath(const QString &name) const { return m_dir.filePath(name + ".img"); }

private:
    struct Mounted
    {
        QString at;
        int node = -1;
    };

    static QString errorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

    // The kernel lets go of a device a moment after its last user closes it.
    template<typename Done>
    static bool waitFor(Done done)
    {
        for (int i = 0; i < 400; ++i) {
            if (done())
                return true;
            QTest::qWait(25);
        }
        return false;
    }

    bool attach(const QString &name, int i)
    {
        if (i < 0 || i >= m_nodes.size() || !m_types.contains(name)) {
            m_why = QStringLiteral("no loop device %1 or image %2").arg(i).arg(name);
            return false;
        }
        const int image = ::open(QFile::encodeName(imagePath(name)).constData(),
                                 O_RDWR | O_CLOEXEC);
        const int device = ::open(QFile::encodeName(node(i)).constData(), O_RDWR | O_CLOEXEC);
        int rc = -1;
        if (image >= 0 && device >= 0)
            waitFor([&] {
                rc = ::ioctl(device, LOOP_SET_FD, image);
                return rc == 0 || errno != EBUSY;
            });
        const bool attached = rc == 0;
        if (!attached)
            m_why = QStringLiteral("%1 cannot be attached to %2: %3")
                        .arg(name, node(i), errorText());
        if (image >= 0)
            ::close(image);
        if (device >= 0)
            ::close(device);
        return attached;
    }
    void detach(int i)
    {
        const int device = ::open(QFile::encodeName(node(i)).constData(), O_RDWR | O_CLOEXEC);
        if (device < 0)
            return;
        ::ioctl(device, LOOP_CLR_FD, 0);
        ::close(device);
        // Free again before anything is attached to it.
        const QString backing = QStringLiteral("/sys/block/loop%1/loop/backing_file")
                                    .arg(m_nodes.value(i));
        waitFor([&] { return !QFile::exists(backing); });
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/vexa-images-XXXXXX")};
    QList<int> m_nodes;
    QHash<QString, QString> m_types;
    QList<Mounted> m_mounts;
    QString m_why;
};
