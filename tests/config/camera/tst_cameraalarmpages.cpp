/*
 * Checks how several small camera pages turn device records into widgets and widgets back into
 * records. A typical test writes a recognisable record into a simulated device, opens the page,
 * compares the controls, edits some of them, calls setParam() and examines the bytes the fleet
 * received. Bytes that no control owns, and values behind hidden or disabled controls, must come
 * back unchanged. Three devices of different types serve all tests, because some pages look or
 * save differently by type; init() resets the parameters involved, so no test depends on another's
 * edits.
 */
#include "AVDPage.h"
#include "AlarmBlock.h"
#include "CameraPageFixture.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "CopyWidget.h"
#include "GroupBox.h"
#include "IPFilter.h"
#include "IpFilterRules.h"
#include "LanguageTable.h"
#include "LensShade.h"
#include "NewIPCAlarmPage.h"
#include "PageProtocol.h"
#include "RecScheduleBox.h"
#include "Slider.h"
#include "VoiceControl.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtEndian>
#include <QtTest>

using namespace CameraPageFixture;
using namespace ConfigTestEnv;
using ConfigPageFixture::u32;
using ConfigPageFixture::u8;

namespace {

// These names are the keys for everything: the fleet finds the device to edit by them, and the
// fixture the dialog to open.
const QString kAlarmCamera = QStringLiteral("Alarm Camera");
const QString kAlarmOther = QStringLiteral("Alarm Other");
const QString kAlarmDvr = QStringLiteral("Alarm Dvr");

// A record whose bytes no control owns are recognisable: byte k holds 0x40 + k.
QByteArray patterned(int size, std::initializer_list<std::pair<int, int>> fields)
{
    QByteArray r(size, '\0');
    // Up to 256 bytes no value repeats, so a byte that was shifted shows up as well as one that
    // was overwritten. Byte 8, for example, holds 0x48.
    for (int k = 0; k < size; ++k)
        r[k] = char(0x40 + k);
    // Applied after the pattern, so these offsets carry the values a test cares about. An offset
    // has to lie inside the record.
    for (const auto &f : fields)
        r[f.first] = char(f.second);
    return r;
}

// The address is in bytes 8 to 11 and the enable flag in 12. Bytes 4 to 7 stay zero, unlike in
// makeEntry(), which shows whether the page sent an entry back as read or built it anew.
QByteArray ipEntry(int a, int b, int c, int d, bool enabled)
{
    QByteArray e(IpFilterRules::EntrySize, '\0');
    e[8] = char(a);
    e[9] = char(b);
    e[10] = char(c);
    e[11] = char(d);
    e[12] = char(enabled ? 1 : 0);
    return e;
}

// Unlike openListedPage() this does not ask first whether the device's catalogue lists the page.
template <class Page>
Page *openAny(ConfigPageFixture::Fixture &env, const QString &device)
{
    return env.openPage<Page>(device, Page::CatalogueIndex);
}

} // namespace

// The smaller camera pages over the simulated fleet: abnormal video, lens shading, the camera
// alarm and alarm block, audio and the IP filter.
class tst_CameraAlarmPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void abnormalVideoLoadsStoresAndCarriesHiddenBits();
    void abnormalVideoCopyKeepsChannelMasks();
    void lensShadingLevelsAndSave();
    void cameraAlarmRowAndEcho();
    void alarmBlockSwitchesAndHiddenBoxes();
    void audioCodecLists();
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once for
    // each row.
    void ipFilterAddressRules_data();
    void ipFilterAddressRules();
    void ipFilterListAndSave();
    void ipFilterRefusesBadAddresses();
    void failedQueriesSendNothing();

private:
    ConfigPageFixture::Fixture m_env;
};

void tst_CameraAlarmPages::initTestCase()
{
    KVSimDevice dvr = fleetDevice(KVSimDevice::Dvr4, kAlarmDvr, 7611);
    // Has to be set before start(), because the list passed there takes a copy of the device.
    dvr.info.flags230 = 0x40; // analytics
    QVERIFY(m_env.start({fleetDevice(KVSimDevice::IpCamera, kAlarmCamera, 7612),
                         fleetDevice(KVSimDevice::OtherCamera, kAlarmOther, 7613), dvr}));
}

