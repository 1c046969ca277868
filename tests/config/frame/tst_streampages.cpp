/*
 * Prepares the stream records of a simulated recorder, opens a configuration page on them, picks
 * entries as an operator would, saves, and checks the bytes that reached the device. A main stream
 * block (parameter 507) is 8 header bytes followed by 24-byte records, while a sub stream block
 * (526) is records alone, which is why the offsets differ between the tests. Byte 14 of a record
 * also differs: the switch on the main stream, the frame rate on the sub stream. The fleet is
 * started once and shared, so an edit made with editDevice() stays until resetParameter() takes it
 * back. Refusals end up in m_f.questions, where tests read their title and text.
 */
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "KvComboBox.h"
#include "MainStreamPage.h"
#include "RecordSweep.h"
#include "SubStreamPage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace ConfigPageFixture;

namespace {

// The names are the keys by which a test opens, edits and queries its device, so they have to
// differ from each other. Special setups have devices of their own to keep them out of the other
// tests.
const QString kStreamDvr4 = QStringLiteral("Stream DVR 4");
const QString kStreamDvr16 = QStringLiteral("Stream DVR 16");
const QString kTight = QStringLiteral("Stream DVR tight");
const QString kModes = QStringLiteral("Stream DVR modes");
const QString kSub = QStringLiteral("Stream DVR sub");
const QString kWide = QStringLiteral("Stream DVR 70");
const QString kFilled4 = QStringLiteral("Stream DVR filled");
const QString kFilled8 = QStringLiteral("Stream DVR filled modes");

// Writes four bytes, lowest first, whatever the host's byte order. The array must already reach to
// offset + 4, since nothing here makes it longer.
void setU32(QByteArray &b, int offset, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + offset);
}

KVSimDevice tight()
{
    // 16 channels at 25 fps on a weight-4 resolution ask 1600 of a capacity of 400.
    KVSimDevice d = fleetDevice(KVSimDevice::Dvr16, kTight, 7613);
    // The capacity is set before resetParameters(), so the parameters are rebuilt with the device
    // already in its final shape. The other factories keep the same order.
    d.info.mainEncodeCapacity = 400;
    d.resetParameters();
    return d;
}

KVSimDevice modes()
{
    KVSimDevice d = fleetDevice(KVSimDevice::Dvr16, kModes, 7614);
    d.info.resolutionFamily = 5;
    d.resetParameters();
    // Header byte 4 is the mode that the page's mode list shows. It is written after
    // resetParameters(), as a reset following it would put the default back.
    d.currentImage(507).header[4] = 1;
    return d;
}

// The allowance comes to 8 x 10 = 80 frames per second over all channels, the figure
// subCapacityRefusal() finds in the message.
KVSimDevice sub()
{
    // Eight channels with the capacity check and rates that follow the frame rate.
    KVSimDevice d = fleetDevice(KVSimDevice::Dvr4, kSub, 7615);
    d.setChannelCount(8);
    d.info.subCapacitySwitch = 1;
    d.info.hybridFlags = 0x10;
    d.resetParameters();
    return d;
}

// 70 channels are more than the 64 records the stream pages keep, which subKeepsAtMost64Records()
// relies on.
KVSimDevice wide()
{
    KVSimDevice d = fleetDevice(KVSimDevice::Dvr16, kWide, 7616);
    d.setChannelCount(70);
    d.resetParameters();
    return d;
}

KVSimDevice modesOfEight()
{
    // Eight channels and the resolution mode list, as the default fleet's eight-channel
    // recorders have them.
    KVSimDevice d = fleetDevice(KVSimDevice::Dvr16, kFilled8, 7618);
    d.setChannelCount(8);
    d.resetParameters();
    return d;
}

} // namespace

// The main and sub stream pages in the remote configuration dialog over the simulated fleet.
class tst_StreamPages : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() and cleanupTestCase() once around the whole run, and init()
    // before each test function and again before each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void untouchedSaveSendsTheDevicesBytes_data();
    void untouchedSaveSendsTheDevicesBytes();
    void mainCopyKeepsChannelWords();
    void mainCapacityRefusalReloads();
    void mainModeChangeConvertsEveryRecord();
    void mainChannelSwitchStoresShownChannel();
    void mainWideCodeTakesThePickWhole();
    void subRatesFollowFrameRate();
    void subModeZeroLowersOthers();
    void subShownChannelLowersNothing();
    void subCapacityRefusal();
    void subKeepsAtMost64Records();
    void defaultsCountAsEdit();
    void mainFilledRecordTakesEachChoice_data();
    void mainFilledRecordTakesEachChoice();

