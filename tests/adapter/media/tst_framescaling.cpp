// How the media engine scales and places a decoded picture, without a stream: the planes
// shrunk by box and two-tap filters, scaled pictures that reach their right edge, and the
// frame geometry of the view area and display scale.

#include "KVFrameGeometry.h"
#include "KVMediaLoop.h"
#include "KVPlaneShrink.h"
#include "KVVideoDecoder.h"

#include <QImage>
#include <QtTest>

// Runs three table-driven checks of picture scaling, where Qt Test feeds each slot the rows of the
// slot with the same name plus _data. The first compares a plane of noise shrunk by KVPlaneShrink
// with a floating-point reference worked out in the test. The second decodes a packet and compares
// the decoder's scaled picture, column by column, with QImage's smooth scaling. The third needs no
// pixels and compares computed rectangles exactly. Each row builds its own objects, so no state
// passes between rows.
class TestFrameScaling : public QObject
{
    Q_OBJECT

private slots:
    void planeShrinkFollowsTheBoxAndTwoTapFilter_data();
    void planeShrinkFollowsTheBoxAndTwoTapFilter();
    void scaledPicturesReachTheirRightEdge_data();
    void scaledPicturesReachTheirRightEdge();
    void frameGeometry_data();
    void frameGeometry();
};

// The sizes pick which halvings happen before the two taps. 352 x 288 to 160 x 120 halves both
// ways once, to 176 x 144, while 213 x 160 halves neither way because 176 < 213 and 144 < 160.
void TestFrameScaling::planeShrinkFollowsTheBoxAndTwoTapFilter_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::newRow("sub stream, 8 x 8 cell") << QSize(352, 288) << QSize(160, 120);
    QTest::newRow("sub stream, 6 x 6 cell") << QSize(352, 288) << QSize(213, 160);
    QTest::newRow("sub stream, 4 x 4 cell") << QSize(352, 288) << QSize(320, 240);
    QTest::newRow("its chroma, odd size") << QSize(176, 144) << QSize(107, 80);
    QTest::newRow("halved across only") << QSize(352, 288) << QSize(170, 280);
    QTest::newRow("halved down only") << QSize(100, 288) << QSize(97, 140);
    QTest::newRow("twice halved") << QSize(704, 576) << QSize(160, 120);
    QTest::newRow("one pixel less") << QSize(352, 288) << QSize(351, 287);
    // Goes 5 x 3, 2 x 1, 1 x 1: the odd last column and row drop out, and the second pass halves
    // across only.
    QTest::newRow("to one sample") << QSize(5, 3) << QSize(1, 1);
    // With a single column there is no right neighbour to blend with, so both taps across must use
    // column 0.
    QTest::newRow("from one column") << QSize(1, 40) << QSize(1, 17);
}

