#include "DatabaseFaults.h"
#include "KVLogWriter.h"
#include "KVSystemLog.h"
#include "LanguageTable.h"
#include "LogDbFixture.h"
#include "ReadOnlyFile.h"
#include "ScratchMount.h"

#include <QtTest>

namespace {

KVSystemLog *row(const QString &comment)
{
    auto *r = new KVSystemLog(uint8_t(KVSystemLog::Login));
    r->m_nUserID = 1;
    r->m_strHappenTime = QStringLiteral("2026-01-01 10:00:00");
    r->m_strComment = comment;
    return r;
}

QStringList storedComments()
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    QStringList out;
    if (!q.exec(QStringLiteral("SELECT Comment FROM TSystemLog ORDER BY ID")))
        return {QStringLiteral("<unreadable>")};
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// Log rows the database or its disk refuses stay with the writer and reach the table, in the
// order they were made, once it accepts them again; the operator is told once per refusal.
class TstLogRowsKept : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml")); }
    void init();
    void cleanup();

    void lockedDatabaseKeepsRows();
    void fullDiskKeepsRows();
    void readOnlyDatabaseKeepsRows();
    void databaseMadeReadOnlyUnderTheWriter();
    void vanishedDatabaseKeepsRows();
    void keptRowsAreBounded();

private:
    // Hands rows to the writer and runs one pass on its thread.
    void logAndPass(const QStringList &comments);
    void pass();
    int queued();

    QThread *m_thread = nullptr;
    KVLogWriter *m_writer = nullptr;
    std::unique_ptr<QSignalSpy> m_told;
};

void TstLogRowsKept::init()
{
    // A refused pass must not make the test wait the client's 5 s.
    SqlConnection::setBusyTimeout(200);
    m_thread = new QThread;
    m_writer = new KVLogWriter;
    m_told = std::make_unique<QSignalSpy>(m_writer, &KVLogWriter::rowsRefused);
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    m_writer->moveToThread(m_thread);
    m_thread->start();
}

