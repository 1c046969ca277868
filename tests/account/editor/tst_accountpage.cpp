/*
 * Checks the account page: which buttons are enabled, what they open and what deleting removes.
 * The tests put a small family of accounts into the database, show the page on the world's users
 * model and select rows by account name. The editor, the delete question and the question on a
 * user switch are replaced by callbacks, so no dialog waits for an answer. Button states are
 * compared as short strings such as "AM-".
 */
#include "AccountEditorFixture.h"

#include "KvTableView.h"
#include "Widget_AccountManagement.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPushButton>

class TestAccountPage : public QObject
{
    Q_OBJECT

    // root > ops (administrator) > op1, op2 (operators); root > solo (operator).
    static void seed(AccountWorld &w)
    {
        const qint64 ops = UsersTestEnv::insertUser("ops", "secret1", 1, w.rootId);
        UsersTestEnv::insertUser("op1", "secret1", 2, ops);
        UsersTestEnv::insertUser("op2", "secret1", 2, ops);
        UsersTestEnv::insertUser("solo", "secret1", 2, w.rootId);
        w.users->reload();
    }

    // The position in users() is also the model row, as the indexes built from it show. An account
    // that is not listed gives -1.
    static int rowOf(AccountWorld &w, const QString &name)
    {
        const QList<KVUser *> users = w.users->users();
        for (int i = 0; i < users.size(); ++i)
            if (users[i]->Name == name)
                return i;
        return -1;
    }

    // Replaces the selection: the old one is cleared, then each name adds its whole row. The
    // indexes come from the users model itself, so the table must show that model directly. An
    // empty list leaves nothing selected.
    static void select(Widget_AccountManagement &page, AccountWorld &w, const QStringList &names)
    {
        QItemSelectionModel *s = page.table()->selectionModel();
        s->clearSelection();
        for (const QString &n : names)
            s->select(w.users->index(rowOf(w, n), 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // One character each for add, modify and delete, with '-' for a disabled button: "A-D" means
    // that only modify is off.
    static QString buttons(Widget_AccountManagement &page)
    {
        return QString("%1%2%3")
            .arg(page.addButton()->isEnabled() ? 'A' : '-')
            .arg(page.modifyButton()->isEnabled() ? 'M' : '-')
            .arg(page.deleteButton()->isEnabled() ? 'D' : '-');
    }

private slots:
    void buttonsFollowTypeAndSelection_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("twoLevels");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QString>("expected");
        QTest::newRow("root, nothing") << "root" << false << QStringList{} << "A--";
        QTest::newRow("root, one other") << "root" << false << QStringList{"ops"} << "AMD";
        QTest::newRow("root, own row") << "root" << false << QStringList{"root"} << "AM-";
        // Nobody may delete his own account, so having it among several rows turns delete off;
        // modify is off too, as it needs exactly one row.
        QTest::newRow("root, own among others")
            << "root" << false << QStringList{"ops", "root"} << "A--";
        QTest::newRow("root, two others") << "root" << false << QStringList{"ops", "op1"}
                                          << "A-D";
        QTest::newRow("root, two levels") << "root" << true << QStringList{"ops"} << "AMD";
        QTest::newRow("admin, child") << "ops" << false << QStringList{"op1"} << "AMD";
        QTest::newRow("admin, own row") << "ops" << false << QStringList{"ops"} << "AM-";
        // Administrators lose the add button with two levels because there is no type left for
        // them to give.
        QTest::newRow("admin, two levels") << "ops" << true << QStringList{"op1"} << "-MD";
        QTest::newRow("operator, own row") << "op1" << false << QStringList{"op1"} << "-M-";
        QTest::newRow("operator, nothing") << "op1" << false << QStringList{} << "---";
    }

    void buttonsFollowTypeAndSelection()
    {
        QFETCH(QString, user);
        QFETCH(bool, twoLevels);
        QFETCH(QStringList, selection);
        QFETCH(QString, expected);
        AccountWorld w;
        seed(w);
        // Set after the world is built, whose constructor switches it off, and before the login
        // and the page that depend on it.
        KVConfig::instance()->m_twoLevelPermission.setBool(twoLevels);
        w.loginAs(user);
        Widget_AccountManagement page(nullptr, w.users.get());
        QCOMPARE(page.addButton()->text(), QString("T771"));
        // Before anything is selected only the add state can differ, so the first letter of the
        // expected text is enough: "AM-" becomes "A--".
        QCOMPARE(buttons(page), expected.left(1) + "--");
        select(page, w, selection);
        QCOMPARE(buttons(page), expected);
        KVConfig::instance()->m_twoLevelPermission.setBool(false);
    }

    void aUserSwitchDisablesAllButAdd()
    {
        AccountWorld w;
        seed(w);
        Widget_AccountManagement page(nullptr, w.users.get());
        select(page, w, {"ops"});
        QCOMPARE(buttons(page), QString("AMD"));
        // Answers the question about switching users with yes, so that login can go through.
        w.users->setSwitchConfirmer([] { return true; });
        QVERIFY(w.users->login("ops", "secret1"));
        // The selected row must no longer count after the switch, though "ops" is still the new
        // user's own account. Add stays on because an administrator may add operators.
        QCOMPARE(buttons(page), QString("A--"));
    }

    void modifyOpensTheEditorForTheSelectedAccount()
    {
        AccountWorld w;
        seed(w);
        Widget_AccountManagement page(nullptr, w.users.get());
        QList<KVUser *> opened;
        // Records the account passed to the editor instead of opening one; null stands for adding.
        page.setEditorOpener([&](KVUser *u, QWidget *) { opened << u; });
        page.modifyAccountResponse(); // nothing selected: nothing
        QVERIFY(opened.isEmpty());
        select(page, w, {"solo"});
        page.modifyButton()->click();
        page.addButton()->click();
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0]->Name, QString("solo"));
        QVERIFY(!opened[1]);
        // Sends the table's signal directly, without a mouse. A double click must open the editor
        // from column 1 too.
        emit page.table()->doubleClicked(w.users->index(rowOf(w, "solo"), 1));
        QCOMPARE(opened.size(), 3);
    }

    void deleteAsksAndRemovesDescendants()
    {
        AccountWorld w;
        seed(w);
        Widget_AccountManagement page(nullptr, w.users.get());
        bool answer = false;
        int asked = 0;
        // Captures by reference, so changing answer below changes the reply of the callback
        // already installed.
        page.setDeleteConfirmer([&](QWidget *) {
            ++asked;
            return answer;
        });
        select(page, w, {"ops"});
        page.deleteButton()->click();
        QCOMPARE(asked, 1);
        // The question was asked and declined, so all five accounts remain, and so does the
        // selection, which the second click uses again.
        QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TUser"), 5);
        answer = true;
        page.deleteButton()->click();
        // Deleting "ops" takes "op1" and "op2" with it: 5 - 3 = 2, leaving root and "solo".
        QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TUser"), 2);
        QCOMPARE(w.users->rowCount(), 2);
        QCOMPARE(rowOf(w, "op1"), -1);
        // Above 0, not merely found: row 0 belongs to the logged-in root.
        QVERIFY(rowOf(w, "solo") > 0);
    }
};

ACCOUNT_TEST_MAIN(TestAccountPage)
#include "tst_accountpage.moc"
