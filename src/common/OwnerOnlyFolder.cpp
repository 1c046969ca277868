#include "OwnerOnlyFolder.h"

#include "KVFileDoor.h"
#include "VexaLog.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool ownerOnlyFolder(const QString &folder, QString *why)
{
    int error = 0;
    const int fd = KVFileDoor::makeFolder(folder, &error);
    if (fd < 0) {
        const QString reason = KVFileDoor::reasonText(error);
        qCWarning(lcCommon) << "the folder" << folder << "is refused:" << reason;
        if (why)
            *why = reason;
        return false;
    }
    // What an older version made under an open mask is closed to everyone but its owner.
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)
        qCDebug(lcCommon) << "folder left open to others:" << folder;
    ::close(fd);
    return true;
}
