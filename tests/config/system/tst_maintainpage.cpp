/*
 * Drives the maintenance page inside its dialog and checks the bytes a simulated device receives.
 * A test writes record 525 into a device, opens the page on it, edits the widgets as an operator
 * would, saves through the frame and compares the last record sent. The fleet starts once for all
 * tests; the fixture is reset before each one and the dialog dropped after it. Device records are
 * not restored in between, so a test that depends on the record sets it first.
 */
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "MaintainPage.h"
#include "SystemPagesTestEnv.h"
#include "TimeEdit.h"
#include "Widget_Check_Password.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace SystemPagesTestEnv;

namespace {

// The names are also the keys by which setRecord, open and lastSet find the device.
const QString kMaintainNvr = QStringLiteral("Maintain NVR");
const QString kMaintainDvr = QStringLiteral("Maintain DVR");
const QString kMaintainCamera = QStringLiteral("Maintain Camera");

// Gives the device a fresh record 525 of 272 bytes, all zero but for its length in the first four,
// then lets the caller change it. Offsets in the callbacks count from the start of the record, so
// the payload begins at 4, and a byte not mentioned is 0.
void setRecord(const QString &device, const std::function<void(QByteArray &)> &edit)
{
    KVSimFleet::instance()->editDevice(device, [&edit](KVSimDevice &d) {
        QByteArray &h = d.currentImage(525).header;
        // With a size given, fill also resizes, so the writes after it stay within the array
        // whatever was there before.
        h.fill('\0', 272);
        qToLittleEndian<quint32>(272, h.data());
        edit(h);
    });
}

} // namespace

// The maintenance page and its instant reboot, over the simulated fleet.
class tst_MaintainPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init();
    void cleanup();

    void dayOfMonth_data();
    void dayOfMonth();
    void twelveHourTime();
    void timeSavedWhole();
    void unlistedValuesKept();
    void enableSwitchesSchedule();
    void namedEntries();
    void rebootAfterPassword();

private:
    MaintainPage *open(const QString &device);

    ConfigPageFixture::Fixture m_fixture;
};

void tst_MaintainPage::initTestCase()
{
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::Nvr32, kMaintainNvr, 7701),
                             fleetDevice(KVSimDevice::Dvr16, kMaintainDvr, 7702),
                             fleetDevice(KVSimDevice::IpCamera, kMaintainCamera, 7703)}));
}

void tst_MaintainPage::init()
{
    m_fixture.reset();
}

void tst_MaintainPage::cleanup()
{
    // The page belongs to the dialog's lifetime: a pointer from open() must not be used after
    // this.
    m_fixture.dialog.reset();
}

MaintainPage *tst_MaintainPage::open(const QString &device)
{
    return m_fixture.openListedPage<MaintainPage>(device);
}

void tst_MaintainPage::dayOfMonth_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("saved");
    // The NVR stores the day of the month as it is. The DVR stores it plus 6: byte 15 shows as day
    // 9, and picking day 15 saves 21.
    QTest::newRow("NVR") << kMaintainNvr << QStringLiteral("15") << 15;
    QTest::newRow("DVR") << kMaintainDvr << QStringLiteral("9") << 21;
}

void tst_MaintainPage::dayOfMonth()
{
    QFETCH(QString, device);
    QFETCH(QString, shown);
    QFETCH(int, saved);
    // Switch on, period 2 (by day of the month, hence 31 entries) and 15 as the raw day byte,
    // which the two devices read differently.
    setRecord(device, [](QByteArray &h) {
        h[8] = 1;
        h[9] = 2;
        h[10] = 15;
    });
    MaintainPage *page = open(device);
    QVERIFY(page);
    QVERIFY(page->dayCombo()->isVisible());
    QCOMPARE(page->dayCombo()->count(), 31);
    QCOMPARE(page->dayCombo()->currentText(), shown);
    // Loading the defaults and then the current record again must bring back the same day.
    page->queryDefaultParam();
    page->queryParam();
    QCOMPARE(page->dayCombo()->currentText(), shown);
    pickEntry(page->dayCombo(), page->dayCombo()->findText(QStringLiteral("15")));
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(int(KVSimFleet::instance()->lastSet(device, 525).at(10)), saved);
}

void tst_MaintainPage::twelveHourTime()
{
    // Bytes 4 to 6 are hour, minute and second. With byte 14 set as well, hour 18 shows as 6 with
    // the second meridiem entry, and saving has to turn that back into 18.
    setRecord(kMaintainDvr, [](QByteArray &h) {
        h[4] = 18;
        h[5] = 30;
        h[6] = 7;
        h[8] = 1;
        h[14] = 1;
    });
    MaintainPage *page = open(kMaintainDvr);
    QVERIFY(page);
    QCOMPARE(page->timeEdit()->time().hour(), 6);
    QCOMPARE(page->meridiemCombo()->currentIndex(), 1);
    QVERIFY(page->meridiemCombo()->isVisible());
    m_fixture.frame()->paramSetSlot();
    const QByteArray set = KVSimFleet::instance()->lastSet(kMaintainDvr, 525);
    QCOMPARE(int(set.at(4)), 18);
    QCOMPARE(int(set.at(5)), 30);
    QCOMPARE(int(set.at(6)), 7); // seconds go back as they came
}

