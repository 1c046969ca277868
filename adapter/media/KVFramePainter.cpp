/*
 * Hands decoded pictures from decoder threads to a widget's paint event. A decoder thread asks
 * layoutFor() how to scale, then present() stores the picture and puts the painter in the repaint
 * queue; pictureArrived() asks the widget to update, and the event filter answers the paint event
 * with paint(). Just the newest picture is kept, so a slow GUI thread skips pictures instead of
 * piling them up. m_mutex guards the picture, window size and view, m_drawMutex the draw callback;
 * the OSD slots have no lock and belong to the GUI thread.
 */
#include "KVFramePainter.h"
#include "KVRepaintQueue.h"

#include <QEvent>
#include <QPainter>

KVFramePainter::KVFramePainter(QWidget* widget) : m_widget(widget)
{
    if (widget) {
        // Kept as a copy because layoutFor() runs on decoder threads, which must not ask the
        // widget.
        m_windowSize = widget->size();
        widget->installEventFilter(this);
        m_repaints = KVRepaintQueue::forCurrentThread();
    }
}

KVFramePainter::~KVFramePainter()
{
    if (m_repaints)
        m_repaints->remove(this);
    if (m_widget) {
        m_widget->removeEventFilter(this);
        // The widget paints itself again, perhaps not all of it.
        if (m_madeOpaque)
            m_widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
        m_widget->update();
    }
}

KVFrameGeometry KVFramePainter::layoutFor(const QSize& picture) const
{
    QMutexLocker lock(&m_mutex);
    KVFrameGeometry::View view = m_view;
    if (m_ptz)
        m_ptz->current(&view.ptzCentre, &view.ptzZoom);
    return KVFrameGeometry::compute(picture, m_windowSize, view);
}

void KVFramePainter::present(const QImage& image, const QRect& target, qint64 frameUs)
{
    {
        QMutexLocker lock(&m_mutex);
        // The picture replaced here was never shown: two presents before one paint count one
        // dropped and one painted.
        if (m_unpainted)
            ++m_dropped;
        m_image = image;
        m_target = target;
        m_imageUs = frameUs;
        m_unpainted = true;
    }
    // In the queue once at a time; a deleted painter leaves it.
    if (m_repaints && !m_updatePending.exchange(true))
        m_repaints->add(this);
}

void KVFramePainter::pictureArrived()
{
    // Cleared before the update, so a picture presented from here on queues the painter again
    // instead of missing its repaint.
    m_updatePending = false;
    if (m_widget) {
        markOpaque();
        m_widget->update();
    }
}

void KVFramePainter::setKeepAspect(bool keep)
{
    QMutexLocker lock(&m_mutex);
    m_view.keepAspect = keep;
}

void KVFramePainter::setViewArea(const QRect& area, const QSize& size)
{
    QMutexLocker lock(&m_mutex);
    m_view.area = area;
    m_view.areaSize = size;
}

void KVFramePainter::setPtz(const std::shared_ptr<KVPtzView>& ptz)
{
    QMutexLocker lock(&m_mutex);
    m_ptz = ptz;
}

void KVFramePainter::setOsd(int slot, const OsdTextRecord& text)
{
    if (slot < 0 || slot > 6)
        return;
    m_osd[slot] = text;
    m_osdUsed[slot] = true;
    repaint();
}

void KVFramePainter::removeOsd(int slot)
{
    if (slot < 0 || slot > 6)
        return;
    m_osdUsed[slot] = false;
    repaint();
}

bool KVFramePainter::hasOsd(int slot) const
{
    return slot >= 0 && slot <= 6 && m_osdUsed[slot];
}

void KVFramePainter::setDrawFun(DrawFun fun, void* user)
{
    QMutexLocker lock(&m_drawMutex);
    m_drawFun = fun;
    m_drawUser = user;
}

KVFramePainter::DrawFun KVFramePainter::drawFun() const
{
    QMutexLocker lock(&m_drawMutex);
    return m_drawFun;
}

void KVFramePainter::markOpaque()
{
    // Every paint with a picture fills all of the widget (black beside a picture that keeps
    // its aspect), so the parent's background under it would only be painted over.
    if (m_madeOpaque || m_widget->testAttribute(Qt::WA_OpaquePaintEvent))
        return;
    m_widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
    // Remembered only when set here, so the destructor leaves a widget that was already opaque as
    // it was.
    m_madeOpaque = true;
}

bool KVFramePainter::repaint()
{
    if (!m_widget)
        return false;
    // A repaint asked from inside the widget's own paint would loop.
    if (!m_inPaint)
        m_widget->update();
    return true;
}

bool KVFramePainter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget)
        return false;
    if (event->type() == QEvent::Resize) {
        QMutexLocker lock(&m_mutex);
        m_windowSize = m_widget->size();
    } else if (event->type() == QEvent::Paint) {
        QMutexLocker lock(&m_mutex);
        const bool hasImage = !m_image.isNull();
        // paint() takes the same non-recursive mutex, so it must be let go first.
        lock.unlock();
        if (hasImage) {
            paint();
            // Keeps the event from the widget, whose own painting would otherwise cover the
            // picture.
            return true;
        }
    }
    return false;
}

void KVFramePainter::paint()
{
    QImage image;
    QRect target;
    bool fresh = false;
    qint64 frameUs = 0;
    {
        // Copied out so that present() does not wait for the drawing; QImage shares its pixels, so
        // the copy is cheap.
        QMutexLocker lock(&m_mutex);
        image = m_image;
        target = m_target;
        frameUs = m_imageUs;
        fresh = m_unpainted;
        m_unpainted = false;
    }
    m_inPaint = true;
    QWidget* w = m_widget;
    QPainter p(w);
    const QRect all = w->rect();
    if (target != all)
        p.fillRect(all, Qt::black);
    // Pictures are scaled for the window by the decoder; only a window resized since then
    // makes the painter scale again.
    if (image.size() == target.size())
        p.drawImage(target.topLeft(), image);
    else
        p.drawImage(target, image);
    for (int slot = 0; slot < 7; ++slot) {
        if (!m_osdUsed[slot])
            continue;
        const OsdTextRecord& r = m_osd[slot];
        // The length stops at the field's size, so a name that fills it without a terminating zero
        // is not read past its end.
        QFont font(QString::fromUtf8(r.fontName, int(qstrnlen(r.fontName, sizeof r.fontName))));
        font.setPixelSize(qMax(6, int(r.fontSize)));
        p.setFont(font);
        p.setPen(QColor(r.red, r.green, r.blue));
        const QRect box(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
        p.drawText(box.isValid() ? box : QRect(r.left, r.top, all.width(), all.height()),
                   Qt::AlignLeft | Qt::AlignTop,
                   QString::fromUtf8(r.text, int(qstrnlen(r.text, sizeof r.text))));
    }
    {
        // Held through the call so that setDrawFun() waits for a running callback; the callback
        // itself must not call setDrawFun() or drawFun(), which would deadlock.
        QMutexLocker lock(&m_drawMutex);
        if (m_drawFun) {
            p.save();
            m_drawFun(&p, all.width(), all.height(), m_drawUser, target.left(), target.top());
            p.restore();
        }
    }
    p.end();
    m_inPaint = false;
    // Painting the same picture again, after a resize or an OSD change, is not counted, but
    // frameDrawn still runs for it.
    if (fresh) {
        m_paintedUs = frameUs;
        ++m_painted;
    }
    if (frameDrawn)
        frameDrawn();
}
