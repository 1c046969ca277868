#include "AppNames.h"
#include "AppStartup.h"
#include "KVConfig.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "StartupLogin.h"
#include "UserSettings.h"
#include "Window_Main.h"
#include "Dialog_Base.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupsModel.h"
#include "KVLogWriter.h"
#include "KVPasswordHash.h"
#include "KVSimFleet.h"
#include "Widget_Account_NewPassword.h"

#include "WholeRunFixture.h"

#include <QSettings>
#include <QSlider>
#include <QThread>
#include <QStyle>
#include <QTimer>

#include <csignal>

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
// automatic super user: a password chosen before the main window, a tree edited, and the end
// asked for by SIGTERM (a session logout) while an installer waits.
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
                                           "auto_create_super=true\n"
                                           "[installation]\ndefault_super_password=pivra\n"));

    AppStartup startup(wholerun::argc, wholerun::argv, prog);
    // The end waits a few seconds for the exit row, against a stuck log writer; on a loaded
    // machine a pass of the writer can take longer, and the row is what this test checks.
    startup.setExitRecordTimeoutMs(120000);
    QStringList asked;
    startup.setDialogRunner([&](Dialog_Base &dialog) {
        const bool password = dialog.findChild<Widget_Account_NewPassword *>();
        asked << (password ? QStringLiteral("password") : QStringLiteral("other"));
        // The registered tree the devices model will load: two groups, one simulated device.
        return wholerun::choosePassword(
            dialog, {QStringLiteral("INSERT INTO TDevice (Name, Address, Port, User, Password, "
                                    "ChannelNum) VALUES ('Shop DVR 4', '192.168.77.11', 7070, "
                                    "'admin', 'admin123', 4)"),
                     QStringLiteral("INSERT INTO TGroup (Name, OrderNum) VALUES ('first', 0)"),
                     QStringLiteral("INSERT INTO TGroup (Name, OrderNum) VALUES ('second', 1)"),
                     QStringLiteral("INSERT INTO TGroupDevice (Name, DeviceID, GroupID, "
                                    "OrderNum) VALUES ('Shop DVR 4', 1, 1, 0)")});
    });
    int code = 99;
    QVERIFY(startup.startUp(&code));
    QCOMPARE(asked, QStringList{"password"});

    Window_Main *window = Window_Main::instance();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->objectName(), QStringLiteral("mainwindow"));
    QCOMPARE(window->windowTitle(), appName());
    // The window's border from the first start on, not only once a restored session styled
    // the window before start-up renamed it.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QImage look = window->grab().toImage();
    QCOMPARE(look.pixelColor(0, look.height() / 2), QColor(7, 29, 54));
    QCOMPARE(look.pixelColor(look.width() / 2, 0), QColor(7, 29, 54));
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
    QVERIFY(KVPasswordHash::isHashed(user->Password));
    QVERIFY(KVPasswordHash::verify(QStringLiteral("chosen-1"), user->Password));
    const qint64 userId = user->ID;
    const QString dbPath = userDatabaseFileName();
    QVERIFY(QFileInfo::exists(dbPath));
    // The built-in passwords stay in the program folder.
    QVERIFY(!QFile(userSettingsFileName()).open(QIODevice::ReadOnly)
            || !QSettings(userSettingsFileName(), QSettings::IniFormat)
                    .childGroups()
                    .contains(QStringLiteral("installation")));

    // The device comes online; the operator drags the second group above the first.
    KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel();
    QVERIFY(devices);
    QCOMPARE(devices->rowCount(), 1);
    QTRY_COMPARE(devices->deviceAt(0)->status(), int(KVDevice::LoggedIn));
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    QCOMPARE(groups->rowCount(), 2);
    QCOMPARE(groups->moveItem(groups->index(1, 0), groups->index(0, 0), true), 1);
    QCOMPARE(groups->groups().first()->Name, QStringLiteral("second"));

    // An installer is waiting (it fails its check, so only the copies are made).
    const QString installer = wholerun::dir->filePath(QStringLiteral("setup.run"));
    QFile(installer).open(QIODevice::WriteOnly);
    KVConfig::instance()->m_installerUrl = QStringLiteral("file://") + installer;
    const QString backupDb =
        QDir(KVConfig::instance()->backupDir()).filePath(QFileInfo(dbPath).fileName());

    // The session ends: SIGTERM, no question asked.
    const int stopsBefore = KVSimFleet::instance()->calls(QStringLiteral("ConnectionStop")).size();
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    const int loop = QCoreApplication::exec();
    QCOMPARE(loop, 0);
    QVERIFY(startup.terminationRequested());
    QCOMPARE(startup.shutDown(loop), 0);

    // Everything is gone, the device was logged out, and the exit row was stored before the end.
    QVERIFY(!Window_Main::instance());
    QVERIFY(!Model_ServiceLocator::getUsersModel());
    QVERIFY(!QCoreApplication::instance());
    QVERIFY(getText(884).isEmpty());
    QVERIFY(KVSimFleet::instance()->calls(QStringLiteral("ConnectionStop")).size()
            > stopsBefore);
    QVERIFY(!KVSimFleet::instance()->calls(QStringLiteral("Release")).isEmpty());
    const auto rows = systemLogRows(dbPath);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last(), qMakePair(userId, 2));
    QVERIFY(startup.exitRecordConfirmed());
    // No worker thread is left to meet the end of the process: the writer was brought back
    // to this thread once its own had ended.
    QCOMPARE(KVLogWriter::instance()->thread(), QThread::currentThread());
    // The copy made for the installer already holds this session's order of the groups.
    const auto order = wholerun::rows(
        backupDb, QStringLiteral("SELECT Name FROM TGroup ORDER BY OrderNum, ID"));
    QCOMPARE(order.size(), 2);
    QCOMPARE(order.at(0).value(0).toString(), QStringLiteral("second"));
}

int main(int argc, char **argv)
{
    return wholerun::runInThrowAwayHome<TstAppLifecycle>(argc, argv);
}

#include "tst_app_lifecycle.moc"
