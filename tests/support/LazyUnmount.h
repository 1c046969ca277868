#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <sys/mount.h>

// Takes away a mount a test guard made, lazily: a file the test still holds open must not keep
// the mount behind. `mounted` says whether it is still there; false back only when the system
// refused to take it away.
inline bool unmountLazily(const QString &at, bool &mounted)
{
    if (!mounted)
        return true;
    mounted = ::umount2(QFile::encodeName(at).constData(), MNT_DETACH) != 0;
    return !mounted;
}

// Whether the loop device `device` ("loop7") still holds the image: its file system is alive,
// as it stays after a lazy unmount while anything holds a file there. The device clears itself
// once that file system lets go (the test's loop devices are set to), or serves another image.
inline bool loopHolds(const QString &device, const QString &image)
{
    if (device.isEmpty())
        return false;
    QFile backing(QStringLiteral("/sys/block/%1/loop/backing_file").arg(device));
    if (!backing.open(QIODevice::ReadOnly))
        return false;
    const QString held = QFile::decodeName(backing.readAll().trimmed());
    const QFileInfo file(image);
    return held == file.absoluteFilePath() || held == file.canonicalFilePath();
}

// Before an image's file system is mounted again after a lazy unmount: waits, the event loop
// turning, until the earlier instance has let go of its loop device. Mounted while it lives, the
// same file system would be mounted twice: XFS refuses that (a duplicate UUID), ext4 would run
// two instances on one image. Bounded only against a holder that never ends, far beyond any
// machine's load.
inline bool awaitLoopLetGo(const QString &device, const QString &image)
{
    return QTest::qWaitFor([&] { return !loopHolds(device, image); }, 300000);
}
