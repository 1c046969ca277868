#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "FieldHint.h"
#include "LineEdit.h"
#include "NetworkPage.h"

#include <QTimer>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace NetworkRules;

namespace {

const QString kNetDvr4 = QStringLiteral("Net DVR 4");

} // namespace

// The network page in the remote configuration dialog, over the simulated fleet, registered
// and opened the way the running client does it.
class tst_NetworkPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.dialog.reset(); }

    void modeSwitchesRows();
    void addressesShowAsWritten();
    void saveRefusals_data();
    void saveRefusals();
    void savedRecordKeepsForeignBytes();
    void defaultsCountAsEdit();
    void operatorChangesMediaPort();
    void foreignModeSurvivesPortEdit();
    void addressMaskAndGatewayAreJudgedTogether_data();
    void addressMaskAndGatewayAreJudgedTogether();
    void heldAddressStopsNoOtherEdit_data();
    void heldAddressStopsNoOtherEdit();

private:
    NetworkPage *openNetworkPage(const QString &device);
    void selectMode(NetworkPage *page, int mode);

    ConfigPageFixture::Fixture m_fixture;
};

void tst_NetworkPage::initTestCase()
{
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::Dvr16, kNetDvr16, 7401),
                             fleetDevice(KVSimDevice::Dvr4, kNetDvr4, 7402)}));
}

NetworkPage *tst_NetworkPage::openNetworkPage(const QString &device)
{
    return m_fixture.openListedPage<NetworkPage>(device);
}

void tst_NetworkPage::selectMode(NetworkPage *page, int mode)
{
    pickEntry(page->modeCombo(), page->modeCombo()->findData(mode));
}

void tst_NetworkPage::modeSwitchesRows()
{
    NetworkPage *page = openNetworkPage(kNetDvr16);
    QVERIFY(page);
    // The program's own selection here, not the operator's.
    const auto selectMode = [](NetworkPage *page, int mode) {
        page->modeCombo()->setCurrentIndex(page->modeCombo()->findData(mode));
    };
    QVERIFY(page->isEnabled());
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("param 511")), 1);
    selectMode(page, 2);
    for (int row = Ip; row <= Dns2; ++row)
        QVERIFY2(page->rowControl(row)->isEnabled(), qPrintable(QString::number(row)));
    selectMode(page, 0);
    for (int row = Ip; row <= Dns1; ++row)
        QVERIFY(!page->rowControl(row)->isEnabled());
    QVERIFY(page->rowControl(Dns2)->isEnabled());
    selectMode(page, 1);
    QVERIFY(!page->rowControl(PppoeUser)->isHidden());
    QVERIFY(page->rowControl(NetworkRules::Mask)->isHidden());
    QVERIFY(!page->rowControl(Ip)->isEnabled());
    QVERIFY(page->rowControl(Dns1)->isEnabled());
    // The program's own selection is no edit.
    QVERIFY(!RemoteConfig::pageModified(NetworkPage::CatalogueIndex));
}

// The device's address shows as it is written, and typing one gives the same: no blank takes
// the place of a third digit the number does not have.
void tst_NetworkPage::addressesShowAsWritten()
{
    NetworkPage *page = openNetworkPage(kNetDvr16);
    QVERIFY(page);
    selectMode(page, 2);
    QLineEdit *ip = page->rowEdit(Ip);
    ip->setText(QStringLiteral("192.168.77.13"));
    QCOMPARE(ip->displayText(), QStringLiteral("192.168.77.13"));
    ip->clear();
    QTest::keyClicks(ip, QStringLiteral("10.1.22.3"));
    QCOMPARE(ip->displayText(), QStringLiteral("10.1.22.3"));
    // The field takes what is typed or pasted, as it is: the address's rule judges it at Save
    // (a check of its own turned "999.1.1.1" into 99.1.1.1 and "01.2.3.4" into 0.2.3.4, and
    // dropped them pasted).
    for (const QString &text : {QStringLiteral("999.1.1.1"), QStringLiteral("01.2.3.4"),
                                QStringLiteral("10.300"), QStringLiteral("1.2.3.4 ")}) {
        ip->clear();
        QTest::keyClicks(ip, text);
        QCOMPARE(ip->displayText(), text);
        ip->selectAll();
        ip->insert(text);
        QCOMPARE(ip->displayText(), text);
    }
}