void tst_CameraAlarmPages::cleanupTestCase()
{
    m_env.stop();
}

void tst_CameraAlarmPages::init()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearFaults();
    fleet->clearJournal();
    for (const QString &name : {kAlarmCamera, kAlarmOther, kAlarmDvr}) {
        fleet->editDevice(name, [](KVSimDevice &d) {
            // One parameter for each page tested here. Without the reset, a record patterned or
            // saved in one test would be what the next one loads.
            for (quint32 id : {567u, 592u, 531u, 582u, 581u, 547u})
                d.resetParameter(id);
        });
    }
}

void tst_CameraAlarmPages::cleanup()
{
    m_env.dialog.reset();
    closeToasts();
}

void tst_CameraAlarmPages::abnormalVideoLoadsStoresAndCarriesHiddenBits()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kAlarmDvr, [](KVSimDevice &d) {
        // Byte 9 gets 0, which is below the lowest step of the sensitivity scale, to see whether
        // merely showing it changes it.
        QByteArray r = patterned(AVDPage::RecordSize, {{8, 1}, {9, 0}, {10, 2}, {11, 3}});
        // 0xF5 sets bits 0 and 2 among the visible detections and bits 4 to 7, whose boxes a
        // recorder hides.
        qToLittleEndian<quint32>(0xF5, r.data() + 12);
        r[16] = 1, r[17] = 0, r[18] = 1, r[19] = 0;
        qToLittleEndian<quint32>(0x9, r.data() + 20);
        r[24] = 1, r[25] = 2, r[26] = 0, r[27] = 1, r[28] = 1;
        d.currentImage(567).items[0] = r;
    }));
    AVDPage *page = openListedPage<AVDPage>(m_env, kAlarmDvr);
    QVERIFY(page);
    QCOMPARE(page->channelCombo()->count(), 4);
    // A recorder: the last four detections are hidden, the four outputs form a strip.
    QVERIFY(page->detectionBox(4)->isHidden());
    // The hidden box still takes its bit from the record, here bit 4 of 0xF5.
    QVERIFY(page->detectionBox(4)->isChecked());
    QVERIFY(page->alarmOutCombo()->isHidden());
    QCOMPARE(page->alarmOutStrip()->buttonCount(), 4);
    // The strip gathers the four output bytes 1, 0, 1, 0 into one mask: bits 0 and 2, so 0x5. The
    // save spreads them out into bytes again.
    QCOMPARE(page->alarmOutStrip()->checkedMask()[0], 0x5u);
    QCOMPARE(page->sensitivity()->value(), 1);
    QVERIFY(page->enableGroup()->isChecked());

    // Edits survive a channel switch.
    setTicked(page->detectionBox(1), true);
    // Changing the channel has to keep channel 0's edit before channel 1 is loaded, whose box is
    // not ticked. Going back then shows the edit, not the device's value.
    pickEntry(page->channelCombo(), 1);
    QVERIFY(!page->detectionBox(1)->isChecked());
    pickEntry(page->channelCombo(), 0);
    QVERIFY(page->detectionBox(1)->isChecked());

    fleet->clearJournal();
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("count 4")), 1);
    // All four channels go out in one call, one record after another, so the first RecordSize
    // bytes are channel 0.
    const QByteArray saved = fleet->lastSet(kAlarmDvr, AVDPage::ParamId).left(AVDPage::RecordSize);
    // Shown at the scale's lowest step, but the operator did not move it: it goes back as read.
    QCOMPARE(u8(saved, 9), quint8(0));
    // Ticking box 1 adds bit 1 to what was loaded: 0xF5 + 0x2 = 0xF7.
    QCOMPARE(u32(saved, 12), 0xF7u);            // hidden bits 4-7 as they came
    QCOMPARE(saved.mid(16, 4), QByteArray("\1\0\1\0", 4));
    QCOMPARE(u32(saved, 20), 0x9u);
    QCOMPARE(saved.mid(24, 5), QByteArray("\1\2\0\1\1", 5));
    // The first eight bytes go back as read, whereas the lens shading page writes its own values
    // there.
    QCOMPARE(saved.left(8), patterned(AVDPage::RecordSize, {}).left(8));
    QCOMPARE(saved.mid(29), patterned(AVDPage::RecordSize, {}).mid(29));
}

