/*
 * Drives the account editor against a real test database and checks what it shows, refuses and
 * stores. A typical test builds an AccountWorld, opens an editor on its models, fills the fields
 * and calls save(). The outcome is then read from several sides: doneRequest for a finished
 * dialog, lastTip for a refused field, toasts for a failed write, and the tables for what was
 * kept. Expected texts look like "T773" because the numbered language is loaded. The tests of
 * KVAccountRules call its functions directly and need no world.
 */
#include "AccountEditorFixture.h"

#include "KVAccountRules.h"
#include "KVPasswordHash.h"
#include "KvComboBox.h"
#include "KvRightListWidget.h"
#include "Widget_Account_Add.h"

#include <QTreeWidgetItem>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

// The helpers stay outside the private slots section, as Qt Test would run them as tests there. A
// slot ending in _data supplies the rows for the slot of the same name. Since the class sits in a
// .cpp file, its .moc has to be included at the end.
class TestAccountEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<Widget_Account_Add> editor(AccountWorld &w, KVUser *user)
    {
        return std::make_unique<Widget_Account_Add>(user, nullptr, w.users.get(), w.groups.get(),
                                                    w.devices.get());
    }

    static void fill(Widget_Account_Add &e, const QString &name, const QString &pw,
                     const QString &confirm)
    {
        e.nameEdit()->setText(name);
        e.passwordEdit()->setText(pw);
        e.confirmEdit()->setText(confirm);
    }

    // Adds an account through the editor as the logged-in user.
    static void addThroughEditor(AccountWorld &w, const QString &name, int typeIndex)
    {
        Widget_Account_Add e(nullptr, nullptr, w.users.get(), w.groups.get(), w.devices.get());
        fill(e, name, "secret1", "secret1");
        e.typeBox()->setCurrentIndex(typeIndex);
        QSignalSpy done(&e, &Widget_DialogBase::doneRequest);
        e.save();
        QCOMPARE(done.count(), 1);
    }

