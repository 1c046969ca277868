#include "DevicesTestEnv.h"

#include "FieldHint.h"
#include "FoundDeviceInfo.h"
#include "KVNetworkChange.h"
#include "KVOnlineDevicesModel.h"
#include "KvTableView.h"
#include "LanguageTable.h"
#include "NumberText.h"
#include "RefusalLine.h"
#include "TextFit.h"
#include "WidgetGeometry.h"
#include "Widget_Device_Online.h"
#include "widget_device_modify.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <cstring>

namespace {
QByteArray bytes(const quint8 *b)
{
    return QByteArray(reinterpret_cast<const char *>(b), 4);
}
} // namespace

class TestNetworkChange : public QObject
{
    Q_OBJECT

private slots:
    void addressCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("leading zeros") << "192.168.001.010" << true;
        QTest::newRow("plain") << "10.0.0.255" << true;
        QTest::newRow("256") << "256.1.1.1" << false;
        QTest::newRow("three parts") << "1.2.3" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("trailing text") << "1.2.3.4x" << false;
        QTest::newRow("leading text") << "x1.2.3.4" << false;
    }
    void addressCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(KVNetworkChange::isAddress(text), valid);
    }

    // A port is taken as typed, in whole digits, or refused: never read into another number.
    void portCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "8080" << true;
        QTest::newRow("the lowest") << "0" << true;
        QTest::newRow("the highest") << "65535" << true;
        QTest::newRow("a leading zero") << "080" << true;
        QTest::newRow("past the range") << "65536" << false;
        QTest::newRow("a digit too many") << "032768" << false;
        QTest::newRow("a plus sign") << "+80" << false;
        QTest::newRow("a minus sign") << "-1" << false;
        QTest::newRow("blanks") << " 80 " << false;
        QTest::newRow("other digits") << QString::fromUtf8("\u0668\u0660") << false;
        QTest::newRow("empty") << "" << false;
    }
    void portCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(KVNetworkChange::isPort(text), valid);
    }

    void requestRecordCutsAndPacks()
    {
        FoundDeviceInfo r;
        r.ip = "192.168.001.010";
        r.netMask = "255.255.255.0";
        r.gateway = "192.168.1.1";
        r.extraAddress1 = "1.2";
        r.port = 9000;
        r.webPort = "8080";
        r.user = "administrator-long";
        r.password = "a-very-long-password";
        r.mac = "00:1A:7E:00:00:01";
        r.passThrough1 = -7;
        const DeviceNetworkInfo info = KVNetworkChange::request(r, "10.0.0.5");
        QCOMPARE(QByteArray(info.tag), QByteArray(KV_NETWORK_INFO_TAG));
        QCOMPARE(bytes(info.newIp), QByteArray("\xC0\xA8\x01\x0A", 4));
        QCOMPARE(bytes(info.oldIp), QByteArray("\x0A\x00\x00\x05", 4));
        QCOMPARE(bytes(info.extra1), QByteArray("\x01\x02\x00\x00", 4));
        QCOMPARE(info.mediaPort, quint16(9000));
        QCOMPARE(info.webPort, quint16(8080));
        QCOMPARE(QByteArray(info.user, sizeof(info.user)), QByteArray("administra"));
        QCOMPARE(QByteArray(info.password, sizeof(info.password)), QByteArray("a-very-long-pa"));
        QCOMPARE(info.passThrough1, -7);
        QCOMPARE(QByteArray(info.mac), QByteArray("00:1A:7E:00:00:01"));
    }

    // Without address mode 2 only the ports and the account change: the address goes out as
    // it was.
    void fixedAddressKeepsTheAddress()
    {
        DevicesTestEnv env;
        FoundDeviceInfo r;
        r.ip = "10.0.0.5";
        r.gateway = "10.0.0.1";
        r.netMask = "255.0.0.0";
        r.webPort = "80";
        r.port = 7070;
        r.addressMode = 0;
        widget_device_modify modify(nullptr, &r);
        QVERIFY(!modify.ipField()->isEnabled());
        QSignalSpy sent(&modify, &widget_device_modify::ModifyClicked);
        modify.mediaPortField()->setText("7071");
        modify.modifyButton()->click();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(r.port, quint16(7071));
        const DeviceNetworkInfo info = KVNetworkChange::request(r, "10.0.0.5");
        QCOMPARE(bytes(info.oldIp), bytes(info.newIp));
    }

    // The device's new address by the rule of a device's address, and the gateway it keeps
    // judged again beside it: refused at the field, nothing sent; taken, sent in the
    // canonical form.
    void newAddressIsJudgedWithItsGateway_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("sent");
        QTest::newRow("no host") << "0.0.0.0" << "255.0.0.0" << "10.0.0.1" << "ip" << "";
        QTest::newRow("everyone") << "255.255.255.255" << "255.0.0.0" << "10.0.0.1" << "ip"
                                  << "";
        QTest::newRow("network") << "10.0.0.0" << "255.0.0.0" << "10.0.0.1" << "ip" << "";
        QTest::newRow("broadcast") << "10.255.255.255" << "255.0.0.0" << "10.0.0.1" << "ip"
                                   << "";
        // The gateway is not the operator's to change in this dialog: the address that
        // makes it wrong is refused, at its own field.
        QTest::newRow("the gateway's own") << "10.0.0.1" << "255.0.0.0" << "10.0.0.1"
                                           << "ip" << "";
        QTest::newRow("away from the gateway") << "192.168.77.5" << "255.255.255.0"
                                               << "10.0.0.1" << "ip" << "";
        QTest::newRow("gateway is the broadcast") << "10.0.0.6" << "255.0.0.0"
                                                  << "10.255.255.255" << "ip" << "";
        // The device's address kept, the gateway it holds is not the operator's doing nor
        // his to change here: it goes back as it came, and the ports and account still
        // change. (Typed again in another form, the address is the one kept.)
        QTest::newRow("the device's gateway is its broadcast")
            << "10.0.0.5" << "255.0.0.0" << "10.255.255.255" << "" << "10.0.0.5";
        QTest::newRow("the device's gateway is off its subnet")
            << "010.0.0.005" << "255.255.255.0" << "10.0.1.1" << "" << "10.0.0.5";
        // A new address is judged beside the gateway, wrong before or not.
        QTest::newRow("a new address beside the device's wrong gateway")
            << "10.0.0.9" << "255.255.255.0" << "10.0.1.1" << "ip" << "";
        QTest::newRow("the new address on the device's gateway")
            << "10.0.1.1" << "255.255.255.0" << "10.0.1.1" << "ip" << "";
        // No device holds a multicast or reserved address; a loopback one is a device's.
        // (Without a gateway: the address alone is judged.)
        QTest::newRow("multicast") << "224.0.0.1" << "255.0.0.0" << "0.0.0.0" << "ip" << "";
        QTest::newRow("multicast top") << "239.255.255.250" << "255.0.0.0" << "0.0.0.0" << "ip"
                                       << "";
        QTest::newRow("reserved") << "240.0.0.1" << "255.0.0.0" << "0.0.0.0" << "ip" << "";
        QTest::newRow("loopback") << "127.0.0.5" << "255.0.0.0" << "127.0.0.1" << ""
                                  << "127.0.0.5";
        QTest::newRow("leading zeros") << "010.000.000.006" << "255.0.0.0" << "10.0.0.1" << ""
                                       << "10.0.0.6";
        QTest::newRow("a tab") << "10.0.0.7\t" << "255.0.0.0" << "10.0.0.1" << ""
                               << "10.0.0.7";
    }
    void newAddressIsJudgedWithItsGateway()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QString, refused);
        QFETCH(QString, sent);
        DevicesTestEnv env;
        FoundDeviceInfo r;
        r.ip = "10.0.0.5";
        r.gateway = gateway;
        r.netMask = mask;
        r.webPort = "80";
        r.port = 7070;
        r.addressMode = 2;
        widget_device_modify modify(nullptr, &r);
        modify.show();
        QSignalSpy spy(&modify, &widget_device_modify::ModifyClicked);
        modify.ipField()->setFocus();
        modify.ipField()->selectAll();
        modify.ipField()->insert(ip);
        QCOMPARE(modify.ipField()->text(), ip);
        modify.modifyButton()->click();
        if (!refused.isEmpty()) {
            QCOMPARE(spy.size(), 0);
            const FieldHint *hint = FieldHint::shownIn(&modify);
            QVERIFY(hint);
            QCOMPARE(hint->field(), refused == "ip" ? modify.ipField() : modify.gatewayField());
            QVERIFY(hint->field()->isEnabled());
            QCOMPARE(r.ip, QString("10.0.0.5"));
            return;
        }
        QCOMPARE(spy.size(), 1);
        QCOMPARE(r.ip, sent);
        const DeviceNetworkInfo info = KVNetworkChange::request(r, "10.0.0.5");
        quint8 expected[4] = {};
        KVNetworkChange::addressBytes(sent, expected);
        QCOMPARE(bytes(info.newIp), bytes(expected));
    }

    void changeFromTheSearchDialog()
    {
        DevicesTestEnv env;
        DevicesTestEnv::setEdition("Havisk");
        env.addSim(KVSimDevice::Dvr4, "A", "192.168.77.91");
        Widget_Device_Online online(-1);
        QTRY_VERIFY(online.refreshButton()->isEnabled());
        KVOnlineDevicesModel *found = Model_ServiceLocator::getOnlineDevicesModel();
        QCOMPARE(found->rowCount(), 1);

        // Bad input first: nothing is sent. Then a refusal, then Cancel.
        env.fleet->setAcceptNetworkChange(false);
        onNextDialog([&](Dialog_Base *frame) {
            auto *modify = contentOf<widget_device_modify>(frame);
            QVERIFY(modify);
            // It changes a found device, as its Modify button says; it adds nothing.
            QCOMPARE(frame->windowTitle(), getText(942));
            QVERIFY(modify->ipField()->isEnabled());
            QVERIFY(!modify->gatewayField()->isEnabled());
            // Each refusal in the dialog's own line and in a hint at the refused field that
            // hides no label and no control; no toast.
            const int toastsBefore = int(env.toasts.size());
            const auto refused = [&](QLineEdit *field, const QString &words) {
                modify->modifyButton()->click();
                QCOMPARE(modify->refusalLine()->text(), words);
                QVERIFY(WidgetGeometry::visibleInside(modify->refusalLine(), frame));
                const QString cut = TextFit::spill(modify->refusalLine(), words);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
                const FieldHint *hint = FieldHint::shownIn(frame);
                QVERIFY(hint);
                QCOMPARE(hint->field(), field);
                QCOMPARE(modify->focusWidget(), field);
                const QStringList hidden = WidgetGeometry::controlsUnderHint(hint, field);
                QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
            };
            for (const char *bad : {"256.1.1.1", "1.2.3", ""}) {
                modify->ipField()->setText(bad);
                refused(modify->ipField(), getText(1777));
            }
            modify->ipField()->setText("192.168.77.92");
            // A port in the words every number out of its range gets, wherever it is typed.
            const QString port = NumberText::rangeMessage(QString(), 1, 65535);
            modify->webPortField()->setText("70000");
            refused(modify->webPortField(), port);
            // 0 is the device's own web port (none): set back to it, it goes back as it came.
            modify->webPortField()->setText("+80");
            refused(modify->webPortField(), port);
            modify->webPortField()->setText("80");
            modify->mediaPortField()->setText("70000");
            refused(modify->mediaPortField(), port);
            QCOMPARE(int(env.toasts.size()), toastsBefore);
            QCOMPARE(env.calls("SetNewDevInfo"), 0);
            modify->mediaPortField()->setText("7071");
            modify->nameField()->setText("admin");
            modify->passwordField()->setText("admin123");
            modify->modifyButton()->click();
            QCOMPARE(env.calls("SetNewDevInfo"), 1);
            // The device's refusal, in the dialog's line and the toast: not the clock's words.
            QCOMPARE(env.lastToast(), getText(5426));
            QCOMPARE(modify->refusalLine()->text(), getText(5426));
            QCOMPARE(online.foundDevices().first()->ip, QString("192.168.77.92"));
            modify->cancelButton()->click();
        });
        emit online.table()->doubleClicked(found->index(0, 0));
        QVERIFY(online.lastChangeFailed());
        QCOMPARE(online.foundDevices().first()->ip, QString("192.168.77.91"));
        QCOMPARE(online.foundDevices().first()->port, quint16(7070));

        // Accepted: the dialog closes and a new search shows the new address.
        env.fleet->setAcceptNetworkChange(true);
        onNextDialog([&](Dialog_Base *frame) {
            auto *modify = contentOf<widget_device_modify>(frame);
            modify->ipField()->setText("192.168.077.092");
            modify->nameField()->setText("admin");
            modify->passwordField()->setText("admin123");
            modify->modifyButton()->click();
        });
        emit online.table()->doubleClicked(found->index(0, 0));
        QCOMPARE(env.lastToast(), getText(649));
        QVERIFY(!online.lastChangeFailed());
        QVERIFY(!online.modifyContent());
        const auto sent = env.fleet->calls("SetNewDevInfo");
        QVERIFY(sent.last().arguments.contains("new 192.168.77.92"));
        QTRY_COMPARE(online.foundDevices().size(), 1);
        QTRY_COMPARE(found->index(0, 2).data().toString(), QString("192.168.77.92"));
    }

    // Where the network change is not offered, a double-click on a found device picks it, as
    // its selection and Add Selected Device do.
    void elsewhereADoubleClickPicksTheDevice()
    {
        DevicesTestEnv env;
        env.addSim(KVSimDevice::Dvr4, "A", "192.168.77.91");
        env.addSim(KVSimDevice::Dvr4, "B", "192.168.77.92");
        Widget_Device_Online online(-1);
        QTRY_VERIFY(online.refreshButton()->isEnabled());
        KVOnlineDevicesModel *found = Model_ServiceLocator::getOnlineDevicesModel();
        QTRY_COMPARE(found->rowCount(), 2);
        QSignalSpy done(&online, &Widget_DialogBase::doneRequest);
        emit online.table()->doubleClicked(found->index(1, 0));
        QVERIFY(!online.modifyContent());
        QCOMPARE(env.calls("SetNewDevInfo"), 0);
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().first().value<ResultType>(), ResultAccepted);
        QCOMPARE(online.m_selectedDevices.size(), 1);
        QCOMPARE(online.m_selectedDevices.first(), found->deviceAt(found->index(1, 0)));
    }
};

DEVICES_TEST_MAIN(TestNetworkChange)
#include "tst_networkchange.moc"
