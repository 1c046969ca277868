#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

// One file that takes no write while its folder still does, as a database file made read-only
// (also for a test run as root, whom the file's mode would not stop): the file is bind-mounted
// read-only onto itself. A file open for writing before keeps writing through its descriptor,
// so connections are closed first. Needs root; elsewhere ok() is false and why() says so.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path) : m_path(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("a read-only bind mount needs root");
            return;
        }
        if (::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_why = QStringLiteral("the file cannot be bound: ")
                    + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_bound = true;
        if (::mount(m_path.constData(), m_path.constData(), nullptr,
                    MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr)
            != 0) {
            m_why = QStringLiteral("the bound file cannot be made read-only: ")
                    + QString::fromLocal8Bit(std::strerror(errno));
            release();
        }
    }
    ~ReadOnlyFile() { release(); }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool ok() const { return m_bound; }
    QString why() const { return m_why; }
    // Writable again before this goes.
    void release()
    {
        if (m_bound)
            m_bound = ::umount2(m_path.constData(), MNT_DETACH) != 0;
    }

private:
    QByteArray m_path;
    QString m_why;
    bool m_bound = false;
};

// One file made immutable (chattr +i) while connections may hold it open: their next write to
// it fails with an I/O error, as a database another program made read-only under the client
// does. Needs root and a file system that keeps the flag (ext4, tmpfs); elsewhere ok() is false.
class ImmutableFile
{
public:
    explicit ImmutableFile(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_set = setFlag(true);
        if (!m_set)
            m_why = QStringLiteral("the file cannot be made immutable: ")
                    + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~ImmutableFile() { release(); }
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;

    bool ok() const { return m_set; }
    QString why() const { return m_why; }
    void release()
    {
        if (m_set)
            m_set = !setFlag(false);
    }

private:
    bool setFlag(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    QString m_why;
    bool m_set = false;
};
