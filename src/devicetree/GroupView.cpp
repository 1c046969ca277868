/*
 * Presents the shared group model as a tree and turns menu choices, double clicks and drags into
 * changes of that model. Renaming and deleting work on the current or clicked row, ask the user
 * first and then check that the row still exists. A drag carries only a token, a node kind and an
 * ID; each drag event looks the node up again in the live tree, picks a target row and a side of
 * it, and the drop passes both to the model. Node kinds are 1 for a group, 2 for a group device, 3
 * for a channel and 0 for none.
 */
#include "GroupView.h"

#include "VexaLog.h"

#include "DevMsgDistributor.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDeviceTable.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVRegistryNotices.h"
#include "KVTreeServices.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "NameRules.h"
#include "QIndicatorLineDelegate.h"

#include <QDataStream>
#include <QDebug>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QScrollBar>

namespace {

// Why the node (none: a new group) cannot take a name, asked while the name dialog is open.
// A node gone meanwhile refuses nothing here: its rename is dropped once the dialog ends.
KVRegistryNotices::NameRefusal treeNameRefusal(const KVGroupsModel *model,
                                               const QPersistentModelIndex &node, bool fresh)
{
    // The lambda holds its own persistent index, which follows the node while rows move and turns
    // invalid when it is removed. The fresh flag is needed because a new group also comes with an
    // invalid index, and the two cases must be told apart.
    return [model, node, fresh](const QString &typed) {
        if (!fresh && !node.isValid())
            return QString();
        return model->nameRefusal(fresh ? nullptr : KVGroupsModel::nodeFromIndex(node), typed);
    };
}

} // namespace

const char *const GroupView::MimeType = "application/x-vexa-group-node";

GroupView::GroupView(QWidget *parent)
    : QTreeView(parent)
{
    m_pModel = KVGroupsModel::current();
    // Marks drags started by this view, so that draggedIndex() refuses those of another one.
    // Setting the lowest bit keeps the token from being 0, the value draggedIndex() starts from
    // before reading.
    m_token = QRandomGenerator::global()->generate64() | 1u;

    m_pGroupMenu = new QMenu(this);
    QAction *expand = m_pGroupMenu->addAction(getText(1625));
    QAction *collapse = m_pGroupMenu->addAction(getText(1626));
    m_pGroupMenu->addSeparator();
    QAction *groupModify = m_pGroupMenu->addAction(getText(1628));
    QAction *groupDelete = m_pGroupMenu->addAction(getText(1629));
    m_pDeviceMenu = new QMenu(this);
    QAction *deviceModify = m_pDeviceMenu->addAction(getText(1628));
    QAction *deviceDelete = m_pDeviceMenu->addAction(getText(1629));
    // Shown only for a device that ended its own session: nothing reconnects it by itself.
    m_pLoginAgain = m_pDeviceMenu->addAction(getText(2500));
    m_pLoginAgain->setVisible(false);
    connect(m_pLoginAgain, &QAction::triggered, this, &GroupView::loginAgain);
    m_pChannelMenu = new QMenu(this);
    QAction *channelModify = m_pChannelMenu->addAction(getText(1628));
    QAction *channelDelete = m_pChannelMenu->addAction(getText(1629));
    header()->hide();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &GroupView::slotCustomContextMenu);
    connect(expand, &QAction::triggered, this, &GroupView::expandGroup);
    connect(collapse, &QAction::triggered, this, &GroupView::collapseGroup);
    for (QAction *a : {groupModify, deviceModify, channelModify})
        connect(a, &QAction::triggered, this, qOverload<>(&GroupView::modifyItem));
    for (QAction *a : {groupDelete, deviceDelete, channelDelete})
        connect(a, &QAction::triggered, this, &GroupView::deleteItem);

    setDragEnabled(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setAcceptDrops(true);

    // Created without a parent, and a view does not take ownership of its delegate, so the
    // destructor has to delete it.
    m_pDelegate = new QIndicatorLineDelegate;
    setItemDelegate(m_pDelegate);
    setModel(m_pModel);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(24, 24));
    if (m_pModel) {
        const QModelIndex first = m_pModel->firstGroupIndex();
        if (first.isValid())
            setCurrentIndex(first);
    }
    setIconSize(QSize(25, 25));
    // Records how the tree was last folded for a drag: -1 for not at all, 2 for groups collapsed,
    // 1 for groups expanded with their devices collapsed. foldForDrag() compares against it to
    // avoid repeating the work.
    m_dragFold = -1;
}