private:
    // Shared by all tests: it holds the fleet, the open dialog's frame and the questions raised so
    // far.
    Fixture m_f;
};

void tst_StreamPages::initTestCase()
{
    // All eight devices are registered here in one go. A test that needs another setup has to add
    // its device to this list before it can open it by name.
    QVERIFY(m_f.start({fleetDevice(KVSimDevice::Dvr4, kStreamDvr4, 7611),
                       fleetDevice(KVSimDevice::Dvr16, kStreamDvr16, 7612), tight(), modes(),
                       sub(), wide(), fleetDevice(KVSimDevice::Dvr4, kFilled4, 7617),
                       modesOfEight()}));
}

void tst_StreamPages::cleanupTestCase()
{
    m_f.stop();
}

void tst_StreamPages::init()
{
    m_f.reset();
}

void tst_StreamPages::untouchedSaveSendsTheDevicesBytes_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("index");
    QTest::newRow("main, default family") << kStreamDvr4 << int(MainStreamPage::CatalogueIndex);
    QTest::newRow("main, family 1") << kStreamDvr16 << int(MainStreamPage::CatalogueIndex);
    QTest::newRow("sub, 4 channels") << kStreamDvr4 << int(SubStreamPage::CatalogueIndex);
    QTest::newRow("sub, 16 channels") << kStreamDvr16 << int(SubStreamPage::CatalogueIndex);
}

// Loading a page into its lists and storing it again must not change a byte, including those the
// page has no input for.
void tst_StreamPages::untouchedSaveSendsTheDevicesBytes()
{
    QFETCH(QString, device);
    QFETCH(int, index);
    RemoteSetWidget *frame = m_f.open(device);
    frame->pageButton(index)->click();
    ParamDlg *page = frame->page(index);
    QVERIFY(page);
    QVERIFY(page->isEnabled());
    const quint32 id = index == MainStreamPage::CatalogueIndex ? 507 : 526;
    // Taken as a copy before Save, so the comparison is with what the device held then and not
    // with what Save wrote to it.
    const KVSimParamImage before = KVSimFleet::instance()->device(device).currentImage(id);
    frame->paramSetSlot();
    QVERIFY2(m_f.questions.isEmpty(), qPrintable(m_f.questions.value(0).message));
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param %1").arg(id)), 1);
    // The block is rebuilt as it is sent, header first and then the records in channel order. For
    // the sub stream the header adds nothing.
    QByteArray expected = before.header;
    for (const QByteArray &item : before.items)
        expected += item;
    QCOMPARE(KVSimFleet::instance()->lastSet(device, id), expected);
    // The line is polled for, as it may change only after events have run. A save that went
    // through ends in t649, a refused one in t650.
    QTRY_COMPARE(frame->statusText(), QStringLiteral("t613 t649"));
}

