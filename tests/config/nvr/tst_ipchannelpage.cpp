#include "ConfigPageFixture.h"
#include "Dialog_Base.h"
#include "FieldHint.h"
#include "IPCAdd.h"
#include "ValueInput.h"
#include "ValueRules.h"
#include "IPCAddQuick.h"
#include "FrameTexts.h"
#include <QScopeGuard>
#include "TestLanguageFile.h"
#include "IPCEdit.h"
#include "IPCamera.h"
#include "IpChannelRules.h"
#include "RefusalLine.h"
#include "WidgetGeometry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace ConfigTestEnv;
using namespace IpChannel;

namespace {

const QString kShopHybrid16 = QStringLiteral("Shop Hybrid 16");

ByteRecord ipChannelRecordAt(const QByteArray &bytes, int k)
{
    return ByteRecord::fromBytes(bytes.mid(k * RecordSize, RecordSize));
}

// How the edit dialog refused its input, read while it is open: the text of its refusal line,
// the field its hint is at, the labels and controls the hint lies over.
struct EditRefusal
{
    QString line;
    QWidget *hinted = nullptr;
    QString hint;
    QStringList hidden;

    static EditRefusal of(IPCEdit *edit)
    {
        EditRefusal r;
        r.line = edit->refusalLine()->text();
        if (const FieldHint *hint = FieldHint::shownIn(edit->window())) {
            r.hinted = hint->field();
            r.hint = hint->text();
            r.hidden = WidgetGeometry::controlsUnderHint(hint, hint->field());
        }
        return r;
    }
};

} // namespace

// The IP-channel page, its dialogs and the quick add over the simulated fleet, opened the way
// the running client does it.
class tst_IpChannelPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void cameraRowsNameTheirCameraAndChannel_data();
    void cameraRowsNameTheirCameraAndChannel();
    void tableShowsCameraRows();
    void hybridRowsFollowAnalogChannels();
    void poeRowsRefuseActions();
    void addNormalisesAddressOnHighChannel();
    void addRefusesWhatTheRulesRefuse_data();
    void addRefusesWhatTheRulesRefuse();
    void editKeepsHostNameAndRefusesDuplicate();
    void editRefusesInItsOwnLine_data();
    void editRefusesInItsOwnLine();
    void editWithoutChangeSendsTheRowAsItCame();
    void editSaysATextCutAtTheCamerasLimit();
    void editOfRowWithoutAddressAsksForIt();
    void refusedWriteIsReported();
    void removeCheckedRows();
    void quickAddPlacesCameras();
    void quickAddOnFullHybrid();
    void quickAddWritesOnlyWhatChanges();

private:
    IPCamera *openPage(const QString &device);
    void setCamera(const QString &device, int channel, const QByteArray &address);
    // Runs the next dialog with `script`; returns what the dialog ended with (-2: still open).
    void answerDialog(std::function<void(QWidget *content)> script);

    ConfigPageFixture::Fixture m_fixture;
    std::function<void(QWidget *)> m_script;
    int m_dialogs = 0;
    int m_lastDialogResult = 0;
};

void tst_IpChannelPage::initTestCase()
{
    IPCamera::setDialogRunner([this](Dialog_Base &dialog) {
        ++m_dialogs;
        dialog.setResult(-2);
        dialog.show();
        if (m_script)
            m_script(dialog.contentWidget());
        m_lastDialogResult = dialog.result();
        return dialog.result();
    });
    KVSimDevice nvr = fleetDevice(KVSimDevice::Nvr32, kCampusNvr64, 7421);
    nvr.setChannelCount(64);
    QVERIFY(m_fixture.start({nvr, fleetDevice(KVSimDevice::Hybrid, kShopHybrid16, 7422)}));
}

void tst_IpChannelPage::cleanupTestCase()
{
    IPCamera::setDialogRunner(nullptr);
    m_fixture.stop();
}

void tst_IpChannelPage::init()
{
    m_fixture.reset();
    m_script = nullptr;
    m_dialogs = 0;
}

void tst_IpChannelPage::cleanup()
{
    m_fixture.dialog.reset();
}

