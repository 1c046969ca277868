// Where a map object's names go, without widgets: on the picture shown, off the buttons, by
// the icon, nearest to under it.
#include "EmapNamePlace.h"

#include <QtTest>

// Checks the geometry of EmapNamePlace with plain rectangles and points, so no window or map is
// needed. Qt Test runs each _data slot first and then calls its partner once per row. Fixed rows
// pin exact results of place(), while a sweep over a grid of icon points checks the rules that
// must hold at each point, whichever spot is chosen. The last pair checks iconPoint(), which moves
// the icon itself off the controls. Both kinds of check rely on iconPicture() for the area an icon
// covers.
class tst_EmapNamePlace : public QObject
{
    Q_OBJECT

private slots:
    void placesTheNames_data();
    void placesTheNames();
    void everyPlaceIsOnThePictureShownAndOffTheButtons_data();
    void everyPlaceIsOnThePictureShownAndOffTheButtons();
    void iconsStandBesideTheControls_data();
    void iconsStandBesideTheControls();
};

void tst_EmapNamePlace::placesTheNames_data()
{
    // A row's values must follow the order in which the columns are added; QFETCH then finds them
    // by column name and type, so a renamed column has to be renamed in the test too.
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QList<QRect>>("buttons");
    QTest::addColumn<QSize>("names");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRect>("expected");
    // QRect's right and bottom are the last pixels inside, so this plan spans 0..599 by 0..399. An
    // empty visible rectangle in a row sets no limit: the names may use the whole picture.
    const QRect plan(0, 0, 600, 400);
    const QList<QRect> none;
    QTest::newRow("centred under the icon")
        << plan << QRect() << none << QSize(80, 25) << QPoint(300, 200)
        << QRect(270, 215, 80, 25);
    // The bottom row of the names is fixed, not the top: y + 40 - height gives 220 for 20 px and
    // 215 for 25 px. At 25 px the names touch the icon's picture, which ends at y + 14.
    QTest::newRow("one line keeps its place under the icon")
        << plan << QRect() << none << QSize(80, 20) << QPoint(300, 200)
        << QRect(270, 220, 80, 20);
    QTest::newRow("slid in from the right edge")
        << plan << QRect() << none << QSize(120, 25) << QPoint(598, 200)
        << QRect(480, 215, 120, 25);
    QTest::newRow("slid in from the left edge")
        << plan << QRect() << none << QSize(120, 25) << QPoint(1, 200)
        << QRect(0, 215, 120, 25);
    // Below, the names would start at 413, past the last row 399. Above, they end right over the
    // icon's picture, whose top is 398 - 15 = 383, so y is 383 - 25 = 358.
    QTest::newRow("above the icon at the bottom")
        << plan << QRect() << none << QSize(80, 25) << QPoint(300, 398)
        << QRect(270, 358, 80, 25);
    QTest::newRow("above and slid in at the bottom right corner")
        << plan << QRect() << none << QSize(120, 25) << QPoint(598, 398)
        << QRect(480, 358, 120, 25);
    // Centred, the names would start at 40 + 9 - 59 = -10. Sliding to 0 still leaves them on the
    // buttons, which cover columns 10..89, so the first free start is 90.
    QTest::newRow("past the pan buttons at the top left")
        << plan << QRect() << QList<QRect>{QRect(10, 10, 80, 245)} << QSize(120, 25)
        << QPoint(40, 100) << QRect(90, 115, 120, 25);
    QTest::newRow("as wide as the picture at most")
        << QRect(0, 0, 300, 400) << QRect() << none << QSize(500, 25) << QPoint(150, 200)
        << QRect(0, 215, 300, 25);
    QTest::newRow("inside the part of the picture the window shows")
        << plan << QRect(0, 0, 400, 300) << none << QSize(120, 25) << QPoint(398, 150)
        << QRect(280, 165, 120, 25);
    QTest::newRow("the picture's own edge inside the canvas")
        << QRect(100, 50, 400, 300) << QRect(0, 0, 600, 400) << none << QSize(120, 25)
        << QPoint(498, 200) << QRect(380, 215, 120, 25);
    // Below, the names would start at 100, off the picture; above, they would cover 45..64 and hit
    // the button, which ends at 59. The icon's picture takes columns 95..124, so the left side has
    // more room than the right, and the names are cut from 120 to 94 px there.
    QTest::newRow("shortened beside the icon when nothing else is free")
        << QRect(0, 0, 200, 100) << QRect() << QList<QRect>{QRect(0, 0, 200, 60)}
        << QSize(120, 20) << QPoint(100, 80) << QRect(0, 70, 94, 20);
    QTest::newRow("none where no place is free")
        << QRect(0, 0, 100, 50) << QRect() << QList<QRect>{QRect(0, 0, 100, 50)}
        << QSize(40, 20) << QPoint(50, 25) << QRect();
    QTest::newRow("none for an icon off the picture shown")
        << plan << QRect(0, 0, 300, 400) << none << QSize(80, 25) << QPoint(350, 200)
        << QRect();
}

