#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What tells a save folder's file system across mounts and device nodes: the file system's
// UUID (udev's by-uuid links, or read from the device by libblkid) and the folder's path
// inside it (a bind mount shows another folder of the same file system). Never the kernel's
// f_fsid: XFS, FAT and exFAT derive it from the device number, so two drives taking turns on
// one device node share it and one drive moved to another node loses it, and tmpfs makes a new
// one at every mount. Only a hint: the mark in the save folder says which drive it is.
class KVFileSystemHint
{
public:
    // One line of /proc/self/mountinfo.
    struct Mount
    {
        QString mountPoint;
        QString root;    // the folder of the file system mounted there ("/" for all of it)
        QString source;  // the device, or what the file system calls its source
        QString type;
        quint64 device = 0;  // major:minor as the kernel numbers it
    };
    static QList<Mount> parseMountInfo(const QByteArray &text);
    // A path field of the system's mount tables (mountinfo, fstab), which write a space, tab,
    // newline and back slash as \ooo.
    static QString tablePath(const QByteArray &field);
    // The mount that holds the absolute, resolved path: the last of the longest mount points
    // above it (a later mount on the same point covers the earlier one).
    static bool mountOf(const QList<Mount> &mounts, const QString &path, Mount *mount);
    // The UUID of the file system on the mount's device; empty when it has none (tmpfs, a
    // network share) or it cannot be read.
    static QString uuidOf(const Mount &mount);

    // The hint of the folder (which need not exist yet): "uuid:<UUID>:<path in the file
    // system>", empty when the file system has no UUID the system tells.
    static QString of(const QString &folder);
    static QString text(const QString &uuid, const QString &pathInFileSystem);
    // Whether a stored text is a hint (and not a file system id older versions kept).
    static bool isHint(const QString &text);
};
