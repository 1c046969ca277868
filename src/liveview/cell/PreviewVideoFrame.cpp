/*
 * Implements one grid cell around a single PreviewVideo pane. setChannel() empties the cell, takes
 * the channel away from any other cell showing it, then binds and plays the pane; stopPane()
 * undoes this and emits previewStoped. User commands are passed on only while the pane has a
 * channel, and capture and record also need the user's right. A drag carries the pane's pointer to
 * another cell, which only announces the pair through switchVideoFrame. Alarm letters are
 * remembered so that a resize can place them again.
 */
#include "PreviewVideoFrame.h"

#include "AlarmLetters.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLogEntries.h"
#include "KVPaneNotices.h"
#include "MimeData.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideo.h"
#include "PreviewVideoRegistry.h"
#include "QKVAdapter.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cstring>

const char PreviewVideoFrame::DragFormat[] = "preview-video-drag";

namespace {

constexpr int kNoRightTextId = 1482;

enum Right { CaptureRight, RecordRight };

// Without a rights object everything is refused, so the commands stay blocked until the user's
// rights are available.
bool allowed(Right right, const KVGroupChannel *channel)
{
    const KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
    if (!rights)
        return false;
    return right == CaptureRight ? rights->canCapture(channel) : rights->canRecord(channel);
}

} // namespace

PreviewVideoFrame::PreviewVideoFrame(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    std::memset(m_osd, 0, sizeof m_osd);
    m_pane = new PreviewVideo(this, this);
    m_pane->hide();
    connect(m_pane, &PreviewVideo::videoStatusChanged, this,
            &PreviewVideoFrame::videoStatusChanged);
}

// The grid stops its cells before it destroys them; a cell going away with a stream still
// running must not leave the registry or the channel state pointing at its pane.
PreviewVideoFrame::~PreviewVideoFrame()
{
    // Calls the pane directly instead of stopPane(), so previewStoped is not emitted from a cell
    // that is being destroyed.
    if (m_pane->channel())
        m_pane->stopInBackground();
}

KVGroupChannel *PreviewVideoFrame::channel() const
{
    return m_channel.data();
}

int PreviewVideoFrame::streamType() const
{
    return m_pane->streamType();
}

// Gives a copy of the slot's record. A slot outside 0 to 6 gives a zeroed record instead of
// reading past the array.
OsdTextRecord PreviewVideoFrame::osdRecord(int slot) const
{
    if (slot < 0 || slot > 6) {
        OsdTextRecord blank;
        std::memset(&blank, 0, sizeof blank);
        return blank;
    }
    return m_osd[slot];
}

void PreviewVideoFrame::setEdge(const QColor &edge, const QColor &fill)
{
    if (edge == m_edge && fill == m_fill)
        return;
    m_edge = edge;
    m_fill = fill;
    update();
}

void PreviewVideoFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    // The fill leaves out the outermost pixel on each side, which belongs to the edge drawn below.
    // An invalid colour means no fill.
    if (m_fill.isValid())
        painter.fillRect(r.adjusted(1, 1, -1, -1), m_fill);
    painter.setPen(m_edge);
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect() covers one pixel more than the rectangle's width and height.
    // Taking 1 off keeps the right and bottom edges inside the cell: at 100 px wide the edge lies
    // on columns 0 and 99.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

// The pane is set in by one pixel on each side so that it does not cover the edge painted by the
// cell. The note label is placed too, if it has been made.
void PreviewVideoFrame::placePane()
{
    m_pane->setGeometry(1, 1, width() - 2, height() - 2);
    if (m_note)
        m_note->setGeometry(rect().adjusted(4, 4, -4, -4));
}

void PreviewVideoFrame::setNote(const QString &text)
{
    if (text.isEmpty()) {
        if (m_note)
            m_note->hide();
        return;
    }
    // Made for the first note only: a grid holds hundreds of cells.
    if (!m_note) {
        m_note = new QLabel(this);
        m_note->setObjectName(QStringLiteral("cellNote"));
        m_note->setAlignment(Qt::AlignCenter);
        m_note->setWordWrap(true);
        // The label lies over the pane, so without this it would catch the clicks and drags meant
        // for what is below it.
        m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_note->setStyleSheet(QStringLiteral("QLabel{color:white;background:transparent;}"));
    }
    m_note->setText(text);
    // A label just made has missed the earlier resizes, so it gets its geometry here before it is
    // shown.
    placePane();
    m_note->show();
    m_note->raise();
}

// ---------------------------------------------------------------------------------------------
// Binding

