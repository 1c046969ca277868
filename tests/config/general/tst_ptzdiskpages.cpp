/*
 * Drives the disk page and the PTZ page of the configuration dialog against two simulated
 * recorders, a DVR and an NVR. A case plants bytes in a device's parameter image where it needs
 * them, opens the page, waits until it is enabled, works its controls, and saves with setParam.
 * The bytes the device received last are then read from the fleet and checked at fixed offsets.
 * The fixture starts once and is reset before each case, but saved parameters can outlive a case,
 * so one that needs the device's own values resets them first.
 */
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "CopyWidget.h"
#include "HDDPage.h"
#include "KvComboBox.h"
#include "PIZPage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace ConfigPageFixture;
using namespace ConfigTestEnv;

namespace {

const QString kPtzDvr4 = QStringLiteral("Ptz DVR 4");
const QString kPtzNvr32 = QStringLiteral("Ptz NVR 32");

// Writes eight bytes in place, lowest first. The array must already hold offset + 8 bytes, as
// nothing here grows it; diskTableAndOverwrite sizes its records before calling this.
void putU64(QByteArray &bytes, int offset, quint64 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

} // namespace

// The PTZ line and disk pages in the remote configuration dialog over the simulated fleet.
class tst_PtzDiskPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }

    void diskTableAndOverwrite();
    void overwriteLists_data();
    void overwriteLists();
    void ptzChannelSwitchKeepsEdits();
    void ptzAddressClashReloads();
    void ptzCopyLeavesAddress();
    void ptzNvrChannelsAndOption();

private:
    Fixture m_fixture;
};

void tst_PtzDiskPages::initTestCase()
{
    // PTZ control on the NVR's channels 2 and 3 only.
    KVSimDevice nvr = fleetDevice(KVSimDevice::Nvr32, kPtzNvr32, 7452);
    // ch counts from 0, so channels 2 and 3 are indexes 1 and 2. Clearing the bit on the others
    // keeps the result independent of what fleetDevice preset.
    for (int ch = 0; ch < nvr.channels.size(); ++ch) {
        if (ch == 1 || ch == 2)
            nvr.channels[ch].ability |= 1024u;
        else
            nvr.channels[ch].ability &= ~1024u;
    }
    // The list takes a copy of nvr, so its ability bits have to be set before this line.
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::Dvr4, kPtzDvr4, 7451), nvr}));
    // The NVR's channel list arrives after the log-in.
    QTRY_COMPARE(m_fixture.devices.value(kPtzNvr32)->channelState(1), 2);
}

void tst_PtzDiskPages::diskTableAndOverwrite()
{
    KVSimFleet::instance()->editDevice(kPtzDvr4, [](KVSimDevice &d) {
        KVSimParamImage &img = d.currentImage(HDDPage::ParamId);
        // An index into the overwrite list, counted from 0: in 1492, 162, 1520, 1522 index 3 is
        // 1522, the text the combo must show below.
        img.header[4] = 3;
        img.header[6] = 0;
        img.header[100] = char(0x5A);            // a setting the page does not show
        img.items.resize(3);
        for (QByteArray &item : img.items)
            item = QByteArray(HDDPage::RecordSize, '\0');
        // Disk 1: 2,000,000,000 kB; the second record is an empty bay; disk 3: 512 M, 12.
        qToLittleEndian<quint32>(1, img.items[0].data() + 4);
        putU64(img.items[0], 8, 1);
        putU64(img.items[0], 24, 2000000000ULL);
        putU64(img.items[0], 16, 0);
        qToLittleEndian<quint32>(4, img.items[2].data() + 4);
        putU64(img.items[2], 8, 2);
        putU64(img.items[2], 24, 524288);
        putU64(img.items[2], 32, 12);
    });
    auto *page = m_fixture.openPage<HDDPage>(kPtzDvr4, HDDPage::CatalogueIndex);
    QVERIFY(page);
    QTRY_VERIFY(page->isEnabled());
    QTableWidget *table = page->table();
    // Three records give two rows, as the empty bay is left out. The number in column 0 still
    // follows the bay: the second row reads 3, not 2.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("3"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("t170"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("t1495"));
    // 2,000,000,000 kB / 1024 / 1024 is 1907.3, shown without its fraction as 1907G. The other
    // disk's 524,288 kB / 1024 is 512, too small for a G and shown as 512M.
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("1907G"));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("0M"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("512M"));
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("12t171"));
    // Entry 3 of the plain list is text 1522; the header goes back as the device sent it.
    QCOMPARE(page->overwriteCombo()->currentText(), QStringLiteral("t1522"));
    // Copied before the save, which may replace the device's image; read afterwards, the
    // comparison could match the sent bytes with themselves.
    const QByteArray read =
        KVSimFleet::instance()->device(kPtzDvr4).currentImage(HDDPage::ParamId).header;
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kPtzDvr4, HDDPage::ParamId);
    QCOMPARE(sent.size(), HDDPage::HeaderSize);
    // Covers byte 100 too, so the page has to save from the header it read and not from a blank
    // one.
    QCOMPARE(sent, read);
    QCOMPARE(sent.at(4), char(3));
}