void tst_NetworkPage::saveRefusals_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The mode chosen after typing (static: 2; DHCP: 0, which greys the address rows out).
    QTest::addColumn<int>("mode");
    // No device is 0.0.0.0 nor 255.255.255.255: refused by the rule of a device's address, at
    // the field, as every dialog refuses them.
    QTest::newRow("no address") << int(Ip) << QStringLiteral("0.0.0.0") << QStringLiteral(": t1777")
                                << 2;
    QTest::newRow("broadcast") << int(Ip) << QStringLiteral("255.255.255.255")
                               << QStringLiteral(": t1777") << 2;
    QTest::newRow("999.1.1.1") << int(Ip) << QStringLiteral("999.1.1.1")
                               << QStringLiteral(": t1777") << 2;
    // No address at all is refused by the address's rule, in the status line naming the field,
    // as every page refuses a value of its kind.
    QTest::newRow("group 300") << int(Gateway) << QStringLiteral("10.0.300.1")
                               << QStringLiteral(": t1778") << 2;
    QTest::newRow("group 300, then DHCP") << int(Ip) << QStringLiteral("192.168.1.300")
                                          << QStringLiteral(": t1777") << 0;
    // A port out of range is refused as every page refuses a number: in the status line,
    // naming the field and the range, not in a box of its own.
    QTest::newRow("media port 99999") << int(MediaPort) << QStringLiteral("99999")
                                      << QStringLiteral("t353: t4571") << 2;
}

void tst_NetworkPage::saveRefusals()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, mode);
    NetworkPage *page = openNetworkPage(kNetDvr16);
    QVERIFY(page);
    selectMode(page, 2);
    typeInto(page->rowEdit(Ip), QStringLiteral("192.168.77.12"));
    typeInto(page->rowEdit(row), text);
    selectMode(page, mode);
    KVSimFleet::instance()->clearJournal();
    m_fixture.dialog->frame()->paramSetSlot();
    if (row == MediaPort) {
        QVERIFY2(m_fixture.questions.isEmpty(), qPrintable(m_fixture.questions.value(0).message));
        QCOMPARE(m_fixture.dialog->frame()->statusText(), message);
    } else if (message.startsWith(QLatin1Char(':'))) {
        QVERIFY2(m_fixture.questions.isEmpty(), qPrintable(m_fixture.questions.value(0).message));
        const QString status = m_fixture.dialog->frame()->statusText();
        QVERIFY2(status.endsWith(message) && status.size() > message.size(), qPrintable(status));
    } else {
        QCOMPARE(m_fixture.questions.size(), 1);
        QCOMPARE(m_fixture.questions.at(0).titleId, 1632);
        QCOMPARE(m_fixture.questions.at(0).message, message);
        QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t613 t650"));
    }
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QVERIFY(m_fixture.dialog->frame()->saveButton()->isEnabled());
}

