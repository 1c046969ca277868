/*
 * Draws a time ruler with one row of recordings per playback window and turns mouse actions on the
 * rows into seek requests. The visible span is a start minute, a zoom level that fixes the minutes
 * per tick, and a pixel offset left by dragging. leftEdgeSeconds() merges the three; pixelOf() and
 * timeAt() convert from it in opposite directions, so they have to change together or clicks and
 * bars drift apart. The row setters store state and ask for a repaint. In synchronous mode one
 * shared time replaces the times per row, and a seek is sent for window -1.
 */
#include "Widget_Playback_TimeCtrl.h"

#include "RulerLabel.h"
#include "RulerZoom.h"

#include "KvToolButton.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PlaybackCodes.h"
#include "Widget_Playback_TimeCtrl_Popup_Menu.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Minutes between two ticks for each zoom level. Each value divides 1440, so a day is a whole
// number of ticks: 12 at 120 minutes, 288 at 5 minutes.
const int kMinutesPerTick[Widget_Playback_TimeCtrl::Levels] = {120, 60, 30, 15, 10, 5};

int secondsOf(const SdkDateTime &t)
{
    return t.hour * 3600 + t.minute * 60 + t.second;
}

// QTime accepts no hour 24, so the remainders bring the fields into range: 24:00:00 becomes
// 00:00:00 here, while secondsOf() gives 86400 for it.
QTime timeOf(const SdkDateTime &t)
{
    return QTime(t.hour % 24, t.minute % 60, t.second % 60);
}

} // namespace

