/*
 * Gathers bytes in memory, passes them in blocks to an unfinished copy held by KVFileDoor, and has
 * that copy put in place at commit. The order is open, write, commit; open, drain and commit do
 * the work on disk. The first failure of a write is kept in m_why, and from then on further writes
 * return -1 and commit can only cancel. The static helpers run the same sequence for a byte array,
 * another file or an encoded picture.
 */
#include "WholeFileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include "KVFileRefusals.h"
#include "VexaLog.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Qt's permission flags have other numeric values than the system's mode bits, so each is mapped
// by name: ReadOwner with WriteOwner gives 0600. Qt's separate User flags have no entry and add
// nothing.
mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},  {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto &[permission, bit] : bits)
        if (p.testFlag(permission))
            mode |= bit;
    return mode;
}

} // namespace

// No flags at all means "not given", so a file without any permission bits cannot be asked for
// here.
WholeFileWriter::WholeFileWriter(const QString &path, QFileDevice::Permissions permissions)
    : m_path(path)
    , m_permissions(permissions ? permissions : kOwnerOnly)
{
}

int WholeFileWriter::removeLeftovers(const QString &folder, QStringList *oldForm)
{
    if (oldForm) {
        // Only named: an operator's `vexa.db.backup` has the same form.
        static const QRegularExpression older(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
        const QDir dir(folder);
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QString &name : names) {
            const QRegularExpressionMatch match = older.match(name);
            // For example, "vexa.db.a1B2c3" is named only while "vexa.db" exists beside it; the
            // greedy first group keeps all but the last suffix.
            if (match.hasMatch() && QFileInfo::exists(dir.filePath(match.captured(1))))
                oldForm->append(name);
        }
    }
    return KVFileDoor::removePartials(folder);
}

// Commit and cancel both leave the device closed, so only a write abandoned halfway is cancelled
// here.
WholeFileWriter::~WholeFileWriter()
{
    if (isOpen())
        cancel();
}

