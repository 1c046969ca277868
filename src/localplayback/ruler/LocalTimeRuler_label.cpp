/*
 * Draws a zoomable time-of-day ruler and converts between x positions and times. The visible range
 * is a start time plus twelve divisions of m_stepSecs, and resizeEvent sets how many pixels a
 * division takes. Buttons, drags, fits and play times change these fields first and then call
 * rangeChanged, which signals the new range and repaints. The centre time is kept six steps after
 * the start, because a zoom rebuilds the range around it.
 */
#include "LocalTimeRuler_label.h"

#include "LocalPlaybackLog.h"
#include "LocalTimeMath.h"
#include "RulerLabel.h"

#include <QDebug>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// Must run from coarse to fine, since zoomOfStep's scan depends on it; m_zoomIndex is an index
// into it.
const int kStepsSecs[LocalTimeRuler_label::kZoomSteps] = {7200, 3600, 1800, 900, 600, 300};

// One source shared by all rulers, created on first use and empty until setSpanSource is called,
// so it is tested before it is run.
LocalTimeRuler_label::SpanSource &spanSource()
{
    static LocalTimeRuler_label::SpanSource source;
    return source;
}

using LocalTimeMath::nearest;
using LocalTimeMath::secsOf;
} // namespace

int LocalTimeRuler_label::stepOfZoom(int zoomIndex)
{
    return kStepsSecs[qBound(0, zoomIndex, kZoomSteps - 1)];
}

int LocalTimeRuler_label::zoomOfStep(int stepSecs)
{
    int index = 0;
    // Advances while the next step is still at least stepSecs: 1000 passes 3600 and 1800, stops
    // before 900 and gives index 2. Values above 7200 give 0, values below 300 give 5.
    while (index + 1 < kZoomSteps && kStepsSecs[index + 1] >= stepSecs)
        ++index;
    return index;
}

int LocalTimeRuler_label::stepForSpan(const QTime &start, const QTime &end)
{
    // Counts the clock hours touched and ignores minutes: 08:50 to 10:05 gives 10 - 8 + 1 = 3 and
    // a step of 600, while 09:59 to 10:01 gives 2 and 300.
    const int h = end.hour() - start.hour() + 1;
    if (h > 10)
        return 7200;
    if (h > 8)
        return 3600;
    if (h > 6)
        return 1800;
    if (h > 4)
        return 900;
    return h > 2 ? 600 : 300;
}

void LocalTimeRuler_label::setSpanSource(SpanSource source)
{
    spanSource() = std::move(source);
}

LocalTimeRuler_label::LocalTimeRuler_label(QWidget *parent)
    : QLabel(parent)
{
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);
}

LocalTimeMath::Scale LocalTimeRuler_label::scale() const
{
    return {m_beginDateTime, m_stepSecs, m_divisionPx, kLeftMarginPx};
}

QTime LocalTimeRuler_label::timeAtX(int x) const
{
    return LocalTimeMath::timeAtX(scale(), x);
}

int LocalTimeRuler_label::xForTime(const QTime &t) const
{
    return LocalTimeMath::xForTime(scale(), t);
}

int LocalTimeRuler_label::labelX() const
{
    return m_playTime.isValid() ? xForTime(m_playTime) : kLeftMarginPx + 6 * m_divisionPx;
}

// Callers set step, start and centre before this, since directly connected slots run inside the
// emit and may read them back.
void LocalTimeRuler_label::rangeChanged()
{
    // The time under the mouse was the mouse's on the old range; the next move tells the new.
    m_hoverTime = QTime();
    emit ZoomChangeSignal(m_stepSecs, m_beginDateTime);
    update();
}

void LocalTimeRuler_label::ZoomChange()
{
    m_stepSecs = stepOfZoom(m_zoomIndex);
    // The centre stays put and the start follows from it: centre 12:00 with a step of 3600 starts
    // at 06:00.
    m_beginDateTime = m_centreTime.addSecs(-6 * m_stepSecs);
    rangeChanged();
}

