/*
 * Drives the motion detection page and the sensor alarm page against four simulated devices,
 * comparing what the widgets show with the record bytes that reach the device. Tests generally
 * open a page through openPage, act on it with mouse events or its controls, save with setParam or
 * the frame's paramSetSlot, and read the result from the fleet; queryParam loads the page again to
 * close the loop. Records lie one after another, so byte n of channel k, counted from 0, is at k *
 * RecordSize + n. The fleet and the edition are shared between tests, so an edition change must be
 * undone after each.
 */
#include "AlarmPage.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "CopyWidget.h"
#include "GroupBox.h"
#include "KvComboBox.h"
#include "MotionPage.h"
#include "MotionRecord.h"
#include "PushButton.h"
#include "RecScheduleBox.h"
#include "RubberWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

using namespace ConfigPageFixture;
using namespace ConfigTestEnv;
using WidgetMouse::drag;
using WidgetMouse::mouse;

namespace {

const QString kMotionDvr4 = QStringLiteral("Motion DVR 4");
const QString kDvr64 = QStringLiteral("Motion DVR 64");
const QString kMotionNvr32 = QStringLiteral("Motion NVR 32");

// Cuts one channel's record, counted from 0, out of the page's working copy. It shows edits before
// any save, where lastSet shows only what was sent.
QByteArray shownRecord(MotionPage *page, int channel)
{
    return page->records().mid(channel * MotionPage::RecordSize, MotionPage::RecordSize);
}

} // namespace

// The motion detection page with its preview and area editor, and the sensor alarm page.
class tst_MotionAlarmPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    // Some tests switch the edition to JORN or Havisk. QTest runs this after a failed test too, so
    // the change cannot leak into the next one.
    void cleanup() { setEdition(QStringLiteral("tarvelon")); }

    void dvrCellsSaveAndReload();
    void cellsChosenAreAnEditThatGoesOut_data();
    void cellsChosenAreAnEditThatGoesOut();
    void gridOverlayLinesAndCells();
    void recordChannelsInBothWords();
    void jornOutputOptionShifted_data();
    void jornOutputOptionShifted();
    void nvrRectangleAreas();
    void nvrChannelWithoutPictureHidesVideo();
    void copyKeepsTargetsOwnWords();

    void alarmRecordsAndOutputStrip();
    void alarmCodings_data();
    void alarmCodings();
    void alarmNotForCameras();
    void cameraAreaSavedIsTheAreaItWatches();
    void allBoxSetsEveryChannelBox_data();
    void allBoxSetsEveryChannelBox();

private:
    // Null either when the dialog does not offer the page for the device or when the page stays
    // disabled until qWaitFor gives up. Callers therefore check the pointer before using it.
    template <class Page>
    Page *openPage(const QString &device)
    {
        auto *page = m_fixture.openListedPage<Page>(device);
        // Usable once its reads are in; a page that never gets there is no page to test.
        if (page && !QTest::qWaitFor([page] { return page->isEnabled(); }))
            return nullptr;
        return page;
    }
    Fixture m_fixture;
};

void tst_MotionAlarmPages::initTestCase()
{
    // Starts as a 16-channel model and is widened to 64. The parameters are reset after the
    // channel count changes, and the tests expect 64 records from this device. The four alarm
    // outputs are the four buttons of the alarm page's output strip.
    KVSimDevice dvr64 = fleetDevice(KVSimDevice::Dvr16, kDvr64, 7482);
    dvr64.info.alarmOutCount = 4;
    dvr64.setChannelCount(64);
    dvr64.resetParameters();
    KVSimDevice camera = fleetDevice(KVSimDevice::IpCamera, QStringLiteral("Motion Camera"),
                                     7484);
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::Dvr4, kMotionDvr4, 7481), dvr64,
                             fleetDevice(KVSimDevice::Nvr32, kMotionNvr32, 7483), camera}));
    // The channel states arrive some time after the start. Waiting here keeps nvrRectangleAreas,
    // which needs the picture of channel 4, from depending on timing.
    QTRY_COMPARE(m_fixture.devices.value(kMotionNvr32)->channelState(3), 2);
}

