#include "AppStartup.h"
#include "Dialog_Base.h"
#include "UserDataProvisioning.h"

#include "WholeRunFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <unistd.h>

// A database start-up cannot use ends the client with -1, and a desktop user learns why from a
// window, not from an error output no one sees. VEXA_UNREADABLE names what stands in the
// database's place (folder, no-permission), one case a process. A link there is no database
// start-up refuses: it is set aside and a new database made (tst_startupdb).
class TstAppUnreadableDb : public QObject
{
    Q_OBJECT

private slots:
    void refusalIsShownInAWindow();
};

void TstAppUnreadableDb::refusalIsShownInAWindow()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog));
    const QString settings = wholerun::settingsFolder();
    const QString dbPath = wholerun::databasePath();
    QVERIFY(QDir().mkpath(settings));
    const QByteArray kind = qgetenv("VEXA_UNREADABLE");
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(dbPath));
    } else {
        QCOMPARE(kind, QByteArray("no-permission"));
        QVERIFY(copyTemplate(prog + QStringLiteral("/default.db"), dbPath));
        QVERIFY(QFile::setPermissions(dbPath, QFileDevice::Permissions()));
    }

    QStringList shown;
    bool dialogShown = false;
    int code = 99;
    AppStartup startup(wholerun::argc, wholerun::argv, prog);
    // The message box the operator would read is answered here, as a user would close it.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&shown] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->isVisible()) {
                shown << box->text();
                box->accept();
            }
        }
    });
    startup.setDialogRunner([&](Dialog_Base &) {
        dialogShown = true;
        return 0;
    });
    // Start-up builds the application object, so the timer is started from the first event
    // loop that runs: the box's own.
    QMetaObject::invokeMethod(&answer, [&answer] { answer.start(20); }, Qt::QueuedConnection);
    QVERIFY(!startup.startUp(&code));
    QCOMPARE(startup.endEarly(code), int(AppStartup::ExitProvisioningFailed));

    QVERIFY(!dialogShown);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(dbPath), qPrintable(shown.first()));
    QVERIFY2(shown.first().contains(QStringLiteral("cannot be read")), qPrintable(shown.first()));
    // Nothing was created or replaced in the database's place.
    if (kind == "folder")
        QVERIFY(QFileInfo(dbPath).isDir());
    else
        QCOMPARE(int(QFileInfo(dbPath).permissions() & 0x7077), 0); // the "user" bits are root's
}

int main(int argc, char **argv)
{
    return wholerun::runInThrowAwayHome<TstAppUnreadableDb>(argc, argv);
}

#include "tst_app_unreadabledb.moc"
