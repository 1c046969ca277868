/*
 * Drives the login, lock, new-password and first-super-user forms, both bare and framed in
 * Dialog_Base, against a fresh database. A test fills the fields and clicks or presses Enter; the
 * form then either emits doneRequest, which the frame returns from exec() as 1 for success or -1
 * for cancel, or stays open with a hint at the refused field. The outcome is checked in the
 * signal, the hint, the TUser table, the current user and the stored auto-login settings. The
 * model is created before the forms that use it, and init() resets the shared configuration
 * between tests.
 */
#include "UsersTestEnv.h"

#include "Dialog_Base.h"
#include "FieldHint.h"
#include "KVConfig.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "ValueInput.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Lock.h"
#include "Widget_Account_Login.h"
#include "Widget_Account_NewPassword.h"
#include "KvComboBox.h"
#include "WidgetGeometry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

using namespace UsersTestEnv;

// Expected hints are given as text numbers and looked up with getText(), so the tests do not
// depend on the wording. Functions ending in _data supply the rows, and the function of the same
// name runs once for each row.
class TestAccountDialogs : public QObject
{
    Q_OBJECT

private:
    KVConfig *config() { return KVConfig::instance(); }

    // Adds root and then its child "op". The order is needed because op's ParentUserID is taken
    // from root->ID, which has to be known by then. A failing QCOMPARE leaves this helper but not
    // the test that called it.
    void addUsers(KVUsersModel &model)
    {
        auto *root = new KVUser;
        root->Name = "root";
        root->Password = "rootpass";
        root->Type = KVUser::SuperUser;
        QCOMPARE(model.addUser(root), 0);
        auto *op = new KVUser;
        op->Name = "op";
        op->Password = "secret1";
        op->ParentUserID = root->ID;
        QCOMPARE(model.addUser(op), 0);
        // Gives "op" a last login while root has none, so "op" heads the list in the login form
        // and is the name shown at first.
        exec("UPDATE TUser SET LastLoginTime = '2026-01-01 08:00:00' WHERE Name = 'op'");
    }

    // Records what doneRequest delivered. The start value -99 differs from the results 1 and -1
    // that the tests expect, so a signal that did not come cannot pass for one that did.
    struct Done
    {
        int result = -99;
        QObject *object = nullptr;
        int count = 0;
    };

    // Connects through the base class, so the same helper serves each of the forms. The lambda
    // keeps the bare pointer, so the Done object must stay in place while the form can still emit.
    template<class W>
    void watch(W *w, Done *done)
    {
        connect(w, &Widget_DialogBase::doneRequest, this, [done](ResultType r, QObject *o) {
            done->result = r;
            done->object = o;
            ++done->count;
        });
    }

private slots:
    // Qt Test calls this before each test function and each data row. The settings live in a
    // shared instance, so a token, a stored name or an edition left by an earlier test would
    // otherwise change what the next form shows. This is also why the tests here need not set the
    // edition back.
    void init()
    {
        QVERIFY(freshDatabase());
        config()->m_autoCreateSuper.setBool(false);
        config()->m_autoLoginUserName.setString(QString());
        config()->m_autoLoginToken.setString(QString());
        config()->m_autoLogin.setBool(false);
        config()->setEdition("tarvelon", "1.0.0", false);
    }

    void loginListsNamesByLastLogin()
    {
        KVUsersModel model;
        addUsers(model);
        Widget_Account_Login w(nullptr, &model);
        QCOMPARE(w.userNameBox()->count(), 2);
        QCOMPARE(w.userNameBox()->itemText(0), QString("op"));
        QCOMPARE(w.userNameBox()->currentText(), QString("op"));
        QVERIFY(w.userNameBox()->isEditable());
        QCOMPARE(w.passwordEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(w.passwordEdit()->text().isEmpty());
        QCOMPARE(w.size(), QSize(340, 195));

        // A switch of user leaves the logged-in name out of the list.
        QVERIFY(model.login("op", "secret1"));
        // This second form is built after the login, so it sees "op" as the current user and has
        // root alone to offer.
        Widget_Account_Login switching(nullptr, &model);
        QCOMPARE(switching.userNameBox()->count(), 1);
        QCOMPARE(switching.userNameBox()->itemText(0), QString("root"));
    }

    // The form itself refuses an empty or short entry and leaves the text in the field; a password
    // the model refuses is cleared. Five characters are one too few. Six spaces are long enough
    // and are not trimmed, so they get as far as a wrong password.
    void loginRefusals_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("hint");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("empty") << "" << 823 << false;
        QTest::newRow("five characters") << "abcde" << 822 << false;
        QTest::newRow("six spaces reach the model") << "      " << 825 << true;
        QTest::newRow("wrong password") << "wrongpw" << 825 << true;
    }

