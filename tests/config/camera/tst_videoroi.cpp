#include "CameraPageFixture.h"
#include "ComboBox.h"
#include "LineEdit.h"
#include "RoiGeometry.h"
#include "VideoRoi.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

#include <climits>
#include <iterator>

using namespace CameraPageFixture;
using namespace ConfigTestEnv;
using RoiGeometry::Rect;

namespace {

const QString kRoiCamera = QStringLiteral("Roi Camera");
const QString kRoiOther = QStringLiteral("Roi Other");

// Region r of a stream record: x, y, width, height.
QVector<qint32> box(const QByteArray &record, int region)
{
    const int at = VideoRoi::FirstRegion + VideoRoi::RegionSize * region;
    QVector<qint32> out;
    for (int k = 0; k < 4; ++k)
        out << qint32(ConfigPageFixture::u32(record, at + 8 + 4 * k));
    return out;
}

} // namespace

// The region-of-interest page over the simulated fleet: the grid scaling, the mouse editing on
// the live video and the saved records.
class tst_VideoRoi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void scalingBetweenGridAndPanel_data();
    void scalingBetweenGridAndPanel();
    void regionFarOutsideTheGridScalesWithoutOverflow();
    void editorDragModes();
    // Random device boxes against a pixel-by-pixel oracle: every region takes the mouse,
    // either its rectangle grabbed on the panel or a new one drawn.
    void everyRegionTakesTheMouse();
    void listedForTheMakersCamerasOnly();
    void drawSaveAndReopen();
    void valuesAndSwitching();
    void overlayPaintsTheRegion();
    void failedQuerySendsNothing();
    // A region the device holds wholly off the video takes a new rectangle, which Save writes.
    void regionHeldOffTheVideoIsDrawnAnew_data();
    void regionHeldOffTheVideoIsDrawnAnew();

private:
    void drag(VideoRoi *page, QPoint from, QPoint to);

    ConfigPageFixture::Fixture m_env;
};

void tst_VideoRoi::initTestCase()
{
    loadNumberedTexts();
    QVERIFY(m_env.start({fleetDevice(KVSimDevice::IpCamera, kRoiCamera, 7601),
                         fleetDevice(KVSimDevice::OtherCamera, kRoiOther, 7602)}));
}

void tst_VideoRoi::cleanupTestCase()
{
    m_env.stop();
}

void tst_VideoRoi::init()
{
    KVSimFleet::instance()->clearFaults();
    KVSimFleet::instance()->clearJournal();
    KVSimFleet::instance()->editDevice(kRoiCamera,
                                       [](KVSimDevice &d) { d.resetParameter(VideoRoi::ParamId); });
}

void tst_VideoRoi::cleanup()
{
    m_env.dialog.reset();
    closeToasts();
}

void tst_VideoRoi::drag(VideoRoi *page, QPoint from, QPoint to)
{
    QWidget *panel = page->videoPanel();
    mouse(panel, QEvent::MouseButtonPress, from);
    mouse(panel, QEvent::MouseMove, to);
    mouse(panel, QEvent::MouseButtonRelease, to);
}

void tst_VideoRoi::scalingBetweenGridAndPanel_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("storedX");
    QTest::addColumn<int>("storedWidth");
    QTest::newRow("whole width") << 0 << 704 << 0 << 374 << 0 << 704;
    // One grid step shows at pixel 0 and comes back as 0.
    QTest::newRow("x = 1") << 1 << 100 << 0 << 52 << 0 << 99;
    QTest::newRow("middle") << 176 << 352 << 93 << 279 << 174 << 351;
    QTest::newRow("no rectangle") << 0 << 0 << 0 << -1 << 0 << 0;
}

void tst_VideoRoi::scalingBetweenGridAndPanel()
{
    QFETCH(int, x);
    QFETCH(int, width);
    const QSize panel(375, 300);
    RoiGeometry::GridBox grid;
    grid.x = x;
    grid.width = width;
    grid.height = 576;
    const Rect shown = RoiGeometry::show(grid, panel);
    QTEST(shown.left, "left");
    QTEST(shown.right, "right");
    const RoiGeometry::GridBox back = RoiGeometry::store(shown, panel);
    QTEST(int(back.x), "storedX");
    QTEST(int(back.width), "storedWidth");
}