IPCamera *tst_IpChannelPage::openPage(const QString &device)
{
    return m_fixture.openListedPage<IPCamera>(device);
}

void tst_IpChannelPage::setCamera(const QString &device, int channel, const QByteArray &address)
{
    QVERIFY(KVSimFleet::instance()->editDevice(device, [&](KVSimDevice &d) {
        QByteArray &item = d.currentImage(530).items[channel];
        item[90] = address.isEmpty() ? 0 : 1;
        QByteArray field = address;
        field.resize(64, '\0');
        item.replace(328, 64, field);
        d.channels[channel].state = address.isEmpty() ? 0 : 2;
    }));
}

void tst_IpChannelPage::answerDialog(std::function<void(QWidget *)> script)
{
    m_script = std::move(script);
}

void tst_IpChannelPage::cameraRowsNameTheirCameraAndChannel_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("recorder") << kCampusNvr64;
    QTest::newRow("hybrid") << kShopHybrid16;
}

// Every row showing a camera says where the recorder reaches it; a row's channel is the one
// its editor heads, and leaving the editor with Cancel leaves the row unticked.
void tst_IpChannelPage::cameraRowsNameTheirCameraAndChannel()
{
    QFETCH(QString, device);
    IPCamera *page = openPage(device);
    QVERIFY(page);
    QTableWidget *table = page->table();
    const int poePorts = KVSimFleet::instance()->device(device).info.poePorts;
    int first = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!page->rowHasCamera(row))
            continue;
        // The first row the operator may edit (the recorder's own PoE ports refuse it).
        if (first < 0 && !poeLocked(row, poePorts, page->records()))
            first = row;
        const QString at = QStringLiteral("row %1").arg(row);
        QVERIFY2(isIpv4(table->item(row, 5)->text()), qPrintable(at));
        QVERIFY2(table->item(row, 6)->text() != QStringLiteral("000.000.000.000"), qPrintable(at));
        QVERIFY2(table->item(row, 7)->text().toInt() > 0, qPrintable(at));
    }
    QVERIFY(first >= 0);

    QString heading;
    answerDialog([&heading](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        QVERIFY(edit);
        heading = edit->channelEdit()->text();
        edit->findChild<QPushButton *>(QStringLiteral("m_pBtnCancel"))->click();
    });
    QTableWidgetItem *editCell = table->item(first, 3);
    table->scrollToItem(editCell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(editCell).center());
    QCOMPARE(m_dialogs, 1);
    QCOMPARE(m_lastDialogResult, int(ResultCancelled));
    QCOMPARE(heading, table->item(first, 1)->text());
    QCOMPARE(table->item(first, 0)->checkState(), Qt::Unchecked);
    QVERIFY(!table->item(first, 0)->isSelected());
}

void tst_IpChannelPage::tableShowsCameraRows()
{
    setCamera(kCampusNvr64, 9, "10.1.1.9");
    setCamera(kCampusNvr64, 11, "");
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    QVERIFY(page->isEnabled());
    QTableWidget *table = page->table();
    QCOMPARE(table->rowCount(), 64);
    QVERIFY(page->rowHasCamera(9));
    QCOMPARE(table->item(9, 5)->text(), QStringLiteral("10.1.1.9"));
    QVERIFY(table->item(9, 3));
    QVERIFY(table->item(9, 4));
    QCOMPARE(table->item(9, 1)->text(), QStringLiteral("t148710"));
    QVERIFY(!page->rowHasCamera(11));
    QVERIFY(!table->item(11, 3));
    QVERIFY(!table->item(11, 5));
    // Column 3 of a row without a camera starts nothing.
    page->OnCellClicked(11, 3);
    QCOMPARE(m_dialogs, 0);
    // The page never counts as modified.
    QVERIFY(!RemoteConfig::pageModified(IPCamera::CatalogueIndex));
}

