/*
 * Holds the area in which the playback windows are laid out and turns what the user does there
 * into signals. A drop is traced back to a channel in the store's tree, checked against the user's
 * rights and reported with the child widget under the mouse; a double click reports that child
 * alone. Escape leads to toggleFullScreen, which takes the area out of its stacked widget as a
 * window of its own and on the next call puts it back.
 */
#include "Widget_Local_Playback_Videos.h"

#include "KVCurUserRight.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLocalPlaybackStore.h"
#include "KvTreeView.h"
#include "LanguageTable.h"
#include "LocalPlaybackNotices.h"
#include "Model_ServiceLocator.h"

#include <QCursor>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>

Widget_Local_Playback_Videos::Widget_Local_Playback_Videos(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    renewGrid();
}

QGridLayout *Widget_Local_Playback_Videos::renewGrid()
{
    // A widget refuses a second layout while it has one, so the old grid goes first. The windows
    // in it are not deleted, but a pointer taken from grid() earlier no longer holds.
    delete m_grid;
    m_grid = new QGridLayout(this);
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(0);
    m_grid->setContentsMargins(0, 0, 0, 0);
    return m_grid;
}

KVGroupChannel *Widget_Local_Playback_Videos::channelFromDrag(const QMimeData *data,
                                                              const QObject *source)
{
    KVLocalPlaybackStore *store = KVLocalPlaybackStore::current();
    const QString format = QString::fromLatin1(KvTreeView::DragFormat);
    // A drag from another process has no source object here, so the cast fails before its bytes
    // are read.
    if (!store || !data || !qobject_cast<const KvTreeView *>(source) || !data->hasFormat(format))
        return nullptr;
    QByteArray bytes = data->data(format);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    qint32 level = 0;
    qint64 address = 0;
    qint64 id = -1;
    in >> level >> address >> id;
    if (in.status() != QDataStream::Ok || level != 3)
        return nullptr;
    // The pointer is only compared: a channel is handed out once found in the tree.
    for (KVGroup *g : store->groups()) {
        for (KVGroupDevice *gd : g->groupDevices()) {
            for (KVGroupChannel *ch : gd->groupChannels()) {
                // The address alone is not enough: a channel deleted during the drag may have left
                // its memory to another, so the id must match too.
                if (qint64(reinterpret_cast<quintptr>(ch)) == address && ch->ID == id)
                    return ch;
            }
        }
    }
    return nullptr;
}

void Widget_Local_Playback_Videos::dragEnterEvent(QDragEnterEvent *event)
{
    if (qobject_cast<KvTreeView *>(event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void Widget_Local_Playback_Videos::dragMoveEvent(QDragMoveEvent *event)
{
    if (qobject_cast<KvTreeView *>(event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void Widget_Local_Playback_Videos::dropEvent(QDropEvent *event)
{
    if (!qobject_cast<KvTreeView *>(event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    KVGroupChannel *channel = channelFromDrag(event->mimeData(), event->source());
    if (!channel)
        return;
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    if (!r || !r->canLocalPlayback(channel)) {
        LocalPlaybackNotices::showTextId(1482);
        return;
    }
    // childAt() gives the innermost child, which may lie deep inside a playback window, so the
    // receiver has to climb to the window. Over a spot without a child it gives null and the drop
    // ends here.
    QWidget *target = childAt(event->position().toPoint());
    if (target)
        emit searhRequest(channel, target);
}

void Widget_Local_Playback_Videos::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit switchLayoutMaxOrOneReq(childAt(event->position().toPoint()));
}

void Widget_Local_Playback_Videos::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        toggleFullScreen();
        event->accept();
        return;
    }
    event->ignore();
}

void Widget_Local_Playback_Videos::toggleFullScreen()
{
    // Learned on the first call, while the stack is still the parent, and kept, since in full
    // screen there is no parent to ask.
    if (!m_stack)
        m_stack = qobject_cast<QStackedWidget *>(parentWidget());
    if (!m_stack)
        return;
    QWidget *top = m_stack->window();
    if (!isFullScreen()) {
        // removeWidget() only takes the area off the stack and leaves it a child;
        // setParent(nullptr) is what makes it a window.
        m_stack->removeWidget(this);
        setParent(nullptr);
        setWindowFlags(Qt::SubWindow);
        top->hide();
        // Full screen on the screen under the mouse, not on the one of the main window.
        if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos())) {
            setScreen(screen);
            setGeometry(screen->geometry());
        } else {
            move(QCursor::pos());
        }
        showFullScreen();
        setFocus();
        return;
    }
    showNormal();
    setWindowFlags(Qt::Widget);
    setParent(m_stack);
    m_stack->addWidget(this);
    m_stack->setCurrentWidget(this);
    top->show();
}
