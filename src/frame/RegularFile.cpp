/*
 * Checks what a path names before it is read, and moves a file out of the way under a time-stamped
 * name. Opening and renaming go through the doors; the functions here turn the doors' error
 * numbers into text and keep no state between calls.
 */
#include "RegularFile.h"

#include "KVFileDoor.h"
#include "KVReadDoor.h"
#include "VexaLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool isSomethingElseThanAFile(const QString &path)
{
    struct stat st;
    // A failed stat gives false whatever its cause, so false does not prove that a readable
    // regular file is there.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool openRegularFile(QFile &file, const QString &path, QString *why)
{
    // The door in: the open never waits for a FIFO's writer, and only a regular file is kept.
    int error = 0;
    const int fd = KVReadDoor::openRegular(path, &error);
    if (fd < 0) {
        // NotAFile is tested first because it is the door's own code, for which strerror has no
        // fitting words.
        if (why)
            *why = error == KVFileDoor::NotAFile ? QStringLiteral("not a regular file")
                                                 : QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    // On success the QFile owns the descriptor and closes it; on failure it stays ours, hence the
    // close below.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

QString readRefusalNow(const QString &path)
{
    int error = 0;
    const int fd = KVReadDoor::openRegular(path, &error);
    if (fd < 0)
        return KVFileDoor::reasonText(error);
    ::close(fd);
    return QStringLiteral("refused once");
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
    int error = 0;
    // For n = 2 the stamped name gains "-2" after its seconds.
    const auto numbered = [&stamped](int n) {
        return stamped + QLatin1Char('-') + QString::number(n);
    };
    const QString kept = KVFileDoor::setAsideUnderFreeName(path, stamped, numbered, &error);
    if (kept.isEmpty())
        qCWarning(lcFrame) << "could not keep" << path << "aside as" << stamped << ":"
                           << KVFileDoor::reasonText(error);
    return kept;
}
