#include "AppNames.h"
#include "AppStartup.h"
#include "Dialog_Base.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "UserDataProvisioning.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Login.h"
#include "Window_Main.h"

#include "WholeRunFixture.h"

#include <QLoggingCategory>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
int count(const QString &dbPath, const QString &sql)
{
    return wholerun::rows(dbPath, sql).value(0).value(0, -1).toInt();
}

// One program, one case a run: VEXA_REFUSAL names it (login, registration, corrupt-database,
// signal, signal-at-start), since start-up runs once a process.
bool WITH_SUPER_USER = false;
bool CORRUPT_DATABASE = false;
bool BY_SIGNAL = false;
bool SIGNAL_AT_START = false;

// What "kill <pid>" does the moment the single-instance socket answers, while the application
// object is still being made: before there is an event loop to serve the signal.
QtMessageHandler g_previousHandler = nullptr;
void signalWhenListening(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    static bool sent = false;
    if (!sent && text.contains(QLatin1String("single instance: listening"))) {
        sent = true;
        std::raise(SIGTERM);
    }
    g_previousHandler(type, context, text);
}
} // namespace

// The operator says no at the first dialog of start-up: the client ends with 0 before any main
// window, and leaves no user, no session and no exit row behind.
class TstAppRefused : public QObject
{
    Q_OBJECT

private slots:
    void refusalEndsCleanlyWithZero();
};

void TstAppRefused::refusalEndsCleanlyWithZero()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog));

    const QString settings = wholerun::settingsFolder();
    const QString dbPath = wholerun::databasePath();
    if (WITH_SUPER_USER) {
        const QString seeded = wholerun::placeDatabase(
            prog, {QStringLiteral("INSERT INTO TUser (Name, Password, Type, LoginTimes) "
                                  "VALUES ('boss', 'x', 0, 3)")});
        QVERIFY2(seeded.isEmpty(), qPrintable(seeded));
    }
    if (CORRUPT_DATABASE) {
        QDir().mkpath(settings);
        QFile junk(dbPath);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
    }

    QString shown;
    QStringList notices;
    AppStartup startup(wholerun::argc, wholerun::argv, prog);
    startup.setNoticeRunner([&](const QString &text) {
        notices << (shown.isEmpty() ? QString() : shown) + text;
    });
    startup.setDialogRunner([&](Dialog_Base &dialog) {
        if (dialog.findChild<Widget_Account_Login *>())
            shown = QStringLiteral("login");
        else if (dialog.findChild<Widget_Account_AddSupper *>())
            shown = QStringLiteral("registration");
        if (BY_SIGNAL) {
            // What a session logout or "kill <pid>" does while the dialog is open.
            QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        } else {
            QMetaObject::invokeMethod(&dialog, "reject", Qt::QueuedConnection);
        }
        return dialog.exec();
    });
    if (SIGNAL_AT_START) {
        QLoggingCategory::setFilterRules(QStringLiteral("vexa.app.debug=true"));
        g_previousHandler = qInstallMessageHandler(&signalWhenListening);
    }
    int code = 99;
    QVERIFY(!startup.startUp(&code));
    QCOMPARE(code, 0);
    if (SIGNAL_AT_START) {
        // The first dialog is refused unseen, and the start ends as for a signal at it.
        QVERIFY(shown.isEmpty());
        QCOMPARE(startup.endEarly(code), 0);
        QVERIFY(!Window_Main::instance());
        QCOMPARE(count(dbPath, QStringLiteral("SELECT COUNT(*) FROM TUser")), 1);
        return;
    }
    QCOMPARE(shown, WITH_SUPER_USER ? QStringLiteral("login") : QStringLiteral("registration"));
    QCOMPARE(startup.terminationRequested(), bool(BY_SIGNAL));
    if (CORRUPT_DATABASE) {
        // Announced before the registration, naming where the damaged file was kept.
        const QStringList kept = QDir(settings).entryList({QStringLiteral("*.damaged-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QDir(settings).filePath(kept.first())),
                 qPrintable(notices.first()));
    } else {
        QVERIFY(notices.isEmpty());
    }
    QVERIFY(!getText(884).isEmpty());
    QCOMPARE(startup.endEarly(code), 0);

    QVERIFY(!Window_Main::instance());
    QVERIFY(!Model_ServiceLocator::getCurrentUser());
    QVERIFY(!QCoreApplication::instance());
    QVERIFY(getText(884).isEmpty());
    QCOMPARE(count(dbPath, QStringLiteral("SELECT COUNT(*) FROM TUser")),
             WITH_SUPER_USER ? 1 : 0);
    QCOMPARE(count(dbPath, QStringLiteral("SELECT COUNT(*) FROM TSystemLog")), 0);
}

int main(int argc, char **argv)
{
    const QByteArray refusal = qgetenv("VEXA_REFUSAL");
    SIGNAL_AT_START = refusal == "signal-at-start";
    WITH_SUPER_USER = refusal == "login" || refusal == "signal" || SIGNAL_AT_START;
    CORRUPT_DATABASE = refusal == "corrupt-database";
    BY_SIGNAL = refusal == "signal";
    if (!WITH_SUPER_USER && !CORRUPT_DATABASE && refusal != "registration") {
        std::fprintf(stderr, "VEXA_REFUSAL must name login, registration, corrupt-database, "
                             "signal or signal-at-start\n");
        return 2;
    }
    return wholerun::runInThrowAwayHome<TstAppRefused>(argc, argv);
}

#include "tst_app_refused.moc"
