// What writers killed in the middle cost the writes after them: three writers of a folder are
// killed mid-write, then a few thousand small files are written there, timed against the same
// writes in a clean folder; what the folder holds of the door's copies and journal after them
// is counted. Run where the drive offers unnamed files and as on a drive without them.
#include "BenchFigure.h"
#include "KVFileDoor.h"
#include "KVPartialJournal.h"
#include "WholeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

int noUnnamedFiles(int, mode_t)
{
    errno = EOPNOTSUPP;
    return -1;
}

QByteArray bytes(int size)
{
    return QByteArray(size, 'x');
}

// A child writes a large file in the folder and is killed before it commits. True when it
// wrote and was killed: a writer that never wrote would make a figure of nothing.
bool killedWriter(const QString &folder, int n)
{
    int wrote[2];
    if (::pipe(wrote) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(wrote[0]);
        WholeFileWriter file(QDir(folder).filePath(QStringLiteral("killed%1.bin").arg(n)));
        const QByteArray written = bytes(50 * 1024);
        if (file.open() && file.write(written) == written.size() && ::write(wrote[1], "w", 1))
            ::raise(SIGKILL);
        ::_exit(1);
    }
    ::close(wrote[1]);
    char said = 0;
    ssize_t got = -1;
    do {
        got = ::read(wrote[0], &said, 1);
    } while (got < 0 && errno == EINTR);
    ::close(wrote[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    return got == 1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

double timeWrites(const QString &folder, int writes)
{
    QElapsedTimer clock;
    clock.start();
    QString why;
    for (int n = 0; n < writes; ++n)
        if (!WholeFileWriter::writeFile(
                QDir(folder).filePath(QStringLiteral("file%1.bin").arg(n % 3)), bytes(100), &why))
            BenchFigure::fail("write %d refused: %s", n, qPrintable(why));
    return clock.nsecsElapsed() / 1e9;
}

// The door's copies and journal in the folder: how many, and their bytes.
QPair<int, qint64> leftIn(const QString &folder)
{
    int count = 0;
    qint64 size = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (KVFileDoor::isPartialName(entry.fileName())
            || entry.fileName().toLatin1() == KVPartialJournal::fileName()) {
            ++count;
            size += entry.size();
        }
    }
    return {count, size};
}

void run(const QString &root, const char *drive, bool unnamed, int writes)
{
    const QString clean = root + QStringLiteral("/clean-") + QLatin1String(drive);
    const QString killed = root + QStringLiteral("/killed-") + QLatin1String(drive);
    if (!KVFileDoor::makeFolderPath(clean) || !KVFileDoor::makeFolderPath(killed))
        BenchFigure::fail("no folders in %s", qPrintable(root));
    if (writes <= 0)
        BenchFigure::fail("no writes to time (%d)", writes);
    for (int n = 0; n < 3; ++n)
        if (!killedWriter(killed, n))
            BenchFigure::fail("writer %d was not killed in the middle of its write", n);
    const QPair<int, qint64> afterKills = leftIn(killed);
    // Without unnamed files each kill leaves its copy: none left means the copies were not
    // the ones the figures are of.
    if (!unnamed && afterKills.first < 3)
        BenchFigure::fail("the killed writers left %d files, not their copies", afterKills.first);
    // With them a kill leaves nothing: anything left is a named copy, another row's figure.
    if (unnamed && afterKills.first != 0)
        BenchFigure::fail("the drive here made named copies (%d files left), not unnamed files",
                          afterKills.first);
    const double cleanS = timeWrites(clean, writes);
    const double killedS = timeWrites(killed, writes);
    const QPair<int, qint64> afterWrites = leftIn(killed);
    const QString where = QStringLiteral(" (%1, %2 writes of 100 bytes)")
                              .arg(QLatin1String(drive))
                              .arg(writes);
    BenchFigure::print(QStringLiteral("door files left by three killed writers") + where,
                       afterKills.first, "files", BenchFigure::Kind::Other, 0);
    BenchFigure::print(QStringLiteral("writes in a clean folder") + where, cleanS, "s",
                       BenchFigure::Kind::Other, 2);
    BenchFigure::print(QStringLiteral("writes after three killed writers") + where, killedS,
                       "s", BenchFigure::Kind::Other, 2);
    BenchFigure::print(QStringLiteral("cost after killed writers against clean") + where,
                       killedS / cleanS, "x", BenchFigure::Kind::Other, 2);
    BenchFigure::print(QStringLiteral("door files left after the writes") + where,
                       afterWrites.first, "files", BenchFigure::Kind::Other, 0);
    BenchFigure::print(QStringLiteral("their bytes") + where, double(afterWrites.second),
                       "bytes", BenchFigure::Kind::Other, 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        BenchFigure::fail("no scratch folder");
    const int writes = qEnvironmentVariableIsSet("BENCH_WRITES")
                           ? qEnvironmentVariableIntValue("BENCH_WRITES")
                           : 3000;
    run(dir.path(), "unnamed files", true, writes);
    KVFileDoor::setUnnamedMaker(&noUnnamedFiles);
    run(dir.path(), "a drive without unnamed files", false, writes);
    KVFileDoor::setUnnamedMaker(nullptr);
    return 0;
}
