/*
 * Places two draggable labels over a video surface and keeps one of them running as a clock. A
 * one-second timer and the format setters both end in writeClock, which turns the played time into
 * text. Mouse events on the labels arrive through an event filter, which moves the label during
 * the drag and commits the position on release. Positions set by code clear the moved flags and
 * those set by a drag raise them, so a caller can tell the two apart.
 */
#include "NewNVRLiveVideoWidget.h"

#include "LanguageTable.h"
#include "LiveOsdRules.h"
#include "MediaFileNames.h"
#include "QKVAdapter.h"
#include "ShownTime.h"

#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char *kLabelSheet = "background-color:rgb(100, 100, 100);border:1px solid red;color:white";

} // namespace

NewNVRLiveVideoWidget::NewNVRLiveVideoWidget(QWidget *parent)
    : QWidget(parent)
{
    // The size is fixed before anything else because clampToArea, reached through fitName below,
    // reads width() and height().
    setFixedSize(AreaWidth, AreaHeight);
    m_pSurface = new QWidget(this);
    m_pSurface->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pSurface->setAutoFillBackground(true);
    QPalette palette = m_pSurface->palette();
    // The colours are set for the three groups so the grey stays the same when the window loses
    // focus or the page is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, QColor(100, 100, 100));
        palette.setColor(group, QPalette::WindowText, Qt::black);
    }
    m_pSurface->setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pSurface);

    m_pName = new QLabel(getText(1489), this);
    m_pName->setFixedHeight(20);
    fitName();
    m_pTime = new QLabel(this);
    m_pTime->setFixedSize(120, 20);
    m_pTime->setText(
        ShownTime::text(QDateTime::currentDateTime(), QStringLiteral("MM-dd-yyyy HH:mm:ss")));
    for (QLabel *label : {m_pName, m_pTime}) {
        label->setStyleSheet(QString::fromLatin1(kLabelSheet));
        label->installEventFilter(this);
        label->raise();
    }
    // 120 pixels held the clock in the narrower fonts the page was laid out for; here it widens
    // to the longest clock the formats give, so the seconds are never cut off.
    m_pTime->ensurePolished();
    const int clockWidth =
        m_pTime->fontMetrics().horizontalAdvance(QStringLiteral("00-00-0000 00:00:00 PM")) + 8;
    m_pTime->setFixedSize(qMax(120, clockWidth), 20);
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(TickMs);
    connect(m_pTimer, &QTimer::timeout, this, &NewNVRLiveVideoWidget::RefreshTime);
    m_pTimer->start();
}

void NewNVRLiveVideoWidget::setName(const QString &name)
{
    m_pName->setText(name.isEmpty() ? getText(1489) : name);
    fitName();
}

void NewNVRLiveVideoWidget::fitName()
{
    // As wide as the name (the device's own title is up to 32 bytes), within the picture; a
    // label kept at its first width cut long names.
    m_pName->ensurePolished();
    // A name measuring 400 pixels is cut to 375, and the clamp then puts it at x = 0. A label at x
    // = 300 that grows to 120 wide is pulled back to 255. The moved flag stays as it was, since
    // this is no drag.
    const int wanted = m_pName->fontMetrics().horizontalAdvance(m_pName->text())
                       + m_pName->contentsMargins().left() + m_pName->contentsMargins().right()
                       + 8;
    m_pName->setFixedWidth(qMin(wanted, int(AreaWidth)));
    m_namePos = clampToArea(m_namePos, m_pName->width(), m_pName->height());
    m_pName->move(m_namePos);
}

void NewNVRLiveVideoWidget::writeClock(const QString &format)
{
    if (format.isEmpty())
        return;
    // While nothing plays (the device away) the clock is blank, not the start of 1970.
    m_pTime->setText(ShownTime::text(playedTimeUs(), format));
}

void NewNVRLiveVideoWidget::setDateFormat(int index)
{
    m_dateIndex = index;
    // The text written here uses time format 0; the next tick, at most about a second later,
    // combines both stored indexes.
    writeClock(LiveOsdRules::clockFormat(index, 0));
}

void NewNVRLiveVideoWidget::setTimeFormat(int timeIndex, int dateIndex)
{
    m_timeIndex = timeIndex;
    // dateIndex serves this one text and is not stored; the ticks go on using the index given to
    // setDateFormat.
    writeClock(LiveOsdRules::immediateFormat(dateIndex, timeIndex));
}

QPoint NewNVRLiveVideoWidget::clampToArea(const QPoint &point, int labelWidth,
                                          int labelHeight) const
{
    // A 120 by 20 label asked to go to (300, 290) lands on (255, 280), and (-5, 10) becomes (0,
    // 10). The upper limit is applied last, so a label larger than the area would get a negative
    // coordinate.
    QPoint p(qMax(0, point.x()), qMax(0, point.y()));
    p.setX(qMin(p.x(), width() - labelWidth));
    p.setY(qMin(p.y(), height() - labelHeight));
    return p;
}

void NewNVRLiveVideoWidget::setNamePos(const QPoint &point)
{
    m_namePos = clampToArea(point, m_pName->width(), m_pName->height());
    m_pName->move(m_namePos);
    m_nameMoved = false;
}

void NewNVRLiveVideoWidget::setTimePos(const QPoint &point)
{
    m_timePos = clampToArea(point, m_pTime->width(), m_pTime->height());
    m_pTime->move(m_timePos);
    m_timeMoved = false;
}

void NewNVRLiveVideoWidget::setPlayHandles(void *login, void *preview)
{
    // The handles are stored, not owned. The timer goes on using them, so the caller must replace
    // or null them before they stop being valid.
    m_login = login;
    m_preview = preview;
}

void NewNVRLiveVideoWidget::raiseLabels()
{
    m_pName->raise();
    m_pTime->raise();
}

qint64 NewNVRLiveVideoWidget::playedTimeUs() const
{
    if (!m_login || !m_preview)
        return 0;
    return QKVAdapterGetCurPlayedTime(m_login, kvAdapterObjectId(m_preview), 0, nullptr);
}

void NewNVRLiveVideoWidget::RefreshTime()
{
    writeClock(LiveOsdRules::clockFormat(m_dateIndex, m_timeIndex));
}

bool NewNVRLiveVideoWidget::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (label != m_pName && label != m_pTime)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressPoint = mouse->position().toPoint();
        label->raise();
        m_dragging = true;
        // Starting from the present position makes a click without movement compare equal on
        // release, so no move is reported.
        m_dragPos = label->pos();
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Mouse positions are relative to the label, which follows the cursor, so the press
            // point stays fixed for the whole drag. Pressed at (10, 5) and moved to (14, 5), a
            // label at x = 50 goes to 54.
            const QPoint p = clampToArea(label->pos() + (mouse->position().toPoint()
                                                         - m_pressPoint),
                                         label->width(), label->height());
            label->move(p);
            m_dragPos = p;
            if (m_preview)
                QKVAdapterPlayNSynchroRePaint(m_login, kvAdapterObjectId(m_preview));
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            QPoint &pos = label == m_pName ? m_namePos : m_timePos;
            if (pos != m_dragPos) {
                pos = m_dragPos;
                (label == m_pName ? m_nameMoved : m_timeMoved) = true;
                emit labelMoved();
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
