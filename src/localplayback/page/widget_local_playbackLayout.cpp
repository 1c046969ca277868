// Layouts, pages, maximising and exchanging of the local playback windows.
#include "widget_local_playback.h"

#include "KVLocalPlaybackStore.h"
#include "KVPlayBackVideoScreenLayoutManager.h"
#include "KVVideoScreenLayout.h"
#include "Widget_Local_Playback_Videos.h"
#include "Widget_local_Playback_Video.h"
#include "Widget_local_playback_layoutMenu.h"
#include "widget_Localplayback_timectrl.h"

#include <QGridLayout>
#include <QSet>
#include <QToolButton>

// Reads the grid itself, not m_windows and the layout, so the result is what was last laid out.
// Items come in the order arrangePage added them. Without a grid the list is empty.
QList<Widget_local_Playback_Video *> widget_local_playback::placedWindows() const
{
    QList<Widget_local_Playback_Video *> placed;
    QGridLayout *grid = m_area->grid();
    for (int i = 0; grid && i < grid->count(); ++i) {
        if (auto *w = qobject_cast<Widget_local_Playback_Video *>(grid->itemAt(i)->widget()))
            placed << w;
    }
    return placed;
}

// Seats consecutive windows, from firstWindow on, in the cells of m_currentLayout. menuIndex
// counts only while m_currentLayout is null, so callers that have already set the layout pass -1.
// m_firstWindow is not touched here; the callers keep it.
void widget_local_playback::arrangePage(int menuIndex, int firstWindow, bool rebuild)
{
    KVPlayBackVideoScreenLayoutManager *layouts = KVPlayBackVideoScreenLayoutManager::instance();
    if (menuIndex >= 0 && !m_currentLayout)
        m_currentLayout = layouts->layoutAt(menuIndex);
    QList<QPair<Widget_local_Playback_Video *, KVVideoScreenLayout::Place>> cells;
    if (m_currentLayout) {
        int next = qMax(0, firstWindow);
        for (const KVVideoScreenLayout::Place &place : m_currentLayout->cellPlaces()) {
            // The last page may have fewer windows than cells: with 32 windows, 9 cells and
            // firstWindow 27, windows 27 to 31 are placed and 4 cells stay empty.
            if (next >= m_windows.size())
                break;
            cells.append({m_windows.at(next++), place});
        }
    }
    QGridLayout *grid = m_area->grid();
    if (rebuild) {
        QSet<Widget_local_Playback_Video *> placed;
        for (const auto &c : cells)
            placed.insert(c.first);
        // Windows without a cell must be hidden, since leaving the grid does not make a widget
        // invisible.
        for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
            if (!placed.contains(w))
                w->hide();
        }
        grid = m_area->renewGrid();
    } else {
        // takeAt hands over the layout item, which the caller must delete; the playback window it
        // held lives on and is added again below.
        while (grid->count() > 0)
            delete grid->takeAt(0);
    }
    for (const auto &c : cells)
        grid->addWidget(c.first, c.second.row, c.second.col, c.second.span, c.second.span);
    // A window placed now may have been hidden by an earlier page, so a rebuild shows each placed
    // one again.
    if (rebuild) {
        for (const auto &c : cells)
            c.first->show();
    }
    m_area->update();
}

void widget_local_playback::switchVideoLayout(int index)
{
    if (m_layoutMenu)
        m_layoutMenu->hide();
    KVVideoScreenLayout *chosen = KVPlayBackVideoScreenLayoutManager::instance()->layoutAt(index);
    // A choice applies unless the grid already shows that layout.
    if (index == m_menuIndex && chosen == m_currentLayout)
        return;
    // With the layout cleared, arrangePage looks up the one at index; left set, it would lay out
    // the old one again.
    m_currentLayout = nullptr;
    m_menuIndex = index;
    arrangePage(index, 0, true);
    m_rememberedLayout = m_currentLayout;
    m_firstWindow = 0;
}

