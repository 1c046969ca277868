/*
 * Tests one settings page from both ends: bytes are planted in a simulated device's record, the
 * page is opened and worked with mouse events and combo picks, and the bytes it sends back through
 * setParam() are compared. The devices are started once and shared by the tests, so init() puts
 * records, faults and journal back to a known state before each one. A test edits the device
 * before it calls openPage(), because the page shows what it read on opening. Points exist on two
 * scales, a 704 by 576 grid in the record and 375 by 300 pixels on the panel.
 */
#include "CameraPageFixture.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "GroupBox.h"
#include "KvComboBox.h"
#include "OSCPage.h"
#include "PEAPage.h"
#include "RuleGeometry.h"

#include <QPainter>

#include <QMouseEvent>
#include <QtTest>

using namespace CameraPageFixture;
using namespace ConfigTestEnv;

namespace {

const QString kAreasNvr = QStringLiteral("Areas NVR");
const QString kAreasCamera = QStringLiteral("Areas Camera");

QVector<int> values(const AnalysisArea &a)
{
    return {a.v[0], a.v[1], a.v[2], a.v[3]};
}

// From offset 40 the record holds 32 bytes per rule and 8 per area, as four signed 16-bit
// little-endian values: rule 5, area 2 starts at 40 + 160 + 16 = 216. Two bytes of 0xFF read as
// -1.
QVector<int> savedArea(const QByteArray &record, int rule, int area)
{
    QVector<int> v;
    for (int k = 0; k < 4; ++k)
        v << qFromLittleEndian<qint16>(record.constData() + 40 + 32 * rule + 8 * area + 2 * k);
    return v;
}

// Nothing is bounds-checked: v needs four values, and the record must already reach past the area,
// which takes 296 bytes for rule 7, area 3.
void putArea(QByteArray &record, int rule, int area, QVector<int> v)
{
    for (int k = 0; k < 4; ++k)
        qToLittleEndian<qint16>(qint16(v[k]), record.data() + 40 + 32 * rule + 8 * area + 2 * k);
}

void dragOrClick(QWidget *w, QPoint from, QPoint to)
{
    mouse(w, QEvent::MouseButtonPress, from);
    if (to != from)
        mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

} // namespace

// The object-status-change page over the simulated fleet: its record with rounding, the areas
// drawn with the mouse, the rule switch and the preview hand-over from the perimeter page.
class tst_OSCPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void areasRoundOnceAndPassRulesThrough();
    void drawAndSelectAreas();
    void ruleChangeSelectsItsAreas();
    void previewMovesFromPerimeterPage();
    void cameraSceneFromAlarmPanel();

private:
    OSCPage *openPage(const QString &device);

    ConfigPageFixture::Fixture m_env;
};

void tst_OSCPage::initTestCase()
{
    KVSimDevice nvr = fleetDevice(KVSimDevice::Nvr32, kAreasNvr, 7701);
    nvr.info.flags230 |= 0x40;
    QVERIFY(m_env.start({nvr, fleetDevice(KVSimDevice::IpCamera, kAreasCamera, 7702)}));
}

void tst_OSCPage::cleanupTestCase()
{
    m_env.stop();
}

void tst_OSCPage::init()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearFaults();
    for (const QString &name : {kAreasNvr, kAreasCamera}) {
        fleet->editDevice(name, [](KVSimDevice &d) {
            QByteArray &r0 = d.currentImage(OSCPage::ParamId).items[0];
            // fill() also sets the size, so the record is whole before its 256 bytes of points (8
            // rules of 32) become -1. The enable byte and the masks stay zero, and a test sets the
            // ones it needs.
            r0.fill('\0', OSCPage::RecordSize);
            r0.replace(40, 256, QByteArray(256, char(0xFF)));
        });
    }
    fleet->clearJournal();
}

void tst_OSCPage::cleanup()
{
    m_env.dialog.reset();
}

OSCPage *tst_OSCPage::openPage(const QString &device)
{
    // The tests check the result themselves: QVERIFY leaves its function with a plain return,
    // which does not compile in one that returns a pointer.
    return openListedPage<OSCPage>(m_env, device);
}

