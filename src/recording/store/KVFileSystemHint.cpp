/*
 * Names a folder by its file system's UUID and its path inside that file system, a name that does
 * not depend on where the drive is mounted. of() resolves the folder's links, finds the mount that
 * holds it in /proc/self/mountinfo, gets the UUID of the device behind that mount and joins the
 * parts as "uuid:UUID:/path". If a step finds nothing, the result is an empty string.
 */
#include "KVFileSystemHint.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <blkid/blkid.h>

#include <cstdlib>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
const QString kHintPrefix = QStringLiteral("uuid:");

// The path with its links resolved; a part not made yet is kept as written under the
// resolved folder above it.
QString resolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    // Moves missing parts from the end of the path into rest. For /a/b/c where only /a exists,
    // rest becomes "c", then "b/c", and the loop stops at /a.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : u'/' + rest);
        existing = QFileInfo(existing).absolutePath();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + rest);
}

bool isBlockDevice(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

// The block device a mount reads: by its number where the kernel gives a real one, else by
// its source (btrfs numbers its mounts anonymously).
QString deviceOf(const KVFileSystemHint::Mount &mount)
{
    if (major(dev_t(mount.device)) != 0) {
        // The name is allocated by libblkid and belongs to the caller, so it is copied and freed
        // before the check that may return.
        if (char *name = blkid_devno_to_devname(dev_t(mount.device))) {
            const QString device = QFile::decodeName(name);
            std::free(name);
            if (isBlockDevice(device))
                return device;
        }
    }
    if (mount.source.startsWith(QLatin1String("/dev/")) && isBlockDevice(mount.source))
        return mount.source;
    return QString();
}

// udev's links: readable by every user, where udev runs.
QString uuidFromLinks(const QString &device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    // The links lead to device nodes, which Qt lists only when QDir::System is given.
    QDirIterator it(QStringLiteral("/dev/disk/by-uuid"), QDir::System | QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (QFileInfo(it.filePath()).canonicalFilePath() == target)
            return it.fileName();
    }
    return QString();
}

// The superblock read by libblkid: needs read access to the device.
QString uuidFromSuperblock(const QString &device)
{
    QString uuid;
    blkid_probe probe = blkid_new_probe_from_filename(QFile::encodeName(device).constData());
    if (!probe)
        return uuid;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
    // The value found points into the probe's own memory, so it has to be copied before the probe
    // is freed.
    const char *value = nullptr;
    if (blkid_do_safeprobe(probe) == 0
        && blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
        uuid = QString::fromUtf8(value);
    blkid_free_probe(probe);
    return uuid;
}

// libblkid's cache of what it last read (for a user who may not read the device).
QString uuidFromCache(const QString &device)
{
    QString uuid;
    if (char *value = blkid_get_tag_value(nullptr, "UUID",
                                          QFile::encodeName(device).constData())) {
        uuid = QString::fromUtf8(value);
        std::free(value);
    }
    return uuid;
}
} // namespace

// The mount table writes blanks and similar characters as a backslash and three octal digits: \040
// is 32, a space. The loop's own step passes the backslash and i += 3 the digits. A backslash
// without three octal digits after it is kept as it is.
QString KVFileSystemHint::tablePath(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QFile::decodeName(out);
}

QList<KVFileSystemHint::Mount> KVFileSystemHint::parseMountInfo(const QByteArray &text)
{
    // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
    QList<Mount> mounts;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields before the dash varies, so type and source are counted
        // from the dash. In the line above it is field 7, which puts ext3 at 8 and /dev/root at 9.
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2)
            continue;
        bool majorOk = false;
        bool minorOk = false;
        const unsigned ma = numbers.at(0).toUInt(&majorOk);
        const unsigned mi = numbers.at(1).toUInt(&minorOk);
        if (!majorOk || !minorOk)
            continue;
        Mount m;
        m.root = tablePath(fields.at(3));
        m.mountPoint = tablePath(fields.at(4));
        m.type = QString::fromLatin1(fields.at(dash + 1));
        m.source = tablePath(fields.at(dash + 2));
        // Packed with makedev(), so that deviceOf() can take the number apart with major().
        m.device = quint64(makedev(ma, mi));
        mounts.append(m);
    }
    return mounts;
}

bool KVFileSystemHint::mountOf(const QList<Mount> &mounts, const QString &path, Mount *mount)
{
    qsizetype best = -1;
    for (const Mount &m : mounts) {
        // The added slash keeps a mount at /mnt/a from claiming /mnt/ab.
        const bool holds = m.mountPoint == QLatin1String("/") || path == m.mountPoint
                           || path.startsWith(m.mountPoint + u'/');
        // The longest mount point wins, as the innermost one. Between equal ones the later line
        // wins, since a later mount on the same point covers the earlier.
        if (holds && m.mountPoint.size() >= best) {
            best = m.mountPoint.size();
            *mount = m;
        }
    }
    return best >= 0;
}

QString KVFileSystemHint::uuidOf(const Mount &mount)
{
    const QString device = deviceOf(mount);
    if (device.isEmpty())
        return QString();
    QString uuid = uuidFromLinks(device);
    if (uuid.isEmpty())
        uuid = uuidFromSuperblock(device);
    if (uuid.isEmpty())
        uuid = uuidFromCache(device);
    return uuid;
}

QString KVFileSystemHint::of(const QString &folder)
{
    const QString path = resolvedPath(folder);
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    Mount mount;
    if (!mountOf(parseMountInfo(file.readAll()), path, &mount))
        return QString();
    const QString uuid = uuidOf(mount);
    if (uuid.isEmpty())
        return QString();
    // For a mount at /mnt/disk the path /mnt/disk/rec leaves "/rec"; with the mount's root at /sub
    // this becomes /sub/rec once the doubled slash is cleaned. A mount at "/" has nothing to cut
    // off.
    const QString inside = mount.mountPoint == QLatin1String("/")
                               ? path
                               : path.mid(mount.mountPoint.size());
    return text(uuid, QDir::cleanPath(mount.root + u'/' + inside));
}

QString KVFileSystemHint::text(const QString &uuid, const QString &pathInFileSystem)
{
    return kHintPrefix + uuid + u':' + pathInFileSystem;
}

bool KVFileSystemHint::isHint(const QString &text)
{
    // Looks for a second colon after the prefix, so "uuid:ab" is no hint; neither the UUID nor the
    // path is checked.
    return text.startsWith(kHintPrefix) && text.indexOf(u':', kHintPrefix.size()) > 0;
}