void tst_IpChannelPage::hybridRowsFollowAnalogChannels()
{
    const int analog = KVSimFleet::instance()->device(kShopHybrid16).info.analogCount;
    setCamera(kShopHybrid16, analog, "");
    IPCamera *page = openPage(kShopHybrid16);
    QVERIFY(page);
    QCOMPARE(page->analogCount(), analog);
    QCOMPARE(page->table()->item(0, 1)->text(), QStringLiteral("t1487%1").arg(analog + 1));
    answerDialog([](QWidget *content) {
        auto *add = qobject_cast<IPCAdd *>(content);
        QVERIFY(add);
        add->addressEdit()->setText(QStringLiteral("10.2.0.1"));
        add->portEdit()->setText(QStringLiteral("8000"));
        add->okButton()->click();
    });
    KVSimFleet::instance()->clearJournal();
    page->OnCellClicked(0, 2);
    QCOMPARE(m_dialogs, 1);
    const ByteRecord sent = ByteRecord::fromBytes(
        KVSimFleet::instance()->lastSet(kShopHybrid16, ParamId));
    QCOMPARE(sent.u32(Selector), selectorWord(analog));
    QCOMPARE(sent.u8(InUse), quint8(1));
    QVERIFY(page->rowHasCamera(0));
}

void tst_IpChannelPage::poeRowsRefuseActions()
{
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    QVERIFY(page->poePortCount() > 0);
    QCOMPARE(page->records().first().u8(PoeUnlock), quint8(0));
    KVSimFleet::instance()->clearJournal();
    const bool camera = page->rowHasCamera(1);
    page->OnCellClicked(1, 2);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), getText(camera ? 5472 : 5471));
    QVERIFY(!getText(5471).isEmpty());
    QCOMPARE(m_dialogs, 0);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

void tst_IpChannelPage::addNormalisesAddressOnHighChannel()
{
    setCamera(kCampusNvr64, 33, "");
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    answerDialog([](QWidget *content) {
        auto *add = qobject_cast<IPCAdd *>(content);
        add->addressEdit()->setText(QStringLiteral("192.168.001.010"));
        add->portEdit()->setText(QStringLiteral("8000"));
        add->okButton()->click();
    });
    page->OnCellClicked(33, 2);
    const ByteRecord sent =
        ByteRecord::fromBytes(KVSimFleet::instance()->lastSet(kCampusNvr64, ParamId));
    QCOMPARE(sent.size(), int(RecordSize));
    QCOMPARE(sent.u32(Selector), 0xFFFF0021u);
    QCOMPARE(sent.text(Address, AddressWidth), QStringLiteral("192.168.1.10"));
    QCOMPARE(sent.u32(Port), 8000u);
    QCOMPARE(page->table()->item(33, 5)->text(), QStringLiteral("192.168.1.10"));

    // An address that is neither IPv4 nor a name keeps the dialog open and sends nothing.
    setCamera(kCampusNvr64, 34, "");
    page->refrush();
    KVSimFleet::instance()->clearJournal();
    answerDialog([](QWidget *content) {
        auto *add = qobject_cast<IPCAdd *>(content);
        add->addressEdit()->setText(QStringLiteral("10.0.0.300"));
        add->okButton()->click();
    });
    page->OnCellClicked(34, 2);
    QCOMPARE(m_lastDialogResult, -2);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

// The add dialog over a table of hostile and plain addresses and ports: it takes exactly what
// the address and port rules take, and refuses the rest in its own line, with a hint at the
// field, sending nothing.
void tst_IpChannelPage::addRefusesWhatTheRulesRefuse_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    for (const char *a : {"300.1.1.1", "999.1.1.1", "1.2.3", "10.0.0.300", "a..b", "-cam.local",
                          "cam local", "10.1.2.3", "010.001.002.003", "cam-1.local"})
        QTest::addRow("address %s", a) << QString::fromLatin1(a) << QStringLiteral("8000");
    for (const char *p : {"99999", "70000", "65536", "0", "", "-1", "+80", "8 0", "1", "65535"})
        QTest::addRow("port \"%s\"", p) << QStringLiteral("10.3.0.1") << QString::fromLatin1(p);
}

