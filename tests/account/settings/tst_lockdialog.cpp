/*
 * Drives the lock dialog as an operator would and checks where the outcome shows: the doneRequest
 * signal, the hint and password edit, the current user and the TSystemLog rows. Each test sets up
 * an AccountWorld first and builds the dialog on that world's users. A row of type 3 is there as
 * soon as the dialog is built, and one of type 4 only after an unlock, which is how the tests tell
 * a locked client from a released one.
 */
#include "../editor/AccountEditorFixture.h"

#include "DatabaseFaults.h"
#include "Dialog_Base.h"
#include "KvComboBox.h"
#include "Widget_Account_Lock.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

class TestLockDialog : public QObject
{
    Q_OBJECT

    static int systemRows(int type)
    {
        // Logged rows are flushed to the table first; otherwise a count of 0 might only mean that
        // a row was still waiting.
        AccountWorld::flushLogs();
        return AccountWorld::count("SELECT COUNT(*) FROM TSystemLog WHERE LogType = ?", {type});
    }

private slots:
    void theLockIsLoggedBeforeAnyInput()
    {
        AccountWorld w;
        {
            // The inner block destroys the dialog before the last count, so that count also covers
            // what closing it logs.
            Widget_Account_Lock lock(nullptr, w.users.get());
            QCOMPARE(systemRows(3), 1);
            QCOMPARE(lock.size(), QSize(340, 140));
            QVERIFY(!lock.userNameBox()->isEditable());
            QCOMPARE(lock.userNameBox()->currentText(), QString("root"));
            QVERIFY(lock.passwordEdit()->text().isEmpty());
        }
        QCOMPARE(systemRows(4), 0); // never unlocked, still logged as locked
    }

    // The names could not be read when the client locked (another program held the
    // database): the one who locked is offered, another name can be typed, and the right
    // password still unlocks.
    void unreadNamesDoNotLockTheOperatorOut()
    {
        ShortBusyTime shortWait;
        AccountWorld w;
        // Closed before the other lock is taken, so the dialog cannot read the names through a
        // connection that was already open.
        SqlConnection::closeThreadConnection();
        DatabaseLock other(userDatabaseFileName());
        QVERIFY2(other.take(), qPrintable(other.error()));
        Widget_Account_Lock lock(nullptr, w.users.get());
        // The database is blocked only while the dialog is being built; the login that follows
        // needs it again.
        other.release();
        QCOMPARE(lock.userNameBox()->currentText(), QString("root"));
        QVERIFY(lock.userNameBox()->isEditable());
        QSignalSpy done(&lock, &Widget_DialogBase::doneRequest);
        lock.passwordEdit()->setText("rootpass");
        lock.loginButton()->click();
        QCOMPARE(done.count(), 1);
    }

    void refusalsKeepTheClientLocked_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("left");
        QTest::newRow("empty") << "" << "T816" << "";
        QTest::newRow("five characters") << "12345" << "T815" << "12345";
        // Seven characters, so it gets past the refusal for short input that stops 12345, and
        // unlike that one it is cleared from the edit.
        QTest::newRow("wrong") << "wrongpw" << "T819" << "";
    }

    void refusalsKeepTheClientLocked()
    {
        QFETCH(QString, password);
        QFETCH(QString, hint);
        QFETCH(QString, left);
        AccountWorld w;
        Widget_Account_Lock lock(nullptr, w.users.get());
        QSignalSpy done(&lock, &Widget_DialogBase::doneRequest);
        lock.passwordEdit()->setText(password);
        lock.loginButton()->click();
        QCOMPARE(lock.lastHint(), hint);
        QCOMPARE(lock.passwordEdit()->text(), left);
        // The dialog is never shown, so the test asks which child last received setFocus() instead
        // of using hasFocus().
        QCOMPARE(lock.focusWidget(), lock.passwordEdit());
        QCOMPARE(done.count(), 0);
        QCOMPARE(systemRows(4), 0);
        // What is typed next replaces the refused password, which the operator cannot see.
        QTest::keyClicks(lock.passwordEdit(), "z");
        // With 12345 left in the edit, typing that only appended would give 12345z.
        QCOMPARE(lock.passwordEdit()->text(), QString("z"));
    }

    void theSameUserUnlocks()
    {
        AccountWorld w;
        // A name other than root, so an unlock that stored its own user here would show up below.
        KVConfig::instance()->m_autoLoginUserName.setString("someone");
        KVUser *before = Model_ServiceLocator::getCurrentUser();
        Widget_Account_Lock lock(nullptr, w.users.get());
        QSignalSpy done(&lock, &Widget_DialogBase::doneRequest);
        lock.passwordEdit()->setText("rootpass");
        QTest::keyClick(lock.passwordEdit(), Qt::Key_Return);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().first().value<ResultType>(), ResultAccepted);
        QCOMPARE(Model_ServiceLocator::getCurrentUser(), before);
        QCOMPARE(systemRows(4), 1);
        QCOMPARE(systemRows(1), 0);
        QCOMPARE(KVConfig::instance()->m_autoLoginUserName.stringValue(), QString("someone"));
        KVConfig::instance()->m_autoLoginUserName.setString(QString());
    }

    void anotherAccountBecomesTheCurrentUser()
    {
        AccountWorld w;
        // Inserted before the dialog is built, because the name box is filled at construction:
        // root and ops make 2.
        UsersTestEnv::insertUser("ops", "secret1", 1, w.rootId);
        Widget_Account_Lock lock(nullptr, w.users.get());
        QCOMPARE(lock.userNameBox()->count(), 2);
        lock.userNameBox()->setCurrentIndex(lock.userNameBox()->findText("ops"));
        lock.passwordEdit()->setText("secret1");
        QSignalSpy done(&lock, &Widget_DialogBase::doneRequest);
        lock.login();
        QCOMPARE(done.count(), 1);
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QString("ops"));
        QCOMPARE(systemRows(4), 1);
    }

    void escapeAndCloseDoNothing()
    {
        AccountWorld w;
        auto *lock = new Widget_Account_Lock(nullptr, w.users.get());
        Dialog_Base frame(lock, "T1303");
        // The refusal stays on to the end of the test: Escape, close() and reject() leave the
        // frame open, yet an accepted login still closes it.
        frame.setRefuseClose(true);
        frame.setCloseButtonVisible(false);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTest::keyClick(&frame, Qt::Key_Escape);
        QVERIFY(frame.isVisible());
        frame.close();
        QVERIFY(frame.isVisible());
        frame.reject();
        QVERIFY(frame.isVisible());
        lock->passwordEdit()->setText("rootpass");
        lock->login();
        QVERIFY(!frame.isVisible());
        QCOMPARE(frame.result(), 1);
    }
};

ACCOUNT_TEST_MAIN(TestLockDialog)
#include "tst_lockdialog.moc"
