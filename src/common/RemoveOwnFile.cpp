/*
 * Unlinks the name itself, so a symbolic link goes and its target stays; errno is copied before
 * the logging calls can change it.
 */
#include "RemoveOwnFile.h"

#include "KVFileDoor.h"
#include "VexaLog.h"

#include <QDebug>
#include <QFile>

#include <cerrno>

#include <unistd.h>

bool removeOwnFile(const QString &path, const char *what)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    const int error = errno;
    qCWarning(lcCommon).noquote() << what << path << "cannot be removed:"
                                  << KVFileDoor::reasonText(error);
    return false;
}