void tst_StreamPages::mainCopyKeepsChannelWords()
{
    // Each channel gets values of its own, so that after the copy a word taken from channel 0 can
    // be told from one the target kept.
    QVERIFY(KVSimFleet::instance()->editDevice(kStreamDvr16, [](KVSimDevice &d) {
        for (int ch = 0; ch < d.currentImage(507).items.size(); ++ch) {
            QByteArray &r = d.currentImage(507).items[ch];
            setU32(r, 0, 0xA0 + ch);
            r[14] = char(ch % 2);
            r[16] = char(0x40 + ch);
        }
    }));
    auto *page = m_f.openPage<MainStreamPage>(kStreamDvr16, MainStreamPage::CatalogueIndex);
    QVERIFY(page);
    // This edit is not saved before copying: the copy has to take the level from the page's
    // records, not from the device.
    pickEntry(page->levelCombo(), 3);
    page->copyButton()->click();
    CopyWidget *w = page->copyWindow();
    QVERIFY(w);
    // Channel 0 is the one shown and so the source of the copy, and it cannot be its own target.
    QVERIFY(!w->channelBoxes[0]->isEnabled());
    w->channelBoxes[1]->setChecked(true);
    w->channelBoxes[2]->setChecked(true);
    w->okButton->click();
    QTRY_VERIFY(RemoteConfig::pageModified(MainStreamPage::CatalogueIndex));
    const QVector<ByteRecord> &r = page->records();
    // For channel 2, word 0 goes from 0xA2 to the source's 0xA0, while word 4 stays 1 << 2 = 4,
    // the channel's own bit. Byte 17 is the level picked above.
    for (int ch : {1, 2}) {
        QCOMPARE(r[ch].u32(0), 0xA0u);
        QCOMPARE(r[ch].u32(4), 1u << ch);
        QCOMPARE(r[ch].u8(16), quint8(0x40));
        QCOMPARE(r[ch].u8(17), quint8(3));
        // The switch count is 0, so channel 1's number is above it: targets keep theirs.
        QCOMPARE(r[ch].u8(14), quint8(ch % 2));
    }
    // Channel 3 was not ticked and keeps both its own byte and its old level.
    QCOMPARE(r[3].u8(16), quint8(0x43));
    QCOMPARE(r[3].u8(17), quint8(0));
}

// The device holds more than its capacity: 15 channels at 25 fps and channel 0 at 24, all on
// a weight-4 resolution, ask 1596 of 400. An edit that asks no more is sent; one that raises
// the demand is refused and the page reloads.
void tst_StreamPages::mainCapacityRefusalReloads()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kTight, [](KVSimDevice &d) {
        d.currentImage(507).items[0][13] = char(24);
    }));
    auto *page = m_f.openPage<MainStreamPage>(kTight, MainStreamPage::CatalogueIndex);
    QVERIFY(page);
    QCOMPARE(page->frameRateCombo()->currentText(), QStringLiteral("24"));
    // The level has no part in the demand, which stays at 1596. Save therefore passes although the
    // device is far above its 400.
    pickEntry(page->levelCombo(), 2);
    fleet->clearJournal();
    m_f.frame()->paramSetSlot();
    QVERIFY2(m_f.questions.isEmpty(), qPrintable(m_f.questions.value(0).message));
    QCOMPARE(u8(fleet->lastSet(kTight, 507), 8 + 17), quint8(2));

    // Entry 24 is 25 fps, as the list starts at 1. Channel 0 now asks 25 * 4 = 100 instead of 96,
    // which raises the total from 1596 to 1600.
    pickEntry(page->frameRateCombo(), 24);
    // Cleared again so that the counts below cover just the refused save and its reload.
    fleet->clearJournal();
    m_f.frame()->paramSetSlot();
    QCOMPARE(m_f.questions.size(), 1);
    QCOMPARE(m_f.questions.at(0).titleId, 1631);
    // The number after t283 is the capacity, 400, and the one after t284 is what remains of it:
    // 400 - 1600 = -1200.
    QCOMPARE(m_f.questions.at(0).message, QStringLiteral("t283400\nt284-1200"));
    // Reloaded from the device, nothing sent.
    QCOMPARE(callCount(QStringLiteral("QueryParam"), QStringLiteral("param 507")), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(m_f.frame()->statusText(), QStringLiteral("t613 t650"));
    // The operator's edit went with the reload.
    QCOMPARE(page->frameRateCombo()->currentText(), QStringLiteral("24"));
    // Puts the parameter back to its defaults, since the level sent above is still held by the
    // device.
    QVERIFY(fleet->editDevice(kTight, [](KVSimDevice &d) { d.resetParameter(507); }));
}

