// The motion page's live preview, the overlay it draws on the video and the editing of cells
// and areas with the mouse.
#include "MotionPage.h"

#include "ComboBox.h"
#include "MotionOverlay.h"
#include "MotionRecord.h"
#include "PageChannels.h"
#include "RubberWidget.h"

#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>

#include <atomic>

namespace {
// Shared by every motion page in the process. It is atomic, so it can be read without a lock.
std::atomic<bool> s_motionPreviewRunning{false};
} // namespace

bool MotionPage::motionPreviewRunning()
{
    return s_motionPreviewRunning;
}

void MotionPage::clearMotionPreviewRunning()
{
    s_motionPreviewRunning = false;
}

// ---- preview, overlay and area editing

void MotionPage::doPreview()
{
    // A start needs a login handle and a visible video column, and a running preview is left
    // alone. Callers may therefore call this freely and must not assume that a preview runs
    // afterwards.
    if (m_preview.running() || !m_loginHandle || nvrWithoutChannels() || m_videoHidden)
        return;
    // The position in the channel list is translated to a channel first, and a negative result
    // ends the start.
    const int channel = channelOfEntry(m_pChannel->currentIndex());
    if (channel < 0)
        return;
    const PagePreview::Stream stream
        = PagePreview::analyticsStream(m_type, m_hybrid, m_channelStatusTable, channel);
    // The shared flag is raised only after the start has succeeded, so a failed start leaves it
    // unchanged.
    if (m_preview.start(m_loginHandle, channel, stream, &MotionPage::motionDrawCallback))
        s_motionPreviewRunning = true;
}

void MotionPage::stopPreview()
{
    // Without this return, a page whose own preview is stopped would clear the shared flag while
    // another page's preview still runs.
    if (!m_preview.running())
        return;
    m_preview.stop(m_loginHandle);
    s_motionPreviewRunning = false;
}

void MotionPage::startPreviewIfStopped()
{
    if (!m_preview.running())
        doPreview();
}

void MotionPage::repaintPreview()
{
    m_preview.repaint(m_loginHandle);
}

int MotionPage::motionDrawCallback(QPainter *dc, int width, int height, void *user, int left,
                                   int top)
{
    // The untyped pointer must have been made from a QObject pointer. It goes back through that
    // same type because the page has two base classes, and the second cast then finds the page
    // from its QObject part.
    auto *page = static_cast<MotionPage *>(static_cast<QObject *>(user));
    if (!page || !dc)
        return 1;
    // The offsets are stored before drawing because the grid branch of drawOverlay passes them on
    // to the grid layer.
    page->m_left = left;
    page->m_top = top;
    return page->drawOverlay(dc, width, height);
}

int MotionPage::drawOverlay(QPainter *dc, int width, int height)
{
    if (rectangleMode()) {
        MotionOverlay::Areas areas;
        {
            // The inner block releases the area lock before the drag lock is taken below, so the
            // two are never nested.
            QMutexLocker locker(&m_areaLock);
            areas.record = shownRecord();
            areas.used = m_areaUsed;
            areas.selected = m_selected;
            areas.dragging = false;
            // Painting reads the areas under the area lock and the band under the drag lock.
            if (areas.record)
                MotionOverlay::paintAreas(*dc, width, height, areas);
        }
        QMutexLocker locker(&m_dragLock);
        if (m_dragging) {
            MotionOverlay::Areas band;
            band.dragging = true;
            band.start = m_start;
            band.current = m_currentPoint;
            MotionOverlay::paintAreas(*dc, width, height, band);
        }
        return 0;
    }
    m_gridLayer.paint(*dc, width, height, m_left, m_top, m_rows, m_columns,
                      m_pVideo->cellMask());
    return 0;
}

