#include "SettingsFile.h"

#include "IniText.h"
#include "KVFileDoor.h"
#include "KVFileRefusals.h"
#include "VexaLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How the last read of each settings file went, by absolute path: a file whose bytes could not
// be read is not known to be damaged, and nothing may be written over it until a read succeeds.
struct ReadState
{
    QMutex mutex;
    QHash<QString, SettingsFile::ReadReport> byPath;
    int fault = 0;
};

// Never destroyed: nothing of it is needed at the process's end, and nothing there waits on it.
ReadState *readState()
{
    static auto *state = new ReadState;
    return state;
}


// Device, inode, size and change time of what is at the name (a link itself), or empty.
QList<qint64> identityOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_ctim.tv_sec),
            qint64(st.st_ctim.tv_nsec), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

// The bytes of the user's own settings file, or the reason they are not read: a file of
// another user, one others may write, a link or anything but a regular file at the name is not
// the client's, and none of its keys is used. The user's file that others could read or write
// is closed to its owner first (the door's open says how).
QByteArray ownBytes(const QString &path, SettingsFile::ReadReport *report, bool *none)
{
    *none = false;
    int error = 0;
    mode_t wasOpen = 0;
    int closeError = 0;
    const int fd = KVFileDoor::openOwnFileClosed(path, &error, &wasOpen, &closeError);
    report->openMode = wasOpen;
    if (closeError != 0)
        report->closeError = KVFileDoor::reasonText(closeError);
    if (fd < 0) {
        if (error == ENOENT)
            *none = true;
        else
            report->ioError = KVFileDoor::reasonText(error);
        return QByteArray();
    }
    QByteArray bytes;
    char block[16384];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            report->ioError = KVFileDoor::reasonText(error);
            KVFileRefusals::say("read", path, error);
            bytes.clear();
            break;
        }
        if (n == 0)
            break;
        bytes.append(block, n);
    }
    ::close(fd);
    return bytes;
}

} // namespace

SettingsFile::SettingsFile(const QString &path, QRecursiveMutex *lock)
    : m_path(path)
    , m_lock(lock)
{
    (void)lcCommon();
    read();
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::read()
{
    ReadReport report;
    QByteArray bytes;
    bool none = false;
    int fault = 0;
    {
        QMutexLocker lock(&readState()->mutex);
        fault = readState()->fault;
    }
    if (fault != 0)
        report.ioError = KVFileDoor::reasonText(fault);
    else
        bytes = ownBytes(m_path, &report, &none);
    m_identity = identityOf(m_path);
    m_keys.clear();
    m_status = QSettings::NoError;
    report.read = report.ioError.isEmpty();
    if (report.read && !none) {
        // Every key the library's own ini reader keeps from these bytes, a damaged line or
        // not: refusing the whole file would leave the object empty, and its next write would
        // put only the new keys in the file's place.
        const IniText::Parsed parsed = IniText::read(bytes);
        report.whole = parsed.whole;
        m_keys = parsed.keys;
    }
    if (!report.read || !report.whole)
        m_status = QSettings::FormatError;
    m_report = report;
    QMutexLocker lock(&readState()->mutex);
    readState()->byPath.insert(QFileInfo(m_path).absoluteFilePath(), report);
}

QSettings::SettingsMap SettingsFile::keysOf(const QByteArray &bytes, bool *whole)
{
    const IniText::Parsed parsed = IniText::read(bytes);
    if (whole)
        *whole = parsed.whole;
    return parsed.keys;
}

SettingsFile::ReadReport SettingsFile::lastRead(const QString &path)
{
    if (path.isEmpty())
        return ReadReport();
    QMutexLocker lock(&readState()->mutex);
    return readState()->byPath.value(QFileInfo(path).absoluteFilePath());
}

void SettingsFile::setReadFaultForTests(int errorNumber)
{
    QMutexLocker lock(&readState()->mutex);
    readState()->fault = errorNumber;
}

QString SettingsFile::actualKey(QAnyStringView key) const
{
    return m_prefix + IniText::storedKey(key);
}

QVariant SettingsFile::value(QAnyStringView key, const QVariant &defaultValue) const
{
    // As the library: an empty key names no value, whatever the file holds under "".
    if (key.isEmpty())
        return QVariant();
    const auto it = m_keys.constFind(actualKey(key));
    return it == m_keys.cend() ? defaultValue : it.value();
}

bool SettingsFile::contains(QAnyStringView key) const
{
    return m_keys.contains(actualKey(key));
}

void SettingsFile::setValue(QAnyStringView key, const QVariant &value)
{
    if (keep(key, value))
        changed();
}

void SettingsFile::setValueForNextWrite(QAnyStringView key, const QVariant &value)
{
    if (keep(key, value))
        m_changed = true;
}

bool SettingsFile::keep(QAnyStringView key, const QVariant &value)
{
    const QString k = actualKey(key);
    if (k.isEmpty())
        return false;
    m_keys.insert(k, value);
    m_added.insert(k, value);
    m_removed.remove(k);
    return true;
}

void SettingsFile::remove(QAnyStringView key)
{
    QString k = IniText::storedKey(key);
    k = k.isEmpty() ? group() : m_prefix + k;
    const QString under = k + u'/';
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (k.isEmpty() || it.key() == k || it.key().startsWith(under)) {
            m_removed.insert(it.key());
            m_added.remove(it.key());
            it = m_keys.erase(it);
        } else {
            ++it;
        }
    }
    changed();
}