void tst_CameraAlarmPages::abnormalVideoCopyKeepsChannelMasks()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kAlarmDvr, [](KVSimDevice &d) {
        // Each channel gets its own mask bit and its own sensitivity, 1 to 4, so a copied value
        // can be told from one that was already there.
        for (int ch = 0; ch < 4; ++ch) {
            QByteArray r(AVDPage::RecordSize, '\0');
            qToLittleEndian<quint32>(1u << ch, r.data() + 20);
            r[9] = char(ch + 1);
            d.currentImage(567).items[ch] = r;
        }
    }));
    AVDPage *page = openListedPage<AVDPage>(m_env, kAlarmDvr);
    QVERIFY(page);
    page->sensitivity()->setValue(5);
    page->copyButton()->click();
    CopyWidget *copy = page->copyWindow();
    QVERIFY(copy);
    // Channel 0 is the source of the copy and cannot be chosen as its own target.
    QVERIFY(!copy->channelBoxes[0]->isEnabled());
    setTicked(copy->channelBoxes[2], true);
    copy->okButton->click();
    // Copying changes only the records held by the page; nothing is sent before a save.
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QTRY_VERIFY(RemoteConfig::pageModified(AVDPage::CatalogueIndex));
    const QByteArray ch2 = page->channelRecord(2);
    QCOMPARE(u8(ch2, 9), quint8(5));
    // Channel 2 started with 1 << 2 = 4. The copy brings the sensitivity 5 but leaves this mask
    // alone.
    QCOMPARE(u32(ch2, 20), 0x4u);               // its own channel mask
    // Channel 1 was not ticked and keeps its 1 + 1 = 2.
    QCOMPARE(u8(page->channelRecord(1), 9), quint8(2));
}

void tst_CameraAlarmPages::lensShadingLevelsAndSave()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kAlarmCamera, [](KVSimDevice &d) {
        d.currentImage(592).items[0] = patterned(LensShade::RecordSize, {{8, 0}, {9, 5}, {10, 1}});
    }));
    LensShade *page = openListedPage<LensShade>(m_env, kAlarmCamera);
    QVERIFY(page);
    // The list counts down: the stored 5 reads "1", and further below the entry at index 0 reads
    // "6" and is saved as 0.
    QCOMPARE(page->levelCombo()->currentText(), QStringLiteral("1"));
    QCOMPARE(page->secondCombo()->currentIndex(), 1);
    // Switch off: the two others are disabled but still saved.
    QVERIFY(!page->levelCombo()->isEnabled());
    QVERIFY(!page->secondCombo()->isEnabled());
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("count 1")), 1);
    QByteArray saved = fleet->lastSet(kAlarmCamera, LensShade::ParamId);
    // The page writes the first eight bytes itself, the size 72 and then all ones, in place of the
    // pattern. From byte 11 on the pattern must survive.
    QCOMPARE(u32(saved, 0), 72u);
    QCOMPARE(u32(saved, 4), 0xFFFFFFFFu);
    QCOMPARE(saved.mid(8, 3), QByteArray("\0\5\1", 3));
    QCOMPARE(saved.mid(11), patterned(LensShade::RecordSize, {}).mid(11));

    pickEntry(page->switchCombo(), 1);
    QVERIFY(page->levelCombo()->isEnabled());
    pickEntry(page->levelCombo(), 0);
    QCOMPARE(page->levelCombo()->currentText(), QStringLiteral("6"));
    QCOMPARE(page->setParam(), 0);
    saved = fleet->lastSet(kAlarmCamera, LensShade::ParamId);
    QCOMPARE(saved.mid(8, 2), QByteArray("\1\0", 2));
}