// The device's minute lies past the clock's range (75, shown as 15); the operator sets the
// hour: the device receives the time he sees, hour and minute, not his hour with its minute.
void tst_MaintainPage::timeSavedWhole()
{
    setRecord(kMaintainDvr, [](QByteArray &h) {
        h[4] = 10;
        h[5] = 75;
        h[6] = 7;
        h[8] = 1;
    });
    MaintainPage *page = open(kMaintainDvr);
    QVERIFY(page);
    // The excess minutes are dropped, not carried: 75 - 60 = 15, and the hour stays 10.
    QCOMPARE(page->timeEdit()->time(), QTime(10, 15, 7));
    setTimeAsOperator(page->timeEdit(), QTime(11, 15, 7));
    // Saves through the button, not the slot, so the edit must also have been noticed as a change.
    QTRY_VERIFY(m_fixture.frame()->saveButton()->isEnabled());
    m_fixture.frame()->saveButton()->click();
    const QByteArray set = KVSimFleet::instance()->lastSet(kMaintainDvr, 525);
    QCOMPARE(int(set.at(4)), 11);
    QCOMPARE(int(set.at(5)), 15);
    QCOMPARE(int(set.at(6)), 7);
}

// Values the lists cannot show (a period, a day of the week, the switch byte's other bits)
// show as such and go back as they came; a change of the switch keeps the byte's other bits.
void tst_MaintainPage::unlistedValuesKept()
{
    setRecord(kMaintainDvr, [](QByteArray &h) {
        h[8] = char(0x80);
        h[9] = 5;
        h[10] = 9;
    });
    MaintainPage *page = open(kMaintainDvr);
    QVERIFY(page);
    // Text 4341 stands in for a value that has no entry, here period 5.
    QCOMPARE(page->periodCombo()->currentText(), QStringLiteral("t4341"));
    QVERIFY(!page->dayCombo()->isVisible());
    QCOMPARE(page->enableCombo()->currentIndex(), 0);
    pickEntry(page->enableCombo(), 1);
    m_fixture.frame()->paramSetSlot();
    QByteArray set = KVSimFleet::instance()->lastSet(kMaintainDvr, 525);
    // Only bit 0 is the switch: 0x80 with it set is 0x81. The casts matter because char may be
    // signed, which would make the byte negative.
    QCOMPARE(quint8(set.at(8)), quint8(0x81));
    QCOMPARE(int(set.at(9)), 5);
    QCOMPARE(int(set.at(10)), 9);

    // Period 1 offers seven days, stored as 0 to 6, so a day byte of 9 has no entry. The page is
    // already open; brush() below makes it read the new record.
    setRecord(kMaintainDvr, [](QByteArray &h) {
        h[8] = 1;
        h[9] = 1;
        h[10] = 9;
    });
    m_fixture.frame()->brush();
    QCOMPARE(page->dayCombo()->currentText(), QStringLiteral("t4341"));
    m_fixture.frame()->paramSetSlot();
    set = KVSimFleet::instance()->lastSet(kMaintainDvr, 525);
    QCOMPARE(int(set.at(10)), 9);
    // Another period refills the day list: its first day is what the device gets.
    pickEntry(page->periodCombo(), 2);
    m_fixture.frame()->paramSetSlot();
    set = KVSimFleet::instance()->lastSet(kMaintainDvr, 525);
    QCOMPARE(int(set.at(9)), 2);
    // Day 1 of the month on a DVR: 1 + 6 = 7.
    QCOMPARE(int(set.at(10)), 7);
}

void tst_MaintainPage::enableSwitchesSchedule()
{
    // Byte 8 stays 0 from setRecord, so the schedule starts switched off.
    setRecord(kMaintainDvr, [](QByteArray &h) { h[9] = 1; h[10] = 3; });
    MaintainPage *page = open(kMaintainDvr);
    QVERIFY(page);
    QCOMPARE(page->dayCombo()->count(), 7);
    QCOMPARE(page->dayCombo()->itemText(0), QStringLiteral("t1533"));
    QCOMPARE(page->dayCombo()->itemText(6), QStringLiteral("t1532"));
    // Days of the week are stored without an offset: byte 3 is the entry at index 3.
    QCOMPARE(page->dayCombo()->currentIndex(), 3);
    QVERIFY(!page->periodCombo()->isEnabled());
    QVERIFY(!page->timeEdit()->isEnabled());
    page->enableCombo()->setCurrentIndex(1);
    QVERIFY(page->periodCombo()->isEnabled());
    QVERIFY(page->dayCombo()->isEnabled());
    QVERIFY(page->timeEdit()->isEnabled());
    QVERIFY(!page->rebootButton()->isVisible()); // recorders outside the editions have none
}

