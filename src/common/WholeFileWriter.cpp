#include "WholeFileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cerrno>
#include <cstring>

#include <unistd.h>

WholeFileWriter::WholeFileWriter(const QString &path, QFileDevice::Permissions permissions)
    : m_path(path)
    , m_permissions(permissions)
    , m_file(path)
{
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
    if (m_permissions && !m_file.setPermissions(m_permissions)) {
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
    const bool ok = m_file.commit();
    if (!ok)
        fail(m_file.errorString());
    QIODevice::close();
    return ok;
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
    // As a plain copy would, the copy is as open as its source (owner-only media and
    // databases stay so) unless the caller says otherwise.
    WholeFileWriter target(to, permissions ? permissions : source.permissions());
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