Widget_Playback_TimeCtrl::Widget_Playback_TimeCtrl(QWidget *parent)
    : QWidget(parent)
{
    m_popup = new Widget_Playback_TimeCtrl_Popup_Menu(this);
    m_rowFont = QFont(QStringLiteral("Arial"), 10, QFont::Normal);

    auto header = [this](const char *icon, int tip, void (Widget_Playback_TimeCtrl::*slot)()) {
        auto *b = new QToolButton(this);
        b->setIcon(QIcon(iconPath(QString::fromLatin1(icon))));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(getText(tip));
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    // The slot names run against the direction: btnNext() moves to earlier times, btnForward() to
    // later ones.
    m_btnEarlier = header("playback-ruler-left", 1141, &Widget_Playback_TimeCtrl::btnNext);
    m_btnLater = header("playback-ruler-right", 1142, &Widget_Playback_TimeCtrl::btnForward);
    m_btnZoomOut = header("playback-ruler-zoomout", 1139, &Widget_Playback_TimeCtrl::btnZoomOut);
    m_btnZoomIn = header("playback-ruler-zoomin", 1140, &Widget_Playback_TimeCtrl::btnZoomIn);
    showZoomLimits();
    // Moves must arrive with no button held too, for the hover time and for m_hoverPos, which the
    // release handler relies on.
    setMouseTracking(true);

    // fill() with a size also resizes, so from here on these lists can be indexed with any row
    // from 0 to Rows - 1.
    m_playTimes.fill(QTime(0, 0, 0), Rows);
    m_playing.fill(false, Rows);
    m_records.resize(Rows);
    m_filters.fill(-1, Rows);
    for (int r = 0; r < Rows; ++r) {
        auto *menu = new KvToolButton(this);
        menu->setIcon(QIcon(iconPath(QStringLiteral("menubutton"))));
        menu->setIconSize(QSize(10, 10));
        connect(menu, &KvToolButton::clicked, this,
                &Widget_Playback_TimeCtrl::popupMenuResponse);
        menu->hide();
        // Appended in row order, because popupMenuResponse() uses the button's index in this list
        // as the row.
        m_menuButtons.append(menu);
    }
    connect(m_popup, &Widget_Playback_TimeCtrl_Popup_Menu::RecTypeChanged, this,
            &Widget_Playback_TimeCtrl::setRectType);
}

Widget_Playback_TimeCtrl::~Widget_Playback_TimeCtrl() = default;

// ---------------------------------------------------------------- rows

void Widget_Playback_TimeCtrl::setPlayTime(int window, int hour, int minute, int second,
                                           bool sync)
{
    // The index is checked before sync is looked at, so even the shared time needs a valid window
    // here. setPlaying() ignores the index when sync is set.
    if (window < 0 || window >= Rows)
        return;
    const QTime t(hour, minute, second);
    if (sync)
        m_syncTime = t;
    else
        m_playTimes[window] = t;
    update();
}

void Widget_Playback_TimeCtrl::setPlaying(int window, bool playing, bool sync)
{
    if (sync)
        m_syncMode = playing;
    else if (window >= 0 && window < Rows)
        m_playing[window] = playing;
    update();
}

// Appends without sorting. mouseReleaseEvent() takes the end of the last entry as the end of the
// row, so recordings have to be added in time order.
void Widget_Playback_TimeCtrl::addRecord(int window, const RulerRecord &record)
{
    if (window < 0 || window >= Rows)
        return;
    m_records[window].append(record);
    update();
}

void Widget_Playback_TimeCtrl::clearRecords(int window)
{
    if (window < 0 || window >= Rows)
        return;
    m_records[window].clear();
    update();
}

// An index outside the rows gives a shared empty list, so readers such as recordCount() need no
// check of their own.
const QList<RulerRecord> &Widget_Playback_TimeCtrl::recordList(int window) const
{
    static const QList<RulerRecord> none;
    return window >= 0 && window < Rows ? m_records.at(window) : none;
}

QList<RulerRecord> &Widget_Playback_TimeCtrl::recordList(int window)
{
    static QList<RulerRecord> none;
    // Emptied on each call, so whatever a caller wrote into the stand-by list for a bad index does
    // not show up for the next one.
    none.clear();
    return window >= 0 && window < Rows ? m_records[window] : none;
}

int Widget_Playback_TimeCtrl::recordCount(int window) const
{
    return int(recordList(window).size());
}

void Widget_Playback_TimeCtrl::setRectType(int index, int type)
{
    if (index < 0 || index >= Rows)
        return;
    m_filters[index] = type;
    update();
}

void Widget_Playback_TimeCtrl::popupMenuResponse(KvToolButton *toolButton)
{
    const int row = int(m_menuButtons.indexOf(toolButton));
    if (row < 0)
        return;
    const QPoint at = QCursor::pos();
    // Puts the bottom of the popup at the cursor. The row and its stored filter are handed over
    // before the popup is shown.
    m_popup->move(at.x(), at.y() - m_popup->height());
    m_popup->preset(row, m_filters.at(row));
    m_popup->show();
}

// ---------------------------------------------------------------- mapping

QTime Widget_Playback_TimeCtrl::startTime() const
{
    return m_start.isNull() ? QTime(0, 0) : m_start;
}

int Widget_Playback_TimeCtrl::startMinutes() const
{
    const QTime s = startTime();
    return s.hour() * 60 + s.minute();
}

double Widget_Playback_TimeCtrl::leftEdgeSeconds() const
{
    // A drag to the right shifts the ticks by m_pixelOffset, so the left edge lies earlier than
    // the start time. With a start of 08:00, 60 minutes per tick, a tick width of 50 and an offset
    // of 25, the edge is 28800 - 1800 = 27000 seconds, or 07:30.
    const double offsetTicks = m_tickWidth > 0 ? double(m_pixelOffset) / m_tickWidth : 0.0;
    return std::trunc(startMinutes() * 60.0 - offsetTicks * m_minutesPerTick * 60.0 + 0.5);
}

int Widget_Playback_TimeCtrl::pixelOf(int secondsOfDay) const
{
    // The result counts from the left end of the time area, without LabelWidth, and is not
    // clipped: times before the span come out negative. With the edge at 08:00, 60 minutes per
    // tick and a tick width of 50, 09:30 gives 50 * 5400 / 3600 = 75.
    const double secondsPerTick = m_minutesPerTick * 60.0;
    return int(std::trunc(m_tickWidth * (secondsOfDay - leftEdgeSeconds()) / secondsPerTick
                          + 0.5));
}

int Widget_Playback_TimeCtrl::xOf(const QTime &time) const
{
    return LabelWidth + pixelOf(QTime(0, 0).secsTo(time));
}

// Inverse of xOf(). Returns false, leaving *time untouched, when x is outside the ticks or the
// ruler has no tick width yet; time may be null if only the check matters.
bool Widget_Playback_TimeCtrl::timeAt(int x, QTime *time) const
{
    if (m_tickWidth <= 0 || x < LabelWidth || x > LabelWidth + Ticks * m_tickWidth - 1)
        return false;
    // 720 is 60 seconds times 12 ticks, so it must follow Ticks if that changes. Multiplying
    // before dividing keeps the precision: 75 pixels in, at 60 minutes per tick and a tick width
    // of 50, is 75 * 60 * 720 / 600 = 5400 seconds.
    const qint64 seconds = qint64(leftEdgeSeconds())
                           + (qint64(x - LabelWidth) * m_minutesPerTick * 720)
                                 / (Ticks * m_tickWidth);
    if (time)
        *time = QTime(0, 0).addSecs(int(seconds % 86400));
    return true;
}

int Widget_Playback_TimeCtrl::rowAt(const QPoint &pos) const
{
    for (int r = 0; r < Rows; ++r) {
        const int top = HeaderHeight + RowHeight * r;
        if (pos.x() >= LabelWidth && pos.x() <= width() - m_rightMargin - 1 && pos.y() >= top
            && pos.y() <= top + RowHeight - 1)
            return r;
    }
    return -1;
}

QStringList Widget_Playback_TimeCtrl::tickLabels() const
{
    QStringList labels;
    // Without an offset the tick on the right edge is visible too and needs a label. In a
    // whole-day span that one is minute 1440, which the remainder by 24 turns into "00:00".
    const int count = m_pixelOffset == 0 ? Ticks + 1 : Ticks;
    for (int i = 0; i < count; ++i) {
        const int m = startMinutes() + i * m_minutesPerTick;
        labels << QString::asprintf("%02d:%02d", (m / 60) % 24, m % 60);
    }
    return labels;
}

// ---------------------------------------------------------------- zoom and span

void Widget_Playback_TimeCtrl::applyZoomLevel()
{
    m_minutesPerTick = kMinutesPerTick[m_level];
    m_ticksPerDay = 1440 / m_minutesPerTick;
    // A new tick length makes the old pixel offset meaningless, so the span starts on a tick
    // again.
    m_pixelOffset = 0;
    const int m = startMinutes();
    // A span that would run past midnight is pushed back to end there. Going to 60 minutes per
    // tick from a start of 20:00 gives 1200 + 720 = 1920, so the start becomes 12:00 with ticks 12
    // to 24.
    if (m + Ticks * m_minutesPerTick > 1440) {
        m_lastTick = m_ticksPerDay;
        m_firstTick = m_ticksPerDay - Ticks;
        const int s = 1440 - Ticks * m_minutesPerTick;
        m_start = QTime(s / 60, s % 60, 0);
    } else {
        m_firstTick = m / m_minutesPerTick;
        m_lastTick = m_firstTick + Ticks;
        // Rounds the start down to a tick so that it agrees with m_firstTick: 07:50 at 15 minutes
        // per tick becomes 07:45, which is tick 31.
        m_start = QTime(m / 60, ((m % 60) / m_minutesPerTick) * m_minutesPerTick, 0);
    }
}

void Widget_Playback_TimeCtrl::showZoomLimits()
{
    // "Zoom in" (the zoom-out icon, by the ruler's own naming) raises the level: finer.
    RulerZoom::showLimits(m_btnZoomOut, m_btnZoomIn, m_level, Levels);
}

// Limits the level to the valid range but takes the start to the minute as given, while
// applyZoomLevel() rounds it to a tick and keeps the span within the day.
void Widget_Playback_TimeCtrl::setSpan(int level, const QTime &start)
{
    m_level = qBound(0, level, Levels - 1);
    m_minutesPerTick = kMinutesPerTick[m_level];
    m_ticksPerDay = 1440 / m_minutesPerTick;
    m_pixelOffset = 0;
    m_start = QTime(start.hour(), start.minute(), 0);
    m_firstTick = startMinutes() / m_minutesPerTick;
    m_lastTick = m_firstTick + Ticks;
    showZoomLimits();
    update();
}

void Widget_Playback_TimeCtrl::btnZoomOut()
{
    if (m_level >= Levels - 1)
        return;
    ++m_level;
    applyZoomLevel();
    showZoomLimits();
    update();
}

void Widget_Playback_TimeCtrl::btnZoomIn()
{
    if (m_level <= 0)
        return;
    --m_level;
    applyZoomLevel();
    showZoomLimits();
    update();
}

void Widget_Playback_TimeCtrl::moveStart(int minutes)
{
    // The sum has to stay within 0 to 1439. Callers check m_firstTick or m_lastTick first, since
    // an invalid QTime counts as null and startTime() would then fall back to midnight.
    const int m = startMinutes() + minutes;
    m_start = QTime(m / 60, m % 60, 0);
}

void Widget_Playback_TimeCtrl::btnNext()
{
    if (m_firstTick <= 0)
        return;
    // The start and both tick numbers move together; the limit checks here and in the drag code
    // look only at the tick numbers.
    moveStart(-m_minutesPerTick);
    --m_firstTick;
    --m_lastTick;
    // Dragging can leave an offset of exactly one tick width; the remainder brings it back below a
    // full tick.
    if (m_tickWidth > 0)
        m_pixelOffset %= m_tickWidth;
    update();
}

void Widget_Playback_TimeCtrl::btnForward()
{
    if (m_lastTick >= m_ticksPerDay)
        return;
    moveStart(m_minutesPerTick);
    ++m_firstTick;
    ++m_lastTick;
    if (m_tickWidth > 0)
        m_pixelOffset %= m_tickWidth;
    update();
}

// ---------------------------------------------------------------- mouse

QRect Widget_Playback_TimeCtrl::headerRect() const
{
    // A QRect made from two corner points includes both, hence the - 1 on the right and bottom.
    return QRect(QPoint(LabelWidth, 0), QPoint(width() - m_rightMargin - 1, HeaderHeight - 1));
}

QRect Widget_Playback_TimeCtrl::rowsRect() const
{
    return QRect(QPoint(LabelWidth, HeaderHeight),
                 QPoint(width() - m_rightMargin - 1, HeaderHeight + RowHeight * Rows - 1));
}

void Widget_Playback_TimeCtrl::setCursorShape(Qt::CursorShape shape)
{
    // Called on every mouse move, so setCursor() runs only when the shape really changes.
    if (m_cursorShape == shape)
        return;
    m_cursorShape = shape;
    setCursor(shape);
}

void Widget_Playback_TimeCtrl::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (headerRect().contains(pos, true)) {
        m_pressedInHeader = true;
    } else if (rowsRect().contains(pos, true)) {
        m_pressedInRows = true;
        // A drag belongs to the row where it began. In synchronous mode the marker spans the rows,
        // so no row is chosen.
        if (!m_syncMode) {
            m_selectedRow = rowAt(pos);
            if (m_selectedRow == -1)
                return;
        }
        m_dragMarker = true;
        m_dragX = pos.x() - LabelWidth;
        update();
    }
}

