/*
 * Lets channels be dragged from a KvTreeView onto the grid and reports a drop as searhRequest,
 * with the channel and the widget under the cursor. doFullscreen() also lifts the grid out of its
 * QStackedWidget into a window of its own, and the next call puts it back. m_stack remembers the
 * stack from the first call, because the grid has no parent while it is full screen.
 */
#include "Widget_Playback_Videos.h"

#include "PlaybackLog.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupsModel.h"
#include "KvTreeView.h"
#include "PlaybackPasswordChange.h"

#include <QCursor>
#include <QDebug>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QStackedWidget>

Widget_Playback_Videos::Widget_Playback_Videos(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    m_grid = new QGridLayout(this);
    m_grid->setSpacing(0);
    m_grid->setContentsMargins(0, 0, 0, 0);
}

void Widget_Playback_Videos::acceptTreeDrag(QDropEvent *event)
{
    if (qobject_cast<KvTreeView *>(event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void Widget_Playback_Videos::dragEnterEvent(QDragEnterEvent *event)
{
    acceptTreeDrag(event);
}

void Widget_Playback_Videos::dragMoveEvent(QDragMoveEvent *event)
{
    acceptTreeDrag(event);
}

void Widget_Playback_Videos::dropEvent(QDropEvent *event)
{
    if (!qobject_cast<KvTreeView *>(event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Only a channel that is still in the live tree: a stale drag carries a dead address.
    KVGroupChannel *channel =
        KvTreeView::channelFromDrag(event->mimeData(), event->source(), KVGroupsModel::current());
    if (!channel || !channel->m_device)
        return;
    // The password change ends this drop: no search is requested, so the channel has to be dropped
    // again afterwards.
    if (channel->m_device->m_needChangePassword == 1) {
        PlaybackPasswordChange::run(channel->m_device);
        return;
    }
    // childAt() returns the innermost child, which may be a part inside a playback window. A drop
    // where no child lies requests nothing.
    if (QWidget *child = childAt(event->position().toPoint()))
        emit searhRequest(channel, child);
}

void Widget_Playback_Videos::doFullscreen()
{
    if (!m_stack) {
        m_stack = qobject_cast<QStackedWidget *>(parentWidget());
        if (!m_stack)
            return;
    }
    if (m_fullScreen) {
        showNormal();
        setWindowFlags(Qt::Widget);
        m_stack->addWidget(this);
        m_stack->setCurrentWidget(this);
        m_stack->window()->show();
        m_fullScreen = false;
        qCDebug(lcPlayback) << "doFullscreen FALSE";
        return;
    }
    QWidget *host = m_stack->window();
    m_stack->removeWidget(this);
    // removeWidget() leaves the stack as parent, so the grid must be detached before it can be a
    // top-level window.
    setParent(nullptr);
    setWindowFlags(Qt::SubWindow);
    host->hide();
    move(QCursor::pos());
    showFullScreen();
    // Without the focus, Escape would not reach keyPressEvent().
    setFocus();
    m_fullScreen = true;
    qCDebug(lcPlayback) << "doFullscreen TRUE";
}

void Widget_Playback_Videos::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        doFullscreen();
        event->accept();
        return;
    }
    event->ignore();
}
