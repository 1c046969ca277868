/*
 * Checks how user actions become rows in the log tables and who may read them back. The log
 * functions take the current user from Model_ServiceLocator and hand entries to KVLogWriter, which
 * holds them until it is flushed or an entry forces a write. The tests then read the tables with
 * plain SQL or through the select functions. They share one database, one small group tree and the
 * current user, so a test that switches users logs user 2 in again at its end.
 */
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLogEntries.h"
#include "KVLogQueries.h"
#include "KVLogStruct.h"
#include "KVLogWriter.h"
#include "KVUser.h"
#include "LogDbFixture.h"
#include "Model_ServiceLocator.h"

#include <QtTest>

class TstLogEntries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void makers_data();
    void makers();
    void logSearchIsWrittenAtOnce();
    void userSwitchNamesTheLeavingUser();
    void queriesSeeWhatTheViewerMay();

private:
    // Entries wait in the writer, so a test must call this before it reads a table. Tests go on
    // logging afterwards, so the writer has to accept entries after wmQuit.
    void flush() { KVLogWriter::instance()->wmQuit(); }

    LogDbFixture m_db;
    KVGroup *m_group = nullptr;
    KVGroupDevice *m_groupDevice = nullptr;
    KVGroupChannel *m_channel = nullptr;
};

static void loginAs(qint64 id, quint8 type = KVUser::Operator)
{
    auto *user = new KVUser;
    user->ID = id;
    user->Type = type;
    Model_ServiceLocator::setCurrentUser(user);
}

void TstLogEntries::initTestCase()
{
    QVERIFY(m_db.setUp());
    m_group = new KVGroup(this);
    // The three IDs differ so that a value stored in the wrong column shows. Makers given only
    // m_channel still log 10 and 20, which they reach through the parents passed here.
    m_group->ID = 10;
    m_groupDevice = new KVGroupDevice(m_group);
    m_groupDevice->ID = 20;
    m_channel = new KVGroupChannel(m_groupDevice);
    m_channel->ID = 30;
    loginAs(2);
}

// QtTest runs this before each data row as well, which is why makers can demand exactly one row in
// its table.
void TstLogEntries::init()
{
    QVERIFY(LogDbFixture::exec("DELETE FROM TSystemLog"));
    QVERIFY(LogDbFixture::exec("DELETE FROM TOperationLog"));
    QVERIFY(LogDbFixture::exec("DELETE FROM TAlarmLog"));
}

void TstLogEntries::makers_data()
{
    QTest::addColumn<int>("which");
    // table|UserID|GroupID|GroupDeviceID|GroupChannelID|LogType|Content
    QTest::addColumn<QString>("expected");
    QTest::newRow("login") << 0 << "TSystemLog|2|||||1|1";
    QTest::newRow("device added") << 1 << "TOperationLog|2||||1|0";
    QTest::newRow("group changed") << 2 << "TOperationLog|2|10|||2|2";
    QTest::newRow("group device added") << 3 << "TOperationLog|2|10|20||12|0";
    QTest::newRow("preview started") << 4 << "TOperationLog|2|10|20|30|3|3";
    QTest::newRow("playback stopped") << 5 << "TOperationLog|2|10|20|30|9|4";
    QTest::newRow("motion alarm") << 6 << "TAlarmLog|2|10|20|30|4|4";
    QTest::newRow("video loss alarm") << 7 << "TAlarmLog|2|10|20|30|3|3";
}

void TstLogEntries::makers()
{
    QFETCH(int, which);
    QFETCH(QString, expected);
    switch (which) {
    case 0: logLogin(); break;
    case 1: logDeviceAdded(QStringLiteral("Gate")); break;
    case 2: logGroupChanged(m_group); break;
    case 3: logGroupDeviceAdded(m_groupDevice); break;
    case 4: logPreviewStarted(m_channel); break;
    case 5: logPlaybackStopped(m_channel); break;
    case 6: logMotionAlarm(m_channel); break;
    case 7: logVideoLossAlarm(m_channel); break;
    }
    flush();
    const QString table = expected.section('|', 0, 0);
    const bool system = table == "TSystemLog";
    SqlConnection conn;
    QSqlQuery q(conn.database());
    QVERIFY(q.exec(system ? QString("SELECT UserID, NULL, NULL, NULL, LogType, Content, HappenTime"
                                    " FROM TSystemLog")
                          : QString("SELECT UserID, GroupID, GroupDeviceID, GroupChannelID,"
                                    " LogType, Content, HappenTime FROM %1").arg(table)));
    QVERIFY(q.next());
    // Six columns are compared as text and NULL becomes an empty field. HappenTime, the seventh,
    // changes from run to run, so only its format is checked.
    QStringList got{table};
    for (int i = 0; i < 6; ++i)
        got << (q.value(i).isNull() ? QString() : q.value(i).toString());
    // For a login the three NULL columns and this extra field make the four empty fields between
    // user 2 and the final 1|1.
    if (system)
        got.insert(2, QString());  // the expected text keeps one layout for all tables
    QCOMPARE(got.join('|'), expected);
    const QDateTime when = QDateTime::fromString(q.value(6).toString(), "yyyy-MM-dd hh:mm:ss");
    QVERIFY(when.isValid());
    QVERIFY(!q.next());
}