void Widget_Playback_TimeCtrl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_hoverPos = pos;
    bool keepHover = false;
    if (headerRect().contains(pos)) {
        setCursorShape(Qt::OpenHandCursor);
        // Level 0 already shows the whole day, so there is nothing to scroll.
        if (m_pressedInHeader && m_level != 0 && m_tickWidth > 0) {
            const int dx = pos.x() - m_prevPos.x();
            const int n = m_pixelOffset + dx;
            if (dx > 0) {
                // Dragging right reveals earlier times. With a tick width of 50, an offset of 40
                // and a move of 15, n is 55: the span starts one tick earlier and the offset
                // becomes 5.
                if (n > m_tickWidth && m_firstTick > 0) {
                    moveStart(-m_minutesPerTick);
                    --m_firstTick;
                    --m_lastTick;
                    m_pixelOffset = n % m_tickWidth;
                } else {
                    // At the first tick of the day the offset is held at 0, so the ruler does not
                    // slide past midnight.
                    m_pixelOffset = m_firstTick > 0 ? n : 0;
                }
                keepHover = m_firstTick > 0;
            } else {
                if (n >= 0) {
                    m_pixelOffset = n;
                } else if (m_lastTick < m_ticksPerDay) {
                    moveStart(m_minutesPerTick);
                    ++m_firstTick;
                    ++m_lastTick;
                    // In C++ the remainder of a negative number is negative, so one width is
                    // added. An offset of 10 and a move of -15 give n = -5, which becomes 45 after
                    // the span has moved on by a tick.
                    m_pixelOffset = ((n % m_tickWidth) + m_tickWidth) % m_tickWidth;
                }
                keepHover = m_lastTick < m_ticksPerDay;
            }
        }
    } else if (rowsRect().contains(pos)) {
        setCursorShape(Qt::PointingHandCursor);
        if (m_pressedInRows) {
            m_dragX = pos.x() - LabelWidth;
            // Off its own row the marker disappears but the drag goes on, so it comes back when
            // the cursor does.
            if (!m_syncMode)
                m_dragMarker = rowAt(pos) == m_selectedRow;
        }
    } else {
        setCursorShape(Qt::ArrowCursor);
        // Leaving both areas cancels the drag; coming back with the button still held does not
        // resume it.
        m_pressedInRows = false;
        m_dragMarker = false;
    }
    // While the ruler scrolls, the same time stays under the cursor, so the text is kept. Once an
    // end of the day stops the scroll it is worked out anew.
    if (!keepHover) {
        QTime t;
        m_hoverText = timeAt(pos.x(), &t)
                          ? QString::asprintf("%02d:%02d:%02d", t.hour(), t.minute(), t.second())
                          : QString();
    }
    m_prevPos = pos;
    update();
}

