#pragma once

#include "LazyUnmount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

// A small ext4 file system in an image file, mounted through a loop device with
// errors=remount-ro at a folder of the test's: an error the kernel is told of
// (trigger_fs_error) turns it read-only as a failing disk would, while the mount table still
// says rw. Needs root, the loop driver and mkfs.ext4; elsewhere ok() is false and why() says
// so, for the test's QSKIP. Unmounted (the loop device going with it) when the guard goes.
class Ext4LoopImage
{
public:
    Ext4LoopImage(qint64 bytes, const QString &at)
        : m_at(QDir::cleanPath(at))
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("a loop-mounted ext4 image needs root");
            return;
        }
        if (!QFileInfo::exists(QStringLiteral("/sys/fs/ext4"))
            || !QFileInfo::exists(QStringLiteral("/dev/loop-control"))) {
            m_why = QStringLiteral("no ext4 driver or no loop devices here");
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                .isEmpty()) {
            m_why = QStringLiteral("mkfs.ext4 (e2fsprogs) is not installed");
            return;
        }
        m_image = m_dir.filePath(QStringLiteral("drive.img"));
        QFile image(m_image);
        if (!m_dir.isValid() || !image.open(QIODevice::WriteOnly) || !image.resize(bytes)) {
            m_why = QStringLiteral("no room for the image file");
            return;
        }
        image.close();
        if (!run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"),
                                               m_image})) {
            m_why = QStringLiteral("mkfs.ext4 failed: ") + m_output;
            return;
        }
        if (!mount()) {
            m_why = QStringLiteral("the image could not be mounted: ") + m_output;
            return;
        }
    }
    ~Ext4LoopImage() { unmount(); }
    Ext4LoopImage(const Ext4LoopImage &) = delete;
    Ext4LoopImage &operator=(const Ext4LoopImage &) = delete;

    bool ok() const { return m_mounted; }
    QString why() const { return m_why; }

    // The kernel is told of an error on the file system: it aborts its journal and refuses
    // every write from then on. What was written before is synced first, so that it is there
    // when the image is mounted again.
    bool triggerError()
    {
        ::sync();
        QFile trigger(QStringLiteral("/sys/fs/ext4/%1/trigger_fs_error").arg(deviceName()));
        return trigger.open(QIODevice::WriteOnly) && trigger.write("1\n") == 2;
    }
    // The repair an operator makes: unmounted, checked and mounted again, writable.
    bool repair()
    {
        // Checked and mounted only once the file system is gone whole: after a lazy unmount
        // it lives on while the client still holds a file there.
        const QString device = deviceName();
        if (!unmount() || !awaitLoopLetGo(device, m_image))
            return false;
        // e2fsck answers 1 when it corrected the error the kernel recorded.
        run(QStringLiteral("e2fsck"), {QStringLiteral("-f"), QStringLiteral("-y"), m_image});
        return mount();
    }
    bool unmount()
    {
        return unmountLazily(m_at, m_mounted);
    }

private:
    bool mount()
    {
        m_mounted = run(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("ext4"), QStringLiteral("-o"),
                         QStringLiteral("loop,errors=remount-ro"), m_image, m_at});
        return m_mounted;
    }

    // The loop device's name (loopN) from this process's mount table.
    QString deviceName() const
    {
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        if (!table.open(QIODevice::ReadOnly))
            return QString();
        QString found;
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            const int dash = int(fields.indexOf("-"));
            if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
                continue;
            if (QFile::decodeName(fields.at(4)) == m_at)
                found = QFileInfo(QFile::decodeName(fields.at(dash + 2))).fileName();
        }
        return found;
    }

    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        const bool done = p.waitForFinished(60000);
        m_output = QString::fromLocal8Bit(p.readAll()).trimmed();
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QString m_at;
    QString m_image;
    bool m_mounted = false;
    QString m_why;
    QString m_output;
};
