/*
 * Shows a tree without a header and adds a channel drag and a group menu. A left press stores its
 * position; once the pointer has moved far enough, the row at that position is written into a
 * drag, provided it lies at channel depth and channel drags are on. channelFromDrag reads the same
 * bytes back and matches them against the live tree. The menu opens on top-level rows, and its two
 * actions work on the current index and its direct children.
 */
#include "KvTreeView.h"

#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "LanguageTable.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

const char *const KvTreeView::DragFormat = "DragedIndex";

KvTreeView::KvTreeView(QWidget *parent)
    : QTreeView(parent)
{
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setAnimated(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->hide();

    m_pGroupMenu = new QMenu(this);
    auto *group = new QActionGroup(this);
    // Exclusive, so ticking one action in contextMenuEvent unticks the other.
    group->setExclusive(true);
    m_pExpand = m_pGroupMenu->addAction(getText(1625));
    m_pCollapse = m_pGroupMenu->addAction(getText(1626));
    for (QAction *a : {m_pExpand, m_pCollapse}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    connect(m_pExpand, &QAction::triggered, this, &KvTreeView::expandGroup);
    connect(m_pCollapse, &QAction::triggered, this, &KvTreeView::collapseGroup);
}

bool KvTreeView::isChannelRow(const QModelIndex &index)
{
    // Two ancestors are enough: a group has none, a device one, a channel two. A deeper row would
    // pass as well.
    return index.isValid() && index.parent().isValid() && index.parent().parent().isValid();
}

void KvTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
    QTreeView::mousePressEvent(event);
}

QMimeData *KvTreeView::channelMimeData(const QModelIndex &index)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Order and widths must match the reads in channelFromDrag: 4 bytes of level, 8 of address and
    // 8 of ID, 20 in all.
    out << qint32(3) << qint64(reinterpret_cast<quintptr>(index.internalPointer()));
    // The row ID lets the drop side recognise the channel without trusting the address.
    qint64 id = -1;
    if (qobject_cast<const KVGroupsModel *>(index.model())) {
        if (auto *ch = qobject_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(index)))
            id = ch->ID;
    }
    out << id;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(DragFormat), bytes);
    return data;
}

KVGroupChannel *KvTreeView::channelFromDrag(const QMimeData *data, const QObject *source,
                                            const KVGroupsModel *model)
{
    // An address has a meaning only within one process; a drag from another application has no
    // source object, so the cast refuses it.
    if (!data || !model || !qobject_cast<const KvTreeView *>(source)
        || !data->hasFormat(QString::fromLatin1(DragFormat)))
        return nullptr;
    QByteArray bytes = data->data(QString::fromLatin1(DragFormat));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    qint32 level = 0;
    qint64 address = 0;
    qint64 id = -1;
    in >> level >> address >> id;
    // Truncated bytes put the stream into an error state, so a short payload ends here instead of
    // being searched for with default values.
    if (in.status() != QDataStream::Ok || level != 3)
        return nullptr;
    // Only a channel that is still in the tree, found by walking it, is handed out.
    for (KVGroup *g : model->groups()) {
        for (KVGroupDevice *gd : g->groupDevices()) {
            for (KVGroupChannel *ch : gd->groupChannels()) {
                // The address is compared as a number and never dereferenced. The ID must match
                // too, because a new channel can be allocated where a deleted one was.
                if (qint64(reinterpret_cast<quintptr>(ch)) == address && ch->ID == id)
                    return ch;
            }
        }
    }
    return nullptr;
}

void KvTreeView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton)
        && (event->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Taken from the press position, since the pointer may already be over a neighbouring row
        // when the drag distance is reached.
        const QModelIndex idx = indexAt(m_pressPos);
        if (idx.isValid() && isChannelRow(idx) && m_channelDrag) {
            auto *drag = new QDrag(this);
            drag->setMimeData(channelMimeData(idx));
            drag->setPixmap(QPixmap(QStringLiteral(":/icons/res/gray/channel.png"))
                                .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            runDrag(drag);
        }
    }
    QTreeView::mouseMoveEvent(event);
}

void KvTreeView::runDrag(QDrag *drag)
{
    drag->exec(Qt::MoveAction);
}

void KvTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex idx = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!idx.isValid() || idx.parent().isValid())
        return;
    // setChecked does not emit triggered, so preparing the menu expands or collapses nothing.
    if (isExpanded(idx))
        m_pExpand->setChecked(true);
    else
        m_pCollapse->setChecked(true);
    m_pGroupMenu->exec(event->globalPos());
}

void KvTreeView::applyToChildren(bool expandThem)
{
    const QModelIndex idx = currentIndex();
    if (!idx.isValid())
        return;
    setExpanded(idx, expandThem);
    // Ends at the first row for which the model gives an invalid index, at once for a row without
    // children. Rows below the direct children keep their state.
    for (int row = 0;; ++row) {
        const QModelIndex child = model()->index(row, 0, idx);
        if (!child.isValid())
            break;
        setExpanded(child, expandThem);
    }
}

void KvTreeView::expandGroup()
{
    applyToChildren(true);
}

void KvTreeView::collapseGroup()
{
    applyToChildren(false);
}