void tst_PtzDiskPages::overwriteLists_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("byte228");
    QTest::addColumn<bool>("havisk");
    QTest::addColumn<bool>("jorn");
    QTest::addColumn<QList<int>>("texts");
    QTest::newRow("camera") << 4 << 0 << true << false << QList<int>{1497, 162};
    QTest::newRow("havisk dvr") << 0 << 0 << true << false
                                << QList<int>{1492, 162, 1525, 1527, 1528, 1529, 1530, 1531};
    // With havisk set, bit 5 drops 1529 and 1531 from the list of the row above and brings in 1526
    // and 163.
    QTest::newRow("havisk dvr bit 5") << 0 << 0x20 << true << false
                                      << QList<int>{1492, 162, 1525, 1526, 1527, 1528, 1530, 163};
    QTest::newRow("havisk nvr is plain") << 3 << 0 << true << false
                                         << QList<int>{1492, 162, 1520, 1522, 1525, 1528, 1530,
                                                       1531};
    QTest::newRow("jorn") << 3 << 0 << false << true
                          << QList<int>{1492, 162, 1525, 1526, 1527, 1528, 1530, 163};
    // Without havisk the same bit gives the list that havisk gives with the bit clear, so neither
    // input decides alone.
    QTest::newRow("bit 5") << 0 << 0x20 << false << false
                           << QList<int>{1492, 162, 1525, 1527, 1528, 1529, 1530, 1531};
}

void tst_PtzDiskPages::overwriteLists()
{
    QFETCH(int, type);
    QFETCH(int, byte228);
    QFETCH(bool, havisk);
    QFETCH(bool, jorn);
    QFETCH(QList<int>, texts);
    // The order counts as much as the content: the header stores an index into this list, so a
    // moved entry would change what a stored value means.
    QCOMPARE(HDDPage::overwriteTexts(type, quint8(byte228), havisk, jorn), texts);
}

void tst_PtzDiskPages::ptzChannelSwitchKeepsEdits()
{
    auto *page = m_fixture.openPage<PIZPage>(kPtzDvr4, PIZPage::CatalogueIndex);
    QVERIFY(page);
    QTRY_VERIFY(page->isEnabled());
    QCOMPARE(page->channelCombo()->count(), 4);
    QCOMPARE(page->list(PIZPage::Address)->currentText(), QStringLiteral("1"));
    QVERIFY(!page->list(PIZPage::Option1835)->isVisible());
    // Entries count from 0 and addresses from 1, so entry 11 is address 12, and 12 is what the
    // record stores at offset 16. The baud list stores its index itself, 3 at offset 9.
    pickEntry(page->list(PIZPage::Address), 11);
    pickEntry(page->list(PIZPage::Baud), 3);
    // Going to channel 2 and back shows that the edits are held per channel and not just in the
    // controls, which all channels share.
    page->channelCombo()->setCurrentIndex(1);
    QCOMPARE(page->list(PIZPage::Address)->currentText(), QStringLiteral("2"));
    page->channelCombo()->setCurrentIndex(0);
    QCOMPARE(page->list(PIZPage::Address)->currentText(), QStringLiteral("12"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kPtzDvr4, PIZPage::ParamId);
    // One save carries all four channels, record k starting at k * RecordSize.
    QCOMPARE(sent.size(), 4 * PIZPage::RecordSize);
    QCOMPARE(u32(sent, 16), 12u);
    QCOMPARE(u8(sent, 9), quint8(3));
    QCOMPARE(u32(sent, PIZPage::RecordSize + 16), 2u);
}

void tst_PtzDiskPages::ptzAddressClashReloads()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    auto *page = m_fixture.openPage<PIZPage>(kPtzDvr4, PIZPage::CatalogueIndex);
    QVERIFY(page);
    QTRY_VERIFY(page->isEnabled());
    // Channels 1 and 2 both at address 5, both enabled.
    for (int ch : {0, 1}) {
        // The channel comes first, since the lists edit whichever channel is selected.
        page->channelCombo()->setCurrentIndex(ch);
        pickEntry(page->list(PIZPage::Address), 4);
        pickEntry(page->list(PIZPage::Enable), 1);
    }
    // Drops the calls made while the page opened, so the single QueryParam counted below is the
    // reload that the refused save triggers.
    fleet->clearJournal();
    QCOMPARE(page->setParam(), -1);
    QCOMPARE(m_fixture.questions.size(), 1);
    QCOMPARE(m_fixture.questions.first().titleId, 1631);
    QCOMPARE(m_fixture.questions.first().message, QStringLiteral("t397"));
    QCOMPARE(callCount("SetParam"), 0);
    QCOMPARE(callCount("QueryParam", "510"), 1);
    // The edits are gone: channel 2 reads address 2 again.
    QCOMPARE(page->list(PIZPage::Address)->currentText(), QStringLiteral("2"));

    // With one of them disabled the save goes through.
    for (int ch : {0, 1}) {
        page->channelCombo()->setCurrentIndex(ch);
        pickEntry(page->list(PIZPage::Address), 4);
        // ch doubles as the entry: channel 1 gets entry 0, disabled, and channel 2 gets entry 1,
        // enabled. Both keep address 5, so this save leaves a shared address on the device.
        pickEntry(page->list(PIZPage::Enable), ch);
    }
    QCOMPARE(page->setParam(), 0);

    // A device address outside the list is kept and left out of the check.
    QVector<ByteRecord> records(2, ByteRecord(PIZPage::RecordSize));
    for (ByteRecord &r : records) {
        r.setU8(13, 1);
        r.setU32(16, 300);
    }
    // Both records are enabled and hold the same 300, yet do not clash; the same pair at 5, an
    // address the list offers, does.
    QVERIFY(!PIZPage::addressesClash(records));
    records[1].setU32(16, 5);
    records[0].setU32(16, 5);
    QVERIFY(PIZPage::addressesClash(records));
}

