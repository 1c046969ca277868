// The main menu's entries in the running client's registrations: switch user needs a second
// user, the settings entry opens the client settings under its own title, and the lock opens
// with the password field ready for typing.
#include "DatabaseFaults.h"
#include "DevicesTestEnv.h"
#include "HashLanguage.h"
#include "MenuTestAccounts.h"
#include "ToastLog.h"

#include "AccountRegistration.h"
#include "KVPageRegistry.h"
#include "KVToolButton.h"
#include "KVUsersModel.h"
#include "PageRegistrations.h"
#include "ToolButton.h"
#include "TabBar.h"
#include "Widget_Account_Login.h"
#include "Widget_ControlPanel.h"
#include "KVMainMenu.h"
#include "KvComboBox.h"
#include "KVUserTable.h"
#include "SqlConnection.h"
#include "Widget_Account_Lock.h"
#include "Widget_TitleBar.h"
#include "Widget_Popup.h"
#include "Window_Main.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
QStringList tabNames(const Window_Main &window)
{
    QStringList names;
    for (int i = 0; i < window.tabBar()->count(); ++i)
        names << window.tabBar()->pageAt(i)->objectName();
    return names;
}
} // namespace

class TstMenuWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        HashLanguage::load();
    }

    void switchUserNeedsASecondUser()
    {
        DevicesTestEnv env;
        ToastLog toasts;
        registerAccountPages();
        Window_Main window;
        window.setAskBeforeClose(false);
        QAction *switchUser = window.mainMenu()->action(KVMainMenu::SwitchUser);
        QVERIFY(switchUser->isEnabled());
        QVERIFY(window.mainMenu()->action(KVMainMenu::LocalSettings)->isEnabled());

        SqlConnection conn;
        QVERIFY(KVUserTable::userCount(conn).value() <= 1);
        if (KVUserTable::userCount(conn).value() == 0) {
            KVUser first;
            first.Name = QStringLiteral("first");
            first.Password = QStringLiteral("x");
            first.Type = KVUser::SuperUser;
            QCOMPARE(KVUserTable::addUser(conn, &first), int(KVUserTable::Added));
        }
        switchUser->trigger();
        QVERIFY(toasts.texts().contains(QStringLiteral("#1344")));

        KVUser second;
        second.Name = QStringLiteral("second");
        second.Password = QStringLiteral("x");
        second.Type = KVUser::Operator;
        second.ParentUserID =
            DevicesTestEnv::scalar(QStringLiteral("SELECT MIN(ID) FROM TUser")).toLongLong();
        QCOMPARE(KVUserTable::addUser(conn, &second), int(KVUserTable::Added));
        QString title;
        onNextDialog([&title](Dialog_Base *dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        });
        switchUser->trigger();
        QCOMPARE(title, QStringLiteral("#1329"));
        QCOMPARE(toasts.texts().count(QStringLiteral("#1344")), 1);
    }


    // The accounts could not be counted (another program held the database): the switch is
    // offered all the same, never refused as if there were only one account.
    void unreadUserCountStillOffersTheSwitch()
    {
        ShortBusyTime shortWait;
        DevicesTestEnv env;
        ToastLog toasts;
        registerAccountPages();
        Window_Main window;
        window.setAskBeforeClose(false);
        QString title;
        onNextDialog([&title](Dialog_Base *dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        });
        {
            DatabaseLock other(userDatabaseFileName());
            QVERIFY2(other.take(), qPrintable(other.error()));
            window.mainMenu()->action(KVMainMenu::SwitchUser)->trigger();
        }
        QCOMPARE(title, QStringLiteral("#1329"));
        QVERIFY(!toasts.texts().contains(QStringLiteral("#1344")));
    }

    // The lock the window opens takes typing in its password field at once.
    void lockOpensWithThePasswordFocused()
    {
        DevicesTestEnv env;
        registerAccountPages();
        Window_Main window;
        window.setAskBeforeClose(false);
        window.show();
        // The window's own activation must not arrive after the lock's and take the focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        bool opened = false;
        QString focused;
        onNextDialog([&](Dialog_Base *dialog) {
            auto *lock = dialog->findChild<Widget_Account_Lock *>();
            opened = lock;
            // Shown comes before active: the focus is read once the lock is the active window.
            const bool active = QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); });
            QWidget *focus = active ? QApplication::focusWidget() : nullptr;
            focused = !focus ? QStringLiteral("nothing")
                             : focus == (lock ? lock->passwordEdit() : nullptr)
                                 ? QStringLiteral("password")
                                 : focus->objectName();
            dialog->setRefuseClose(false);
            dialog->reject();
        });
        window.titleBar()->lockButton()->click();
        QVERIFY(opened);
        QCOMPARE(focused, QStringLiteral("password"));
    }

    // An operator without the log right takes over from the super user: the log tab with the
    // super user's rows closes, its tile is disabled with the reason, and the command says so.
    void switchUserClosesTheTabsTheNewUserMayNotSee()
    {
        DevicesTestEnv env;
        ToastLog toasts;
        registerAccountPages();
        registerPages();
        const qint64 boss = MenuTestAccounts::add(QStringLiteral("boss"),
                                                  QStringLiteral("secret1"), KVUser::SuperUser);
        QVERIFY(boss >= 0);
        QVERIFY(MenuTestAccounts::add(QStringLiteral("watcher"), QStringLiteral("secret2"),
                                      KVUser::Operator, boss)
                >= 0);
        KVUsersModel *users = Model_ServiceLocator::getUsersModel();
        QVERIFY(users && users->login(QStringLiteral("boss"), QStringLiteral("secret1")));
        Window_Main window;
        window.setAskBeforeClose(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        KVToolButton *logTile = window.controlPanel()->tile(Widget_ControlPanel::TileLog);
        QVERIFY(logTile->button()->isVisible() && logTile->isEnabled());
        QTest::mouseClick(logTile->button(), Qt::LeftButton);
        QVERIFY(tabNames(window).contains(QStringLiteral("log")));

        bool switched = false;
        onNextDialog([&switched](Dialog_Base *dialog) {
            auto *login = contentOf<Widget_Account_Login>(dialog);
            QVERIFY(login);
            login->userNameBox()->setCurrentText(QStringLiteral("watcher"));
            login->passwordEdit()->setText(QStringLiteral("secret2"));
            QVERIFY(login->loginButton()->isVisible());
            QTest::mouseClick(login->loginButton(), Qt::LeftButton);
            switched = true;
        });
        window.mainMenu()->action(KVMainMenu::SwitchUser)->trigger();
        QTRY_VERIFY(switched);
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QStringLiteral("watcher"));
        QVERIFY(!tabNames(window).contains(QStringLiteral("log")));
        for (QWidget *page : std::as_const(window.pageList))
            QVERIFY(page->objectName() != QLatin1String("log"));
        QVERIFY(!logTile->isEnabled());
        // The reason: no right, and which one.
        QCOMPARE(logTile->toolTip(), QStringLiteral("#1482 #4732"));
        // Pages the operator may see stay usable.
        QVERIFY(window.controlPanel()->tile(Widget_ControlPanel::TileFile)->isEnabled());
        QVERIFY(!window.openPage(KVPageKind::Log));
        QTRY_VERIFY(toasts.texts().contains(QStringLiteral("#1482 #4732")));

        // Back to the super user: the tile comes back.
        QVERIFY(users->login(QStringLiteral("boss"), QStringLiteral("secret1")));
        QVERIFY(logTile->isEnabled());
        QVERIFY(window.openPage(KVPageKind::Log));
        KVPageRegistry::reset();
    }
};

QTEST_MAIN(TstMenuWiring)
#include "tst_menuwiring.moc"