void tst_MotionAlarmPages::dvrCellsSaveAndReload()
{
    MotionPage *page = openPage<MotionPage>(kMotionDvr4);
    QVERIFY(page);
    QCOMPARE(page->channelCombo()->count(), 4);
    QVERIFY(!page->channelBox(4)->isVisibleTo(page));
    QCOMPARE(page->rows(), 12);
    QCOMPARE(page->columns(), 15);
    QVERIFY(page->previewRunning());
    QCOMPARE(callCount(QStringLiteral("StartPreview"),
                       QStringLiteral("channel 0 stream 1 mode 3")),
             1);
    // The fleet's records choose every cell; start over with cells 1 and 16.
    page->clearButton()->click();
    // Cells are 25 pixels square and numbered row by row, 15 to a row. Point (37, 12) is column 1
    // of row 0, cell 1; point (37, 37) is column 1 of row 1, cell 15 + 1 = 16.
    mouse(page->videoArea(), QEvent::MouseButtonPress, {37, 12});
    mouse(page->videoArea(), QEvent::MouseButtonRelease, {37, 12});
    mouse(page->videoArea(), QEvent::MouseButtonPress, {37, 37});
    mouse(page->videoArea(), QEvent::MouseButtonRelease, {37, 37});
    // Edits of channel 1 survive a visit to channel 2.
    page->channelCombo()->setCurrentIndex(1);
    page->channelCombo()->setCurrentIndex(0);
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kMotionDvr4, MotionPage::ParamId);
    QCOMPARE(sent.size(), 4 * MotionPage::RecordSize);
    // The mask starts at byte 20 with the lowest bit first. Cell 1 is bit 1 of byte 20, so 0x02;
    // cell 16 is bit 0 of byte 20 + 16 / 8 = 22, so 0x01.
    QCOMPARE(u8(sent, 20), quint8(0x02));
    QCOMPARE(u8(sent, 22), quint8(0x01));
    QCOMPARE(u8(sent, 23), quint8(0x00));
    QCOMPARE(u8(sent, MotionPage::RecordSize + 20), quint8(0xFF)); // channel 2 untouched
    // Loads the page from the device again, so the cells checked below come from the saved record
    // and not from the clicks.
    QCOMPARE(page->queryParam(), 0);
    QVERIFY(page->videoArea()->cellSet(1));
    QVERIFY(page->videoArea()->cellSet(16));
    QVERIFY(!page->videoArea()->cellSet(0));
}

void tst_MotionAlarmPages::cellsChosenAreAnEditThatGoesOut_data()
{
    // The cell clicked, the mask byte that holds it and the cell's bit there.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("bit");
    // The small grid's mask starts at byte 20, so cell 1 is bit 1 there.
    QTest::newRow("32-byte mask, cell 1") << kMotionDvr4 << QPoint(37, 12) << 20 << 0x02;
    // Cell 288 of the 36 x 44 grid lies in byte 108, which the area lists edit on channels
    // that use areas: the grid's own change still goes out.
    QTest::newRow("200-byte mask, cell 288") << kDvr64 << QPoint(208, 54) << 108 << 0x01;
}

void tst_MotionAlarmPages::cellsChosenAreAnEditThatGoesOut()
{
    QFETCH(QString, device);
    QFETCH(QPoint, at);
    QFETCH(int, byte);
    QFETCH(int, bit);
    KVSimFleet *fleet = KVSimFleet::instance();
    // Taken before the page opens, because a click toggles a cell: the expected byte is the old
    // one with just this bit flipped, whichever way it stood.
    const int held = u8(fleet->device(device).currentImage(MotionPage::ParamId).items.value(0),
                        byte);
    MotionPage *page = openPage<MotionPage>(device);
    QVERIFY(page);
    RemoteSetWidget *frame = m_fixture.frame();
    // Without this check a modified mark left from earlier would let the wait below pass with no
    // edit noticed.
    QVERIFY(!RemoteConfig::pageModified(MotionPage::CatalogueIndex));
    // A click alone, as the operator chooses a cell: Save comes on.
    mouse(page->videoArea(), QEvent::MouseButtonPress, at);
    mouse(page->videoArea(), QEvent::MouseButtonRelease, at);
    QTRY_VERIFY(RemoteConfig::pageModified(MotionPage::CatalogueIndex));
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    // Saves through the frame, the way the Save button's state just checked suggests, instead of
    // calling the page's setParam directly.
    frame->paramSetSlot();
    const QByteArray records = fleet->lastSet(device, MotionPage::ParamId);
    QCOMPARE(int(u8(records, byte)), held ^ bit);
}

