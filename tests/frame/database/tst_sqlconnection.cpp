/*
 * Runs SqlConnection and the helpers built on it against real SQLite files. Before each test, init
 * points the user settings at a new folder and copies the template database there, so a test
 * starts without rows left by another. The tests then open holders on the test thread and, through
 * short-lived worker threads, on second connections, and compare what each side can see, lock or
 * commit. The busy timeout, the settings root and the thread's connection outlive a single holder,
 * which is why they are set again between tests.
 */
#include "AppNames.h"
#include "PreparedStatements.h"
#include "SqlConnection.h"
#include "SqlFailure.h"
#include "TableColumn.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"
#include "VexaLog.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QSqlError>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Counts through a holder on the calling thread, so uncommitted rows of that thread's connection
// are included. A failed statement gives -1, which can't be mistaken for an empty table.
int countRows(const QString &table)
{
    SqlConnection c;
    if (!c.query().exec(QStringLiteral("SELECT count(*) FROM ") + table) || !c.query().next())
        return -1;
    return c.query().value(0).toInt();
}

// Runs `work` on a thread of its own (with its own connection) and returns its result.
template<typename F>
auto onOtherThread(F work)
{
    // The value-initialised result needs a return type that can be default-constructed and
    // assigned. The worker writes it and the caller reads it after wait(), so no lock is needed.
    decltype(work()) result{};
    QThread *t = QThread::create([&] { result = work(); });
    t->start();
    // The caller is blocked here, so a transaction it holds can't end while `work` runs: a lock
    // conflict inside `work` lasts until its busy timeout.
    t->wait();
    delete t;
    return result;
}

// Filled by captureDebug without a lock; the tests clear it just before they install the handler.
QStringList g_debugLines;
// Takes messages of every type, not just debug ones, and passes none on. The previous handler must
// be back before a check that may fail, or the failing test would return with this one still
// installed.
void captureDebug(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_debugLines.append(msg);
}

} // namespace

class tst_SqlConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void holdersOnOneThreadShareTheConnection();
    void foreignKeysAreOn();
    void threadsHaveTheirOwnConnections();
    void beginWaitsForAnotherThreadsTransaction();
    void beginFailsWhenTheOtherDoesNotFinishInTime();
    void nestedTransactionsJoinTheOuterOne();
    void failedStatementsDoNotUndoTheGoodOnes();
    void nameById();
    void ensureColumnAddsAMissingColumnOnce();
    void openFileSwitchesTheThreadsConnection();
    void aStatementThatMetALockIsPreparedAgain();
    void unopenableDatabase_data();
    void unopenableDatabase();

private:
    QTemporaryDir m_tmp;
    // Raised by init before each test and each data row, giving folders r1, r2 and so on, so no
    // two runs share a database file.
    int m_round = 0;
};

void tst_SqlConnection::initTestCase()
{
    // The cases below watch for the connection's debug lines, which are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("vexa.frame.debug=true"));
    QVERIFY(m_tmp.isValid());
    initAppNames(QStringLiteral("/opt/x/vexa"), QStringLiteral(VEXA_PROGRAM_DIR));
    companyName() = QStringLiteral("tarvelon");
}

void tst_SqlConnection::init()
{
    // A fresh user database from the template for every test.
    SqlConnection::closeThreadConnection();
    // The timeout is static and tests change it to values from 50 to 60000 ms; without this reset
    // the next test would inherit the last one.
    SqlConnection::setBusyTimeout(5000);
    setUserSettingsRoot(m_tmp.filePath(QStringLiteral("r%1").arg(++m_round)));
    const QString db = userDatabaseFileName();
    QVERIFY(QDir().mkpath(QFileInfo(db).absolutePath()));
    QVERIFY(copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db));
}

void tst_SqlConnection::cleanup()
{
    SqlConnection::closeThreadConnection();
}

void tst_SqlConnection::holdersOnOneThreadShareTheConnection()
{
    SqlConnection first;
    QVERIFY(first.isOpen());
    QVERIFY(first.beginTransaction());
    QVERIFY(first.query().exec("INSERT INTO TGroup (Name, OrderNum) VALUES ('g', 0)"));
    {
        // Uncommitted, yet visible: only the same connection sees it.
        SqlConnection second;
        QVERIFY(second.query().exec("SELECT count(*) FROM TGroup"));
        QVERIFY(second.query().next());
        QCOMPARE(second.query().value(0).toInt(), 1);
    }
    // A second connection may read while the transaction is open, but gets the last committed
    // state: 0 rows now, 1 after the commit.
    QCOMPARE(onOtherThread([] { return countRows("TGroup"); }), 0);
    QVERIFY(first.commit());
    QCOMPARE(onOtherThread([] { return countRows("TGroup"); }), 1);
}

