#pragma once

#include <QFile>
#include <QString>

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