void Widget_Playback_TimeCtrl::mouseReleaseEvent(QMouseEvent *)
{
    QTime t;
    // Works with the position of the last move, not that of the release. A release outside the
    // rows seeks nothing.
    if (m_pressedInRows && rowsRect().contains(m_hoverPos, true)
        && timeAt(m_hoverPos.x(), &t)) {
        if (m_syncMode) {
            // The shared play can be moved to any time before the latest end among the rows, even
            // where some rows have no recording left.
            QTime latest(0, 0, 0);
            for (const QList<RulerRecord> &row : std::as_const(m_records)) {
                if (!row.isEmpty())
                    latest = std::max(latest, timeOf(row.last().segment.end));
            }
            if (t < latest)
                emit SendChangePos(t, -1);
        } else {
            const int row = rowAt(m_hoverPos);
            // The release has to hit the row of the press, at a time before its last recording
            // ends. Gaps between recordings are not ruled out here.
            if (row == m_selectedRow && row >= 0 && !m_records.at(row).isEmpty()
                && t < timeOf(m_records.at(row).last().segment.end))
                emit SendChangePos(t, row);
        }
    }
    setCursorShape(Qt::ArrowCursor);
    m_pressedInHeader = false;
    m_pressedInRows = false;
    m_dragMarker = false;
    update();
}