void tst_CameraAlarmPages::cameraAlarmRowAndEcho()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    const QByteArray device =
        patterned(NewIPCAlarmPage::RecordSize,
                  {{8, 2}, {9, 1}, {10, 3}, {16, 2}, {18, 0}, {20, 1}, {36, 0}});
    QVERIFY(fleet->editDevice(kAlarmCamera,
                              [&](KVSimDevice &d) { d.currentImage(531).items[0] = device; }));
    NewIPCAlarmPage *page = openListedPage<NewIPCAlarmPage>(m_env, kAlarmCamera);
    QVERIFY(page);
    // This page reads through QueryParamEx and does so once on opening. failedQueriesSendNothing()
    // therefore has to arm its fault on that call.
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("param 531")), 1);
    QVERIFY(page->selector(1470)->isHidden());
    QVERIFY(page->label1470()->isHidden());
    QCOMPARE(page->selector(1987)->currentIndex(), 2);
    setTicked(page->checkBox(1935), true);
    QVERIFY(!page->selector(1470)->isHidden());
    QCOMPARE(page->selector(1470)->currentIndex(), 2);
    // The choice is made while the row is visible, and the row is hidden again before the save.
    // Byte 16 must still hold the new 3 and not the loaded 2.
    pickEntry(page->selector(1470), 3);
    setTicked(page->checkBox(1935), false);
    QVERIFY(page->selector(1470)->isHidden());
    setTicked(page->checkBox(1476), true);

    QCOMPARE(page->setParam(), 0);
    const QByteArray saved = fleet->lastSet(kAlarmCamera, NewIPCAlarmPage::ParamId);
    QCOMPARE(saved.size(), 72);
    QCOMPARE(u32(saved, 0), 72u);
    QCOMPARE(u8(saved, 16), quint8(3));         // saved while its row is hidden
    QCOMPARE(u8(saved, 18), quint8(1));
    QCOMPARE(u8(saved, 36), quint8(0));
    // Compares the whole record: apart from the size at the front only the two edited bytes may
    // differ from what the device sent.
    QByteArray expected = device;
    qToLittleEndian<quint32>(72, expected.data());
    expected[16] = 3;
    expected[18] = 1;
    QCOMPARE(saved, expected);

    // Other devices have another alarm page at this index.
    QVERIFY(!openListedPage<NewIPCAlarmPage>(m_env, kAlarmDvr));
}

void tst_CameraAlarmPages::alarmBlockSwitchesAndHiddenBoxes()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    const QByteArray device =
        patterned(AlarmBlock::RecordSize, {{0, 60}, {1, 0}, {2, 0}, {3, 0}, {9, 1}, {10, 0},
                                           {16, 1}, {17, 1}, {18, 1}});
    // Both devices get the same record, so a difference in what the page shows or saves comes from
    // the device type. It is stored as the header, not as a list item.
    for (const QString &name : {kAlarmOther, kAlarmDvr})
        fleet->editDevice(name, [&](KVSimDevice &d) { d.currentImage(582).header = device; });
    AlarmBlock *page = openListedPage<AlarmBlock>(m_env, kAlarmOther);
    QVERIFY(page);
    QVERIFY(!page->selector()->isHidden());
    for (int id : {1933, 1473, 1935})
        setTicked(page->checkBox(id), false);
    setTicked(page->checkBox(1934), true);
    QVERIFY(page->selector()->isHidden());
    QCOMPARE(page->setParam(), 0);
    QByteArray saved = fleet->lastSet(kAlarmOther, AlarmBlock::ParamId);
    QCOMPARE(saved.mid(9, 2), QByteArray("\0\1", 2));
    // Bytes 17 and 18 follow the boxes that were cleared, while byte 16 keeps its 1 although the
    // selector is hidden.
    QCOMPARE(saved.mid(16, 3), QByteArray("\1\0\0", 3));
    QCOMPARE(saved.left(9), device.left(9));
    QCOMPARE(saved.mid(19), device.mid(19));

    // Not a camera: two switches are hidden, and saved as they were loaded.
    page = openAny<AlarmBlock>(m_env, kAlarmDvr);
    QVERIFY(page);
    QVERIFY(page->checkBox(1473)->isHidden());
    QVERIFY(page->checkBox(1935)->isHidden());
    setTicked(page->checkBox(1933), false);
    QCOMPARE(page->setParam(), 0);
    saved = fleet->lastSet(kAlarmDvr, AlarmBlock::ParamId);
    QCOMPARE(saved.mid(9, 2), QByteArray("\0\0", 2));
    // Bytes 17 and 18 keep the loaded 1 because their boxes are hidden here; the camera above
    // saved 0 for the same two.
    QCOMPARE(saved.mid(16, 3), QByteArray("\1\1\1", 3));
}