void tst_IpChannelPage::addRefusesWhatTheRulesRefuse()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    setCamera(kCampusNvr64, 35, "");
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    const int addressRefusal = ValueRules::refusal(ValueRules::Kind::HostOrAddress, address);
    const int portRefusal = ValueRules::refusal(ValueRules::Kind::Port, port);
    QString line;
    QWidget *hinted = nullptr;
    QWidget *addressEdit = nullptr;
    QWidget *portEdit = nullptr;
    answerDialog([&](QWidget *content) {
        auto *add = qobject_cast<IPCAdd *>(content);
        QCOMPARE(ValueInput::kindOf(add->addressEdit()), ValueRules::Kind::HostOrAddress);
        QCOMPARE(ValueInput::kindOf(add->portEdit()), ValueRules::Kind::Port);
        addressEdit = add->addressEdit();
        portEdit = add->portEdit();
        add->addressEdit()->setText(address);
        add->portEdit()->setText(port);
        add->okButton()->click();
        line = add->refusalLine()->text();
        if (const FieldHint *hint = FieldHint::shownIn(add->window()))
            hinted = hint->field();
    });
    KVSimFleet::instance()->clearJournal();
    page->OnCellClicked(35, 2);
    if (addressRefusal == 0 && portRefusal == 0) {
        QCOMPARE(m_lastDialogResult, int(ResultAccepted));
        const ByteRecord sent =
            ByteRecord::fromBytes(KVSimFleet::instance()->lastSet(kCampusNvr64, ParamId));
        QCOMPARE(sent.u32(Port), quint32(port.toUInt()));
        return;
    }
    QCOMPARE(m_lastDialogResult, -2);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(hinted, addressRefusal ? addressEdit : portEdit);
    QCOMPARE(line, addressRefusal ? QStringLiteral("t4591")
                                  : QStringLiteral("t%1").arg(portRefusal));
}

void tst_IpChannelPage::editKeepsHostNameAndRefusesDuplicate()
{
    setCamera(kCampusNvr64, 20, "cam.local");
    setCamera(kCampusNvr64, 21, "10.9.9.21");
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    answerDialog([](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        QVERIFY(edit);
        QCOMPARE(edit->channelEdit()->text(), QStringLiteral("t148721"));
        typeInto(edit->portEdit(), QStringLiteral("8554"));
        edit->okButton()->click();
    });
    const quint8 protocolBefore = page->records().at(20).u8(Protocol);
    page->OnCellClicked(20, 3);
    ByteRecord sent =
        ByteRecord::fromBytes(KVSimFleet::instance()->lastSet(kCampusNvr64, ParamId));
    QCOMPARE(sent.text(Address, AddressWidth), QStringLiteral("cam.local"));
    QCOMPARE(sent.u32(Port), 8554u);
    QCOMPARE(sent.u8(Protocol), protocolBefore);

    // Another channel's address, written with leading zeros, is a duplicate: said in the
    // dialog's line and at the address field, not in a toast.
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    KVSimFleet::instance()->clearJournal();
    EditRefusal refusal;
    QWidget *address = nullptr;
    answerDialog([&](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        address = edit->addressEdit();
        typeInto(edit->addressEdit(), QStringLiteral("010.009.009.021"));
        edit->okButton()->click();
        refusal = EditRefusal::of(edit);
    });
    page->OnCellClicked(20, 3);
    QCOMPARE(m_lastDialogResult, -2);
    QCOMPARE(toasts.size(), 0);
    QCOMPARE(refusal.line, QStringLiteral("t1766"));
    QCOMPARE(refusal.hinted, address);
    QCOMPARE(refusal.hint, QStringLiteral("t1766"));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

// Every refusal of the edit dialog, its port's range first, takes the one form of the
// client: the reason in the dialog's own line and in a hint at the refused field that hides
// no label and no control of the dialog; no toast in the corner of the screen.
void tst_IpChannelPage::editRefusesInItsOwnLine_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("port 70000") << "port" << "70000" << "t176: t4571";
    QTest::newRow("port 65536") << "port" << "65536" << "t176: t4571";
    QTest::newRow("no address") << "address" << "" << "t4591";
    // A mask in the words every page refuses one with.
    QTest::newRow("mask past 255") << "mask" << "255.255.300.0" << "t1779";
    QTest::newRow("mask not contiguous") << "mask" << "255.255.0.255" << "t1779";
    QTest::newRow("duplicate") << "address" << "10.9.9.21" << "t1766";
}

