/*
 * Checks three pages of the configuration dialog against two simulated recorders that differ in
 * their number of alarm outputs, 4 and 20. Most tests open a page, work its widgets, call
 * setParam() directly and compare the record the device last received byte by byte. Two tests need
 * no page, as they call static conversion functions. The fixture is reset before each test and its
 * dialog dropped afterwards.
 */
#include "CheckBox.h"
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "EventsPage.h"
#include "GroupBox.h"
#include "InFoPage.h"
#include "KvComboBox.h"
#include "LoadDefaultPage.h"
#include "RecScheduleBox.h"

#include <QLineEdit>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

const QString kFour = QStringLiteral("Yard DVR 16");
const QString kMany = QStringLiteral("Plant DVR 16");

// The count is stored in eight bits, so outputs must stay within 0 to 255.
KVSimDevice withOutputs(const QString &name, quint16 port, int outputs)
{
    KVSimDevice d = fleetDevice(KVSimDevice::Dvr16, name, port);
    d.info.alarmOutCount = quint8(outputs);
    return d;
}

} // namespace

// The events, device information and factory-default pages over the simulated fleet.
class tst_SystemInfoPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.dialog.reset(); }

    void eventRowTwoValues();
    void eventsOutputStrip();
    void eventsOutputsBeyondTheRecord();
    void plainIdValues();
    void informationRows();
    void factoryDefaultFlags();

private:
    ConfigPageFixture::Fixture m_fixture;
};

void tst_SystemInfoPages::initTestCase()
{
    QVERIFY(m_fixture.start({withOutputs(kFour, 7461, 4), withOutputs(kMany, 7462, 20)}));
}

void tst_SystemInfoPages::eventRowTwoValues()
{
    // Entries and records run in opposite order: the first entry edits record 2, the third record
    // 0. An entry past them has no record and gives -1.
    QCOMPARE(EventsPage::recordOfEntry(0), 2);
    QCOMPARE(EventsPage::recordOfEntry(2), 0);
    QCOMPARE(EventsPage::recordOfEntry(3), -1);
    struct Case { int index; bool shifted; int value; };
    // In the shifted list every tested index above 0 stands for the index plus 3: 1 is value 4 and
    // 3 is value 6. Without the shift index and value are equal. Both directions are checked,
    // since a saved value must select the same entry when read again.
    for (const Case &c : {Case{0, true, 0}, Case{1, true, 4}, Case{3, true, 6},
                          Case{2, false, 2}}) {
        QCOMPARE(EventsPage::rowTwoValue(c.index, c.shifted), c.value);
        QCOMPARE(EventsPage::rowTwoIndex(c.value, c.shifted), c.index);
    }
    // Values the list cannot show are kept as received.
    QCOMPARE(EventsPage::rowTwoIndex(2, true), -1);
    QCOMPARE(EventsPage::rowTwoIndex(9, false), -1);
}

void tst_SystemInfoPages::eventsOutputStrip()
{
    auto *page = m_fixture.openListedPage<EventsPage>(kFour);
    QVERIFY(page);
    QCOMPARE(page->shownRecord(), 2);
    QVERIFY(!page->outputStrip()->isHidden());
    QVERIFY(page->outputCombo()->isHidden());
    QCOMPARE(page->outputStrip()->buttonCount(), 4);
    QVERIFY(page->alarmGroup()->isChecked());
    // The strip leaves the switch empty: the row of text 1478 stays open.
    QVERIFY(page->rowTwoCombo()->isEnabled());
    // Bits 0 and 2, so the first and third outputs.
    page->outputStrip()->setCheckedMask32(0x5);
    // Entry 2 edits record 0; the strip of record 2 is kept while it is away.
    page->eventCombo()->setCurrentIndex(2);
    QCOMPARE(page->shownRecord(), 0);
    clickBox(page->checkBox1475());
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kFour, EventsPage::ParamId);
    QCOMPARE(sent.size(), 96);
    // Records are 32 bytes long and their outputs start at 16, one byte each: record 2 has them at
    // 64 + 16 = 80.
    QCOMPARE(sent.mid(80, 4), QByteArray("\1\0\1\0", 4));
    QCOMPARE(int(sent.at(10)), 1);
    // The same byte in record 2 is still 0: the click reached only the record on show.
    QCOMPARE(int(sent.at(64 + 10)), 0);
}

