/*
 * Runs Qt tests of the record, e-mail and analytics schedule pages against simulated devices.
 * Setup seeds one 64-channel recorder with patterned schedule records and a second recorder for
 * the older page, then starts both. The tests open a page through the shared fixture, change it by
 * clicks, drags or the copy popup, and compare the page's records or the bytes last sent to the
 * device with the seeded ones. Because the simulated devices outlive a single test, tests that
 * save record schedules put the seeded image back, and the analytics copy test restores its own
 * before opening the page.
 */
#include "ConfigPageFixture.h"
#include "CopyWidget.h"
#include "ComboBox.h"
#include "EmailPage.h"
#include "LanguageTable.h"
#include "Email_And_EmailSchedulePage.h"
#include "NewDVRSchedulePage.h"
#include "NewNVRSchedulePage.h"
#include "PageChannels.h"
#include "WeekScheduleBoard.h"
#include "WeekScheduleFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace ConfigTestEnv;
using ConfigPageFixture::paintHalfHours;
using ConfigPageFixture::u32;

namespace {

const QString kQuietDvr = QStringLiteral("Quiet DVR");

// Every byte of every record differs from its neighbours and from the other channels'.
char patternByte(int channel, int offset)
{
    // The sum is cut to one byte. Channel 3 at offset 8 gives 159 + 56 + 1 = 216. Since 53 is odd,
    // two channels below 256 never share a value at the same offset, so a record copied to the
    // wrong channel shows up.
    return char((channel * 53 + offset * 7 + 1) & 0xFF);
}

// Also overwrites the first 8 bytes of each record, which lets the copy tests prove that a target
// keeps its own.
void fillSchedulePattern(QVector<QByteArray> &items)
{
    for (int ch = 0; ch < items.size(); ++ch) {
        for (int k = 0; k < items[ch].size(); ++k)
            items[ch][k] = patternByte(ch, k);
    }
}

// Copies the shown channel to the given channels through the page's popup.
void copyTo(WeekSchedulePage *page, const QList<int> &targets)
{
    // A failed QVERIFY in this helper returns from the helper only; the calling test runs on with
    // the failure recorded.
    page->copyButton()->click();
    CopyWidget *window = page->copyWindow();
    QVERIFY(window);
    // The popup disables the box of the channel being copied from, so the target list must not
    // name the shown channel.
    QVERIFY(!window->channelBoxes[page->channelCombo()->currentIndex()]->isEnabled());
    for (int target : targets)
        window->channelBoxes[target]->setChecked(true);
    window->okButton->click();
    QCoreApplication::processEvents();
}

} // namespace

// The NVR record and e-mail schedule page and the analytics schedule page over the simulated
// fleet, opened the way the running client does it.
class tst_NvrSchedulePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    // Drops the dialog after each test, so the next one opens its page anew and reads the device
    // again.
    void cleanup() { m_fixture.dialog.reset(); }

    void recordModeFollowsTheDevice();
    void recordCopyChangesOnlyTheTarget();
    void paintedScheduleIsSavedAndReadBack();
    void failedQueryDisablesThePage();
    void emailTypeTwoIsDeviceWide();
    void analyticsFirstDragAfterSaveMarksThePage();
    void analyticsCopyChangesOnlyTheTarget();

private:
    ConfigPageFixture::Fixture m_fixture;
    // The seeded records, one per channel, of parameters 520 and 585. Expected bytes are built
    // from them, and the device is restored from them.
    QVector<QByteArray> m_520;
    QVector<QByteArray> m_585;
};

void tst_NvrSchedulePage::initTestCase()
{
    KVSimDevice nvr = fleetDevice(KVSimDevice::Nvr32, kCampusNvr64, 7451);
    nvr.info.flags230 |= 0x40;            // analytics: the analytics schedule is listed
    nvr.setChannelCount(64);
    nvr.resetParameters();
    fillSchedulePattern(nvr.currentImage(520).items);
    fillSchedulePattern(nvr.currentImage(585).items);
    m_520 = nvr.currentImage(520).items;
    m_585 = nvr.currentImage(585).items;
    // E-mail: the header has Sunday 00:30-01:30 on; channel 7 has a type-2 cell the header
    // does not.
    QByteArray &header = nvr.currentImage(578).header;
    // The header starts with a 4-byte field, then has one byte per half hour from Sunday 00:00.
    // Cells 1 and 2 are therefore 00:30 and 01:00.
    header[4 + 1] = 1;
    header[4 + 2] = 1;
    // Channel records have 8 leading bytes before the cells. Cell 100 is 2 * 48 + 4, Tuesday
    // 02:00, and gets the bits of types 0 and 2. Type 0 must survive loading while type 2 must
    // not.
    nvr.currentImage(578).items[7][8 + 100] = char(0x04 | 0x01);
    // A recorder of the older schedule, without alarm inputs.
    KVSimDevice dvr = fleetDevice(KVSimDevice::Dvr4, kQuietDvr, 7452);
    dvr.info.modelByte = 1;
    // The devices are copied into the list here, so all seeding has to come before this call.
    QVERIFY(m_fixture.start({nvr, dvr}));
}

