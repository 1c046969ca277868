#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The files from outside that a guarded reader must refuse without waiting or filling memory,
// made under one folder with the name ending the reader expects.
namespace OutsideFileCauses {

enum Cause { LinkToDevZero, Fifo, Folder, OverLimit };

inline const char *name(Cause cause)
{
    switch (cause) {
    case LinkToDevZero: return "link to /dev/zero";
    case Fifo: return "FIFO";
    case Folder: return "folder";
    case OverLimit: return "file over the limit";
    }
    return "";
}

// The path of the cause, made in `folder` as "<cause><suffix>"; empty when it cannot be made.
// The file over the limit is sparse: one byte past `limitBytes` costs no disk.
inline QString make(Cause cause, const QString &folder, const QString &suffix,
                    qint64 limitBytes)
{
    const QString path = QDir(folder).filePath(QStringLiteral("cause%1%2").arg(int(cause))
                                                   .arg(suffix));
    const QByteArray native = QFile::encodeName(path);
    bool made = false;
    switch (cause) {
    case LinkToDevZero: made = ::symlink("/dev/zero", native.constData()) == 0; break;
    case Fifo: made = ::mkfifo(native.constData(), 0600) == 0; break;
    case Folder: made = QDir().mkpath(path); break;
    case OverLimit: {
        QFile f(path);
        made = f.open(QIODevice::WriteOnly) && f.resize(limitBytes + 1);
        break;
    }
    }
    return made ? path : QString();
}

// Lets a reader stuck in the open of a FIFO go after `limitMs` (by opening its writing end),
// so that a failing test ends instead of hanging; stuck() tells whether it had to.
class FifoRelease
{
public:
    FifoRelease(const QString &fifo, int limitMs)
        : m_thread([this, fifo, limitMs] {
              for (int waited = 0; waited < limitMs && !m_done; waited += 10)
                  ::usleep(10 * 1000);
              if (m_done)
                  return;
              m_stuck = true;
              const int fd =
                  ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~FifoRelease()
    {
        m_done = true;
        m_thread.join();
    }
    bool stuck() const { return m_stuck; }

private:
    std::atomic_bool m_done{false};
    std::atomic_bool m_stuck{false};
    std::thread m_thread;
};

} // namespace OutsideFileCauses