    void loginRefusals()
    {
        QFETCH(QString, password);
        QFETCH(int, hint);
        QFETCH(bool, cleared);
        KVUsersModel model;
        addUsers(model);
        Widget_Account_Login w(nullptr, &model);
        Done done;
        watch(&w, &done);
        w.userNameBox()->setCurrentText("op");
        w.passwordEdit()->setText(password);
        w.loginButton()->click();
        // A refusal does not close the form: no doneRequest may arrive.
        QCOMPARE(done.count, 0);
        QCOMPARE(w.lastHint(), getText(hint));
        QVERIFY(!w.lastHint().isEmpty());
        // The refusal is written in the form at the password field, not in a passing tool tip.
        const FieldHint *shown = w.findChild<FieldHint *>();
        QVERIFY(shown);
        QCOMPARE(shown->text(), getText(hint));
        QCOMPARE(shown->field(), w.passwordEdit());
        QVERIFY(w.rect().contains(shown->geometry()));
        // The "empty" row expects an empty field although its cleared flag is false, as nothing
        // was typed there to begin with.
        QCOMPARE(w.passwordEdit()->text().isEmpty(), cleared || password.isEmpty());
        QVERIFY(Model_ServiceLocator::getCurrentUser() == nullptr);
        // A refused attempt does not count as a login.
        QCOMPARE(scalar("SELECT LoginTimes FROM TUser WHERE Name = 'op'").toInt(), 0);
        // What is typed next replaces the refused password, which the operator cannot see.
        QTest::keyClicks(w.passwordEdit(), "z");
        // For the row "abcde" the field still held its text, so a plain append would give
        // "abcdez"; "z" alone shows that the old text was replaced.
        QCOMPARE(w.passwordEdit()->text(), QString("z"));
    }

