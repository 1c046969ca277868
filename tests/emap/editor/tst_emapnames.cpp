// Hot-spot names on the E-map tab as a window shows them: the real page in a main window at
// the sizes operators use, the map scaled to the page, the pan buttons and the overview over
// it, at every zoom step and with the icons at every edge and corner of the picture shown.
#include "EmapEditorFixture.h"

#include "EmapNamePlace.h"

#include <QAbstractButton>
#include <QMainWindow>

using namespace EmapEditorInput;

class tst_EmapNames : public EmapEditorFixture
{
    Q_OBJECT

private slots:
    void namesStayOnThePictureShownAndOffTheButtons_data();
    void namesStayOnThePictureShownAndOffTheButtons();
    void neighboursApartAndIconsOffTheControls_data();
    void neighboursApartAndIconsOffTheControls();
};

namespace {
// A rectangle of `from` in the window's coordinates.
QRect inWindow(const QWidget *from, const QRect &r)
{
    return QRect(from->mapTo(from->window(), r.topLeft()), r.size());
}

// The pixels of `r` that lie past the edges of `room`, all four edges summed.
int pastPx(const QRect &r, const QRect &room)
{
    return qMax(0, room.left() - r.left()) + qMax(0, r.right() - room.right())
           + qMax(0, room.top() - r.top()) + qMax(0, r.bottom() - room.bottom());
}

// Every button of the map's own panels the window shows, in the window's coordinates.
QList<QRect> mapButtons(KVEditEmapWidget *canvas)
{
    QList<QRect> rects;
    const QList<QWidget *> panels = {canvas->movePanel(), canvas->overview()};
    for (QWidget *panel : panels) {
        if (!panel->isVisible())
            continue;
        for (QWidget *w : panel->findChildren<QWidget *>()) {
            if (w->isVisible() && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QSlider *>(w)
                                   || w == canvas->overview()->drawingArea()))
                rects << inWindow(w, w->rect());
        }
    }
    return rects;
}
// Each panel's controls as one rectangle, in the window's coordinates: between its buttons an
// icon would be read as one of them.
QList<QRect> panelRects(KVEditEmapWidget *canvas)
{
    QList<QRect> rects;
    for (QWidget *panel : {static_cast<QWidget *>(canvas->movePanel()),
                           static_cast<QWidget *>(canvas->overview())}) {
        QRect united;
        for (const QRect &r : mapButtons(canvas)) {
            if (QRect(panel->mapTo(panel->window(), QPoint()), panel->size()).contains(r))
                united |= r;
        }
        if (!united.isEmpty())
            rects << united;
    }
    return rects;
}
} // namespace

void tst_EmapNames::namesStayOnThePictureShownAndOffTheButtons_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("plan");
    // A wide plan leaves room above and below it in the page, a tall one beside it.
    for (const QSize window : {QSize(800, 600), QSize(1366, 768), QSize(1920, 1080)}) {
        for (const QSize plan : {QSize(1600, 900), QSize(900, 1200)})
            QTest::addRow("%dx%d, plan %dx%d", window.width(), window.height(), plan.width(),
                          plan.height())
                << window << plan;
    }
}

