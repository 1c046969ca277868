// The client is ended by SIGTERM while another program holds the database with BEGIN EXCLUSIVE
// and keeps it past the end: the end comes within its bound of the signal, keeps the log rows it
// could not write beside the database, and the next start writes each of them once. The same
// bound holds for SIGTERM during a start-up notice while another program holds a write lock.
#include "AppStartup.h"
#include "DatabaseFaults.h"
#include "KVLogRecordMakers.h"
#include "KVSystemLog.h"
#include "LogSpillFile.h"
#include "SqlConnection.h"
#include "Window_Main.h"

#include "WholeRunFixture.h"

#include <QElapsedTimer>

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

// The rows kept beside the database in its spill file, as the next start would read them.
struct SpilledRows
{
    QString damage;
    QStringList comments;
    int exitRows = 0;
};

SpilledRows spilledRows(const QString &spill)
{
    LogSpillFile::Contents kept = LogSpillFile::read(spill);
    SpilledRows out;
    out.damage = kept.damage;
    for (const KVLogStruct *r : std::as_const(kept.rows)) {
        out.comments << r->m_strComment;
        if (const auto *s = qobject_cast<const KVSystemLog *>(r))
            out.exitRows += s->m_nLogType == KVSystemLog::Logout;
    }
    qDeleteAll(kept.rows);
    return out;
}

} // namespace

class TstAppCloseLock : public QObject
{
    Q_OBJECT

private slots:
    void init() { SqlConnection::limitLockWaits(-1); }
    void lockHeldThroughTheEnd();
    void signalDuringANoticeUnderAWriteLock();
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

        // Another program takes the database and keeps it until the client has ended. The
        // client may be writing just then: the take waits for it as the other program would.
        DatabaseLock other(dbPath);
        QVERIFY2(other.take(5000), qPrintable(other.error()));
        for (const QString &comment : logged)
            KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::DiskSpaceLow), false,
                                              comment);

        // The signal comes at once, as from a session manager: whatever the window's first
        // passes wait for on the database then (the wizard's first group) ends with the rest.
        QElapsedTimer closing;
        closing.start();
        std::raise(SIGTERM);
        const int loop = QCoreApplication::exec();
        QCOMPARE(startup.shutDown(loop), 0);
        const qint64 endMs = closing.elapsed();
        qInfo("seconds from SIGTERM to the end under the lock: %.1f", double(endMs) / 1000.0);
        // Generous against a loaded machine: the waits for the lock end 3 s after the signal.
        QVERIFY2(endMs < AppStartup::TerminationEndMs, qPrintable(QString::number(endMs)));
        QVERIFY(!startup.exitRecordConfirmed());

        // The lock was held all the while: nothing of it reached the tables, all of it is kept.
        other.release();
        QVERIFY(other.heldUntilReleased());
    }
    QCOMPARE(keptComments(dbPath), QStringList());
    {
        const SpilledRows kept = spilledRows(spill);
        QCOMPARE(kept.damage, QString());
        for (const QString &comment : logged)
            QVERIFY2(kept.comments.contains(comment), qPrintable(kept.comments.join(", ")));
        QCOMPARE(kept.exitRows, 1);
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

// Rows kept from an earlier session cannot be written at start while another program holds a
// write lock: start-up says so, and SIGTERM comes while the notice is up. The rest of start-up
// (the log purge, the login) waits for the lock no longer than the bound from the signal.
void TstAppCloseLock::signalDuringANoticeUnderAWriteLock()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog-notice"));
    QVERIFY(wholerun::makeProgramDir(prog, wholerun::autoSuperIni));
    const QString dbPath = wholerun::databasePath();
    // A first start makes the database; it ends at its login.
    {
        AppStartup first(wholerun::argc, wholerun::argv, prog);
        first.setDialogRunner([](Dialog_Base &) { return -1; });
        int code = 99;
        QVERIFY(!first.startUp(&code));
        first.endEarly(code);
    }
    QVERIFY(QFileInfo::exists(dbPath));
    const QString spill = LogSpillFile::pathFor(dbPath);
    {
        auto *row = new KVSystemLog(uint8_t(KVSystemLog::DiskSpaceLow));
        row->m_strComment = QStringLiteral("kept at the notice");
        row->m_strHappenTime = QStringLiteral("2026-12-01 10:00:00");
        QString error;
        const bool written = LogSpillFile::write(spill, QUuid::createUuid(), {row}, &error);
        delete row;
        QVERIFY2(written, qPrintable(error));
    }

    DatabaseLock other(dbPath, DatabaseLock::Hold::Write);
    QVERIFY2(other.take(), qPrintable(other.error()));
    QElapsedTimer sinceSignal;
    bool servedDuringNotice = false;
    {
        AppStartup startup(wholerun::argc, wholerun::argv, prog);
        startup.setDialogRunner([](Dialog_Base &) { return -1; });
        startup.setNoticeRunner([&](const QString &) {
            if (sinceSignal.isValid())
                return;
            // The operator reads the notice; the session manager ends the client meanwhile. A
            // notice window stays until the client serves the signal, which closes it: this
            // wait is the client's own, over as soon as the signal is served. Its limit is only
            // the test's, so a signal never served fails below and is never timed as served.
            sinceSignal.start();
            std::raise(SIGTERM);
            servedDuringNotice =
                QTest::qWaitFor([&] { return startup.terminationRequested(); }, 5000);
        });
        int code = 99;
        QVERIFY(!startup.startUp(&code));
        startup.endEarly(code);
    }
    QVERIFY2(sinceSignal.isValid(), "no notice came");
    const qint64 endMs = sinceSignal.elapsed();
    qInfo("seconds from SIGTERM during a start-up notice to the end under a write lock: %.1f",
          double(endMs) / 1000.0);
    QVERIFY2(servedDuringNotice, "the signal was not served while the notice was up");
    other.release();
    QVERIFY(other.heldUntilReleased());
    QVERIFY2(endMs < AppStartup::TerminationEndMs, qPrintable(QString::number(endMs)));
    // The row stays kept for the next start.
    const SpilledRows kept = spilledRows(spill);
    QVERIFY2(kept.comments.contains(QStringLiteral("kept at the notice")),
             qPrintable(kept.comments.join(", ")));
}

int main(int argc, char **argv)
{
    return wholerun::runInThrowAwayHome<TstAppCloseLock>(argc, argv);
}

#include "tst_app_closelock.moc"