void tst_NetworkPage::savedRecordKeepsForeignBytes()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QByteArray pattern;
    for (int k = 0; k < 20; ++k)
        pattern += char(0xB0 + k);
    QVERIFY(fleet->editDevice(kNetDvr4, [&pattern](KVSimDevice &d) {
        QByteArray &h = d.currentImage(511).header;
        h.resize(272, '\0');
        QByteArray user("ninechars");
        user.resize(36, '\0');
        h.replace(36, 36, user);
        h.replace(252, 20, pattern);
    }));
    NetworkPage *page = openNetworkPage(kNetDvr4);
    QVERIFY(page);
    QCOMPARE(page->rowEdit(PppoeUser)->text(), QStringLiteral("ninechars"));
    typeInto(page->rowEdit(PppoeUser), QStringLiteral("abc"));
    typeInto(page->rowEdit(Mode3Text1), QStringLiteral("apn"));
    m_fixture.dialog->frame()->paramSetSlot();
    QVERIFY2(m_fixture.questions.isEmpty(), qPrintable(m_fixture.questions.value(0).message));
    QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t613 t351 t651,t652"));
    const QByteArray sent = fleet->lastSet(kNetDvr4, 511);
    QCOMPARE(sent.size(), 272);
    QCOMPARE(sent.mid(36, 36), QByteArray("abc") + QByteArray(33, '\0'));
    QCOMPARE(sent.mid(108, 4), QByteArray("apn\0", 4));
    QCOMPARE(sent.mid(252, 20), pattern);
    QTRY_COMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t613 t649"));
}

void tst_NetworkPage::defaultsCountAsEdit()
{
    NetworkPage *page = openNetworkPage(kNetDvr16);
    QVERIFY(page);
    QVERIFY(!m_fixture.dialog->frame()->saveButton()->isEnabled());
    m_fixture.dialog->frame()->defaultParameter();
    QCOMPARE(callCount(QStringLiteral("QueryDefaultParamEx"), QStringLiteral("param 511")), 1);
    QTRY_VERIFY(m_fixture.dialog->frame()->saveButton()->isEnabled());
    QVERIFY(RemoteConfig::pageModified(NetworkPage::CatalogueIndex));

    // A failed query disables the page and leaves it to be queried again.
    KVSimFleet::instance()->failOperation(QStringLiteral("QueryParamEx"), 5, kNetDvr16, 511);
    m_fixture.dialog->frame()->brush();
    QVERIFY(!page->isEnabled());
    QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t612 t351 t650"));
    QVERIFY(m_fixture.dialog->frame()->needsFirstQuery(NetworkPage::CatalogueIndex));
}

// As an operator does it: the device action opens the dialog, the network page's media port
// is typed over and saved; the dialog opened again shows the new port.
void tst_NetworkPage::operatorChangesMediaPort()
{
    QVERIFY(KVActionHooks::available(KVActionHooks::Device::OpenRemoteConfig));
    KVDevice *device = m_fixture.devices.value(kNetDvr16);
    bool saved = false;
    QTimer::singleShot(0, this, [&] {
        RemoteConfigDialogBase *dialog = m_fixture.pages->openDialog();
        QVERIFY(dialog);
        RemoteSetWidget *frame = dialog->frame();
        frame->pageButton(NetworkPage::CatalogueIndex)->click();
        auto *page = qobject_cast<NetworkPage *>(frame->page(NetworkPage::CatalogueIndex));
        QVERIFY(page);
        LineEdit *port = page->rowEdit(MediaPort);
        port->selectAll();
        QTest::keyClicks(port, QStringLiteral("9001"));
        QTRY_VERIFY(frame->saveButton()->isEnabled());
        frame->saveButton()->click();
        QTRY_COMPARE(frame->statusText(), QStringLiteral("t613 t649"));
        saved = true;
        dialog->reject();
    });
    KVActionHooks::run(KVActionHooks::Device::OpenRemoteConfig, device, nullptr);
    QVERIFY(saved);
    QVERIFY(m_fixture.questions.isEmpty());

    QString shown;
    QTimer::singleShot(0, this, [&] {
        RemoteSetWidget *frame = m_fixture.pages->openDialog()->frame();
        frame->pageButton(NetworkPage::CatalogueIndex)->click();
        auto *page = qobject_cast<NetworkPage *>(frame->page(NetworkPage::CatalogueIndex));
        shown = page ? page->rowEdit(MediaPort)->text() : QString();
        m_fixture.pages->openDialog()->reject();
    });
    KVActionHooks::run(KVActionHooks::Device::OpenRemoteConfig, device, nullptr);
    QCOMPARE(shown, QStringLiteral("9001"));
}

