#include "AppNames.h"
#include "AppStartup.h"
#include "KVConfig.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "StartupLogin.h"
#include "UserSettings.h"
#include "Window_Main.h"

#include <QSlider>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
int g_argc = 0;
char **g_argv = nullptr;
QTemporaryDir *g_dir = nullptr;

QList<QPair<qint64, int>> systemLogRows(const QString &dbPath)
{
    QList<QPair<qint64, int>> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("probe"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT UserID, LogType FROM TSystemLog ORDER BY ID"), db);
            while (q.next())
                rows.append({q.value(0).toLongLong(), q.value(1).toInt()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return rows;
}
} // namespace

// The whole life of the client in this process, as a new user on a new installation with the
// automatic super user: up to the main window, then closed, then the ordered end.
class TstAppLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void startsShowsTheMainWindowAndEndsInOrder();
};

void TstAppLifecycle::startsShowsTheMainWindowAndEndsInOrder()
{
    const QString prog = g_dir->filePath(QStringLiteral("prog"));
    QDir().mkpath(prog + QStringLiteral("/Language"));
    QVERIFY(QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"),
                        prog + QStringLiteral("/default.db")));
    QVERIFY(QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"),
                        prog + QStringLiteral("/Language/ENU.xml")));
    {
        QFile ini(prog + QStringLiteral("/default.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[function-customize]\ncompany_name=tarvelon\nversion=2.5.1\n"
                  "LanguageCurrent=1\nauto_create_super=true\n");
    }

    AppStartup startup(g_argc, g_argv, prog);
    int code = 99;
    QVERIFY(startup.startUp(&code));

    Window_Main *window = Window_Main::instance();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->objectName(), QStringLiteral("mainwindow"));
    QCOMPARE(window->windowTitle(), appName());
    QCOMPARE(KVConfig::instance()->m_version, QStringLiteral("2.5.1"));
    // Under the style sheet, sliders still jump with any button.
    QSlider slider;
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons, nullptr,
                                              &slider),
             int(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton));
    QVERIFY(!qApp->styleSheet().isEmpty());
    QVERIFY(!QPixmap(iconPath(QStringLiteral("Start"))).isNull());
    QVERIFY(!getText(884).isEmpty());
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    QVERIFY(user);
    QCOMPARE(user->Name, QStringLiteral("admin"));
    QVERIFY(StartupLogin::isFirstSuperLogin(user));
    const qint64 userId = user->ID;
    QVERIFY(Model_ServiceLocator::getDevicesModel());
    const QString dbPath = userDatabaseFileName();
    QVERIFY(QFileInfo::exists(dbPath));

    // The operator closes the window (the question is answered by skipping it).
    window->setAskBeforeClose(false);
    QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    const int loop = QCoreApplication::exec();
    QCOMPARE(loop, 0);
    QCOMPARE(startup.shutDown(loop), 0);

    // Everything is gone, and the exit row was stored before the end.
    QVERIFY(!Window_Main::instance());
    QVERIFY(!Model_ServiceLocator::getUsersModel());
    QVERIFY(!QCoreApplication::instance());
    QVERIFY(getText(884).isEmpty());
    const auto rows = systemLogRows(dbPath);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last(), qMakePair(userId, 2));
}

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    g_dir = &dir;
    // A throw-away home for the settings, the database and the data folder.
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home/.config")).toLocal8Bit());
    QDir().mkpath(dir.filePath(QStringLiteral("home")));
    g_argc = argc;
    g_argv = argv;
    TstAppLifecycle t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_app_lifecycle.moc"
