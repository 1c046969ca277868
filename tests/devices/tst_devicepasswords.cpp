/*
 * Drives the change of a device's default password at the client against simulated recorders, from
 * the entry check to the record written. Each dialog test arms a callback with onNextDialog, then
 * calls Widget_ChangePwd::changeAndStore, or the registered hook, which opens the dialog and hands
 * it to that callback. Results are then read in several places: the device object, its row in
 * TDevice, the toasts and the fleet's journal of calls. A refused or failed change must leave the
 * password as it was and write nothing to the recorder.
 */
#include "DevicesTestEnv.h"

#include "DevicePages.h"
#include "FieldHint.h"
#include "KVDefaultPasswordChange.h"
#include "KVPageRegistry.h"
#include "LanguageTable.h"
#include "Widget_ChangePwd.h"
#include "Widget_DeviceManagement.h"
#include "WidgetGeometry.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// Global because a Qt message handler is a plain function and cannot capture; the test that
// installs it clears the list first.
QStringList g_messages;

// Stores the text without passing it to the previous handler, so messages logged meanwhile are not
// printed.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}

// How often the device was asked for its user accounts (parameter 505).
int accountQueries(const KVSimFleet *fleet)
{
    int count = 0;
    // The spaces around 505 keep a longer number such as 1505 from being counted.
    for (const KVSimFleet::JournalEntry &e : fleet->calls("QueryParam"))
        count += e.arguments.contains(" param 505 ") ? 1 : 0;
    return count;
}

// A recorder logged in and due for its default password's change; null if it never logged in.
KVDevice *dueForChange(DevicesTestEnv &env, const QString &name)
{
    // The simulated recorder comes first, so that the device registered at the same address finds
    // something to log in to.
    env.addSim(KVSimDevice::Dvr4, name, "192.168.77.41");
    KVDevice *device = env.registerDevice(name, "192.168.77.41");
    // A plain wait rather than QTRY_COMPARE: the QTest macros leave with a bare return, which a
    // function returning a pointer cannot do. Callers therefore check the result with QVERIFY.
    if (!QTest::qWaitFor([device] { return device->status() == KVDevice::LoggedIn; }, kTestWaitMs))
        return nullptr;
    // 1 marks the change as still due. A successful change turns it into 3, and the refusal and
    // failure tests expect to find 1 again.
    device->m_needChangePassword = 1;
    return device;
}
} // namespace

// A device's default password changed at the client: what is checked before the device is
// asked, what is written to it and to the database, and what a failure keeps.
class TestDevicePasswords : public QObject
{
    Q_OBJECT

private slots:
    void passwordEntriesAreChecked_data()
    {
        // textId is what check() returns: 0 for an accepted pair, otherwise the id of the text
        // that gives the reason.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("textId");
        QTest::newRow("empty") << "" << "" << 865;
        // Both entries agree, so the refusal comes from the value itself and not from the
        // confirmation.
        QTest::newRow("factory default") << "731946" << "731946" << 866;
        // The two entries are compared with regard to case.
        QTest::newRow("case differs") << "abcd" << "ABCD" << 864;
        QTest::newRow("good") << "1234" << "1234" << 0;
        QTest::newRow("chinese") << QString::fromUtf8("密码12") << QString::fromUtf8("密码12")
                                 << 4480;
        // Latin-1, yet the login would send it as two UTF-8 bytes.
        QTest::newRow("accented") << QString::fromUtf8("é1234") << QString::fromUtf8("é1234")
                                  << 4480;
        // Punctuation and a trailing space are accepted as they stand.
        QTest::newRow("symbols") << "a-#!~ " << "a-#!~ " << 0;
    }