GroupView::~GroupView()
{
    // Detached first, so that the base class destructor, which runs later, is not left with a
    // deleted delegate.
    setItemDelegate(nullptr);
    delete m_pDelegate;
}

void GroupView::sortGroups()
{
    if (m_pModel)
        m_pModel->sortGroups();
    viewport()->update();
}

bool GroupView::mayManageGroups() const
{
    // Without a current user right object the answer is no.
    KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    return right && right->canManageGroups();
}

QMenu *GroupView::menuFor(const QModelIndex &index) const
{
    switch (m_pModel ? m_pModel->nodeKind(index) : 0) {
    case 1: return m_pGroupMenu;
    case 2:
        // The device menu is shared by all device rows, so the visibility of this entry is worked
        // out again for the row each time the menu is chosen.
        m_pLoginAgain->setVisible(KVDevicesModel::canLoginAgain(deviceAt(index)));
        return m_pDeviceMenu;
    case 3: return m_pChannelMenu;
    default: return nullptr;
    }
}

void GroupView::slotCustomContextMenu(const QPoint &)
{
    // The menu belongs to the current row and not to the position in the request; its actions use
    // the current row too, so both refer to the same node.
    if (QMenu *menu = menuFor(currentIndex()))
        menu->exec(QCursor::pos());
}

KVDevice *GroupView::deviceAt(const QModelIndex &index) const
{
    auto *gd = qobject_cast<KVGroupDevice *>(KVGroupsModel::nodeFromIndex(index));
    // A virtual device has no session of its own to start.
    return gd && !gd->m_isVirtual ? gd->device() : nullptr;
}

void GroupView::loginAgain()
{
    KVDevicesModel *devices = KVDevicesModel::current();
    if (KVDevice *device = deviceAt(currentIndex()); devices && device)
        devices->loginAgain(device);
}

void GroupView::setGroupExpanded(bool expanded)
{
    const QModelIndex idx = currentIndex();
    if (!idx.isValid() || !m_pModel)
        return;
    setExpanded(idx, expanded);
    for (const QModelIndex &gd : m_pModel->groupDeviceIndexesOf(idx))
        setExpanded(gd, expanded);
}

void GroupView::expandGroup()
{
    setGroupExpanded(true);
}

void GroupView::collapseGroup()
{
    setGroupExpanded(false);
}

void GroupView::addGroup()
{
    if (!m_pModel)
        return;
    QString name;
    if (!KVRegistryNotices::askName(159, QString(), &name,
                                    treeNameRefusal(m_pModel, QPersistentModelIndex(), true)))
        return;
    // A null result means that no group was added, and the selection then stays where it was.
    if (KVGroup *group = m_pModel->addGroup(name))
        setCurrentIndex(m_pModel->indexOfGroup(group));
}

void GroupView::modifyItem()
{
    modifyItem(currentIndex());
}

