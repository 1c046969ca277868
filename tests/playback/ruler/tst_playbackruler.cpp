// The time ruler offscreen at the page's width: zoom and span moves, the tick labels, the bars
// as they appear in a grab, the seek requests a click makes, and the record-type popup.
#include "KvCheckBox.h"
#include "KvToolButton.h"
#include "PaintedTexts.h"
#include "PlaybackCodes.h"
#include "Widget_Playback_TimeCtrl.h"
#include "Widget_Playback_TimeCtrl_Popup_Menu.h"

#include <QImage>
#include <QToolButton>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

RulerRecord record(QTime from, QTime to, int type)
{
    RulerRecord r;
    r.colour = PlaybackCodes::barColour(type);
    r.segment.start = PlaybackCodes::sdkDateTime(QDate(2024, 5, 6), from);
    r.segment.end = PlaybackCodes::sdkDateTime(QDate(2024, 5, 6), to);
    r.segment.recordType = type;
    return r;
}

void mouse(QWidget *w, QEvent::Type type, QPoint pos)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void click(QWidget *w, QPoint pos)
{
    mouse(w, QEvent::MouseButtonPress, pos);
    mouse(w, QEvent::MouseMove, pos);
    mouse(w, QEvent::MouseButtonRelease, pos);
}

// The x range of bar pixels in the upper part of a row.
QPair<int, int> barSpan(const QImage &img, int row, int from = 80, int to = -1)
{
    const int y = 30 + 25 * row + 5;
    const QRgb background = qRgb(31, 29, 30);
    int first = -1;
    int last = -1;
    if (to < 0)
        to = img.width() - 1;
    for (int x = from; x <= to; ++x) {
        // The separator at x = 80 is black; a bar's top half never is.
        if (img.pixel(x, y) != background && img.pixel(x, y) != qRgb(0, 0, 0)) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

// The red channel of a row at x: the bar's colour dominates at its top.
int redAt(const QImage &img, int row, int x)
{
    return qRed(img.pixel(x, 30 + 25 * row + 3));
}

} // namespace

class tst_PlaybackRuler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void geometry();
    void zoomRealigns();
    void zoomButtonsShowTheLimits();
    void spanButtonsStopAtTheDayEnds();
    void labels();
    void mapping();
    void barsInAGrab();
    void seekRequests();
    void synchronousSeek();
    void narrowRulerHasNoBarsOrSeek();
    void hoverText();
    void hoverTextCoversTheTickLabel();
    void noTextUnderTheHeaderButtons();
    void tickLabelsLieWholeBetweenTheButtons();
    void headerDragAtLevelZeroDoesNothing();
    void popup();

private:
    std::unique_ptr<Widget_Playback_TimeCtrl> m_ruler;
};

void tst_PlaybackRuler::init()
{
    m_ruler = std::make_unique<Widget_Playback_TimeCtrl>();
    m_ruler->resize(1120, 130);
    m_ruler->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_ruler.get()));
}

void tst_PlaybackRuler::geometry()
{
    QCOMPARE(m_ruler->tickWidth(), 80);
    QCOMPARE(m_ruler->rightMargin(), 80);
    m_ruler->resize(1125, 130);
    QCOMPARE(m_ruler->tickWidth(), 80);
    QCOMPARE(m_ruler->rightMargin(), 85);
    QCOMPARE(m_ruler->laterButton()->x(), 1125 - 72);
    QCOMPARE(m_ruler->earlierButton()->x(), 48);
    for (KvToolButton *b : m_ruler->menuButtons())
        QVERIFY(b->isHidden());
}