void tst_StreamPages::mainModeChangeConvertsEveryRecord()
{
    auto *page = m_f.openPage<MainStreamPage>(kModes, MainStreamPage::CatalogueIndex);
    QVERIFY(page);
    QVERIFY(page->modeCombo()->isVisibleTo(page));
    QCOMPARE(page->modeCombo()->currentData().toInt(), 1);
    QCOMPARE(page->resolutionCombo()->currentText(), QStringLiteral("t278"));
    // The second argument is an index and not a mode number: entry 1 stands for mode 2, as the
    // header byte below shows.
    pickEntry(page->modeCombo(), 1);
    QCOMPARE(page->resolutionCombo()->count(), 1);
    QCOMPARE(page->resolutionCombo()->currentText(), QStringLiteral("t271"));
    m_f.frame()->paramSetSlot();
    QVERIFY2(m_f.questions.isEmpty(), qPrintable(m_f.questions.value(0).message));
    const QByteArray sent = KVSimFleet::instance()->lastSet(kModes, 507);
    QCOMPARE(sent.size(), 8 + 16 * 24);
    QCOMPARE(u8(sent, 4), quint8(2));
    // The page shows one channel, yet the new mode must reach all 16 records. The resolution of
    // channel 15, for example, is at 8 + 24 * 15 + 12 = 380 of the 392 bytes.
    for (int ch = 0; ch < 16; ++ch) {
        QCOMPARE(u8(sent, 8 + 24 * ch + 12), quint8(3));
        // Mode 2's rate entries are texts that name no rate code: the record's code stays.
        QCOMPARE(u32(sent, 8 + 24 * ch + 8), 17u);
        QCOMPARE(u32(sent, 8 + 24 * ch + 4), 1u << ch);
    }
}

void tst_StreamPages::mainChannelSwitchStoresShownChannel()
{
    auto *page = m_f.openPage<MainStreamPage>(kStreamDvr4, MainStreamPage::CatalogueIndex);
    QVERIFY(page);
    QCOMPARE(page->frameRateCombo()->count(), 25);
    QCOMPARE(page->bitRateCombo()->currentText(), QStringLiteral("1024"));
    // Entry 0 is 1 fps. The change refills the bit-rate list, so the rate has to be picked after
    // it.
    page->frameRateCombo()->setCurrentIndex(0);
    // At 1 fps the first resolution offers 32 to 160 kbit/s.
    QCOMPARE(page->bitRateCombo()->count(), 7);
    QCOMPARE(page->bitRateCombo()->itemText(6), QStringLiteral("160"));
    page->bitRateCombo()->setCurrentIndex(6);
    page->channelCombo()->setCurrentIndex(2);
    QCOMPARE(page->shownChannel(), 2);
    // Leaving channel 0 wrote its lists into its record: 1 fps in byte 13 and the bit rate as code
    // 6, not as 160, in word 8.
    QCOMPARE(page->records()[0].u8(13), quint8(1));
    QCOMPARE(page->records()[0].u32(8), 6u);
    // Channel 2 shows its own 25 fps, so nothing of channel 0 was carried over by the switch.
    QCOMPARE(page->frameRateCombo()->currentIndex(), 24);
    // Back to the first channel: its stored values come back into the lists.
    page->channelCombo()->setCurrentIndex(0);
    QCOMPARE(page->frameRateCombo()->currentText(), QStringLiteral("1"));
    QCOMPARE(page->bitRateCombo()->currentText(), QStringLiteral("160"));
    QVERIFY(m_f.questions.isEmpty());
}

// A bit-rate code the lists have no entry for (300, two bytes wide) is shown as such and goes
// back as it came; the operator's pick replaces it whole, no byte of 300 left in it.
void tst_StreamPages::mainWideCodeTakesThePickWhole()
{
    // Used twice, because the first save replaces the 300 on the device with the operator's pick.
    const auto code300 = [] {
        return KVSimFleet::instance()->editDevice(kStreamDvr4, [](KVSimDevice &d) {
            setU32(d.currentImage(507).items[0], 8, 300);
        });
    };
    QVERIFY(code300());
    auto *page = m_f.openPage<MainStreamPage>(kStreamDvr4, MainStreamPage::CatalogueIndex);
    QVERIFY(page);
    // At 1 fps the first resolution offers codes 0 to 6; the operator picks 6 (160 kbit/s).
    pickEntry(page->frameRateCombo(), 0);
    const int six = page->bitRateCombo()->findData(6);
    QVERIFY(six >= 0);
    pickEntry(page->bitRateCombo(), six);
    m_f.frame()->paramSetSlot();
    QByteArray sent = KVSimFleet::instance()->lastSet(kStreamDvr4, 507);
    // 300 is 0x012C. If just the low byte were replaced by 6, the word would read 0x0106 = 262, so
    // the comparison covers all four bytes.
    QCOMPARE(u32(sent, 8 + 8), 6u);
    QCOMPARE(u8(sent, 8 + 13), quint8(1));

    // Untouched, the code is shown as such and goes back as it came.
    QVERIFY(code300());
    // brush() reads the device again. Without it the page would still hold the 6 saved before.
    m_f.frame()->brush();
    QVERIFY(FormKit::showsOtherValue(page->bitRateCombo()));
    QCOMPARE(FormKit::valueOf(page->bitRateCombo()), 300);
    m_f.frame()->paramSetSlot();
    QCOMPARE(u32(KVSimFleet::instance()->lastSet(kStreamDvr4, 507), 8 + 8), 300u);
    QVERIFY(KVSimFleet::instance()->editDevice(kStreamDvr4, [](KVSimDevice &d) {
        d.resetParameter(507);
    }));
}