// Renames the node in the tree and, for a group device, carries the new name on to the device
// object and its database row. Groups and channels are finished after the tree rename.
void GroupView::modifyItem(QModelIndex index)
{
    if (!mayManageGroups() || !m_pModel || !index.isValid())
        return;
    // The tree can change while the name dialog is open. A persistent index follows the row
    // through such changes, where the plain one could end up pointing at something else.
    QPersistentModelIndex kept(index);
    QString name;
    if (!KVRegistryNotices::askName(1628, index.data(Qt::DisplayRole).toString(), &name,
                                    treeNameRefusal(m_pModel, kept, false)))
        return;
    if (!kept.isValid())
        return;
    auto *gd = qobject_cast<KVGroupDevice *>(KVGroupsModel::nodeFromIndex(kept));
    const int result = m_pModel->renameItem(kept, name);
    // A result other than 0 means the model did not take the name, so the device must not get it
    // either.
    if (!gd || result != 0)
        return;
    // The device keeps its name as the tree does: as the rule of names stores it.
    name = NameRules::stored(name);
    KVDevicesModel *devices = KVDevicesModel::current();
    KVDevice *device = devices ? devices->deviceById(gd->DeviceID) : nullptr;
    if (!device)
        return;
    // The table stores from the device object, so the new name has to be set before the update;
    // the old one is kept to restore it if storing fails. The notice and the refresh signal follow
    // only after a successful store.
    const QString old = device->Name;
    device->Name = name;
    KVDeviceTable table;
    if (table.update(device) != KVDeviceTable::Stored) {
        // The registry keeps what the database holds.
        device->Name = old;
        qCWarning(lcDeviceTree) << "the device's new name could not be stored";
        return;
    }
    KVRegistryNotices::deviceModified(device->Name);
    emit refresh(QList<KVDevice *>{device}, -2);
}

void GroupView::deleteItem()
{
    if (!mayManageGroups() || !m_pModel)
        return;
    const QModelIndex idx = currentIndex();
    if (!idx.isValid()) {
        KVRegistryNotices::showTextId(155);
        return;
    }
    DevMsgDistributor *dist = DevMsgDistributor::current();
    KVModel_Base *node = KVGroupsModel::nodeFromIndex(idx);
    const int kind = m_pModel->nodeKind(idx);
    // Text 158 is the plain question. Nodes in use get another one: 156 for a group or group
    // device, 157 for a channel. Without a distributor nothing counts as in use.
    int textId = 158;
    if (kind == 1 && dist && dist->isGroupInUse(static_cast<KVGroup *>(node)))
        textId = 156;
    else if (kind == 2 && dist && dist->isGroupDeviceInUse(static_cast<KVGroupDevice *>(node)))
        textId = 156;
    else if (kind == 3 && dist && dist->isChannelInUse(static_cast<KVGroupChannel *>(node)))
        textId = 157;
    else if (kind == 0)
        return;
    // The question leaves time for the tree to change, so the row is kept persistently and the
    // node pointer is fetched again afterwards instead of reusing the earlier one.
    QPersistentModelIndex kept(idx);
    if (!KVRegistryNotices::ask(getText(textId)) || !kept.isValid())
        return;
    node = KVGroupsModel::nodeFromIndex(kept);
    // Channels are closed while the node still exists, since the distributor is handed the node
    // itself; after removeItem() the pointer could no longer be used.
    if (dist) {
        if (kind == 1)
            dist->closeGroupChannels(static_cast<KVGroup *>(node));
        else if (kind == 2)
            dist->closeGroupDevice(static_cast<KVGroupDevice *>(node));
        else
            dist->closeChannel(static_cast<KVGroupChannel *>(node));
    }
    // Locked only after the question is answered, so the mutex is not held while waiting for the
    // user. It stays locked until the removal is done.
    QMutexLocker locker(&KVTreeServices::scheduleMutex());
    m_pModel->removeItem(kept);
}

void GroupView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos()))
        return;
    const QModelIndex idx = indexAt(event->pos());
    if (!idx.isValid())
        return;
    // indexAt() also finds a row in the indentation to its left, which visualRect() leaves out. A
    // double click there, or by a user without the right to manage groups, folds or unfolds the
    // row instead of renaming it.
    if (visualRect(idx).contains(event->pos()) && mayManageGroups())
        modifyItem(idx);
    else
        setExpanded(idx, !isExpanded(idx));
}

// ---------------------------------------------------------------- drag and drop