void tst_CameraAlarmPages::audioCodecLists()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kAlarmCamera, [](KVSimDevice &d) {
        // Byte 4 is the voice switch, 5 and 6 are the two levels, and 7 is the codec. This camera
        // shows no rate list, yet the 9 in byte 9 has to survive.
        d.currentImage(581).header = patterned(24, {{4, 0}, {5, 3}, {6, 7}, {7, 4}, {9, 9}});
    }));
    VoiceControl *page = openListedPage<VoiceControl>(m_env, kAlarmCamera);
    QVERIFY(page);
    QCOMPARE(page->codecCombo()->currentText(), QStringLiteral("G726 24k"));
    QVERIFY(page->rateCombo()->isHidden());
    // Eleven entries cover the levels 0 to 10, so the index equals the stored byte.
    QCOMPARE(page->levelCombo(1984)->count(), 11);
    QCOMPARE(page->levelCombo(1984)->currentIndex(), 7);
    QCOMPARE(page->levelCombo(1985)->currentIndex(), 3);
    // Voice control off: the levels cannot be used.
    QVERIFY(!page->levelCombo(1984)->isEnabled());
    clickBox(page->voiceBox());
    QVERIFY(page->levelCombo(1984)->isEnabled());
    QCOMPARE(page->setParam(), 0);
    const QByteArray saved = fleet->lastSet(kAlarmCamera, VoiceControl::ParamId);
    // Only the voice switch has changed, from 0 to 1. Byte 8 is still the pattern's 0x40 + 8 =
    // 0x48, and byte 9 is still 9.
    QCOMPARE(saved.mid(4, 6), QByteArray("\1\3\7\4\x48\x09", 6));
    QCOMPARE(saved.mid(10), patterned(24, {}).mid(10));

    QVERIFY(fleet->editDevice(kAlarmOther, [](KVSimDevice &d) {
        d.currentImage(581).header = patterned(24, {{4, 1}, {7, 2}, {9, 3}});
    }));
    page = openListedPage<VoiceControl>(m_env, kAlarmOther);
    QVERIFY(page);
    QVERIFY(!page->rateCombo()->isHidden());
    QCOMPARE(page->codecCombo()->currentText(), QStringLiteral("G726"));
    QCOMPARE(page->rateCombo()->currentText(), QStringLiteral("40k"));
    // The rates depend on the codec: G726 offers four, with the stored 3 showing "40k", while
    // G.711A fills the list with five and fixes it at "64k".
    pickEntry(page->codecCombo(), 1);
    QCOMPARE(page->codecCombo()->currentText(), QStringLiteral("G.711A"));
    QCOMPARE(page->rateCombo()->count(), 5);
    QCOMPARE(page->rateCombo()->currentText(), QStringLiteral("64k"));
    QVERIFY(!page->rateCombo()->isEnabled());
    // The codec set back to the one the device holds brings back the rate it holds, so the
    // set back sends nothing.
    pickEntry(page->codecCombo(), 2);
    QCOMPARE(page->rateCombo()->count(), 4);
    QCOMPARE(page->rateCombo()->currentText(), QStringLiteral("40k"));
    QVERIFY(page->rateCombo()->isEnabled());
    // The journal already holds the save of the first camera, so the test compares against the
    // count taken here instead of expecting exactly one call.
    const int writes = callCount(QStringLiteral("SetParam"));
    QCOMPARE(page->setParam(), 0);
    QVERIFY(callCount(QStringLiteral("SetParam")) > writes);
    QCOMPARE(fleet->lastSet(kAlarmOther, VoiceControl::ParamId),
             patterned(24, {{4, 1}, {7, 2}, {9, 3}}));
}

