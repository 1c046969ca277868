/*
 * Tests the rule page by planting record bytes in simulated devices, drawing on the video panel
 * with synthetic mouse events and reading back what the page saves, along with the journal of
 * preview calls. Two recorders and a camera are started once and shared, so init() resets their
 * records, faults and journal before each test. A channel's record is 288 bytes, the last 256
 * being eight rules of 32 bytes, and a save carries the channels' records one after another, so
 * channel n starts at n * 288. Unset points are -1 on recorders and 0 on the camera, which is why
 * some cases are run on both kinds.
 */
#include "CameraPageFixture.h"
#include "ComboBox.h"
#include "CopyWidget.h"
#include "GroupBox.h"
#include "ImageControl.h"
#include "KvComboBox.h"
#include "PEAPage.h"
#include "RuleGeometry.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

using namespace CameraPageFixture;
using namespace ConfigTestEnv;
using ConfigPageFixture::i16;

namespace {

const QString kRulesNvr = QStringLiteral("Rules NVR");
const QString kRulesDvr = QStringLiteral("Rules DVR");
const QString kRulesCamera = QStringLiteral("Rules Camera");

// The offset counts bytes, and the array must already hold offset + 2 of them. data() detaches a
// shared array, so the write does not reach other copies.
void setI16(QByteArray &bytes, int offset, int value)
{
    qToLittleEndian<qint16>(qint16(value), bytes.data() + offset);
}

// The release repeats the last move's position, and the page counts it as a point of its own when
// a perimeter is being drawn. Without moves, press and release fall on the same spot, which makes
// a click.
void dragThrough(QWidget *w, QPoint from, const QList<QPoint> &moves)
{
    mouse(w, QEvent::MouseButtonPress, from);
    for (const QPoint &p : moves)
        mouse(w, QEvent::MouseMove, p);
    mouse(w, QEvent::MouseButtonRelease, moves.isEmpty() ? from : moves.last());
}

// Channel 0 without rules, on a recorder (unset = -1).
void clearRules(const QString &device)
{
    KVSimFleet::instance()->editDevice(device, [](KVSimDevice &d) {
        QByteArray &r0 = d.currentImage(PEAPage::ParamId).items[0];
        // Zeroing the head of the record also clears the rule type bits in byte 25, so every rule
        // starts out as a line. Then the eight rules from byte 32 on get -1 in each coordinate.
        r0.fill('\0', 288);
        r0.replace(32, 256, QByteArray(256, char(0xFF)));
    });
}

} // namespace

// The perimeter and line page over the simulated fleet: its record, its preview and the rules
// drawn with the mouse.
class tst_PEAPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void previewFollowsPagesAndChannels();
    void failedQueryStartsNothingAndSavesNothing();
    void loadAndSaveKeepWhatWasReadAndEnableRule();
    void drawLineAndPerimeter();
    void selectAndClear();
    void copyKeepsTargetsRecording();
    void cameraUsesZeroAsUnset();
    void cameraLineSurvivesReopen();
    void enableBoxWritesItsChannelAlone();

private:
    PEAPage *openPage(const QString &device);

    ConfigPageFixture::Fixture m_env;
};

void tst_PEAPage::initTestCase()
{
    KVSimDevice nvr = fleetDevice(KVSimDevice::Nvr32, kRulesNvr, 7601);
    nvr.info.flags230 |= 0x40;
    // Channels 0 and 1 are given different abilities, and previewFollowsPagesAndChannels() expects
    // a different stream and mode for each of them.
    nvr.channels[0].ability = 0x1 | 0x2 | 0x800;
    nvr.channels[1].ability = 0x1;
    nvr.channels[1].state = 2;
    KVSimDevice dvr = fleetDevice(KVSimDevice::Dvr16, kRulesDvr, 7602);
    dvr.info.flags230 |= 0x40;
    QVERIFY(m_env.start({nvr, dvr, fleetDevice(KVSimDevice::IpCamera, kRulesCamera, 7603)}));
}

