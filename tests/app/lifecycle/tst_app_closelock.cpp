// The client is ended by SIGTERM while another program holds the database with BEGIN EXCLUSIVE
// and keeps it past the end: closing waits for the lock a few seconds in all, keeps the log
// rows it could not write beside the database, and the next start writes each of them once.
#include "AppStartup.h"
#include "KVLogRecordMakers.h"
#include "KVSystemLog.h"
#include "LogSpillFile.h"
#include "Window_Main.h"

#include "WholeRunFixture.h"

#include <QElapsedTimer>
#include <QTimer>

#include <csignal>

namespace {

QStringList keptComments(const QString &dbPath)
{
    QStringList out;
    for (const QVariantList &row : wholerun::rows(
             dbPath, QStringLiteral("SELECT Comment FROM TSystemLog WHERE Comment LIKE 'kept %'"
                                    " ORDER BY ID")))
        out << row.value(0).toString();
    return out;
}

} // namespace

class TstAppCloseLock : public QObject
{
    Q_OBJECT

private slots:
    void lockHeldThroughTheEnd();
};

void TstAppCloseLock::lockHeldThroughTheEnd()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog, wholerun::autoSuperIni));
    const QString dbPath = wholerun::databasePath();
    const QString spill = LogSpillFile::pathFor(dbPath);
    const QStringList logged{"kept 1", "kept 2", "kept 3"};
    {
        AppStartup startup(wholerun::argc, wholerun::argv, prog);
        startup.setDialogRunner(
            [](Dialog_Base &dialog) { return wholerun::choosePassword(dialog, {}); });
        int code = 99;
        QVERIFY(startup.startUp(&code));
        QVERIFY(Window_Main::instance());

        // Another program takes the database and keeps it until the client has ended.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("holder"));
        holder.setDatabaseName(dbPath);
        QVERIFY(holder.open());
        QSqlQuery q(holder);
        QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        for (const QString &comment : logged)
            KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::DiskSpaceLow), false,
                                              comment);

        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        QElapsedTimer closing;
        closing.start();
        const int loop = QCoreApplication::exec();
        QCOMPARE(startup.shutDown(loop), 0);
        // A figure for the notes, never a pass mark.
        qInfo("seconds to close under the lock: %.1f", double(closing.elapsed()) / 1000.0);
        QVERIFY(!startup.exitRecordConfirmed());

        // The lock was held all the while: nothing of it reached the tables, all of it is kept.
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        q = QSqlQuery();
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    QCOMPARE(keptComments(dbPath), QStringList());
    {
        LogSpillFile::Contents kept = LogSpillFile::read(spill);
        QCOMPARE(kept.damage, QString());
        QStringList comments;
        int exitRows = 0;
        for (const KVLogStruct *r : std::as_const(kept.rows)) {
            comments << r->m_strComment;
            if (const auto *s = qobject_cast<const KVSystemLog *>(r))
                exitRows += s->m_nLogType == KVSystemLog::Logout;
        }
        qDeleteAll(kept.rows);
        for (const QString &comment : logged)
            QVERIFY2(comments.contains(comment), qPrintable(comments.join(", ")));
        QCOMPARE(exitRows, 1);
    }

    // The next start, the database free again: every kept row once, the file gone, and the
    // operator told nothing is waiting.
    {
        AppStartup next(wholerun::argc, wholerun::argv, prog);
        QStringList notices;
        next.setNoticeRunner([&](const QString &text) { notices << text; });
        next.setDialogRunner([](Dialog_Base &) { return -1; }); // the login is refused
        int code = 99;
        QVERIFY(!next.startUp(&code));
        next.endEarly(code);
        QCOMPARE(notices, QStringList());
    }
    QCOMPARE(keptComments(dbPath), logged);
    QVERIFY(!QFileInfo::exists(spill));
    const auto exits = wholerun::rows(
        dbPath, QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE LogType = 2"));
    QCOMPARE(exits.value(0).value(0).toInt(), 1);
}

int main(int argc, char **argv)
{
    return wholerun::runInThrowAwayHome<TstAppCloseLock>(argc, argv);
}

#include "tst_app_closelock.moc"
