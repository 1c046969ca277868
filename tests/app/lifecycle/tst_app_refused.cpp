#include "AppNames.h"
#include "AppStartup.h"
#include "Dialog_Base.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Login.h"
#include "Window_Main.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
int g_argc = 0;
char **g_argv = nullptr;
QTemporaryDir *g_dir = nullptr;

int count(const QString &dbPath, const QString &sql)
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("probe"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return n;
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
    const QString prog = g_dir->filePath(QStringLiteral("prog"));
    QDir().mkpath(prog + QStringLiteral("/Language"));
    QVERIFY(QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"),
                        prog + QStringLiteral("/default.db")));
    QVERIFY(QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"),
                        prog + QStringLiteral("/Language/ENU.xml")));
    QVERIFY(QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.ini"),
                        prog + QStringLiteral("/default.ini")));

    // The settings folder of this program: organisation "tarvelon", application = file name.
    const QString base = QFileInfo(QString::fromLocal8Bit(g_argv[0])).completeBaseName();
    const QString settings = g_dir->filePath(QStringLiteral("home/.config/tarvelon/")) + base;
    const QString dbPath = settings + QLatin1Char('/') + base.toLower() + QStringLiteral(".db");
    if (WITH_SUPER_USER) {
        QDir().mkpath(settings);
        QVERIFY(QFile::copy(prog + QStringLiteral("/default.db"), dbPath));
        QFile::setPermissions(dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("seed"));
        db.setDatabaseName(dbPath);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO TUser (Name, Password, Type, LoginTimes) "
                                      "VALUES ('boss', 'x', 0, 3)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));

    QString shown;
    AppStartup startup(g_argc, g_argv, prog);
    startup.setDialogRunner([&](Dialog_Base &dialog) {
        if (dialog.findChild<Widget_Account_Login *>())
            shown = QStringLiteral("login");
        else if (dialog.findChild<Widget_Account_AddSupper *>())
            shown = QStringLiteral("registration");
        QMetaObject::invokeMethod(&dialog, "reject", Qt::QueuedConnection);
        return dialog.exec();
    });
    int code = 99;
    QVERIFY(!startup.startUp(&code));
    QCOMPARE(code, 0);
    QCOMPARE(shown, WITH_SUPER_USER ? QStringLiteral("login") : QStringLiteral("registration"));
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
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home/.config")).toLocal8Bit());
    QDir().mkpath(dir.filePath(QStringLiteral("home")));
    g_argc = argc;
    g_argv = argv;
    TstAppRefused t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_app_refused.moc"
