#include "KVDriveWriteProbe.h"

#include "KVFileDoor.h"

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
    // Through the door, as a record file is made: a folder of another user, or one others may
    // write in, takes no recording (they could put links where the next files go). Its file is
    // the door's unfinished copy, never put in place: unnamed where the drive offers it, so a
    // probe killed midway leaves nothing, and on a drive without unnamed files a copy the next
    // write in the folder removes.
    int error = 0;
    KVFileDoor::Partial trial;
    if (!KVFileDoor::createPartial(QDir(folder).filePath(name), &trial, &error, 0600, false))
        return error;
    const QByteArray page(kProbeBytes, '\0');
    // The sync is where a drive that took the bytes into memory refuses them.
    if (KVFileDoor::writePartial(&trial, page.constData(), page.size(), &error)
        && ::fsync(trial.fd) != 0)
        error = errno;
    KVFileDoor::dropPartial(&trial);
    return error;
}

QString KVDriveWriteProbe::reasonText(int error)
{
    return KVFileDoor::reasonText(error);
}