    void passwordEntriesAreChecked()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(int, textId);
        QCOMPARE(KVDefaultPasswordChange::check(password, confirm), textId);
    }

    // Follows one accepted change all the way: typed in the dialog, written to the recorder, kept
    // in the device object and in the database. A second account shows that the other records go
    // back untouched.
    void passwordChangeWritesOnlyTheFirstAccount()
    {
        DevicesTestEnv env;
        const QString name = "Gate DVR";
        env.addSim(KVSimDevice::Dvr4, name, "192.168.77.41");
        // Set before the device is registered, so that the login already meets these two accounts.
        env.fleet->editDevice(name, [](KVSimDevice &d) {
            d.setAccounts({{"admin", "admin123"}, {"guest", "guest1"}});
        });
        KVDevice *device = env.registerDevice(name, "192.168.77.41");
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
        device->m_needChangePassword = 1;
        // Kept as an opaque value and only compared for change later; the test assumes nothing
        // about the form in which the database holds it.
        const QVariant storedBefore = env.scalar("SELECT Password FROM TDevice");

        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        // Armed before changeAndStore, because the dialog is opened and answered inside that call.
        onNextDialog([](Dialog_Base *frame) {
            auto *content = contentOf<Widget_ChangePwd>(frame);
            // Seven keys are pressed and six characters stay, which is the field's limit. The
            // setText calls below then replace them with a matching pair.
            QTest::keyClicks(content->newPasswordEdit(), "1234567");
            QCOMPARE(content->newPasswordEdit()->text(), QString("123456"));
            content->newPasswordEdit()->setText("1234");
            content->confirmEdit()->setText("1234");
            content->okButton()->click();
        });
        // 986 is the text toasted after a success and 987 the one after a failure.
        const bool changed = Widget_ChangePwd::changeAndStore(device, 985, 986, 987);
        // Put back before the first check: a failing QVERIFY returns at once and would leave the
        // capturing handler installed for the tests that follow.
        qInstallMessageHandler(previous);
        QVERIFY(changed);
        // Searching for "1234" covers both the final password and the longer text typed first,
        // since that begins with the same four digits.
        for (const QString &line : std::as_const(g_messages))
            QVERIFY2(!line.contains("1234"), qPrintable(line));

        const QByteArray sent = env.fleet->lastSet(name, 505);
        // All accounts are written back in one block: two records of 272 bytes make 544.
        QCOMPARE(sent.size(), 2 * 272);
        // The expected record starts from the old account and is patched only where the change may
        // touch it, so a difference in any other byte fails the comparison.
        const QByteArray admin = KVSimDevice::makeAccount("admin", "admin123", false);
        QByteArray expected = admin;
        // The length 7 must be given: without it QByteArray would stop at the first zero, and
        // replacing seven bytes by four would shorten the record and shift all that follows.
        expected.replace(8, 7, QByteArray("1234\0\0\0", 7));
        expected.replace(16, 7, QByteArray("1234\0\0\0", 7));
        expected[34] = 1;
        QCOMPARE(sent.left(272), expected);
        // The second account must come back byte for byte, its own password included.
        QCOMPARE(sent.mid(272), KVSimDevice::makeAccount("guest", "guest1", false));

        QCOMPARE(device->Password, QString("1234"));
        QCOMPARE(device->m_needChangePassword, 3);
        // Only a difference is asked for here; the value itself is checked on the device object
        // and in the bytes sent.
        QVERIFY(env.scalar("SELECT Password FROM TDevice") != storedBefore);
        // What the device keeps is what the database keeps.
        QCOMPARE(QString::fromLatin1(sent.mid(8, 7).constData()), device->Password);
        QVERIFY(env.toasts.contains(getText(986)));
        // The device takes the new password at its next login.
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
    }

    // The fields stop at the six characters the device keeps and say so at the field; two
    // texts that stopped there are not taken as agreeing: nothing reaches the device.
    void passwordCutAtItsLimitIsToldAndRefused_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("pasted") << false;
        QTest::newRow("typed") << true;
    }

    // The two texts differ only in their eighth character, so after the cut both fields read
    // "abcdef". Comparing the fields alone would find them equal and store a password the operator
    // never typed.
    void passwordCutAtItsLimitIsToldAndRefused()
    {
        QFETCH(bool, typed);
        DevicesTestEnv env;
        const QString name = "Gate DVR";
        KVDevice *device = dueForChange(env, name);
        QVERIFY(device);
        // Taken as a baseline, so that only queries made by the change itself count against it.
        const int queriesBefore = accountQueries(env.fleet);
        int refusal = 0;
        onNextDialog([&refusal, typed](Dialog_Base *frame) {
            auto *content = contentOf<Widget_ChangePwd>(frame);
            const QString texts[] = {QStringLiteral("abcdefgh"), QStringLiteral("abcdefgx")};
            QLineEdit *edits[] = {content->newPasswordEdit(), content->confirmEdit()};
            for (int k = 0; k < 2; ++k) {
                // The limit must hold for both ways in: key events one by one, and insert(), which
                // brings the whole text at once as pasting does.
                edits[k]->setFocus();
                if (typed)
                    QTest::keyClicks(edits[k], texts[k]);
                else
                    edits[k]->insert(texts[k]);
                QCOMPARE(edits[k]->text(), QStringLiteral("abcdef"));
                // Said at the field as it stops.
                const FieldHint *hint = FieldHint::shownIn(frame);
                QVERIFY(hint);
                QCOMPARE(hint->field(), edits[k]);
            }
            content->okButton()->click();
            // Copied out while the dialog is still open, to be compared after changeAndStore has
            // returned.
            refusal = content->lastErrorTextId();
            QVERIFY(content->isVisible());
            QVERIFY(FieldHint::shownIn(frame));
            QCOMPARE(FieldHint::shownIn(frame)->field(), content->newPasswordEdit());
            // A refused entry leaves the dialog open, so the test has to cancel it for
            // changeAndStore to return false.
            content->cancelButton()->click();
        });
        QVERIFY(!Widget_ChangePwd::changeAndStore(device, 985, 986, 987));
        QCOMPARE(refusal, int(KVDefaultPasswordChange::TooLongTextId));
        QCOMPARE(accountQueries(env.fleet), queriesBefore);
        // An empty result means that parameter 505 was never written to this recorder.
        QVERIFY(env.fleet->lastSet(name, 505).isEmpty());
        QCOMPARE(device->Password, QString("admin123"));
        // A password past what the device keeps is never sent cut by the plain form either.
        KVDefaultPasswordChange change;
        // The entries agree here, so it is the length of eight that is refused and not a mismatch.
        QCOMPARE(KVDefaultPasswordChange::check(QStringLiteral("abcdefgh"),
                                                QStringLiteral("abcdefgh")),
                 int(KVDefaultPasswordChange::TooLongTextId));
        QVERIFY(!change.apply(device->handle(), QStringLiteral("abcdefgh"),
                              QStringLiteral("abcdefgx")));
        QVERIFY(env.fleet->lastSet(name, 505).isEmpty());
    }

    // Characters the device cannot keep are refused on the client's side: the account list is not
    // even queried, and the change stays due.
    void unstorablePasswordIsRefusedBeforeTheDeviceIsAsked()
    {
        DevicesTestEnv env;
        const QString name = "Gate DVR";
        KVDevice *device = dueForChange(env, name);
        QVERIFY(device);
        const int queriesBefore = accountQueries(env.fleet);
        int refusal = 0;
        onNextDialog([&refusal](Dialog_Base *frame) {
            auto *content = contentOf<Widget_ChangePwd>(frame);
            // Chinese comes through the input method, the digits from the keys.
            for (QLineEdit *edit : {content->newPasswordEdit(), content->confirmEdit()}) {
                QInputMethodEvent typed;
                typed.setCommitString(QString::fromUtf8("密码"));
                QApplication::sendEvent(edit, &typed);
                // Two Chinese characters and two digits make four, well within the limit of six,
                // so the refusal below is about the characters and not the length.
                QTest::keyClicks(edit, "12");
                QCOMPARE(edit->text(), QString::fromUtf8("密码12"));
            }
            content->okButton()->click();
            refusal = content->lastErrorTextId();
            QVERIFY(content->isVisible());
            QCOMPARE(content->focusWidget(), content->newPasswordEdit());
            // Its hint hides no label and no control of the dialog.
            const FieldHint *hint = FieldHint::shownIn(frame);
            QVERIFY(hint);
            // Yields the controls covered by the hint; joined into one text, they become the
            // failure message.
            const QStringList hidden = WidgetGeometry::controlsUnderHint(hint, hint->field());
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
            // What is typed next replaces the refused password, which the operator cannot see.
            QTest::keyClicks(content->newPasswordEdit(), "z");
            // Had the old text not been selected, the key would have been appended and the field
            // would read five characters.
            QCOMPARE(content->newPasswordEdit()->text(), QString("z"));
            content->cancelButton()->click();
        });
        QVERIFY(!Widget_ChangePwd::changeAndStore(device, 985, 986, 987));
        QCOMPARE(refusal, 4480);
        QCOMPARE(accountQueries(env.fleet), queriesBefore);
        QVERIFY(env.fleet->lastSet(name, 505).isEmpty());
        QCOMPARE(device->Password, QString("admin123"));
        QCOMPARE(device->m_needChangePassword, 1);

        // The plain form refuses it too, without a word to the device.
        KVDefaultPasswordChange change;
        QVERIFY(!change.apply(device->handle(), QString::fromUtf8("é1"),
                              QString::fromUtf8("é1")));
        QCOMPARE(accountQueries(env.fleet), queriesBefore);
    }

    void failedPasswordChangeKeepsTheDevice_data()
    {
        QTest::addColumn<bool>("noAccounts");
        QTest::newRow("no accounts") << true;
        QTest::newRow("query fails") << false;
    }

    // Two ways to fail after a good entry: the recorder answers with an empty account list, or the
    // query fails. Either way there is no record to write back.
    void failedPasswordChangeKeepsTheDevice()
    {
        QFETCH(bool, noAccounts);
        DevicesTestEnv env;
        const QString name = "Gate DVR";
        env.addSim(KVSimDevice::Dvr4, name, "192.168.77.41");
        KVDevice *device = env.registerDevice(name, "192.168.77.41");
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
        // Arranged only once the device is logged in, so that the login itself is not disturbed.
        if (noAccounts)
            env.fleet->editDevice(name, [](KVSimDevice &d) { d.setAccounts({}); });
        else
            env.fleet->failOperation("QueryParam", 1, name, 505);
        device->m_needChangePassword = 1;
        const QVariant storedBefore = env.scalar("SELECT Password FROM TDevice");
        onNextDialog([](Dialog_Base *frame) {
            auto *content = contentOf<Widget_ChangePwd>(frame);
            content->newPasswordEdit()->setText("1234");
            content->confirmEdit()->setText("1234");
            content->okButton()->click();
        });
        QVERIFY(!Widget_ChangePwd::changeAndStore(device, 985, 986, 987));
        QCOMPARE(env.lastToast(), getText(987));
        QCOMPARE(device->Password, QString("admin123"));
        QCOMPARE(device->m_needChangePassword, 1);
        // The database must not run ahead of the recorder: a password stored here but not taken
        // there would fail at the next login.
        QCOMPARE(env.scalar("SELECT Password FROM TDevice"), storedBefore);
        QVERIFY(env.fleet->lastSet(name, 505).isEmpty());
    }

    void startUpRegistersThePageAndThePasswordChange()
    {
        DevicesTestEnv env;
        // Starts from an empty registry, so that the page found below can only come from
        // install().
        KVPageRegistry::reset();
        QVERIFY(!KVActionHooks::available(KVActionHooks::Device::ChangeDefaultPassword));
        DevicePages::install();
        const KVPageKind *kind = KVPageRegistry::find("device");
        QVERIFY(kind);
        QCOMPARE(kind->viewType, 6);
        QCOMPARE(kind->textId, 1311);
        QCOMPARE(kind->iconName, QString("device"));
        // Created without a parent, so the test owns the page and the unique_ptr deletes it.
        std::unique_ptr<QWidget> page(kind->create(nullptr));
        QVERIFY(qobject_cast<Widget_DeviceManagement *>(page.get()));
        QCOMPARE(page->objectName(), QString("device"));
        QVERIFY(KVActionHooks::available(KVActionHooks::Device::ChangeDefaultPassword));

        // Cancelled through the hook: the live view's failure text, the device unchanged.
        auto *device = new KVDevice;
        device->Name = "Gate";
        device->Address = "10.0.0.1";
        // 0 is the result for a device that was taken.
        QCOMPARE(env.devices()->addDevice(device, false), 0);
        onNextDialog([](Dialog_Base *frame) {
            // Through the hook the dialog gets its texts from the hook: the title is 1040 and the
            // failure 1042, not the ids the other tests pass.
            QCOMPARE(frame->windowTitle(), getText(1040));
            contentOf<Widget_ChangePwd>(frame)->cancelButton()->click();
        });
        KVActionHooks::run(KVActionHooks::Device::ChangeDefaultPassword, device);
        QCOMPARE(env.lastToast(), getText(1042));
        // Leaves no installed page behind for code that runs later in the same process.
        KVPageRegistry::reset();
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the generated .moc has to be included after
// it; without that the link fails.
DEVICES_TEST_MAIN(TestDevicePasswords)
#include "tst_devicepasswords.moc"