void tst_IpChannelPage::editRefusesInItsOwnLine()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    setCamera(kCampusNvr64, 20, "10.9.9.20");
    setCamera(kCampusNvr64, 21, "10.9.9.21");
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    KVSimFleet::instance()->clearJournal();
    EditRefusal refusal;
    QWidget *refused = nullptr;
    bool lineInside = false;
    answerDialog([&](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        const QHash<QString, QLineEdit *> fields{{"port", edit->portEdit()},
                                                 {"address", edit->addressEdit()},
                                                 {"mask", edit->maskEdit()}};
        refused = fields.value(field);
        typeInto(fields.value(field), typed);
        edit->okButton()->click();
        refusal = EditRefusal::of(edit);
        lineInside = WidgetGeometry::visibleInside(edit->refusalLine(), edit->window());
    });
    page->OnCellClicked(20, 3);
    QCOMPARE(m_lastDialogResult, -2);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(toasts.size(), 0);
    QCOMPARE(refusal.line, reason);
    QVERIFY(lineInside);
    QCOMPARE(refusal.hinted, refused);
    QCOMPARE(refusal.hint, reason);
    QVERIFY2(refusal.hidden.isEmpty(), qPrintable(refusal.hidden.join(QLatin1Char('\n'))));
}

// OK without a change writes nothing: the device keeps its row byte for byte, the hidden alias
// and its position, a protocol the list lacks and the mask as the device wrote them.
void tst_IpChannelPage::editWithoutChangeSendsTheRowAsItCame()
{
    setCamera(kCampusNvr64, 22, "10.9.9.22");
    QVERIFY(KVSimFleet::instance()->editDevice(kCampusNvr64, [](KVSimDevice &d) {
        QByteArray &item = d.currentImage(530).items[22];
        item[AliasPosition] = char(0x7F);
        item.replace(Alias, 5, QByteArray("porch"));
        item[Protocol] = char(9);
        item[Mask + 3] = char(0xC1);
    }));
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    const QByteArray before = page->records().at(22).bytes();
    answerDialog([](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        QVERIFY(edit);
        edit->okButton()->click();
    });
    KVSimFleet::instance()->clearJournal();
    page->OnCellClicked(22, 3);
    QCOMPARE(m_lastDialogResult, int(ResultAccepted));
    // Nothing changed, nothing to write: the row stays on the device as it came.
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(KVSimFleet::instance()->device(kCampusNvr64).currentImage(ParamId).items.at(22),
             before);

    // A changed port is written whole; the rest still as it came.
    answerDialog([](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        typeInto(edit->portEdit(), QStringLiteral("65535"));
        edit->okButton()->click();
    });
    page->OnCellClicked(22, 3);
    QByteArray expected = before;
    expected.replace(Port, 4, QByteArray("\xff\xff\0\0", 4));
    QCOMPARE(KVSimFleet::instance()->lastSet(kCampusNvr64, ParamId), expected);
}

