/*
 * Keeps the check boxes of a group, device and channel tree consistent in both directions. A
 * change of an item with children is pushed to its enabled children, whose own itemChanged signals
 * carry it further down; a change of a childless item is summed up through its ancestors. Both
 * paths re-enter treeItemChanged and come to rest because a state is set only where it differs.
 * Apart from that, a menu expands or collapses the remembered context item, and channel items can
 * start a drag.
 */
#include "Widget_Playback_GroupTree.h"

#include "LanguageTable.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

const char *const Widget_Playback_GroupTree::DragFormat = "Item";

namespace {
const char kStyle[] =
    "QCheckBox::indicator{border-left: 2px groove  #808080;border-top: 2px groove  #808080;"
    "border-right: 1px solid  rgb(235,235,235);border-bottom: 1px solid   rgb(235,235,235);"
    "border-radius: 2px;background-color:rgb(255,255,255);}"
    "QCheckBox::indicator:checked{image: url(:/icons/res/gray/checkbox-checked.png);}";
}

Widget_Playback_GroupTree::Widget_Playback_GroupTree(QWidget *parent)
    : QTreeWidget(parent)
{
    m_pMenu = new QMenu(this);
    m_pExpand = m_pMenu->addAction(getText(1625));
    m_pCollapse = m_pMenu->addAction(getText(1626));
    connect(m_pExpand, &QAction::triggered, this, &Widget_Playback_GroupTree::expandGroup);
    connect(m_pCollapse, &QAction::triggered, this, &Widget_Playback_GroupTree::collapseGroup);
    header()->hide();
    connect(this, &QTreeWidget::itemChanged, this, &Widget_Playback_GroupTree::treeItemChanged);
    setStyleSheet(QString::fromLatin1(kStyle));
}

void Widget_Playback_GroupTree::setDragEnabled(bool enabled)
{
    // Hides the base class's function, which is not virtual. The flag governs the drag started in
    // mouseMoveEvent, the base call the view's built-in one.
    m_dragEnabled = enabled;
    QAbstractItemView::setDragEnabled(enabled);
}

bool Widget_Playback_GroupTree::isChannelItem(const QTreeWidgetItem *item)
{
    // Exactly two ancestors are required, so an item on a fourth level is refused.
    return item && item->parent() && item->parent()->parent()
        && !item->parent()->parent()->parent();
}

void Widget_Playback_GroupTree::treeItemChanged(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item)
        return;
    // itemChanged also reports changes of text or icon, so the signal alone does not mean that the
    // tick has changed.
    const Qt::CheckState state = item->checkState(0);
    if (item->childCount() > 0) {
        // A partial state is computed from the children; pushing it down would overwrite the ticks
        // it sums up.
        if (state == Qt::PartiallyChecked)
            return;
        // Each child that changes emits itemChanged itself, so the state runs down the subtree.
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *child = item->child(i);
            // A disabled child is skipped with its whole subtree, since it emits no signal that
            // would carry the state on.
            if (!child->isDisabled() && child->checkState(0) != state)
                child->setCheckState(0, state);
        }
        return;
    }
    updateAncestors(item);
}