void tst_MotionAlarmPages::gridOverlayLinesAndCells()
{
    MotionPage *page = openPage<MotionPage>(kMotionDvr4);
    QVERIFY(page);
    page->clearButton()->click();
    mouse(page->videoArea(), QEvent::MouseButtonPress, {30, 5});
    mouse(page->videoArea(), QEvent::MouseButtonRelease, {30, 5});
    QImage image(375, 300, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        // The block ends the painter before the image is read; the second frame below does the
        // same.
        QPainter painter(&image);
        QCOMPARE(MotionPage::motionDrawCallback(&painter, 375, 300, page, 0, 0), 0);
    }
    // Row 290 lies inside the last row of cells, between horizontal lines, so only vertical lines
    // cross it. They stand at 0, 25 and so on up to 350: 15 lines for 15 columns, with none at the
    // right border.
    QList<int> lines;
    for (int x = 0; x < 375; ++x) {
        if (image.pixel(x, 290) == 0xFF49936Du)
            lines << x;
    }
    QList<int> expected;
    for (int x = 0; x <= 350; x += 25)
        expected << x;
    QCOMPARE(lines, expected);
    QCOMPARE(image.pixel(10, 275), 0xFF49936Du);
    QCOMPARE(image.pixel(10, 299), 0xFF000000u); // no line at the bottom border
    // The click at (30, 5) chose cell 1, which covers x from 25 to 50, and (37, 12) is its middle.
    // Only a red tint is required, not an exact shade. Point (62, 12) is the middle of cell 2 and
    // is still black.
    const QColor cell = image.pixelColor(37, 12);
    QVERIFY(cell.red() > 40 && cell.green() == 0);
    QCOMPARE(image.pixel(62, 12), 0xFF000000u);

    // The grid is kept between frames: a cell chosen after a frame shows on the next one.
    mouse(page->videoArea(), QEvent::MouseButtonPress, {55, 5});
    mouse(page->videoArea(), QEvent::MouseButtonRelease, {55, 5});
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        MotionPage::motionDrawCallback(&painter, 375, 300, page, 0, 0);
    }
    // Cell 2 must now have exactly the colour cell 1 had, and the grid line must still be drawn.
    QCOMPARE(image.pixelColor(62, 12), cell);
    QCOMPARE(image.pixel(10, 275), 0xFF49936Du);
}

void tst_MotionAlarmPages::recordChannelsInBothWords()
{
    MotionPage *page = openPage<MotionPage>(kDvr64);
    QVERIFY(page);
    QCOMPARE(page->rows(), 36);
    QCOMPARE(page->columns(), 44);
    page->motionGroup()->setChecked(true);
    // Ticks all 64 channels; clearing a single one afterwards must also take the tick off the
    // "all" box.
    page->allChannelsBox()->click();
    page->channelBox(39)->click();
    QVERIFY(!page->allChannelsBox()->isChecked());
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kDvr64, MotionPage::ParamId);
    QCOMPARE(sent.size(), 64 * MotionPage::RecordSize);
    // Channels 1 to 32 are bits of the word at byte 12, channels 33 to 64 of the word at 312. Box
    // 39 is bit 39 - 32 = 7 of the second, so 0x80 is missing from it.
    QCOMPARE(u32(sent, 12), 0xFFFFFFFFu);
    QCOMPARE(u32(sent, 312), 0xFFFFFF7Fu);
}

void tst_MotionAlarmPages::jornOutputOptionShifted_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("stored");
    // The first entry is stored as 0 and each later one as its index plus 3, so index 2 becomes 5.
    // Saving the bare index would give other values for all but the first.
    QTest::newRow("t1507") << 0 << 0;
    QTest::newRow("t1509") << 1 << 4;
    QTest::newRow("t1512") << 2 << 5;
    QTest::newRow("t1513") << 3 << 6;
}