void tst_OSCPage::areasRoundOnceAndPassRulesThrough()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kAreasNvr, [](KVSimDevice &d) {
        QByteArray &r0 = d.currentImage(OSCPage::ParamId).items[0];
        r0[24] = char(0x21); // rules 1 and 6 on
        // Byte 32 + rule is that rule's mask of areas in use: 0x03 here means areas 0 and 1 of
        // rule 0, and 0x05 at byte 37 means areas 0 and 2 of rule 5.
        r0[32] = 0x03;
        r0[37] = 0x05;
        putArea(r0, 0, 0, {100, 100, 200, 200});
        putArea(r0, 0, 1, {0, 0, 0, 0});
        putArea(r0, 5, 2, {100, 100, 200, 200});
    }));
    OSCPage *page = openPage(kAreasNvr);
    QVERIFY(page);
    // Grid to panel rounds to the nearest pixel: 200 * 375 / 704 = 106.5 gives 107, where
    // truncating would give 106.
    QCOMPARE(values(page->area(0, 0)), QVector<int>({53, 52, 107, 104}));
    QCOMPARE(int(page->presentMask(0)), 0x01); // four zeros read as absent
    QCOMPARE(page->setParam(), 0);
    const QByteArray r0 = fleet->lastSet(kAreasNvr, OSCPage::ParamId).left(OSCPage::RecordSize);
    // Areas nobody edited go back as read: no rounding through the panel, zeros stay zeros.
    QCOMPARE(savedArea(r0, 0, 0), QVector<int>({100, 100, 200, 200}));
    QCOMPARE(savedArea(r0, 0, 1), QVector<int>({0, 0, 0, 0}));
    // A trip through the panel would show here: 200 is displayed as 107, and 107 * 704 / 375 =
    // 200.9 would be saved as 201.
    QCOMPARE(savedArea(r0, 5, 2), QVector<int>({100, 100, 200, 200}));
    QCOMPARE(int(r0[24]), 0x21);
    QCOMPARE(int(r0[37]), 0x05);
}

void tst_OSCPage::drawAndSelectAreas()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kAreasNvr, [](KVSimDevice &d) {
        QByteArray &r0 = d.currentImage(OSCPage::ParamId).items[0];
        r0[8] = 1;
        r0[32] = 0x03; // areas 1 and 2 in use
    }));
    OSCPage *page = openPage(kAreasNvr);
    QVERIFY(page);
    QVERIFY(page->enableBox()->isChecked());
    QWidget *video = page->videoPanel();
    dragOrClick(video, {300, 200}, {302, 202}); // inside the threshold
    QCOMPARE(int(page->presentMask(0)), 0);
    dragOrClick(video, {300, 200}, {100, 50});
    QCOMPARE(values(page->area(0, 0)), QVector<int>({100, 50, 300, 200}));
    QTRY_VERIFY(RemoteConfig::pageModified(OSCPage::CatalogueIndex));
    dragOrClick(video, {300, 100}, {300, 100}); // the right edge is outside
    QCOMPARE(int(page->selectedMask(0)), 0);
    dragOrClick(video, {299, 100}, {299, 100});
    QCOMPARE(int(page->selectedMask(0)), 0x01);

    // The band stays on the panel.
    dragOrClick(video, {20, 20}, {400, 320});
    // The release at (400, 320) is held at the last pixel of the 375 by 300 panel.
    QCOMPARE(values(page->area(0, 1)), QVector<int>({20, 20, 374, 299}));
    dragOrClick(video, {10, 250}, {40, 280}); // both slots in use: nothing
    QCOMPARE(int(page->presentMask(0)), 0x03);

    // Painted in red while selected; area 2 unticked disappears from the video but is saved.
    QImage image(375, 300, QImage::Format_ARGB32);
    image.fill(Qt::black);
    clickBox(page->areaBox(1));
    {
        // The inner block destroys the painter, which ends painting before the pixels are read.
        QPainter painter(&image);
        OSCPage::drawCallback(&painter, 375, 300, page, 0, 0);
    }
    QCOMPARE(image.pixel(200, 50), 0xFFFF0000u);
    // This point lies on the right edge of area 2, which spans y 20 to 299, so black shows that
    // the unticked area was not drawn.
    QCOMPARE(image.pixel(374, 150), 0xFF000000u);
    QCOMPARE(page->setParam(), 0);
    const QByteArray r0 = fleet->lastSet(kAreasNvr, OSCPage::ParamId).left(OSCPage::RecordSize);
    QCOMPARE(savedArea(r0, 0, 1)[0], RuleGeometry::panelToGridRounded(20, 375, 704));
    QCOMPARE(int(r0[32]), 0x01);

    // Area 1 is still selected from the click at (299, 100), so it alone is cleared, and its
    // points become -1. Area 2 stays present although its box is unticked.
    page->OnClickBtnClear();
    QCOMPARE(int(page->presentMask(0)), 0x02);
    QCOMPARE(values(page->area(0, 0)), QVector<int>({-1, -1, -1, -1}));
}

