/*
 * Seeds a log database in a temporary directory, lets a separate client process purge it under
 * shifted wall clocks, and compares the row counts that process prints. Parent and child share
 * only the directory, so each purge judges its clock by what earlier ones stored there. One test
 * launches a new child per offset; the other keeps one child and changes the offset through a file
 * between purges.
 */
#include "KVLogStruct.h"
#include "KVSystemLog.h"
#include "LogDbFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Log retention in a process of its own under libfaketime: the wall clock faked ahead, the boot
// clock the machine's own (FAKETIME_DONT_FAKE_MONOTONIC keeps CLOCK_BOOTTIME real), over
// several starts and in a running client. 29 rows the real clock keeps with 7 days kept.
class TstLogClockFaketime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startsAheadWithinOneBoot();
    void runningClientMovedAhead();

private:
    static QString library();
    QProcessEnvironment environment() const;
    int start(const QString &fake);

    LogDbFixture m_db;
    QTemporaryDir m_dir;
};

QString TstLogClockFaketime::library()
{
    for (const char *path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/faketime/libfaketime.so.1"}) {
        if (QFileInfo::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    }
    return QString();
}

void TstLogClockFaketime::initTestCase()
{
    // A skip here skips every test function, so the later code can take the library path as found.
    if (library().isEmpty())
        QSKIP("libfaketime is not installed (Debian package faketime)");
    QVERIFY(m_dir.isValid());
    QVERIFY(m_db.setUp(m_dir.path()));
}

void TstLogClockFaketime::init()
{
    // Emptying TLogState too makes the first purge of each test start with no trusted moment left
    // by the test before.
    for (const char *table : {"TSystemLog", "TAlarmLog", "TOperationLog", "TLogState"})
        QVERIFY(LogDbFixture::exec(QByteArray("DELETE FROM ") + table));
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 29; ++i) {
        KVSystemLog r{uint8_t(KVSystemLog::Login)};
        r.m_nUserID = 1;
        // The oldest row is 28 * 290 + 1 minutes old, or 5 days 15 h 21 min, so seven kept days
        // cover it at whatever hour the test runs.
        r.m_strHappenTime = KVLogStruct::happenTimeText(now.addSecs(-60 - qint64(i) * 290 * 60));
        r.m_strComment = QStringLiteral("week");
        QVERIFY(!r.write().isValid());
    }
    SqlConnection::closeThreadConnection();
}

QProcessEnvironment TstLogClockFaketime::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // Without this libfaketime may go on using an offset it has cached, and a purge could miss the
    // one just written to the file.
    env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    return env;
}

// One start with the wall clock faked by `fake` (empty: the real one); the rows left.
int TstLogClockFaketime::start(const QString &fake)
{
    QProcess child;
    QProcessEnvironment env = environment();
    if (!fake.isEmpty()) {
        env.insert(QStringLiteral("LD_PRELOAD"), library());
        env.insert(QStringLiteral("FAKETIME"), fake);
    }
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(LOGCLOCK_CHILD), {QStringLiteral("start"), m_dir.path()});
    // Every failure becomes -1, which can't match the expected 29; "rows 29" gives 29 from its
    // sixth character on.
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return -1;
    const QByteArray out = child.readAllStandardOutput().trimmed();
    return out.startsWith("rows ") ? out.mid(5).toInt() : -1;
}

void TstLogClockFaketime::startsAheadWithinOneBoot()
{
    // The start on the real clock must come first: it stores the moment that the shifted starts
    // are measured against.
    QList<int> left{start(QString())};
    for (const char *fake : {"+3d", "+6d", "+12d", "+18d"})
        left << start(QString::fromLatin1(fake));
    qInfo() << "rows left of 29 at starts real, +3, +6, +12, +18 days:" << left;
    QCOMPARE(left, QList<int>({29, 29, 29, 29, 29}));
}

void TstLogClockFaketime::runningClientMovedAhead()
{
    const QString fakeFile = m_dir.filePath(QStringLiteral("faketime"));
    auto setFake = [&](const char *text) {
        QFile f(fakeFile);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) > 0;
    };
    // The file has to exist before the child starts, as its clock is read from there from the
    // beginning.
    QVERIFY(setFake("+0d\n"));
    QProcess child;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LD_PRELOAD"), library());
    env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), fakeFile);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(LOGCLOCK_CHILD), {QStringLiteral("run"), m_dir.path()});
    QVERIFY(child.waitForStarted(60000));
    QList<int> left;
    for (const char *fake : {"+0d\n", "+6d\n", "+12d\n"}) {
        QVERIFY(setFake(fake));
        child.write("purge\n");
        // Waits for a whole line, so the offset changes only after the previous purge has
        // reported. On a timeout or an exited child the line is empty and the check below fails.
        while (!child.canReadLine() && child.waitForReadyRead(120000)) {
        }
        const QByteArray line = child.readLine().trimmed();
        QVERIFY2(line.startsWith("rows "), line.constData());
        left << line.mid(5).toInt();
    }
    // End of input ends the child's read loop, and it exits normally.
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(60000));
    qInfo() << "rows left of 29 in a running client at +0, +6, +12 days:" << left;
    QCOMPARE(left, QList<int>({29, 29, 29}));
}

QTEST_GUILESS_MAIN(TstLogClockFaketime)
#include "tst_logclockfaketime.moc"