QMimeData *GroupView::mimeDataFor(const QModelIndex &index) const
{
    KVModel_Base *node = KVGroupsModel::nodeFromIndex(index);
    if (!node || !m_pModel)
        return nullptr;
    const int kind = m_pModel->nodeKind(index);
    qint64 id = 0;
    if (kind == 1)
        id = static_cast<KVGroup *>(node)->ID;
    else if (kind == 2)
        id = static_cast<KVGroupDevice *>(node)->ID;
    else
        id = static_cast<KVGroupChannel *>(node)->ID;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // draggedIndex() reads these values back in the same order and with the same widths, so both
    // places have to change together.
    out << m_token << qint32(kind) << id;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(MimeType), bytes);
    return data;
}

// Replaces the base version, which removes the selected rows after a completed move. Here
// dropEvent() has already moved the node through the model, so the result of exec() is ignored.
void GroupView::startDrag(Qt::DropActions)
{
    const QModelIndex idx = currentIndex();
    QMimeData *data = mimeDataFor(idx);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

QModelIndex GroupView::draggedIndex(const QMimeData *data) const
{
    if (!data || !m_pModel || !data->hasFormat(QString::fromLatin1(MimeType)))
        return QModelIndex();
    QByteArray bytes = data->data(QString::fromLatin1(MimeType));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    quint64 token = 0;
    qint32 kind = 0;
    qint64 id = 0;
    in >> token >> kind >> id;
    // Data that is too short sets the stream status, and a foreign token means another source;
    // both give an invalid index, which the callers treat as nothing to drag.
    if (in.status() != QDataStream::Ok || token != m_token)
        return QModelIndex();
    // The node is searched by kind and ID, so one deleted during the drag is simply not found and
    // no stale pointer is followed.
    for (KVGroup *g : m_pModel->groups()) {
        if (kind == 1 && g->ID == id)
            return m_pModel->indexOfGroup(g);
        for (KVGroupDevice *gd : g->groupDevices()) {
            if (kind == 2 && gd->ID == id)
                return m_pModel->indexOfGroupDevice(gd);
            if (kind == 3) {
                if (KVGroupChannel *ch = m_pModel->channelOfGroupDevice(gd, id))
                    return m_pModel->indexForNode(ch);
            }
        }
    }
    return QModelIndex();
}

bool GroupView::markRow(const QModelIndex &row, int y, bool *above) const
{
    const QRect r = visualRect(row);
    const int top = r.top();
    const int bottom = r.bottom();
    const int h = (bottom - top + 1) / 2;
    if (y - top < h) {
        *above = true;
        return true;
    }
    if (bottom - y < h) {
        *above = false;
        return true;
    }
    return false;
}

bool GroupView::channelMayLandOn(const QModelIndex &dragged, const QModelIndex &hovered) const
{
    if (m_pModel->nodeKind(dragged) != 3)
        return false;
    // The cast relies on the kind check before it. A channel may land on a channel of the same
    // group device or on that device's own row.
    auto *d = static_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(dragged));
    KVModel_Base *h = KVGroupsModel::nodeFromIndex(hovered);
    const int hKind = m_pModel->nodeKind(hovered);
    if (hKind == 3)
        return static_cast<KVGroupChannel *>(h)->groupDevice() == d->groupDevice();
    return hKind == 2 && h == d->groupDevice();
}