void tst_MotionAlarmPages::jornOutputOptionShifted()
{
    QFETCH(int, index);
    QFETCH(int, stored);
    // Set before the page is opened, so that the page is built under this edition.
    setEdition(QStringLiteral("JORN"));
    MotionPage *page = openPage<MotionPage>(kMotionDvr4);
    QVERIFY(page);
    QStringList texts;
    for (int k = 0; k < page->row2Combo()->count(); ++k)
        texts << page->row2Combo()->itemText(k);
    QCOMPARE(texts, (QStringList{"t1507", "t1509", "t1512", "t1513"}));
    pickEntry(page->row2Combo(), index);
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kMotionDvr4, MotionPage::ParamId);
    QCOMPARE(int(u8(sent, 55)), stored);
    // Tests the way back as well: the stored value has to be turned into the entry's index again.
    QCOMPARE(page->queryParam(), 0);
    QCOMPARE(page->row2Combo()->currentIndex(), index);
}

void tst_MotionAlarmPages::nvrRectangleAreas()
{
    MotionPage *page = openPage<MotionPage>(kMotionNvr32);
    QVERIFY(page);
    QCOMPARE(page->gridMode(), 2);
    QCOMPARE(page->rows(), 18);
    QCOMPARE(page->columns(), 22);
    // Channel 4 uses areas (and shows its picture).
    page->channelCombo()->setCurrentIndex(page->channelCombo()->findData(3));
    QVERIFY(page->rectangleMode());
    QVERIFY(page->previewRunning());
    QCOMPARE(page->selectAllButton()->text(), QStringLiteral("t1629"));
    QCOMPARE(int(page->areasUsed()), 0x01);
    page->clearButton()->click();
    QCOMPARE(int(page->areasUsed()), 0);
    RubberWidget *video = page->videoArea();
    // Areas are stored on a 704 x 576 scale as left, top, width and height. From the 375 x 300
    // view, 75 * 704 / 375 gives 141 and 60 * 576 / 300 gives 115; the drag is 75 by 60 in size,
    // so the same numbers come twice.
    drag(video, {75, 60}, {150, 120});
    QByteArray r = shownRecord(page, 3);
    QCOMPARE(u8(r, 72), quint8(1));
    QCOMPARE((QList<int>{i16(r, 76), i16(r, 78), i16(r, 80), i16(r, 82)}),
             (QList<int>{141, 115, 141, 115}));
    QImage image(375, 300, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        page->drawOverlay(&painter, 375, 300);
    }
    // One point on the bottom edge, y = 120, and one on the right edge, x = 150: the stored
    // numbers lead back to the pixels of the drag. Blue marks an area that is not selected.
    QCOMPARE(image.pixel(110, 120), 0xFF0000FFu);
    QCOMPARE(image.pixel(150, 90), 0xFF0000FFu);
    // A click selects (red), the select-all button deletes the selected areas only.
    drag(video, {0, 0}, {400, 320});
    r = shownRecord(page, 3);
    QCOMPARE((QList<int>{i16(r, 84), i16(r, 86), i16(r, 88), i16(r, 90)}),
             (QList<int>{0, 0, 702, 574}));
    // The point lies inside both areas, and only the first is selected. Deleting it leaves 0x02:
    // the second area keeps its slot and does not move up.
    mouse(video, QEvent::MouseButtonPress, {100, 100});
    mouse(video, QEvent::MouseButtonRelease, {100, 100});
    QCOMPARE(int(page->areasSelected()), 0x01);
    page->selectAllButton()->click();
    QCOMPARE(int(page->areasUsed()), 0x02);
    mouse(video, QEvent::MouseButtonPress, {300, 250});
    mouse(video, QEvent::MouseButtonRelease, {300, 250});
    page->selectAllButton()->click();
    QCOMPARE(int(page->areasUsed()), 0);
    // A press and release within 4 pixels adds nothing; a drag straight down does.
    drag(video, {200, 200}, {203, 202});
    QCOMPARE(int(page->areasUsed()), 0);
    // This area has no width at all, so a long enough move in one direction is sufficient. It
    // takes the first slot, free again after the deletions.
    drag(video, {200, 200}, {200, 250});
    QCOMPARE(int(page->areasUsed()), 0x01);
    // The areas drawn and deleted (their switches and rectangles) reach the device with the
    // next save.
    const QByteArray drawn = shownRecord(page, 3).mid(72, 36);
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kMotionNvr32, MotionPage::ParamId);
    QCOMPARE(sent.mid(3 * MotionPage::RecordSize + 72, 36), drawn);
}