// A device's value far outside the grid shows as a rectangle of millions of pixels; scaled back
// it must neither overflow nor turn negative.
void tst_VideoRoi::regionFarOutsideTheGridScalesWithoutOverflow()
{
    Rect rect;
    rect.left = 5741934;
    rect.top = 5741934;
    rect.right = rect.left + 5741933;
    rect.bottom = rect.top + 5741933;
    const RoiGeometry::GridBox box = RoiGeometry::store(rect, QSize(375, 300));
    QCOMPARE(int(box.x), int(5741934LL * 704 / 375));
    QCOMPARE(int(box.width), int(5741934LL * 704 / 375));
    QCOMPARE(int(box.y), int(5741934LL * 576 / 300));
    Rect huge = rect;
    huge.left = 0;
    huge.right = INT_MAX - 1;
    QCOMPARE(int(RoiGeometry::store(huge, QSize(1, 1)).width), INT_MAX);
}

void tst_VideoRoi::editorDragModes()
{
    const QSize panel(375, 300);
    RoiGeometry::Editor e;
    // Drawing up and to the left comes out the right way round.
    QVERIFY(!e.press({200, 200}));
    e.move({100, 150}, panel);
    QVERIFY(e.release());
    QCOMPARE(e.rect, (Rect{100, 150, 199, 199}));

    // Presses outside a drawn rectangle do nothing; the left-edge zone drags the left edge.
    QVERIFY(!e.press({300, 250}));
    e.move({320, 260}, panel);
    QCOMPARE(e.rect, (Rect{100, 150, 199, 199}));
    QVERIFY(e.press({105, 170}));
    QCOMPARE(e.mode, 6);
    e.move({95, 170}, panel);
    QCOMPARE(e.rect.left, 90);
    QVERIFY(!e.release());

    // A moved rectangle keeps its size, stops at the right edge and is cut at the left one.
    QVERIFY(e.press({150, 175}));
    QCOMPARE(e.mode, int(RoiGeometry::MoveDrag));
    e.move({170, 175}, panel);
    QCOMPARE(e.rect, (Rect{110, 150, 219, 199}));
    e.move({400, 175}, panel);      // beyond the panel: ignored
    QCOMPARE(e.rect.left, 110);
    e.move({370, 175}, panel);
    QCOMPARE(e.rect, (Rect{265, 150, 374, 199}));
    e.release();

    // A rectangle narrower than 21 pixels grabbed near both sides does not change.
    RoiGeometry::Editor narrow;
    narrow.rect = Rect{100, 100, 119, 150};
    narrow.drawn = true;
    QVERIFY(narrow.press({110, 125}));
    QCOMPARE(narrow.mode, 10);
    narrow.move({130, 140}, panel);
    QCOMPARE(narrow.rect, (Rect{100, 100, 119, 150}));
}

void tst_VideoRoi::everyRegionTakesTheMouse()
{
    QRandomGenerator random(20261217);
    const auto value = [&random]() -> qint32 {
        static const qint32 edges[] = {0, 1, -1, 703, 704, 575, 576, INT_MAX, INT_MIN,
                                       0x7F7F7F7F, qint32(0xC1C1C1C1), qint32(0x80808080)};
        switch (random.bounded(3)) {
        case 0:
            return edges[random.bounded(int(std::size(edges)))];
        case 1:
            return random.bounded(-900, 1600);
        default:
            return qint32(random.generate());
        }
    };
    int grabbed = 0;
    int drawnAnew = 0;
    for (const QSize panel : {QSize(16, 12), QSize(40, 30)}) {
        for (int k = 0; k < 4000; ++k) {
            const RoiGeometry::GridBox box{value(), value(), value(), value()};
            RoiGeometry::Editor e;
            e.load(box, panel);
            QPoint inside(-1, -1);
            for (int y = 0; y < panel.height() && inside.x() < 0; ++y) {
                for (int x = 0; x < panel.width() && inside.x() < 0; ++x) {
                    if (e.rect.contains({x, y}))
                        inside = QPoint(x, y);
                }
            }
            const QString at = QStringLiteral("box %1,%2 %3x%4 on %5x%6").arg(box.x).arg(box.y)
                                   .arg(box.width).arg(box.height).arg(panel.width())
                                   .arg(panel.height());
            const bool hasBox = box.width != 0 || box.height != 0;
            QVERIFY2(e.drawn == (hasBox && inside.x() >= 0), qPrintable(at));
            if (e.drawn) {
                QVERIFY2(e.press(inside), qPrintable(at));
                ++grabbed;
            } else {
                QVERIFY2(!e.press({1, 1}), qPrintable(at));
                e.move({panel.width() / 2, panel.height() / 2}, panel);
                QVERIFY2(e.release(), qPrintable(at));
                ++drawnAnew;
            }
        }
    }
    // Both ways were met.
    QVERIFY(grabbed > 100);
    QVERIFY(drawnAnew > 100);
}