void tst_PEAPage::cleanupTestCase()
{
    m_env.stop();
}

void tst_PEAPage::init()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // Needed between tests: failedQueryStartsNothingAndSavesNothing() ends with its StartPreview
    // fault still set, and the preview checks of a later test would fail on it.
    fleet->clearFaults();
    for (const QString &name : {kRulesNvr, kRulesDvr, kRulesCamera})
        fleet->editDevice(name, [](KVSimDevice &d) { d.resetParameter(PEAPage::ParamId); });
    fleet->clearJournal();
}

void tst_PEAPage::cleanup()
{
    m_env.dialog.reset();
}

PEAPage *tst_PEAPage::openPage(const QString &device)
{
    return openListedPage<PEAPage>(m_env, device);
}

void tst_PEAPage::previewFollowsPagesAndChannels()
{
    PEAPage *page = openPage(kRulesNvr);
    QVERIFY(page);
    QVERIFY(page->previewRunning());
    QCOMPARE(callCount(QStringLiteral("StartPreview")), 1);
    QCOMPARE(callCount(QStringLiteral("StartPreview"),
                       QStringLiteral("channel 0 stream 1 mode 8")), 1);
    QCOMPARE(callCount(QStringLiteral("PlayRegisterDrawFun"), QStringLiteral("callback set")),
             1);
    // A channel change is one stop and one start. The stops then add up over the test: 1 here, 2
    // on leaving for the image page, 3 on coming back and 4 when the frame stops the preview.
    pickEntry(page->channelCombo(), 1);
    QCOMPARE(callCount(QStringLiteral("StopPreview")), 1);
    QCOMPARE(callCount(QStringLiteral("StartPreview"),
                       QStringLiteral("channel 1 stream 0 mode 7")), 1);
    // Another page stops it; closing the dialog does not stop it twice.
    m_env.dialog->frame()->pageButton(ImageControl::CatalogueIndex)->click();
    QVERIFY(!page->previewRunning());
    QCOMPARE(callCount(QStringLiteral("StopPreview")), 2);
    m_env.dialog->frame()->pageButton(PEAPage::CatalogueIndex)->click();
    QVERIFY(page->previewRunning());
    // Coming back stopped the image page's preview.
    QCOMPARE(callCount(QStringLiteral("StopPreview")), 3);
    m_env.dialog->frame()->stopPreview();
    QCOMPARE(callCount(QStringLiteral("StopPreview")), 4);

    page = openPage(kRulesDvr);
    QVERIFY(page);
    // The journal still holds the calls made for the first recorder, so this check looks for the
    // stream and mode instead of a total.
    QCOMPARE(callCount(QStringLiteral("StartPreview"),
                       QStringLiteral("channel 0 stream 1 mode 3")), 1);
}

void tst_PEAPage::failedQueryStartsNothingAndSavesNothing()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // The fault is tied to this page's parameter on this device. The page is still created, but
    // disabled, and setParam() answers 1 without sending anything, so a record that was never read
    // cannot overwrite the device's own.
    fleet->failOperation(QStringLiteral("QueryParamEx"), KV_ERR_TIMEOUT, kRulesNvr,
                         PEAPage::ParamId);
    PEAPage *page = openPage(kRulesNvr);
    QVERIFY(page);
    QVERIFY(!page->isEnabled());
    QCOMPARE(callCount(QStringLiteral("StartPreview")), 0);
    QCOMPARE(page->setParam(), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);

    // A failed start registers no callback.
    fleet->clearFaults();
    fleet->failOperation(QStringLiteral("StartPreview"), 1, kRulesNvr);
    page = openPage(kRulesNvr);
    // The query works this time, so the page stays usable for editing even though its preview
    // could not start.
    QVERIFY(page->isEnabled());
    QVERIFY(!page->previewRunning());
    QCOMPARE(callCount(QStringLiteral("PlayRegisterDrawFun")), 0);
}

