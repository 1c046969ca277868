#include "MiniDumper.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A real fault, not a raised signal. In sanitized builds the undefined-behaviour checker would
// stop the null store before it faults, so this one function is left out of it.
__attribute__((no_sanitize("undefined"))) void storeThroughNull()
{
    volatile int *p = nullptr;
    *p = 42;
}

// Runs in the child process: installs the writer and dies the requested way.
int crashChild(const QByteArray &how, const QByteArray &folder, const QByteArray &fallback)
{
    MiniDumper::install(true, folder.constData());
    if (!fallback.isEmpty())
        MiniDumper::setFallbackFolder(fallback.constData());
    if (how == "segv-thread") {
        std::thread t(storeThroughNull);
        t.join();
    } else if (how == "abort") {
        std::abort();
    } else if (how == "fpe") {
        std::raise(SIGFPE);
    } else if (how == "size-limit") {
        // A write past the file size limit: refused with EFBIG, the process goes on.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 4;
        const QByteArray path = folder + "/grown";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const QByteArray bytes(8192, 'x');
        const ssize_t first = ::write(fd, bytes.constData(), size_t(bytes.size()));
        const ssize_t second = ::write(fd, bytes.constData(), size_t(bytes.size()));
        const bool refused = first == 4096 && second < 0 && errno == EFBIG;
        ::close(fd);
        return refused ? 0 : 3;
    } else if (how == "two-threads") {
        std::thread a([] { std::raise(SIGSEGV); });
        std::thread b([] { std::raise(SIGBUS); });
        a.join();
        b.join();
    }
    return 0;
}

// Starts this program as a crashing child. Under AddressSanitizer the sanitizer claims the fatal
// signals for its own report; the child leaves them to the crash writer, which is under test.
void startCrashChild(QProcess &child, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        asan += QLatin1Char(':');
    asan += QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0");
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--crash-child"} + args);
}

} // namespace

class TstCrashReport : public QObject
{
    Q_OBJECT

private slots:
    void crashWritesReport_data();
    void crashWritesReport();
    void fileSizeLimitIsARefusalNotADeath();
    void unwritableProgramFolderUsesTheFallback();
    void unwritableFolderStillEndsWithFailure();
    void pathFormat();
};

void TstCrashReport::crashWritesReport_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("signalText");
    QTest::newRow("segfault on a worker thread") << "segv-thread" << "SIGSEGV";
    QTest::newRow("abort on the main thread") << "abort" << "SIGABRT";
    QTest::newRow("arithmetic error") << "fpe" << "SIGFPE";
    QTest::newRow("two threads at once") << "two-threads" << "SIG";
}

void TstCrashReport::crashWritesReport()
{
    QFETCH(QString, how);
    QFETCH(QString, signalText);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QProcess child;
    startCrashChild(child, {how, dir.path()});
    QVERIFY(child.waitForFinished(30000));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() != 0, "a crash must not end with status 0");

    const QStringList dumps = QDir(dir.path()).entryList({QStringLiteral("*.dmp")});
    QCOMPARE(dumps.size(), 1);  // one writer at a time, also with two crashing threads
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QRegularExpression re(
        QStringLiteral("^%1_(\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2})\\.dmp$")
            .arg(QRegularExpression::escape(base)));
    const QRegularExpressionMatch m = re.match(dumps.first());
    QVERIFY2(m.hasMatch(), qPrintable(dumps.first()));
    const QDateTime stamp =
        QDateTime::fromString(m.captured(1), QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    QVERIFY(stamp.isValid());
    QVERIFY(stamp >= before && stamp <= after);

    QFile f(dir.filePath(dumps.first()));
    // The report holds the process's memory: nobody but the owner may read it.
    QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral("signal: ")) && text.contains(signalText),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("backtrace:")));
    // One line tells where the report went.
    const QByteArray err = child.readAllStandardError();
    QVERIFY2(err.contains("crash report written to " + QFile::encodeName(f.fileName()) + "\n"),
             err.constData());
}

// The client ignores the file size signal from its start: a write past a size limit is a
// refusal its writers handle (EFBIG), not the end of the client.
void TstCrashReport::fileSizeLimitIsARefusalNotADeath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    startCrashChild(child, {QStringLiteral("size-limit"), dir.path()});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.dmp")}).isEmpty());
}

void TstCrashReport::unwritableProgramFolderUsesTheFallback()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString readOnly = dir.filePath(QStringLiteral("prog"));
    const QString logs = dir.filePath(QStringLiteral("data/log"));
    QVERIFY(QDir().mkpath(readOnly) && QDir().mkpath(logs));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool rootIgnoresRights = QFileInfo(readOnly).isWritable();
    // Missing behaves as unwritable for anyone, root included.
    const QString program = rootIgnoresRights ? dir.filePath(QStringLiteral("gone")) : readOnly;
    QProcess child;
    startCrashChild(child, {QStringLiteral("abort"), program, logs});
    QVERIFY(child.waitForFinished(30000));
    QVERIFY(child.exitCode() != 0);
    const QStringList dumps = QDir(logs).entryList({QStringLiteral("*.dmp")});
    QCOMPARE(dumps.size(), 1);
    const QByteArray err = child.readAllStandardError();
    QVERIFY2(err.contains("crash report written to "
                          + QFile::encodeName(QDir(logs).filePath(dumps.first()))),
             err.constData());
    QVERIFY(QDir(program).entryList({QStringLiteral("*.dmp")}).isEmpty());
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner);
}

void TstCrashReport::unwritableFolderStillEndsWithFailure()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder"));
    QProcess child;
    startCrashChild(child, {QStringLiteral("abort"), missing});
    QVERIFY(child.waitForFinished(30000));
    QVERIFY(child.exitCode() != 0);
    QVERIFY(child.readAllStandardError().contains("Failed to create the crash report file"));
}

void TstCrashReport::pathFormat()
{
    MiniDumper::install(false, "/tmp/reports");
    char out[512];
    MiniDumper::formatDumpPath(out, sizeof out, 2026, 3, 7, 4, 5, 9);
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QCOMPARE(QString::fromUtf8(out),
             QStringLiteral("/tmp/reports/%1_2026_03_07_04_05_09.dmp").arg(base));
    // A tiny buffer is cut, never overrun.
    char tiny[8];
    std::memset(tiny, 'x', sizeof tiny);
    MiniDumper::formatDumpPath(tiny, sizeof tiny, 2026, 3, 7, 4, 5, 9);
    QCOMPARE(int(std::strlen(tiny)), 7);
}

int main(int argc, char **argv)
{
    if ((argc == 4 || argc == 5) && QByteArray(argv[1]) == "--crash-child")
        return crashChild(argv[2], argv[3], argc == 5 ? QByteArray(argv[4]) : QByteArray());
    QCoreApplication app(argc, argv);
    TstCrashReport t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_crashreport.moc"
