/*
 * Paints recorded spans as green bars with a play pointer and a red mouse pointer, and reports
 * mouse positions as times. setScale and setDivisionWidth supply the range and the pixel width;
 * until the latter is called m_area is empty and no position counts as inside. A double click
 * starts a drag: it sends a position at once, moves shift the red pointer, and the release sends
 * the final position. In synchronous mode the drag is also signalled, so that other bars can
 * follow it.
 */
#include "LocalRecTimeLabel.h"

#include "LocalPlaybackLog.h"
#include "LocalTimeMath.h"

#include <QDebug>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

LocalRecTimeLabel::LocalRecTimeLabel(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("ProgressBarLable"));
    setMouseTracking(true);
}

QTime LocalRecTimeLabel::timeAtX(int x) const
{
    return LocalTimeMath::timeAtX(scale(), x);
}

int LocalRecTimeLabel::xForTime(const QTime &t) const
{
    return LocalTimeMath::xForTime(scale(), t);
}

QTime LocalRecTimeLabel::drawnEnd(const QTime &start, const QTime &end)
{
    // Without this, a file from 23:50:00 to 00:00:30 would end left of its start and paintEvent
    // would skip it.
    if (start > QTime(0, 1, 3) && end >= QTime(0, 0, 0) && end < QTime(0, 1, 0))
        return QTime(23, 59, 59);
    return end;
}

void LocalRecTimeLabel::setScale(int stepSecs, const QTime &begin)
{
    m_stepSecs = stepSecs;
    m_begin = begin;
    // The pointer's x is cached, so it must be worked out again from the time whenever the scale
    // changes.
    if (m_playTime.isValid())
        m_playX = xForTime(m_playTime);
    update();
}

void LocalRecTimeLabel::setDivisionWidth(int widthPx)
{
    m_divisionPx = widthPx;
    // Both corners are inclusive: divisions of 50 px give x from 3 to 603.
    m_area = QRect(QPoint(kLeftMarginPx, 0), QPoint(kLeftMarginPx + 12 * widthPx, 24));
    if (m_playTime.isValid())
        m_playX = xForTime(m_playTime);
    update();
}

void LocalRecTimeLabel::setPlayPointer(bool show, bool synchronous)
{
    m_showPointer = show;
    m_synchronous = synchronous;
    m_redX = kLeftMarginPx;
    m_playX = kLeftMarginPx;
    // Gives a later setScale a valid time to place the pointer by. Call setPlayTime after this
    // method, since the play position is reset here.
    m_playTime = timeAtX(kLeftMarginPx);
    update();
}

void LocalRecTimeLabel::setPlayTime(const QTime &t)
{
    m_playTime = t;
    m_playX = xForTime(t);
    update();
}

void LocalRecTimeLabel::setRedPointer(int x, bool show)
{
    m_redX = x;
    m_showRed = show;
    update();
}

void LocalRecTimeLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter p(this);
    const int top = 0;
    const int bottom = height() - 1;
    if (m_records) {
        for (const LocalFileSpan *span : std::as_const(*m_records)) {
            if (!span || span->more)
                continue;
            const QTime s = span->start.time();
            const QTime e = drawnEnd(s, span->end.time());
            const int x1 = xForTime(s);
            const int x2 = xForTime(e);
            if (x2 < x1)
                continue;
            // The right edge is inclusive, hence x2 - 1: files that meet at x = 110 touch without
            // overlapping.
            QRect r(QPoint(x1, top + 1), QPoint(x2 - 1, bottom - 1));
            r = r.intersected(m_area);
            // A very short file still gets two pixels. One outside the area stays unseen, because
            // the empty intersection has no height.
            if (r.left() >= r.right())
                r.setRight(r.left() + 1);
            QLinearGradient g(x1, top, x1, bottom);
            g.setColorAt(0, QColor(0, 255, 0));
            g.setColorAt(1, Qt::black);
            p.fillRect(r, g);
        }
    }
    // Returning here leaves out the red pointer as well.
    if (!m_showPointer)
        return;
    p.setPen(QPen(Qt::white, 1));
    if (m_area.contains(QPoint(m_playX, top))) {
        p.drawLine(m_playX, top - 1, m_playX, bottom + 1);
        if (!m_synchronous) {
            p.drawLine(m_playX - 3, top + 3, m_playX, top);
            p.drawLine(m_playX + 3, top + 3, m_playX, top);
        }
    }
    if (m_showRed && m_area.contains(QPoint(m_redX, top))) {
        p.setPen(QPen(Qt::red, 1));
        p.drawLine(m_redX, top, m_redX, bottom);
        if (!m_synchronous) {
            p.drawLine(m_redX - 3, top + 3, m_redX, top);
            p.drawLine(m_redX + 3, top + 3, m_redX, top);
        }
    }
}

void LocalRecTimeLabel::mousePressEvent(QMouseEvent *event)
{
    // A single press starts no drag; m_pressed is set by the double click.
    if (inside(event->position().toPoint()))
        emit progressBarPress();
    update();
}

void LocalRecTimeLabel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (inside(pos))
        emit mouseMove(timeAtX(pos.x()));
    // Stored outside the bar too, as paintEvent checks it against m_area.
    m_redX = pos.x();
    if (m_pressed && m_synchronous)
        emit showSynMouseSignal(pos.x(), m_showRed);
    update();
}

void LocalRecTimeLabel::leaveEvent(QEvent *event)
{
    // No time lies under a mouse that has gone: the ruler stops printing the last one.
    emit mouseMove(QTime());
    QLabel::leaveEvent(event);
}

void LocalRecTimeLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (inside(pos)) {
        m_pressed = true;
        m_showRed = true;
        emit SendChangePos(timeAtX(pos.x()), m_windowIndex);
    }
    update();
}

void LocalRecTimeLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_pressed && inside(pos)) {
        const QTime t = timeAtX(pos.x());
        qCDebug(lcLocalPlayback)
            << QDateTime(QDate::currentDate(), t).toString("yyyy-MM-dd hh:mm:ss");
        emit SendChangePos(t, m_windowIndex);
    }
    // Cleared wherever the button comes up, so a drag that ends outside the bar sends no final
    // position.
    m_pressed = false;
    m_showRed = false;
    if (m_synchronous)
        emit showSynMouseSignal(pos.x(), false);
    update();
}