void tst_PEAPage::loadAndSaveKeepWhatWasReadAndEnableRule()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kRulesNvr, [](KVSimDevice &d) {
        QByteArray &r0 = d.currentImage(PEAPage::ParamId).items[0];
        r0.fill(char(0xFF), 288);
        for (int k = 0; k < 8; ++k)
            r0[k] = char(0x10 + k);
        r0[8] = 0;
        // Bit 0 of byte 24 belongs to the first rule, and a clear bit in byte 25 makes that rule a
        // line. Its two end points follow from byte 32 as x, y pairs.
        r0[24] = 0x01;
        r0[25] = 0x00;
        setI16(r0, 32, 100);
        setI16(r0, 34, 100);
        setI16(r0, 36, 200);
        setI16(r0, 38, 200);
        QByteArray &r1 = d.currentImage(PEAPage::ParamId).items[1];
        r1[8] = 1;
    }));
    PEAPage *page = openPage(kRulesNvr);
    QVERIFY(page);
    // The box shows the shown channel's own byte (channel 2 has analytics on, not this one).
    QVERIFY(!page->enableBox()->isChecked());
    const AnalysisLine line = page->lines().value(0);
    // Here the conversion truncates: 200 * 375 / 704 = 106.5 becomes 106, and 100 * 300 / 576 =
    // 52.1 becomes 52.
    QCOMPARE(QVector<int>({line.v[0], line.v[1], line.v[2], line.v[3]}),
             QVector<int>({53, 52, 106, 104}));
    QCOMPARE(int(page->drawnRules()), 1);

    // A Save without an edit gives every channel back as it came: channel 1 keeps analytics,
    // and the rule keeps its grid points (a round trip through the panel would move them).
    const QByteArray device = fleet->device(kRulesNvr).currentImage(PEAPage::ParamId).items[0];
    fleet->clearJournal();
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 566")), 1);
    QByteArray saved = fleet->lastSet(kRulesNvr, PEAPage::ParamId);
    QCOMPARE(saved.left(288), device);
    QCOMPARE(int(saved[288 + 8]), 1);

    // The operator switches analytics on for the shown channel: the others go off with it.
    setTicked(page->enableBox(), false);
    setTicked(page->enableBox(), true);
    QCOMPARE(page->setParam(), 0);
    saved = fleet->lastSet(kRulesNvr, PEAPage::ParamId);
    const QByteArray r0 = saved.left(288);
    QCOMPARE(r0.left(8), QByteArray("\x10\x11\x12\x13\x14\x15\x16\x17", 8));
    QCOMPARE(int(r0[8]), 1);
    // Channel 1 had analytics on when the page was read, and nobody touched it. Switching on the
    // shown channel is what clears its byte.
    QCOMPARE(int(saved[288 + 8]), 0);
    QCOMPARE(QVector<int>({i16(r0, 32), i16(r0, 34), i16(r0, 36), i16(r0, 38)}),
             QVector<int>({100, 100, 200, 200}));
    // Rules 2 to 8 fill the bytes from 64 to the end, 288 - 64 = 224, and must stay unset.
    QCOMPARE(r0.mid(64), QByteArray(224, char(0xFF)));
}