void tst_SqlConnection::foreignKeysAreOn()
{
    SqlConnection c;
    QSqlQuery &q = c.query();
    QVERIFY(q.exec("INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'g', 0)"));
    QVERIFY(q.exec("INSERT INTO TDevice (ID, Name) VALUES (1, 'd')"));
    QVERIFY(q.exec("INSERT INTO TGroupDevice (ID, Name, DeviceID, GroupID) "
                   "VALUES (1, 'd', 1, 1)"));
    // Device 1 exists and group 99 does not, so the group reference alone is what gets refused.
    // SQLite checks foreign keys per connection, and only when told to.
    QVERIFY(!q.exec("INSERT INTO TGroupDevice (Name, DeviceID, GroupID) VALUES ('x', 1, 99)"));
    QVERIFY(q.exec("DELETE FROM TGroup WHERE ID = 1"));
    // The link row was never deleted directly; it goes with its group, which also depends on
    // foreign keys being on.
    QCOMPARE(countRows("TGroupDevice"), 0);
}

void tst_SqlConnection::threadsHaveTheirOwnConnections()
{
    SqlConnection mine;
    QVERIFY(mine.beginTransaction());
    // Another thread's holder cannot see this thread's open transaction and cannot join it.
    SqlConnection::setBusyTimeout(50);
    const bool otherBegan = onOtherThread([] {
        SqlConnection other;
        const bool began = other.beginTransaction();
        // Should the begin succeed unexpectedly, the transaction is ended here rather than left
        // open on the worker's connection.
        if (began)
            other.commit();
        return began;
    });
    QVERIFY(!otherBegan);
    QVERIFY(mine.commit());
}

void tst_SqlConnection::beginWaitsForAnotherThreadsTransaction()
{
    SqlConnection::setBusyTimeout(60000); // generous: a loaded machine must not fail the wait
    SqlConnection mine;
    QVERIFY(mine.beginTransaction());
    QVERIFY(mine.query().exec("INSERT INTO TGroup (Name, OrderNum) VALUES ('first', 0)"));

    // Released just before the other thread begins, so the commit below can't come long before the
    // attempt. Whether the begin has already blocked by then doesn't matter: the counts are the
    // same either way.
    QSemaphore aboutToBegin;
    bool began = false;
    // Stays -1 if the thread never gets its transaction, which differs from any real count.
    int seen = -1;
    QThread *t = QThread::create([&] {
        SqlConnection other;
        aboutToBegin.release();
        began = other.beginTransaction();
        if (began) {
            // The wait ended with this thread holding the lock, after the first commit.
            seen = countRows("TGroup");
            other.query().exec("INSERT INTO TGroup (Name, OrderNum) VALUES ('second', 1)");
            other.commit();
        }
    });
    t->start();
    aboutToBegin.acquire();
    // The commit has to come before the wait: the other thread can't get the lock while this
    // transaction is open.
    QVERIFY(mine.commit());
    QVERIFY(t->wait(30000));
    delete t;
    QVERIFY(began);
    QCOMPARE(seen, 1);
    // Both rows are there: 'first' from this thread and 'second', added once the lock had passed
    // over.
    QCOMPARE(countRows("TGroup"), 2);
}

void tst_SqlConnection::beginFailsWhenTheOtherDoesNotFinishInTime()
{
    SqlConnection mine;
    QVERIFY(mine.beginTransaction());
    SqlConnection::setBusyTimeout(100);
    // Has to be registered before the message is logged. QtTest also fails the test if the message
    // never comes, so this checks the logging as well.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^BEGIN IMMEDIATE failed"));
    const bool began = onOtherThread([] {
        SqlConnection other;
        return other.beginTransaction();
    });
    QVERIFY(!began);
    QVERIFY(mine.commit());
}

