// What the live pane does on the picture itself: the digital zoom, the two draw callbacks (the
// zoom rectangle and the analytics overlay), the adapter's events and the zero channel's
// window switch.
#include "PreviewVideo.h"

#include "OfflineVeil.h"

#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVMediaFiles.h"
#include "KVPaneNotices.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"
#include "QRGBImageEvent.h"
#include "LiveViewLog.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include <cstring>

namespace {

// A rectangle as the device context's Rectangle() draws it: the right and bottom edges are
// outside it.
void drawGdiRectangle(QPainter *p, int x1, int y1, int x2, int y2)
{
    // The corners may come in either order. For (20, 15) and (10, 10) the outline runs from 10 to
    // 19 across and from 10 to 14 down.
    const int left = qMin(x1, x2);
    const int right = qMax(x1, x2) - 1;
    const int top = qMin(y1, y2);
    const int bottom = qMax(y1, y2) - 1;
    // Equal x or equal y values put the far edge one pixel before the near one, so an empty
    // rectangle draws nothing.
    if (right < left || bottom < top)
        return;
    QPolygon outline;
    outline << QPoint(left, top) << QPoint(right, top) << QPoint(right, bottom)
            << QPoint(left, bottom);
    p->drawPolygon(outline);
}

QPen solidPen(const QColor &colour)
{
    QPen pen(colour);
    pen.setWidth(1);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

const char *const kZeroChannelFailed = "Zero-channel mode changed fail,please retry or give up!";

} // namespace

// ---------------------------------------------------------------------------------------------
// Zoom

void PreviewVideo::zoom()
{
    // Zoom can only be switched on or off while the pane plays. endZoom() has no such check, so it
    // can also be called directly to drop the zoom state.
    if (!m_playing)
        return;
    // The cursor, the flag and the view area change only once the draw callback is registered. If
    // the registration fails, the pane stays as it was and the next call tries again.
    if (!m_zoomOn) {
        if (QKVAdapterPlayRegisterDrawFun(m_connection, playerHandle(), &zoomDrawCallback, this,
                                          this)
            != 0)
            return;
        const QPixmap cursor(iconPath(QStringLiteral("playback-zoomout")));
        setCursor(QCursor(cursor));
        m_zoomOn = true;
        m_viewArea = PaneRules::Area();
        return;
    }
    endZoom();
}

void PreviewVideo::endZoom()
{
    // Zoom and analytics use the same registration call, so leaving zoom hands it back to the
    // analytics callback when the overlay is on and otherwise clears it with null.
    QKVAdapterPlayRegisterDrawFun(m_connection, playerHandle(),
                                  m_overlayOn ? &analyticsDrawCallback : nullptr, this,
                                  this);
    // The adapter's view area and m_viewArea are reset together. nextViewArea() works from
    // m_viewArea, so a stale value there would make the next zoom start from an area no longer
    // shown.
    KVViewAreaRect whole = {0, 0, 0, 0};
    QKVAdapterSetViewArea(m_connection, playerHandle(), &whole, 0, 0, 0);
    m_viewArea = PaneRules::Area();
    // Ends a drag that may still be in progress, so a later release finds m_dragging false and
    // does not zoom.
    m_drag = PaneRules::Area();
    m_dragging = false;
    unsetCursor();
    m_zoomOn = false;
}

bool PreviewVideo::event(QEvent *event)
{
    trackZoomDrag(event);
    // The mouse goes on to the cell, which selects itself and starts its drags.
    return VideoScreen::event(event);
}

void PreviewVideo::trackZoomDrag(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        // The press point is stored even without zoom, because the zero channel code uses it later
        // to find which window was pressed.
        m_pressX = pos.x();
        m_pressY = pos.y();
        if (!m_zoomOn)
            break;
        // m_drag is not touched here. It stays reset until a move counts, which is how the release
        // tells a plain click from a drag.
        m_dragging = true;
        m_dragStartX = m_dragX = pos.x();
        m_dragStartY = m_dragY = pos.y();
        qCDebug(lcLiveView) << "Test DbClick pos = " << pos;
        break;
    }
    case QEvent::MouseMove: {
        if (!m_zoomOn || !m_dragging)
            break;
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        // The distance is measured from the press point, not from the previous move, so a slow
        // drag made of tiny steps still counts once it is far enough away.
        if (!PaneRules::dragMoved(m_dragStartX, m_dragStartY, pos.x(), pos.y()))
            break;
        m_dragX = pos.x();
        m_dragY = pos.y();
        // Stored as start and current point, so x2 may be less than x1 when dragging to the left.
        // Drawing copes with that order, and the release normalises it before calculating.
        m_drag.x1 = m_dragStartX;
        m_drag.y1 = m_dragStartY;
        m_drag.x2 = m_dragX;
        m_drag.y2 = m_dragY;
        update();
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_zoomOn || !m_dragging)
            break;
        // No move counted since the press, so this was a click: the view area stays as it is.
        if (m_drag.isReset()) {
            m_dragging = false;
            break;
        }
        const PaneRules::Area drag = PaneRules::normalised(m_drag);
        const int w = width();
        const int h = height();
        PaneRules::Area next;
        // The drag is combined with the area already shown, so a second drag zooms further into
        // the first one's result. When nextViewArea() returns false, both m_viewArea and the
        // adapter keep the current area.
        if (PaneRules::nextViewArea(m_viewArea, drag, w, h, &next)) {
            m_viewArea = next;
            const KVViewAreaRect rect = {next.x1, next.y1, next.x2, next.y2};
            QKVAdapterSetViewArea(m_connection, playerHandle(), &rect, w, h, 0);
        }
        // Cleared before the repaint is asked for, so the zoom callback finds no rectangle left to
        // draw.
        m_drag = PaneRules::Area();
        m_dragging = false;
        update();
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Draw callbacks

void PreviewVideo::drawDragRectangle(QPainter *p) const
{
    // The painter belongs to the caller, so its pen, brush and render hints are put back
    // afterwards.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(solidPen(Qt::red));
    p->setBrush(Qt::NoBrush);
    drawGdiRectangle(p, m_drag.x1, m_drag.y1, m_drag.x2, m_drag.y2);
    p->restore();
}

// Static, because the adapter takes a plain function; the pane comes back through the user pointer
// given at registration. It draws only during a drag that has moved far enough to fill m_drag.
int PreviewVideo::zoomDrawCallback(QPainter *dc, int, int, void *user, int, int)
{
    auto *pane = static_cast<PreviewVideo *>(user);
    if (pane && dc && pane->m_dragging && !pane->m_drag.isReset())
        pane->drawDragRectangle(dc);
    return 0;
}

int PreviewVideo::analyticsDrawCallback(QPainter *dc, int width, int height, void *user,
                                        int left, int top)
{
    auto *pane = static_cast<PreviewVideo *>(user);
    if (pane && dc)
        pane->drawOverlay(dc, width, height, left, top);
    return 0;
}

// Empties the shapes and sets the remembered picture rectangle to -1, which no longer matches a
// real size, so the next drawOverlay() reads and scales everything again.
void PreviewVideo::resetAnalytics()
{
    m_vecReadLine.clear();
    m_vecReadPermister.clear();
    m_vecReadGoodslLost.clear();
    m_drawWidth = m_drawHeight = m_drawLeft = m_drawTop = -1;
}

// The vectors hold shapes already scaled to the picture rectangle and are reused from paint to
// paint. They are read and scaled again only when the device's data or the rectangle has changed.
void PreviewVideo::drawOverlay(QPainter *p, int width, int height, int left, int top)
{
    KVDevice *device = m_streamDevice;
    if (!device || !m_channel)
        return;
    // The flag is cleared once its data is read, so one change causes one reload. Setting
    // m_drawWidth to -1 forces the block below to run, since the data just read is still in the
    // device's coordinates.
    if (m_channel->m_peaChanged) {
        device->peaAnalysisInfo(m_channelNo, m_vecReadLine, m_vecReadPermister);
        m_channel->m_peaChanged = false;
        m_drawWidth = -1;
    }
    if (m_channel->m_oscChanged) {
        device->oscAnalysisInfo(m_channelNo, m_vecReadGoodslLost);
        m_channel->m_oscChanged = false;
        m_drawWidth = -1;
    }
    if (width != m_drawWidth || height != m_drawHeight || left != m_drawLeft
        || top != m_drawTop) {
        // Scaling works in place, so it always starts from the device's own coordinates.
        device->peaAnalysisInfo(m_channelNo, m_vecReadLine, m_vecReadPermister);
        device->oscAnalysisInfo(m_channelNo, m_vecReadGoodslLost);
        PaneRules::scaleOverlay(m_vecReadLine, m_vecReadPermister, m_vecReadGoodslLost, width,
                                height, left, top);
        qCDebug(lcLiveView) << "m_vecReadLine" << m_vecReadLine.size();
        qCDebug(lcLiveView) << "m_vecReadPermister" << m_vecReadPermister.size();
        qCDebug(lcLiveView) << "m_vecReadGoodslLost" << m_vecReadGoodslLost.size();
        // Remembered only after scaling, so these four values describe the rectangle that the
        // stored shapes fit. For example, a move of left from 0 to 8 alone is enough to scale
        // again.
        m_drawWidth = width;
        m_drawHeight = height;
        m_drawLeft = left;
        m_drawTop = top;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setBrush(Qt::NoBrush);
    const QPen yellow = solidPen(QColor(255, 255, 0));
    const QPen mark = solidPen(QColor(80, 241, 241));
    for (const AnalysisLine &l : std::as_const(m_vecReadLine)) {
        p->setPen(yellow);
        p->drawLine(l.v[0], l.v[1], l.v[2], l.v[3]);
        p->setPen(mark);
        // The first four values are the yellow line. The second line has two layouts: with v[8] at
        // -1 it runs from (v[4], v[5]) to (v[6], v[7]), otherwise from (v[6], v[7]) to (v[8],
        // v[9]).
        if (l.v[8] == -1)
            p->drawLine(l.v[4], l.v[5], l.v[6], l.v[7]);
        else
            p->drawLine(l.v[6], l.v[7], l.v[8], l.v[9]);
    }
    p->setPen(yellow);
    for (const AnalysisPerimeter &r : std::as_const(m_vecReadPermister)) {
        QPolygon polygon;
        // Eight points are stored as x, y pairs in one array: k = 3 takes v[6] and v[7].
        // drawPolygon() closes the outline from the last point back to the first.
        for (int k = 0; k < 8; ++k)
            polygon << QPoint(r.v[2 * k], r.v[2 * k + 1]);
        p->drawPolygon(polygon);
    }
    p->setPen(solidPen(QColor(0, 0, 255)));
    for (const AnalysisArea &r : std::as_const(m_vecReadGoodslLost))
        drawGdiRectangle(p, r.v[0], r.v[1], r.v[2], r.v[3]);
    p->restore();
}

// ---------------------------------------------------------------------------------------------
// Adapter events

void PreviewVideo::customEvent(QEvent *event)
{
    // Compared as int because the adapter's event types are values outside the QEvent::Type
    // enumerators. Types not handled here go on to QWidget.
    switch (int(event->type())) {
    case KVSdkEvent::RgbImage:
        handleImage(event);
        break;
    case KVSdkEvent::FrameDrawn:
        // Video moves again: a picture of a stream started since the veil was laid. Pictures
        // of the stream the drop froze, drawn late, do not count.
        if (showsOffline() && m_streamGeneration != m_veilGeneration
            && sessionStatus() == KVDevice::LoggedIn)
            showOffline(false);
        // The zoom callback draws the rectangle with every painted frame. Every paint reports
        // a drawn frame again, so an unconditional repaint here would never stop: only a drag
        // in progress asks for one.
        if (m_factoryType == 1 && m_dragging)
            update();
        break;
    case KVSdkEvent::RemoteTestResult: {
        auto *e = static_cast<KVSdkEvent *>(event);
        // Only the low 16 bits carry the id to compare: a code of 0x00020150 gives 0x0150, which
        // is 336, the testId that queryZeroChannelMode() sends. Replies to other tests are dropped
        // here.
        if (!m_channel || (e->code & 0xFFFF) != 336)
            break;
        handleZeroChannelReply(e->payload);
        break;
    }
    default:
        QWidget::customEvent(event);
        break;
    }
}

bool PreviewVideo::showsOffline() const
{
    // isHidden() tells whether the veil itself was hidden. isVisible() would also be false while a
    // parent is hidden, and the veil would then be taken for gone.
    return m_veil && !m_veil->isHidden();
}

// Only lays the veil, and only over a pane that is playing a channel. Other states do not lift it:
// that is left to the FrameDrawn event, once a newer stream shows a picture.
void PreviewVideo::channelStateChanged(int state)
{
    if (state == KVGroupChannel::OfflineWhilePlaying && m_playing && m_channel)
        showOffline(true);
}

void PreviewVideo::showOffline(bool on)
{
    if (!on) {
        if (m_veil)
            m_veil->hide();
        return;
    }
    // Made at the first drop only: a grid holds hundreds of panes.
    if (!m_veil)
        m_veil = new OfflineVeil(this);
    // Marks which stream was frozen. With the veil laid at generation 4, frames drawn while the
    // generation is still 4 leave it up, and the first one after a restart to 5 may lift it. A
    // further drop while the veil is up moves the mark forward.
    m_veilGeneration = m_streamGeneration;
    constexpr int kOfflineText = 178;
    m_veil->setText(getText(kOfflineText));
    // The veil is a child widget placed by hand, so it takes the pane's current size each time it
    // is shown and is then raised above its siblings.
    m_veil->setGeometry(rect());
    m_veil->show();
    m_veil->raise();
}

// Saves a decoded frame as a snapshot, but only when the event carries the SaveFrame flag. An
// empty path ends it silently, while a null picture and a failed save both give the failure
// notice.
void PreviewVideo::handleImage(QEvent *event)
{
    auto *e = dynamic_cast<QRGBImageEvent *>(event);
    if (!e || !m_channel)
        return;
    const QPixmap picture = QPixmap::fromImage(e->GetImage());
    if (!(e->flags & QRGBImageEvent::SaveFrame))
        return;
    const QString path = KVMediaFiles::newPictureFileName(m_channel, MediaFileNames::LiveSnapshot);
    if (path.isEmpty())
        return;
    if (!picture.isNull() && MediaFileNames::saveOwnerOnly(picture.toImage(), path, "PNG", 100))
        KVPaneNotices::show(path, 1);
    else
        KVPaneNotices::showTextId(417);
}

// ---------------------------------------------------------------------------------------------
// Zero channel

void PreviewVideo::queryZeroChannelMode(bool maximised)
{
    // Stored before the request goes out, because the reply handler reads it to decide the next
    // step.
    m_zeroMaximised = maximised;
    // Static, so the pointer placed in the request stays valid after this function has returned.
    static const quint8 zeros[40] = {};
    RemoteTestRequest request;
    request.testId = 336;
    request.data = zeros;
    request.dataSize = sizeof zeros;
    request.timeoutMs = 6000;
    request.receiver = this;
    request.user = this;
    // Only a return value of 1 is treated as a failure to send; the notice is then the only effect
    // and no retry is made.
    if (QKVAdapterRemoteTest(m_connection, &request) == 1)
        KVPaneNotices::show(QString::fromLatin1(kZeroChannelFailed), 0);
}

int PreviewVideo::zeroChannelWindowAt(int windowCount) const
{
    return PaneRules::zeroChannelWindowAt(windowCount, width(), height(), m_pressX, m_pressY);
}

// PaneRules decides from the reply, the stored mode and the last press point. The pane's size is
// read now, not when the query was sent. Sending and maximising are separate flags, so a reply may
// lead to either, both or neither.
void PreviewVideo::handleZeroChannelReply(const QByteArray &reply)
{
    const PaneRules::ZeroChannelStep step =
        PaneRules::zeroChannelStep(reply, m_zeroMaximised, width(), height(), m_pressX, m_pressY);
    // The switch command goes out before the signal, so it is already on its way when a receiver
    // starts to change the layout.
    if (step.send)
        sendZeroChannelSwitch(step.alone, step.channel);
    if (step.maximise)
        emit maximiseOrRestoreRequest();
}

void PreviewVideo::sendZeroChannelSwitch(quint8 alone, quint8 channel)
{
    ZeroChannelSwitch command;
    std::memset(&command, 0, sizeof command);
    // The command carries its own size, and the fields not set here stay 0 from the memset.
    command.size = sizeof command;
    command.on = 1;
    command.alone = alone;
    command.channel = channel;
    // Uses the device's own handle instead of m_connection. Without a channel or a device the
    // handle passed on is null.
    void *handle = m_channel && m_channel->m_device ? m_channel->m_device->handle() : nullptr;
    QKVAdapterSimpleCmd(handle, 0, 336, &command, int(sizeof command));
}
