/*
 * Stacks the record time bars in a column, hands scale, play times and pointers down to them, and
 * passes their mouse signals up with the bar's current position. All the bars are built, but
 * m_count of them are in use and fit the fixed height. m_bars is indexed by position, so a
 * window's first index must go through m_order. The record lists are borrowed, so after lists are
 * freed renewRecordTimes must run before the bars paint again.
 */
#include "widget_Localplayback_AllBars.h"

#include "KVLocalPlaybackStore.h"
#include "LanguageTable.h"
#include "LocalRecTimeLabel.h"
#include "widget_Localplayback_ProgressBar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
QList<LocalFileSpan *> *spansOf(int window)
{
    KVLocalPlaybackStore *store = KVLocalPlaybackStore::current();
    // Without a current store the bar gets a null list, which paints nothing and counts as 0
    // files.
    return store ? store->fileSpansOfWindow(window) : nullptr;
}
} // namespace

widget_Localplayback_AllBars::widget_Localplayback_AllBars(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(qBound(0, count, int(kBars)))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    for (int i = 0; i < kBars; ++i) {
        auto *b = new widget_Localplayback_ProgressBar(this);
        LocalRecTimeLabel *l = b->timeLabel();
        connect(l, &LocalRecTimeLabel::mouseMove, this, &widget_Localplayback_AllBars::mouseMoveRes);
        connect(l, &LocalRecTimeLabel::SendChangePos, this,
                &widget_Localplayback_AllBars::SendChangePosRes);
        connect(l, &LocalRecTimeLabel::showSynMouseSignal, this,
                &widget_Localplayback_AllBars::ShowSynMousePointer);
        connect(l, &LocalRecTimeLabel::progressBarPress, this,
                &widget_Localplayback_AllBars::progressBarPressRes);
        m_bars[i] = b;
        // Returns at once for positions from m_count on, so those bars start without a list.
        loadRecordTimes(i);
        b->setHighlighted(false);
        b->nameLabel()->setText(getText(1143) + QString::asprintf("%02d", i + 1));
        m_layout->addWidget(b);
        m_order[i] = static_cast<unsigned char>(i);
    }
    // Leaves room for m_count rows; the bars after them fall below the edge.
    setFixedHeight(m_count * widget_Localplayback_ProgressBar::kHeightPx);
    m_layout->addStretch();
}

widget_Localplayback_ProgressBar *widget_Localplayback_AllBars::bar(int position) const
{
    return position >= 0 && position < kBars ? m_bars[position] : nullptr;
}

int widget_Localplayback_AllBars::orderOf(int windowIndex) const
{
    return windowIndex >= 0 && windowIndex < kBars ? m_order[windowIndex] : -1;
}

void widget_Localplayback_AllBars::clearRecordTimes(int position)
{
    if (!valid(position))
        return;
    LocalRecTimeLabel *l = m_bars[position]->timeLabel();
    l->setRecordTimes(nullptr);
    // Hides the pointer but keeps the bar's synchronous mode.
    l->setPlayPointer(false, l->isSynchronous());
}

void widget_Localplayback_AllBars::loadRecordTimes(int position)
{
    if (!valid(position))
        return;
    m_bars[position]->setWindowIndex(position);
    m_bars[position]->timeLabel()->setWindowIndex(position);
    m_bars[position]->timeLabel()->setRecordTimes(spansOf(position));
}

void widget_Localplayback_AllBars::reloadRecordTimes(int position)
{
    if (!valid(position))
        return;
    LocalRecTimeLabel *l = m_bars[position]->timeLabel();
    // Reads by the index the label already holds, where loadRecordTimes first sets it to the
    // position.
    l->setRecordTimes(spansOf(l->windowIndex()));
}

void widget_Localplayback_AllBars::renewRecordTimes()
{
    for (int i = 0; i < m_count; ++i) {
        LocalRecTimeLabel *l = m_bars[i]->timeLabel();
        // The old pointer is compared with null but not followed, as its list may be gone. Bars
        // without a list stay without one.
        if (l->recordTimes())
            l->setRecordTimes(spansOf(l->windowIndex()));
    }
}