void tst_NvrSchedulePage::recordModeFollowsTheDevice()
{
    // A recorder without the newer schedule keeps the older page.
    m_fixture.open(kQuietDvr);
    QVERIFY(!qobject_cast<NewNVRSchedulePage *>(m_fixture.frame()->page(4)));
    QVERIFY(m_fixture.frame()->pageButton(4));
    m_fixture.frame()->pageButton(4)->click();
    QVERIFY(!qobject_cast<NewNVRSchedulePage *>(m_fixture.frame()->page(4)));

    auto *page = m_fixture.openListedPage<NewNVRSchedulePage>(kCampusNvr64, 4);
    QVERIFY(page);
    QCOMPARE(page->mode(), int(NewNVRSchedulePage::RecordMode));
    // 8 alarm inputs: three types, the type-2 button shown; 3 and 4 are for ability cameras.
    QCOMPARE(page->typeMask(), 7);
    QVERIFY(page->typeButton(2)->isVisibleTo(page));
    QVERIFY(!page->typeButton(3)->isVisibleTo(page));
    QVERIFY(!page->typeButton(4)->isVisibleTo(page));
    QVERIFY(!page->returnButton()->isVisibleTo(page));
    QCOMPARE(page->channelCombo()->count(), 64);
    QCOMPARE(page->channelCombo()->itemText(63), PageChannels::channelText(63));
    QCOMPARE(page->scheduleFrame()->board()->size(), QSize(520, 270));
    // The board shows channel 0's week map.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(
                            page->scheduleFrame()->board()->scheduleData()), 336),
             m_520[0].mid(348, 336));
    // The whole 732-byte record must come through loading unchanged, including the bytes outside
    // the 336-cell week map at offset 348.
    QCOMPARE(page->record(0), m_520[0]);

    // The type masks of the other devices (first matching row).
    DeviceFacts camera;
    camera.rawType = 4;
    camera.byte230 = 0x40;
    DeviceFacts dvr;
    dvr.byte230 = 0x40;
    struct Case { int mode; int alarms; DeviceFacts facts; quint8 model; int mask; };
    // Each row is mode, alarm inputs, facts, model and expected mask, where bit n stands for type
    // n. In mode 0, 4 inputs give 7, but 0 or 17 give 3, without type 2. In mode 1, 16 inputs give
    // 15 for model 2 and 7 for model 1, while no inputs give 5, without type 1.
    const Case cases[] = {
        {0, 0, camera, 0, 31}, {0, 4, DeviceFacts(), 0, 7}, {0, 17, DeviceFacts(), 0, 3},
        {0, 0, DeviceFacts(), 0, 3}, {1, 16, dvr, 2, 15}, {1, 16, dvr, 1, 7},
        {1, 1, DeviceFacts(), 2, 7}, {1, 0, dvr, 2, 5}};
    for (const Case &c : cases)
        QCOMPARE(NewNVRSchedulePage::typeMaskFor(c.mode, c.alarms, c.facts, c.model), c.mask);
}

void tst_NvrSchedulePage::recordCopyChangesOnlyTheTarget()
{
    auto *page = m_fixture.openListedPage<NewNVRSchedulePage>(kCampusNvr64, 4);
    QVERIFY(page);
    page->channelCombo()->setCurrentIndex(3);
    QCOMPARE(page->currentChannel(), 3);
    // Choosing a channel is no edit, nor is a copy with no channel ticked.
    copyTo(page, {});
    QVERIFY(!RemoteConfig::pageModified(4));
    copyTo(page, {40});
    QVERIFY(RemoteConfig::pageModified(4));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kCampusNvr64, 520);
    // A save sends the records of all 64 channels in one block, so the loop below can also prove
    // that the untouched ones stay the same.
    QCOMPARE(sent.size(), 64 * 732);
    for (int ch = 0; ch < 64; ++ch) {
        QByteArray expected = m_520[ch];
        // The copy takes the 724 bytes after the first 8 from channel 3; those first 8 stay
        // channel 40's own.
        if (ch == 40)
            expected.replace(8, 724, m_520[3].mid(8));
        QVERIFY2(sent.mid(ch * 732, 732) == expected, qPrintable(QString::number(ch)));
    }
    // The save changed the simulated recorder, so the seeded records are put back for the tests
    // that follow.
    QVERIFY(KVSimFleet::instance()->editDevice(kCampusNvr64, [this](KVSimDevice &d) {
        d.currentImage(520).items = m_520;
    }));
}