void tst_PlaybackRuler::zoomRealigns()
{
    // Level 1 at 13:00 to level 2: 13:00 + 12 x 30 min ends before midnight.
    m_ruler->setSpan(1, QTime(13, 0));
    m_ruler->btnZoomOut();
    QCOMPARE(m_ruler->zoomLevel(), 2);
    QCOMPARE(m_ruler->firstTick(), 26);
    QCOMPARE(m_ruler->lastTick(), 38);
    QCOMPARE(m_ruler->startTime(), QTime(13, 0));
    // Level 2 at 13:30 to level 1: 13:30 + 12 h passes midnight, so 12:00 to 24:00.
    m_ruler->setSpan(2, QTime(13, 30));
    m_ruler->btnZoomIn();
    QCOMPARE(m_ruler->zoomLevel(), 1);
    QCOMPARE(m_ruler->startTime(), QTime(12, 0));
    QCOMPARE(m_ruler->firstTick(), 12);
    QCOMPARE(m_ruler->lastTick(), 24);
    // To level 5 from 23:10: the last hour of the day.
    m_ruler->setSpan(4, QTime(23, 10));
    m_ruler->btnZoomOut();
    QCOMPARE(m_ruler->zoomLevel(), 5);
    QCOMPARE(m_ruler->startTime(), QTime(23, 0));
    QCOMPARE(m_ruler->firstTick(), 276);
    QCOMPARE(m_ruler->lastTick(), 288);
    // Level 3 from 10:50 snaps to the quarter hour.
    m_ruler->setSpan(2, QTime(10, 50));
    m_ruler->btnZoomOut();
    QCOMPARE(m_ruler->startTime(), QTime(10, 45));
    QCOMPARE(m_ruler->firstTick(), 43);
    m_ruler->btnZoomOut();
    m_ruler->btnZoomOut();
    m_ruler->btnZoomOut();
    QCOMPARE(m_ruler->zoomLevel(), 5);
    // Any zoom to level 0 shows the whole day; no level beyond either end.
    for (int i = 0; i < 6; ++i)
        m_ruler->btnZoomIn();
    QCOMPARE(m_ruler->zoomLevel(), 0);
    QCOMPARE(m_ruler->startTime(), QTime(0, 0));
    QCOMPARE(m_ruler->firstTick(), 0);
    QCOMPARE(m_ruler->lastTick(), 12);
}

// As on the local playback ruler: "Zoom in" is disabled at the finest level and "Zoom out" at
// the coarsest, at every level however it was reached, and a press does something exactly
// when its button is enabled.
void tst_PlaybackRuler::zoomButtonsShowTheLimits()
{
    QToolButton *finer = m_ruler->zoomFinerButton();
    QToolButton *coarser = m_ruler->zoomCoarserButton();
    const int last = Widget_Playback_TimeCtrl::Levels - 1;
    const auto limitsShown = [&]() {
        return finer->isEnabled() == (m_ruler->zoomLevel() != last)
               && coarser->isEnabled() == (m_ruler->zoomLevel() != 0);
    };
    QCOMPARE(m_ruler->zoomLevel(), 0);
    QVERIFY(limitsShown());
    for (int level = 0; level <= last; ++level) {
        m_ruler->setSpan(level, QTime(8, 0));
        QVERIFY2(limitsShown(), qPrintable(QString::number(level)));
    }
    for (QToolButton *button : {coarser, finer, coarser}) {
        for (int i = 0; i <= last; ++i) {
            const int level = m_ruler->zoomLevel();
            const bool offered = button->isEnabled();
            button->click();
            QCOMPARE(m_ruler->zoomLevel() != level, offered);
            QVERIFY2(limitsShown(), qPrintable(QString::number(m_ruler->zoomLevel())));
        }
    }
    QCOMPARE(m_ruler->zoomLevel(), 0);
}

void tst_PlaybackRuler::spanButtonsStopAtTheDayEnds()
{
    m_ruler->btnNext();
    QCOMPARE(m_ruler->firstTick(), 0);
    m_ruler->btnForward();
    QCOMPARE(m_ruler->startTime(), QTime(0, 0));
    m_ruler->btnZoomOut();
    m_ruler->btnForward();
    QCOMPARE(m_ruler->startTime(), QTime(1, 0));
    QCOMPARE(m_ruler->firstTick(), 1);
    QCOMPARE(m_ruler->lastTick(), 13);
}

void tst_PlaybackRuler::labels()
{
    QStringList day;
    for (int h = 0; h <= 22; h += 2)
        day << QString::asprintf("%02d:00", h);
    day << QStringLiteral("00:00");
    QCOMPARE(m_ruler->tickLabels(), day);
    m_ruler->btnZoomOut();
    for (int i = 0; i < 12; ++i)
        m_ruler->btnForward();
    QCOMPARE(m_ruler->tickLabels().first(), QStringLiteral("12:00"));
    QCOMPARE(m_ruler->tickLabels().last(), QStringLiteral("00:00"));
}

