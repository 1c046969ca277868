#include "KVDriveWriteProbe.h"

#include "KVFileDoor.h"
#include "RemoveOwnFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {
std::atomic<int> g_probeCount{0};
} // namespace

int KVDriveWriteProbe::probe(const QString &folder)
{
    // A name of this process and call: probes of two save paths, or of two clients on one
    // drive, never meet.
    const QString name = QStringLiteral(".vexa-probe-%1-%2")
                             .arg(::getpid())
                             .arg(g_probeCount.fetch_add(1));
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    // Through the door, as a record file is made: a folder of another user, or one others may
    // write in, takes no recording (they could put links where the next files go).
    int refused = 0;
    const int fd = KVFileDoor::createNew(QDir(folder).filePath(name), &refused);
    if (fd < 0)
        return refused;
    const QByteArray page(kProbeBytes, '\0');
    int error = 0;
    qint64 done = 0;
    while (done < page.size()) {
        const ssize_t n = ::write(fd, page.constData() + done, size_t(page.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    // The sync is where a drive that took the bytes into memory refuses them.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    removeOwnFile(QFile::decodeName(path), "the drive's write probe");
    return error;
}

QString KVDriveWriteProbe::reasonText(int error)
{
    return KVFileDoor::reasonText(error);
}