// Each name is drawn inside the part of the picture the window shows and off the map's
// buttons, wherever its icon stands on that part, at every zoom the panel steps through; the
// icon keeps its point. The pixels past the picture's edge are said for each size.
void tst_EmapNames::namesStayOnThePictureShownAndOffTheButtons()
{
    QFETCH(QSize, window);
    QFETCH(QSize, plan);
    KVEmap *map = storedMap(QStringLiteral("plan"), plan);
    channel(0)->groupDevice()->Name = QStringLiteral("North yard recorder, gate 4 east");
    QMainWindow shell;
    auto *page = new widget_Emap(&shell);
    shell.setCentralWidget(page);
    shell.resize(window);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    page->openMap(int(map->ID));
    KVEditEmapWidget *canvas = page->mapEditor();
    QVERIFY(canvas->isVisible());
    canvas->setEditMode(true);
    const QPoint middle = canvas->pictureRect().center().toPoint();
    QVERIFY(drop(canvas, channel(0)->ID, page->tree(), middle));
    QVERIFY(drop(canvas, channel(1)->ID, page->tree(), middle + QPoint(60, 0)));
    QCOMPARE(canvas->objectWidgets().size(), 2);
    Widget_emap_Object *longName = canvas->objectWidgets().at(0);
    Widget_emap_Object *shortName = canvas->objectWidgets().at(1);
    longName->emapObject()->Name = QStringLiteral("Main entrance of the north yard, lane 2");
    longName->setObjectText(longName->emapObject()->Name);
    shortName->emapObject()->Name = QStringLiteral("A");
    shortName->setObjectText(shortName->emapObject()->Name);
    canvas->setEditMode(false);

    // Every zoom the panel's buttons reach, from the smallest to the largest.
    QSlider *zoom = canvas->movePanel()->slider();
    // The zoom the map opens at first, the picture scaled to the page.
    QList<int> steps{zoom->value()};
    zoom->setValue(zoom->minimum());
    for (int last = -1; zoom->value() != last;) {
        last = zoom->value();
        steps << last;
        canvas->largerres();
    }
    QVERIFY(steps.size() > 10);

    int worstPast = 0;
    int worstPastAtOpening = 0;
    int told = 0;
    int underButtons = 0;
    int laidOut = 0;
    for (int stepAt = 0; stepAt < steps.size(); ++stepAt) {
        const int step = steps.at(stepAt);
        zoom->setValue(step);
        // The picture as the window shows it: where it is drawn, within the canvas and the
        // window.
        const QRect picture = inWindow(canvas, canvas->pictureRect().toAlignedRect())
                              & inWindow(canvas, canvas->rect()) & shell.rect();
        QVERIFY(!picture.isEmpty());
        const QList<QRect> buttons = mapButtons(canvas);
        const QRect p = picture.adjusted(1, 1, -1, -1);
        const QList<QPoint> spots = {p.topLeft(),    QPoint(p.center().x(), p.top()),
                                     p.topRight(),   QPoint(p.right(), p.center().y()),
                                     p.bottomRight(), QPoint(p.center().x(), p.bottom()),
                                     p.bottomLeft(), QPoint(p.left(), p.center().y()),
                                     p.center()};
        for (const QPoint &at : spots) {
            const QPoint onCanvas = canvas->mapFrom(&shell, at);
            const QPointF stored = canvas->mapPoint(QPointF(onCanvas) + QPointF(0.5, 0.5));
            for (Widget_emap_Object *spot : {longName, shortName}) {
                spot->emapObject()->CoordinateX = stored.x();
                spot->emapObject()->CoordinateY = stored.y();
            }
            canvas->updateEditEmapRes();
            // A point under one of the map's controls has its icon beside the control.
            bool underControl = false;
            for (const QRect &b : panelRects(canvas)) {
                const QRect icon = EmapNamePlace::iconPicture(onCanvas);
                underControl = underControl || b.intersects(inWindow(canvas, icon).adjusted(
                                                   -1, -1, 1, 1));
            }
            for (Widget_emap_Object *spot : {longName, shortName}) {
                if (underControl) {
                    const QRect icon = EmapNamePlace::iconPicture(spot->anchor());
                    for (const QRect &b : buttons)
                        QVERIFY(!b.intersects(inWindow(canvas, icon)));
                } else {
                    // The icon stands on its point, whatever the names do.
                    QVERIFY2(qAbs(spot->anchor().x() - onCanvas.x()) <= 1
                             && qAbs(spot->anchor().y() - onCanvas.y()) <= 1,
                         qPrintable(QStringLiteral("zoom %1: icon at %2,%3 for %4,%5")
                                        .arg(step).arg(spot->anchor().x())
                                        .arg(spot->anchor().y()).arg(onCanvas.x())
                                        .arg(onCanvas.y())));
                }
                QCOMPARE(spot->iconArea()->mapTo(canvas, QPoint(20, 20)), spot->anchor());
                if (spot->namesRect().isEmpty() || !spot->isVisible())
                    continue;
                ++laidOut;
                const QRect names = inWindow(spot, spot->namesRect());
                const int past = pastPx(names, picture);
                worstPast = qMax(worstPast, past);
                if (stepAt == 0)
                    worstPastAtOpening = qMax(worstPastAtOpening, past);
                bool under = false;
                for (const QRect &b : buttons)
                    under = under || names.intersects(b);
                underButtons += under ? 1 : 0;
                // The first few say where; the figures below count them all.
                if ((past > 0 || under) && ++told <= 5) {
                    qInfo("zoom %d, icon at %d,%d: names %d,%d %dx%d, picture %d,%d %dx%d, "
                          "%d px past, %s",
                          step, at.x(), at.y(), names.x(), names.y(), names.width(),
                          names.height(), picture.x(), picture.y(), picture.width(),
                          picture.height(), past, under ? "under a button" : "off the buttons");
                }
                // What is drawn fits the rectangle it is drawn in.
                QFont font = spot->font();
                font.setPixelSize(10);
                const QFontMetrics metrics(font);
                QVERIFY(metrics.horizontalAdvance(spot->displayText()) <= names.width());
                QVERIFY(metrics.horizontalAdvance(spot->displayDeviceText()) <= names.width());
            }
        }
    }
    qInfo("window %dx%d, plan %dx%d: %d zoom steps, %d names laid out, at most %d px past the "
          "picture (%d at the zoom it opens at), %d under a button",
          window.width(), window.height(), plan.width(), plan.height(), int(steps.size()),
          laidOut, worstPast, worstPastAtOpening, underButtons);
    QVERIFY(laidOut > int(steps.size()) * 9);
    QCOMPARE(worstPast, 0);
    QCOMPARE(underButtons, 0);
    canvas->closeEmap();
}

