// Snapshot, clip recording and digital zoom of a local playback window.
#include "Widget_local_Playback_Video.h"

#include "LocalPlaybackLog.h"
#include "KVCurUserRight.h"
#include "KVGroupChannel.h"
#include "KVMediaFiles.h"
#include "LanguageTable.h"
#include "LocalPlayModes.h"
#include "LocalPlaybackNotices.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"
#include "Widget_Video.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace {
// Puts the channel's number between two texts. NO counts from zero and the user sees it from one,
// so NO 0 reads as channel 1. The caller has already checked that the channel is not null.
QString channelRefusal(const KVGroupChannel *channel, int textId)
{
    return getText(1489) + QString::number(channel->NO + 1) + getText(textId);
}
} // namespace

// Saves the picture now on screen. The file is named after the moment in the recording that is
// being played, not after the PC's clock, and each way out after the first check tells the user
// what happened.
void Widget_local_Playback_Video::capture()
{
    if (m_playId == 0 || !m_channel)
        return;
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    if (!r || !r->canCapture(m_channel)) {
        LocalPlaybackNotices::show(channelRefusal(m_channel, 1250));
        return;
    }
    const qint64 t =
        QKVAdapterGetCurPlayedTime(m_playHandle, m_playId, LocalPlayModes::Source, nullptr);
    // Zero means the adapter has no played time to give, so no file name can be formed and the
    // capture ends with a notice.
    if (t == 0) {
        LocalPlaybackNotices::showTextId(1251);
        return;
    }
    const QString path = KVMediaFiles::pictureFileNameAt(
        KVMediaFiles::microsecondsToDateTime(quint64(t)), m_channel,
        MediaFileNames::LocalPlaybackSnapshot);
    CaptureRequest request;
    KVMediaFiles::copyUtf8(request.path, path, int(sizeof request.path));
    request.windowIndex = quint32(m_index);
    request.source = LocalPlayModes::Source;
    // An empty path counts as a failed capture and is tested first, so the adapter is never asked
    // to write to it. The adapter reports success as 0.
    if (!path.isEmpty() && QKVAdapterCapture(m_playHandle, &request, 1, m_playId) == 0)
        LocalPlaybackNotices::show(path, 1);
    else
        LocalPlaybackNotices::showTextId(1252);
}

// Works as a toggle on m_recording: the first call starts a clip, the next one ends it. The flag
// and the button's icon change only after the adapter has accepted the step, so they keep matching
// what it is doing.
void Widget_local_Playback_Video::record()
{
    if (m_playId == 0 || !m_channel)
        return;
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    if (!r || !r->canRecord(m_channel)) {
        LocalPlaybackNotices::show(channelRefusal(m_channel, 1253));
        return;
    }
    if (m_recording) {
        qint64 first = 0;
        qint64 last = 0;
        // If the stop fails, m_recording stays true and the icon stays as it is, so the next call
        // tries to stop again instead of starting a second clip.
        if (QKVAdapterStoplocalrecord(m_playHandle, m_playId, &first, &last,
                                      LocalPlayModes::Source, 0) != 0) {
            qCDebug(lcLocalPlayback) << "record stop failed \n";
            return;
        }
        m_recording = false;
        m_buttons[Record]->setIcon(QIcon(iconPath(QStringLiteral("playback-record"))));
        LocalPlaybackNotices::show(m_clipPath, 2);
        return;
    }
    const qint64 t =
        QKVAdapterGetCurPlayedTime(m_playHandle, m_playId, LocalPlayModes::Source, nullptr);
    if (t == 0) {
        LocalPlaybackNotices::showTextId(1254);
        return;
    }
    // Kept in the member because the stop branch shows this path in its notice, long after this
    // call has returned.
    m_clipPath = KVMediaFiles::recordFileNameAt(KVMediaFiles::microsecondsToDateTime(quint64(t)),
                                                m_channel, MediaFileNames::LocalPlaybackRecording);
    LocalRecordRequest request;
    // Clears the whole request first, so fields not set below reach the adapter as zero rather
    // than as stack garbage.
    std::memset(&request, 0, sizeof request);
    request.fileType = 1;
    request.source = LocalPlayModes::Source;
    KVMediaFiles::copyUtf8(request.recordPath, m_clipPath, int(sizeof request.recordPath));
    // The clip's picture takes its name from the clip's own path, so the two files can be matched.
    KVMediaFiles::copyUtf8(request.picturePath, KVMediaFiles::pictureNameForFile(m_clipPath),
                           int(sizeof request.picturePath));
    if (m_clipPath.isEmpty()
        || QKVAdapterStartlocalrecordEx(m_playHandle, m_playId, &request) != 0) {
        LocalPlaybackNotices::showTextId(1256);
        return;
    }
    m_recording = true;
    m_buttons[Record]->setIcon(QIcon(iconPath(QStringLiteral("playback-record_r"))));
    LocalPlaybackNotices::showTextId(1255);
}