void tst_VideoRoi::listedForTheMakersCamerasOnly()
{
    QVERIFY(openListedPage<VideoRoi>(m_env, kRoiCamera));
    QVERIFY(!openListedPage<VideoRoi>(m_env, kRoiOther));
}

void tst_VideoRoi::drawSaveAndReopen()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    VideoRoi *page = openListedPage<VideoRoi>(m_env, kRoiCamera);
    QVERIFY(page);
    QVERIFY(page->previewRunning());
    // The dialog's first page (the OSD page) previewed the same channel and stopped when the
    // region page opened; the region page started once.
    QCOMPARE(callCount(QStringLiteral("StartPreview"), QStringLiteral("channel 0 stream 1"))
                 - callCount(QStringLiteral("StopPreview")),
             1);
    QCOMPARE(page->records().size(), 3);
    // The device's first region shows where the grid puts it.
    QCOMPARE(page->editor().rect, (Rect{93, 75, 279, 224}));

    RemoteSetWidget *frame = m_env.frame();
    QVERIFY(!frame->saveButton()->isEnabled());
    pickEntry(page->regionCombo(), 1);
    QVERIFY(!page->editor().drawn);
    drag(page, {0, 0}, {375, 300});
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    pickEntry(page->regionCombo(), 2);
    drag(page, {300, 250}, {200, 100});     // up and to the left

    const QByteArray read =
        fleet->device(kRoiCamera).currentImage(VideoRoi::ParamId).items.value(0);
    fleet->clearJournal();
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 591")), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("count 3")), 1);
    const QByteArray saved = fleet->lastSet(kRoiCamera, VideoRoi::ParamId);
    QCOMPARE(saved.size(), 3 * VideoRoi::RecordSize);
    const QByteArray stream0 = saved.left(VideoRoi::RecordSize);
    QCOMPARE(box(stream0, 1), (QVector<qint32>{0, 0, 704, 576}));
    QCOMPARE(box(stream0, 2), (QVector<qint32>{375, 192, 187, 288}));
    // The region nobody edited goes back as read, not through the panel's rounding.
    QCOMPARE(box(stream0, 0), box(read, 0));
    // The bytes the page does not own go back as the device gave them.
    QCOMPARE(ConfigPageFixture::u32(stream0, 0), 200u);
    QCOMPARE(saved.mid(VideoRoi::RecordSize, 4), QByteArray("\xC8\0\0\0", 4));

    page = openListedPage<VideoRoi>(m_env, kRoiCamera);
    QVERIFY(page);
    pickEntry(page->regionCombo(), 2);
    // Each way truncates once.
    QCOMPARE(page->editor().rect, (Rect{199, 100, 297, 249}));
}