    // Three logins on one model, each starting from what the one before left behind: root without
    // the tick, root with it, then "op" without it. The blocks end each form before the next is
    // built.
    void loginAcceptsAndStoresAutoLogin()
    {
        KVUsersModel model;
        addUsers(model);
        // A name is stored beforehand so that the first login has something to clear.
        config()->m_autoLoginUserName.setString("someone");
        {
            Widget_Account_Login w(nullptr, &model);
            Done done;
            watch(&w, &done);
            w.userNameBox()->setCurrentText("root");
            w.passwordEdit()->setText("rootpass");
            w.loginButton()->click();
            QCOMPARE(done.count, 1);
            QCOMPARE(done.result, 1);
            // A login hands over no object, unlike the registration, whose result is the new
            // KVUser.
            QVERIFY(done.object == nullptr);
            QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QString("root"));
            // No tick: a stored auto-login user is cleared.
            QCOMPARE(config()->m_autoLoginUserName.stringValue(), QString());
        }
        {
            // Logging in again as the same user, with the tick, through Enter.
            Widget_Account_Login w(nullptr, &model);
            Done done;
            watch(&w, &done);
            w.userNameBox()->setCurrentText("root");
            w.passwordEdit()->setText("rootpass");
            w.autoLoginBox()->setChecked(true);
            // The key goes to the form itself, not to a field or a button.
            QTest::keyClick(&w, Qt::Key_Return);
            QCOMPARE(done.count, 1);
            QCOMPARE(done.result, 1);
            QCOMPARE(config()->m_autoLoginUserName.stringValue(), QString("root"));
            // The count is 2 because the first block's login as root is included.
            QCOMPARE(scalar("SELECT LoginTimes FROM TUser WHERE Name = 'root'").toInt(), 2);
            QVERIFY(config()->m_autoLogin.boolValue());
            const QString token = config()->m_autoLoginToken.stringValue();
            // The configuration keeps the token itself while the user table keeps a hash of it, so
            // the two are matched with verify() and not compared as strings.
            QCOMPARE(token.size(), 32);
            QVERIFY(KVPasswordHash::verify(
                token, scalar("SELECT AutoLoginToken FROM TUser WHERE Name = 'root'").toString()));
        }
        {
            // Another user without the tick withdraws the first one's token everywhere.
            Widget_Account_Login w(nullptr, &model);
            w.userNameBox()->setCurrentText("op");
            w.passwordEdit()->setText("secret1");
            w.loginButton()->click();
            QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QString("op"));
            QVERIFY(!config()->m_autoLogin.boolValue());
            QCOMPARE(config()->m_autoLoginToken.stringValue(), QString());
            // Counts accounts that still hold a token, whoever they belong to. In SQL a NULL token
            // does not satisfy the comparison either, so it counts as withdrawn.
            QCOMPARE(scalar("SELECT COUNT(*) FROM TUser WHERE AutoLoginToken <> ''").toInt(), 0);
        }
    }

    void enterInEitherFieldLogsIn_data()
    {
        QTest::addColumn<int>("field"); // 0 user name, 1 password
        QTest::newRow("user name") << 0;
        QTest::newRow("password") << 1;
    }

    void enterInEitherFieldLogsIn()
    {
        QFETCH(int, field);
        KVUsersModel model;
        addUsers(model);
        Widget_Account_Login w(nullptr, &model);
        Done done;
        watch(&w, &done);
        w.userNameBox()->setCurrentText("op");
        w.passwordEdit()->setText("secret1");
        // The name box is an editable combo box, so a key typed there arrives at its inner line
        // edit.
        QWidget *target = field == 0 ? static_cast<QWidget *>(w.userNameBox()->lineEdit())
                                     : w.passwordEdit();
        QTest::keyClick(target, Qt::Key_Return);
        // Exactly one signal: an Enter handled by both the field and the form would log in twice
        // and give 2.
        QCOMPARE(done.count, 1);
        QCOMPARE(done.result, 1);
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QString("op"));
    }

    void loginInItsFrame()
    {
        KVUsersModel model;
        addUsers(model);
        auto *content = new Widget_Account_Login(nullptr, &model);
        Dialog_Base dialog(content, getText(884));
        content->focusFirstField();
        content->userNameBox()->setCurrentText("op");
        content->passwordEdit()->setText("secret1");
        // exec() blocks until the dialog is finished, so the click is queued first and delivered
        // once the dialog's event loop runs.
        QTimer::singleShot(0, content->loginButton(), &QPushButton::click);
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QString("op"));

        auto *again = new Widget_Account_Login(nullptr, &model);
        Dialog_Base cancelled(again, getText(884));
        QTimer::singleShot(0, again->cancelButton(), &QPushButton::click);
        // Cancelling comes back as -1, distinct from the 1 of an accepted login.
        QCOMPARE(cancelled.exec(), -1);
    }

    void noNameIsLetPastThePasswordChecks()
    {
        // Not even the automatically created super user's: an empty password is never taken.
        config()->m_autoCreateSuper.setBool(true);
        KVUsersModel model;
        auto *admin = new KVUser;
        // The account has the automatic name and no password set, and automatic creation is
        // switched on, so any exception for this user would apply here. The answer must still be
        // 823, the hint for an empty password.
        admin->Name = KVUser::autoSuperUserName();
        admin->Type = KVUser::SuperUser;
        QCOMPARE(model.addUser(admin), 0);

        Widget_Account_Login w(nullptr, &model);
        Done done;
        watch(&w, &done);
        w.userNameBox()->setCurrentText(KVUser::autoSuperUserName());
        w.loginButton()->click();
        QCOMPARE(w.lastHint(), getText(823));
        QCOMPARE(done.count, 0);
        QVERIFY(Model_ServiceLocator::getCurrentUser() == nullptr);
    }

    void presetNameFocusesThePassword()
    {
        KVUsersModel model;
        addUsers(model);
        Widget_Account_Login w(nullptr, &model);
        w.focusFirstField();
        // "op" is the name shown first, so presetting "root" proves that the name is really
        // replaced. The call comes after focusFirstField() and must leave the focus on the
        // password.
        w.presetUserName("root");
        QCOMPARE(w.userNameBox()->currentText(), QString("root"));
        // focusWidget() names the child of this form that has or would get the focus, so the check
        // works without the form being shown.
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.passwordEdit()));
    }

    // At a restart the last user's name is already there: the password is what is left to type.
    void aShownNameFocusesThePassword()
    {
        KVUsersModel model;
        {
            // With no accounts yet there is no name to show, so the focus belongs in the name
            // field.
            Widget_Account_Login nobody(nullptr, &model);
            nobody.show();
            nobody.focusFirstField();
            QCOMPARE(nobody.focusWidget(), static_cast<QWidget *>(nobody.userNameBox()));
        }
        addUsers(model);
        // A new form is needed here: this one is built after the users were added and so starts
        // with a name filled in.
        Widget_Account_Login w(nullptr, &model);
        w.show();
        QVERIFY(!w.userNameBox()->currentText().isEmpty());
        w.focusFirstField();
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.passwordEdit()));
    }

    void cordelinPrefillsTheDefaultPassword()
    {
        KVUsersModel model;
        // The edition has to be set before the form is built, because the password is filled in
        // without further calls.
        config()->setEdition("CORDELIN", "1.0.0", false);
        Widget_Account_Login w(nullptr, &model);
        // Without this check an empty default would match an empty field and the comparison below
        // would prove nothing.
        QVERIFY(!KVUser::defaultSuperPassword().isEmpty());
        QCOMPARE(w.passwordEdit()->text(), KVUser::defaultSuperPassword());
    }

    // Log In and Switch User (the same form under its two titles) say why they refused a
    // login once, in the dialog as shown, and the words hide no caption and no control.
    void loginRefusalShowsOnceAndHidesNothing_data()
    {
        QTest::addColumn<int>("title");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("hint");
        // Crosses the two titles with the three refusals, which gives six rows; the title's word
        // in the row name tells them apart in the log.
        for (const int title : {884, 1329}) {
            const QString t = title == 884 ? QStringLiteral("log in") : QStringLiteral("switch");
            QTest::newRow(qPrintable(t + QStringLiteral(": empty"))) << title << "" << 823;
            QTest::newRow(qPrintable(t + QStringLiteral(": short"))) << title << "abcde" << 822;
            QTest::newRow(qPrintable(t + QStringLiteral(": wrong"))) << title << "wrongpw" << 825;
        }
    }

    void loginRefusalShowsOnceAndHidesNothing()
    {
        QFETCH(int, title);
        QFETCH(QString, password);
        QFETCH(int, hint);
        KVUsersModel model;
        addUsers(model);
        auto *content = new Widget_Account_Login(nullptr, &model);
        Dialog_Base dialog(content, getText(title));
        dialog.show();
        // Visibility and positions are compared below, and both mean something only once the
        // dialog is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        content->userNameBox()->setCurrentText("op");
        content->passwordEdit()->setText(password);
        content->loginButton()->click();
        QCOMPARE(content->lastHint(), getText(hint));
        QList<QLabel *> shown;
        // Searches the whole dialog, frame included, so a message shown both in the form and by
        // the frame would be counted as 2.
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == getText(hint))
                shown << label;
        }
        QCOMPARE(shown.size(), 1);
        const QLabel *words = shown.first();
        // Labels and controls have different parents, so each rectangle is mapped to the dialog's
        // coordinates before they are compared.
        const QRect at(words->mapTo(&dialog, QPoint(0, 0)), words->size());
        QVERIFY(dialog.rect().contains(at));
        QStringList hidden;
        for (const QWidget *w : dialog.findChildren<QWidget *>()) {
            // Limits the search to widgets that are read, typed into or pressed; plain containers
            // may lie under the hint.
            const bool readOrPressed = qobject_cast<const QLabel *>(w)
                                       || qobject_cast<const QAbstractButton *>(w)
                                       || qobject_cast<const QLineEdit *>(w)
                                       || qobject_cast<const QComboBox *>(w);
            // Leaves out the hint itself, whatever contains it, and the inner parts of a combo
            // box, since the box is checked as a whole.
            if (w == words || !readOrPressed || !w->isVisible() || w->isAncestorOf(words)
                || qobject_cast<const QComboBox *>(w->parentWidget()))
                continue;
            const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
            const QString text = qobject_cast<const QLabel *>(w)
                                     ? qobject_cast<const QLabel *>(w)->text()
                                     : QString();
            // An empty label draws nothing to hide.
            if (r.intersects(at) && !(qobject_cast<const QLabel *>(w) && text.isEmpty()))
                hidden << QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()
                                                                              ->className()),
                                                          text);
        }
        // The failure message lists the class and the text of each covered widget, because a bare
        // count would not say what to move.
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
    }

    // refusalHintsHideNoControl_data() uses these rows too, so a row added here is also checked
    // for what its hint covers. A name of blanks is refused like an empty one, and the two
    // mismatch rows show that the confirmation is compared to its last character and with regard
    // to case.
    void registrationRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("field"); // 0 name, 1 password, 2 confirmation
        QTest::newRow("empty name") << "" << "secret1" << "secret1" << 805 << 0;
        QTest::newRow("name of spaces") << "   " << "secret1" << "secret1" << 805 << 0;
        QTest::newRow("empty password") << "boss" << "" << "" << 811 << 1;
        QTest::newRow("five characters") << "boss" << "abcde" << "abcde" << 809 << 1;
        QTest::newRow("last character differs") << "boss" << "secret1" << "secret2" << 810 << 2;
        QTest::newRow("case differs") << "boss" << "secret1" << "Secret1" << 810 << 2;
    }

    void registrationRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(int, hint);
        QFETCH(int, field);
        KVUsersModel model;
        Widget_Account_AddSupper w(nullptr, &model);
        Done done;
        watch(&w, &done);
        w.userNameEdit()->setText(name);
        w.passwordEdit()->setText(password);
        w.confirmEdit()->setText(confirm);
        // The tick is set so that the empty stored name checked below shows that a refused
        // registration leaves no auto-login behind.
        w.autoLoginBox()->setChecked(true);
        w.registerButton()->click();
        QCOMPARE(done.count, 0);
        QCOMPARE(w.lastHint(), getText(hint));
        // The order must match the field column: 0 name, 1 password, 2 confirmation.
        const QLineEdit *fields[] = {w.userNameEdit(), w.passwordEdit(), w.confirmEdit()};
        QCOMPARE(w.lastHintField(), fields[field]);
        QCOMPARE(scalar("SELECT COUNT(*) FROM TUser").toInt(), 0);
        QCOMPARE(config()->m_autoLoginUserName.stringValue(), QString());
        // A refused password, which the operator cannot see, gives way to what he types next.
        if (field > 0) {
            // Were the focus on something other than a line edit, the cast would give null and the
            // comparison would fail before a key is sent.
            auto *typed = qobject_cast<QLineEdit *>(w.focusWidget());
            QCOMPARE(typed, fields[field]);
            QTest::keyClicks(typed, "z");
            QCOMPARE(typed->text(), QString("z"));
        }
    }

    // The new password asked for in place of the installation's: each refusal leaves the
    // refused password to be replaced by what the operator types next.
    void newPasswordRefusalsGiveWay_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("hint");
        QTest::addColumn<bool>("atConfirm");
        QTest::newRow("five characters") << "abcde" << "abcde" << 809 << false;
        // Long enough and confirmed correctly, this entry fails for one reason alone: it equals
        // the installation password given to the form's constructor.
        QTest::newRow("the built-in one") << "install1" << "install1" << 2302 << false;
        QTest::newRow("confirmation differs") << "secret1" << "secret2" << 810 << true;
    }

    void newPasswordRefusalsGiveWay()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(int, hint);
        QFETCH(bool, atConfirm);
        KVUsersModel model;
        addUsers(model);
        Widget_Account_NewPassword w(QStringLiteral("install1"), nullptr, &model);
        Done done;
        watch(&w, &done);
        w.passwordEdit()->setText(password);
        w.confirmEdit()->setText(confirm);
        w.okButton()->click();
        QCOMPARE(done.count, 0);
        QCOMPARE(w.lastHint(), getText(hint));
        // Hint, focus and replaced text must all be at the same field: the confirmation when the
        // two entries differ, otherwise the password.
        QLineEdit *refused = atConfirm ? w.confirmEdit() : w.passwordEdit();
        QCOMPARE(w.lastHintField(), refused);
        QCOMPARE(w.focusWidget(), refused);
        QTest::keyClicks(refused, "z");
        QCOMPARE(refused->text(), QString("z"));
    }

    // Every refusal's hint, in the dialog as shown, leaves the other fields and the Register
    // button in sight.
    void refusalHintsHideNoControl_data() { registrationRefusals_data(); }
    // Takes its rows from the registration test but ignores their hint and field columns, because
    // here it matters where the hint lies and not what it says.
    void refusalHintsHideNoControl()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        KVUsersModel model;
        auto *content = new Widget_Account_AddSupper(nullptr, &model);
        Dialog_Base dialog(content, getText(885));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        content->userNameEdit()->setText(name);
        content->passwordEdit()->setText(password);
        content->confirmEdit()->setText(confirm);
        content->registerButton()->click();
        // The form sits inside a frame, so the hint is looked up through content->window(), which
        // is the dialog.
        const FieldHint *hint = FieldHint::shownIn(content->window());
        QVERIFY(hint);
        const QStringList hidden = WidgetGeometry::controlsUnderHint(hint, hint->field());
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
    }

    // The lock and the new-password dialogs, in their frames at their own sizes: the hint of
    // every refusal hides no label ("Password:", "Confirm password:") and no control.
    void lockAndNewPasswordHintsHideNoLabel_data()
    {
        QTest::addColumn<bool>("lock");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        // The lock form has a single password field, so its rows leave the confirmation empty and
        // the test does not use it.
        QTest::newRow("lock: empty") << true << "" << "";
        QTest::newRow("lock: five characters") << true << "abcde" << "";
        QTest::newRow("lock: wrong") << true << "wrongpw" << "";
        QTest::newRow("new: five characters") << false << "abcde" << "abcde";
        QTest::newRow("new: the built-in one") << false << "install1" << "install1";
        QTest::newRow("new: confirmation differs") << false << "secret1" << "secret2";
    }

    void lockAndNewPasswordHintsHideNoLabel()
    {
        QFETCH(bool, lock);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        KVUsersModel model;
        addUsers(model);
        // The two forms have different accessors. Each branch therefore fills in its own fields
        // and leaves behind a base pointer for the frame and a closure that presses the right
        // button.
        Widget_DialogBase *content = nullptr;
        std::function<void()> send;
        if (lock) {
            auto *w = new Widget_Account_Lock(nullptr, &model);
            w->passwordEdit()->setText(password);
            send = [w] { w->loginButton()->click(); };
            content = w;
        } else {
            auto *w = new Widget_Account_NewPassword(QStringLiteral("install1"), nullptr, &model);
            w->passwordEdit()->setText(password);
            w->confirmEdit()->setText(confirm);
            send = [w] { w->okButton()->click(); };
            content = w;
        }
        Dialog_Base dialog(content, getText(lock ? 814 : 885));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Sent after the dialog is exposed, so the hint is placed in the final layout and its
        // geometry can be trusted to be what an operator sees.
        send();
        const FieldHint *hint = FieldHint::shownIn(&dialog);
        QVERIFY(hint);
        // A hint that sticks out of the dialog would be cut off, even if it covered no control.
        QVERIFY(dialog.rect().contains(hint->geometry()));
        const QStringList hidden = WidgetGeometry::controlsUnderHint(hint, hint->field());
        QVERIFY2(hidden.isEmpty(), qPrintable(hint->text() + QLatin1Char('\n')
                                              + hidden.join(QLatin1Char('\n'))));
    }

    void registrationCreatesAndLogsIn()
    {
        KVUsersModel model;
        auto *content = new Widget_Account_AddSupper(nullptr, &model);
        Dialog_Base dialog(content, getText(885));
        content->focusUserName();
        content->userNameEdit()->setText("  chief "); // blanks around it are dropped
        content->passwordEdit()->setText("secret1");
        content->confirmEdit()->setText("secret1");
        content->autoLoginBox()->setChecked(true);
        // Queued before exec() for its event loop to deliver. Key_Enter is the key on the number
        // pad, the counterpart of the Key_Return used in the login tests.
        QTimer::singleShot(0, content, [content] { QTest::keyClick(content, Qt::Key_Enter); });
        QCOMPARE(dialog.exec(), 1);
        // The frame passes on the object that came with doneRequest, here the account just
        // created.
        auto *result = qobject_cast<KVUser *>(dialog.resultObject());
        QVERIFY(result);
        QCOMPARE(result->Name, QString("chief"));
        QCOMPARE(result->Type, quint8(KVUser::SuperUser));
        // The returned account no longer carries the password as typed; the stored one is checked
        // with verify() below.
        QVERIFY(result->Password != "secret1");

        // superUser() hands back an object that the caller has to delete, hence the unique_ptr.
        std::unique_ptr<KVUser> stored(model.superUser());
        QVERIFY(stored);
        QCOMPARE(stored->ID, result->ID);
        QVERIFY(KVPasswordHash::verify("secret1", stored->Password));
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->ID, stored->ID);
        // Registering also logs the new user in, and that counts as the first login.
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->LoginTimes, 1);
        QCOMPARE(config()->m_autoLoginUserName.stringValue(), QString("chief"));
        // The query needs no WHERE because "chief" is the one account in the table.
        QVERIFY(KVPasswordHash::verify(config()->m_autoLoginToken.stringValue(),
                                       scalar("SELECT AutoLoginToken FROM TUser").toString()));
        QCOMPARE(model.rowCount(), 1);
    }

    void registrationCancelStoresNothing()
    {
        KVUsersModel model;
        // A name stored beforehand shows that cancelling neither replaces nor clears it, although
        // the other fields hold a valid registration.
        config()->m_autoLoginUserName.setString("kept");
        auto *content = new Widget_Account_AddSupper(nullptr, &model);
        Dialog_Base dialog(content, getText(885));
        content->userNameEdit()->setText("boss");
        content->passwordEdit()->setText("secret1");
        content->confirmEdit()->setText("secret1");
        QTimer::singleShot(0, content->cancelButton(), &QPushButton::click);
        QCOMPARE(dialog.exec(), -1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM TUser").toInt(), 0);
        QCOMPARE(config()->m_autoLoginUserName.stringValue(), QString("kept"));
    }

    // The first super user is an account like any other: its name and password follow the
    // account editor's rules, and a name the operator cannot tell from another's is taken.
    void firstSuperUserFollowsTheAccountRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("field"); // 0 name, 1 password
        // Three characters to the eye but six UTF-16 units, so QString::size() gives 6 and would
        // pass a minimum of six. Counted as seen, they are too few and get hint 809.
        const QString emoji3 = QStringLiteral("\U0001F600\U0001F601\U0001F602");
        QString half = QStringLiteral("ab");
        // 0xD83D is the first half of a surrogate pair. Without its second half the string ends in
        // something that is not a character.
        half += QChar(0xD83D);
        // Builds the expected wording for a refused name, with the limit of 32 characters put in.
        const auto name = [](int id) { return ValueInput::nameReason(id, 32); };
        // Put together from parts because a NUL inside a plain C string would end it after "bo",
        // leaving a valid name.
        QTest::newRow("NUL") << QStringLiteral("bo") + QChar(0) + QStringLiteral("ss")
                             << "secret1" << name(5530) << 0;
        QTest::newRow("newline") << "bo\nss" << "secret1" << name(5530) << 0;
        QTest::newRow("direction mark") << QString::fromUtf8("bo\u200Fss") << "secret1"
                                        << name(5531) << 0;
        QTest::newRow("zero width") << QString::fromUtf8("bo\u200Bss") << "secret1"
                                    << name(5531) << 0;
        // One character more than the limit of 32.
        QTest::newRow("over the limit") << QString(33, QLatin1Char('b')) << "secret1"
                                        << name(5533) << 0;
        QTest::newRow("half a character") << half << "secret1" << name(5532) << 0;
        // The test inserts an account "root" first. The names differ by a blank alone, which is
        // too little to tell them apart, so this one is refused as taken.
        QTest::newRow("r oot beside root") << "r oot" << "secret1" << getText(772) << 0;
        QTest::newRow("3 emoji password") << "boss" << emoji3 << getText(809) << 1;
    }

    void firstSuperUserFollowsTheAccountRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, hint);
        QFETCH(int, field);
        // A left-over account of a damaged database.
        insertUser("root", "whatever", KVUser::Operator);
        KVUsersModel model;
        Widget_Account_AddSupper w(nullptr, &model);
        Done done;
        watch(&w, &done);
        w.userNameEdit()->setText(name);
        w.passwordEdit()->setText(password);
        w.confirmEdit()->setText(password);
        w.registerButton()->click();
        QCOMPARE(done.count, 0);
        QCOMPARE(w.lastHint(), hint);
        QCOMPARE(w.lastHintField(), field == 0 ? w.userNameEdit() : w.passwordEdit());
        // The one row is the left-over "root"; the refused account was not added.
        QCOMPARE(scalar("SELECT COUNT(*) FROM TUser").toInt(), 1);
    }

    // The new password counts characters as the operator sees them, as the account editor.
    void newPasswordCountsCharacters()
    {
        KVUsersModel model;
        addUsers(model);
        Widget_Account_NewPassword w(QStringLiteral("install1"), nullptr, &model);
        // Six UTF-16 units but three visible characters, so the entry must be refused as too short
        // although size() says 6.
        const QString emoji3 = QStringLiteral("\U0001F600\U0001F601\U0001F602");
        w.passwordEdit()->setText(emoji3);
        w.confirmEdit()->setText(emoji3);
        Done done;
        watch(&w, &done);
        w.okButton()->click();
        QCOMPARE(done.count, 0);
        QCOMPARE(w.lastHint(), getText(809));
    }

    void registrationWithATakenName()
    {
        // Accounts without a super user (a damaged or hand-edited database).
        insertUser("boss", "whatever", KVUser::Operator);
        KVUsersModel model;
        Widget_Account_AddSupper w(nullptr, &model);
        Done done;
        watch(&w, &done);
        w.userNameEdit()->setText("boss");
        w.passwordEdit()->setText("secret1");
        w.confirmEdit()->setText("secret1");
        w.registerButton()->click();
        QCOMPARE(done.count, 0);
        QCOMPARE(w.lastHint(), getText(772));
        QCOMPARE(w.lastHintField(), w.userNameEdit());
        // The existing operator "boss" is neither promoted to super user nor logged in by the
        // attempt.
        QVERIFY(!model.superUser());
        QVERIFY(Model_ServiceLocator::getCurrentUser() == nullptr);
    }

    // A database that does not store the first super user is said as that, not as a name
    // another account holds: the operator would rename in vain.
    void registrationTheDatabaseRefuses()
    {
        KVUsersModel model;
        Widget_Account_AddSupper w(nullptr, &model);
        Done done;
        watch(&w, &done);
        // The trigger makes SQLite abort each insert into TUser, so the name is free and the input
        // valid, yet the account cannot be stored.
        exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON TUser "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        w.userNameEdit()->setText("boss");
        w.passwordEdit()->setText("secret1");
        w.confirmEdit()->setText("secret1");
        w.registerButton()->click();
        // Dropped before the first comparison, since a failing QCOMPARE returns at once and would
        // leave the trigger behind. The second attempt below needs it gone as well.
        exec("DROP TRIGGER refuse_insert");
        QCOMPARE(done.count, 0);
        // The text for a failed store, not 772, which is the one for a taken name.
        QCOMPARE(w.lastHint(), getText(2900));
        QVERIFY(!model.superUser());
        // Stored, the same input is taken.
        w.registerButton()->click();
        // The fields still held the input, so one more click is enough. The count covers both
        // attempts: the refused one added nothing.
        QCOMPARE(done.count, 1);
        QVERIFY(std::unique_ptr<KVUser>(model.superUser()) != nullptr);
    }
};

USERS_TEST_MAIN(TestAccountDialogs)
#include "tst_accountdialogs.moc"