void tst_MaintainPage::namedEntries()
{
    setRecord(kMaintainDvr, [](QByteArray &h) {
        h[11] = 3;
        h[12] = 0x05;
        h[13] = 1;
    });
    MaintainPage *page = open(kMaintainDvr);
    QVERIFY(page);
    ComboBox *entries = page->entryCombo();
    QVERIFY(entries->isVisible());
    QCOMPARE(entries->count(), 3);
    QCOMPARE(entries->itemText(0), QStringLiteral("t1492"));
    QCOMPARE(entries->itemText(1), QStringLiteral("t1500"));
    QCOMPARE(entries->itemText(2), QStringLiteral("t15012"));
    // The stored value is matched through the entry's data, not its position: 3 is selected
    // although the last index is 2.
    QCOMPARE(entries->currentData().toInt(), 3);
    pickEntry(entries, 1);
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(int(KVSimFleet::instance()->lastSet(kMaintainDvr, 525).at(11)), 1);

    // Without the entry choice the entry byte goes back untouched.
    setRecord(kMaintainNvr, [](QByteArray &h) { h[11] = 6; });
    // Bytes 12 and 13 are 0 in this record, and the list stays hidden.
    page = open(kMaintainNvr);
    QVERIFY(page);
    QVERIFY(!page->entryCombo()->isVisible());
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(int(KVSimFleet::instance()->lastSet(kMaintainNvr, 525).at(11)), 6);
}

void tst_MaintainPage::rebootAfterPassword()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // Four leading bytes, nine letters and the closing zero make 14. The length has to be given,
    // as the constructor would otherwise stop at the first zero.
    fleet->setTestResult(303, QByteArray("\0\0\0\0Rebooting\0", 14), 0, 30);
    MaintainPage *page = open(kMaintainCamera);
    QVERIFY(page);
    QVERIFY(page->rebootButton()->isVisible());

    QString firstPrompt;
    QString afterWrong;
    bool keptOpen = false;
    // Must be set up before the click: the prompt is modal, so the click returns only once this
    // handler has closed it. What the handler sees is kept in locals and compared afterwards.
    onNextModal([&](QWidget *dialog) {
        auto *check = dialog->findChild<Widget_Check_Password *>();
        QVERIFY(check);
        firstPrompt = check->promptLabel()->text();
        // Differs from the accepted password in case alone, so the comparison has to be
        // case-sensitive.
        check->passwordEdit()->setText(QStringLiteral("ADMIN123"));
        check->okButton()->click();
        afterWrong = check->promptLabel()->text();
        keptOpen = dialog->isVisible() && check->passwordEdit()->text().isEmpty();
        check->passwordEdit()->setText(QStringLiteral("admin123"));
        check->okButton()->click();
    });
    page->rebootButton()->click();
    QCOMPARE(firstPrompt, QStringLiteral("t308"));
    QCOMPARE(afterWrong, QStringLiteral("t309"));
    QVERIFY(keptOpen);
    QCOMPARE(m_fixture.questions.size(), 1);
    QCOMPARE(m_fixture.questions.at(0).message, QStringLiteral("t304"));
    // Exactly one request: the wrong password sent nothing to the device.
    QCOMPARE(callCount(QStringLiteral("RemoteTest"), QStringLiteral("test 303")), 1);
    QVERIFY(page->rebootState().running);
    // The page is locked while the reboot runs and opens again when the answer has come, which the
    // QTRY_VERIFY below waits for.
    QVERIFY(!page->isEnabled());
    QCOMPARE(m_fixture.frame()->statusText(), QStringLiteral("t303"));
    QTRY_VERIFY(page->isEnabled());
    QCOMPARE(page->rebootState().text, QStringLiteral("Rebooting"));

    // Cancel at the password asks the device nothing.
    fleet->clearJournal();
    onNextModal([](QWidget *dialog) {
        dialog->findChild<Widget_Check_Password *>()->cancelButton()->click();
    });
    page->rebootButton()->click();
    QCOMPARE(callCount(QStringLiteral("RemoteTest")), 0);
    QCOMPARE(m_fixture.frame()->statusText(), QStringLiteral("t307"));
}

int main(int argc, char **argv)
{
    // Runs ahead of the QApplication constructor, which is why main is written out and QTEST_MAIN
    // not used.
    prepareHome(QStringLiteral("vexacfgmaintain"));
    QApplication app(argc, argv);
    tst_MaintainPage tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_maintainpage.moc"
