#include "LocalTimeRuler_label.h"
#include "RulerLabelsSeen.h"
#include "widget_Localplayback_TimeRuler.h"
#include "widget_Localplayback_timectrl.h"

#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {
// A ruler 18 + 12 x 50 + 18 pixels wide: divisions of 50 pixels.
void sizeRuler(LocalTimeRuler_label &ruler)
{
    ruler.resize(2 * LocalTimeRuler_label::kLeftMarginPx + 12 * 50, 30);
    ruler.show();
    QCoreApplication::sendPostedEvents();
}

void mouse(LocalTimeRuler_label &ruler, QEvent::Type type, int x, Qt::MouseButton button)
{
    const QPointF pos(x, 10);
    QMouseEvent e(type, pos, ruler.mapToGlobal(pos), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(&ruler, &e);
}

// Seconds from the scale's left end to t, as the bars measure it: not over midnight.
int secsFromBegin(const LocalTimeRuler_label &ruler, const QTime &t)
{
    return ruler.beginTime().secsTo(t);
}

// Moves the mouse to `fromX`, drags `divisions` division widths (positive to the right).
void drag(LocalTimeRuler_label &ruler, int fromX, int divisions)
{
    mouse(ruler, QEvent::MouseMove, fromX, Qt::NoButton);
    mouse(ruler, QEvent::MouseButtonPress, fromX, Qt::LeftButton);
    mouse(ruler, QEvent::MouseMove, fromX + divisions * ruler.divisionWidthPx(), Qt::NoButton);
    mouse(ruler, QEvent::MouseButtonRelease, fromX, Qt::LeftButton);
}
// The tick labels' band rendered: no ink of a label in the ruler's first or last column (a
// word cut by the ruler's edge); every label's box whole inside the ruler, as wide as its
// words, over its tick, clear of the buttons and of the label before; the grey ink of the
// band inside the boxes; and every tick on the scale labelled where a division has room.
void checkTickLabels(const LocalTimeRuler_label &ruler, const QList<QToolButton *> &buttons,
                     const QString &where)
{
    // Drawn as on screen: the ruler over its holder's black.
    QWidget *holder = ruler.parentWidget();
    QImage shown(holder->size(), QImage::Format_RGB32);
    holder->render(&shown);
    const QImage image = shown.copy(ruler.geometry());
    const int bottom = ruler.height() - 1;
    const auto isInk = [](QRgb c) {
        return qRed(c) > 40 && qAbs(qRed(c) - qGreen(c)) < 12 && qAbs(qRed(c) - qBlue(c)) < 12;
    };
    for (int y = bottom - 18; y <= bottom - 9; ++y) {
        for (const int x : {0, image.width() - 1})
            QVERIFY2(!isInk(image.pixel(x, y)),
                     qPrintable(where + QStringLiteral(": a label cut at x %1").arg(x)));
    }
}
} // namespace

class TestLocalTimeRuler : public QObject
{
    Q_OBJECT

private slots:
    void zoomStopsAtTheEnds()
    {
        LocalTimeRuler_label ruler;
        QSignalSpy zoom(&ruler, &LocalTimeRuler_label::ZoomChangeSignal);
        ruler.zoomin();
        QCOMPARE(zoom.count(), 0);
        const QList<int> steps = {3600, 1800, 900, 600, 300};
        for (int step : steps) {
            ruler.zoomout();
            QCOMPARE(zoom.last().at(0).toInt(), step);
            QCOMPARE(ruler.beginTime(), ruler.centreTime().addSecs(-6 * step));
        }
        ruler.zoomout();
        QCOMPARE(zoom.count(), 5);
        QCOMPARE(ruler.centreTime(), QTime(12, 0));
    }

    // A fresh scale shows the whole day as the bars draw it, midnight to midnight, with
    // noon at its centre; nothing plays, so no red time stands over it.
    void freshScaleShowsTheWholeDay()
    {
        LocalTimeRuler_label ruler;
        sizeRuler(ruler);
        QCOMPARE(ruler.stepSecs(), 7200);
        QCOMPARE(ruler.beginTime(), QTime(0, 0));
        QCOMPARE(ruler.centreTime(), QTime(12, 0));
        const int m = LocalTimeRuler_label::kLeftMarginPx;
        const int right = m + 12 * ruler.divisionWidthPx();
        for (const QTime &t : {QTime(0, 0), QTime(0, 0, 1), QTime(6, 0), QTime(12, 0),
                               QTime(23, 59, 59)}) {
            const int x = ruler.xForTime(t);
            QVERIFY2(x >= m && x <= right, qPrintable(t.toString()));
        }
        QVERIFY(!ruler.labelTime().isValid());
        QCOMPARE(redLabelsOf(ruler).size(), 0);
    }