void Widget_Playback_TimeCtrl::leaveEvent(QEvent *)
{
    m_hoverText.clear();
    update();
}

// ---------------------------------------------------------------- geometry and paint

QList<RulerLabel::TickLabel> Widget_Playback_TimeCtrl::tickLabelBoxes() const
{
    // The header's words stay between the earlier and the later button: the labels at the
    // span's ends ("00:00") move inwards rather than run under a button, and one that would
    // then run into its neighbour is left out.
    const QStringList texts = tickLabels();
    QList<int> xs;
    for (int i = 0; i < texts.size(); ++i)
        xs << LabelWidth + m_pixelOffset + i * m_tickWidth;
    // Has to match the small font in paintEvent(), or the boxes would be measured for other glyphs
    // than those drawn.
    QFont small = font();
    small.setPixelSize(10);
    return RulerLabel::tickLabels(QFontMetrics(small), xs, texts, 12, 21,
                                  m_btnEarlier->geometry().right() + 3,
                                  m_btnLater->geometry().left() - 3);
}

void Widget_Playback_TimeCtrl::resizeEvent(QResizeEvent *)
{
    // Ticks get whole pixels and the right margin takes what is left over: at width 1005, 845 / 12
    // gives ticks of 70 and a margin of 85. Very narrow widgets get a tick width of 0 or less,
    // which timeAt() and the bar painting check for.
    m_tickWidth = (width() - 160) / Ticks;
    m_rightMargin = 80 + (width() - 160) % Ticks;
    m_btnEarlier->setGeometry(48, 5, 20, 20);
    m_btnLater->setGeometry(width() - 72, 5, 20, 20);
    m_btnZoomOut->setGeometry(width() - 48, 5, 20, 20);
    m_btnZoomIn->setGeometry(width() - 24, 5, 20, 20);
    for (int r = 0; r < Rows; ++r)
        m_menuButtons.at(r)->setGeometry(LabelWidth, HeaderHeight + RowHeight * r, 0, RowHeight);
}