void tst_PEAPage::drawLineAndPerimeter()
{
    clearRules(kRulesNvr);
    PEAPage *page = openPage(kRulesNvr);
    QVERIFY(page);
    setTicked(page->enableBox(), true);
    QWidget *video = page->videoPanel();
    // Two pixels each way are too short a drag to make a line.
    dragThrough(video, {10, 10}, {{12, 12}});
    QVERIFY(page->lines().isEmpty());
    dragThrough(video, {10, 10}, {{50, 50}, {100, 100}});
    const AnalysisLine line = page->lines().value(0);
    // The pass through (50, 50) leaves no trace: a line keeps its two ends, followed by their
    // midpoint, (10 + 100) / 2 = 55.
    QCOMPARE(QVector<int>({line.v[0], line.v[1], line.v[2], line.v[3], line.v[4], line.v[5]}),
             QVector<int>({10, 10, 100, 100, 55, 55}));
    QTRY_VERIFY(RemoteConfig::pageModified(PEAPage::CatalogueIndex));

    // Rule 2 is a perimeter: five points stay unsaved, seven moves close it.
    pickEntry(page->ruleCombo(), 1);
    pickEntry(page->ruleSwitchCombo(), 1);
    pickEntry(page->ruleTypeCombo(), 1);
    QVERIFY(!page->twoWayCombo()->isEnabled());
    // Three moves and the release: five points.
    dragThrough(video, {200, 20}, {{210, 30}, {220, 40}, {230, 50}});
    QCOMPARE(int(page->drawnRules()), 1);
    KVSimFleet *fleet = KVSimFleet::instance();
    QCOMPARE(page->setParam(), 0);
    QByteArray r0 = fleet->lastSet(kRulesNvr, PEAPage::ParamId).left(288);
    // Panel to grid truncates too: 10 * 704 / 375 = 18.8 is saved as 18, and 100 * 704 / 375 =
    // 187.7 as 187.
    QCOMPARE(QVector<int>({i16(r0, 32), i16(r0, 34), i16(r0, 36), i16(r0, 38)}),
             QVector<int>({18, 19, 187, 192}));
    QCOMPARE(r0.mid(64, 32), QByteArray(32, char(0xFF)));
    // The type of rule 2 is saved as bit 1 although its unfinished points are held back, so type
    // and points are independent in the record.
    QCOMPARE(int(r0[25]), 0x02);

    page->OnClickBtnClear(); // nothing selected: nothing cleared
    // The five points are still held by the page, even though drawnRules() does not count them and
    // the save left them out.
    QCOMPARE(page->perimeters().size(), 1);
    pickEntry(page->ruleTypeCombo(), 0);
    page->ruleTypeCombo()->setCurrentIndex(1); // the unfinished perimeter goes
    QVERIFY(page->perimeters().isEmpty());
    QList<QPoint> seven;
    for (int k = 1; k <= 9; ++k)
        seven << QPoint(200 + 10 * k, 20 + 5 * k);
    // The press and seven moves make eight points, which at 4 bytes each fill the rule's 32 bytes.
    // The ninth position, (280, 60), therefore starts the next rule.
    dragThrough(video, {200, 20}, seven);
    // Seven moves closed it; the eighth and ninth went to rule 3, a line.
    QCOMPARE(int(page->drawnRules()), 0x07);
    QVERIFY(page->lines().contains(2));
    QCOMPARE(page->setParam(), 0);
    r0 = fleet->lastSet(kRulesNvr, PEAPage::ParamId).left(288);
    // The eighth point sits at bytes 28 and 30 of rule 2, whose block starts at 64. It is the
    // seventh move, (200 + 70, 20 + 35) = (270, 55).
    QCOMPARE(int(i16(r0, 64 + 28)), RuleGeometry::panelToGrid(270, 375, 704));
    QCOMPARE(int(i16(r0, 64 + 30)), RuleGeometry::panelToGrid(55, 300, 576));
}