bool GroupView::chooseTarget(const QModelIndex &dragged, const QModelIndex &hovered, int y,
                             QModelIndex *target, bool *above) const
{
    const int dKind = m_pModel->nodeKind(dragged);
    const int hKind = m_pModel->nodeKind(hovered);
    KVModel_Base *h = KVGroupsModel::nodeFromIndex(hovered);
    QModelIndex t;
    // While a group is dragged, every row stands for the group it belongs to, so hovering over a
    // device or channel marks the group's row.
    if (dKind == 1) {
        if (hKind == 1)
            t = hovered;
        else if (hKind == 2)
            t = m_pModel->indexOfGroup(static_cast<KVGroupDevice *>(h)->group());
        else if (hKind == 3) {
            KVGroupDevice *gd = static_cast<KVGroupChannel *>(h)->groupDevice();
            t = m_pModel->indexOfGroup(gd ? gd->group() : nullptr);
        }
        // Validity is tested first, because markRow() would accept the empty rectangle of an
        // invalid row. The target is written only on success.
        return t.isValid() && markRow(t, y, above) && (*target = t, true);
    }
    if (dKind == 2) {
        if (hKind == 1) {
            bool upper = false;
            if (!markRow(hovered, y, &upper))
                return false;
            auto *hg = static_cast<KVGroup *>(h);
            // The upper half of a group row means the end of the previous group. If that group is
            // expanded and has devices, its last device becomes the target; the cursor is below
            // that row, so the later markRow() yields "below". Otherwise the hovered row is used,
            // and the first group has nothing before it, so it refuses.
            if (upper) {
                KVGroup *prev = m_pModel->previousGroup(hg);
                if (!prev)
                    return false;
                const QModelIndex prevIndex = m_pModel->indexOfGroup(prev);
                if (prev->groupDevices().isEmpty() || !isExpanded(prevIndex))
                    t = hovered;
                else
                    t = m_pModel->indexOfGroupDevice(KVGroupsModel::lastGroupDevice(prev));
            } else {
                // The lower half means the start of this group: an empty group is its own target,
                // and an expanded one offers its first device. A collapsed group with devices is
                // refused.
                if (hg->groupDevices().isEmpty())
                    t = hovered;
                else if (isExpanded(hovered))
                    t = m_pModel->childIndex(hovered, 0);
                else
                    return false;
            }
        } else if (hKind == 2) {
            bool upper = false;
            if (!markRow(hovered, y, &upper))
                return false;
            if (upper) {
                KVGroupDevice *prev = static_cast<KVGroupDevice *>(h)->previousSibling();
                const QModelIndex prevIndex = m_pModel->indexOfGroupDevice(prev);
                // An expanded previous device has its channels between its own row and this one,
                // so the target is that device, marked below, and not the hovered row.
                t = prev && isExpanded(prevIndex) ? prevIndex : hovered;
            } else {
                t = hovered;
            }
        } else if (hKind == 3) {
            t = m_pModel->indexOfGroupDevice(static_cast<KVGroupChannel *>(h)->groupDevice());
            if (!t.isValid()) {
                qCDebug(lcDeviceTree) << "drawLineIndex is valid for dev drag dev";
                return false;
            }
        }
        return t.isValid() && markRow(t, y, above) && (*target = t, true);
    }
    if (dKind == 3) {
        if (channelMayLandOn(dragged, hovered))
            t = hKind == 3 ? hovered : m_pModel->childIndex(hovered, 0);
        return t.isValid() && markRow(t, y, above) && (*target = t, true);
    }
    return false;
}

void GroupView::foldForDrag(int kind)
{
    // Move events arrive continuously, so the recorded state makes the folding run once instead of
    // at every event. Dragging a channel folds nothing.
    if (kind == 1 && m_dragFold != 2) {
        for (const QModelIndex &g : m_pModel->groupIndexes())
            if (isExpanded(g))
                collapse(g);
        m_dragFold = 2;
    } else if (kind == 2 && m_dragFold != 1) {
        for (const QModelIndex &gd : m_pModel->groupDeviceIndexes()) {
            const QModelIndex g = gd.parent();
            if (!isExpanded(g))
                expand(g);
            if (isExpanded(gd))
                collapse(gd);
        }
        m_dragFold = 1;
    }
}

void GroupView::dragEnterEvent(QDragEnterEvent *event)
{
    if (mayManageGroups() && draggedIndex(event->mimeData()).isValid())
        event->acceptProposedAction();
    else
        event->ignore();
}

