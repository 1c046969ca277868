#include "WholeFileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

WholeFileWriter::FolderSync g_folderSync = &::fsync;

} // namespace

WholeFileWriter::WholeFileWriter(const QString &path, QFileDevice::Permissions permissions)
    : m_path(path)
    , m_permissions(permissions ? permissions : kOwnerOnly)
    , m_file(path)
{
}

void WholeFileWriter::setFolderSync(FolderSync sync)
{
    g_folderSync = sync ? sync : &::fsync;
}

int WholeFileWriter::removeLeftovers(const QString &folder, const QStringList &names)
{
    // The unfinished copy is the target's name and a dot and six letters or digits.
    static const QRegularExpression unfinished(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    int removed = 0;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QRegularExpressionMatch match = unfinished.match(entry.fileName());
        if (!match.hasMatch() || entry.isSymLink())
            continue;
        const QString target = match.captured(1);
        if (!names.contains(target) && !QFileInfo::exists(dir.filePath(target)))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

WholeFileWriter::~WholeFileWriter()
{
    if (isOpen())
        cancel();
}

bool WholeFileWriter::open()
{
    m_why.clear();
    if (isOpen()) {
        fail(QStringLiteral("already open"));
        return false;
    }
    // Unbuffered: the toolkit's buffer would hide which write failed and why.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // The toolkit has no words for some refusals; these are the common ones.
        const QFileInfo target(m_path);
        if (target.isDir())
            m_why = QStringLiteral("a folder of that name is in the way");
        else if (!target.absoluteDir().exists())
            m_why = QStringLiteral("its folder does not exist");
        else
            m_why = m_file.errorString();
        if (m_why.isEmpty() || m_why == QLatin1String("Unknown error"))
            m_why = QStringLiteral("it cannot be created");
        setErrorString(m_why);
        return false;
    }
    if (!m_file.setPermissions(m_permissions)) {
        cancel(QStringLiteral("its permissions cannot be set: ") + m_file.errorString());
        return false;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void WholeFileWriter::fail(const QString &why)
{
    if (m_why.isEmpty())
        m_why = why.isEmpty() || why == QLatin1String("Unknown error")
                    ? QStringLiteral("it cannot be written")
                    : why;
    setErrorString(m_why);
}

qint64 WholeFileWriter::readData(char *, qint64)
{
    return -1;
}

namespace {
constexpr qsizetype kBlockBytes = 256 * 1024;
}

qint64 WholeFileWriter::writeData(const char *data, qint64 size)
{
    if (failed())
        return -1;
    m_pending.append(data, size);
    if (m_pending.size() >= kBlockBytes && !drain())
        return -1;
    return size;
}

bool WholeFileWriter::drain()
{
    const char *at = m_pending.constData();
    qint64 left = m_pending.size();
    while (left > 0 && !failed()) {
        const qint64 n = m_file.write(at, left);
        if (n <= 0)
            fail(m_file.errorString());
        at += qMax<qint64>(n, 0);
        left -= qMax<qint64>(n, 0);
    }
    m_pending.clear();
    return !failed();
}

void WholeFileWriter::cancel(const QString &why)
{
    fail(why.isEmpty() ? QStringLiteral("the write was cancelled") : why);
    m_pending.clear();
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // removes the unfinished file
    }
    if (isOpen())
        QIODevice::close();
}

bool WholeFileWriter::commit()
{
    if (!isOpen()) {
        fail(QStringLiteral("not open"));
        return false;
    }
    // The buffered tail is where a full disk or a size limit shows; the sync catches a file
    // system that reserves its blocks only when it writes them out.
    if (!failed())
        drain();
    if (!failed() && !m_file.flush())
        fail(m_file.errorString());
    if (!failed() && ::fsync(m_file.handle()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (failed()) {
        cancel(); // keeps the first reason
        return false;
    }
    bool ok = m_file.commit();
    if (!ok)
        fail(m_file.errorString());
    else
        ok = syncFolder();
    QIODevice::close();
    return ok;
}

bool WholeFileWriter::syncFolder()
{
    // The rename lives in the folder: until the folder reaches the disk, a power cut can bring
    // the old file back after success was reported.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail(QStringLiteral("its folder cannot be synced: ")
             + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int rc = g_folderSync(fd);
    const int why = errno;
    ::close(fd);
    // A file system that cannot sync a folder (EINVAL) has nothing more to give.
    if (rc != 0 && why != EINVAL) {
        fail(QStringLiteral("its folder cannot be synced: ")
             + QString::fromLocal8Bit(std::strerror(why)));
        return false;
    }
    return true;
}

bool WholeFileWriter::writeFile(const QString &path, const QByteArray &bytes, QString *error,
                                QFileDevice::Permissions permissions)
{
    WholeFileWriter file(path, permissions);
    if (file.open() && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (file.isOpen())
        file.cancel();
    if (error)
        *error = file.errorString();
    return false;
}

bool WholeFileWriter::copyFile(const QString &from, const QString &to, QString *error,
                               QFileDevice::Permissions permissions)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source.errorString();
        return false;
    }
    // Owner-only unless the caller says otherwise; the owner may always replace it later.
    WholeFileWriter target(to, permissions | kOwnerOnly);
    if (!target.open()) {
        if (error)
            *error = target.errorString();
        return false;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(block.data(), block.size());
        if (n < 0) {
            target.cancel(QStringLiteral("the source cannot be read: ") + source.errorString());
            break;
        }
        if (n == 0 || target.write(block.constData(), n) != n)
            break;
    }
    if (target.isOpen() && target.commit())
        return true;
    if (error)
        *error = target.errorString();
    return false;
}

bool WholeFileWriter::writeImage(const QString &path, const QImage &image, const char *format,
                                 int quality, QString *error,
                                 QFileDevice::Permissions permissions)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QByteArray suffix = QFileInfo(path).suffix().toLatin1();
    const char *written = format && *format ? format
                          : suffix.isEmpty() ? nullptr
                                             : suffix.constData();
    if (image.isNull() || !image.save(&buffer, written, quality)) {
        if (error)
            *error = QStringLiteral("the picture cannot be encoded");
        return false;
    }
    return writeFile(path, bytes, error, permissions);
}