void tst_PEAPage::selectAndClear()
{
    clearRules(kRulesNvr);
    PEAPage *page = openPage(kRulesNvr);
    QVERIFY(page);
    setTicked(page->enableBox(), true);
    QWidget *video = page->videoPanel();
    dragThrough(video, {10, 10}, {{100, 100}});
    dragThrough(video, {10, 150}, {{100, 200}});
    QCOMPARE(page->lines().size(), 2);
    // These two clicks mark the edge of the catching zone around the line's end at (10, 10): three
    // pixels to the right misses, two to the right and three up hits.
    dragThrough(video, {10 + 3, 10}, {});
    QCOMPARE(int(page->selectedRules()), 0);
    dragThrough(video, {10 + 2, 10 - 3}, {});
    QCOMPARE(int(page->selectedRules()), 0x01);

    // The selected rule paints red in the callback's picture.
    QImage image(375, 300, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        PEAPage::drawCallback(&painter, 375, 300, page, 0, 0);
    }
    QCOMPARE(image.pixel(82, 82), 0xFFFF0000u);
    // The second line passes exactly through this pixel: at x = 82 it has fallen by 72 * 50 / 90 =
    // 40 from y = 150. It is not selected, so it is yellow.
    QCOMPARE(image.pixel(82, 190), 0xFFFFFF00u);

    page->OnClickBtnClear();
    QVERIFY(!page->lines().contains(0));
    // Clearing rule 1 does not renumber the others: the second line keeps its slot, which leaves
    // slot 0 free for the next drag.
    QVERIFY(page->lines().contains(1));
    QCOMPARE(int(page->drawnRules()), 0x02);
    dragThrough(video, {200, 200}, {{300, 250}});
    QVERIFY(page->lines().contains(0)); // the cleared rule is drawn again first
}

void tst_PEAPage::copyKeepsTargetsRecording()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kRulesNvr, [](KVSimDevice &d) {
        QVector<QByteArray> &items = d.currentImage(PEAPage::ParamId).items;
        // Byte 9 is a setting that the copy carries over, while byte 16 has a different value in
        // each channel so that an overwritten target would show.
        items[0][9] = 3;
        items[0][16] = 0x05;
        items[1][16] = 0x0A;
        items[3][16] = 0x30;
    }));
    PEAPage *page = openPage(kRulesNvr);
    QVERIFY(page);
    page->copyButton()->click();
    CopyWidget *window = page->copyWindow();
    QVERIFY(window);
    QVERIFY(!window->channelBoxes[0]->isEnabled());
    setTicked(window->channelBoxes[1], true);
    setTicked(window->channelBoxes[3], true);
    window->okButton->click();
    // The window goes away through the event loop, so the check has to wait for it. Copying
    // changes the page's records, and they are sent by the setParam() that follows.
    QTRY_VERIFY(!page->copyWindow());
    QCOMPARE(page->setParam(), 0);
    const QByteArray saved = fleet->lastSet(kRulesNvr, PEAPage::ParamId);
    QCOMPARE(int(saved[288 + 9]), 3);
    QCOMPARE(int(saved[3 * 288 + 9]), 3);
    QCOMPARE(int(saved[288 + 16]), 0x0A);
    QCOMPARE(int(saved[3 * 288 + 16]), 0x30);
    // Channel 2 was not ticked and must not receive the value.
    QCOMPARE(int(saved[2 * 288 + 9]), 0);
}

void tst_PEAPage::cameraUsesZeroAsUnset()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kRulesCamera, [](KVSimDevice &d) {
        d.currentImage(PEAPage::ParamId).items[0].fill('\0', 288);
    }));
    PEAPage *page = openPage(kRulesCamera);
    QVERIFY(page);
    QCOMPARE(page->unsetPoint(), 0);
    // isHidden() is true for a widget hidden explicitly, so the check does not depend on whether
    // its parents are on screen.
    QVERIFY(page->channelCombo()->isHidden());
    // The OSD page, shown first, previews the same stream and stops it when this page opens.
    QCOMPARE(callCount(QStringLiteral("StartPreview"),
                       QStringLiteral("channel 0 stream 1 mode 3")), 2);
    QCOMPARE(callCount(QStringLiteral("StopPreview")), 1);
    setTicked(page->enableBox(), true);
    dragThrough(page->videoPanel(), {0, 40}, {{0, 100}});
    const AnalysisLine line = page->lines().value(0);
    QCOMPARE(int(line.v[0]), 1); // x = 0 would read as unset
    QCOMPARE(page->setParam(), 0);
    const QByteArray r0 =
        KVSimFleet::instance()->lastSet(kRulesCamera, PEAPage::ParamId).left(288);
    // The rules nobody drew go back as zeros, the camera's unset value, and not as the -1 of a
    // recorder.
    QCOMPARE(r0.mid(64), QByteArray(224, '\0'));
}