// A camera row of the default fleet whose address is empty: OK asks for the address (its line
// and the hint at the address field say what it wants) and sends nothing; with an address
// typed in, the row is written.
// The dialog, and the tip at its field, are gone once the row is written: a text typed past
// the camera's 35 characters is said in the frame's status line with the save.
void tst_IpChannelPage::editSaysATextCutAtTheCamerasLimit()
{
    // The sentences with their places, the rest of the texts numbered as before.
    TestLanguageFile::load(ModelTestEnv::tempDir().filePath(QStringLiteral("cut.xml")),
                           [](int n) {
                               return n == 5555   ? QStringLiteral("t5555 %1 \"%2\" %3")
                                      : n == 5557 ? QStringLiteral("t5557 %1 %2")
                                                  : QStringLiteral("t%1").arg(n);
                           });
    const auto numbered = qScopeGuard([] { ConfigTestEnv::loadNumberedTexts(); });
    setCamera(kCampusNvr64, 20, "10.9.9.20");
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    const QString typed = QStringLiteral("operator-of-the-north-warehouse-gate-2");
    const QString password = QStringLiteral("Secret-of-the-north-warehouse-gate-2-and-more");
    answerDialog([&](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        QVERIFY(edit);
        typeInto(edit->userEdit(), typed);
        QCOMPARE(edit->userEdit()->text(), typed.left(35));
        typeInto(edit->passwordEdit(), password);
        QCOMPARE(edit->passwordEdit()->text(), password.left(35));
        edit->okButton()->click();
    });
    page->OnCellClicked(20, 3);
    const ByteRecord sent =
        ByteRecord::fromBytes(KVSimFleet::instance()->lastSet(kCampusNvr64, ParamId));
    QCOMPARE(sent.text(User, TextWidth), typed.left(35));
    QCOMPARE(sent.text(Password, TextWidth), password.left(35));
    // The account's name with what it keeps; the password said cut, never shown.
    const QString said = m_fixture.frame()->statusText();
    QVERIFY2(said.startsWith(FrameTexts::saveDone() + QStringLiteral(" t5555 t45 \"")
                             + typed.left(35) + QStringLiteral("\"")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral(" t5557 t46 ")), qPrintable(said));
    QVERIFY2(!said.contains(password.left(8)), qPrintable(said));
}

void tst_IpChannelPage::editOfRowWithoutAddressAsksForIt()
{
    const int row = 8;
    // A camera row whose record names no address.
    QVERIFY(KVSimFleet::instance()->editDevice(kCampusNvr64, [](KVSimDevice &d) {
        d.currentImage(530).items[row].replace(328, 64, QByteArray(64, '\0'));
    }));
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    QVERIFY(page->rowHasCamera(row));
    QCOMPARE(page->records().at(row).text(Address, AddressWidth), QString());
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    EditRefusal refusal;
    QWidget *address = nullptr;
    answerDialog([&](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        QVERIFY(edit);
        address = edit->addressEdit();
        edit->okButton()->click();
        refusal = EditRefusal::of(edit);
    });
    KVSimFleet::instance()->clearJournal();
    page->OnCellClicked(row, 3);
    QCOMPARE(m_lastDialogResult, -2);
    QCOMPARE(toasts.size(), 0);
    QCOMPARE(refusal.line, QStringLiteral("t4591"));
    QCOMPARE(refusal.hinted, address);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);

    // A mask part past 255 is refused the same way.
    QWidget *mask = nullptr;
    answerDialog([&](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        mask = edit->maskEdit();
        typeInto(edit->addressEdit(), QStringLiteral("10.8.0.8"));
        typeInto(edit->maskEdit(), QStringLiteral("255.255.300.0"));
        edit->okButton()->click();
        refusal = EditRefusal::of(edit);
    });
    page->OnCellClicked(row, 3);
    QCOMPARE(m_lastDialogResult, -2);
    QCOMPARE(toasts.size(), 0);
    QCOMPARE(refusal.line, QStringLiteral("t1779"));
    QCOMPARE(refusal.hinted, mask);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);

    answerDialog([](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        typeInto(edit->addressEdit(), QStringLiteral("10.8.0.8"));
        edit->okButton()->click();
    });
    page->OnCellClicked(row, 3);
    QCOMPARE(m_lastDialogResult, int(ResultAccepted));
    const ByteRecord sent =
        ByteRecord::fromBytes(KVSimFleet::instance()->lastSet(kCampusNvr64, ParamId));
    QCOMPARE(sent.text(Address, AddressWidth), QStringLiteral("10.8.0.8"));
    QCOMPARE(sent.u32(Selector), selectorWord(row));
}