bool GroupView::beginDragEvent(QDropEvent *event, QModelIndex *dragged, QModelIndex *hovered)
{
    // Refused from the start, so that each early return leaves the event refused; the callers
    // accept it only once a target is chosen.
    event->ignore();
    if (!m_pModel)
        return false;
    m_pModel->clearDropIndicator();
    const QPoint pos = event->position().toPoint();
    *dragged = draggedIndex(event->mimeData());
    *hovered = indexAt(pos);
    if (!mayManageGroups() || !(event->possibleActions() & Qt::MoveAction)
        || !dragged->isValid() || !hovered->isValid() || !viewport()->rect().contains(pos)) {
        // The old mark has just been cleared and the callers return at once on false, so the
        // repaint has to happen here.
        viewport()->update();
        return false;
    }
    return true;
}

void GroupView::dragMoveEvent(QDragMoveEvent *event)
{
    QModelIndex dragged;
    QModelIndex hovered;
    if (!beginDragEvent(event, &dragged, &hovered))
        return;
    const QPoint pos = event->position().toPoint();
    const int dKind = m_pModel->nodeKind(dragged);
    foldForDrag(dKind);
    QModelIndex target;
    bool above = false;
    // Folding may have moved rows: look again at what lies under the cursor.
    const QModelIndex under = indexAt(pos);
    if (under.isValid() && chooseTarget(dragged, under, pos.y(), &target, &above)) {
        m_pModel->setDropIndicator(target, above);
        event->accept();
    }
    const int hKind = m_pModel->nodeKind(under);
    // A channel drag follows the cursor only over rows it could land on, even where the
    // middle line of a row marks nothing.
    const bool scroll = (dKind == 1 || dKind == 2) ? hKind != 0
                                                   : channelMayLandOn(dragged, under);
    if (dKind == 2 && hKind == 0)
        return;
    if (scroll) {
        scrollTo(under, QAbstractItemView::PositionAtCenter);
        // Set after scrollTo(), so this value decides the vertical position: y 200 gives 160 for a
        // group or device and 190 for a channel. The scroll bar limits it to its range, so y 20
        // with a group ends at the minimum and not at -20.
        verticalScrollBar()->setValue(pos.y() - (dKind == 3 ? 10 : 40));
    }
    viewport()->update();
}

void GroupView::dragLeaveEvent(QDragLeaveEvent *)
{
    // The mark is cleared only while the view still shows the model it was built with.
    if (m_pModel && model() == m_pModel)
        m_pModel->clearDropIndicator();
    viewport()->update();
}

void GroupView::dropEvent(QDropEvent *event)
{
    QModelIndex dragged;
    QModelIndex hovered;
    if (!beginDragEvent(event, &dragged, &hovered))
        return;
    const QPoint pos = event->position().toPoint();
    const int dKind = m_pModel->nodeKind(dragged);
    const int hKind = m_pModel->nodeKind(hovered);
    QModelIndex target;
    bool above = false;
    if (chooseTarget(dragged, hovered, pos.y(), &target, &above)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // Moving shifts rows and makes plain indexes stale, so the target is kept persistently and
        // the dragged node is taken as a pointer before moveItem() runs.
        QPersistentModelIndex targetKept(target);
        KVModel_Base *d = KVGroupsModel::nodeFromIndex(dragged);
        m_pModel->moveItem(dragged, target, above);
        if (dKind == 2 && hKind == 1) {
            auto *gd = static_cast<KVGroupDevice *>(d);
            KVModel_Base *t = KVGroupsModel::nodeFromIndex(targetKept);
            QObject *targetParent = t ? (qobject_cast<KVGroup *>(t) ? nullptr : t->parent())
                                      : nullptr;
            // A target that is a group gives a null targetParent, so a moved device that has a
            // parent differs from it and the tree is folded again, expanding the groups so the
            // receiving one is open. The first -1 makes foldForDrag() run even if devices were
            // already folded, and the second lets the next drag fold anew.
            if (gd->parent() != targetParent) {
                m_dragFold = -1;
                foldForDrag(2);
                m_dragFold = -1;
            }
        }
    }
    // After a group drop the state is reset, so the next group drag collapses the groups again
    // even if the user has opened some in between.
    if (dKind == 1 && hKind != 0)
        m_dragFold = -1;
    viewport()->update();
}