void PreviewVideoFrame::setChannel(KVGroupChannel *channel)
{
    if (!channel) {
        stop();
        return;
    }
    // Both the cell and its pane must already hold the channel. If the pane has lost it, the call
    // goes on and binds it again.
    if (channel == m_channel && m_pane->channel() == channel)
        return;
    stop();
    // A channel is shown by one cell at most: the cell that shows it now gives it up first.
    if (PreviewVideo *other = findPreviewVideo(channel)) {
        // Stopping through the owning cell also clears that cell's channel, tooltip and note and
        // lets it emit previewStoped. Stopping the pane alone would leave the cell claiming the
        // channel; that is done only for a pane without an owner.
        if (KVLiveCell *owner = other->ownerFrame())
            owner->stop();
        else
            other->stop();
    }
    // The pane must have its channel before play() is called below, and it is placed before it is
    // shown.
    m_pane->setChannel(channel);
    placePane();
    m_channel = channel;
    // The picture carries no name: the cell names its device and channel under the pointer.
    const KVGroupDevice *device = channel->groupDevice();
    setToolTip(device ? device->Name + QStringLiteral(" - ") + channel->Name : channel->Name);
    m_pane->play();
    logPreviewStarted(channel);
    m_pane->show();
}

// Always leaves the pane unbound and out of the registry, so an emptied cell never leaves its
// channel marked as shown.
void PreviewVideoFrame::stop()
{
    stopPane(false);
}

void PreviewVideoFrame::stopInBackground()
{
    stopPane(true);
}

// Shared end of both stops; streamLater only chooses which stop the pane performs. The note is
// cleared even in an empty cell, but a cell with nothing bound returns before the signal, so
// repeated stops do not announce themselves again.
void PreviewVideoFrame::stopPane(bool streamLater)
{
    setNote(QString());
    if (!m_pane->channel() && !m_channel)
        return;
    if (m_pane->channel() && streamLater)
        m_pane->stopInBackground();
    else if (m_pane->channel())
        m_pane->stop();
    // The pane may have had a channel while the cell had none; in that case there is nothing to
    // log.
    if (KVGroupChannel *shown = m_channel.data())
        logPreviewStopped(shown);
    // Cleared before the signal, so a receiver that asks for channel() already sees an empty cell.
    m_channel = nullptr;
    setToolTip(QString());
    emit previewStoped(this);
}

// ---------------------------------------------------------------------------------------------
// Forwarding

void PreviewVideoFrame::capture()
{
    // The right is checked for the channel the pane is bound to, which is the one the command will
    // act on. An empty cell does nothing, without a notice.
    KVGroupChannel *channel = m_pane->channel();
    if (!channel)
        return;
    if (allowed(CaptureRight, channel))
        m_pane->capture();
    else
        KVPaneNotices::showTextId(kNoRightTextId);
}

void PreviewVideoFrame::record()
{
    KVGroupChannel *channel = m_pane->channel();
    if (!channel)
        return;
    if (allowed(RecordRight, channel))
        m_pane->record();
    else
        KVPaneNotices::showTextId(kNoRightTextId);
}

void PreviewVideoFrame::switchRecord()
{
    if (m_pane->channel())
        m_pane->switchRecord();
}

void PreviewVideoFrame::setSound(bool on)
{
    if (!m_pane->channel())
        return;
    if (on)
        m_pane->openSound();
    else
        m_pane->closeSound();
}

void PreviewVideoFrame::setSoundSwitchVideo(bool on)
{
    if (!m_pane->channel())
        return;
    if (on)
        m_pane->openSoundSwitchVideo();
    else
        m_pane->closeSoundSwitchVideo();
}

void PreviewVideoFrame::openOrCloseSound()
{
    if (m_pane->channel())
        m_pane->openOrCloseSound();
}

void PreviewVideoFrame::toggleDisplayScale()
{
    if (m_pane->channel())
        m_pane->toggleDisplayScale();
}

// ---------------------------------------------------------------------------------------------
// Alarm letters

void PreviewVideoFrame::setAlarmOsd(int code, bool on, int slot, int state)
{
    // There are seven slots, 0 to 6, and the number is also the index into m_osd and the adapter's
    // text slot.
    if (slot < 0 || slot > 6)
        return;
    // Reset first, so without a channel or preview the slot holds a blank record. m_letters is
    // left alone in that case and keeps the last letters set on a running picture.
    m_osd[slot] = AlarmLetters::blankRecord(width());
    if (!m_channel || !m_pane->previewHandle())
        return;
    m_osd[slot] = AlarmLetters::record(code, state, width(), height());
    // Remembers what is on, since resizeEvent() has only m_letters to work from when it places the
    // letters again.
    switch (code) {
    case AlarmLetters::Record: m_letters.record = on; break;
    case AlarmLetters::Motion:
        m_letters.motion = on;
        m_letters.motionState = state != 0;
        break;
    case AlarmLetters::Input:
        m_letters.input = on;
        m_letters.inputState = state != 0;
        break;
    case AlarmLetters::Hdd: m_letters.hdd = on; break;
    case AlarmLetters::Pir: m_letters.pir = on; break;
    case AlarmLetters::Audio: m_letters.audio = on; break;
    case AlarmLetters::Other: m_letters.other = on; break;
    default: break;
    }
    void *connection = m_pane->connectionHandle();
    const quint32 player = m_pane->playerHandle();
    // m_osd already holds the letter's record even when on is false; on only decides whether the
    // adapter shows the text or removes it.
    if (on)
        QKVAdapterSetOsdString(connection, player, slot, &m_osd[slot]);
    else
        QKVAdapterRemoveOsdstring(connection, player, slot);
}

void PreviewVideoFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Done before the check below, so the pane and note follow the cell's size whatever the
    // configuration says.
    placePane();
    if (!KVConfig::instance()->isFellspar())
        return;
    // The letters' boxes follow the cell's width: put all seven again for the new size.
    const Letters l = m_letters;
    setAlarmOsd(AlarmLetters::Motion, l.motion, 3, l.motionState ? 1 : 0);
    setAlarmOsd(AlarmLetters::Input, l.input, 2, l.inputState ? 1 : 0);
    setAlarmOsd(AlarmLetters::Record, l.record, 1, 0);
    setAlarmOsd(AlarmLetters::Hdd, l.hdd, 0, 0);
    setAlarmOsd(AlarmLetters::Pir, l.pir, 4, 0);
    setAlarmOsd(AlarmLetters::Audio, l.audio, 5, 0);
    setAlarmOsd(AlarmLetters::Other, l.other, 6, 0);
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void PreviewVideoFrame::mousePressEvent(QMouseEvent *event)
{
    // An ignored press goes on to the parent widget, so other buttons are not handled by the cell.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The start point for the distance test in mouseMoveEvent().
    m_pressPos = event->position().toPoint();
    event->accept();
}

void PreviewVideoFrame::mouseMoveEvent(QMouseEvent *event)
{
    // While zoomed, the mouse draws the zoom rectangle instead.
    const bool draggable = m_channel && !m_pane->isZoomed();
    // A drag begins only once the pointer has moved the system's drag distance from the press,
    // counted as horizontal plus vertical steps. With a distance of 10, a move of 6 across and 4
    // down is enough.
    if (draggable && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPos).manhattanLength()
               >= QApplication::startDragDistance()) {
        auto *data = new MimeData<PreviewVideo *>;
        // Only the pointer's bytes travel, not the pane, and the receiving cell compares them with
        // the source cell's pane.
        data->setValue(QString::fromLatin1(DragFormat), m_pane);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const QPixmap icon(iconPath(QStringLiteral("channel-preview")));
        if (!icon.isNull())
            drag->setPixmap(icon.scaledToHeight(30));
        drag->setHotSpot(QPoint(20, 13));
        runDrag(drag);
    }
    // Moves over a cell that can be dragged are passed on to the parent widget; those over an
    // empty or zoomed cell end here.
    if (draggable)
        event->ignore();
    else
        event->accept();
}

// exec() returns only when the drag is over, and events are still handled meanwhile. The cell may
// therefore show another channel, or none, by the time this returns.
void PreviewVideoFrame::runDrag(QDrag *drag)
{
    drag->exec(Qt::MoveAction);
}

// Only a cell of this process dragging its own pane is taken: the pointer in the bytes is
// compared, never followed.
bool PreviewVideoFrame::acceptsDrop(const QMimeData *data, QObject *source) const
{
    const QString format = QString::fromLatin1(DragFormat);
    if (!data || !data->hasFormat(format))
        return false;
    // Qt gives a null source for a drag from another application, and the cast then gives null
    // too, so such a drop is refused even if it names the same format.
    auto *sourceCell = qobject_cast<PreviewVideoFrame *>(source);
    const auto *carrier = dynamic_cast<const MimeData<PreviewVideo *> *>(data);
    return sourceCell && carrier && carrier->value(format) == sourceCell->pane();
}

// Qt delivers no drop to a widget that has not accepted the drag, so the same test runs here and
// again at the drop.
void PreviewVideoFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptsDrop(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// Returns whether the drop was taken, not whether anything moved: a cell dropped on itself returns
// true without a signal. The exchange itself is left to the receivers of switchVideoFrame.
bool PreviewVideoFrame::dropFrom(const QMimeData *data, QObject *source)
{
    if (!acceptsDrop(data, source))
        return false;
    // Cannot be null here, because acceptsDrop() has already required the source to be a cell.
    auto *sourceCell = qobject_cast<PreviewVideoFrame *>(source);
    if (sourceCell != this)
        emit switchVideoFrame(sourceCell, this);
    return true;
}

void PreviewVideoFrame::dropEvent(QDropEvent *event)
{
    if (!dropFrom(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