// Against a plain reference of the same filter (box averages while at least twice the size,
// then two taps at the exact positions): noise makes any misplaced sample show.
void TestFrameScaling::planeShrinkFollowsTheBoxAndTwoTapFilter()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    // The stride is wider than the picture and the padding holds noise too, so code that mistakes
    // width for stride, or reads past a row's end, gives visibly wrong samples.
    const int stride = from.width() + 24;
    QByteArray plane(stride * from.height(), '\0');
    // A fixed seed repeats the same noise on every run. The top byte is used because the low bits
    // of such a generator repeat after short periods.
    quint32 seed = 7;
    for (char& c : plane) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    std::vector<double> ref(size_t(from.width() * from.height()));
    QSize size = from;
    for (int y = 0; y < from.height(); ++y) {
        for (int x = 0; x < from.width(); ++x)
            ref[size_t(y * from.width() + x)] = quint8(plane[y * stride + x]);
    }
    // Each axis halves on its own for as long as the result still covers the target. This ends
    // only because both target sides are at least 1: a side of 1 halves to 0, which is below the
    // target.
    for (;;) {
        const bool inX = size.width() / 2 >= to.width();
        const bool inY = size.height() / 2 >= to.height();
        if (!inX && !inY)
            break;
        const QSize half(inX ? size.width() / 2 : size.width(),
                         inY ? size.height() / 2 : size.height());
        std::vector<double> next(size_t(half.width() * half.height()));
        for (int y = 0; y < half.height(); ++y) {
            for (int x = 0; x < half.width(); ++x) {
                double sum = 0;
                // The flags count as 0 or 1, so an axis that is halved sums two samples and the
                // other just one.
                for (int dy = 0; dy <= int(inY); ++dy) {
                    for (int dx = 0; dx <= int(inX); ++dx) {
                        const int sy = (inY ? 2 * y : y) + dy;
                        const int sx = (inX ? 2 * x : x) + dx;
                        sum += ref[size_t(sy * size.width() + sx)];
                    }
                }
                // Rounds to a whole value after every pass, as a plane of bytes would hold it: 10,
                // 11, 11, 11 sum to 43, and 10.75 becomes 11.
                next[size_t(y * half.width() + x)] = qRound(sum / ((1 + inX) * (1 + inY)));
            }
        }
        ref.swap(next);
        size = half;
    }
    // Maps the centre of target sample i to a position among n source samples. From 176 to 160,
    // sample 0 lands at 0.05 and sample 159 at 174.95.
    auto at = [](int i, int n, int m) {
        return qBound(0.0, (i + 0.5) * n / m - 0.5, double(qMax(0, n - 1)));
    };
    QByteArray out(to.width() * to.height(), '\0');
    KVPlaneShrink shrink;
    shrink.prepare(from, to);
    shrink.run(reinterpret_cast<const uint8_t*>(plane.constData()), stride,
               reinterpret_cast<uint8_t*>(out.data()), to.width());
    int worst = 0;
    for (int y = 0; y < to.height(); ++y) {
        const double sy = at(y, size.height(), to.height());
        // Stops one short of the last row so that y1 is a real neighbour, and a position on the
        // last row then gets weight 1 on y1. With a single row both become 0.
        const int y0 = qMin(int(sy), qMax(0, size.height() - 2));
        const int y1 = qMin(y0 + 1, size.height() - 1);
        for (int x = 0; x < to.width(); ++x) {
            const double sx = at(x, size.width(), to.width());
            const int x0 = qMin(int(sx), qMax(0, size.width() - 2));
            const int x1 = qMin(x0 + 1, size.width() - 1);
            auto v = [&](int yy, int xx) { return ref[size_t(yy * size.width() + xx)]; };
            const double top = v(y0, x0) + (v(y0, x1) - v(y0, x0)) * (sx - x0);
            const double bottom = v(y1, x0) + (v(y1, x1) - v(y1, x0)) * (sx - x0);
            const double want = top + (bottom - top) * (sy - y0);
            // The cast matters where char is signed: a sample of 200 would otherwise read as -56.
            worst = qMax(worst, qAbs(quint8(out[y * to.width() + x]) - qRound(want)));
        }
    }
    // Weights in 64ths and two roundings.
    QVERIFY2(worst <= 4, qPrintable(QString::number(worst)));
}

// 161, 164 and 243 are 160 + 1, 160 + 4 and 240 + 3, so their last columns fall outside the full
// groups of sixteen.
void TestFrameScaling::scaledPicturesReachTheirRightEdge_data()
{
    QTest::addColumn<QSize>("stream");
    QTest::addColumn<QSize>("size");
    // Widths one to four past a multiple of sixteen, through our own shrink (sub streams) and
    // through libswscale's (main streams into small cells).
    QTest::newRow("sub into 161 x 86") << QSize(352, 288) << QSize(161, 86);
    QTest::newRow("sub into 162 x 95") << QSize(352, 288) << QSize(162, 95);
    QTest::newRow("sub into 164 x 144") << QSize(352, 288) << QSize(164, 144);
    QTest::newRow("sub into 243 x 144") << QSize(352, 288) << QSize(243, 144);
    QTest::newRow("main into 161 x 86") << QSize(704, 576) << QSize(161, 86);
    QTest::newRow("sub into 170 x 86") << QSize(352, 288) << QSize(170, 86);
}