void LocalTimeRuler_label::zoomout()
{
    // A higher index is a finer step, so the last index ends the zoom without a signal.
    if (m_zoomIndex == kZoomSteps - 1)
        return;
    ++m_zoomIndex;
    ZoomChange();
}

void LocalTimeRuler_label::zoomin()
{
    if (m_zoomIndex == 0)
        return;
    --m_zoomIndex;
    ZoomChange();
}

// Shows earlier times by one division. The centre moves along, so a later zoom keeps the new
// place. QTime wraps at midnight: from 00:00 a step of 7200 leads to 22:00.
void LocalTimeRuler_label::forward()
{
    m_beginDateTime = m_beginDateTime.addSecs(-m_stepSecs);
    m_centreTime = m_centreTime.addSecs(-m_stepSecs);
    rangeChanged();
}

void LocalTimeRuler_label::back()
{
    m_beginDateTime = m_beginDateTime.addSecs(m_stepSecs);
    m_centreTime = m_centreTime.addSecs(m_stepSecs);
    rangeChanged();
}

void LocalTimeRuler_label::mouseMoveRes(QTime dt)
{
    m_hoverTime = dt;
    update();
}

void LocalTimeRuler_label::showPlayTime(const QTime &t)
{
    // Stored during a drag too, so the label stays current while the scale is left to the mouse.
    m_playTime = t;
    // Shown as the bars show it, so the label and the window's pointer stand together.
    if (t.isValid() && !m_pressed
        && !LocalTimeMath::shows(m_beginDateTime, m_stepSecs, kDivisions, t)) {
        m_beginDateTime = LocalTimeMath::beginToShow(t, m_stepSecs, kDivisions);
        // Derived from the start and not from t, because midnight may have limited the start.
        m_centreTime = m_beginDateTime.addSecs(6 * m_stepSecs);
        rangeChanged();
        return;
    }
    update();
}

void LocalTimeRuler_label::fitToRecords()
{
    QTime start(23, 59, 59);
    QTime end(0, 0, 0);
    if (spanSource())
        spanSource()(&start, &end);
    fitToSpan(start, end);
}

void LocalTimeRuler_label::fitToSpan(const QTime &start, const QTime &end)
{
    // The zoom buttons step on from the step chosen here: one left at an index of its own
    // would make the first zoom in widen the scale.
    m_stepSecs = stepForSpan(start, end);
    m_zoomIndex = zoomOfStep(m_stepSecs);
    m_beginDateTime = start;
    m_centreTime = m_beginDateTime.addSecs(6 * m_stepSecs);
    rangeChanged();
}

void LocalTimeRuler_label::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Integer division keeps the ticks evenly spaced: a width of 640 gives (640 - 36) / 12 = 50,
    // so m_scalePx is 600 and not 604. Very narrow widths give zero or less, which the drag code
    // checks for.
    m_divisionPx = (width() - 2 * kLeftMarginPx) / kDivisions;
    m_scalePx = kDivisions * m_divisionPx;
    emit RulerWidthChange(m_divisionPx);
}

void LocalTimeRuler_label::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button during a left drag must not end it.
    m_pressed = event->button() == Qt::LeftButton || m_pressed;
    QLabel::mousePressEvent(event);
}

void LocalTimeRuler_label::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QLabel::mouseReleaseEvent(event);
}