bool WholeFileWriter::open()
{
    m_why.clear();
    // A second open also fails the write under way: m_why is now set, so its commit will cancel.
    if (isOpen()) {
        fail(QStringLiteral("already open"));
        return false;
    }
    int error = 0;
    m_refusal = 0;
    if (!KVFileDoor::createPartial(m_path, &m_file, &error, modeOf(m_permissions), m_replace)) {
        m_refusal = error;
        // Said as the operator knows the place; the door's own words for the rest.
        const QFileInfo target(m_path);
        if (error == KVFileDoor::NotAFile && target.isDir() && !target.isSymLink())
            m_why = QStringLiteral("a folder of that name is in the way");
        else if (error == ENOENT && !target.absoluteDir().exists())
            m_why = QStringLiteral("its folder does not exist");
        else
            m_why = KVFileDoor::reasonText(error);
        // m_why must not stay empty after a refusal, since failed() reads an empty reason as
        // success.
        if (m_why.isEmpty() || m_why == QLatin1String("Unknown error"))
            m_why = QStringLiteral("it cannot be created");
        setErrorString(m_why);
        qCWarning(lcCommon) << "refused to write" << m_path << ":" << m_why;
        return false;
    }
    // Unbuffered, so m_pending is the one place where bytes wait and drain() sees them all.
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

// The first reason wins: later failures are mostly consequences of it. An empty reason gets a
// general text, because failed() tests m_why alone.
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

// Returning size means the bytes were accepted, not that they are on the disk; a later write or
// the commit may still report their failure. With a limit of 256 KiB, three writes of 100 KiB
// reach the file together on the third, as 300 KiB.
qint64 WholeFileWriter::writeData(const char *data, qint64 size)
{
    if (failed())
        return -1;
    m_pending.append(data, size);
    if (m_pending.size() >= kBlockBytes && !drain())
        return -1;
    return size;
}

// The pending bytes are cleared on failure too: the copy is already lost, and keeping them would
// only hold memory.
bool WholeFileWriter::drain()
{
    // The door's own writer: a refusal is said there, and its reason kept here.
    int error = 0;
    if (!failed()
        && !KVFileDoor::writePartial(&m_file, m_pending.constData(), m_pending.size(), &error))
        fail(error ? KVFileDoor::reasonText(error) : QString());
    m_pending.clear();
    return !failed();
}

void WholeFileWriter::cancel(const QString &why)
{
    fail(why.isEmpty() ? QStringLiteral("the write was cancelled") : why);
    m_pending.clear();
    KVFileDoor::dropPartial(&m_file); // removes the unfinished copy
    if (isOpen())
        QIODevice::close();
}

// A commit on a closed writer returns false. After a cancel it keeps the cancel's reason, as
// fail() does not replace one.
bool WholeFileWriter::commit()
{
    if (!isOpen()) {
        fail(QStringLiteral("not open"));
        return false;
    }
    // The buffered tail is where a full disk or a size limit shows; the door's sync before the
    // rename catches a file system that reserves its blocks only when it writes them out.
    if (!failed())
        drain();
    if (failed()) {
        cancel(); // keeps the first reason
        return false;
    }
    int error = 0;
    bool renamed = false;
    const bool ok = KVFileDoor::putInPlace(&m_file, &error, &renamed);
    if (!ok) {
        m_refusal = error;
        const QString reason = KVFileDoor::reasonText(error);
        // With renamed set, the failure came after the rename, so the text names the folder's sync
        // instead of the file.
        fail(renamed ? QStringLiteral("its folder cannot be synced: ") + reason : reason);
    }
    QIODevice::close();
    return ok;
}

bool WholeFileWriter::writeFile(const QString &path, const QByteArray &bytes, QString *error,
                                QFileDevice::Permissions permissions)
{
    WholeFileWriter file(path, permissions);
    if (file.open() && file.write(bytes) == bytes.size() && file.commit())
        return true;
    // A failed open or commit leaves the device closed, so only a short write gets here with it
    // open.
    if (file.isOpen())
        file.cancel();
    if (error)
        *error = file.errorString();
    return false;
}

namespace {

bool copyThrough(WholeFileWriter &target, const QString &from, QString *error, int *refusal,
                 const std::atomic_bool *stop = nullptr)
{
    // Cleared first, so a source that cannot be opened is told apart from a refused target by a
    // refusal of 0.
    if (refusal)
        *refusal = 0;
    // The source is opened before the target, so an unreadable one leaves no unfinished copy
    // behind.
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source.errorString();
        return false;
    }
    if (!target.open()) {
        if (error)
            *error = target.errorString();
        if (refusal)
            *refusal = target.refusal();
        return false;
    }
    // One block of 1 MiB is reused, so memory use does not grow with the file: 2.5 MiB is read as
    // 1, 1 and 0.5 MiB, then 0 ends the loop. A full block exceeds kBlockBytes and is drained in
    // the same write.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        // A file of any size ends within one block of the request, so a thread that waits for
        // the copy waits that long and no longer.
        if (stop && stop->load()) {
            target.cancel(QStringLiteral("the copy was stopped"));
            break;
        }
        const qint64 n = source.read(block.data(), block.size());
        if (n < 0) {
            target.cancel(QStringLiteral("the source cannot be read: ") + source.errorString());
            break;
        }
        // The end of the source and a failed write leave the loop the same way; commit tells them
        // apart, since a failed write has set m_why. A cancelled target is closed and skips the
        // commit.
        if (n == 0 || target.write(block.constData(), n) != n)
            break;
    }
    if (target.isOpen() && target.commit())
        return true;
    if (error)
        *error = target.errorString();
    // Still 0 after a stop, a read error or a failed write; only a failure to put the copy in
    // place sets it at this point.
    if (refusal)
        *refusal = target.refusal();
    return false;
}

} // namespace

bool WholeFileWriter::copyToFreeName(const QString &from, const QString &to, QString *error,
                                     int *refusal)
{
    WholeFileWriter target(to);
    // Must come before the open, which hands the flag to the door when the unfinished copy is
    // made.
    target.setReplaces(false);
    return copyThrough(target, from, error, refusal);
}

// Owner read and write are added to what the caller asks: 0440 becomes 0640.
bool WholeFileWriter::copyFile(const QString &from, const QString &to, QString *error,
                               QFileDevice::Permissions permissions,
                               const std::atomic_bool *stop)
{
    // Owner-only unless the caller says otherwise; the owner may always replace it later.
    WholeFileWriter target(to, permissions | kOwnerOnly);
    return copyThrough(target, from, error, nullptr, stop);
}

// Encoding goes to memory first, so a picture that cannot be encoded fails before the target's
// folder is touched.
bool WholeFileWriter::writeImage(const QString &path, const QImage &image, const char *format,
                                 int quality, QString *error,
                                 QFileDevice::Permissions permissions)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Kept in a named variable because written may point into its bytes until save returns. The
    // buffer has no file name, so the suffix must be passed on: "shot.png" gives "png", while a
    // format from the caller goes first.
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