void tst_EmapNamePlace::placesTheNames()
{
    QFETCH(QRect, picture);
    QFETCH(QRect, visible);
    QFETCH(QList<QRect>, buttons);
    QFETCH(QSize, names);
    QFETCH(QPoint, point);
    QFETCH(QRect, expected);
    QCOMPARE(EmapNamePlace::place(picture, visible, buttons, names, point), expected);
}

void tst_EmapNamePlace::everyPlaceIsOnThePictureShownAndOffTheButtons_data()
{
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QList<QRect>>("buttons");
    // The editor's panels as the page lays them: the pan buttons at the top left, the
    // overview at the bottom right, open or folded.
    const auto panels = [](const QSize &canvas, bool open) {
        QList<QRect> r{QRect(12, 12, 77, 245)};
        r << (open ? QRect(canvas.width() - 225, canvas.height() - 180, 225, 180)
                   : QRect(canvas.width() - 225, canvas.height() - 112, 15, 45));
        return r;
    };
    QTest::newRow("wide plan in a small canvas")
        << QRect(0, 62, 588, 330) << QRect(0, 0, 588, 456) << panels({588, 456}, true);
    QTest::newRow("tall plan in a small canvas")
        << QRect(122, 0, 342, 456) << QRect(0, 0, 588, 456) << panels({588, 456}, true);
    QTest::newRow("zoomed in, overview folded")
        << QRect(0, 0, 1154, 624) << QRect(0, 0, 1154, 624) << panels({1154, 624}, false);
    // The overview starts at 1483,756, outside the 1200 x 700 shown, so only the pan buttons limit
    // the names here.
    QTest::newRow("canvas cut by the window")
        << QRect(0, 0, 1708, 936) << QRect(0, 0, 1200, 700) << panels({1708, 936}, true);
    // The pan buttons cover the picture's columns 20..88 over its full height, which leaves
    // 89..139, 51 px, for names.
    QTest::newRow("a picture smaller than the pan buttons")
        << QRect(20, 100, 120, 90) << QRect(0, 0, 588, 456) << panels({588, 456}, true);
}

