/*
 * Draws one day of the calendar: a push button whose look comes from a style sheet chosen by
 * state, with a corner triangle painted on top when the day is marked. The calendar sets date,
 * state and mark as it refills its grid.
 */
#include "KvCalendarButton.h"

#include "KvCalendar.h"

#include <QPainter>
#include <QPainterPath>

KvCalendarButton::KvCalendarButton(int index, KvCalendar *owner)
    : QPushButton(owner)
    , m_index(index)
    , m_pOwner(owner)
{
}

void KvCalendarButton::setDate(const QDate &date)
{
    m_date = date;
    setText(QString::number(date.day()));
}

// Does not repaint by itself; the calendar calls update() after it.
void KvCalendarButton::setMarked(bool marked)
{
    m_marked = marked;
}

QString KvCalendarButton::styleSheetFor(int state)
{
    // Gradients run from the bottom edge (stop 0) up to the top edge (stop 1).
    static const QString common = QStringLiteral(
        "QPushButton{border:1px solid rgb(135,135,135);border-radius:4px;%1}"
        "QPushButton:disabled{color:rgb(129,120,137);}%2");
    // The stops at 0.48 and 0.5 lie so close that the shade changes almost at once, which shows as
    // an edge across the middle of the button.
    static const QString normalBg = QStringLiteral(
        "background-color:qlineargradient(spread:pad,x1:0,y1:1,x2:0,y2:0,"
        "stop:0 rgba(179,176,176,255),stop:0.48 rgba(173,170,170,255),"
        "stop:0.5 rgba(191,187,187,255),stop:1 rgba(230,230,230,255));");
    static const QString hover = QStringLiteral(
        "QPushButton:hover{background-color:qlineargradient(spread:pad,x1:0,y1:1,x2:0,y2:0,"
        "stop:0 rgba(211,180,6,255),stop:1 rgba(253,255,65,255));}");
    // The two states for days of the shown month get the hover rule; a selected day and days of
    // other months keep their look under the mouse.
    switch (state) {
    case Weekday:
        return common.arg(normalBg + QStringLiteral("color:black;"), hover);
    case Weekend:
        return common.arg(normalBg + QStringLiteral("color:red;"), hover);
    case Selected:
        return common.arg(QStringLiteral("background-color:qlineargradient(spread:pad,"
                                         "x1:0,y1:1,x2:0,y2:0,stop:0 rgba(113,113,113,255),"
                                         "stop:1 rgba(80,80,80,255));color:black;"),
                          QString());
    case OtherMonth:
        return common.arg(normalBg + QStringLiteral("color:rgb(129,120,137);"), QString());
    default:
        return QString();
    }
}

void KvCalendarButton::setStyleState(int state)
{
    if (state == m_styleState)
        return;
    m_styleState = state;
    setStyleSheet(styleSheetFor(state));
}

void KvCalendarButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!m_marked)
        return;
    const int w = width();
    const int h = height();
    // A third of each side, in the bottom right corner: at 24 x 21 the corners are (24, 21), (16,
    // 21) and (24, 14).
    QPainterPath path;
    path.moveTo(w, h);
    path.lineTo(w - w / 3, h);
    path.lineTo(w, h - h / 3);
    path.lineTo(w, h);
    QPainter p(this);
    const QColor orange(255, 85, 0);
    p.setPen(QPen(orange));
    p.setBrush(QBrush(orange, Qt::SolidPattern));
    p.drawPath(path);
}