void widget_Localplayback_AllBars::swapBars(int first, int second)
{
    if (first < 0 || first >= kBars || second < 0 || second >= kBars)
        return;
    std::swap(m_bars[first], m_bars[second]);
    // After swapBars(0, 3), m_order[0] is 3 and m_order[3] is 0; swapBars(3, 5) then makes
    // m_order[0] 5 and m_order[5] 3. The else keeps an entry just changed from being changed back.
    for (int i = 0; i < kBars; ++i) {
        if (m_order[i] == first)
            m_order[i] = static_cast<unsigned char>(second);
        else if (m_order[i] == second)
            m_order[i] = static_cast<unsigned char>(first);
    }
    // A widget takes one layout at a time, so the old one must go before the new one is made. The
    // bars survive this, as they are children of the widget and not of the layout.
    delete m_layout;
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    for (int i = 0; i < kBars; ++i) {
        m_bars[i]->hide();
        m_layout->addWidget(m_bars[i]);
        m_bars[i]->nameLabel()->setText(QStringLiteral("window%1").arg(i + 1));
        // The tree rebinds the exchanged windows to their new positions, so a bar reads its
        // list by the position it moved to.
        m_bars[i]->setWindowIndex(i);
        m_bars[i]->timeLabel()->setWindowIndex(i);
    }
    m_layout->addStretch();
    for (int i = 0; i < kBars; ++i)
        m_bars[i]->show();
}

void widget_Localplayback_AllBars::highlightBar(int position)
{
    // A position that matches no bar, such as -1, removes the highlight from all of them.
    for (int i = 0; i < kBars; ++i)
        m_bars[i]->setHighlighted(i == position);
}

void widget_Localplayback_AllBars::setPlayTime(int position, const QTime &t)
{
    // In synchronous mode the position is ignored and the bars in use share one time.
    if (m_synchronous) {
        for (int i = 0; i < m_count; ++i)
            m_bars[i]->timeLabel()->setPlayTime(t);
    } else if (valid(position)) {
        m_bars[position]->timeLabel()->setPlayTime(t);
    }
}

int widget_Localplayback_AllBars::recordFileCount(int position) const
{
    if (!valid(position))
        return 0;
    const QList<LocalFileSpan *> *list = m_bars[position]->timeLabel()->recordTimes();
    // Counts list entries, including those the bar leaves out when it paints.
    return list ? int(list->size()) : 0;
}

void widget_Localplayback_AllBars::setPlayPointer(int windowIndex, bool show, bool synchronous)
{
    // Kept even if windowIndex is out of range, since setPlayTime and ShowSynMousePointer go by
    // it.
    m_synchronous = synchronous;
    if (synchronous) {
        for (int i = 0; i < m_count; ++i)
            m_bars[i]->timeLabel()->setPlayPointer(show, true);
    } else if (windowIndex >= 0 && windowIndex < m_count) {
        // Takes a window's first index, unlike setPlayTime, which takes a position; m_order leads
        // to the bar wherever swaps have put it.
        m_bars[m_order[windowIndex]]->timeLabel()->setPlayPointer(show, false);
    }
}

void widget_Localplayback_AllBars::zoomChangeRes(int step, QTime begin)
{
    // Each bar keeps its own copy of the range, so a change must reach all those in use.
    for (int i = 0; i < m_count; ++i)
        m_bars[i]->timeLabel()->setScale(step, begin);
}

void widget_Localplayback_AllBars::rulerWidthChange(int width)
{
    for (int i = 0; i < m_count; ++i)
        m_bars[i]->timeLabel()->setDivisionWidth(width);
}

void widget_Localplayback_AllBars::mouseMoveRes(QTime dt)
{
    emit mouseMoveSignal(dt);
}

int widget_Localplayback_AllBars::positionOfSender() const
{
    // sender() is set while a signal runs a slot of this object; a direct call gives null and the
    // result -1. The label's parent is its progress bar, and the search finds where that bar
    // stands now, after any swaps.
    QObject *label = sender();
    QObject *frame = label ? label->parent() : nullptr;
    for (int i = 0; i < kBars; ++i) {
        if (m_bars[i] == frame)
            return i;
    }
    return -1;
}

// The index sent by the label is dropped in favour of the position found from the sender.
void widget_Localplayback_AllBars::SendChangePosRes(QTime dt, int)
{
    const int p = positionOfSender();
    if (p >= 0)
        emit SendChangePos(dt, p);
}

void widget_Localplayback_AllBars::progressBarPressRes()
{
    const int p = positionOfSender();
    if (p >= 0)
        emit MousePressSignal(p);
}

void widget_Localplayback_AllBars::ShowSynMousePointer(int x, bool show)
{
    if (!m_synchronous)
        return;
    // The bar that sent the signal is set as well; setRedPointer emits nothing, so no loop arises.
    for (int i = 0; i < m_count; ++i)
        m_bars[i]->timeLabel()->setRedPointer(x, show);
}

void widget_Localplayback_AllBars::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Puts each bar in use on its exact row, position 2 at y = 2 * kHeightPx.
    for (int i = 0; i < m_count; ++i)
        m_bars[i]->setGeometry(0, widget_Localplayback_ProgressBar::kHeightPx * i, width(),
                               widget_Localplayback_ProgressBar::kHeightPx);
}
