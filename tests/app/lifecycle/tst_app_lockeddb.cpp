#include "AppStartup.h"
#include "DatabaseFaults.h"
#include "Dialog_Base.h"
#include "UserDataProvisioning.h"

#include "WholeRunFixture.h"

// Start-up meets a database that another process holds: it says so and ends with -1, and the
// file is left exactly as it was.
class TstAppLockedDb : public QObject
{
    Q_OBJECT

private slots:
    void lockedDatabaseEndsStartUp();
    void heldDatabaseIsWaitedForUntilFree();
};

void TstAppLockedDb::lockedDatabaseEndsStartUp()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog));
    const QString dbPath = wholerun::databasePath();
    const QString placed = wholerun::placeDatabase(prog);
    QVERIFY2(placed.isEmpty(), qPrintable(placed));
    const QByteArray before = wholerun::fileBytes(dbPath);
    QVERIFY(!before.isEmpty());

    QStringList notices;
    bool dialogShown = false;
    int code = 99;
    {
        DatabaseLock other(dbPath);
        QVERIFY2(other.take(), qPrintable(other.error()));

        AppStartup startup(wholerun::argc, wholerun::argv, prog);
        startup.setDatabaseBusyLimitMs(300);
        // The operator quits at the first word of the wait.
        startup.setDatabaseWaitRunner([](const QString &) { return false; });
        startup.setNoticeRunner([&](const QString &text) { notices << text; });
        startup.setDialogRunner([&](Dialog_Base &) {
            dialogShown = true;
            return 0;
        });
        QVERIFY(!startup.startUp(&code));
        QCOMPARE(startup.endEarly(code), int(AppStartup::ExitProvisioningFailed));
        other.release();
    }

    QCOMPARE(code, int(AppStartup::ExitProvisioningFailed));
    QVERIFY(!dialogShown);
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains(dbPath) && notices.first().contains("another program"),
             qPrintable(notices.first()));
    QCOMPARE(wholerun::fileBytes(dbPath), before);
}

// Held from before the start: the operator is told while the lock is still held, and start-up
// goes on by itself to the Log In dialog once the other program lets go.
void TstAppLockedDb::heldDatabaseIsWaitedForUntilFree()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog-waits"));
    QVERIFY(wholerun::makeProgramDir(prog));
    const QString dbPath = wholerun::databasePath();
    const QString placed = wholerun::placeDatabase(prog);
    QVERIFY2(placed.isEmpty(), qPrintable(placed));

    QStringList notices;
    QStringList waits;
    bool dialogShown = false;
    int code = 99;
    {
        DatabaseLock other(dbPath);
        QVERIFY2(other.take(), qPrintable(other.error()));
        AppStartup startup(wholerun::argc, wholerun::argv, prog);
        startup.setDatabaseBusyLimitMs(300);
        startup.setNoticeRunner([&](const QString &text) { notices << text; });
        startup.setDatabaseWaitRunner([&](const QString &text) {
            waits << text;
            // The other program lets go at the third word of the wait.
            if (waits.size() == 3)
                other.release();
            return true;
        });
        startup.setDialogRunner([&](Dialog_Base &) {
            dialogShown = true;
            return 0;
        });
        QVERIFY(!startup.startUp(&code));
        startup.endEarly(code);
        // Its lock stood until then: every word of the wait came while it held the database.
        QVERIFY(other.heldUntilReleased());
    }
    QCOMPARE(waits.size(), 3);
    QVERIFY2(waits.first().contains(dbPath), qPrintable(waits.first()));
    QVERIFY(dialogShown);
    QCOMPARE(code, int(AppStartup::ExitNormal));
    for (const QString &notice : notices)
        QVERIFY2(!notice.contains(QStringLiteral("another program")), qPrintable(notice));
}

int main(int argc, char **argv)
{
    return wholerun::runInThrowAwayHome<TstAppLockedDb>(argc, argv);
}

#include "tst_app_lockeddb.moc"