void tst_PlaybackRuler::mapping()
{
    QTime t;
    QVERIFY(!m_ruler->timeAt(79, &t));
    QVERIFY(m_ruler->timeAt(80, &t));
    QCOMPARE(t, QTime(0, 0));
    QVERIFY(m_ruler->timeAt(80 + 40, &t));
    QCOMPARE(t, QTime(1, 0));
    QVERIFY(m_ruler->timeAt(80 + 960 - 1, &t));
    QVERIFY(!m_ruler->timeAt(80 + 960, &t));
    QCOMPARE(m_ruler->xOf(QTime(12, 0)), 80 + 480);
    // Rounding half up: 45 s at 90 s a pixel is half a pixel.
    QCOMPARE(m_ruler->xOf(QTime(0, 0, 45)), 81);
    QCOMPARE(m_ruler->xOf(QTime(0, 0, 44)), 80);
    QCOMPARE(m_ruler->rowAt(QPoint(100, 30)), 0);
    QCOMPARE(m_ruler->rowAt(QPoint(100, 54)), 0);
    QCOMPARE(m_ruler->rowAt(QPoint(100, 55)), 1);
    QCOMPARE(m_ruler->rowAt(QPoint(79, 40)), -1);
    QCOMPARE(m_ruler->rowAt(QPoint(100, 130)), -1);
}

void tst_PlaybackRuler::barsInAGrab()
{
    // Row 0: one second at 06:00 is two pixels wide.
    m_ruler->addRecord(0, record(QTime(6, 0, 0), QTime(6, 0, 1), 1));
    // Row 1: an alarm bar 02:00-04:00, then a normal bar 03:00-05:00 that starts at its edge.
    m_ruler->addRecord(1, record(QTime(2, 0), QTime(4, 0), 2));
    m_ruler->addRecord(1, record(QTime(3, 0), QTime(5, 0), 1));
    // Row 2: normal 02:00-04:00 and then an alarm bar 03:00-05:00 drawn over it.
    m_ruler->addRecord(2, record(QTime(2, 0), QTime(4, 0), 1));
    m_ruler->addRecord(2, record(QTime(3, 0), QTime(5, 0), 2));
    const QImage img = m_ruler->grab().toImage();
    const auto one = barSpan(img, 0);
    QCOMPARE(one.first, m_ruler->xOf(QTime(6, 0)));
    QCOMPARE(one.second - one.first + 1, 2);

    const int x2 = m_ruler->xOf(QTime(2, 0));
    const int x3 = m_ruler->xOf(QTime(3, 0));
    const int x4 = m_ruler->xOf(QTime(4, 0));
    const int x5 = m_ruler->xOf(QTime(5, 0));
    QCOMPARE(barSpan(img, 1), qMakePair(x2, x5));
    // Row 1 stays red up to 04:00: the normal bar starts at the alarm bar's right edge.
    QVERIFY(redAt(img, 1, x3 + 5) > 200);
    QVERIFY(redAt(img, 1, x4 - 1) > 200);
    QVERIFY(redAt(img, 1, x4 + 2) < 50);
    // Row 2: the alarm bar covers the normal one from 03:00.
    QVERIFY(redAt(img, 2, x3 - 2) < 50);
    QVERIFY(redAt(img, 2, x3 + 2) > 200);

    // 06:00-18:00: a bar from before the span starts at x = 80, one past it ends at the
    // span's last pixel, one wholly outside is not drawn.
    for (int r = 0; r < 4; ++r)
        m_ruler->clearRecords(r);
    m_ruler->setSpan(1, QTime(6, 0));
    m_ruler->addRecord(0, record(QTime(4, 0), QTime(5, 0), 1));
    m_ruler->addRecord(1, record(QTime(5, 0), QTime(7, 0), 1));
    m_ruler->addRecord(2, record(QTime(17, 0), QTime(20, 0), 1));
    const QImage zoomed = m_ruler->grab().toImage();
    QCOMPARE(barSpan(zoomed, 0).first, -1);
    QCOMPARE(barSpan(zoomed, 1), qMakePair(80, m_ruler->xOf(QTime(7, 0))));
    QCOMPARE(barSpan(zoomed, 2), qMakePair(m_ruler->xOf(QTime(17, 0)), 80 + 960));
}