void tst_PEAPage::cameraLineSurvivesReopen()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kRulesCamera, [](KVSimDevice &d) {
        d.currentImage(PEAPage::ParamId).items[0].fill('\0', 288);
    }));
    PEAPage *page = openPage(kRulesCamera);
    QVERIFY(page && page->previewRunning());
    setTicked(page->enableBox(), true);
    dragThrough(page->videoPanel(), {100, 100}, {{200, 150}});
    m_env.dialog->frame()->paramSetSlot();
    // Read from the device and not from the journal, since this is the state that the reopened
    // page will load.
    const QByteArray r0 = KVSimFleet::instance()
                              ->device(kRulesCamera)
                              .currentImage(PEAPage::ParamId)
                              .items.value(0);
    // The far end is truncated in x, 200 * 704 / 375 = 375.5 to 375, and exact in y, 150 * 576 /
    // 300 = 288.
    QCOMPARE(QVector<int>({i16(r0, 32), i16(r0, 34), i16(r0, 36), i16(r0, 38)}),
             QVector<int>({187, 192, 375, 288}));
    page = openPage(kRulesCamera);
    QVERIFY(page);
    QVERIFY(page->enableBox()->isChecked());
    const AnalysisLine line = page->lines().value(0);
    // Each way truncates once: back within a pixel of where it was drawn.
    QCOMPARE(QVector<int>({line.v[0], line.v[1], line.v[2], line.v[3]}),
             QVector<int>({99, 100, 199, 150}));
}

// Every channel's record filled with 0x7F (analytics on everywhere, as a device may answer):
// the box ticked, cleared and ticked again sends nothing; cleared, it switches off the shown
// channel alone, and the page read again shows it clear.
void tst_PEAPage::enableBoxWritesItsChannelAlone()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kRulesNvr, [](KVSimDevice &d) {
        // The enable byte becomes 0x7F too, not 1, so writing a plain 1 for a ticked box would
        // show up in the comparison.
        for (QByteArray &item : d.currentImage(PEAPage::ParamId).items)
            item.fill(char(0x7F));
    }));
    const KVSimParamImage read = fleet->device(kRulesNvr).currentImage(PEAPage::ParamId);
    PEAPage *page = openPage(kRulesNvr);
    QVERIFY(page);
    RemoteSetWidget *frame = m_env.dialog->frame();
    QVERIFY(page->enableBox()->isChecked());
    setTicked(page->enableBox(), false);
    setTicked(page->enableBox(), true);
    frame->paramSetSlot();
    QCOMPARE(fleet->device(kRulesNvr).currentImage(PEAPage::ParamId).items, read.items);

    frame->brush();
    setTicked(page->enableBox(), false);
    frame->paramSetSlot();
    QList<QByteArray> expected = read.items;
    // One byte of one channel differs. Unlike switching on, which clears the other channels,
    // switching off leaves their 0x7F in place.
    expected[0][8] = 0;
    QCOMPARE(fleet->device(kRulesNvr).currentImage(PEAPage::ParamId).items, expected);
    frame->brush();
    QVERIFY(!page->enableBox()->isChecked());
}

int main(int argc, char **argv)
{
    // qExec() returns the number of failed tests, so the process exits with 0 when none failed.
    prepareHome(QStringLiteral("vexacfgpea"));
    QApplication app(argc, argv);
    tst_PEAPage tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_peapage.moc"