// Every path returns false, so the video widget still receives each mouse event after the page has
// looked at it.
bool MotionPage::eventFilter(QObject *watched, QEvent *event)
{
    // Cells are chosen by the video area itself; here only rectangle areas are edited, so
    // the cell bytes the areas share are never written from a grid channel.
    if (watched != m_pVideo || !rectangleMode())
        return false;
    quint8 *r = shownRecord();
    if (!r)
        return false;
    const int w = m_pVideo->width(), h = m_pVideo->height();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        // The stored rectangles are scaled to widget pixels and tested in slot order, edges
        // included. Where areas overlap, the lowest slot takes the click.
        for (int i = 0; i < 4; ++i) {
            if (r[MotionRecord::kMask + i] != 1)
                continue;
            int a[4];
            MotionOverlay::areaOf(r, i, a);
            const int x = MotionOverlay::toScreen(a[0], w, MotionOverlay::DeviceWidth);
            const int y = MotionOverlay::toScreen(a[1], h, MotionOverlay::DeviceHeight);
            const int aw = MotionOverlay::toScreen(a[2], w, MotionOverlay::DeviceWidth);
            const int ah = MotionOverlay::toScreen(a[3], h, MotionOverlay::DeviceHeight);
            if (p.x() >= x && p.x() <= x + aw && p.y() >= y && p.y() <= y + ah) {
                PageChannels::postModified(this);
                {
                    QMutexLocker locker(&m_areaLock);
                    // The exclusive or flips one area and leaves the others: a click on slot 2
                    // turns a selection of 1 into 5, and a second click turns it back to 1.
                    m_selected ^= quint8(1u << i);
                }
                repaintPreview();
                return false;
            }
        }
        // The value 15 has all four slot bits set, so no new area can be started.
        if (m_areaUsed == 15)
            return false;
        m_dragging = true;
        QMutexLocker locker(&m_dragLock);
        m_start = m_currentPoint = p;
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            return false;
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Jitter below 4 pixels on both axes is ignored: a move of (3, 3) does nothing, while (4,
        // 0) counts.
        if (qAbs(p.x() - m_start.x()) < 4 && qAbs(p.y() - m_start.y()) < 4)
            return false;
        PageChannels::postModified(this);
        {
            QMutexLocker locker(&m_dragLock);
            int x = p.x(), y = p.y();
            // A point dragged outside the picture is pulled back. With a width of 375, an x of -20
            // becomes 0 and 400 becomes 374.
            if (x <= 0)
                x = 0;
            else if (x > w)
                x = w - 1;
            if (y <= 0)
                y = 0;
            else if (y > h)
                y = h - 1;
            m_currentPoint = QPoint(x, y);
        }
        // The release handler creates an area only when this is set, so a plain click on empty
        // picture adds nothing.
        m_moved = true;
        repaintPreview();
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (m_dragging && m_moved) {
            int slot = -1;
            // Takes the lowest free slot: with a used mask of 5, slots 0 and 2 are taken and slot
            // 1 is chosen.
            for (int i = 0; i < 4 && slot < 0; ++i) {
                if (!(m_areaUsed & (1u << i)))
                    slot = i;
            }
            if (slot >= 0) {
                QPoint a, b;
                {
                    QMutexLocker locker(&m_dragLock);
                    a = m_start;
                    b = m_currentPoint;
                }
                // Sorting the corners lets the band be drawn in any direction. From (200, 150) to
                // (50, 40) gives left 50, top 40, width 150 and height 110.
                const int left = qMin(a.x(), b.x()), right = qMax(a.x(), b.x());
                const int top = qMin(a.y(), b.y()), bottom = qMax(a.y(), b.y());
                const int values[4] = {
                    MotionOverlay::toDevice(left, w, MotionOverlay::DeviceWidth),
                    MotionOverlay::toDevice(top, h, MotionOverlay::DeviceHeight),
                    MotionOverlay::toDevice(right - left, w, MotionOverlay::DeviceWidth),
                    MotionOverlay::toDevice(bottom - top, h, MotionOverlay::DeviceHeight)};
                // The rectangle, its switch byte and the used mask change under one lock, so the
                // overlay cannot paint a half-written area.
                QMutexLocker locker(&m_areaLock);
                MotionOverlay::setArea(r, slot, values);
                r[MotionRecord::kMask + slot] = 1;
                m_areaUsed |= quint8(1u << slot);
                markAreaEdited(slot);
            }
        }
        {
            QMutexLocker locker(&m_dragLock);
            m_dragging = false;
        }
        m_moved = false;
        repaintPreview();
        return false;
    }
    default:
        return false;
    }
}

void MotionPage::clearMaskZone()
{
    if (!m_pVideo)
        return;
    if (rectangleMode()) {
        if (quint8 *r = shownRecord()) {
            QMutexLocker locker(&m_areaLock);
            // The range cleared here and the range marked as edited below must stay the same.
            std::memset(r + MotionRecord::kMask, 0, 200);
            m_areaUsed = 0;
            m_selected = 0;
            edits().markEdited(ParamId, channelOfEntry(m_current), {MotionRecord::kMask, 200});
        }
    } else {
        m_pVideo->clearAll();
    }
    repaintPreview();
}

// With rectangles this deletes the selected areas; only on a grid channel does it select every
// cell. With slots 0 to 2 used and slot 1 selected, the used mask goes from 7 to 5.
void MotionPage::selectAllZone()
{
    if (!m_pVideo)
        return;
    if (rectangleMode()) {
        if (quint8 *r = shownRecord()) {
            QMutexLocker locker(&m_areaLock);
            quint8 used = 0;
            for (int i = 0; i < 4; ++i) {
                if (m_selected & (1u << i)) {
                    r[MotionRecord::kMask + i] = 0;
                    std::memset(r + 76 + 8 * i, 0, 8);
                    markAreaEdited(i);
                }
                if (r[MotionRecord::kMask + i] == 1)
                    used |= quint8(1u << i);
            }
            // A selection bit left behind would make the next area drawn in that slot appear
            // already selected.
            m_selected = 0;
            m_areaUsed = used;
        }
    } else {
        m_pVideo->selectAll();
    }
    repaintPreview();
}

void MotionPage::markAreaEdited(int slot)
{
    // The area's switch and its rectangle, drawn or deleted on the shown channel.
    const int channel = channelOfEntry(m_current);
    edits().markEdited(ParamId, channel, {MotionRecord::kMask + slot, 1});
    // Each rectangle takes 8 bytes from offset 76, so slot 3 covers bytes 100 to 107. The offset
    // must match the one cleared in selectAllZone.
    edits().markEdited(ParamId, channel, {76 + 8 * slot, 8});
}

void MotionPage::DragMouseMoveProcess()
{
    repaintPreview();
}