void tst_CameraAlarmPages::ipFilterAddressRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    // Leading zeros do not make a part octal: "010" is read as 10, not 8. The length is given
    // explicitly because other rows have zero bytes in the literal.
    QTest::newRow("padded") << "192.168.001.010" << true << QByteArray("\xC0\xA8\x01\x0A", 4);
    QTest::newRow("two parts") << "1.2" << true << QByteArray("\1\2\0\0", 4);
    QTest::newRow("part above 255") << "300.1.1.1" << false << QByteArray();
    QTest::newRow("empty") << "" << false << QByteArray();
    QTest::newRow("zero first part") << "0.1.1.1" << false << QByteArray();
    QTest::newRow("five parts") << "1.2.3.4.5" << false << QByteArray();
    QTest::newRow("not a number") << "1.x.3.4" << false << QByteArray();
}

void tst_CameraAlarmPages::ipFilterAddressRules()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // Starts with 9 in all four places, so for "1.2" the test also proves that the last two zeros
    // were written and not just left over.
    quint8 parsed[4] = {9, 9, 9, 9};
    QCOMPARE(IpFilterRules::parseAddress(text, parsed), valid);
    // For a refused text only the return value is checked, not what is left in the array.
    if (valid) {
        QFETCH(QByteArray, bytes);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(parsed), 4), bytes);
    }
}

void tst_CameraAlarmPages::ipFilterListAndSave()
{
    const quint8 address[4] = {1, 2, 3, 4};
    // Bytes 4 to 7 hold one bit chosen by the row, counted from 0 and starting over after 32 rows:
    // row 32 gives bit 0, value 1, and row 3 gives bit 3, value 8.
    QCOMPARE(u32(IpFilterRules::makeEntry(32, address, true), 4), 1u);
    QCOMPARE(u32(IpFilterRules::makeEntry(3, address, true), 4), 8u);

    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kAlarmCamera, [](KVSimDevice &d) {
        d.currentImage(547).header[4] = 2;
        // The all-zero address ends the list even though it is enabled. The entry behind it is not
        // shown, so the table has two rows and the save sends two.
        d.currentImage(547).items = {ipEntry(10, 0, 0, 1, true), ipEntry(10, 0, 0, 2, false),
                                ipEntry(0, 0, 0, 0, true), ipEntry(10, 0, 0, 9, true)};
    }));
    IPFilter *page = openListedPage<IPFilter>(m_env, kAlarmCamera);
    QVERIFY(page);
    QTableWidget *table = page->table();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("010.000.000.001"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("2"));
    QCOMPARE(table->item(1, 2)->checkState(), Qt::Unchecked);
    QCOMPARE(page->modeCombo()->currentIndex(), 2);

    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("count 2")), 1);
    QByteArray saved = fleet->lastSet(kAlarmCamera, IPFilter::ParamId);
    // A header of 8 bytes is followed by entries of 16, so the second entry starts at 8 + 16 = 24.
    QCOMPARE(saved.size(), 8 + 2 * 16);
    QCOMPARE(u32(saved, 0), 8u);
    QCOMPARE(u8(saved, 4), quint8(2));
    // Rows the operator left alone go back as the device sent them.
    QCOMPARE(saved.mid(8, 16), ipEntry(10, 0, 0, 1, true));
    // Bytes 4 to 7 are still zero here, which shows that the entry was not rebuilt with a row bit.
    QCOMPARE(saved.mid(24, 16), ipEntry(10, 0, 0, 2, false));

    // Add and Delete are edits; Delete without a row does nothing.
    RemoteConfig::setPageModified(IPFilter::CatalogueIndex, false);
    // Takes away the current cell, so that the click on Delete really happens without a row.
    table->setCurrentCell(-1, -1);
    page->deleteButton()->click();
    QCOMPARE(page->rowCount(), 2);
    page->addButton()->click();
    QCOMPARE(page->rowCount(), 3);
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("3"));
    QTRY_VERIFY(RemoteConfig::pageModified(IPFilter::CatalogueIndex));
    table->item(2, 1)->setText(QStringLiteral("1.2"));
    table->setCurrentCell(0, 1);
    page->deleteButton()->click();
    QCOMPARE(page->setParam(), 0);
    saved = fleet->lastSet(kAlarmCamera, IPFilter::ParamId);
    QCOMPARE(saved.size(), 8 + 2 * 16);
    // After the move the entry carries the bit of its new row, 1 << 0 = 1, with its address and
    // its cleared enable flag unchanged.
    QCOMPARE(saved.mid(8 + 4, 9), QByteArray("\1\0\0\0\x0A\0\0\x02\0", 9));
    // The new entry is in row 1, so its bit is 1 << 1 = 2. The final zero shows that an added row
    // starts unticked.
    QCOMPARE(saved.mid(24 + 4, 9), QByteArray("\2\0\0\0\1\2\0\0\0", 9));
}