// A device reports an IP mode this client does not list; the operator changes only the media
// port and saves through the page's own button: the mode stays, the port is written whole, and
// no other byte changes.
void tst_NetworkPage::foreignModeSurvivesPortEdit()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kNetDvr16, [](KVSimDevice &d) {
        QByteArray &h = d.currentImage(511).header;
        h[24] = char(4);
        // A port whose high bytes an edit of a smaller number must clear.
        qToLittleEndian<quint32>(0x00012345, h.data() + 16);
    }));
    const QByteArray before = fleet->device(kNetDvr16).currentImage(511).header;
    NetworkPage *page = openNetworkPage(kNetDvr16);
    QVERIFY(page);
    QCOMPARE(page->modeCombo()->currentText(), QStringLiteral("t4341"));
    LineEdit *port = page->rowEdit(MediaPort);
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("9001"));
    RemoteSetWidget *frame = m_fixture.dialog->frame();
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    frame->saveButton()->click();
    QVERIFY(m_fixture.questions.isEmpty());
    const QByteArray after = fleet->device(kNetDvr16).currentImage(511).header;
    QCOMPARE(quint8(after.at(24)), quint8(4));
    QCOMPARE(qFromLittleEndian<quint32>(after.constData() + 16), quint32(9001));
    QByteArray expected = before;
    qToLittleEndian<quint32>(9001, expected.data() + 16);
    QCOMPARE(after, expected);
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgnetwork"));
    QApplication app(argc, argv);
    tst_NetworkPage tc;
    return QTest::qExec(&tc, argc, argv);
}

// A static address the device holds as 0.0.0.0 or 255.255.255.255 (or a web port of 0) is the
// device's: a Save of another field goes out with it as read. The address is checked once the
// operator typed it or chose the static mode anew.
void tst_NetworkPage::heldAddressStopsNoOtherEdit_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("heldMode");
    QTest::newRow("0.0.0.0") << QByteArray(4, '\0') << 2;
    QTest::newRow("255.255.255.255") << QByteArray(4, '\xff') << 2;
    QTest::newRow("0.0.0.0, DHCP") << QByteArray(4, '\0') << 0;
}

void tst_NetworkPage::heldAddressStopsNoOtherEdit()
{
    QFETCH(QByteArray, address);
    QFETCH(int, heldMode);
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kNetDvr16, [&](KVSimDevice &d) {
        QByteArray &h = d.currentImage(511).header;
        h.replace(4, 4, address);
        h[24] = char(heldMode);
        qToLittleEndian<quint32>(0, h.data() + 20);
    }));
    const QByteArray before = fleet->device(kNetDvr16).currentImage(511).header;
    NetworkPage *page = openNetworkPage(kNetDvr16);
    QVERIFY(page);
    RemoteSetWidget *frame = m_fixture.dialog->frame();
    typeInto(page->rowEdit(MediaPort), QStringLiteral("9002"));
    fleet->clearJournal();
    frame->paramSetSlot();
    QVERIFY2(m_fixture.questions.isEmpty(), qPrintable(m_fixture.questions.value(0).message));
    QByteArray expected = before;
    qToLittleEndian<quint32>(9002, expected.data() + 16);
    QCOMPARE(fleet->lastSet(kNetDvr16, 511), expected);
    // The static mode chosen anew makes the held address the device's own: refused.
    frame->brush();
    if (heldMode != 2) {
        selectMode(page, 2);
        fleet->clearJournal();
        frame->paramSetSlot();
        // Said at the field, by the rule of a device's address.
        QVERIFY2(m_fixture.questions.isEmpty(), qPrintable(m_fixture.questions.value(0).message));
        QVERIFY2(frame->statusText().endsWith(QStringLiteral(": t1777")),
                 qPrintable(frame->statusText()));
        QCOMPARE(FieldHint::shownIn(page->window())->field(), page->rowEdit(Ip));
        QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    }
    QVERIFY(fleet->editDevice(kNetDvr16, [](KVSimDevice &d) { d.resetParameter(511); }));
}