void tst_PlaybackRuler::seekRequests()
{
    QSignalSpy seeks(m_ruler.get(), &Widget_Playback_TimeCtrl::SendChangePos);
    m_ruler->addRecord(1, record(QTime(2, 0), QTime(4, 0), 1));
    const int row1 = 30 + 25 + 10;
    // A gap before the first record is passed on.
    click(m_ruler.get(), QPoint(m_ruler->xOf(QTime(1, 0)), row1));
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.at(0).at(0).toTime(), QTime(1, 0));
    QCOMPARE(seeks.at(0).at(1).toInt(), 1);
    // After the end of the row's last record: nothing.
    click(m_ruler.get(), QPoint(m_ruler->xOf(QTime(5, 0)), row1));
    QCOMPARE(seeks.count(), 1);
    // An empty row: nothing.
    click(m_ruler.get(), QPoint(m_ruler->xOf(QTime(1, 0)), 30 + 10));
    QCOMPARE(seeks.count(), 1);
    // Pressed in one row, released in another: nothing.
    mouse(m_ruler.get(), QEvent::MouseButtonPress, QPoint(m_ruler->xOf(QTime(1, 0)), row1));
    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(m_ruler->xOf(QTime(1, 0)), row1 + 25));
    mouse(m_ruler.get(), QEvent::MouseButtonRelease, QPoint(m_ruler->xOf(QTime(1, 0)), row1 + 25));
    QCOMPARE(seeks.count(), 1);
}

void tst_PlaybackRuler::synchronousSeek()
{
    QSignalSpy seeks(m_ruler.get(), &Widget_Playback_TimeCtrl::SendChangePos);
    m_ruler->setPlaying(0, true, true);
    QVERIFY(m_ruler->isSyncMode());
    // No records anywhere: never a seek.
    click(m_ruler.get(), QPoint(m_ruler->xOf(QTime(1, 0)), 40));
    QCOMPARE(seeks.count(), 0);
    m_ruler->addRecord(0, record(QTime(1, 0), QTime(3, 0), 1));
    m_ruler->addRecord(2, record(QTime(2, 0), QTime(6, 0), 1));
    // Any row, up to the latest end among the rows' last records; window -1.
    click(m_ruler.get(), QPoint(m_ruler->xOf(QTime(5, 0)), 30 + 25 * 3 + 10));
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.at(0).at(1).toInt(), -1);
    click(m_ruler.get(), QPoint(m_ruler->xOf(QTime(7, 0)), 40));
    QCOMPARE(seeks.count(), 1);
    m_ruler->setPlayTime(0, 1, 2, 3, true);
    QCOMPARE(m_ruler->syncTime(), QTime(1, 2, 3));
    m_ruler->setPlayTime(4, 1, 2, 3, false);
    m_ruler->setPlaying(0, false, true);
    QVERIFY(!m_ruler->isSyncMode());
}

void tst_PlaybackRuler::narrowRulerHasNoBarsOrSeek()
{
    QSignalSpy seeks(m_ruler.get(), &Widget_Playback_TimeCtrl::SendChangePos);
    m_ruler->resize(170, 130);
    QVERIFY(m_ruler->tickWidth() <= 0);
    m_ruler->addRecord(0, record(QTime(0, 0), QTime(23, 0), 2));
    const QImage img = m_ruler->grab().toImage();
    QCOMPARE(redAt(img, 0, 85), 31);
    click(m_ruler.get(), QPoint(82, 40));
    QCOMPARE(seeks.count(), 0);
    QTime t;
    QVERIFY(!m_ruler->timeAt(80, &t));
}

// The time under the mouse, on the tick labels' line, covers the label it falls on ("02:00")
// rather than being drawn over it.
void tst_PlaybackRuler::hoverTextCoversTheTickLabel()
{
    const int tickX = m_ruler->xOf(QTime(2, 0));
    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(tickX + 2, 40));
    QVERIFY(!m_ruler->hoverText().isEmpty());
    const QImage img = m_ruler->grab().toImage();
    bool red = false;
    for (int y = 12; y <= 21; ++y) {
        for (int x = tickX - 10; x <= tickX + 12; ++x) {
            const QRgb c = img.pixel(x, y);
            // The tick labels' grey (114, 114, 114), with its smoothing.
            QVERIFY2(!(qAbs(qRed(c) - qGreen(c)) < 20 && qRed(c) > 60),
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            red = red || (qRed(c) > 150 && qGreen(c) < 90);
        }
    }
    QVERIFY(red);
}

