#include "AppStartup.h"
#include "Dialog_Base.h"
#include "Widget_Account_AddSupper.h"

#include "WholeRunFixture.h"

#include <cstdio>

namespace {
// One program, one answer a run: VEXA_ANSWER is "quit" or "continue", since start-up runs once
// a process.
bool GO_ON = false;
} // namespace

// Start-up meets a database whose users table was renamed. The operator is asked through the
// client's question, not told: "quit" ends start-up before any dialog and leaves the file as it
// was; "continue" recreates the table empty and goes on to the registration of a super user.
// The renamed table and a copy of the file stay in both cases.
class TstAppMissingTables : public QObject
{
    Q_OBJECT

private slots:
    void operatorDecidesOnMissingTable();
};

void TstAppMissingTables::operatorDecidesOnMissingTable()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog));
    const QString settings = wholerun::settingsFolder();
    const QString dbPath = wholerun::databasePath();
    const QString seeded = wholerun::placeDatabase(
        prog, {QStringLiteral("INSERT INTO TUser (Name, Password, Type, LoginTimes) "
                              "VALUES ('boss', 'x', 0, 3)"),
               QStringLiteral("ALTER TABLE TUser RENAME TO TUserRenamed")});
    QVERIFY2(seeded.isEmpty(), qPrintable(seeded));
    const QByteArray damaged = wholerun::fileBytes(dbPath);
    QVERIFY(!damaged.isEmpty());

    QStringList questions;
    QStringList notices;
    QStringList dialogs;
    int code = 99;
    {
        AppStartup startup(wholerun::argc, wholerun::argv, prog);
        startup.setQuestionRunner([&](const QString &text) {
            questions << text;
            return GO_ON;
        });
        startup.setNoticeRunner([&](const QString &text) { notices << text; });
        startup.setDialogRunner([&](Dialog_Base &dialog) {
            dialogs << (dialog.findChild<Widget_Account_AddSupper *>()
                            ? QStringLiteral("registration")
                            : QStringLiteral("other"));
            return 0;
        });
        QVERIFY(!startup.startUp(&code));
        QCOMPARE(startup.endEarly(code), code);
    }

    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().contains(QStringLiteral("TUser")), qPrintable(questions.first()));
    const QStringList copies = QDir(settings).entryList({QStringLiteral("*.missing-tables-*")});
    QCOMPARE(copies.size(), 1);
    const QString kept = QDir(settings).filePath(copies.first());
    QVERIFY2(questions.first().contains(kept), qPrintable(questions.first()));
    QCOMPARE(wholerun::fileBytes(kept), damaged);
    QCOMPARE(notices, QStringList());
    const auto value = [&dbPath](const QString &sql) {
        return wholerun::rows(dbPath, sql).value(0).value(0);
    };
    QCOMPARE(value(QStringLiteral("SELECT group_concat(Name) FROM TUserRenamed")).toString(),
             QStringLiteral("boss"));
    if (GO_ON) {
        // The refused registration ends start-up as any refusal does.
        QCOMPARE(code, int(AppStartup::ExitNormal));
        QCOMPARE(dialogs, QStringList{QStringLiteral("registration")});
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM TUser")).toInt(), 0);
    } else {
        QCOMPARE(code, int(AppStartup::ExitProvisioningFailed));
        QCOMPARE(dialogs, QStringList());
        QCOMPARE(wholerun::fileBytes(dbPath), damaged);
    }
}

int main(int argc, char **argv)
{
    const QByteArray answer = qgetenv("VEXA_ANSWER");
    if (answer != "quit" && answer != "continue") {
        std::fprintf(stderr, "VEXA_ANSWER must be quit or continue\n");
        return 2;
    }
    GO_ON = answer == "continue";
    return wholerun::runInThrowAwayHome<TstAppMissingTables>(argc, argv);
}

#include "tst_app_missingtables.moc"