void tst_StreamPages::subRatesFollowFrameRate()
{
    auto *page = m_f.openPage<SubStreamPage>(kSub, SubStreamPage::CatalogueIndex);
    QVERIFY(page);
    // Entry 11 is 12 fps. It comes first because it decides which bit rates the list offers, here
    // 32 to 384.
    pickEntry(page->frameRateCombo(), 11);
    QComboBox *rates = page->bitRateCombo();
    QCOMPARE(rates->itemText(0), QStringLiteral("32"));
    QCOMPARE(rates->itemText(rates->count() - 1), QStringLiteral("384"));
    pickEntry(rates, rates->findText(QStringLiteral("256")));
    // Only 12 of the 8 x 10 allowed: passes.
    m_f.frame()->paramSetSlot();
    QVERIFY2(m_f.questions.isEmpty(), qPrintable(m_f.questions.value(0).message));
    const QByteArray sent = KVSimFleet::instance()->lastSet(kSub, 526);
    QCOMPARE(sent.size(), 8 * 24);
    // The two twelves are unrelated: word 8 holds the code of 256 kbit/s and byte 14 the frame
    // rate. With no header in front, channel 0 starts at offset 0.
    QCOMPARE(u32(sent, 8), 12u);
    QCOMPARE(u8(sent, 14), quint8(12));
}

void tst_StreamPages::subModeZeroLowersOthers()
{
    // Channel 0 is left at its default of 5, while the others start at 9, high enough to be
    // lowered.
    QVERIFY(KVSimFleet::instance()->editDevice(kStreamDvr4, [](KVSimDevice &d) {
        for (int ch = 1; ch < d.currentImage(526).items.size(); ++ch)
            d.currentImage(526).items[ch][14] = char(9);
    }));
    auto *page = m_f.openPage<SubStreamPage>(kStreamDvr4, SubStreamPage::CatalogueIndex);
    QVERIFY(page);
    QCOMPARE(page->maxFrameRate(), 25);
    QCOMPARE(page->frameRateCombo()->currentText(), QStringLiteral("5"));
    // Entry 7 is 8 fps. Choosing it for channel 0 brings the other three down from 9 to 5 in the
    // same save.
    pickEntry(page->frameRateCombo(), 7);
    m_f.frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kStreamDvr4, 526);
    QCOMPARE(sent.size(), 4 * 24);
    QCOMPARE(u8(sent, 14), quint8(8));
    for (int ch = 1; ch < 4; ++ch)
        QCOMPARE(u8(sent, 24 * ch + 14), quint8(5));
    QVERIFY(KVSimFleet::instance()->editDevice(kStreamDvr4, [](KVSimDevice &d) {
        d.resetParameter(526);
    }));
}