// SQLite has no nested BEGIN, so the inner one fails and began() is false. The inner object then
// owns no transaction: its insert runs inside the outer one, and its destructor leaves that open.
void tst_SqlConnection::nestedTransactionsJoinTheOuterOne()
{
    {
        SqlTransaction outer;
        QVERIFY(outer.began());
        outer.query().exec("INSERT INTO TGroup (Name, OrderNum) VALUES ('outer', 0)");
        {
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^BEGIN IMMEDIATE failed"));
            SqlTransaction inner;
            QVERIFY(!inner.began());
            inner.query().exec("INSERT INTO TGroup (Name, OrderNum) VALUES ('inner', 1)");
        }
        // The inner scope ended nothing: the rows are still uncommitted.
        QCOMPARE(onOtherThread([] { return countRows("TGroup"); }), 0);
    }
    // The end of the outer scope committed both rows, 'outer' and 'inner'.
    QCOMPARE(onOtherThread([] { return countRows("TGroup"); }), 2);
}

// In SQLite a constraint or syntax error undoes the failing statement and leaves the transaction
// open, so the end of the scope still commits 'kept'.
void tst_SqlConnection::failedStatementsDoNotUndoTheGoodOnes()
{
    {
        SqlTransaction tr;
        QVERIFY(tr.began());
        QSqlQuery &q = tr.query();
        QVERIFY(q.exec("INSERT INTO TGroup (Name, OrderNum) VALUES ('kept', 0)"));
        QVERIFY(!q.exec("INSERT INTO TGroupDevice (Name, GroupID) VALUES ('orphan', 42)"));
        QVERIFY(!q.exec("INSERT INTO NoSuchTable VALUES (1)"));
    }
    QCOMPARE(onOtherThread([] { return countRows("TGroup"); }), 1);
    QCOMPARE(countRows("TGroupDevice"), 0);

    // Writers that need all-or-nothing roll back themselves.
    SqlConnection c;
    QVERIFY(c.beginTransaction());
    QVERIFY(c.query().exec("INSERT INTO TGroup (Name, OrderNum) VALUES ('undone', 1)"));
    // Drops 'undone', so the count stays at the 1 row committed above.
    c.rollback();
    QCOMPARE(countRows("TGroup"), 1);
}

void tst_SqlConnection::nameById()
{
    SqlConnection c;
    QSqlQuery &q = c.query();
    q.prepare("INSERT INTO TUser (Name, Password, Type) VALUES (?, '', 0)");
    // Holds both kinds of quote, so a name pasted into SQL text or escaped twice would not come
    // back equal.
    q.addBindValue(QStringLiteral("O'Brien \"admin\""));
    QVERIFY(q.exec());
    const qint64 id = q.lastInsertId().toLongLong();
    QCOMPARE(c.nameById("TUser", id), QStringLiteral("O'Brien \"admin\""));

    g_debugLines.clear();
    // ignoreMessage can demand a message but not its absence, so the lines are captured and
    // compared with an empty list.
    QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const QString missing = c.nameById("TUser", id + 1000);
    qInstallMessageHandler(previous);
    QCOMPARE(missing, QString());
    QCOMPARE(g_debugLines, QStringList());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a table name"));
    // A table name can't be bound as a value, so it is checked before use. The count below shows
    // that TUser still stands with its one row.
    QCOMPARE(c.nameById("TUser; DROP TABLE TUser", id), QString());
    QCOMPARE(countRows("TUser"), 1);
}

// A table of an earlier release gains the column with its declared default on existing rows;
// the next check finds it; a check that cannot alter says so in the log and reports it.
void tst_SqlConnection::ensureColumnAddsAMissingColumnOnce()
{
    SqlConnection c;
    QVERIFY(c.query().exec("CREATE TABLE TOld (ID INTEGER PRIMARY KEY)"));
    QVERIFY(c.query().exec("INSERT INTO TOld (ID) VALUES (1)"));
    const auto ensure = [&c](const char *table) {
        return ensureColumn(c, QLatin1String(table), QStringLiteral("Kind"),
                            QStringLiteral("INTEGER DEFAULT 7"), lcFrame, "old table:");
    };
    QCOMPARE(ensure("TOld"), ColumnCheck::Added);
    // The row was inserted before the column existed, so the 7 can only come from the declared
    // default.
    QVERIFY(c.query().exec("SELECT Kind FROM TOld WHERE ID = 1") && c.query().next());
    QCOMPARE(c.query().value(0).toInt(), 7);
    QCOMPARE(ensure("TOld"), ColumnCheck::Present);

    g_debugLines.clear();
    QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const ColumnCheck missing = ensure("TMissing");
    qInstallMessageHandler(previous);
    QCOMPARE(missing, ColumnCheck::Failed);
    QCOMPARE(g_debugLines.size(), 1);
    QVERIFY2(g_debugLines.at(0).startsWith("old table:"), qPrintable(g_debugLines.at(0)));
}