void LocalTimeRuler_label::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int dx = pos.x() - m_lastMouseX;
    if (m_pressed && m_divisionPx > 0) {
        // Dragging left shows later times: with 50 px divisions and a step of 7200, dx = -10 gives
        // d = 1440, a start 24 minutes later.
        const int d = nearest(-double(dx) / m_divisionPx * m_stepSecs);
        if (dx < 0) {
            m_beginDateTime = m_beginDateTime.addSecs(d);
        } else {
            // Dragging right stops at midnight rather than wrapping to the evening before.
            const QTime t = m_beginDateTime.addSecs(d);
            // A result later than the old start means that midnight was crossed: 00:10 minus 24
            // minutes is 23:46, so the start becomes 00:00.
            m_beginDateTime = t > m_beginDateTime ? QTime(0, 0, 0) : t;
        }
        m_centreTime = m_beginDateTime.addSecs(6 * m_stepSecs);
        qCDebug(lcLocalPlayback) << "m_beginDateTime prim" << m_beginDateTime;
        // Clears the hover time, which is set again below from the new range if the mouse is over
        // the scale.
        rangeChanged();
    }
    m_lastMouseX = pos.x();
    m_lastMouseY = pos.y();
    if (pos.x() >= kLeftMarginPx && pos.x() <= kLeftMarginPx + m_scalePx)
        m_hoverTime = timeAtX(pos.x());
    update();
}

void LocalTimeRuler_label::leaveEvent(QEvent *event)
{
    m_hoverTime = QTime();
    update();
    QLabel::leaveEvent(event);
}

int LocalTimeRuler_label::firstBoundarySecs() const
{
    // With a start of 16:59:35 (61175 s) and a step of 300 the remainder is 275, so the next
    // boundary is 25 s away. The outer modulo turns a full step into 0 when the start is on a
    // boundary.
    const int r = secsOf(m_beginDateTime) % m_stepSecs;
    return (m_stepSecs - r) % m_stepSecs;
}

int LocalTimeRuler_label::firstTickX() const
{
    return int(double(firstBoundarySecs()) / m_stepSecs * m_divisionPx) + kLeftMarginPx;
}

int LocalTimeRuler_label::tickCount() const
{
    // A start on a boundary puts the thirteenth tick exactly at the right end, so it takes a
    // fourteenth to have one past it.
    return secsOf(m_beginDateTime) % m_stepSecs == 0 ? kDivisions + 2 : kDivisions + 1;
}

QList<RulerLabel::TickLabel> LocalTimeRuler_label::tickLabels() const
{
    // The last tick lies past the scale's right end when the scale begins between two ticks,
    // as it does fitted to records that start at 16:59:35: its label is moved in or left out.
    const QTime first = m_beginDateTime.addSecs(firstBoundarySecs());
    QList<int> xs;
    QStringList texts;
    for (int i = 0; i < tickCount(); ++i) {
        xs << firstTickX() + i * m_divisionPx;
        texts << first.addSecs(i * m_stepSecs).toString(QStringLiteral("hh:mm"));
    }
    QFont small = font();
    // Must match the font size paintEvent draws these labels with, or the boxes would not fit
    // their text.
    small.setPixelSize(10);
    const int bottom = height() - 1;
    return RulerLabel::tickLabels(QFontMetrics(small), xs, texts, bottom - 18, bottom - 9, 0,
                                  width() - 1);
}

void LocalTimeRuler_label::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int bottom = height() - 1;
    p.setPen(QPen(QColor(0x727272), 2));
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    for (int i = 0; i < tickCount(); ++i) {
        const int x = firstTickX() + i * m_divisionPx;
        p.drawLine(x, bottom, x, bottom - 6);
    }
    for (const RulerLabel::TickLabel &label : tickLabels())
        p.drawText(label.box, Qt::AlignCenter, label.text);
    // Above the ticks' labels, never over the one at the centre; a label at either end of
    // the scale is moved in whole rather than cut by the ruler's edge.
    font.setPixelSize(11);
    p.setFont(font);
    if (labelTime().isValid())
        RulerLabel::draw(p, labelTime().toString(QStringLiteral("hh:mm:ss")), labelX(), 0,
                         bottom - 19, QColor(0xFF0000), Qt::black, rect());
    if (m_hoverTime.isValid()) {
        // Painted last in the row of the tick labels, so it lies on top where they meet.
        font.setPixelSize(10);
        p.setFont(font);
        RulerLabel::draw(p, m_hoverTime.toString(QStringLiteral("hh:mm:ss")),
                         xForTime(m_hoverTime), bottom - 18, bottom - 9, QColor(0xFF0000),
                         Qt::black, rect());
    }
}