void TstLogRowsKept::cleanup()
{
    m_told.reset();
    QMetaObject::invokeMethod(m_writer, [] { SqlConnection::closeThreadConnection(); },
                              Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    SqlConnection::closeThreadConnection();
    SqlConnection::setBusyTimeout(5000);
}

void TstLogRowsKept::logAndPass(const QStringList &comments)
{
    for (const QString &c : comments)
        QMetaObject::invokeMethod(m_writer, "writeLogs", Q_ARG(KVLogStruct *, row(c)));
    pass();
}

void TstLogRowsKept::pass()
{
    QMetaObject::invokeMethod(m_writer, "wmQuit", Qt::BlockingQueuedConnection);
}

int TstLogRowsKept::queued()
{
    int n = -1;
    QMetaObject::invokeMethod(m_writer, [&] { n = m_writer->queuedCount(); },
                              Qt::BlockingQueuedConnection);
    return n;
}

void TstLogRowsKept::lockedDatabaseKeepsRows()
{
    LogDbFixture db;
    QVERIFY(db.setUp());
    logAndPass({"before"});
    QCOMPARE(storedComments(), QStringList{"before"});
    {
        DatabaseLock other(userDatabaseFileName());
        QVERIFY2(other.take(), qPrintable(other.error()));
        logAndPass({"a", "b"});
        QCOMPARE(queued(), 2);
        logAndPass({"c"});
        QCOMPARE(queued(), 3);
        QVERIFY(m_writer->isRefused());
    }
    pass();
    QCOMPARE(storedComments(), (QStringList{"before", "a", "b", "c"}));
    QCOMPARE(queued(), 0);
    // Two refused passes, one notice, naming what refused.
    QCOMPARE(m_told->count(), 1);
    QVERIFY(m_told->at(0).at(0).toString().contains(getText(4682)));
}

void TstLogRowsKept::fullDiskKeepsRows()
{
    ScratchMount disk(2 * 1024 * 1024);
    if (!disk.ok())
        QSKIP(qPrintable(disk.why()));
    LogDbFixture db;
    QVERIFY(db.setUp(disk.path()));
    logAndPass({"before"});
    QVERIFY(disk.fill());
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << QStringLiteral("full %1 ").arg(i).repeated(20);
    logAndPass(many);
    QCOMPARE(queued(), many.size());
    QCOMPARE(storedComments(), QStringList{"before"});
    QCOMPARE(m_told->count(), 1);
    QVERIFY(m_told->at(0).at(0).toString().contains(getText(4684)));

    disk.unfill();
    pass();
    QCOMPARE(queued(), 0);
    QCOMPARE(storedComments(), QStringList{"before"} + many);
}

void TstLogRowsKept::readOnlyDatabaseKeepsRows()
{
    ScratchMount disk(2 * 1024 * 1024);
    if (!disk.ok())
        QSKIP(qPrintable(disk.why()));
    LogDbFixture db;
    QVERIFY(db.setUp(disk.path()));
    // No connection may hold the file open for writing while the disk turns read-only.
    SqlConnection::closeThreadConnection();
    QVERIFY(disk.setReadOnly(true));
    logAndPass({"a", "b"});
    QCOMPARE(queued(), 2);
    QCOMPARE(m_told->count(), 1);
    QVERIFY(m_told->at(0).at(0).toString().contains(getText(4683)));

    QVERIFY(disk.setReadOnly(false));
    pass();
    QCOMPARE(queued(), 0);
    QCOMPARE(storedComments(), (QStringList{"a", "b"}));
}

void TstLogRowsKept::databaseMadeReadOnlyUnderTheWriter()
{
    LogDbFixture db;
    QVERIFY(db.setUp());
    // The writer holds the file open for writing when another program makes it read-only:
    // its rows still fit in the journal, and the commit is what fails.
    logAndPass({"before"});
    {
        ImmutableFile readOnly(userDatabaseFileName());
        if (!readOnly.ok())
            QSKIP(qPrintable(readOnly.why()));
        logAndPass({"a", "b"});
        QCOMPARE(queued(), 2);
        logAndPass({"c"});
        QCOMPARE(queued(), 3);
        // The notice names what refused, not the retry that followed it.
        QCOMPARE(m_told->count(), 1);
        const QString told = m_told->at(0).at(0).toString();
        QVERIFY2(told.contains(getText(4683)), qPrintable(told));
    }
    pass();
    QCOMPARE(queued(), 0);
    QCOMPARE(storedComments(), (QStringList{"before", "a", "b", "c"}));
}

void TstLogRowsKept::vanishedDatabaseKeepsRows()
{
    LogDbFixture db;
    QVERIFY(db.setUp());
    logAndPass({"before"});
    // The writer holds the file open; its folder goes.
    const QString folder = QFileInfo(userDatabaseFileName()).absolutePath();
    SqlConnection::closeThreadConnection();
    QVERIFY(QDir(folder).removeRecursively());
    logAndPass({"a", "b"});
    QCOMPARE(queued(), 2);
    QCOMPARE(m_told->count(), 1);
    QVERIFY(m_told->at(0).at(0).toString().contains(getText(4685)));

    // The database comes back (a restore): the rows kept go into it.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), userDatabaseFileName()));
    QVERIFY(LogDbFixture::exec("INSERT INTO TUser (ID, Name, Type) VALUES (1, 'admin', 0)"));
    pass();
    QCOMPARE(queued(), 0);
    QCOMPARE(storedComments(), (QStringList{"a", "b"}));
}

void TstLogRowsKept::keptRowsAreBounded()
{
    LogDbFixture db;
    QVERIFY(db.setUp());
    QSignalSpy dropped(m_writer, &KVLogWriter::rowsDropped);
    DatabaseLock other(userDatabaseFileName());
    QVERIFY2(other.take(), qPrintable(other.error()));
    QStringList rows;
    for (int i = 0; i < KVLogWriter::kMaxKeptRows + 10; ++i)
        rows << QString::number(i);
    logAndPass(rows);
    QCOMPARE(queued(), KVLogWriter::kMaxKeptRows);
    logAndPass({"one more"});
    QCOMPARE(queued(), KVLogWriter::kMaxKeptRows);
    QCOMPARE(dropped.count(), 1);
}

QTEST_GUILESS_MAIN(TstLogRowsKept)
#include "tst_logrowskept.moc"