// As an operator does it: Monday 08:00-10:00 painted as type 1 on channel 2, saved with the
// frame's Save; Refresh shows it.
void tst_NvrSchedulePage::paintedScheduleIsSavedAndReadBack()
{
    auto *page = m_fixture.openListedPage<NewNVRSchedulePage>(kCampusNvr64, 4);
    QVERIFY(page);
    page->channelCombo()->setCurrentIndex(1);
    page->typeButton(1)->click();
    const QByteArray before = page->record(1);
    // Day 1 is Monday and the half hours are inclusive: 16 starts at 08:00 and 19 ends at 10:00.
    paintHalfHours(page->scheduleFrame(), 1, 16, 19);
    QTRY_VERIFY(RemoteConfig::pageModified(4));
    QByteArray expected = before;
    // The drag flips the type-1 bit of each cell separately, hence XOR and not OR. In the seeded
    // pattern, offset 412 goes from 0x7A to 0x78 while offset 413 goes from 0x81 to 0x83.
    for (int half = 16; half <= 19; ++half)
        expected[348 + 48 + half] = char(before.at(348 + 48 + half) ^ 0x02);
    QCOMPARE(page->record(1), expected);
    QTRY_VERIFY(m_fixture.frame()->saveButton()->isEnabled());
    m_fixture.frame()->saveButton()->click();
    // Channel 1's record is the second 732-byte block of what was sent.
    QTRY_COMPARE(KVSimFleet::instance()->lastSet(kCampusNvr64, 520).mid(732, 732), expected);
    m_fixture.frame()->refreshButton()->click();
    QTRY_COMPARE(page->record(1), expected);
    QCOMPARE(page->currentChannel(), 1);
    QCOMPARE(page->scheduleFrame()->board()->scheduleData()[48 + 16] & 0x02,
             expected.at(348 + 48 + 16) & 0x02);
    QVERIFY(KVSimFleet::instance()->editDevice(kCampusNvr64, [this](KVSimDevice &d) {
        d.currentImage(520).items = m_520;
    }));
}

void tst_NvrSchedulePage::failedQueryDisablesThePage()
{
    // The failure has to be set up before the page opens, because opening it is what queries
    // parameter 520.
    KVSimFleet::instance()->failOperation(QStringLiteral("QueryParamEx"), 5, kCampusNvr64, 520);
    auto *page = m_fixture.openListedPage<NewNVRSchedulePage>(kCampusNvr64, 4);
    QVERIFY(page);
    QVERIFY(!page->isEnabled());
    QVERIFY(!page->channelCombo()->isEnabled());
    QVERIFY(!page->copyButton()->isEnabled());
}