// Static because the adapter takes a plain function pointer. The window comes back through user,
// which zoom() sets to this when it registers the callback.
int Widget_local_Playback_Video::zoomDrawCallback(QPainter *dc, int, int, void *user, int, int)
{
    if (auto *w = static_cast<Widget_local_Playback_Video *>(user))
        w->drawSelectionRect(dc);
    return 0;
}

void Widget_local_Playback_Video::drawSelectionRect(QPainter *dc) const
{
    // Zoom can be on with no drag under way. The callback still runs then, but there is no band to
    // draw.
    if (!dc || !m_band)
        return;
    // The painter belongs to the caller, so its pen and brush are put back after the band is
    // drawn.
    dc->save();
    dc->setPen(QPen(QColor(255, 0, 0), 1, Qt::SolidLine));
    dc->setBrush(Qt::NoBrush);
    dc->drawRect(m_selection);
    dc->restore();
}

// Toggles digital zoom. Zoom counts as on only once the draw callback is registered; if the
// adapter refuses it, cursor and flag stay unchanged and eventFilter() goes on ignoring the mouse.
void Widget_local_Playback_Video::zoom()
{
    if (!m_playHandle || m_playId == 0)
        return;
    if (!m_zoom) {
        if (QKVAdapterPlayRegisterDrawFun(m_playHandle, m_playId,
                                          &Widget_local_Playback_Video::zoomDrawCallback, this,
                                          m_surface)
            != 0)
            return;
        const QPixmap pic(iconPath(QStringLiteral("playback-zoomout")));
        // Puts the hot spot at the middle of the pixmap, so a band starts where the centre of the
        // icon points.
        m_surface->setCursor(QCursor(pic, pic.width() / 2, pic.height() / 2));
        m_zoom = true;
        return;
    }
    // A null function takes the callback off, so the adapter no longer calls back into this
    // window. The all-zero rectangle with a zero size then brings back the whole picture.
    QKVAdapterPlayRegisterDrawFun(m_playHandle, m_playId, nullptr, this, m_surface);
    const KVViewAreaRect whole = {0, 0, 0, 0};
    QKVAdapterSetViewArea(m_playHandle, m_playId, &whole, 0, 0, 0);
    m_surface->unsetCursor();
    m_zoom = false;
    m_band = false;
}

// Turns a drag on the surface into a view area while zoom is on. Events are only observed: each
// one still goes on to QFrame::eventFilter(), so the surface gets its mouse events as usual.
bool Widget_local_Playback_Video::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_surface || !m_zoom)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_band = true;
        m_bandStart = m_bandEnd = static_cast<QMouseEvent *>(event)->position().toPoint();
        break;
    case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Small jitters do not count as a drag. From a press at (100, 100), a move to (103, 102)
        // is ignored, while (104, 100) sets the band. Moving back near the start keeps the last
        // accepted end point.
        if (m_band
            && (qAbs(p.x() - m_bandStart.x()) > 3 || qAbs(p.y() - m_bandStart.y()) > 3)) {
            m_bandEnd = p;
            m_selection = QRect(m_bandStart, m_bandEnd);
            m_surface->update();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        // A release whose press was not seen with zoom on has no band and changes nothing.
        if (!m_band)
            break;
        // No move passed the threshold, so this was a plain click, which returns to the whole
        // picture.
        if (m_selection.isNull()) {
            const KVViewAreaRect whole = {0, 0, 0, 0};
            QKVAdapterSetViewArea(m_playHandle, m_playId, &whole, 0, 0, 0);
        } else {
            // Sorts the corners so that the drag may go in any direction: from (200, 150) to (80,
            // 60) gives {80, 60, 200, 150}. The coordinates are surface pixels, so the surface's
            // size is passed along with them.
            const KVViewAreaRect r = {std::min(m_bandStart.x(), m_bandEnd.x()),
                                      std::min(m_bandStart.y(), m_bandEnd.y()),
                                      std::max(m_bandStart.x(), m_bandEnd.x()),
                                      std::max(m_bandStart.y(), m_bandEnd.y())};
            QKVAdapterSetViewArea(m_playHandle, m_playId, &r, m_surface->width(),
                                  m_surface->height(), 0);
        }
        m_band = false;
        // The selection must be null again before the next press, or a plain click would be taken
        // for the old band. The update then repaints the surface without the red frame.
        m_selection = QRect();
        m_surface->update();
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