// The device at 192.168.77.12/24 behind 192.168.77.1: whichever of the address, the mask and the
// gateway changes, the three are judged together, refused at the field that no longer fits;
// taken, the device holds the address as judged.
void tst_NetworkPage::addressMaskAndGatewayAreJudgedTogether_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    // The row refused, and the reason; -1: taken, the device then holding `text` as `held`.
    QTest::addColumn<int>("refusedRow");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("held");
    QTest::newRow("address away from the gateway") << int(Ip) << "10.0.0.5" << int(Gateway)
                                                   << ": t5423" << "";
    QTest::newRow("mask /32") << int(Mask) << "255.255.255.255" << int(Gateway) << ": t5423"
                              << "";
    QTest::newRow("address is the gateway") << int(Ip) << "192.168.77.1" << int(Gateway)
                                            << ": t5423" << "";
    QTest::newRow("address is the network") << int(Ip) << "192.168.77.0" << int(Ip)
                                            << ": t5528" << "";
    QTest::newRow("address is the broadcast") << int(Ip) << "192.168.77.255" << int(Ip)
                                              << ": t5528" << "";
    QTest::newRow("gateway is the network") << int(Gateway) << "192.168.77.0" << int(Gateway)
                                            << ": t5528" << "";
    QTest::newRow("gateway is the broadcast") << int(Gateway) << "192.168.77.255"
                                              << int(Gateway) << ": t5528" << "";
    QTest::newRow("address with zeros") << int(Ip) << "192.168.077.013" << -1 << ""
                                        << "192.168.77.13";
    QTest::newRow("address with a tab") << int(Ip) << "192.168.77.14\t" << -1 << ""
                                        << "192.168.77.14";
    QTest::newRow("wider mask") << int(Mask) << "255.255.0.0" << -1 << "" << "255.255.0.0";
}

void tst_NetworkPage::addressMaskAndGatewayAreJudgedTogether()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(int, refusedRow);
    QFETCH(QString, reason);
    QFETCH(QString, held);
    KVSimFleet *fleet = KVSimFleet::instance();
    NetworkPage *page = openNetworkPage(kNetDvr16);
    QVERIFY(page);
    RemoteSetWidget *frame = m_fixture.dialog->frame();
    selectMode(page, 2);
    typeInto(page->rowEdit(Ip), QStringLiteral("192.168.77.12"));
    typeInto(page->rowEdit(Mask), QStringLiteral("255.255.255.0"));
    typeInto(page->rowEdit(Gateway), QStringLiteral("192.168.77.1"));
    frame->paramSetSlot();
    QVERIFY2(m_fixture.questions.isEmpty(), qPrintable(m_fixture.questions.value(0).message));
    QVERIFY2(!frame->statusText().contains(QStringLiteral(": t")), qPrintable(frame->statusText()));
    frame->brush();
    fleet->clearJournal();
    typeInto(page->rowEdit(row), text);
    frame->paramSetSlot();
    QVERIFY2(m_fixture.questions.isEmpty(), qPrintable(m_fixture.questions.value(0).message));
    if (refusedRow >= 0) {
        QVERIFY2(frame->statusText().endsWith(reason), qPrintable(frame->statusText()));
        QCOMPARE(FieldHint::shownIn(page->window())->field(), page->rowEdit(refusedRow));
        QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    } else {
        const QByteArray sent = fleet->lastSet(kNetDvr16, 511);
        const int offset = row == Ip ? 4 : 8;
        QCOMPARE(NetworkRules::addressText({quint8(sent[offset]), quint8(sent[offset + 1]),
                                            quint8(sent[offset + 2]), quint8(sent[offset + 3])}),
                 held);
        // The field shows what the device holds.
        QCOMPARE(page->rowEdit(row)->text(), held);
    }
    QVERIFY(fleet->editDevice(kNetDvr16, [](KVSimDevice &d) { d.resetParameter(511); }));
}

#include "tst_networkpage.moc"