void tst_EmapNames::neighboursApartAndIconsOffTheControls_data()
{
    QTest::addColumn<QSize>("window");
    for (const QSize window : {QSize(800, 600), QSize(1366, 768)})
        QTest::addRow("%dx%d", window.width(), window.height()) << window;
}

// A row of hot regions closer together than their names are wide, and one under each of the
// map's controls: every name stays off every other name, every other icon and the controls
// (moved, or cut with the whole name in the tool tip), and no icon lies under a control.
void tst_EmapNames::neighboursApartAndIconsOffTheControls()
{
    QFETCH(QSize, window);
    constexpr int kRow = 8;
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(1600, 1000));
    KVEmap *linked = storedMap(QStringLiteral("linked"), QSize(320, 240));
    QVERIFY(map && linked);
    QMainWindow shell;
    auto *page = new widget_Emap(&shell);
    shell.setCentralWidget(page);
    shell.resize(window);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    page->openMap(int(map->ID));
    KVEditEmapWidget *canvas = page->mapEditor();

    // The controls in the canvas: the overview's drawing area first, then the pan buttons.
    QList<QRect> controls;
    for (const QRect &r : mapButtons(canvas))
        controls << QRect(canvas->mapFrom(&shell, r.topLeft()), r.size());
    const QRect area(canvas->overview()->drawingArea()->mapTo(canvas, QPoint()),
                     canvas->overview()->drawingArea()->size());
    std::stable_sort(controls.begin(), controls.end(), [&area](const QRect &a, const QRect &b) {
        return a == area && b != area;
    });
    const QRect picture = canvas->pictureRect().toAlignedRect() & canvas->rect();
    QList<QPoint> spots;
    for (int i = 0; i < kRow; ++i)
        spots << picture.center() + QPoint((i - kRow / 2) * 45, 0);
    int underControls = 0;
    for (const QRect &c : std::as_const(controls)) {
        if (underControls < 4 && picture.contains(c.center())) {
            spots << c.center();
            ++underControls;
        }
    }
    QVERIFY2(underControls >= 2, qPrintable(QString::number(underControls)));
    QVERIFY(picture.contains(area.center()));
    for (int i = 0; i < spots.size(); ++i) {
        const QPointF stored = canvas->mapPoint(QPointF(spots.at(i)) + QPointF(0.5, 0.5));
        KVEmapObject record;
        record.Type = KVEmapObject::HotRegion;
        record.EmapID = map->ID;
        record.LinkMapID = linked->ID;
        record.Name = QStringLiteral("Corridor camera north %1").arg(i + 1);
        record.CoordinateX = stored.x();
        record.CoordinateY = stored.y();
        KVEmapObjectTable table;
        QVERIFY(table.insert(&record));
    }
    // Opened again with its objects, at the view it was left at.
    canvas->closeEmap();
    page->openMap(int(map->ID));
    QCOMPARE(canvas->objectWidgets().size(), spots.size());
    canvas->updateEditEmapRes();

    QList<QRect> icons;
    QList<QRect> names;
    int shown = 0;
    for (Widget_emap_Object *spot : canvas->objectWidgets()) {
        const QRect icon = EmapNamePlace::iconPicture(spot->anchor());
        icons << icon;
        for (const QRect &c : std::as_const(controls))
            QVERIFY2(!icon.intersects(c), qPrintable(QStringLiteral("icon %1,%2 under a control")
                                                         .arg(icon.x()).arg(icon.y())));
        QVERIFY(canvas->rect().contains(icon));
        const QRect named = spot->namesRect().translated(spot->pos());
        names << named;
        if (named.isEmpty())
            continue;
        ++shown;
        for (const QRect &c : std::as_const(controls))
            QVERIFY(!named.intersects(c));
        // Cut or not, the whole name is the tool tip.
        QFont font = spot->font();
        font.setPixelSize(10);
        QVERIFY(QFontMetrics(font).horizontalAdvance(spot->displayText()) <= named.width());
        QVERIFY(spot->toolTip().contains(spot->emapObject()->Name));
    }
    for (int i = 0; i < names.size(); ++i) {
        for (int j = 0; j < icons.size(); ++j) {
            if (i == j)
                continue;
            QVERIFY2(!names.at(i).intersects(names.at(j)),
                     qPrintable(QStringLiteral("names of %1 and %2 overlap").arg(i).arg(j)));
            QVERIFY2(!names.at(i).intersects(icons.at(j)),
                     qPrintable(QStringLiteral("name of %1 over icon %2").arg(i).arg(j)));
        }
    }
    // Kept apart by moving and cutting, not by leaving the names out.
    QVERIFY2(shown >= kRow, qPrintable(QString::number(shown)));
    canvas->closeEmap();
}

QTEST_MAIN(tst_EmapNames)
#include "tst_emapnames.moc"