// Showing a channel above the limit is not the operator's choice of it: the other channels
// keep their rates and a plain Save sends them as they came.
void tst_StreamPages::subShownChannelLowersNothing()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kStreamDvr4, [](KVSimDevice &d) {
        for (QByteArray &item : d.currentImage(526).items)
            item[14] = char(9);
    }));
    // The joined records are the whole block, since the sub stream has no header, and can be
    // compared directly with what is sent.
    const QByteArray before = KVSimFleet::instance()->device(kStreamDvr4).currentImage(526)
                                  .items.join();
    auto *page = m_f.openPage<SubStreamPage>(kStreamDvr4, SubStreamPage::CatalogueIndex);
    QVERIFY(page);
    QCOMPARE(page->frameRateCombo()->currentText(), QStringLiteral("9"));
    m_f.frame()->paramSetSlot();
    QCOMPARE(KVSimFleet::instance()->lastSet(kStreamDvr4, 526), before);
    QVERIFY(KVSimFleet::instance()->editDevice(kStreamDvr4, [](KVSimDevice &d) {
        d.resetParameter(526);
    }));
}

void tst_StreamPages::subCapacityRefusal()
{
    // Seven channels at 10 and channel 3 at 20 ask 90 of the 80 allowed.
    QVERIFY(KVSimFleet::instance()->editDevice(kSub, [](KVSimDevice &d) {
        for (int ch = 0; ch < 8; ++ch)
            d.currentImage(526).items[ch][14] = char(ch == 3 ? 20 : 10);
    }));
    auto *page = m_f.openPage<SubStreamPage>(kSub, SubStreamPage::CatalogueIndex);
    QVERIFY(page);
    // No entry was picked: on this page the sum alone is enough for a refusal, unlike the main
    // stream, where a demand that was not raised passes.
    m_f.frame()->paramSetSlot();
    QCOMPARE(m_f.questions.size(), 1);
    QCOMPARE(m_f.questions.at(0).titleId, 1631);
    // The text joins t283 with the limit of 80 and t284 with the remainder, 80 - 90 = -10.
    QCOMPARE(m_f.questions.at(0).message, QStringLiteral("t28380\nt284-10"));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(m_f.frame()->statusText(), QStringLiteral("t613 t650"));
    QVERIFY(KVSimFleet::instance()->editDevice(kSub, [](KVSimDevice &d) {
        d.resetParameter(526);
    }));
}

void tst_StreamPages::subKeepsAtMost64Records()
{
    auto *page = m_f.openPage<SubStreamPage>(kWide, SubStreamPage::CatalogueIndex);
    QVERIFY(page);
    QCOMPARE(page->recordCount(), 64);
    QCOMPARE(page->channelCombo()->count(), 64);
    // The limit already applies to the query: it asks once for 64 records of 24 bytes and not for
    // all 70 channels.
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("items 64 x 24")), 1);
    m_f.frame()->paramSetSlot();
    QCOMPARE(KVSimFleet::instance()->lastSet(kWide, 526).size(), 64 * 24);
    // The main stream asks for the first 64 channels and keeps as many records.
    m_f.frame()->pageButton(MainStreamPage::CatalogueIndex)->click();
    auto *mainPage =
        qobject_cast<MainStreamPage *>(m_f.frame()->page(MainStreamPage::CatalogueIndex));
    QVERIFY(mainPage);
    QCOMPARE(mainPage->records().size(), 64);
}

void tst_StreamPages::defaultsCountAsEdit()
{
    for (int index : {int(MainStreamPage::CatalogueIndex), int(SubStreamPage::CatalogueIndex)}) {
        RemoteSetWidget *frame = m_f.open(kStreamDvr4);
        frame->pageButton(index)->click();
        // Save is off on a freshly opened page, so its turning on below can only come from the
        // defaults.
        QVERIFY(!frame->saveButton()->isEnabled());
        frame->defaultParameter();
        QTRY_VERIFY(frame->saveButton()->isEnabled());
        QVERIFY(RemoteConfig::pageModified(index));
        // A failed query disables the page.
        KVSimFleet::instance()->failOperation(
            index == MainStreamPage::CatalogueIndex ? QStringLiteral("QueryParam")
                                                    : QStringLiteral("QueryParamEx"),
            5, kStreamDvr4, index == MainStreamPage::CatalogueIndex ? 507 : 526);
        frame->brush();
        QVERIFY(!frame->page(index)->isEnabled());
        // The fault is lifted before the next round, which opens the same device again.
        KVSimFleet::instance()->clearFaults();
    }
}