// Each column of a picture scaled for a window follows the whole picture scaled smoothly, the
// last ones too: no column of memory the conversion never wrote.
void TestFrameScaling::scaledPicturesReachTheirRightEdge()
{
    QFETCH(QSize, stream);
    QFETCH(QSize, size);
    const auto loop = KVMediaLoop::get(KVMediaLoop::Camera, stream.width(), stream.height(), 25);
    QVERIFY(loop);
    KVVideoDecoder decoder(loop->extradata);
    QVERIFY(decoder.decode(loop->packets[0].data));
    // The copy owns its pixels, so the reference doesn't depend on what the decoder later does
    // with its buffers.
    const QImage whole = decoder.picture().copy();
    const QImage reference =
        whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Twice: the second picture goes into a reused buffer, the first into a new one.
    for (int round = 0; round < 2; ++round) {
        const QImage scaled = decoder.scaled(QRect(QPoint(0, 0), whole.size()), size).copy();
        QCOMPARE(scaled.size(), size);
        // Sums the red, green and blue differences and averages them over the rows, so the result
        // runs from 0 to 765.
        const auto columnDiff = [&](int x) {
            double sum = 0;
            for (int y = 0; y < size.height(); ++y) {
                const QRgb a = scaled.pixel(x, y);
                const QRgb b = reference.pixel(x, y);
                sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b))
                       + qAbs(qBlue(a) - qBlue(b));
            }
            return sum / size.height();
        };
        // The two scalers use different filters and never need to match exactly. The worst column
        // away from the edge sets what counts as normal for this picture.
        double inside = 0;
        for (int x = 0; x < size.width() - 4; ++x)
            inside = qMax(inside, columnDiff(x));
        // Four columns cover the widest overhang of the narrow cases: at 164 they are 160 to 163,
        // at 161 they are 157 to 160.
        for (int x = size.width() - 4; x < size.width(); ++x) {
            const double diff = columnDiff(x);
            QVERIFY2(diff <= inside + 20,
                     qPrintable(QStringLiteral("column %1 differs by %2, the others by %3")
                                    .arg(x).arg(diff).arg(inside)));
        }
    }
}

void TestFrameScaling::frameGeometry_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("areaSize");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QRect>("crop");
    QTest::addColumn<QRect>("target");
    // Picture 704 x 576 throughout.
    QTest::newRow("whole picture fills") << QSize(352, 288) << false << QRect() << QSize()
                                         << 1.0 << QRect(0, 0, 704, 576)
                                         << QRect(0, 0, 352, 288);
    // The height limits the scale to 288 / 576 = 0.5, giving a width of 352, and the 248 pixels
    // left over split into 124 on each side.
    QTest::newRow("kept aspect leaves margins") << QSize(600, 288) << true << QRect() << QSize()
                                                << 1.0 << QRect(0, 0, 704, 576)
                                                << QRect(124, 0, 352, 288);
    // The area is in units of areaSize, here 352 x 288, so each unit is two picture pixels and
    // 176, 144 becomes 352, 288.
    QTest::newRow("view area of the window") << QSize(352, 288) << false
                                             << QRect(176, 144, 176, 144) << QSize(352, 288)
                                             << 1.0 << QRect(352, 288, 352, 288)
                                             << QRect(0, 0, 352, 288);
    // A default QSize is -1 x -1, which gives the area no scale to be read in, so the area is
    // expected to be ignored.
    QTest::newRow("zero size shows all") << QSize(352, 288) << false << QRect(10, 10, 20, 20)
                                         << QSize() << 1.0 << QRect(0, 0, 704, 576)
                                         << QRect(0, 0, 352, 288);
    // Zoom 2 keeps the middle half of each side: 704 / 2 = 352, starting at (704 - 352) / 2 = 176.
    QTest::newRow("camera zoom") << QSize(352, 288) << false << QRect() << QSize() << 2.0
                                 << QRect(176, 144, 352, 288) << QRect(0, 0, 352, 288);
}

void TestFrameScaling::frameGeometry()
{
    QFETCH(QSize, window);
    QFETCH(bool, keep);
    QFETCH(QRect, area);
    QFETCH(QSize, areaSize);
    QFETCH(double, zoom);
    QFETCH(QRect, crop);
    QFETCH(QRect, target);
    KVFrameGeometry::View view;
    view.keepAspect = keep;
    view.area = area;
    view.areaSize = areaSize;
    view.ptzZoom = zoom;
    const KVFrameGeometry g = KVFrameGeometry::compute(QSize(704, 576), window, view);
    // The crop is in picture pixels and the target in window pixels, so the two can differ in size
    // even when the whole picture is shown.
    QCOMPARE(g.crop, crop);
    QCOMPARE(g.target, target);
}

// The moc file included below must stay, since it holds the meta-object code for a Q_OBJECT class
// declared in a source file.
QTEST_MAIN(TestFrameScaling)
#include "tst_framescaling.moc"
