/*
 * Starts drags of channels from the group tree. A left press stores its position; a move past the
 * system's drag distance asks draggableChannel about the node pressed and runs the drag. The
 * events also go on to QTreeView.
 */
#include "KVEmapTreeView.h"

#include "EmapDrag.h"
#include "KVEditEmapWidget.h"
#include "KVGroupChannel.h"
#include "KVGroupsModel.h"
#include "Model_ServiceLocator.h"
#include "widget_Emap.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>

KVEmapTreeView::KVEmapTreeView(QWidget *parent)
    : QTreeView(parent)
{
}

KVEmapTreeView::~KVEmapTreeView() = default;

qint64 KVEmapTreeView::draggableChannel(const QModelIndex &index) const
{
    auto *groups = qobject_cast<KVGroupsModel *>(model());
    if (!groups || !index.isValid() || groups->nodeKind(index) != OBJECT_CHANNEL)
        return 0;
    auto *channel = qobject_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(index));
    if (!channel)
        return 0;
    // A channel the map editor already has is not offered again; without an owner this check is
    // skipped.
    if (m_owner && m_owner->mapEditor()->hasChannel(int(channel->ID)))
        return 0;
    return channel->ID;
}

void KVEmapTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_press = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

void KVEmapTreeView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_press).manhattanLength()
               >= QApplication::startDragDistance()) {
        // Looks up the press position, as the pointer may be over another row by now; 0 means
        // there is nothing to drag.
        if (const qint64 id = draggableChannel(indexAt(m_press))) {
            auto *drag = new QDrag(this);
            drag->setMimeData(EmapDrag::make(id, this));
            drag->setPixmap(QPixmap(iconPath(QStringLiteral("channel")))
                                .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            // Returns only once the drag has ended.
            drag->exec(Qt::MoveAction);
        }
    }
    QTreeView::mouseMoveEvent(event);
}