// At every width (each remainder the tick width leaves), zoomed in and out, dragged, with the
// mouse at either end of the time area, no word of the header lies under one of its buttons:
// the end labels ("00:00") and the time under the mouse move inwards instead.
void tst_PlaybackRuler::noTextUnderTheHeaderButtons()
{
    QStringList found;
    for (int width = 400; width <= 1940; width += 7) {
        m_ruler->resize(width, 130);
        for (int level : {0, 1, 5}) {
            m_ruler->setSpan(level, level == 0 ? QTime(0, 0) : QTime(11, 0));
            const int areaEnd = 80 + 12 * m_ruler->tickWidth() - 1;
            for (int x : {80, 81, areaEnd - 1, areaEnd}) {
                mouse(m_ruler.get(), QEvent::MouseMove, QPoint(x, 40));
                found << PaintedTexts::underButtons(m_ruler.get());
            }
            if (level != 0) {
                // A drag in the header shows part of the tick interval before the first.
                mouse(m_ruler.get(), QEvent::MouseMove, QPoint(300, 15));
                mouse(m_ruler.get(), QEvent::MouseButtonPress, QPoint(300, 15));
                mouse(m_ruler.get(), QEvent::MouseMove, QPoint(306, 15));
                mouse(m_ruler.get(), QEvent::MouseButtonRelease, QPoint(306, 15));
                QVERIFY(m_ruler->pixelOffset() > 0);
                found << PaintedTexts::underButtons(m_ruler.get());
            }
        }
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("width %1:\n").arg(width)
                                             + found.join(QLatin1Char('\n'))));
    }
}

// At every width, level and start, dragged or not, each tick label is drawn whole between the
// earlier and the later button, over its tick and clear of its neighbours; the header's grey
// words are those labels only; every tick in the room is labelled where ticks have room.
void tst_PlaybackRuler::tickLabelsLieWholeBetweenTheButtons()
{
    QFont small = m_ruler->font();
    small.setPixelSize(10);
    const QFontMetrics metrics(small);
    const int words = metrics.horizontalAdvance(QStringLiteral("00:00"));
    const auto isInk = [](QRgb c) {
        return qRed(c) > 40 && qAbs(qRed(c) - qGreen(c)) < 12 && qAbs(qRed(c) - qBlue(c)) < 12;
    };
    int cases = 0;
    for (int width = 400; width <= 1940; width += 23) {
        m_ruler->resize(width, 130);
        for (int level = 0; level < Widget_Playback_TimeCtrl::Levels; ++level) {
            for (int drag : {0, 6, 40}) {
                m_ruler->setSpan(level, level == 0 ? QTime(0, 0) : QTime(11, 0));
                if (drag != 0 && level != 0) {
                    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(300, 15));
                    mouse(m_ruler.get(), QEvent::MouseButtonPress, QPoint(300, 15));
                    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(300 + drag, 15));
                    mouse(m_ruler.get(), QEvent::MouseButtonRelease, QPoint(300 + drag, 15));
                }
                mouse(m_ruler.get(), QEvent::MouseMove, QPoint(10, 100));
                const QString where = QStringLiteral("width %1 level %2 drag %3")
                                          .arg(width).arg(level).arg(drag);
                const int left = m_ruler->earlierButton()->geometry().right() + 3;
                const int right = m_ruler->laterButton()->geometry().left() - 3;
                const QList<RulerLabel::TickLabel> labels = m_ruler->tickLabelBoxes();
                QRect before;
                for (const RulerLabel::TickLabel &label : labels) {
                    const QString what = where + QLatin1Char(' ') + label.text;
                    QVERIFY2(label.box.left() >= left && label.box.right() <= right,
                             qPrintable(what));
                    QVERIFY2(label.box.width() >= metrics.horizontalAdvance(label.text),
                             qPrintable(what));
                    QVERIFY2(label.box.left() <= label.x && label.x <= label.box.right(),
                             qPrintable(what));
                    QVERIFY2(!before.isValid() || before.right() < label.box.left(),
                             qPrintable(what));
                    before = label.box;
                }
                const QImage img = m_ruler->grab().toImage();
                for (int y = 12; y <= 21; ++y) {
                    for (int x = left; x <= right; ++x) {
                        const bool inBox = std::any_of(
                            labels.begin(), labels.end(),
                            [&](const RulerLabel::TickLabel &l) { return l.box.contains(x, y); });
                        QVERIFY2(!isInk(img.pixel(x, y)) || inBox,
                                 qPrintable(where + QStringLiteral(": ink at %1,%2").arg(x).arg(y)));
                    }
                }
                // Room for a label and half of one its neighbour was moved in by.
                if (m_ruler->tickWidth() > words * 3 / 2 + 6) {
                    for (int i = 0; i < m_ruler->tickLabels().size(); ++i) {
                        const int x = 80 + m_ruler->pixelOffset() + i * m_ruler->tickWidth();
                        if (x - words / 2 - 1 < left || x + words / 2 + 1 > right)
                            continue;
                        QVERIFY2(std::any_of(labels.begin(), labels.end(),
                                             [&](const RulerLabel::TickLabel &l) {
                                                 return l.x == x;
                                             }),
                                 qPrintable(where + QStringLiteral(": none at %1").arg(x)));
                    }
                }
                ++cases;
            }
        }
    }
    QVERIFY(cases > 300);
}