void tst_SqlConnection::openFileSwitchesTheThreadsConnection()
{
    const QString other = m_tmp.filePath(QStringLiteral("other%1.db").arg(m_round));
    QVERIFY(copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), other));
    {
        SqlConnection c;
        QVERIFY(c.query().exec("INSERT INTO TGroup (Name, OrderNum) VALUES ('user db', 0)"));
        // Switches the connection of the whole thread, not just this holder: the next scope makes
        // a new holder without naming a file and still works in the other database.
        QVERIFY(c.openFile(other));
    }
    {
        SqlConnection c;
        QVERIFY(c.query().exec("INSERT INTO TDevice (Name) VALUES ('imported')"));
        QCOMPARE(countRows("TGroup"), 0);
        // Foreign keys stay on after the switch.
        QVERIFY(!c.query().exec("INSERT INTO TGroupDevice (Name, GroupID) VALUES ('x', 9)"));
    }
    // Other threads keep the user database.
    QCOMPARE(onOtherThread([] { return countRows("TGroup"); }), 1);
    {
        SqlConnection c;
        QVERIFY(c.openFile(userDatabaseFileName()));
    }
    QCOMPARE(countRows("TGroup"), 1);
    // The 'imported' device went into the other file, so the user database has none.
    QCOMPARE(countRows("TDevice"), 0);
}

void tst_SqlConnection::aStatementThatMetALockIsPreparedAgain()
{
    // Another program holds the database while this connection reads the schema for the first
    // time: the prepare fails. The statement must be prepared again afterwards, not run as the
    // failed one ("Parameter count mismatch", the rows of a whole pass lost).
    SqlConnection::setBusyTimeout(100);
    // A named connection outside SqlConnection plays the other program, so its lock conflicts with
    // the thread's own connection.
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("holder"));
    holder.setDatabaseName(userDatabaseFileName());
    QVERIFY(holder.open());
    // BEGIN IMMEDIATE would still let others read; the exclusive lock keeps readers out too, so
    // even the schema read of a prepare fails.
    QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    const QString sql = QStringLiteral("INSERT INTO TGroup (Name, OrderNum) VALUES (?, ?)");
    {
        SqlConnection conn;
        PreparedStatements statements(conn);
        QSqlError error;
        statements.prepared(sql, &error);
        QCOMPARE(sqlFailureOf(error), SqlFailure::Busy);
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
        // The same text is asked for again on purpose, as a kept failed statement would be found
        // under it. The error object is reused too, so success has to reset it to NoError.
        QSqlQuery &q = statements.prepared(sql, &error);
        QCOMPARE(error.type(), QSqlError::NoError);
        q.bindValue(0, QStringLiteral("after the lock"));
        q.bindValue(1, 1);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    holder.close();
    // Qt wants no QSqlDatabase object left on a connection when it is removed, so the handle is
    // emptied first.
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

void tst_SqlConnection::unopenableDatabase_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("no folder") << false;
    // The telling row: SQLite by default creates a missing file when its folder exists, whereas
    // without a folder it can't.
    QTest::newRow("no file") << true;
}

void tst_SqlConnection::unopenableDatabase()
{
    QFETCH(bool, folderExists);
    // Closed before the root changes, so that the holder below has to open the new path, where no
    // template was copied.
    SqlConnection::closeThreadConnection();
    setUserSettingsRoot(m_tmp.filePath(QStringLiteral("unprovisioned%1").arg(m_round)));
    const QString db = userDatabaseFileName();
    if (folderExists)
        QVERIFY(QDir().mkpath(QFileInfo(db).absolutePath()));
    // Statements fail and nothing crashes; above all no empty database appears that would later
    // pass for a provisioned one.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^str ="));
    // Opening the connection logs these lines, so both are registered before the holder is made.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^database cannot be opened"));
    SqlConnection c;
    QVERIFY(!c.isOpen());
    QVERIFY(!c.query().exec("SELECT 1"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^BEGIN IMMEDIATE failed"));
    QVERIFY(!c.beginTransaction());
    QVERIFY(!QFile::exists(db));
    // Switching to an absent file has to fail in the same way, without creating it.
    QVERIFY(!c.openFile(m_tmp.filePath(QStringLiteral("absent-import.db"))));
    QVERIFY(!QFile::exists(m_tmp.filePath(QStringLiteral("absent-import.db"))));
}

QTEST_GUILESS_MAIN(tst_SqlConnection)
#include "tst_sqlconnection.moc"
