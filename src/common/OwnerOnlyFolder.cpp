#include "OwnerOnlyFolder.h"

#include "MediaFileNames.h"
#include "VexaLog.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool ownerOnlyFolder(const QString &folder)
{
    if (!MediaFileNames::makeOwnerOnlyPath(folder))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st;
    // Not followed: a link in its place is not our folder to change.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return true;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), st.st_mode & 0700) != 0)
        qCDebug(lcCommon) << "folder left open to others:" << folder;
    return true;
}