void Widget_Playback_TimeCtrl::drawMarker(QPainter &p, int x, int row)
{
    const int top = HeaderHeight + RowHeight * row + 2;
    p.drawLine(x, top, x, top + 21);
    p.drawLine(x - 3, top + 3, x, top);
    p.drawLine(x + 3, top + 3, x, top);
}

void Widget_Playback_TimeCtrl::paintBars(QPainter &p, int row)
{
    int lastRight = 0;
    int lastPriority = 1;
    const int areaRight = Ticks * m_tickWidth;
    const int top = HeaderHeight + RowHeight * row + 2;
    const int bottom = HeaderHeight + RowHeight * row + 23;
    for (const RulerRecord &r : std::as_const(m_records.at(row))) {
        const int priority = PlaybackCodes::barPriority(r.segment.recordType);
        // Uses secondsOf() instead of a QTime, so an end of 24:00:00 stays at 86400 and the bar
        // reaches the end of the day.
        int left = LabelWidth + pixelOf(secondsOf(r.segment.start));
        int right = LabelWidth + std::min(pixelOf(secondsOf(r.segment.end)), areaRight);
        // A recording shorter than one pixel is widened so that it can still be seen.
        if (left == right)
            ++right;
        left = std::max(left, LabelWidth);
        // A bar of lower priority must not cover the one drawn before it. If that one ended at
        // 300, a lower bar from 250 to 400 starts at 300, and one ending at 280 is dropped by the
        // check below. Equal or higher priority paints over it.
        if (left < lastRight && priority < lastPriority)
            left = lastRight;
        if (right > left) {
            QLinearGradient g(0, top, 0, bottom);
            g.setColorAt(0, QColor::fromRgb(r.colour | 0xff000000u));
            g.setColorAt(1, Qt::black);
            p.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), g);
            lastPriority = priority;
            lastRight = right;
        }
    }
}

