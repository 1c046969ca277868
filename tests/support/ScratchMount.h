#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

// A small file system of a test's own (tmpfs, or ext4 on a loop device), for faults a real
// disk shows: it fills up, it turns read-only, it goes away. ext4 reserves a file's blocks only
// when it writes them out, so a full ext4 refuses a write later than tmpfs does. Mounting needs
// root, which CI has; elsewhere ok() is false and why() says so, for the test's QSKIP.
class ScratchMount
{
public:
    enum Kind { Tmpfs, Ext4 };

    // Mounted on a folder of its own, or on `at` (an existing folder) when given.
    explicit ScratchMount(qint64 bytes, const QString &at = QString(), Kind kind = Tmpfs)
        : m_at(at)
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("mounting a scratch file system needs root");
            return;
        }
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder for the mount point");
            return;
        }
        if (kind == Ext4) {
            mountExt4(bytes);
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", 0,
                    options.constData())
            != 0) {
            m_why = QStringLiteral("tmpfs cannot be mounted here: ")
                    + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool ok() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_at.isEmpty() ? m_dir.path() : m_at; }

    // Remounts read-only or back read-write. Refused (false) while a file on it is open for
    // writing.
    bool setReadOnly(bool readOnly)
    {
        const unsigned long readOnlyFlag = MS_RDONLY;
        const unsigned long flags = MS_REMOUNT | (readOnly ? readOnlyFlag : 0UL);
        return ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", flags,
                       nullptr)
               == 0;
    }

    // Writes a filler file until nothing more fits.
    bool fill()
    {
        QFile f(filler());
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
        // Whatever half block still fit.
        while (f.write("x", 1) == 1 && f.flush()) {
        }
        return true;
    }
    // Writes a filler file until no more than `leftBytes` are free.
    bool fillLeaving(qint64 leftBytes)
    {
        QFile f(filler());
        if (!f.open(QIODevice::Append))
            return false;
        const QByteArray block(1 << 20, 'x');
        for (;;) {
            const qint64 free = QStorageInfo(path()).bytesAvailable();
            if (free <= leftBytes)
                return true;
            const qint64 n = qMin<qint64>(block.size(), free - leftBytes);
            if (f.write(block.constData(), n) != n || !f.flush())
                return false;
        }
    }
    void unfill() { QFile::remove(filler()); }

private:
    QString filler() const { return QDir(path()).filePath(QStringLiteral(".filler")); }

    // An image file formatted with no blocks kept for root, mounted through a loop device that
    // goes with the mount.
    void mountExt4(qint64 bytes)
    {
        const QString image = m_imageDir.filePath(QStringLiteral("disk.img"));
        QFile file(image);
        if (!m_imageDir.isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
            m_why = QStringLiteral("no image file for ext4");
            return;
        }
        file.close();
        if (QProcess::execute(QStringLiteral("mkfs.ext4"),
                              {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                               QStringLiteral("0"), image})
            != 0) {
            m_why = QStringLiteral("mkfs.ext4 is not available (e2fsprogs)");
            return;
        }
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-o"), QStringLiteral("loop"), image, path()})
            != 0) {
            m_why = QStringLiteral("an ext4 image cannot be mounted here (no loop device)");
            return;
        }
        m_mounted = true;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/vexa-mount-XXXXXX")};
    QTemporaryDir m_imageDir{QDir::tempPath() + QStringLiteral("/vexa-image-XXXXXX")};
    QString m_at;
    bool m_mounted = false;
    QString m_why;
};