void tst_CameraAlarmPages::ipFilterRefusesBadAddresses()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    IPFilter *page = openListedPage<IPFilter>(m_env, kAlarmCamera);
    QVERIFY(page);
    QTableWidget *table = page->table();
    QCOMPARE(table->rowCount(), 2);               // the fleet's two addresses
    table->item(1, 1)->setText(QStringLiteral("300.1.1.1"));
    fleet->clearJournal();
    // One bad row stops the whole save. The page returns 1, sends nothing, makes the row current
    // and explains the refusal in the cell's tooltip.
    QCOMPARE(page->setParam(), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(table->item(1, 1)->toolTip(), getText(371));
    // With row 1 corrected, the next refusal has to point at row 2, so the current row is set anew
    // by each attempt.
    table->item(1, 1)->setText(QStringLiteral("192.168.77.7"));
    page->addButton()->click();                   // an empty address
    QCOMPARE(page->setParam(), 1);
    QCOMPARE(table->currentRow(), 2);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

void tst_CameraAlarmPages::failedQueriesSendNothing()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // The fault must be armed before the page is opened, because opening it triggers the query.
    // The page object still exists afterwards, only without data.
    fleet->failOperation(QStringLiteral("QueryParam"), KV_ERR_TIMEOUT, kAlarmCamera,
                         LensShade::ParamId);
    LensShade *lens = openListedPage<LensShade>(m_env, kAlarmCamera);
    QVERIFY(lens);
    QVERIFY(lens->isEnabled());                   // stays enabled, as the others of its kind
    QCOMPARE(lens->setParam(), 1);
    fleet->failOperation(QStringLiteral("QueryParamEx"), KV_ERR_TIMEOUT, kAlarmCamera,
                         NewIPCAlarmPage::ParamId);
    NewIPCAlarmPage *alarm = openListedPage<NewIPCAlarmPage>(m_env, kAlarmCamera);
    QVERIFY(alarm);
    // This page turns itself off after a failed query, while the lens page stays enabled and
    // relies on setParam() alone to refuse.
    QVERIFY(!alarm->isEnabled());
    QCOMPARE(alarm->setParam(), 1);
    fleet->failOperation(QStringLiteral("QueryParam"), KV_ERR_TIMEOUT, kAlarmCamera,
                         VoiceControl::ParamId);
    VoiceControl *audio = openListedPage<VoiceControl>(m_env, kAlarmCamera);
    QVERIFY(audio);
    QCOMPARE(audio->setParam(), 1);
    // Covers all three attempts together: the journal has not been cleared since init(), so not
    // one of the pages has sent anything.
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

QTEST_MAIN(tst_CameraAlarmPages)
#include "tst_cameraalarmpages.moc"