void TstLogEntries::logSearchIsWrittenAtOnce()
{
    QSignalSpy done(KVLogWriter::instance(), &KVLogWriter::wrLogComplete);
    // This entry alone would wait. The search entry that follows forces the write and takes the
    // waiting one along, hence one completion signal for two rows.
    logUserAdded();
    logLogSearch();
    QCOMPARE(done.count(), 1);  // the writer still lives on this thread: delivered directly
    QCOMPARE(LogDbFixture::count("SELECT COUNT(*) FROM TOperationLog"), 2);
    // Equal maxima mean the search entry has the highest ID, so the forced write kept the order of
    // logging.
    QCOMPARE(LogDbFixture::count("SELECT MAX(ID) FROM TOperationLog"
                                 " WHERE LogType = 14 AND Content = '5'"),
             LogDbFixture::count("SELECT MAX(ID) FROM TOperationLog"));
}

void TstLogEntries::userSwitchNamesTheLeavingUser()
{
    // Both entries are written by the flush below, when user 4 is current. The logout must still
    // carry user 2, so the ID is fixed when the entry is made and not when it is stored.
    logLogout();
    loginAs(4);
    logLogin();
    flush();
    QCOMPARE(LogDbFixture::count("SELECT UserID FROM TSystemLog WHERE LogType = 2"), 2);
    QCOMPARE(LogDbFixture::count("SELECT UserID FROM TSystemLog WHERE LogType = 1"), 4);
    loginAs(2);
}

void TstLogEntries::queriesSeeWhatTheViewerMay()
{
    // One arg call fills both places of %1: user 3 gets a row at 10:03:00.
    for (int user = 1; user <= 4; ++user)
        QVERIFY(LogDbFixture::exec(QString("INSERT INTO TSystemLog (UserID, HappenTime, LogType,"
                                           " Content, Comment) VALUES (%1, '2026-01-01 10:0%1:00',"
                                           " 1, '1', '')").arg(user).toUtf8().constData()));
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0));
    const QDateTime to(QDate(2026, 1, 2), QTime(0, 0));
    auto usersSeen = [&](const KVUser *user) {
        SqlConnection conn;
        // take hands the rows over to the caller, who has to delete them once the names are
        // copied.
        QList<KVLogStruct *> rows = selectSystemLogs(conn, user, 5, from, to).take();
        QStringList names;
        for (KVLogStruct *r : rows)
            names << r->m_strUserName;
        qDeleteAll(rows);
        return names;
    };
    loginAs(2, KVUser::Administrator);
    // With no user given, the administrator gets two of the four rows. Naming user 4 brings up a
    // row that this wider query left out.
    QCOMPARE(usersSeen(nullptr), (QStringList{"child", "op"}));
    KVUser other;
    other.ID = 4;
    QCOMPARE(usersSeen(&other), QStringList{"other"});
    loginAs(1, KVUser::SuperUser);
    QCOMPARE(usersSeen(nullptr).size(), 4);
    // Without a current user there is no viewer whose rights could be applied, and the result is
    // empty.
    Model_ServiceLocator::setCurrentUser(nullptr);
    QVERIFY(usersSeen(nullptr).isEmpty());
    loginAs(2);

    SqlConnection conn;
    // init emptied TOperationLog and nothing here writes to it, so the query by channel has to
    // succeed with no rows.
    QVERIFY(selectOperationLogs(conn, nullptr, nullptr, nullptr, m_channel, 18, from, to)
                .value()
                .isEmpty());
    QCOMPARE(logLocationLevel(m_group, m_groupDevice, nullptr), 4);
}

QTEST_MAIN(TstLogEntries)
#include "tst_logentries.moc"