void SettingsFile::clear()
{
    const QString prefix = m_prefix;
    m_prefix.clear();
    remove(QString());
    m_prefix = prefix;
}

QStringList SettingsFile::allKeys() const
{
    QStringList keys;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
        if (it.key().startsWith(m_prefix))
            keys.append(it.key().sliced(m_prefix.size()));
    return keys;
}

QStringList SettingsFile::childKeys() const
{
    QStringList keys;
    for (const QString &key : allKeys())
        if (!key.contains(u'/'))
            keys.append(key);
    return keys;
}

QStringList SettingsFile::childGroups() const
{
    QStringList groups;
    for (const QString &key : allKeys()) {
        const qsizetype slash = key.indexOf(u'/');
        if (slash > 0 && (groups.isEmpty() || groups.last() != key.left(slash)))
            groups.append(key.left(slash));
    }
    groups.removeDuplicates();
    groups.sort();
    return groups;
}

void SettingsFile::beginGroupOrArray(const Group &group)
{
    m_groups.append(group);
    if (!group.name.isEmpty())
        m_prefix += group.name + u'/';
}

void SettingsFile::beginGroup(QAnyStringView prefix)
{
    beginGroupOrArray(Group{IniText::storedKey(prefix)});
}

void SettingsFile::endGroup()
{
    if (m_groups.isEmpty())
        return;
    const Group group = m_groups.takeLast();
    QString text = group.name;
    if (group.array && group.index >= 0)
        text += u'/' + QString::number(group.index + 1);
    if (!text.isEmpty())
        m_prefix.chop(text.size() + 1);
}

QString SettingsFile::group() const
{
    QString prefix = m_prefix;
    prefix.chop(1);
    return prefix;
}

int SettingsFile::beginReadArray(QAnyStringView prefix)
{
    beginGroupOrArray(Group{IniText::storedKey(prefix), true});
    return value(QStringLiteral("size")).toInt();
}

void SettingsFile::beginWriteArray(QAnyStringView prefix, int size)
{
    beginGroupOrArray(Group{IniText::storedKey(prefix), true, -1, size < 0 ? 0 : -1});
    if (size < 0)
        remove(QStringLiteral("size"));
    else
        setValue(QStringLiteral("size"), size);
}

void SettingsFile::setArrayIndex(int i)
{
    if (m_groups.isEmpty() || !m_groups.last().array)
        return;
    Group &group = m_groups.last();
    QString old = group.name;
    if (group.index >= 0)
        old += u'/' + QString::number(group.index + 1);
    m_prefix.chop(old.size() + 1);
    group.index = qMax(i, 0);
    if (group.maxIndex >= 0 && group.index + 1 > group.maxIndex)
        group.maxIndex = group.index + 1;
    m_prefix += group.name + u'/' + QString::number(group.index + 1) + u'/';
}