void tst_MotionAlarmPages::nvrChannelWithoutPictureHidesVideo()
{
    MotionPage *page = openPage<MotionPage>(kMotionNvr32);
    QVERIFY(page);
    // Channel 2 detects motion but cannot show its picture; channel 3 has no motion detection.
    page->channelCombo()->setCurrentIndex(page->channelCombo()->findData(1));
    // Comparing the whole list also proves that the message came once and that opening the page
    // raised none.
    QCOMPARE(m_fixture.toasts, QStringList{QStringLiteral("t14872 t1752")});
    QVERIFY(page->videoColumnHidden());
    QVERIFY(!page->previewRunning());
    page->channelCombo()->setCurrentIndex(page->channelCombo()->findData(2));
    // The choice of channel 3 is refused and the list goes back to channel 2, the one chosen
    // before.
    QCOMPARE(page->channelCombo()->itemData(page->channelCombo()->currentIndex()).toInt(), 1);
    // A channel with a picture must bring the video column and the preview back.
    page->channelCombo()->setCurrentIndex(page->channelCombo()->findData(0));
    QVERIFY(!page->videoColumnHidden());
    QVERIFY(page->previewRunning());
}

void tst_MotionAlarmPages::copyKeepsTargetsOwnWords()
{
    MotionPage *page = openPage<MotionPage>(kDvr64);
    QVERIFY(page);
    pickEntry(page->sensitivityCombo(), 6);
    page->copyButton()->click();
    CopyWidget *copy = page->copyWindow();
    QVERIFY(copy);
    // Box indexes count from 0, so the targets are channels 2 and 41, one for each record channel
    // word.
    copy->channelBoxes[1]->setChecked(true);
    copy->channelBoxes[40]->setChecked(true);
    copy->okButton->click();
    QTRY_VERIFY(RemoteConfig::pageModified(MotionPage::CatalogueIndex));
    // What the copy wrote reaches the device with the next save.
    QCOMPARE(page->setParam(), 0);
    const QByteArray records = KVSimFleet::instance()->lastSet(kDvr64, MotionPage::ParamId);
    for (int t : {1, 40}) {
        const QByteArray r = records.mid(t * MotionPage::RecordSize, MotionPage::RecordSize);
        QCOMPARE(int(u8(r, 8)), 6);
        // Each target still records only itself: channel 2 has bit 1 in the first word, channel 41
        // has bit 40 - 32 = 8 in the second. A plain copy of the whole record would have put
        // channel 1's bit in both.
        QCOMPARE(u32(r, 12), t < 32 ? 1u << t : 0u);
        QCOMPARE(u32(r, 312), t < 32 ? 0u : 1u << (t - 32));
    }
    // Channel 3 was not ticked in the copy window and keeps its own sensitivity.
    QCOMPARE(int(u8(records, 2 * MotionPage::RecordSize + 8)), 3);
}

void tst_MotionAlarmPages::alarmRecordsAndOutputStrip()
{
    AlarmPage *page = openPage<AlarmPage>(kDvr64);
    QVERIFY(page);
    QCOMPARE(page->inputCombo()->count(), 16);
    QVERIFY(!page->outputBox()->isVisibleTo(page));
    QCOMPARE(page->outputStrip()->buttonCount(), 4);
    // Sets outputs 1 and 3. The record gives each output a byte of its own, hence 01 00 01 00 from
    // byte 20.
    page->outputStrip()->setCheckedMask32(0x05);
    page->channelBox(39)->click();
    // Another input and back keeps the edits.
    page->inputCombo()->setCurrentIndex(1);
    page->inputCombo()->setCurrentIndex(0);
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kDvr64, AlarmPage::ParamId);
    QCOMPARE(sent.size(), 64 * AlarmPage::RecordSize);
    // The list offers 16 inputs, yet the save carries 64 records, and the ones beyond the list
    // must begin with the same value too.
    for (int k = 0; k < 64; ++k)
        QCOMPARE(u32(sent, k * AlarmPage::RecordSize), 72u);
    QCOMPARE(sent.mid(20, 4), QByteArray::fromHex("01000100"));
    // In this record the second channel word is at byte 40, not at 312 as on the motion page. Box
    // 39 is again bit 7, 0x80.
    QCOMPARE(u32(sent, 40), 0x80u);

    // The copy keeps each target's own record channels.
    page->copyButton()->click();
    QVERIFY(page->copyWindow());
    page->copyWindow()->channelBoxes[2]->setChecked(true);
    page->copyWindow()->okButton->click();
    // What the copy wrote reaches the device with the next save.
    QCOMPARE(page->setParam(), 0);
    const QByteArray r2 = KVSimFleet::instance()->lastSet(kDvr64, AlarmPage::ParamId)
                              .mid(2 * AlarmPage::RecordSize, AlarmPage::RecordSize);
    QCOMPARE(r2.mid(20, 4), QByteArray::fromHex("01000100"));
    // The outputs came over from input 1, but the target still records channel 3 alone, without
    // the 0x80 set on the source.
    QCOMPARE(u32(r2, 12), 1u << 2);
    QCOMPARE(u32(r2, 40), 0u);
}

