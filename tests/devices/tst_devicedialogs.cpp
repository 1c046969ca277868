#include "DevicesTestEnv.h"

#include "DevicePages.h"
#include "FieldHint.h"
#include "KVDefaultPasswordChange.h"
#include "KVDeviceInput.h"
#include "KVPageRegistry.h"
#include "LanguageTable.h"
#include "NumberText.h"
#include "Widget_ChangePwd.h"
#include "Widget_DeviceManagement.h"
#include "Widget_Device_Add.h"
#include "WidgetGeometry.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {
QStringList g_messages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}

// How often the device was asked for its user accounts (parameter 505).
int accountQueries(const KVSimFleet *fleet)
{
    int count = 0;
    for (const KVSimFleet::JournalEntry &e : fleet->calls("QueryParam"))
        count += e.arguments.contains(" param 505 ") ? 1 : 0;
    return count;
}

// The result of an add dialog run by its Add button: the device, or null with the dialog open.
std::unique_ptr<KVDevice> accept(Widget_Device_Add &dialog)
{
    QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
    dialog.addButton()->click();
    if (done.isEmpty())
        return nullptr;
    return std::unique_ptr<KVDevice>(qobject_cast<KVDevice *>(done.first().at(1).value<QObject *>()));
}
} // namespace

class TestDeviceDialogs : public QObject
{
    Q_OBJECT

private slots:
    void idTypesFollowTheAddressForm_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("type");
        QTest::newRow("ip") << "192.168.1.10" << 0;
        QTest::newRow("domain") << "gate.example.com" << 0;
        QTest::newRow("sn") << "sn123" << 1;
        QTest::newRow("SN upper") << "SN12345" << 2;
        QTest::newRow("ai") << "AI1234" << 3;
        QTest::newRow("cha 19") << "cha" + QString(16, '1') << 5;
        QTest::newRow("cha 20") << "cha" + QString(17, '1') << 2;
        QTest::newRow("kvv") << "kvv0123" << 7;
        QTest::newRow("kvv 20") << "KVV" + QString(17, '2') << 2;
        QTest::newRow("kvhs lower") << "kvhs0123" << 2;
        QTest::newRow("KVHS") << "KVHS0123" << 8;
        QTest::newRow("plqt") << "plqt9" << 6;
        QTest::newRow("mrdn long") << "MRDN9" + QString(40, '9') << 6;
        QTest::newRow("other") << "gate" << 2;
    }

    void idTypesFollowTheAddressForm()
    {
        QFETCH(QString, address);
        QFETCH(int, type);
        QCOMPARE(KVDeviceInput::idTypeOf(address), type);
    }

    void checksRunInOrderAndFocusTheField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<int>("textId");
        QTest::addColumn<QString>("field");
        QTest::newRow("no name") << "" << "" << "" << "" << false << 958 << "name";
        QTest::newRow("blank address") << "   " << "   " << "" << "" << false << 962 << "address";
        QTest::newRow("name taken") << "Gate" << "10.0.0.9" << "" << "" << false << 959 << "name";
        QTest::newRow("address taken") << "New" << " 10.0.0.1" << "80" << "" << false << 960
                                       << "address";
        QTest::newRow("no port") << "New" << "10.0.0.9" << "" << "" << false << 963 << "port";
        // Addresses and ports by the rules every dialog follows; a port in the words of every
        // number out of its range.
        QTest::newRow("address 999.1.1.1") << "New" << "999.1.1.1" << "80" << "" << false
                                           << 1777 << "address";
        QTest::newRow("address 1.2.3") << "New" << "1.2.3" << "80" << "" << false << 1777
                                       << "address";
        QTest::newRow("host a..b") << "New" << "a..b" << "80" << "" << false << 5424
                                   << "address";
        QTest::newRow("port 0") << "New" << "10.0.0.9" << "0" << "" << false << 4571 << "port";
        QTest::newRow("port 70000") << "New" << "10.0.0.9" << "70000" << "" << false << 4571
                                    << "port";
        QTest::newRow("port +80") << "New" << "cam.example.com" << "+80" << "" << false << 4571
                                  << "port";
        QTest::newRow("host and port taken") << "New" << "cam.example.com" << "8000" << ""
                                             << false << 964 << "user";
        QTest::newRow("P2P needs none") << "New" << "kvv0123" << "" << "" << false << 964
                                        << "user";
        QTest::newRow("batch") << "" << "" << "" << "" << true << 964 << "user";
        QTest::newRow("all good") << "New" << "sn123" << "" << "admin" << false << 0 << "";
    }

    void checksRunInOrderAndFocusTheField()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(bool, batch);
        QFETCH(int, textId);
        QFETCH(QString, field);
        DevicesTestEnv env;
        auto *gate = new KVDevice;
        gate->Name = "Gate";
        gate->Address = "10.0.0.1";
        gate->Port = 80;
        QCOMPARE(env.devices()->addDevice(gate, false), 0);

        Widget_Device_Add dialog(nullptr, nullptr, batch ? 1 : 0);
        dialog.show();
        dialog.nameEdit()->setText(name);
        dialog.addressEdit()->setText(address);
        dialog.portEdit()->setText(port);
        dialog.userEdit()->setText(user);
        std::unique_ptr<KVDevice> result = accept(dialog);
        QCOMPARE(dialog.lastErrorTextId(), textId);
        QCOMPARE(bool(result), textId == 0);
        const QHash<QString, QWidget *> fields{{"name", dialog.nameEdit()},
                                               {"address", dialog.addressEdit()},
                                               {"port", dialog.portEdit()},
                                               {"user", dialog.userEdit()}};
        if (textId == 0)
            return;
        QCOMPARE(dialog.focusWidget(), fields.value(field));
        // The hint says why beside the refused field and hides none of the others.
        const FieldHint *hint = FieldHint::shownIn(&dialog);
        QVERIFY(hint);
        QCOMPARE(hint->field(), fields.value(field));
        const QStringList hidden = WidgetGeometry::controlsUnderHint(hint, hint->field());
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
    }

    void resultCarriesTheCleanedInput()
    {
        DevicesTestEnv env;
        Widget_Device_Add dialog(nullptr);
        dialog.nameEdit()->setText(" Gate ");
        dialog.addressEdit()->setText(" 192.168. 1.10 ");
        // A number past the port's range is taken whole and refused, never cut to another.
        QTest::keyClicks(dialog.portEdit(), "65536");
        QCOMPARE(dialog.portEdit()->text(), QString("65536"));
        dialog.userEdit()->setText("admin");
        dialog.setChannelCount(8);
        QVERIFY(!accept(dialog));
        QCOMPARE(dialog.lastErrorTextId(), 4571);
        dialog.portEdit()->setText("6553");
        std::unique_ptr<KVDevice> d = accept(dialog);
        QVERIFY(d);
        QCOMPARE(d->Name, QString(" Gate "));
        QCOMPARE(d->Address, QString("192.168.1.10"));
        QCOMPARE(d->IDType, 0);
        QCOMPARE(int(d->Port), 6553);
        QCOMPARE(int(d->ChannelNum), 8);
        QCOMPARE(d->ID, qint64(-1));

        // A port typed for an "sn" address is not stored; Return runs the same checks.
        Widget_Device_Add sn(nullptr);
        sn.nameEdit()->setText("P2P");
        sn.addressEdit()->setText("sn123");
        sn.portEdit()->setText("9000");
        sn.userEdit()->setText("admin");
        QSignalSpy done(&sn, &Widget_DialogBase::doneRequest);
        QTest::keyClick(&sn, Qt::Key_Return);
        QCOMPARE(done.size(), 1);
        std::unique_ptr<QObject> own(done.first().at(1).value<QObject *>());
        auto *p2p = qobject_cast<KVDevice *>(own.get());
        QCOMPARE(p2p->IDType, 1);
        QCOMPARE(int(p2p->Port), 0);
    }

    // Hostile port texts: refused at the port field with the range, nothing added; a port of
    // the range is taken as typed.
    void portIsTakenWholeOrRefused_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("value");
        QTest::newRow("70000") << "70000" << -1;
        QTest::newRow("a digit too many") << "032768" << -1;
        QTest::newRow("a plus sign") << "+32768" << -1;
        QTest::newRow("past the range") << "655350" << -1;
        QTest::newRow("a decimal") << "32768.5" << -1;
        QTest::newRow("a space") << "80 " << -1;
        QTest::newRow("other digits") << QString::fromUtf8("\u0668\u0660") << -1;
        QTest::newRow("zero") << "0" << -1;
        QTest::newRow("the highest") << "65535" << 65535;
        QTest::newRow("leading zero") << "0080" << 80;
    }

    void portIsTakenWholeOrRefused()
    {
        QFETCH(QString, port);
        QFETCH(int, value);
        DevicesTestEnv env;
        Widget_Device_Add dialog(nullptr);
        dialog.show();
        dialog.nameEdit()->setText("Gate");
        dialog.addressEdit()->setText("192.168.1.10");
        dialog.userEdit()->setText("admin");
        dialog.portEdit()->setFocus();
        // Key by key, as typed (other scripts' digits come through the input method).
        for (const QChar c : port)
            dialog.portEdit()->insert(QString(c));
        QCOMPARE(dialog.portEdit()->text(), port);
        std::unique_ptr<KVDevice> d = accept(dialog);
        QCOMPARE(bool(d), value >= 0);
        if (d) {
            QCOMPARE(int(d->Port), value);
            return;
        }
        QCOMPARE(dialog.lastErrorTextId(), 4571);
        const FieldHint *hint = FieldHint::shownIn(&dialog);
        QVERIFY(hint);
        QCOMPARE(hint->field(), dialog.portEdit());
        QCOMPARE(hint->text(), NumberText::rangeMessage(QString(), 1, 65535));
    }

    void modifyKeepsItselfOutOfTheDuplicateChecks()
    {
        DevicesTestEnv env;
        auto *gate = new KVDevice;
        gate->Name = "Gate";
        gate->Address = "AI1234";
        gate->IDType = 3;
        gate->DeviceID = "P2P-1";
        gate->User = "admin";
        gate->ChannelNum = 4;
        QCOMPARE(env.devices()->addDevice(gate, false), 0);
        Widget_Device_Add dialog(gate);
        QCOMPARE(dialog.portEdit()->text(), QString());
        QCOMPARE(dialog.addButton()->text(), getText(1628));
        QVERIFY(!dialog.channelsEdit()->isEnabled());
        std::unique_ptr<KVDevice> edited = accept(dialog);
        QVERIFY(edited);
        QCOMPARE(edited->ID, gate->ID);
        QCOMPARE(edited->DeviceID, QString());
        QCOMPARE(int(edited->ChannelNum), 4);
    }

    void factoryRowAndPrefillFollowTheEdition()
    {
        DevicesTestEnv env;
        {
            Widget_Device_Add plain(nullptr);
            QVERIFY(plain.factoryCombo()->isHidden());
            QCOMPARE(plain.userEdit()->text(), QString());
            plain.factoryCombo()->setCurrentIndex(1);
            plain.nameEdit()->setText("Hidden");
            plain.addressEdit()->setText("10.0.0.5");
            plain.portEdit()->setText("80");
            plain.userEdit()->setText("admin");
            std::unique_ptr<KVDevice> d = accept(plain);
            QCOMPARE(d->FactoryType, 1);
        }
        DevicesTestEnv::setEdition("CORDELIN");
        Widget_Device_Add cordelin(nullptr);
        QCOMPARE(Widget_Device_Add::prefillPassword(), QString("pivra"));
        QCOMPARE(cordelin.userEdit()->text(), QString("pivra"));
        QCOMPARE(cordelin.passwordEdit()->text(), QString("pivra"));
        DevicesTestEnv::setEdition("ZELMORA");
        Widget_Device_Add zelmora(nullptr);
        QVERIFY(!zelmora.factoryCombo()->isHidden());
        QCOMPARE(zelmora.userEdit()->text(), QString());
    }

    void passwordEntriesAreChecked_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("textId");
        QTest::newRow("empty") << "" << "" << 865;
        QTest::newRow("factory default") << "731946" << "731946" << 866;
        QTest::newRow("case differs") << "abcd" << "ABCD" << 864;
        QTest::newRow("good") << "1234" << "1234" << 0;
        QTest::newRow("chinese") << QString::fromUtf8("密码12") << QString::fromUtf8("密码12")
                                 << 4480;
        // Latin-1, yet the login would send it as two UTF-8 bytes.
        QTest::newRow("accented") << QString::fromUtf8("é1234") << QString::fromUtf8("é1234")
                                  << 4480;
        QTest::newRow("symbols") << "a-#!~ " << "a-#!~ " << 0;
    }

    void passwordEntriesAreChecked()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(int, textId);
        QCOMPARE(KVDefaultPasswordChange::check(password, confirm), textId);
    }

    void passwordChangeWritesOnlyTheFirstAccount()
    {
        DevicesTestEnv env;
        const QString name = "Gate DVR";
        env.addSim(KVSimDevice::Dvr4, name, "192.168.77.41");
        env.fleet->editDevice(name, [](KVSimDevice &d) {
            d.setAccounts({{"admin", "admin123"}, {"guest", "guest1"}});
        });
        KVDevice *device = env.registerDevice(name, "192.168.77.41");
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
        device->m_needChangePassword = 1;
        const QVariant storedBefore = env.scalar("SELECT Password FROM TDevice");

        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        onNextDialog([](Dialog_Base *frame) {
            auto *content = contentOf<Widget_ChangePwd>(frame);
            QTest::keyClicks(content->newPasswordEdit(), "1234567");
            QCOMPARE(content->newPasswordEdit()->text(), QString("123456"));
            content->newPasswordEdit()->setText("1234");
            content->confirmEdit()->setText("1234");
            content->okButton()->click();
        });
        const bool changed = Widget_ChangePwd::changeAndStore(device, 985, 986, 987);
        qInstallMessageHandler(previous);
        QVERIFY(changed);
        for (const QString &line : std::as_const(g_messages))
            QVERIFY2(!line.contains("1234"), qPrintable(line));

        const QByteArray sent = env.fleet->lastSet(name, 505);
        QCOMPARE(sent.size(), 2 * 272);
        const QByteArray admin = KVSimDevice::makeAccount("admin", "admin123", false);
        QByteArray expected = admin;
        expected.replace(8, 7, QByteArray("1234\0\0\0", 7));
        expected.replace(16, 7, QByteArray("1234\0\0\0", 7));
        expected[34] = 1;
        QCOMPARE(sent.left(272), expected);
        QCOMPARE(sent.mid(272), KVSimDevice::makeAccount("guest", "guest1", false));

        QCOMPARE(device->Password, QString("1234"));
        QCOMPARE(device->m_needChangePassword, 3);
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

    void passwordCutAtItsLimitIsToldAndRefused()
    {
        QFETCH(bool, typed);
        DevicesTestEnv env;
        const QString name = "Gate DVR";
        env.addSim(KVSimDevice::Dvr4, name, "192.168.77.41");
        KVDevice *device = env.registerDevice(name, "192.168.77.41");
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
        device->m_needChangePassword = 1;
        const int queriesBefore = accountQueries(env.fleet);
        int refusal = 0;
        onNextDialog([&refusal, typed](Dialog_Base *frame) {
            auto *content = contentOf<Widget_ChangePwd>(frame);
            const QString texts[] = {QStringLiteral("abcdefgh"), QStringLiteral("abcdefgx")};
            QLineEdit *edits[] = {content->newPasswordEdit(), content->confirmEdit()};
            for (int k = 0; k < 2; ++k) {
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
            refusal = content->lastErrorTextId();
            QVERIFY(content->isVisible());
            QVERIFY(FieldHint::shownIn(frame));
            QCOMPARE(FieldHint::shownIn(frame)->field(), content->newPasswordEdit());
            content->cancelButton()->click();
        });
        QVERIFY(!Widget_ChangePwd::changeAndStore(device, 985, 986, 987));
        QCOMPARE(refusal, int(KVDefaultPasswordChange::TooLongTextId));
        QCOMPARE(accountQueries(env.fleet), queriesBefore);
        QVERIFY(env.fleet->lastSet(name, 505).isEmpty());
        QCOMPARE(device->Password, QString("admin123"));
        // A password past what the device keeps is never sent cut by the plain form either.
        KVDefaultPasswordChange change;
        QCOMPARE(KVDefaultPasswordChange::check(QStringLiteral("abcdefgh"),
                                                QStringLiteral("abcdefgh")),
                 int(KVDefaultPasswordChange::TooLongTextId));
        QVERIFY(!change.apply(device->handle(), QStringLiteral("abcdefgh"),
                              QStringLiteral("abcdefgx")));
        QVERIFY(env.fleet->lastSet(name, 505).isEmpty());
    }

    void unstorablePasswordIsRefusedBeforeTheDeviceIsAsked()
    {
        DevicesTestEnv env;
        const QString name = "Gate DVR";
        env.addSim(KVSimDevice::Dvr4, name, "192.168.77.41");
        KVDevice *device = env.registerDevice(name, "192.168.77.41");
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
        device->m_needChangePassword = 1;
        const int queriesBefore = accountQueries(env.fleet);
        int refusal = 0;
        onNextDialog([&refusal](Dialog_Base *frame) {
            auto *content = contentOf<Widget_ChangePwd>(frame);
            // Chinese comes through the input method, the digits from the keys.
            for (QLineEdit *edit : {content->newPasswordEdit(), content->confirmEdit()}) {
                QInputMethodEvent typed;
                typed.setCommitString(QString::fromUtf8("密码"));
                QApplication::sendEvent(edit, &typed);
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
            const QStringList hidden = WidgetGeometry::controlsUnderHint(hint, hint->field());
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
            // What is typed next replaces the refused password, which the operator cannot see.
            QTest::keyClicks(content->newPasswordEdit(), "z");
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

    void failedPasswordChangeKeepsTheDevice()
    {
        QFETCH(bool, noAccounts);
        DevicesTestEnv env;
        const QString name = "Gate DVR";
        env.addSim(KVSimDevice::Dvr4, name, "192.168.77.41");
        KVDevice *device = env.registerDevice(name, "192.168.77.41");
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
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
        QCOMPARE(env.scalar("SELECT Password FROM TDevice"), storedBefore);
        QVERIFY(env.fleet->lastSet(name, 505).isEmpty());
    }

    void startUpRegistersThePageAndThePasswordChange()
    {
        DevicesTestEnv env;
        KVPageRegistry::reset();
        QVERIFY(!KVActionHooks::available(KVActionHooks::Device::ChangeDefaultPassword));
        DevicePages::install();
        const KVPageKind *kind = KVPageRegistry::find("device");
        QVERIFY(kind);
        QCOMPARE(kind->viewType, 6);
        QCOMPARE(kind->textId, 1311);
        QCOMPARE(kind->iconName, QString("device"));
        std::unique_ptr<QWidget> page(kind->create(nullptr));
        QVERIFY(qobject_cast<Widget_DeviceManagement *>(page.get()));
        QCOMPARE(page->objectName(), QString("device"));
        QVERIFY(KVActionHooks::available(KVActionHooks::Device::ChangeDefaultPassword));

        // Cancelled through the hook: the live view's failure text, the device unchanged.
        auto *device = new KVDevice;
        device->Name = "Gate";
        device->Address = "10.0.0.1";
        QCOMPARE(env.devices()->addDevice(device, false), 0);
        onNextDialog([](Dialog_Base *frame) {
            QCOMPARE(frame->windowTitle(), getText(1040));
            contentOf<Widget_ChangePwd>(frame)->cancelButton()->click();
        });
        KVActionHooks::run(KVActionHooks::Device::ChangeDefaultPassword, device);
        QCOMPARE(env.lastToast(), getText(1042));
        KVPageRegistry::reset();
    }
};

DEVICES_TEST_MAIN(TestDeviceDialogs)
#include "tst_devicedialogs.moc"