void SettingsFile::endArray()
{
    if (m_groups.isEmpty())
        return;
    const Group group = m_groups.last();
    endGroup();
    if (group.array && group.maxIndex >= 0)
        setValue(group.name + QStringLiteral("/size"), group.maxIndex);
}

void SettingsFile::changed()
{
    m_changed = true;
    // As the library's object did: the write follows once the event loop comes round.
    if (!m_updatePosted && QCoreApplication::instance()) {
        m_updatePosted = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
    }
}

bool SettingsFile::write(QString *why)
{
    if (!m_report.ioError.isEmpty()) {
        *why = QStringLiteral("the settings file could not be read (%1): it is kept as it is "
                              "until it can be")
                   .arg(m_report.ioError);
        return false;
    }
    const QByteArray text = IniText::write(m_keys);
    int error = 0;
    bool written = KVFileDoor::writeWhole(m_path, text, &error);
    if (!written && error == ENOENT && !QFileInfo(m_path).absoluteDir().exists()) {
        // As the library did, the folder is made (owner-only, through the door).
        if (KVFileDoor::makeFolderPath(QFileInfo(m_path).absolutePath(), &error))
            written = KVFileDoor::writeWhole(m_path, text, &error);
    }
    if (!written) {
        *why = KVFileDoor::reasonText(error);
        if (why->isEmpty() || *why == QLatin1String("Unknown error"))
            *why = QStringLiteral("the settings file cannot be written");
        return false;
    }
    m_added.clear();
    m_removed.clear();
    m_changed = false;
    m_status = QSettings::NoError;
    m_identity = identityOf(m_path);
    QMutexLocker lock(&readState()->mutex);
    readState()->byPath.remove(QFileInfo(m_path).absoluteFilePath());
    return true;
}

bool SettingsFile::sync(QString *why)
{
    QString reason;
    // Its last read failed (one EIO at start would otherwise refuse every write of the
    // session), or it changed on the drive since: read again, the changes made here kept over
    // it.
    const bool unread = !m_report.ioError.isEmpty();
    if (unread || identityOf(m_path) != m_identity) {
        const QSettings::SettingsMap added = m_added;
        const QSet<QString> removed = m_removed;
        read();
        for (const QString &key : removed)
            m_keys.remove(key);
        for (auto it = added.cbegin(); it != added.cend(); ++it)
            m_keys.insert(it.key(), it.value());
        m_added = added;
        m_removed = removed;
        // Read at last, and it does not parse: start-up sets such a file aside before it is
        // used; written over here, its lines that are no keys would be lost. Kept until a
        // file that parses is found in its place.
        if (unread)
            m_keepUnparsed = m_report.read && !m_report.whole;
        else if (m_report.whole)
            m_keepUnparsed = false;
    }
    bool ok = true;
    if (m_keepUnparsed && m_changed) {
        reason = QStringLiteral("the settings file does not parse: it is kept as it is");
        ok = false;
    } else {
        ok = !m_changed || write(&reason);
    }
    if (!ok)
        m_status = QSettings::AccessError;
    if (why)
        *why = reason;
    return ok;
}

bool SettingsFile::syncTold(const char *when, QString *why)
{
    QString reason;
    bool written = false;
    if (m_lock) {
        QMutexLocker locked(m_lock);
        written = sync(&reason);
    } else {
        written = sync(&reason);
    }
    if (!written)
        qCWarning(lcCommon).noquote() << "settings file could not be written" << when << ":"
                                      << m_path << reason;
    if (why)
        *why = reason;
    return written;
}

bool SettingsFile::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest) {
        {
            QMutexLocker locked(m_lock);
            m_updatePosted = false;
        }
        syncTold("after a change");
        return true;
    }
    return QObject::event(event);
}