void tst_IpChannelPage::refusedWriteIsReported()
{
    setCamera(kCampusNvr64, 12, "10.1.1.12");
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    const QByteArray before = page->records().at(12).bytes();
    KVSimFleet::instance()->failOperation(QStringLiteral("SetParam"), 7, kCampusNvr64, ParamId);
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    KVSimFleet::instance()->clearJournal();
    page->OnCellClicked(12, 2);   // remove, confirmed
    QCOMPARE(toasts.size(), 1);
    QVERIFY(toasts.at(0).at(0).toString().startsWith(QStringLiteral("t648 ")));
    QVERIFY(toasts.at(0).at(0).toString().endsWith(QStringLiteral(" t650")));
    QCOMPARE(page->records().at(12).bytes(), before);
    QCOMPARE(callCount(QStringLiteral("QueryParam"), QStringLiteral("param 530")), 0);

    // A cancelled confirmation sends nothing.
    m_fixture.answer = -1;
    KVSimFleet::instance()->clearJournal();
    page->OnCellClicked(12, 2);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

void tst_IpChannelPage::removeCheckedRows()
{
    for (int ch = 40; ch <= 45; ++ch)
        setCamera(kCampusNvr64, ch, QByteArray("10.4.0.") + QByteArray::number(ch));
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    // POE rows are passed over silently.
    for (int row : {2, 40, 41, 42, 43, 44, 45})
        page->table()->item(row, 0)->setCheckState(Qt::Checked);
    KVSimFleet::instance()->clearJournal();
    page->deleteButton()->click();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kCampusNvr64, ParamId);
    QCOMPARE(sent.size(), 6 * int(RecordSize));
    for (int k = 0; k < 6; ++k) {
        const ByteRecord r = ipChannelRecordAt(sent, k);
        QCOMPARE(r.u32(Selector), selectorWord(40 + k));
        QCOMPARE(r.u8(InUse), quint8(0));
    }
    QVERIFY(!page->rowHasCamera(40));
    // Nothing checked: nothing sent.
    KVSimFleet::instance()->clearJournal();
    page->deleteButton()->click();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

void tst_IpChannelPage::quickAddPlacesCameras()
{
    for (int ch = 0; ch < 12; ++ch)
        setCamera(kCampusNvr64, ch, ch == 8 ? QByteArray("10.5.0.8") : QByteArray());
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    answerDialog([](QWidget *content) {
        auto *quick = qobject_cast<IPCAddQuick *>(content);
        QVERIFY(quick);
        QCOMPARE(quick->userEdit()->text(), QStringLiteral("pivra"));
        QTRY_VERIFY(quick->addButton()->isEnabled());
        QCOMPARE(callCount(QStringLiteral("QueryTemporaryParam"), QStringLiteral("param 310")),
                 1);
        QCOMPARE(quick->results().size(), 3);
        QCOMPARE(quick->table()->item(0, 2)->text(), QStringLiteral("192.168.077.150"));
        for (int row = 0; row < 3; ++row)
            quick->setChecked(row, true);
        quick->passwordEdit()->setText(QStringLiteral("cam-pass"));
        quick->addButton()->click();
    });
    KVSimFleet::instance()->clearJournal();
    page->quickAddButton()->click();
    QCOMPARE(m_lastDialogResult, 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kCampusNvr64, ParamId);
    QCOMPARE(sent.size(), 3 * int(RecordSize));
    // The first camera hangs on POE port 0; the others take the first free rows past the
    // POE ports (row 8 has a camera).
    const quint32 expected[3] = {selectorWord(0), selectorWord(9), selectorWord(10)};
    for (int k = 0; k < 3; ++k) {
        const ByteRecord r = ipChannelRecordAt(sent, k);
        QCOMPARE(r.u32(Selector), expected[k]);
        QCOMPARE(r.text(Address, AddressWidth), QStringLiteral("192.168.77.%1").arg(150 + k));
        QCOMPARE(r.text(User, TextWidth), QStringLiteral("pivra"));
        QCOMPARE(r.text(Password, TextWidth), QStringLiteral("cam-pass"));
        QCOMPARE(r.u8(InUse), quint8(1));
    }
    QTRY_VERIFY(page->rowHasCamera(9));
    QVERIFY(page->rowHasCamera(10));
}

// A hybrid recorder whose IP channels all have a camera: the rows past its IP channels are no
// channels, so nothing is sent and the operator reads that no channel was free.
void tst_IpChannelPage::quickAddOnFullHybrid()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    const KVSimDevice hybrid = fleet->device(kShopHybrid16);
    const int analog = hybrid.info.analogCount;
    // The recorder finds the cameras the NVR of the fleet finds.
    const QVector<IpcSearchRecord> found = fleet->device(kCampusNvr64).ipcFound;
    QVERIFY(fleet->editDevice(kShopHybrid16, [&](KVSimDevice &d) { d.ipcFound = found; }));
    for (int ch = analog; ch < hybrid.info.channelCount; ++ch)
        setCamera(kShopHybrid16, ch, QByteArray("10.6.0.") + QByteArray::number(ch));
    IPCamera *page = openPage(kShopHybrid16);
    QVERIFY(page);
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    answerDialog([](QWidget *content) {
        auto *quick = qobject_cast<IPCAddQuick *>(content);
        QVERIFY(quick);
        QTRY_VERIFY(quick->addButton()->isEnabled());
        QCOMPARE(quick->results().size(), 3);
        quick->setChecked(0, true);
        quick->setChecked(1, true);
        quick->addButton()->click();
    });
    fleet->clearJournal();
    page->quickAddButton()->click();
    QCOMPARE(m_dialogs, 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("t4040"));
    QVERIFY(fleet->editDevice(kShopHybrid16, [](KVSimDevice &d) { d.ipcFound.clear(); }));
}