// Wherever the icon stands and however long the names: inside the picture shown, off every
// button and off the icon's picture, never wider than asked, and centred under the icon
// whenever that place is free.
void tst_EmapNamePlace::everyPlaceIsOnThePictureShownAndOffTheButtons()
{
    QFETCH(QRect, picture);
    QFETCH(QRect, visible);
    QFETCH(QList<QRect>, buttons);
    const QRect room = picture & visible;
    int shown = 0;
    // From narrower than the 30 px icon to wider than any picture in the rows, so cutting is
    // exercised as well as moving.
    for (const QSize names : {QSize(14, 20), QSize(90, 25), QSize(300, 25), QSize(2000, 25)}) {
        for (int y = room.top() - 10; y <= room.bottom() + 10; y += 7) {
            for (int x = room.left() - 10; x <= room.right() + 10; x += 7) {
                const QPoint point(x, y);
                const QRect r = EmapNamePlace::place(picture, visible, buttons, names, point);
                const QString at = QStringLiteral("%1x%2 at %3,%4 -> %5,%6 %7x%8")
                                       .arg(names.width()).arg(names.height()).arg(x).arg(y)
                                       .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
                // The grid starts 10 px outside the room, so points off the picture are tried too,
                // and these must give no place at all.
                if (!room.contains(point)) {
                    QVERIFY2(r.isNull(), qPrintable(at));
                    continue;
                }
                // No place is a valid answer for a point inside as well, so it is skipped here and
                // the count after the loops makes sure that names were really placed.
                if (r.isNull())
                    continue;
                ++shown;
                bool free = true;
                for (const QRect &b : buttons)
                    free = free && !r.intersects(b);
                QVERIFY2(room.contains(r) && free, qPrintable(at));
                QVERIFY2(!r.intersects(EmapNamePlace::iconPicture(point)), qPrintable(at));
                QVERIFY2(r.width() <= names.width() && r.height() == names.height(),
                         qPrintable(at));
                // The place it always had, when it is free.
                const int wide = qMin(names.width(), room.width());
                // For 90 x 25 names at 300,200 this is 300 + 9 - 44 = 265 and 200 + 40 - 25 = 215.
                // The integer division must round as place() does, since the comparison below is
                // exact.
                const QRect under(x + 9 - (wide - 1) / 2, y + 40 - names.height(), wide,
                                  names.height());
                bool underFree = room.contains(under);
                for (const QRect &b : buttons)
                    underFree = underFree && !under.intersects(b);
                if (underFree)
                    QCOMPARE(r, under);
            }
        }
    }
    // Without this, a place() that always returned an empty rectangle would pass the whole sweep.
    QVERIFY(shown > 100);
}

void tst_EmapNamePlace::iconsStandBesideTheControls_data()
{
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QList<QRect>>("controls");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("expected");
    const QRect canvas(0, 0, 800, 600);
    // The icon's picture is 30 x 30 from 5 px left of and 15 px above its point.
    const QRect pan(10, 10, 20, 20);
    const QRect overview(580, 420, 210, 180);
    QTest::newRow("free: on its point") << canvas << QList<QRect>{pan, overview}
                                        << QPoint(300, 300) << QPoint(300, 300);
    // The icon covers 10..39 and the button ends at 29, so the icon's left edge has to reach 30:
    // 20 px to the right. Going down would take 25 px, and left or up would leave the canvas.
    QTest::newRow("under the pan button: beside it")
        << canvas << QList<QRect>{pan, overview} << QPoint(15, 20) << QPoint(35, 20);
    // Up takes 25 px, until the icon's last row is 419, just above the overview; left would take
    // 45 px.
    QTest::newRow("under the overview: out past its nearest side")
        << canvas << QList<QRect>{pan, overview} << QPoint(600, 430) << QPoint(600, 405);
    // Left is nearer, 27 px against 33, but would put the icon's left edge at -20. The control
    // fills the full height, so only the right is open.
    QTest::newRow("the nearest side leaves the canvas: another one")
        << canvas << QList<QRect>{QRect(10, 0, 30, 600)} << QPoint(12, 300) << QPoint(45, 300);
    // Clearing one control alone is not enough: 7 px to the right is off the first but on the
    // second. Up and down both clear the pair after 25 px, and the expected answer is down.
    QTest::newRow("between two controls: off both")
        << canvas << QList<QRect>{QRect(100, 100, 20, 20), QRect(121, 100, 20, 20)}
        << QPoint(118, 110) << QPoint(118, 135);
}

// An icon never lies under one of the map's own controls: it stands beside it, in the canvas.
void tst_EmapNamePlace::iconsStandBesideTheControls()
{
    QFETCH(QRect, visible);
    QFETCH(QList<QRect>, controls);
    QFETCH(QPoint, point);
    QFETCH(QPoint, expected);
    const QPoint at = EmapNamePlace::iconPoint(visible, controls, point);
    QCOMPARE(at, expected);
    const QRect icon = EmapNamePlace::iconPicture(at);
    // The whole 30 x 30 picture must be inside, not just the icon's point.
    QVERIFY(visible.contains(icon));
    for (const QRect &c : std::as_const(controls))
        QVERIFY(!c.intersects(icon));
}

// The Q_OBJECT class is defined in this source file, so moc's output has to be included after it;
// without it the test does not link.
QTEST_MAIN(tst_EmapNamePlace)
#include "tst_emapnameplace.moc"