void Widget_Playback_TimeCtrl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(0, 0, width(), HeaderHeight, Qt::black);
    p.fillRect(0, HeaderHeight, width(), height() - HeaderHeight, QColor(31, 29, 30));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(LabelWidth, HeaderHeight, LabelWidth, height() - 1);

    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    p.setPen(QPen(QColor(114, 114, 114), 2));
    const int roomLeft = m_btnEarlier->geometry().right() + 3;
    const int roomRight = m_btnLater->geometry().left() - 3;
    // Marks are drawn for each tick, including those whose label tickLabelBoxes() leaves out.
    const int ticks = int(tickLabels().size());
    for (int i = 0; i < ticks; ++i) {
        const int x = LabelWidth + m_pixelOffset + i * m_tickWidth;
        p.drawLine(x, 24, x, 30);
    }
    for (const RulerLabel::TickLabel &label : tickLabelBoxes())
        p.drawText(label.box, Qt::AlignCenter, label.text);
    // Between the buttons (a ruler narrower than both keeps the left edge at roomLeft).
    const QRect room(QPoint(roomLeft, 0), QPoint(qMax(roomLeft, roomRight), 0));
    const auto drawKept = [&](const QString &text, int x, int top, int bottom,
                              const QColor &colour) {
        RulerLabel::draw(p, text, x, top, bottom, colour, Qt::black, room);
    };
    if (!m_hoverText.isEmpty())
        drawKept(m_hoverText, m_hoverPos.x(), 12, 21, QColor(255, 0, 0));
    // The middle of the 12 ticks; like the 720 in timeAt(), the 6 depends on Ticks.
    const int mid = LabelWidth + 6 * m_tickWidth;
    QTime centre;
    if (timeAt(mid, &centre)) {
        // Above the ticks' labels, never over the one at the centre.
        QFont big = font();
        big.setPixelSize(11);
        p.setFont(big);
        drawKept(centre.toString(QStringLiteral("HH:mm:ss")), mid, 0, 11, QColor(177, 59, 38));
    }

    p.setFont(m_rowFont);
    for (int r = 0; r < Rows; ++r) {
        const int top = HeaderHeight + RowHeight * r;
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(0, top, width(), top);
        p.setPen(QColor(114, 114, 114));
        p.drawText(QRect(0, top, LabelWidth, RowHeight), Qt::AlignCenter,
                   QStringLiteral("%1 0%2").arg(getText(1143)).arg(r + 1));
    }
    // The bars come before the markers, which would otherwise be hidden beneath them.
    if (m_tickWidth > 0) {
        for (int r = 0; r < Rows; ++r)
            paintBars(p, r);
    }

    const int areaEnd = LabelWidth + Ticks * m_tickWidth - 1;
    if (!m_syncMode) {
        p.setPen(QPen(Qt::white, 1));
        for (int r = 0; r < Rows; ++r) {
            if (!m_playing.at(r))
                continue;
            const int x = xOf(m_playTimes.at(r));
            // A play time outside the visible span gets no marker; the view does not scroll after
            // it.
            if (x >= LabelWidth && x < areaEnd)
                drawMarker(p, x, r);
        }
        // Drawn after the white markers, so the red one being dragged stays on top.
        if (m_dragMarker && m_selectedRow >= 0) {
            p.setPen(QPen(Qt::red, 1));
            drawMarker(p, m_dragX + LabelWidth, m_selectedRow);
        }
    } else {
        // Before a shared time has been set, the line stands at midnight.
        const int x = xOf(m_syncTime.isNull() ? QTime(0, 0) : m_syncTime);
        if (x >= LabelWidth && x < areaEnd) {
            p.setPen(QPen(Qt::white, 1));
            p.drawLine(x, 32, x, height() - 1);
        }
        if (m_dragMarker) {
            p.setPen(QPen(Qt::red, 1));
            p.drawLine(m_dragX + LabelWidth, HeaderHeight, m_dragX + LabelWidth, height() - 1);
        }
    }
}
