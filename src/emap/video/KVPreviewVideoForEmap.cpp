/*
 * Shows one channel's live video in a small frame and tears it down in a fixed order. The
 * constructor builds the pane, starts the stream and lays a control bar over it, which the enter
 * and leave events show and hide. Mouse events of the frame and of the video surface both pass
 * through eventFilter, which tells a click from a drag. Removal of the channel, the destructor and
 * outside callers all end in closeVideo, after which the pane and bar pointers are null.
 */
#include "KVPreviewVideoForEmap.h"

#include "Dialog_Base.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "LanguageTable.h"
#include "KVLogEntries.h"
#include "KVRemovalWatch.h"
#include "KVVideoControlBar.h"
#include "PreviewVideo.h"
#include "VideoScreen.h"

#include <QMouseEvent>
#include <QVBoxLayout>

QString KVPreviewVideoForEmap::titleFor(const KVGroupChannel *channel)
{
    if (!channel)
        return getText(464);
    const KVGroupDevice *device = channel->groupDevice();
    return device ? QStringLiteral("%1 - %2 - %3").arg(getText(464), device->Name, channel->Name)
                  : QStringLiteral("%1 - %2").arg(getText(464), channel->Name);
}

KVPreviewVideoForEmap::KVPreviewVideoForEmap(KVGroupChannel *channel, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("KVPreviewVideoForEmap"));
    setFixedSize(400, 300);
    installEventFilter(this);

    auto *watch = new KVRemovalWatch(this);
    watch->watchChannel(channel);
    connect(watch, &KVRemovalWatch::removing, this, &KVPreviewVideoForEmap::channelRemoved);

    m_pane = new PreviewVideo(nullptr, this);
    // The channel is set before playback starts and before the bar is built, because the bar reads
    // its rights from the pane's channel in its constructor.
    m_pane->setChannelForEmap(channel);
    m_pane->playForEmap();
    m_pane->show();
    m_pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The pane's surface takes the mouse, so the frame watches it there too.
    if (m_pane->videoScreen())
        m_pane->videoScreen()->installEventFilter(this);

    m_bar = new KVVideoControlBar(m_pane, this);
    m_bar->setFixedHeight(30);
    m_bar->setFixedWidth(400);
    m_bar->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pane);
    layout->setContentsMargins(3, 3, 3, 3);
    // The bar is not in the layout: it floats over the bottom of the picture, at y = 300 - 30 =
    // 270.
    m_bar->raise();
    m_bar->move(0, 270);
    m_bar->hide();
}

KVPreviewVideoForEmap::~KVPreviewVideoForEmap()
{
    if (!m_closed)
        closeVideo();
}

void KVPreviewVideoForEmap::closeVideo()
{
    if (m_closed)
        return;
    // The bar holds a plain pointer to the pane, so it has to go first.
    if (m_bar) {
        KVVideoControlBar *bar = m_bar;
        m_bar = nullptr;
        bar->setParent(nullptr);
        delete bar;
    }
    if (m_pane) {
        PreviewVideo *pane = m_pane;
        m_pane = nullptr;
        // Fetched before the stream stops, because the log entry afterwards still needs it.
        KVGroupChannel *channel = pane->channel();
        // Only a pane that had its stream logged a start worth closing.
        const bool played = pane->previewHandle() != nullptr;
        // A pane whose channel is already gone still has a stream to stop.
        if (channel || played)
            pane->stopForEmap();
        if (channel && played)
            logPreviewStopped(channel);
        if (pane->videoScreen())
            pane->videoScreen()->removeEventFilter(this);
        if (layout())
            layout()->removeWidget(pane);
        pane->setParent(nullptr);
        delete pane;
    }
    m_closed = true;
}

void KVPreviewVideoForEmap::channelRemoved()
{
    // The video is stopped before the dialog is asked to close. A frame without a Dialog_Base
    // around it just stays, with its video gone.
    closeVideo();
    // The holder hears the close request it hears from the title bar's close button.
    auto *dialog = qobject_cast<Dialog_Base *>(window());
    if (dialog && dialog != static_cast<QWidget *>(this))
        dialog->closeDialog();
}

// A left press and release with no move between them is a click and resets the magnifier; a single
// move event makes it a drag and leaves the magnifier alone. The result comes from the base class,
// so the events still reach the widget they were meant for.
bool KVPreviewVideoForEmap::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = true;
        m_moved = false;
        break;
    case QEvent::MouseMove:
        if (m_pressed)
            m_moved = true;
        break;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressed && mouse->button() == Qt::LeftButton && !m_moved && m_bar) {
            // Off then on again: back to the whole picture, the magnifier kept for a new
            // rectangle.
            m_bar->doSwitchMagnifierMode();
            m_bar->doSwitchMagnifierMode();
        }
        m_pressed = false;
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void KVPreviewVideoForEmap::enterEvent(QEnterEvent *event)
{
    // Null once closeVideo has run, while the frame itself can still be on screen.
    if (m_bar)
        m_bar->show();
    QFrame::enterEvent(event);
}

void KVPreviewVideoForEmap::leaveEvent(QEvent *event)
{
    if (m_bar)
        m_bar->hide();
    QFrame::leaveEvent(event);
}