void tst_PlaybackRuler::hoverText()
{
    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(m_ruler->xOf(QTime(12, 0)), 40));
    QCOMPARE(m_ruler->hoverText(), QStringLiteral("12:00:00"));
    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(40, 40));
    QCOMPARE(m_ruler->hoverText(), QString());
    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(1100, 40));
    QCOMPARE(m_ruler->hoverText(), QString());
    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(200, 40));
    QVERIFY(!m_ruler->hoverText().isEmpty());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_ruler.get(), &leave);
    QCOMPARE(m_ruler->hoverText(), QString());
}

void tst_PlaybackRuler::headerDragAtLevelZeroDoesNothing()
{
    mouse(m_ruler.get(), QEvent::MouseButtonPress, QPoint(300, 15));
    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(400, 15));
    QCOMPARE(m_ruler->pixelOffset(), 0);
    mouse(m_ruler.get(), QEvent::MouseButtonRelease, QPoint(400, 15));
    // At level 1 from 06:00 a drag to the right shows earlier times.
    m_ruler->btnZoomOut();
    for (int i = 0; i < 6; ++i)
        m_ruler->btnForward();
    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(300, 15));
    mouse(m_ruler.get(), QEvent::MouseButtonPress, QPoint(300, 15));
    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(330, 15));
    QCOMPARE(m_ruler->pixelOffset(), 30);
    mouse(m_ruler.get(), QEvent::MouseMove, QPoint(400, 15));
    QCOMPARE(m_ruler->startTime(), QTime(5, 0));
    QCOMPARE(m_ruler->pixelOffset(), 20);
    QCOMPARE(m_ruler->tickLabels().size(), 12);
    mouse(m_ruler.get(), QEvent::MouseButtonRelease, QPoint(400, 15));
}

void tst_PlaybackRuler::popup()
{
    Widget_Playback_TimeCtrl_Popup_Menu *menu = m_ruler->popup();
    QSignalSpy types(menu, &Widget_Playback_TimeCtrl_Popup_Menu::RecTypeChanged);
    menu->preset(2, 0);
    QCOMPARE(menu->normalBox()->checkState(), Qt::Checked);
    QCOMPARE(menu->alarmBox()->checkState(), Qt::Unchecked);
    QCOMPARE(menu->allBox()->checkState(), Qt::PartiallyChecked);
    menu->confirm();
    QCOMPARE(types.last().at(0).toInt(), 2);
    QCOMPARE(types.last().at(1).toInt(), 1);
    menu->alarmBox()->setCheckState(Qt::Checked);
    QCOMPARE(menu->allBox()->checkState(), Qt::Checked);
    menu->confirm();
    QCOMPARE(types.last().at(1).toInt(), -1);
    menu->allBox()->setCheckState(Qt::Unchecked);
    QCOMPARE(menu->normalBox()->checkState(), Qt::Unchecked);
    menu->confirm();
    QCOMPARE(types.last().at(1).toInt(), 0);
    QCOMPARE(m_ruler->recordFilter(2), 0);
    menu->preset(1, 2);
    menu->confirm();
    QCOMPARE(types.last().at(1).toInt(), 2);
    QCOMPARE(m_ruler->recordFilter(1), 2);
}

QTEST_MAIN(tst_PlaybackRuler)
#include "tst_playbackruler.moc"
