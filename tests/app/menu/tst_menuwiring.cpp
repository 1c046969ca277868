// The main menu's entries in the running client's registrations: switch user needs a second
// user, the settings entry opens the client settings under its own title, and the lock opens
// with the password field ready for typing.
#include "DevicesTestEnv.h"
#include "HashLanguage.h"
#include "ToastTexts.h"

#include "AccountRegistration.h"
#include "KVMainMenu.h"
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
#include <QToolButton>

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
        registerAccountPages();
        Window_Main window;
        window.setAskBeforeClose(false);
        QAction *switchUser = window.mainMenu()->action(KVMainMenu::SwitchUser);
        QVERIFY(switchUser->isEnabled());
        QVERIFY(window.mainMenu()->action(KVMainMenu::LocalSettings)->isEnabled());

        SqlConnection conn;
        QVERIFY(KVUserTable::userCount(conn) <= 1);
        if (KVUserTable::userCount(conn) == 0) {
            KVUser first;
            first.Name = QStringLiteral("first");
            first.Password = QStringLiteral("x");
            first.Type = KVUser::SuperUser;
            QCOMPARE(KVUserTable::addUser(conn, &first), int(KVUserTable::Added));
        }
        switchUser->trigger();
        QVERIFY(toastTexts().contains(QStringLiteral("#1344")));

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
        QCOMPARE(toastTexts().count(QStringLiteral("#1344")), 1);
    }


    // The lock the window opens takes typing in its password field at once.
    void lockOpensWithThePasswordFocused()
    {
        DevicesTestEnv env;
        registerAccountPages();
        Window_Main window;
        window.setAskBeforeClose(false);
        window.show();
        bool opened = false;
        QString focused;
        onNextDialog([&](Dialog_Base *dialog) {
            auto *lock = dialog->findChild<Widget_Account_Lock *>();
            opened = lock;
            // Shown is not yet active: on a busy machine the window system's activation, which
            // hands the focus over, may come a little after the dialog is visible.
            (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000);
            QWidget *focus = QApplication::focusWidget();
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
};

QTEST_MAIN(TstMenuWiring)
#include "tst_menuwiring.moc"