void tst_VideoRoi::valuesAndSwitching()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    VideoRoi *page = openListedPage<VideoRoi>(m_env, kRoiCamera);
    QVERIFY(page);
    QCOMPARE(page->enableCombo()->currentIndex(), 1);
    QCOMPARE(page->levelCombo()->currentText(), QStringLiteral("3"));
    QCOMPARE(page->valueEdit()->text(), QStringLiteral("10"));
    // A byte holds no 300: the region stays on screen until the value is put right.
    typeInto(page->valueEdit(), QStringLiteral("300"));
    pickEntry(page->levelCombo(), 5);
    pickEntry(page->streamCombo(), 1);
    QCOMPARE(page->streamCombo()->currentIndex(), 0);
    QCOMPARE(m_env.dialog->frame()->statusText(), QStringLiteral("t2087: t4571"));
    typeInto(page->valueEdit(), QStringLiteral("200"));
    // Leaving the region stores it; the sub stream's region 0 has no rectangle.
    pickEntry(page->streamCombo(), 1);
    QCOMPARE(page->streamCombo()->currentIndex(), 1);
    QVERIFY(!page->editor().drawn);
    fleet->clearJournal();
    typeInto(page->valueEdit(), QStringLiteral("abc"));
    QCOMPARE(page->setParam(), int(ParamDlg::SaveRefused));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    typeInto(page->valueEdit(), QStringLiteral("7"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray saved = fleet->lastSet(kRoiCamera, VideoRoi::ParamId);
    QCOMPARE(ConfigPageFixture::u8(saved, 8 + 4), quint8(200));
    QCOMPARE(ConfigPageFixture::u8(saved, 8 + 3), quint8(6));
    QCOMPARE(ConfigPageFixture::u8(saved, VideoRoi::RecordSize + 8 + 4), quint8(7));
    // A level the list cannot show goes back as it came.
    QCOMPARE(ConfigPageFixture::u8(saved, VideoRoi::RecordSize + 8 + 3), quint8(0));
}

void tst_VideoRoi::overlayPaintsTheRegion()
{
    VideoRoi *page = openListedPage<VideoRoi>(m_env, kRoiCamera);
    QVERIFY(page && page->previewRunning());
    QImage image(375, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        VideoRoi::drawRoiCallback(&painter, 375, 300, page, 0, 0);
    }
    const QColor inside = image.pixelColor(150, 150);
    QVERIFY(inside.red() >= 250 && inside.green() == 0);
    QVERIFY(inside.alpha() >= 120 && inside.alpha() <= 130);
    QCOMPARE(image.pixelColor(20, 20).alpha(), 0);

    // A stopped preview paints nothing.
    page->stopPreview();
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        VideoRoi::drawRoiCallback(&painter, 375, 300, page, 0, 0);
    }
    QCOMPARE(image.pixelColor(150, 150).alpha(), 0);
}

void tst_VideoRoi::failedQuerySendsNothing()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->failOperation(QStringLiteral("QueryParam"), KV_ERR_TIMEOUT, kRoiCamera,
                         VideoRoi::ParamId);
    VideoRoi *page = openListedPage<VideoRoi>(m_env, kRoiCamera);
    QVERIFY(page);
    QVERIFY(!page->isEnabled());
    QVERIFY(page->records().isEmpty());
    QCOMPARE(page->setParam(), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

void tst_VideoRoi::regionHeldOffTheVideoIsDrawnAnew_data()
{
    // The box's x, y, width and height as the device holds them.
    QTest::addColumn<QVector<qint32>>("held");
    const auto filled = [](quint8 byte) {
        return qint32(quint32(byte) * 0x01010101u);
    };
    for (quint8 byte : {quint8(0x7F), quint8(0xFF), quint8(0xC1), quint8(0x80)}) {
        const qint32 v = filled(byte);
        QTest::newRow(qPrintable(QStringLiteral("filled 0x%1").arg(byte, 2, 16)))
            << QVector<qint32>{v, v, v, v};
    }
    // On the video, but no pixel wide: nothing to grab either.
    QTest::newRow("no width") << QVector<qint32>{10, 10, 0, 100};
}

void tst_VideoRoi::regionHeldOffTheVideoIsDrawnAnew()
{
    QFETCH(QVector<qint32>, held);
    KVSimFleet *fleet = KVSimFleet::instance();
    const int at = VideoRoi::FirstRegion + 8;
    fleet->editDevice(kRoiCamera, [at, &held](KVSimDevice &d) {
        QByteArray &stream = d.currentImage(VideoRoi::ParamId).items[0];
        for (int k = 0; k < 4; ++k)
            qToLittleEndian<qint32>(held[k], stream.data() + at + 4 * k);
    });
    VideoRoi *page = openListedPage<VideoRoi>(m_env, kRoiCamera);
    QVERIFY(page);
    const Rect shown = page->editor().rect;
    QVERIFY(shown.left > shown.right || shown.left >= 375 || shown.top >= 300
            || shown.right < 0 || shown.bottom < 0);
    drag(page, {50, 40}, {150, 140});
    QTRY_VERIFY(m_env.frame()->saveButton()->isEnabled());
    QCOMPARE(page->setParam(), 0);
    const QByteArray stream0 =
        fleet->lastSet(kRoiCamera, VideoRoi::ParamId).left(VideoRoi::RecordSize);
    QCOMPARE(box(stream0, 0), (QVector<qint32>{93, 76, 187, 192}));
}

QTEST_MAIN(tst_VideoRoi)
#include "tst_videoroi.moc"