void tst_MotionAlarmPages::alarmCodings_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("jorn");
    QTest::addColumn<bool>("havisk");
    QTest::addColumn<bool>("layout");
    QTest::addColumn<bool>("coding");
    // Layout and coding are separate answers. Havisk turns on both, but only for type 0; JORN
    // turns on the coding alone, here for types 1 and 3.
    QTest::newRow("havisk dvr") << 0 << false << true << true << true;
    QTest::newRow("havisk nvr") << 3 << false << true << false << false;
    QTest::newRow("jorn nvr") << 3 << true << false << false << true;
    QTest::newRow("jorn mobile") << 1 << true << false << false << true;
    QTest::newRow("plain dvr") << 0 << false << false << false << false;
}

void tst_MotionAlarmPages::alarmCodings()
{
    QFETCH(int, type);
    QFETCH(bool, jorn);
    QFETCH(bool, havisk);
    QFETCH(bool, layout);
    QFETCH(bool, coding);
    QCOMPARE(AlarmPage::extendedLayout(type, jorn, havisk), layout);
    QCOMPARE(AlarmPage::extendedCoding(type, jorn, havisk), coding);
}

void tst_MotionAlarmPages::alarmNotForCameras()
{
    // Asks the fixture directly, since a null from openPage could also mean that the page was
    // listed but never became usable.
    QVERIFY(!m_fixture.openListedPage<AlarmPage>(QStringLiteral("Motion Camera")));
    setEdition(QStringLiteral("Havisk"));
    AlarmPage *page = openPage<AlarmPage>(kMotionDvr4);
    QVERIFY(page);
    pickEntry(page->option1478(), 2);
    QCOMPARE(page->setParam(), 0);
    QByteArray sent = KVSimFleet::instance()->lastSet(kMotionDvr4, AlarmPage::ParamId);
    // Entry 2 is stored as 5, and the 6 written into the device below has to come back as entry 3,
    // the same distance of 3.
    QCOMPARE(int(u8(sent, 10)), 5);
    QCOMPARE(page->buzzerCombo()->count(), 9);
    // Changes the record behind the open page, so only a new query can make the page show it.
    KVSimFleet::instance()->editDevice(kMotionDvr4, [](KVSimDevice &d) {
        d.currentImage(AlarmPage::ParamId).items[0][10] = 6;
    });
    QCOMPARE(page->queryParam(), 0);
    QCOMPARE(page->option1478()->currentIndex(), 3);
}

// A camera watches its picture over the area the page saved: motion on, every cell chosen,
// saved, and the camera's own picture raises motion anywhere in it; cleared, nowhere.
void tst_MotionAlarmPages::cameraAreaSavedIsTheAreaItWatches()
{
    const QString camera = QStringLiteral("Motion Camera");
    MotionPage *page = openPage<MotionPage>(camera);
    QVERIFY(page);
    page->clearButton()->click();
    QCOMPARE(page->setParam(), 0);
    // Areas are given as fractions of the picture, so this rectangle is all of it. If no part of
    // it is watched, the cleared mask has reached the camera.
    const QRectF whole(0, 0, 1, 1);
    QVERIFY(!KVSimFleet::instance()->device(camera).touchesMotionArea(0, whole));

    page->motionGroup()->setChecked(true);
    page->selectAllButton()->click();
    QCOMPARE(page->setParam(), 0);
    // Fetched after the save, so it holds the new area. The spots are two corners and the middle,
    // each 2% of the picture wide and high.
    const KVSimDevice saved = KVSimFleet::instance()->device(camera);
    for (const QRectF &spot : {QRectF(0.01, 0.01, 0.02, 0.02), QRectF(0.5, 0.5, 0.02, 0.02),
                               QRectF(0.97, 0.97, 0.02, 0.02)})
        QVERIFY(saved.touchesMotionArea(0, spot));
}