// The quick add puts each camera into its channel's record as read: the bytes the camera does
// not name (the alias and its position, bytes the device keeps) stay as the device has them,
// and a camera confirmed again onto the channel that holds it already writes nothing.
void tst_IpChannelPage::quickAddWritesOnlyWhatChanges()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    for (int ch = 0; ch < 12; ++ch)
        setCamera(kCampusNvr64, ch, ch == 8 ? QByteArray("10.5.0.8") : QByteArray());
    QVERIFY(fleet->editDevice(kCampusNvr64, [](KVSimDevice &d) {
        QByteArray &item = d.currentImage(ParamId).items[9];
        item.replace(Alias, 5, QByteArray("porch"));
        item[AliasPosition] = char(0x7F);
        for (int k : {88, 92, 95, 184, 211, 410, 415})
            item[k] = char(0x7F);
    }));
    const QByteArray before = fleet->device(kCampusNvr64).currentImage(ParamId).items.at(9);
    IPCamera *page = openPage(kCampusNvr64);
    QVERIFY(page);
    const auto addCameras = [this, page](QList<int> rows) {
        answerDialog([rows](QWidget *content) {
            auto *quick = qobject_cast<IPCAddQuick *>(content);
            QVERIFY(quick);
            QTRY_VERIFY(quick->addButton()->isEnabled());
            for (int row : rows)
                quick->setChecked(row, true);
            quick->passwordEdit()->setText(QStringLiteral("cam-pass"));
            quick->addButton()->click();
        });
        KVSimFleet::instance()->clearJournal();
        page->quickAddButton()->click();
        QCOMPARE(m_lastDialogResult, 0);
    };
    // The first camera takes its POE port's channel 0, the second the free channel 9.
    addCameras({0, 1});
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    const QByteArray after = fleet->device(kCampusNvr64).currentImage(ParamId).items.at(9);
    QCOMPARE(ByteRecord::fromBytes(after).text(Address, AddressWidth),
             QStringLiteral("192.168.77.151"));
    QCOMPARE(after.mid(Alias, AliasPosition + 1 - Alias),
             before.mid(Alias, AliasPosition + 1 - Alias));
    for (int k : {88, 92, 95, 184, 211, 410, 415})
        QVERIFY2(after.at(k) == before.at(k), qPrintable(QString::number(k)));

    // The first camera again, as channel 0 holds it: nothing to write.
    QTRY_VERIFY(page->rowHasCamera(0));
    const QByteArray held = fleet->device(kCampusNvr64).currentImage(ParamId).items.at(0);
    addCameras({0});
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(fleet->device(kCampusNvr64).currentImage(ParamId).items.at(0), held);
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgipchannel"));
    QApplication app(argc, argv);
    tst_IpChannelPage tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ipchannelpage.moc"