void tst_NvrSchedulePage::emailTypeTwoIsDeviceWide()
{
    auto *container = m_fixture.openListedPage<Email_And_EmailSchedulePage>(kCampusNvr64, 10);
    QVERIFY(container);
    auto *page = qobject_cast<NewNVRSchedulePage *>(container->scheduleChild());
    QVERIFY(page);
    QCOMPARE(page->mode(), int(NewNVRSchedulePage::EmailMode));
    QCOMPARE(page->typeMask(), 7);
    // The header was spread over every channel: channel 7's own type-2 cell is gone.
    for (int ch : {0, 7, 63}) {
        const QByteArray r = page->record(ch);
        QCOMPARE(r.at(8 + 1) & 0x04, 0x04);
        QCOMPARE(r.at(8 + 2) & 0x04, 0x04);
        QCOMPARE(r.at(8 + 3) & 0x04, 0);
    }
    // The header has cell 100 off, so loading clears bit 0x04 from the seeded 0x05 and leaves the
    // type-0 bit alone.
    QCOMPARE(page->record(7).at(8 + 100), char(0x01));
    container->emailPage()->modeCombo()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // Clears the mark by hand, so that the check after the drag can only pass through the drag
    // itself.
    RemoteConfig::setPageModified(NewNVRSchedulePage::EmailCatalogueIndex, false);
    container->emailPage()->scheduleButton()->click();
    QVERIFY(page->isVisible());
    QVERIFY(page->returnButton()->isVisible());

    page->channelCombo()->setCurrentIndex(1);
    page->typeButton(2)->click();
    // Wednesday 05:00 to 06:30, painted with channel 1 shown. The loop below expects the type-2
    // bit on channels that were never painted.
    paintHalfHours(page->scheduleFrame(), 3, 10, 12);
    QTRY_VERIFY(RemoteConfig::pageModified(NewNVRSchedulePage::EmailCatalogueIndex));
    page->channelCombo()->setCurrentIndex(5);
    for (int ch : {0, 1, 5, 40, 63}) {
        for (int half = 10; half <= 12; ++half)
            QCOMPARE(page->record(ch).at(8 + 3 * 48 + half) & 0x04, 0x04);
    }
    // Channel 5 shown: its type-2 cells make the header.
    paintHalfHours(page->scheduleFrame(), 0, 1, 1);
    QCOMPARE(container->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kCampusNvr64, 578);
    // One 388-byte header (4 + 336 cells + 48 trailing bytes) is followed by 64 records of 392
    // bytes.
    QCOMPARE(sent.size(), 388 + 64 * 392);
    QCOMPARE(u32(sent, 0), 388u);
    const QByteArray shown = page->record(5);
    // The header stores each cell as 0 or 1, whereas the channel record holds it as bit 0x04 among
    // the other types.
    for (int cell = 0; cell < 336; ++cell)
        QCOMPARE(int(sent.at(4 + cell)), (shown.at(8 + cell) & 0x04) ? 1 : 0);
    // Sunday 00:30 was on in the seeded header, so painting that one cell turned it off.
    QCOMPARE(sent.at(4 + 1), char(0));
    QCOMPARE(sent.at(4 + 3 * 48 + 11), char(1));
    QCOMPARE(sent.mid(340, 48), QByteArray(48, '\0'));
}

void tst_NvrSchedulePage::analyticsFirstDragAfterSaveMarksThePage()
{
    auto *page = m_fixture.openListedPage<NewDVRSchedulePage>(kCampusNvr64);
    QVERIFY(page);
    QCOMPARE(page->typeButton(0)->text(), getText(643));
    QCOMPARE(page->scheduleFrame()->board()->laneCount(), 3);
    paintHalfHours(page->scheduleFrame(), 2, 4, 6);
    QTRY_VERIFY(RemoteConfig::pageModified(33));
    // Saving is what re-arms the board. The flag is then cleared by hand, so the second drag has
    // to set it again.
    QCOMPARE(page->setParam(), 0);
    RemoteConfig::setPageModified(33, false);
    paintHalfHours(page->scheduleFrame(), 2, 4, 6);
    QTRY_VERIFY(RemoteConfig::pageModified(33));
    // The DVR board reports once until the page re-arms it.
    RemoteConfig::setPageModified(33, false);
    paintHalfHours(page->scheduleFrame(), 4, 4, 6);
    // Lets pending events run first, so a late report would be caught by the negative check.
    QCoreApplication::processEvents();
    QVERIFY(!RemoteConfig::pageModified(33));
}

void tst_NvrSchedulePage::analyticsCopyChangesOnlyTheTarget()
{
    // The preceding analytics test saves painted cells to parameter 585, so the seeded records
    // must be back before the page reads them.
    QVERIFY(KVSimFleet::instance()->editDevice(kCampusNvr64, [this](KVSimDevice &d) {
        d.currentImage(585).items = m_585;
    }));
    auto *page = m_fixture.openListedPage<NewDVRSchedulePage>(kCampusNvr64);
    QVERIFY(page);
    QCOMPARE(page->currentChannel(), 0);
    copyTo(page, {32});
    QVERIFY(RemoteConfig::pageModified(33));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kCampusNvr64, 585);
    QCOMPARE(sent.size(), 64 * 392);
    for (int ch = 0; ch < 64; ++ch) {
        QByteArray expected = m_585[ch];
        // Analytics records are 392 bytes long: the target keeps its first 8 and takes the other
        // 384 from channel 0.
        if (ch == 32)
            expected.replace(8, 384, m_585[0].mid(8));
        QVERIFY2(sent.mid(ch * 392, 392) == expected, qPrintable(QString::number(ch)));
    }
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here
// after it.
QTEST_MAIN(tst_NvrSchedulePage)
#include "tst_nvrschedulepage.moc"