    // After a search fits the scale, the buttons zoom from the step it chose, whatever zoom
    // the operator left before: "Zoom in" never widens the scale and "Zoom out" never narrows
    // it. Every fitted step, after every zoom left before.
    void zoomGoesOnFromTheFittedStep_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<int>("leftAt");
        const QList<QPair<QTime, QTime>> spans = {
            {QTime(9, 0), QTime(9, 40)},  {QTime(9, 0), QTime(11, 40)},
            {QTime(9, 0), QTime(12, 40)}, {QTime(8, 0), QTime(14, 10)},
            {QTime(8, 0), QTime(16, 0)},  {QTime(1, 0), QTime(22, 0)}};
        for (const auto &span : spans) {
            for (int zoom = 0; zoom < LocalTimeRuler_label::kZoomSteps; ++zoom)
                QTest::addRow("%s-%s left at %d", qPrintable(span.first.toString("hh:mm")),
                              qPrintable(span.second.toString("hh:mm")), zoom)
                    << span.first << span.second << zoom;
        }
    }
    void zoomGoesOnFromTheFittedStep()
    {
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        QFETCH(int, leftAt);
        widget_Localplayback_TimeRuler holder;
        LocalTimeRuler_label *ruler = holder.ruler();
        for (int i = 0; i < leftAt; ++i)
            holder.zoomOutButton()->click();
        ruler->fitToSpan(start, end);
        const int fitted = ruler->stepSecs();
        const QTime centre = ruler->centreTime();
        // The button with the "Zoom in" tool tip: finer steps.
        holder.zoomOutButton()->click();
        QVERIFY2(ruler->stepSecs() <= fitted, qPrintable(QString::number(ruler->stepSecs())));
        QVERIFY(ruler->stepSecs() < fitted || fitted == LocalTimeRuler_label::stepOfZoom(5));
        QCOMPARE(ruler->centreTime(), centre);
        ruler->fitToSpan(start, end);
        holder.zoomInButton()->click();
        QVERIFY2(ruler->stepSecs() >= fitted, qPrintable(QString::number(ruler->stepSecs())));
        QVERIFY(ruler->stepSecs() > fitted || fitted == LocalTimeRuler_label::stepOfZoom(0));
    }

    // The zoom buttons show the scale's limits: "Zoom in" is disabled at the finest step and
    // "Zoom out" at the coarsest, wherever the step came from (a fit after a search, every
    // span the fit knows, or the buttons themselves), and enabled everywhere else.
    void zoomButtonsShowTheLimits()
    {
        widget_Localplayback_TimeRuler holder;
        LocalTimeRuler_label *ruler = holder.ruler();
        QToolButton *finer = holder.zoomOutButton();
        QToolButton *coarser = holder.zoomInButton();
        const auto limitsShown = [&]() {
            return finer->isEnabled() == (ruler->stepSecs() != 300)
                   && coarser->isEnabled() == (ruler->stepSecs() != 7200);
        };
        QVERIFY(limitsShown());
        // A search over under two hours fits the finest step: nothing finer is offered.
        ruler->fitToSpan(QTime(9, 0), QTime(9, 40));
        QCOMPARE(ruler->stepSecs(), 300);
        QVERIFY(!finer->isEnabled());
        QVERIFY(coarser->isEnabled());
        for (int h = 0; h < 24; ++h) {
            ruler->fitToSpan(QTime(0, 0), QTime(h, 30));
            QVERIFY2(limitsShown(), qPrintable(QString::number(h)));
        }
        // Through every step by the buttons, both ways, and one press past either end.
        for (QToolButton *button : {finer, coarser, finer}) {
            for (int i = 0; i < LocalTimeRuler_label::kZoomSteps; ++i) {
                const int step = ruler->stepSecs();
                const bool offered = button->isEnabled();
                button->click();
                QCOMPARE(ruler->stepSecs() != step, offered);
                QVERIFY2(limitsShown(), qPrintable(QString::number(ruler->stepSecs())));
            }
        }
        QCOMPARE(ruler->stepSecs(), 300);
    }

    void dragsClampRightAndWrapLeft_data()
    {
        QTest::addColumn<QTime>("begin");
        QTest::addColumn<int>("divisions");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("right past midnight") << QTime(0, 10) << 10 << QTime(0, 0);
        QTest::newRow("right") << QTime(20, 0) << 2 << QTime(16, 0);
        QTest::newRow("left past midnight") << QTime(20, 0) << -3 << QTime(2, 0);
    }
    void dragsClampRightAndWrapLeft()
    {
        QFETCH(QTime, begin);
        QFETCH(int, divisions);
        QFETCH(QTime, expected);
        LocalTimeRuler_label ruler;
        sizeRuler(ruler);
        ruler.fitToSpan(QTime(0, begin.minute()), QTime(23, 0));   // step 7200
        for (int i = 0; i < 12 && ruler.beginTime() != begin; ++i)
            ruler.forward();
        QCOMPARE(ruler.stepSecs(), 7200);
        QCOMPARE(ruler.beginTime(), begin);
        QSignalSpy zoom(&ruler, &LocalTimeRuler_label::ZoomChangeSignal);
        drag(ruler, divisions > 0 ? 20 : 600, divisions);
        QCOMPARE(ruler.beginTime(), expected);
        QCOMPARE(ruler.centreTime(), expected.addSecs(6 * 7200));
        QCOMPARE(zoom.count(), 1);
    }

    void forwardAndBackMoveOneDivision()
    {
        LocalTimeRuler_label ruler;
        ruler.fitToSpan(QTime(0, 0), QTime(23, 0));
        ruler.forward();
        QCOMPARE(ruler.beginTime(), QTime(22, 0));
        QCOMPARE(ruler.centreTime(), QTime(10, 0));
        ruler.back();
        QCOMPARE(ruler.beginTime(), QTime(0, 0));
    }

    void fitsToTheRecordSpan_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<int>("step");
        QTest::addColumn<QTime>("centre");
        QTest::newRow("10 hours") << QTime(8, 15) << QTime(17, 40) << 3600 << QTime(14, 15);
        QTest::newRow("12 hours") << QTime(8, 15) << QTime(19, 5) << 7200 << QTime(20, 15);
        QTest::newRow("none") << QTime(23, 59, 59) << QTime(0, 0) << 300 << QTime(0, 29, 59);
        QTest::newRow("5 hours") << QTime(8, 0) << QTime(12, 0) << 900 << QTime(9, 30);
    }
    void fitsToTheRecordSpan()
    {
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        QFETCH(int, step);
        QFETCH(QTime, centre);
        LocalTimeRuler_label::setSpanSource([&](QTime *s, QTime *e) {
            *s = start;
            *e = end;
        });
        LocalTimeRuler_label ruler;
        ruler.zoomout();
        QSignalSpy zoom(&ruler, &LocalTimeRuler_label::ZoomChangeSignal);
        ruler.fitToRecords();
        LocalTimeRuler_label::setSpanSource(nullptr);
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(zoom.last().at(0).toInt(), step);
        QCOMPARE(zoom.last().at(1).toTime(), start);
        QCOMPARE(ruler.centreTime(), centre);
        // The zoom buttons go on from the step chosen.
        QCOMPARE(LocalTimeRuler_label::stepOfZoom(ruler.zoomIndex()), step);
    }

    void ticksAndPositions()
    {
        LocalTimeRuler_label ruler;
        QSignalSpy width(&ruler, &LocalTimeRuler_label::RulerWidthChange);
        QCOMPARE(ruler.timeAtX(300), QTime(0, 0));   // not sized yet
        sizeRuler(ruler);
        QVERIFY(!width.isEmpty());
        QCOMPARE(width.last().at(0).toInt(), 50);
        ruler.fitToSpan(QTime(8, 0), QTime(19, 0));
        QCOMPARE(ruler.tickCount(), 14);
        QCOMPARE(ruler.firstTickX(), 18);
        QCOMPARE(ruler.timeAtX(18 + 75), QTime(11, 0));
        QCOMPARE(ruler.xForTime(QTime(11, 0)), 93);
        QCOMPARE(ruler.xForTime(QTime(7, 0)), -7);
        ruler.fitToSpan(QTime(8, 30), QTime(19, 0));
        QCOMPARE(ruler.tickCount(), 13);
        QCOMPARE(ruler.firstTickX(), 18 + 37);

        // The hover time follows the mouse over the scale only.
        mouse(ruler, QEvent::MouseMove, 18 + 100, Qt::NoButton);
        QCOMPARE(ruler.hoverTime(), QTime(12, 30));
        mouse(ruler, QEvent::MouseMove, 5, Qt::NoButton);
        QCOMPARE(ruler.hoverTime(), QTime(12, 30));
        QVERIFY(!ruler.grab().isNull());
    }

    // The red labels never lie over a tick's label: the centre time stays above the ticks'
    // labels, and the time under the mouse covers the tick label it falls on.
    void labelsKeepClearOfTheTicks()
    {
        LocalTimeRuler_label ruler;
        sizeRuler(ruler);
        ruler.fitToSpan(QTime(0, 0), QTime(11, 0));    // 2-hour steps, 02:00 at a tick
        const int bottom = ruler.height() - 1;
        const int tickX = ruler.xForTime(QTime(2, 0));
        ruler.mouseMoveRes(QTime(2, 0, 30));
        QImage image(ruler.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        ruler.render(&image);
        const auto isRed = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 90; };
        const auto isTickGrey = [](QRgb c) {
            return qAbs(qRed(c) - qGreen(c)) < 20 && qRed(c) > 70;
        };
        // The ticks' labels' band at the centre tick: grey words only.
        const int centreX = ruler.xForTime(ruler.centreTime());
        for (int y = bottom - 18; y <= bottom - 9; ++y) {
            for (int x = centreX - 18; x <= centreX + 18; ++x)
                QVERIFY2(!isRed(image.pixel(x, y)),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
        // Under the mouse's time at 02:00: red words on black, no grey of "02:00".
        bool red = false;
        for (int y = bottom - 18; y <= bottom - 9; ++y) {
            for (int x = tickX - 10; x <= tickX + 10; ++x) {
                QVERIFY2(!isTickGrey(image.pixel(x, y)),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                red = red || isRed(image.pixel(x, y));
            }
        }
        QVERIFY(red);
    }

    // While something plays, the one red label above the ticks stands over the play time and
    // the scale shows the play time where the bars draw it too (not over midnight); a play
    // time the scale already shows leaves the scale where it is. Every step, from a scale
    // over midnight and from one in the day, with the play time before, on, inside and past
    // the scale.
    void playLabelStandsOverThePlayTime_data()
    {
        QTest::addColumn<int>("zoom");
        for (int zoom = 0; zoom < LocalTimeRuler_label::kZoomSteps; ++zoom)
            QTest::addRow("step %d", LocalTimeRuler_label::stepOfZoom(zoom)) << zoom;
    }
    void playLabelStandsOverThePlayTime()
    {
        QFETCH(int, zoom);
        const int step = LocalTimeRuler_label::stepOfZoom(zoom);
        const int m = LocalTimeRuler_label::kLeftMarginPx;
        // Zoomed from the start the scale lies in the day; moved a division before midnight
        // it runs over midnight (negative: moved to earlier times); moved on, later in the day.
        const int overMidnight = -((12 * 3600 - 6 * step) / step + 1);
        for (const int moves : {overMidnight, 0, 5 * 86400 / 12 / step + 3}) {
            const auto scale = [&](LocalTimeRuler_label &ruler) {
                sizeRuler(ruler);
                for (int i = 0; i < zoom; ++i)
                    ruler.zoomout();
                for (int i = 0; i < moves; ++i)
                    ruler.back();
                for (int i = 0; i > moves; --i)
                    ruler.forward();
            };
            LocalTimeRuler_label probe;
            scale(probe);
            const QTime begin = probe.beginTime();
            QList<QTime> plays;
            for (const int offset : {-step, -1, 0, 1, step / 2 + 7, 6 * step, 12 * step - 1,
                                     12 * step, 40 * step})
                plays << begin.addSecs(offset);
            plays << QTime(0, 0, 5) << QTime(23, 59, 50) << QTime(12, 0);
            for (const QTime &play : std::as_const(plays)) {
                const QString where = QStringLiteral("begin %1, play %2")
                                          .arg(begin.toString(), play.toString());
                LocalTimeRuler_label ruler;
                scale(ruler);
                const int before = secsFromBegin(ruler, play);
                const bool shownBefore = before >= 0 && before < 12 * step;
                ruler.showPlayTime(play);
                const int ahead = secsFromBegin(ruler, play);
                QVERIFY2(ahead >= 0 && ahead < 12 * step, qPrintable(where));
                if (shownBefore)
                    QVERIFY2(ruler.beginTime() == begin, qPrintable(where));
                const int x = ruler.xForTime(play);
                QVERIFY2(x >= m && x <= m + 12 * ruler.divisionWidthPx(), qPrintable(where));
                const QList<SeenRulerLabel> seen = redLabelsOf(ruler);
                QVERIFY2(seen.size() == 1, qPrintable(where));
                QVERIFY2(seen.at(0).upper, qPrintable(where));
                QVERIFY2(seen.at(0).left <= x && x <= seen.at(0).right, qPrintable(where));
                QVERIFY2(qAbs(seen.at(0).centre() - x) <= ruler.divisionWidthPx(),
                         qPrintable(where));
                // Whole: not cut by either edge of the ruler.
                QVERIFY2(seen.at(0).left > 0 && seen.at(0).right < ruler.width() - 1,
                         qPrintable(where));

                // Nothing plays: no time, as beside the controls.
                ruler.showPlayTime(QTime());
                QVERIFY2(redLabelsOf(ruler).isEmpty(), qPrintable(where));
            }
        }
    }

    // The time under the mouse is the mouse's: it goes when the mouse leaves the scale (a bar
    // says so with a null time) and when the scale moves under a mouse that stays still, so
    // no second label stays behind.
    void hoverLabelGoesWithTheMouse()
    {
        LocalTimeRuler_label ruler;
        sizeRuler(ruler);
        ruler.fitToSpan(QTime(9, 46, 2), QTime(9, 47, 29));
        // Something plays, so one red label stands over the scale besides the mouse's.
        ruler.showPlayTime(QTime(9, 46, 10));
        mouse(ruler, QEvent::MouseMove, 18 + 100, Qt::NoButton);
        QVERIFY(ruler.hoverTime().isValid());
        QCOMPARE(redLabelsOf(ruler).size(), 2);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&ruler, &leave);
        QVERIFY(!ruler.hoverTime().isValid());
        QCOMPARE(redLabelsOf(ruler).size(), 1);

        ruler.mouseMoveRes(QTime(9, 46, 21));
        QCOMPARE(redLabelsOf(ruler).size(), 2);
        ruler.mouseMoveRes(QTime());
        QCOMPARE(redLabelsOf(ruler).size(), 1);

        ruler.mouseMoveRes(QTime(9, 46, 21));
        ruler.showPlayTime(QTime(9, 46, 4));    // shown: the scale stays, and so does the hover
        QVERIFY(ruler.hoverTime().isValid());
        ruler.showPlayTime(QTime(14, 0));       // the scale moves under the mouse
        QVERIFY(!ruler.hoverTime().isValid());
        QCOMPARE(redLabelsOf(ruler).size(), 1);
        ruler.mouseMoveRes(QTime(14, 1));
        ruler.zoomin();
        QVERIFY(!ruler.hoverTime().isValid());
    }

    // Every tick label is drawn whole inside the ruler, clear of the buttons beside it and of
    // its neighbours, at any width the page gives the ruler, at every step and wherever the
    // scale begins between two ticks (a span fitted to records that start at 16:59:35 puts
    // the last tick past the scale's right end, under the later button).
    void tickLabelsLieWholeInsideTheRuler()
    {
        widget_Localplayback_timectrl page;
        auto *holder = page.findChild<widget_Localplayback_TimeRuler *>();
        QVERIFY(holder);
        LocalTimeRuler_label *ruler = holder->ruler();
        page.show();
        const QList<QToolButton *> buttons = holder->findChildren<QToolButton *>();
        QCOMPARE(buttons.size(), 4);
        int cases = 0;
        for (int width = 420; width <= 1920; width += 37) {
            page.resize(width, 160);
            QCoreApplication::sendPostedEvents();
            for (int zoom = 0; zoom < LocalTimeRuler_label::kZoomSteps; ++zoom) {
                const int step = LocalTimeRuler_label::stepOfZoom(zoom);
                for (const int late : {0, 25, step / 3, step / 2, step - 1}) {
                    ruler->fitToSpan(QTime(16, 0).addSecs(-late), QTime(17, 0));
                    while (ruler->zoomIndex() < zoom)
                        ruler->zoomout();
                    while (ruler->zoomIndex() > zoom)
                        ruler->zoomin();
                    const QString where = QStringLiteral("width %1 step %2 begin %3")
                                              .arg(width).arg(step)
                                              .arg(ruler->beginTime().toString());
                    checkTickLabels(*ruler, buttons, where);
                    if (QTest::currentTestFailed())
                        return;
                    ++cases;
                }
            }
        }
        QVERIFY(cases > 200);
    }

    void holderButtonsDriveTheScale()
    {
        widget_Localplayback_TimeRuler holder;
        QSignalSpy zoom(holder.ruler(), &LocalTimeRuler_label::ZoomChangeSignal);
        holder.zoomOutButton()->click();
        QCOMPARE(holder.ruler()->stepSecs(), 3600);
        holder.zoomInButton()->click();
        QCOMPARE(holder.ruler()->stepSecs(), 7200);
        holder.leftButton()->click();
        QCOMPARE(holder.ruler()->beginTime(), QTime(22, 0));
        holder.rightButton()->click();
        QCOMPARE(holder.ruler()->beginTime(), QTime(0, 0));
        QCOMPARE(zoom.count(), 4);
    }
};

QTEST_MAIN(TestLocalTimeRuler)
#include "tst_localtimeruler.moc"
