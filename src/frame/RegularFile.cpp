#include "RegularFile.h"

#include "VexaLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::atomic<FileLookWatch> g_lookWatch{nullptr};
} // namespace

void setFileLookWatch(FileLookWatch watch)
{
    g_lookWatch = watch;
}

void noteFileLook(const QString &path)
{
    if (const FileLookWatch watch = g_lookWatch.load())
        watch(path);
}

bool isSomethingElseThanAFile(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool openRegularFile(QFile &file, const QString &path, QString *why)
{
    noteFileLook(path);
    // Non-blocking for the open only: a FIFO without a writer would hold a plain open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("not a regular file");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

QString stampedName(const QString &path, const char *what)
{
    return path + QLatin1String(what)
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

QString keepFileAside(const QString &path, const char *what)
{
    const QString stamped = stampedName(path, what);
    // Two in one second get a number: an earlier kept file is never overwritten.
    QString kept = stamped;
    for (int n = 1; QFileInfo(kept).exists() || QFileInfo(kept).isSymLink(); ++n)
        kept = stamped + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, kept)) {
        qCWarning(lcFrame) << "could not keep" << path << "aside as" << kept;
        return QString();
    }
    return kept;
}