private slots:
    // A row with an empty tip expects the save to succeed; the others name the tip, the field it
    // points at and the field that gets the focus. Several rows break more than one rule on
    // purpose, to pin down which is reported first.
    void validationOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("tipAt");
        QTest::addColumn<QString>("focusAt");
        // Name and password are both empty here, and the name must win.
        QTest::newRow("empty name first") << "" << "" << "" << "T773" << "name" << "name";
        // The confirmation differs as well, yet the empty password is reported before the
        // mismatch.
        QTest::newRow("empty password") << "a" << "" << "x" << "T788" << "password"
                                        << "password";
        // One short of the limit: five characters are refused, while the six of "abcdef" pass in
        // later rows.
        QTest::newRow("five characters") << "a" << "12345" << "12345" << "T787" << "password"
                                         << "password";
        // The tip points at the confirmation, but the focus goes back to the password so that both
        // can be typed again.
        QTest::newRow("case differs") << "a" << "Abcdef" << "abcdef" << "T794" << "confirm"
                                      << "password";
        QTest::newRow("name taken") << "root" << "abcdef" << "abcdef" << "T772" << "name"
                                    << "name";
        // Names are compared with case, so "ROOT" may exist beside "root".
        QTest::newRow("six pass, other case name") << "ROOT" << "abcdef" << "abcdef" << ""
                                                   << "" << "";
        // Names the operator cannot tell from "root" are "root"; what he cannot see in a name
        // is refused with its reason, not stored.
        QTest::newRow("space before") << " root" << "abcdef" << "abcdef" << "T772" << "name"
                                      << "name";
        QTest::newRow("space after") << "root " << "abcdef" << "abcdef" << "T772" << "name"
                                     << "name";
        // The bytes are UTF-8 for U+200B, a space with no width: the name would look just like
        // "root". The next row starts with U+202E, which reverses the display order, so "toor"
        // would be read as "root".
        QTest::newRow("zero width inside") << QString::fromUtf8("ro\xe2\x80\x8bot") << "abcdef"
                                           << "abcdef" << "T5531" << "name" << "name";
        QTest::newRow("right to left") << QString::fromUtf8("\xe2\x80\xaetoor") << "abcdef"
                                       << "abcdef" << "T5531" << "name" << "name";
        // A high surrogate without its partner, which is not a valid character and has no proper
        // UTF-8 form.
        QTest::newRow("half a character") << QStringLiteral("ops") + QChar(0xD83D) << "abcdef"
                                          << "abcdef" << "T5532" << "name" << "name";
        // Joined from parts because a NUL inside a plain literal would end the string there and
        // leave only "o".
        QTest::newRow("NUL") << QStringLiteral("o") + QChar(0) + QStringLiteral("ps")
                             << "abcdef" << "abcdef" << "T5530" << "name" << "name";
        QTest::newRow("33 characters") << QString(33, QLatin1Char('o')) << "abcdef" << "abcdef"
                                       << "T5533" << "name" << "name";
        // A password's length is counted as the operator sees it: three emoji are three.
        const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
        // Each emoji takes two UTF-16 units, so three of them have a QString length of 6. A check
        // on that length would let them pass the minimum of six.
        QTest::newRow("three emoji") << "a" << emoji.repeated(3) << emoji.repeated(3) << "T787"
                                     << "password" << "password";
        QTest::newRow("six emoji") << "a" << emoji.repeated(6) << emoji.repeated(6) << "" << ""
                                   << "";
    }

    // The name stored is the name shown: without the spaces around it.
    void storedNameIsTheShownName()
    {
        AccountWorld w;
        addThroughEditor(w, " ops ", 0);
        QVERIFY(AccountWorld::idOf("ops") > 0);
        QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TUser WHERE Name = ' ops '"), 0);
        QVERIFY(w.listed("ops"));
    }

    void validationOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, tip);
        QFETCH(QString, tipAt);
        QFETCH(QString, focusAt);
        AccountWorld w;
        auto e = editor(w, nullptr);
        fill(*e, name, password, confirm);
        // Counted after the world is built, so root is included and only a row added by the save
        // could change the number.
        const int usersBefore = AccountWorld::count("SELECT COUNT(*) FROM TUser");
        QSignalSpy done(e.get(), &Widget_DialogBase::doneRequest);
        e->save();
        QCOMPARE(e->lastTip(), tip);
        // Accepted rows stop here. Their tipAt and focusAt are empty, and widgetOf would turn an
        // empty name into the password field.
        if (tip.isEmpty()) {
            QCOMPARE(done.count(), 1);
            return;
        }
        QCOMPARE(done.count(), 0);
        QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TUser"), usersBefore);
        // Any name other than "name" or "confirm" means the password field.
        auto widgetOf = [&](const QString &n) -> QWidget * {
            return n == "name" ? e->nameEdit()
                               : n == "confirm" ? e->confirmEdit() : e->passwordEdit();
        };
        QCOMPARE(e->lastTipWidget(), widgetOf(tipAt));
        // QWidget::focusWidget gives the child that last asked for the focus, so this works
        // although the editor is never shown.
        QCOMPARE(e->focusWidget(), widgetOf(focusAt));
        // A refused password, which the operator cannot see, gives way to what he types next.
        if (focusAt != "name") {
            // Typing one letter must leave just that letter, so the refused text may not stay in
            // front of it. Name fields are left out, since a refused name can be seen and
            // corrected.
            auto *typed = qobject_cast<QLineEdit *>(e->focusWidget());
            QVERIFY(typed);
            QTest::keyClicks(typed, "z");
            QCOMPARE(typed->text(), QString("z"));
        }
    }

    // The expected numbers are language text numbers in the order of the type box. In add mode
    // they are the types the current user may give, so the list may be empty; in modify mode it is
    // the single entry for the account being changed. The add rows pass 0 as the account type, as
    // there is no account yet.
    void typeItems_data()
    {
        QTest::addColumn<bool>("addMode");
        QTest::addColumn<int>("currentType");
        QTest::addColumn<int>("accountType");
        QTest::addColumn<bool>("twoLevels");
        QTest::addColumn<QList<int>>("texts");
        QTest::newRow("add super") << true << 0 << 0 << false << QList<int>{803, 790};
        QTest::newRow("add super 2l") << true << 0 << 0 << true << QList<int>{778};
        QTest::newRow("add admin") << true << 1 << 0 << false << QList<int>{790};
        // With two levels an administrator has nothing to add, as there is no level left below; an
        // operator has none in either mode.
        QTest::newRow("add admin 2l") << true << 1 << 0 << true << QList<int>{};
        QTest::newRow("add operator") << true << 2 << 0 << false << QList<int>{};
        QTest::newRow("mod super") << false << 0 << 0 << false << QList<int>{780};
        QTest::newRow("mod super 2l") << false << 0 << 0 << true << QList<int>{804};
        QTest::newRow("mod admin") << false << 0 << 1 << false << QList<int>{803};
        QTest::newRow("mod admin 2l") << false << 0 << 1 << true << QList<int>{778};
        QTest::newRow("mod operator") << false << 1 << 2 << false << QList<int>{790};
        QTest::newRow("mod operator 2l") << false << 1 << 2 << true << QList<int>{778};
    }

    void typeItems()
    {
        QFETCH(bool, addMode);
        QFETCH(int, currentType);
        QFETCH(int, accountType);
        QFETCH(bool, twoLevels);
        QFETCH(QList<int>, texts);
        QCOMPARE(KVAccountRules::typeItemTexts(addMode, currentType, accountType, twoLevels),
                 texts);
    }

    // Turns a position in the type box back into a stored type, so it must agree with the lists in
    // typeItems_data. Root without two levels is offered 803 and 790, and indexes 0 and 1 give
    // types 1 and 2. An administrator is offered 790 alone, so index 0 gives type 2.
    void newAccountTypes()
    {
        // (two levels, index, current type) -> stored type
        QCOMPARE(KVAccountRules::typeForNewAccount(false, 0, 0), 1);
        QCOMPARE(KVAccountRules::typeForNewAccount(false, 0, 1), 2);
        QCOMPARE(KVAccountRules::typeForNewAccount(false, 1, 0), 2);
        QCOMPARE(KVAccountRules::typeForNewAccount(true, 0, 0), 2);
        // Two levels offer root one entry, so index 1 points past the list and gives -1, meaning
        // no type.
        QCOMPARE(KVAccountRules::typeForNewAccount(true, 1, 0), -1);
        // An empty combo box reports index -1, which must come out as no type as well.
        QCOMPARE(KVAccountRules::typeForNewAccount(false, -1, 0), -1);
    }

    void editorShowsTheTypeItemsOfItsMode()
    {
        AccountWorld w;
        auto e = editor(w, nullptr);
        QCOMPARE(e->typeBox()->count(), 2);
        QCOMPARE(e->typeBox()->itemText(0), QString("T803"));
        QCOMPARE(e->typeBox()->itemText(1), QString("T790"));
        QVERIFY(e->typeBox()->isEnabled());
        QCOMPARE(e->saveButton()->text(), QString("T781"));
        QCOMPARE(e->size(), QSize(650, 560));
    }

    // The rights are never touched in the editor, so this also checks its defaults: a new account
    // starts with every right on all four channels and both devices.
    void superUserAddsAnAdministrator()
    {
        AccountWorld w;
        addThroughEditor(w, "ops", 0);
        const qint64 ops = AccountWorld::idOf("ops");
        QVERIFY(ops > 0);
        QCOMPARE(AccountWorld::count("SELECT Type FROM TUser WHERE ID = ?", {ops}), 1);
        QCOMPARE(AccountWorld::count("SELECT ParentUserID FROM TUser WHERE ID = ?", {ops}),
                 int(w.rootId));
        const QString stored =
            UsersTestEnv::scalar("SELECT Password FROM TUser WHERE ID = ?", {ops}).toString();
        // Three checks on the stored password: it has the hashed form, does not contain the typed
        // text, and still verifies against it.
        QVERIFY(KVPasswordHash::isHashed(stored));
        QVERIFY(!stored.contains("secret1"));
        QVERIFY(KVPasswordHash::verify("secret1", stored));
        for (qint64 ch : w.channelIds)
            QCOMPARE(AccountWorld::channelFlags(ops, ch), QString("11111111"));
        for (qint64 dev : w.deviceIds)
            QCOMPARE(AccountWorld::deviceFlags(ops, dev), QString("11"));
        // Adds up seven flags, so with flags of 0 or 1 only a full set gives 7.
        QCOMPARE(AccountWorld::count("SELECT DeviceOP + GroupOP + LogOP + EmapOP + "
                                     "LocalRecordSchuOP + AlarmConfig + GetReportOP FROM TUser "
                                     "WHERE ID = ?",
                                     {ops}),
                 7);
        QVERIFY(w.listed("ops"));
        // The queued log row has to be written out before it can be counted. Adding is logged with
        // content '0'; the modify test looks for '2'.
        AccountWorld::flushLogs();
        QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TOperationLog WHERE LogType = 16 "
                                     "AND Content = '0'"),
                 1);

        // Index 1 is the second entry of root's list and creates an operator, type 2.
        addThroughEditor(w, "op0", 1);
        QCOMPARE(AccountWorld::count("SELECT Type FROM TUser WHERE Name = 'op0'"), 2);
    }

    // Saves twice and is refused once in between. The same listed object is kept throughout, to
    // show that a refused save leaves it alone and a successful one updates it in place.
    void modifyingAnotherAccountRewritesPasswordAndRights()
    {
        AccountWorld w;
        addThroughEditor(w, "ops", 0);
        const qint64 ops = AccountWorld::idOf("ops");
        KVUser *listed = w.listed("ops");
        const QString oldDigest = listed->Password;
        {
            auto e = editor(w, listed);
            QVERIFY(!e->isReadOnly());
            // The type is shown but cannot be changed here, and neither can the name.
            QVERIFY(!e->typeBox()->isEnabled());
            QCOMPARE(e->typeBox()->itemText(0), QString("T803"));
            QVERIFY(!e->nameEdit()->isEnabled());
            QCOMPARE(e->nameEdit()->text(), QString("ops"));
            QVERIFY(e->passwordEdit()->text().isEmpty()); // never a digest
            // Untouched: the stored password stays, the rights are written again.
            QSignalSpy done(e.get(), &Widget_DialogBase::doneRequest);
            // Empty password fields mean "keep the old one" for an existing account, whereas a new
            // account is refused with T788.
            e->save();
            QCOMPARE(done.count(), 1);
        }
        QCOMPARE(UsersTestEnv::scalar("SELECT Password FROM TUser WHERE ID = ?", {ops})
                     .toString(),
                 oldDigest);
        {
            auto e = editor(w, listed);
            e->passwordEdit()->setText("newpass1");
            e->confirmEdit()->setText("newpass2");
            e->save();
            QCOMPARE(e->lastTip(), QString("T794"));
            // Refused: the listed object is untouched.
            QCOMPARE(listed->Password, oldDigest);
            // Only the confirmation is set again. The save can succeed only if the refusal left
            // "newpass1" in the password field, to be replaced by the next key and not erased at
            // once.
            e->confirmEdit()->setText("newpass1");
            // Created after the refused save, so the count covers the second attempt alone.
            QSignalSpy done(e.get(), &Widget_DialogBase::doneRequest);
            e->save();
            QCOMPARE(done.count(), 1);
        }
        const QString stored =
            UsersTestEnv::scalar("SELECT Password FROM TUser WHERE ID = ?", {ops}).toString();
        QVERIFY(KVPasswordHash::verify("newpass1", stored));
        QCOMPARE(listed->Password, stored);
        QCOMPARE(AccountWorld::count("SELECT Type FROM TUser WHERE ID = ?", {ops}), 1);
        AccountWorld::flushLogs();
        // Two rows for the two successful saves; the refused one must not be logged.
        QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TOperationLog WHERE LogType = 16 "
                                     "AND Content = '2'"),
                 2);
    }

    // A user who opens his own account may change the password and nothing else. The test stores a
    // channel row that differs from the defaults, then saves a new password and checks that this
    // row survived.
    void ownAccountChangesOnlyThePassword()
    {
        AccountWorld w;
        addThroughEditor(w, "ops", 0);
        w.loginAs("ops");
        const qint64 ops = AccountWorld::idOf("ops");
        // All zeros differ from the full rights a new account gets, so if the save wrote rights
        // again, the change would show.
        AccountWorld::setChannelRow(ops, w.channelIds[0], "00000000");
        const int channelRows = AccountWorld::count("SELECT COUNT(*) FROM TChannelRight");
        // After the login the current user's own account is the first in the list.
        auto e = editor(w, w.users->userAt(0));
        QVERIFY(e->isReadOnly());
        // Saving is locked until the password field is first edited. It then stays open, even when
        // the field is emptied again.
        QVERIFY(!e->saveButton()->isEnabled());
        QVERIFY(!e->privilegeList()->enableFlag());
        for (QTreeWidgetItem *item : e->channelItems())
            QVERIFY(item->isDisabled());
        e->passwordEdit()->setText("n");
        QVERIFY(e->saveButton()->isEnabled());
        e->passwordEdit()->setText("");
        QVERIFY(e->saveButton()->isEnabled()); // never disabled again
        // Default Privilege changes the display only.
        e->defaultUserRight();
        e->passwordEdit()->setText("mypass1");
        e->confirmEdit()->setText("mypass1");
        QSignalSpy done(e.get(), &Widget_DialogBase::doneRequest);
        e->save();
        QCOMPARE(done.count(), 1);
        QVERIFY(KVPasswordHash::verify(
            "mypass1",
            UsersTestEnv::scalar("SELECT Password FROM TUser WHERE ID = ?", {ops}).toString()));
        QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TChannelRight"), channelRows);
        QCOMPARE(AccountWorld::channelFlags(ops, w.channelIds[0]), QString("00000000"));
    }

    // Root creates an administrator, who creates an operator; index 0 means a different type for
    // each of them. The operator is offered no type, so the save has nothing to store.
    void operatorFindsNoTypeAndSavesNothing()
    {
        AccountWorld w;
        addThroughEditor(w, "ops", 0);
        w.loginAs("ops");
        addThroughEditor(w, "op1", 0);
        w.loginAs("op1");
        auto e = editor(w, nullptr);
        QCOMPARE(e->typeBox()->count(), 0);
        // The fields are valid on purpose, leaving the missing type as the only thing that can
        // stop the save.
        fill(*e, "op2", "secret1", "secret1");
        const int before = AccountWorld::count("SELECT COUNT(*) FROM TUser");
        QSignalSpy done(e.get(), &Widget_DialogBase::doneRequest);
        e->save();
        QCOMPARE(done.count(), 0);
        // The save ends without a tip, a finished dialog or a new row.
        QVERIFY(e->lastTip().isEmpty());
        QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TUser"), before);
    }

    // Makes the database refuse writes through triggers at three points: the new account, the
    // rights of a new account, and the rights of an existing one. Each time the dialog must stay
    // open, say so with a toast, and leave neither half-written rows nor a changed object in
    // memory.
    void aFailedWriteKeepsTheDialogOpenWithNoPartialRows()
    {
        AccountWorld w;
        // The account itself not stored: said as that, not as a name another account holds.
        UsersTestEnv::exec("CREATE TRIGGER failUser BEFORE INSERT ON TUser "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END");
        {
            auto e = editor(w, nullptr);
            fill(*e, "ops", "secret1", "secret1");
            QSignalSpy done(e.get(), &Widget_DialogBase::doneRequest);
            e->save();
            QCOMPARE(done.count(), 0);
            // QStringList::value gives an empty string when no toast came, so the comparison fails
            // cleanly where an index would go out of range.
            QCOMPARE(w.toasts.value(0), QString("T2900"));
            QVERIFY(!w.listed("ops"));
        }
        // Each trigger has to go before the next step, or it would stop that one as well. The
        // toasts are cleared so that the next check sees a new one.
        UsersTestEnv::exec("DROP TRIGGER failUser");
        w.toasts.clear();
        // Here the failure hits the device rights and not the account itself, so a save that keeps
        // what it had already written would leave a user or channel rows behind.
        UsersTestEnv::exec("CREATE TRIGGER failRights BEFORE INSERT ON TDeviceRight "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END");
        {
            auto e = editor(w, nullptr);
            fill(*e, "ops", "secret1", "secret1");
            QSignalSpy done(e.get(), &Widget_DialogBase::doneRequest);
            e->save();
            QCOMPARE(done.count(), 0);
            QCOMPARE(w.toasts.value(0), QString("T2900"));
            QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TUser WHERE Name = 'ops'"), 0);
            // Zero is the right number because no account has been added successfully yet and the
            // world itself stores no channel rights.
            QCOMPARE(AccountWorld::count("SELECT COUNT(*) FROM TChannelRight"), 0);
            QVERIFY(!w.listed("ops"));
        }
        UsersTestEnv::exec("DROP TRIGGER failRights");
        // With both triggers gone the same name can be added, so the failed attempts did not leave
        // it taken.
        addThroughEditor(w, "ops", 0);
        const qint64 ops = AccountWorld::idOf("ops");
        KVUser *listed = w.listed("ops");
        const QString digest = listed->Password;
        // Fires on updates this time, since the account already has its device rights and changing
        // them updates those rows.
        UsersTestEnv::exec("CREATE TRIGGER failRights BEFORE UPDATE ON TDeviceRight "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END");
        auto e = editor(w, listed);
        e->passwordEdit()->setText("otherpw");
        e->confirmEdit()->setText("otherpw");
        // Picks the first privilege, then takes it away for the first channel, so the save carries
        // a changed right besides the new password.
        e->privilegeList()->setCurrentRow(0);
        e->channelItems()[0]->setCheckState(0, Qt::Unchecked);
        QSignalSpy done(e.get(), &Widget_DialogBase::doneRequest);
        e->save();
        QCOMPARE(done.count(), 0);
        // One toast from the failed add and one from this save; the list was cleared after the
        // first step, and the successful add in between raised none.
        QCOMPARE(w.toasts.size(), 2);
        QCOMPARE(listed->Password, digest);
        QCOMPARE(UsersTestEnv::scalar("SELECT Password FROM TUser WHERE ID = ?", {ops})
                     .toString(),
                 digest);
        // The unchecked right must still be stored as granted.
        QCOMPARE(AccountWorld::channelFlags(ops, w.channelIds[0]), QString("11111111"));
    }

    // Clicks a check mark twice: first in the locked list of one's own account, where nothing may
    // change, then after unlocking, to prove that the click really lands on the box.
    void lockedListIgnoresTheMouse()
    {
        AccountWorld w;
        auto e = editor(w, w.users->userAt(0)); // own account
        // The list must be laid out before its row rectangles can be used for clicking.
        e->show();
        KvRightListWidget *list = e->privilegeList();
        QSignalSpy toggled(list, &KvRightListWidget::itemStateChanged);
        QListWidgetItem *row = list->item(1);
        const Qt::CheckState before = row->checkState();
        const QRect r = list->visualItemRect(row);
        // Item views take mouse events through their viewport. Ten pixels from the left edge aims
        // at the check box, not the text.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10,
                                                                       r.center().y()));
        QCOMPARE(row->checkState(), before);
        QCOMPARE(toggled.count(), 0);
        QCOMPARE(list->currentRow(), 1); // the press still selects the row

        // Without this second half the first would also pass if the clicks simply missed.
        list->setEnableFlag(true);
        QListWidgetItem *other = list->item(2);
        const QRect r2 = list->visualItemRect(other);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r2.left() + 10,
                                                                        r2.center().y()));
        QCOMPARE(toggled.count(), 1);
        QVERIFY(other->checkState() != Qt::Checked);
    }
};

ACCOUNT_TEST_MAIN(TestAccountEditor)
#include "tst_accounteditor.moc"