// The home is prepared before QApplication is created, and the result of qExec becomes the exit
// code, nonzero when a test failed.
int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgmotionalarm"));
    QApplication app(argc, argv);
    tst_MotionAlarmPages tc;
    return QTest::qExec(&tc, argc, argv);
}
// The "all" box sets every channel box for good: ticked and cleared again, every channel is
// off, channel 1 that was on included, and Save writes the boxes as they show (the page's
// rule; an edit set back elsewhere changes nothing).
void tst_MotionAlarmPages::allBoxSetsEveryChannelBox_data()
{
    QTest::addColumn<bool>("motion");
    QTest::newRow("motion page") << true;
    QTest::newRow("sensor-alarm page") << false;
}

void tst_MotionAlarmPages::allBoxSetsEveryChannelBox()
{
    QFETCH(bool, motion);
    const quint32 id = motion ? quint32(MotionPage::ParamId) : quint32(AlarmPage::ParamId);
    KVSimFleet *fleet = KVSimFleet::instance();
    // Starts from a mixed state, channel 1 on and the others off, so that the "all" box is clear
    // and the first click has to tick it. The byte that turns recording on sits at a different
    // offset in each page's record.
    QVERIFY(fleet->editDevice(kMotionDvr4, [&](KVSimDevice &d) {
        QByteArray &r = d.currentImage(id).items[0];
        qToLittleEndian<quint32>(1, r.data() + 12);
        // Motion detection and recording on: the boxes are open to the operator.
        if (motion)
            r[MotionRecord::kEnable] = 1;
        r[motion ? MotionRecord::kRecordEnable : 36] = 1;
    }));
    const QByteArray before = fleet->device(kMotionDvr4).currentImage(id).items[0];
    // Both pages are held as their common base so that one test body serves both rows; the lambda
    // and the casts below go back to the real type by the same flag.
    ParamDlg *page = motion ? static_cast<ParamDlg *>(openPage<MotionPage>(kMotionDvr4))
                            : openPage<AlarmPage>(kMotionDvr4);
    QVERIFY(page);
    CheckBox *all = motion ? static_cast<MotionPage *>(page)->allChannelsBox()
                           : static_cast<AlarmPage *>(page)->allBox();
    const auto box = [&](int k) {
        return motion ? static_cast<MotionPage *>(page)->channelBox(k)
                      : static_cast<AlarmPage *>(page)->channelBox(k);
    };
    QVERIFY(box(0)->isChecked());
    QVERIFY(!all->isChecked());
    QVERIFY(all->isEnabled());
    clickBox(all);
    for (int k = 0; k < 4; ++k)
        QVERIFY(box(k)->isChecked());
    // The second click must clear channel 1 too and not return it to the state it had when the
    // page was opened.
    clickBox(all);
    for (int k = 0; k < 4; ++k)
        QVERIFY(!box(k)->isChecked());
    m_fixture.frame()->paramSetSlot();
    // Reads the record the device now holds, not the last one sent, so it can be compared byte by
    // byte with the copy taken before the page was opened.
    const QByteArray after = fleet->device(kMotionDvr4).currentImage(id).items[0];
    QCOMPARE(u32(after, 12), 0u);
    // Nothing else of the record changed.
    QByteArray expected = before;
    qToLittleEndian<quint32>(0, expected.data() + 12);
    QCOMPARE(after, expected);
    // Takes the planted values out of the shared recorder again. A failed check above returns
    // early and skips this step.
    QVERIFY(fleet->editDevice(kMotionDvr4, [id](KVSimDevice &d) { d.resetParameter(id); }));
}

#include "tst_motionalarmpages.moc"