void widget_local_playback::layout1Response()
{
    if (!m_layoutMenu || !m_btnLayout)
        return;
    const QPoint corner = m_btnLayout->mapToGlobal(QPoint(0, 0));
    m_layoutMenu->setWindowFlags(Qt::Popup);
    // The rectangle includes both corners: the menu is 126 wide and 91 high, its last row one
    // pixel above the button. setWindowFlags hides a widget, so show has to come after it.
    m_layoutMenu->setGeometry(QRect(corner - QPoint(0, 91), corner + QPoint(125, -1)));
    m_layoutMenu->show();
}

// Toggles between the one-window layout and the remembered one. The window is found through
// sender(), so this works only as a slot called by a window's signal.
void widget_local_playback::mouseDoubleRes()
{
    const int p = positionOf(sender());
    if (p < 0)
        return;
    if (m_currentLayout == m_oneLayout) {
        m_currentLayout = m_rememberedLayout;
        const int n = qMax(1, m_currentLayout->screenCount());
        // Returns to the page that holds the window, not to the first one: with 4 cells and window
        // 6, 4 * (6 / 4) = 4, so windows 4 to 7 show. The qMax above keeps the division from
        // failing on a layout of no cells.
        m_firstWindow = n * (p / n);
        arrangePage(-1, m_firstWindow, true);
        return;
    }
    m_rememberedLayout = m_currentLayout;
    m_currentLayout = m_oneLayout;
    arrangePage(-1, p, true);
    m_firstWindow = p;
}

void widget_local_playback::switchLayoutMaxOrOneRes(QWidget *pWidget)
{
    // The argument is a child of a playback window, so its parent is the one looked up.
    const int p = pWidget ? positionOf(pWidget->parentWidget()) : -1;
    if (p < 0)
        return;
    if (m_currentLayout == m_oneLayout) {
        m_currentLayout = m_rememberedLayout;
        arrangePage(-1, 0, true);
    } else {
        m_currentLayout = m_oneLayout;
        arrangePage(-1, p, true);
    }
}

void widget_local_playback::OnNextScreen()
{
    // One past the last window that has a channel; gaps before it count as used. If that many fit
    // on one page there is nothing to turn.
    int used = 0;
    for (int i = 0; i < m_windows.size(); ++i) {
        if (m_windows.at(i)->channel())
            used = i + 1;
    }
    const int n = m_currentLayout ? m_currentLayout->screenCount() : 0;
    if (used == 0 || n >= used || n <= 0)
        return;
    m_firstWindow += n;
    // Wraps to the first page. With 4 cells and used = 10 the pages start at 0, 4 and 8; the next
    // would be 12, so it becomes 0.
    if (m_firstWindow >= used)
        m_firstWindow = 0;
    arrangePage(-1, m_firstWindow, true);
}

void widget_local_playback::OnPreScreen()
{
    int used = 0;
    for (int i = 0; i < m_windows.size(); ++i) {
        if (m_windows.at(i)->channel())
            used = i + 1;
    }
    const int n = m_currentLayout ? m_currentLayout->screenCount() : 0;
    if (used == 0 || n >= used || n <= 0)
        return;
    m_firstWindow -= n;
    // Wraps to the last page in use: 4 cells and used = 10 give 4 * (9 / 4) = 8. The -1 matters
    // when pages are exactly full: used = 8 gives 4, not an empty page at 8.
    if (m_firstWindow < 0)
        m_firstWindow = n * ((used - 1) / n);
    arrangePage(-1, m_firstWindow, true);
}

void widget_local_playback::switchVideoFrameRes(Widget_local_Playback_Video *source,
                                                Widget_local_Playback_Video *target)
{
    startWaitingWindows();
    const int b = positionOf(source);
    const int d = positionOf(target);
    if (b < 0 || d < 0 || b == d)
        return;
    // A window's index in m_windows is its position, which the store's lists and the time bars use
    // too. All three must be exchanged together, or a window would show another's recordings.
    m_windows[d] = source;
    m_windows[b] = target;
    // Each position takes the list of the window that moved there. Re-pointing by the
    // channels' checked positions would do nothing: a search clears the checks.
    if (KVLocalPlaybackStore *s = KVLocalPlaybackStore::current())
        s->exchangeWindowSlots(b, d);
    arrangePage(-1, m_firstWindow, false);
    m_timeCtrl->swapBars(b, d);
}

void widget_local_playback::FullScreen()
{
    m_area->toggleFullScreen();
}