void tst_StreamPages::mainFilledRecordTakesEachChoice_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("picks");
    QTest::newRow("4 channels, resolution") << kFilled4 << QStringList{"resolution"};
    QTest::newRow("4 channels, bit rate") << kFilled4 << QStringList{"bit rate"};
    QTest::newRow("4 channels, switch") << kFilled4 << QStringList{"switch"};
    QTest::newRow("modes, mode") << kFilled8 << QStringList{"mode"};
    QTest::newRow("modes, mode and resolution") << kFilled8
                                                << QStringList{"mode", "resolution"};
    // Picks are applied from left to right. The mode comes first because the resolution entries
    // depend on it, and going back needs a mode change to undo.
    QTest::newRow("modes, mode set back") << kFilled8 << QStringList{"mode", "mode back"};
}

// Every byte of the records 0x7F: the lists show values they have no entry for, and the
// channels ask more than the encoding capacity. Each choice is sent, and only what it takes:
// a new mode converts no channel's value its lists have no entry for, and a mode set back
// sends nothing.
void tst_StreamPages::mainFilledRecordTakesEachChoice()
{
    QFETCH(QString, device);
    QFETCH(QStringList, picks);
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(device, [](KVSimDevice &d) {
        RecordSweep::fillDevice(d, char(0x7F));
    }));
    const KVSimParamImage read = fleet->device(device).currentImage(507);
    auto *page = m_f.openPage<MainStreamPage>(device, MainStreamPage::CatalogueIndex);
    QVERIFY(page);
    KVSimParamImage expected = read;
    // Refers to the shown channel's record inside expected, so writes through it change the
    // expectation while read keeps the bytes as loaded. The list must not be resized while the
    // reference is in use.
    QByteArray &item0 = expected.items[page->shownChannel()];
    for (const QString &pick : std::as_const(picks)) {
        if (pick == QLatin1String("mode")) {
            QVERIFY(FormKit::showsOtherValue(page->modeCombo()));
            pickEntry(page->modeCombo(), 0);
            expected.header[4] = char(page->modeCombo()->currentData().toInt());
        } else if (pick == QLatin1String("mode back")) {
            // A value without a regular entry, here 0x7F, stays in the list as its last one, so
            // picking that entry restores the mode the device came with.
            pickEntry(page->modeCombo(), page->modeCombo()->count() - 1);
            QVERIFY(FormKit::showsOtherValue(page->modeCombo()));
            expected.header = read.header;
        } else if (pick == QLatin1String("resolution")) {
            // The record's resolution has no entry (under a new mode neither).
            QVERIFY(FormKit::showsOtherValue(page->resolutionCombo()));
            pickEntry(page->resolutionCombo(), 1);
            item0[12] = char(page->resolutionCombo()->currentData().toInt());
        } else if (pick == QLatin1String("bit rate")) {
            QVERIFY(FormKit::showsOtherValue(page->bitRateCombo()));
            pickEntry(page->bitRateCombo(), 0);
            // The full word is written: with one byte replaced, the other three would still be
            // 0x7F.
            qToLittleEndian<quint32>(page->bitRateCombo()->currentData().toUInt(),
                                     item0.data() + 8);
        } else {
            QVERIFY(FormKit::showsOtherValue(page->switchCombo()));
            pickEntry(page->switchCombo(), 0);
            item0[14] = 0;
        }
    }
    m_f.frame()->paramSetSlot();
    QVERIFY2(m_f.questions.isEmpty(), qPrintable(m_f.questions.value(0).message));
    // Taken from the device and not from lastSet(), because a mode set back sends no block and the
    // device must then simply hold what it had.
    const KVSimParamImage held = fleet->device(device).currentImage(507);
    QCOMPARE(held.header.toHex(' '), expected.header.toHex(' '));
    // value() gives an empty array for a channel that is not expected, so a surplus record fails
    // the comparison and does not read past the end.
    for (int ch = 0; ch < held.items.size(); ++ch)
        QCOMPARE(held.items[ch].toHex(' '), expected.items.value(ch).toHex(' '));
    QVERIFY(fleet->editDevice(device, [](KVSimDevice &d) { d.resetParameter(507); }));
}

// QTEST_MAIN would create the application itself and leave no place for prepareHome() ahead of it,
// hence a main of its own.
int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgstreams"));
    QApplication app(argc, argv);
    tst_StreamPages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_streampages.moc"