void Widget_Playback_GroupTree::updateAncestors(QTreeWidgetItem *item)
{
    // p is the level just finished and q its parent. A childless p therefore marks the first step,
    // from channels to device; later steps use the other branch.
    QTreeWidgetItem *p = item;
    QTreeWidgetItem *q = item->parent();
    while (q) {
        const int children = q->childCount();
        int checked = 0;
        int disabled = 0;
        int unchecked = 0;
        for (int i = 0; i < children; ++i) {
            const QTreeWidgetItem *child = q->child(i);
            // The order matters: a ticked child counts as checked even when disabled, and only an
            // unticked or partly ticked one can count as disabled.
            if (child->checkState(0) == Qt::Checked)
                ++checked;
            else if (child->isDisabled())
                ++disabled;
            else if (child->checkState(0) == Qt::Unchecked)
                ++unchecked;
        }
        Qt::CheckState next = q->checkState(0);
        if (p->childCount() == 0) {
            // The rest are enabled, partly ticked children. Example with 5 channels, one of them
            // disabled and unticked: 4 ticked equals 5 - 1 and gives Checked, 2 ticked is below 4
            // and gives PartiallyChecked, none ticked gives Unchecked.
            const int others = children - checked - disabled - unchecked;
            if (checked == 0 && (unchecked > 0 || disabled > 0))
                next = Qt::Unchecked;
            else if ((checked > 0 && checked < children - disabled) || others > 0)
                next = Qt::PartiallyChecked;
            else if (checked == children - disabled)
                next = Qt::Checked;
        } else {
            // A partly ticked device fits neither count and so makes its group partly ticked.
            if (checked == children)
                next = Qt::Checked;
            else if (unchecked == children)
                next = Qt::Unchecked;
            else
                next = Qt::PartiallyChecked;
        }
        // An unchanged state emits nothing; a changed one pushes itself down again through
        // the item's own itemChanged, which changes nothing below that already holds it.
        if (q->checkState(0) != next)
            q->setCheckState(0, next);
        p = q;
        q = q->parent();
    }
}

bool Widget_Playback_GroupTree::setContextItem(QTreeWidgetItem *item)
{
    // Cleared first, so that a refused item leaves no earlier group for the actions to work on.
    m_pContextItem = nullptr;
    if (!item || item->parent())
        return false;
    m_pContextItem = item;
    return true;
}

void Widget_Playback_GroupTree::contextMenuEvent(QContextMenuEvent *event)
{
    QTreeWidgetItem *item = itemAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!setContextItem(item))
        return;
    m_pMenu->exec(event->globalPos());
}

void Widget_Playback_GroupTree::expandGroup()
{
    // The slots are public and can run before a menu has chosen a group.
    if (!m_pContextItem)
        return;
    m_pContextItem->setExpanded(true);
    // Opening the group and its direct children is enough to bring the channels into view.
    for (int i = 0; i < m_pContextItem->childCount(); ++i)
        m_pContextItem->child(i)->setExpanded(true);
}

void Widget_Playback_GroupTree::collapseGroup()
{
    if (!m_pContextItem)
        return;
    m_pContextItem->setExpanded(false);
    for (int i = 0; i < m_pContextItem->childCount(); ++i)
        m_pContextItem->child(i)->setExpanded(false);
}

void Widget_Playback_GroupTree::mousePressEvent(QMouseEvent *event)
{
    // Kept in viewport coordinates, which itemAt expects in mouseMoveEvent.
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}

// Gives null for anything but a channel, a null item included, and mouseMoveEvent then starts no
// drag. Otherwise the caller owns the result until it hands it to a drag.
QMimeData *Widget_Playback_GroupTree::channelMimeData(const QTreeWidgetItem *item)
{
    if (!isChannelItem(item))
        return nullptr;
    // An item without data under this role yields a null pointer, written as 0.
    const auto pointer =
        qint64(reinterpret_cast<quintptr>(item->data(0, Qt::UserRole).value<void *>()));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Eight bytes in QDataStream's default big-endian order, so the receiver should read them with
    // a QDataStream too.
    out << pointer;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(DragFormat), bytes);
    return mime;
}

void Widget_Playback_GroupTree::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_dragEnabled
        && (event->position().toPoint() - m_pressPos).manhattanLength()
            >= QApplication::startDragDistance()) {
        if (QMimeData *mime = channelMimeData(itemAt(m_pressPos))) {
            auto *drag = new QDrag(this);
            drag->setMimeData(mime);
            drag->setPixmap(QPixmap(QStringLiteral(":/icons/res/gray/channel.png"))
                                .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            // Returns when the drag has ended; only then does the base class see this move.
            drag->exec(Qt::MoveAction);
        }
    }
    QTreeWidget::mouseMoveEvent(event);
}
