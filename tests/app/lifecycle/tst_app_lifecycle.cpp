#include "AppNames.h"
#include "AppStartup.h"
#include "KVConfig.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "StartupLogin.h"
#include "UserSettings.h"
#include "Window_Main.h"

#include "WholeRunFixture.h"

#include <QSlider>

namespace {
// (user, kind) of every system-log row, oldest first.
QList<QPair<qint64, int>> systemLogRows(const QString &dbPath)
{
    QList<QPair<qint64, int>> result;
    const auto found = wholerun::rows(dbPath, QStringLiteral("SELECT UserID, LogType FROM "
                                                            "TSystemLog ORDER BY ID"));
    for (const QVariantList &row : found)
        result.append({row.value(0).toLongLong(), row.value(1).toInt()});
    return result;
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
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog, "[function-customize]\ncompany_name=tarvelon\n"
                                           "version=2.5.1\nLanguageCurrent=1\n"
                                           "auto_create_super=true\n"));

    AppStartup startup(wholerun::argc, wholerun::argv, prog);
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
    return wholerun::runInThrowAwayHome<TstAppLifecycle>(argc, argv);
}

#include "tst_app_lifecycle.moc"