void tst_SystemInfoPages::eventsOutputsBeyondTheRecord()
{
    auto *page = m_fixture.openListedPage<EventsPage>(kMany);
    QVERIFY(page);
    // The recorder reports 20 outputs, but the strip stops at what a record can hold.
    QCOMPARE(page->outputStrip()->buttonCount(), int(EventsPage::MaxOutputs));
    page->outputStrip()->setCheckedMask32(0xFFFFFFFFu);
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kMany, EventsPage::ParamId);
    QCOMPARE(sent.size(), 96);
    // These 16 bytes end at 96, the end of the whole message, so a seventeenth output would be
    // written past it.
    QCOMPARE(sent.mid(64 + 16, 16), QByteArray(16, '\1'));
    // Record 1 keeps what the device sent.
    QCOMPARE(sent.mid(32 + 16, 2), QByteArray("\1\0", 2));
}

void tst_SystemInfoPages::plainIdValues()
{
    struct Case { QString value; bool shown; };
    const QList<Case> cases = {{QString(38, QLatin1Char('a')), true},
                               {QString(39, QLatin1Char('a')), false},
                               {QString(), false},
                               {QStringLiteral("SIM001A7E"), true},
                               {QStringLiteral("SIM 01"), false},
                               {QStringLiteral("SIM-01"), false},
                               {QStringLiteral("SIM\u00e901"), false}};
    for (const Case &c : cases)
        QCOMPARE(InFoPage::showsPlainId(c.value), c.shown);
}

void tst_SystemInfoPages::informationRows()
{
    auto *page = m_fixture.openListedPage<InFoPage>(kFour);
    QVERIFY(page);
    QCOMPARE(page->field(216)->text(), QStringLiteral("000001"));
    QCOMPARE(page->field(215)->text(), kFour);
    QCOMPARE(page->field(212)->text(), QStringLiteral("16"));
    QVERIFY(!page->rowShown(209));
    QVERIFY(!page->rowShown(214));
    QVERIFY(page->rowShown(207));
    // The ability bit for row 220 is clear on this device.
    QVERIFY(!page->rowShown(220));
    QCOMPARE(page->setParam(), 0);
    // Saving returns the record as the page holds it; preparing values for display must not alter
    // it.
    QCOMPARE(KVSimFleet::instance()->lastSet(kFour, InFoPage::ParamId), page->record().bytes());
}

void tst_SystemInfoPages::factoryDefaultFlags()
{
    auto *page = m_fixture.openListedPage<LoadDefaultPage>(kFour);
    QVERIFY(page);
    // With no group ticked the record is its length, 12 in four little-endian bytes, followed by
    // eight zero bytes.
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(KVSimFleet::instance()->lastSet(kFour, LoadDefaultPage::ParamId),
             QByteArray::fromHex("0c0000000000000000000000"));
    page->selectAllBox()->click();
    for (int k = 0; k < LoadDefaultPage::GroupCount; ++k)
        QVERIFY(page->groupBox(k)->isChecked());
    // Unticking one group takes select-all off, and ticking it again brings it back without a
    // click on select-all.
    page->groupBox(3)->click();
    QVERIFY(!page->selectAllBox()->isChecked());
    page->groupBox(3)->click();
    QVERIFY(page->selectAllBox()->isChecked());
    // A hidden group still counts: unchecked, it keeps select-all off.
    page->groupBox(1)->hide();
    page->groupBox(1)->setChecked(false);
    // Two clicks leave group 0 ticked as it was, but make the page work out select-all again.
    page->groupBox(0)->click();
    page->groupBox(0)->click();
    QVERIFY(!page->selectAllBox()->isChecked());
    // Group k is byte 4 + k: seven flags are 1 except byte 5, for group 1.
    QCOMPARE(page->record().toHex(), QByteArray("0c0000000100010101010100"));
}

int main(int argc, char **argv)
{
    // A name of its own keeps this program's home apart from the ones the other test programs
    // prepare.
    prepareHome(QStringLiteral("vexacfgsysinfo"));
    QApplication app(argc, argv);
    tst_SystemInfoPages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_systeminfopages.moc"