void tst_PtzDiskPages::ptzCopyLeavesAddress()
{
    // The device's own lines (an earlier case saved two channels on one address).
    QVERIFY(KVSimFleet::instance()->editDevice(
        kPtzDvr4, [](KVSimDevice &d) { d.resetParameter(PIZPage::ParamId); }));
    auto *page = m_fixture.openPage<PIZPage>(kPtzDvr4, PIZPage::CatalogueIndex);
    QVERIFY(page);
    QTRY_VERIFY(page->isEnabled());
    pickEntry(page->list(PIZPage::Baud), 3);
    pickEntry(page->list(PIZPage::Parity), 2);
    pickEntry(page->list(PIZPage::Enable), 1);
    // Noted before the copy, to prove below that channel 2 keeps its own address while baud,
    // parity and enable are taken over.
    const quint32 address = page->records().at(1).u32(16);
    page->copyButton()->click();
    CopyWidget *copy = page->copyWindow();
    QVERIFY(copy);
    copy->channelBoxes[1]->setChecked(true);
    copy->okButton->click();
    // What the copy wrote reaches the device with the next save.
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kPtzDvr4, PIZPage::ParamId);
    const ByteRecord second =
        ByteRecord::fromBytes(sent.mid(PIZPage::RecordSize, PIZPage::RecordSize));
    QCOMPARE(second.u8(9), quint8(3));
    QCOMPARE(second.u8(12), quint8(2));
    QCOMPARE(second.u8(13), quint8(1));
    QCOMPARE(second.u32(16), address);
    // Channel 3 was not ticked, so its baud byte is still 1 and not the copied 3.
    QCOMPARE(u8(sent, 2 * PIZPage::RecordSize + 9), quint8(1));
}

void tst_PtzDiskPages::ptzNvrChannelsAndOption()
{
    auto *page = m_fixture.openPage<PIZPage>(kPtzNvr32, PIZPage::CatalogueIndex);
    QVERIFY(page);
    QTRY_VERIFY(page->isEnabled());
    QVERIFY(page->list(PIZPage::Option1835)->isVisible());
    // The first channel able to drive PTZ is chosen.
    QCOMPARE(page->channelCombo()->currentData().toInt(), 1);
    // A stored 0 is no entry of the list: it shows as such.
    QCOMPARE(page->list(PIZPage::Option1835)->currentText(), QStringLiteral("t4341"));
    pickEntry(page->list(PIZPage::Option1835), 1);
    // A channel without the ability is refused with a toast.
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    // The combo must spring back to channel index 1, so the option picked above stays with that
    // channel.
    page->channelCombo()->setCurrentIndex(page->channelCombo()->findData(0));
    QCOMPARE(page->channelCombo()->currentData().toInt(), 1);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().first().toString(), QStringLiteral("t14871 t1752"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kPtzNvr32, PIZPage::ParamId);
    // The option sits in the top two bits of byte 15 as entry + 1: entry 1 is stored as 2, giving
    // 0x80 when the low bits are clear. That is why a stored 0 matches no entry.
    QCOMPARE(u8(sent, PIZPage::RecordSize + 15) >> 6, 2);
    QCOMPARE(u8(sent, 15), quint8(0));
}

int main(int argc, char **argv)
{
    // A main of its own, in place of QTEST_MAIN, lets this run before the QApplication exists.
    prepareHome(QStringLiteral("vexacfgptzdisk"));
    QApplication app(argc, argv);
    tst_PtzDiskPages tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_ptzdiskpages.moc"