void tst_OSCPage::ruleChangeSelectsItsAreas()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kAreasNvr, [](KVSimDevice &d) {
        QByteArray &r0 = d.currentImage(OSCPage::ParamId).items[0];
        r0[8] = 1; // the group box, and the boxes in it, enabled
        r0[32] = 0x01;
        r0[34] = 0x06;
        putArea(r0, 2, 1, {10, 10, 50, 50});
        putArea(r0, 2, 2, {60, 60, 90, 90});
    }));
    OSCPage *page = openPage(kAreasNvr);
    QVERIFY(page);
    clickBox(page->areaBox(3));
    pickEntry(page->ruleCombo(), 2);
    // Ticking the fourth box added bit 3 to rule 1's mask, 0x01 | 0x08 = 0x09. The edit has to
    // stay with rule 1 when the boxes switch over to rule 3.
    QCOMPARE(int(quint8(page->channelRecord(0)[32])), 0x09);
    QVERIFY(page->areaBox(1)->isChecked());
    QVERIFY(!page->areaBox(0)->isChecked());
    QCOMPARE(int(page->selectedMask(2)), 0x06);
    QCOMPARE(int(page->selectedMask(0)), 0);
}

void tst_OSCPage::previewMovesFromPerimeterPage()
{
    RemoteSetWidget *frame = m_env.open(kAreasNvr);
    frame->pageButton(PEAPage::CatalogueIndex)->click();
    auto *pea = qobject_cast<PEAPage *>(frame->page(PEAPage::CatalogueIndex));
    QVERIFY(pea && pea->previewRunning());
    frame->pageButton(OSCPage::CatalogueIndex)->click();
    auto *osc = qobject_cast<OSCPage *>(frame->page(OSCPage::CatalogueIndex));
    QVERIFY(osc && osc->previewRunning());
    QVERIFY(!pea->previewRunning());
    // One start for each page and one stop for the perimeter page: the totals would reveal a
    // preview started twice or left running.
    QCOMPARE(callCount(QStringLiteral("StartPreview")), 2);
    QCOMPARE(callCount(QStringLiteral("StopPreview")), 1);
    frame->stopPreview();
    QVERIFY(!osc->previewRunning());
    QCOMPARE(callCount(QStringLiteral("StopPreview")), 2);
    // The stopped preview's callback is not called again.
    QVERIFY(!KVSimFleet::instance()->streams().last().running);
}

void tst_OSCPage::cameraSceneFromAlarmPanel()
{
    OSCPage *page = openPage(kAreasCamera);
    QVERIFY(page);
    QVERIFY(page->ruleSceneCombo()->isHidden());
    pickEntry(page->sceneCombo(), 1);
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(int(KVSimFleet::instance()->lastSet(kAreasCamera, OSCPage::ParamId)[26]), 1);
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgosc"));
    QApplication app(argc, argv);
    tst_OSCPage tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_oscpage.moc"
