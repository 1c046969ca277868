/*
 * Shows device items in a tree view, a header row with channel rows below it, and turns mouse and
 * keyboard input into calls on the items. The rows live in m_model; m_pCurrent is the current
 * item, m_anchor the start of a Shift range and m_hovered the item under the mouse. Removals of
 * single items end in removeItem, which drops the current and the hovered item before the rows go.
 * Once a device has announced its end, its pointer serves as a key to the ID kept in m_endedIds.
 */
#include "Widget_Device_Items.h"

#include "SqlConnection.h"

#include "VexaLog.h"

#include "DevMsgDistributor.h"
#include "KVDevice.h"
#include "KVDeviceItemDelegate.h"
#include "KVDeviceItemsModel.h"
#include "KVDevicesModel.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"
#include "Widget_Device_Item.h"
#include "Widget_Device_Item_Buttons.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

Widget_Device_Items::Widget_Device_Items(QWidget *parent)
    : QTreeView(parent)
{
    m_model = new KVDeviceItemsModel(this);
    setModel(m_model);
    setItemDelegate(new KVDeviceItemDelegate(this));
    setHeaderHidden(true);
    // The host's scroll area draws the frame.
    setFrameShape(QFrame::NoFrame);
    setRootIsDecorated(false);
    setIndentation(0);
    // Items open and close through their own actions (a double-click on the header row).
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // The current item and its current entry are the items' own: the view selects nothing.
    setSelectionMode(QAbstractItemView::NoSelection);
    setIconSize(QSize(25, 25));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, move events come only while a mouse button is held, and mouseMoveEvent
    // could not follow the hover.
    setMouseTracking(true);
    // A child of the viewport, not of the view: visualRect gives viewport coordinates, which
    // placeButtons uses unchanged.
    m_buttons = new Widget_Device_Item_Buttons(viewport());
    connect(this, &QAbstractItemView::clicked, this, &Widget_Device_Items::channelClicked);
    // Opening, closing, inserting and removing rows shift what lies under a mouse that does not
    // move, so no move event would correct the hover and the buttons.
    connect(this, &QTreeView::expanded, this, &Widget_Device_Items::followMouse);
    connect(this, &QTreeView::collapsed, this, &Widget_Device_Items::followMouse);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &Widget_Device_Items::followMouse);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &Widget_Device_Items::followMouse);
}

Widget_Device_Item *Widget_Device_Items::makeItem(KVDevice *device)
{
    // The same device can be listed again, as sortByName does when it rebuilds the items. The
    // unique connection keeps one announcement from running deviceAnnouncedEnd several times.
    connect(device, &KVDevice::destroyedRequest, this, &Widget_Device_Items::deviceAnnouncedEnd,
            Qt::UniqueConnection);
    auto *item = new Widget_Device_Item(device, this, this);
    // Queued, so that the confirmation boxes and the removal run from the event loop, after the
    // item's own slot has returned.
    connect(item, &Widget_Device_Item::deleteVirtualDeviceRequest, this,
            &Widget_Device_Items::deleteVirtualDeviceResponse, Qt::QueuedConnection);
    connect(item, &Widget_Device_Item::modifyVirtualDeviceRequest, this,
            &Widget_Device_Items::modifyVirtualDevRequest);
    return item;
}

void Widget_Device_Items::addDevice(KVDevice *device)
{
    addDevices(QList<KVDevice *>{device});
}

// Null entries are skipped; the others are appended in the order given.
void Widget_Device_Items::addDevices(const QList<KVDevice *> &devices)
{
    QList<Widget_Device_Item *> made;
    made.reserve(devices.size());
    for (KVDevice *d : devices) {
        if (d)
            made.append(makeItem(d));
    }
    // One insertion for the whole list: the view lays its rows out once.
    m_model->appendItems(made);
}

const QList<Widget_Device_Item *> &Widget_Device_Items::items() const
{
    return m_model->items();
}

void Widget_Device_Items::setChannelRows(Widget_Device_Item *item, int rows)
{
    m_model->setChannelRows(item, rows);
}

void Widget_Device_Items::setItemExpanded(Widget_Device_Item *item, bool expanded)
{
    // An item that is not in the model has no valid index, and the call then does nothing.
    const QModelIndex index = m_model->indexOf(item);
    if (index.isValid())
        setExpanded(index, expanded);
}

bool Widget_Device_Items::isItemExpanded(const Widget_Device_Item *item) const
{
    const QModelIndex index = m_model->indexOf(item);
    return index.isValid() && isExpanded(index);
}

void Widget_Device_Items::deviceAnnouncedEnd(QObject *node)
{
    // The device is still whole while it announces its end: its ID is taken now and its items
    // let go of it, so nothing reads it once it is deleted.
    auto *device = qobject_cast<KVDevice *>(node);
    if (!device)
        return;
    // removeDevices finds the ID again by the pointer alone, when the device itself can no longer
    // be read.
    m_endedIds.insert(node, device->ID);
    for (Widget_Device_Item *item : items()) {
        if (item->device() == device)
            item->detach();
    }
}

void Widget_Device_Items::removeItem(Widget_Device_Item *item)
{
    if (!item)
        return;
    // The current and the hovered item are let go before the model removes the rows: the removal
    // runs followMouse through rowsRemoved, which must not meet this item as the hovered one. A
    // null item is accepted above, so the result of itemById can be passed on unchecked.
    if (m_pCurrent == item)
        m_pCurrent = nullptr;
    if (m_hovered == item)
        hoverItem(nullptr);
    m_model->removeItem(item);
    item->detach();
    // The item may be the one whose button runs this removal: it goes after that slot.
    item->deleteLater();
}

void Widget_Device_Items::removeAll()
{
    hoverItem(nullptr);
    // A copy, because clear empties the list that items() refers to, and the items still have to
    // be detached and deleted afterwards.
    const QList<Widget_Device_Item *> gone = items();
    m_model->clear();
    for (Widget_Device_Item *item : gone) {
        item->detach();
        item->deleteLater();
    }
    m_pCurrent = nullptr;
}

void Widget_Device_Items::showAll()
{
    for (Widget_Device_Item *item : items())
        item->show();
}

void Widget_Device_Items::hideAll()
{
    for (Widget_Device_Item *item : items())
        item->hide();
}

void Widget_Device_Items::selectDevice(const KVDevice *device)
{
    if (!device)
        return;
    // The row is found by ID, not by pointer. The item also becomes the anchor, so a following
    // Shift-click marks from here.
    if (Widget_Device_Item *item = itemById(device->ID)) {
        item->selectWhole();
        m_anchor = item;
        scrollTo(m_model->indexOf(item));
    }
}

// The marked items come in list order, from top to bottom; toggleItem relies on this when it takes
// the last one.
QList<Widget_Device_Item *> Widget_Device_Items::selectedItems() const
{
    QList<Widget_Device_Item *> marked;
    for (Widget_Device_Item *item : items()) {
        if (item->isSelectedLook())
            marked << item;
    }
    return marked;
}

void Widget_Device_Items::clearSelectedLooks(const Widget_Device_Item *except)
{
    for (Widget_Device_Item *item : items()) {
        if (item != except)
            item->clearSelectedLook();
    }
}

void Widget_Device_Items::toggleItem(Widget_Device_Item *item)
{
    if (!item)
        return;
    // Devices are marked together, never beside a chosen channel.
    if (m_pCurrent)
        m_pCurrent->clearCurrentChannel();
    item->setSelectedLook(!item->isSelectedLook());
    m_anchor = item;
    if (item->isSelectedLook()) {
        m_pCurrent = item;
    } else if (m_pCurrent == item) {
        // Unmarking the current item hands that role to the lowest item still marked. With A, B
        // and C marked and C current, a Ctrl-click on C makes B current; a Ctrl-click on A instead
        // leaves C current.
        const QList<Widget_Device_Item *> marked = selectedItems();
        m_pCurrent = marked.isEmpty() ? nullptr : marked.last();
    }
}

void Widget_Device_Items::selectRange(Widget_Device_Item *item)
{
    const QList<Widget_Device_Item *> &all = items();
    // From the item last clicked alone or with Ctrl, else from the current one (chosen by
    // the keys or the group tree).
    Widget_Device_Item *anchor = m_anchor ? m_anchor.data() : m_pCurrent;
    // An anchor that has left the list is not found and gives -1, just like no anchor.
    const int from = anchor ? int(all.indexOf(anchor)) : -1;
    const int to = int(all.indexOf(item));
    if (to < 0)
        return;
    // With nothing to start from, the Shift-click acts as a plain click and sets the anchor.
    if (from < 0) {
        item->selectWhole();
        m_anchor = item;
        return;
    }
    if (m_pCurrent)
        m_pCurrent->clearCurrentChannel();
    // Works in both directions and unmarks what lies outside: from 5 and to 2 leave rows 2 to 5
    // marked. The anchor stays at 5, so the next Shift-click replaces this range instead of
    // extending it.
    for (int i = 0; i < all.size(); ++i)
        all.at(i)->setSelectedLook(i >= qMin(from, to) && i <= qMax(from, to));
    m_pCurrent = item;
}

QList<qint64> Widget_Device_Items::deviceIds() const
{
    QList<qint64> ids;
    // Uses the ID stored in the item, so items already detached from their device are listed too.
    for (const Widget_Device_Item *item : items()) {
        ids.append(item->deviceId());
        qCDebug(lcDevices) << "listed device" << item->deviceId();
    }
    return ids;
}

Widget_Device_Item *Widget_Device_Items::itemById(qint64 id) const
{
    // Compares the IDs stored in the items and reads no device. The first match wins, and null
    // means that no row has this ID.
    for (Widget_Device_Item *item : items()) {
        if (item->deviceId() == id)
            return item;
    }
    return nullptr;
}

void Widget_Device_Items::removeItemAt(int position)
{
    // A position outside the list is ignored.
    if (position >= 0 && position < items().size())
        removeItem(items().at(position));
}

void Widget_Device_Items::removeItemById(qint64 id)
{
    removeItem(itemById(id));
}

void Widget_Device_Items::removeItemByAddress(const QString &address, quint16 port)
{
    for (Widget_Device_Item *item : items()) {
        const KVDevice *d = item->device();
        if (d && d->Address == address && d->Port == port) {
            // The removal changes the list this loop runs over, so the method has to return at
            // once; at most one item goes.
            removeItem(item);
            return;
        }
    }
}

void Widget_Device_Items::removeItemByDeviceId(const QString &deviceId)
{
    for (Widget_Device_Item *item : items()) {
        const KVDevice *d = item->device();
        // Devices without a device ID are passed over, so an empty argument removes nothing.
        // Detached items have no device to compare and are skipped as well.
        if (d && !d->DeviceID.isEmpty() && d->DeviceID == deviceId) {
            removeItem(item);
            return;
        }
    }
}

void Widget_Device_Items::deleteDeviceResponse(KVDevice *device)
{
    if (!device)
        return;
    // The device ID is preferred; address and port identify the row only when the device has none.
    if (!device->DeviceID.isEmpty())
        removeItemByDeviceId(device->DeviceID);
    else
        removeItemByAddress(device->Address, device->Port);
    removeDependentVirtualDevices(QList<KVDevice *>{device});
}

void Widget_Device_Items::deleteVirtualDeviceResponse(KVDevice *pDevice)
{
    KVDevicesModel *devices = KVDevicesModel::current();
    // Queued: the device may have gone while the request waited.
    if (!pDevice || !devices || !devices->devices().contains(pDevice))
        return;
    if (!Widget_Device_Item::confirmed(989, 990))
        return;
    // A second question follows when the device is in use; without a Yes to it nothing has been
    // removed yet.
    const DevMsgDistributor *dist = DevMsgDistributor::current();
    if (dist && dist->isDeviceInUse(pDevice) && !Widget_Device_Item::confirmed(991, 1630))
        return;
    // The row goes first, while the ID can still be read from the device.
    removeItemById(pDevice->ID);
    devices->removeDevices(QList<KVDevice *>{pDevice}, false);
}

QList<KVDevice *> Widget_Device_Items::removeDependentVirtualDevices(
    const QList<KVDevice *> &devices)
{
    QList<KVDevice *> collected;
    // A copy, because removeItem takes items out of the list while the loop runs.
    const QList<Widget_Device_Item *> listed = items();
    for (Widget_Device_Item *item : listed) {
        KVDevice *d = item->device();
        // Passes over detached items, real devices and the devices the caller is already removing.
        if (!d || !d->IsVirtualDevice || devices.contains(d))
            continue;
        if (item->dependsOnDevices(devices)) {
            // Rows go now, the devices together after the loop: one call to the model covers them
            // all, and by then no listed item points to them.
            removeItem(item);
            collected.append(d);
        }
    }
    if (!collected.isEmpty()) {
        if (KVDevicesModel *model = KVDevicesModel::current())
            model->removeDevices(collected, false);
    }
    return collected;
}

void Widget_Device_Items::removeDevices(const QList<KVDevice *> &devices)
{
    for (KVDevice *d : devices) {
        // The devices may be deleted by now, so the pointer is just a key here. The ID recorded by
        // deviceAnnouncedEnd leads to the row; a device without a record is not looked up.
        const auto it = m_endedIds.constFind(d);
        if (it != m_endedIds.constEnd())
            removeItem(itemById(it.value()));
    }
    removeDependentVirtualDevices(devices);
    // The entries must not outlive this call: a later device could be created at the same address
    // and would be taken for the old ID.
    for (KVDevice *d : devices)
        m_endedIds.remove(d);
}

void Widget_Device_Items::sortByName()
{
    // Devices are collected before removeAll, which detaches the items from them. Items without a
    // device are left out and do not come back.
    QList<KVDevice *> order;
    QStringList names;
    for (const Widget_Device_Item *item : items()) {
        if (item->device()) {
            order.append(item->device());
            names.append(item->device()->Name);
        }
    }
    // By character code: upper case before lower case; equal names keep their order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    // Each sorted name is matched back to the first device of that name not yet taken. For devices
    // named b, a, a the names become a, a, b and the devices at 1, 2 and 0 follow in that order;
    // without the taken marks the device at 1 would be listed twice.
    QList<KVDevice *> sorted;
    QList<bool> taken(order.size(), false);
    for (const QString &name : std::as_const(names)) {
        for (int i = 0; i < order.size(); ++i) {
            if (!taken.at(i) && order.at(i)->Name == name) {
                taken[i] = true;
                sorted.append(order.at(i));
                break;
            }
        }
    }
    // The list is rebuilt with new items, so the old ones go together with their marks, and the
    // current item is reset.
    removeAll();
    addDevices(sorted);
}

// The list is changed in place: devices the model accepted are taken out, while rejected and
// already stored ones remain for the caller. Without a current devices model nothing happens.
void Widget_Device_Items::applyVirtualDevices(QList<KVDevice *> &devices)
{
    KVDevicesModel *model = KVDevicesModel::current();
    if (!model)
        return;
    // Removals, additions, merges and renames of one builder run are written as one
    // transaction on this thread's connection (the model's own transactions nest inside it):
    // one commit, and no other connection sees half of the run.
    SqlTransaction transaction;
    for (KVDevice *d : model->devices()) {
        // Deletions come before the updates below, so itemById no longer finds a row for a device
        // deleted in this run.
        if (d->IsVirtualDevice && d->m_deleteMark) {
            removeItemById(d->ID);
            model->removeDevices(QList<KVDevice *>{d}, false);
        }
    }
    for (int i = 0; i < devices.size();) {
        KVDevice *d = devices.at(i);
        // An ID of -1 marks a device that is not stored yet; addDevice reports success with 0.
        if (d->ID == -1) {
            if (model->addDevice(d, false) == 0) {
                addDevice(d);
                // Removing entry i moves the next one to i, so the index must not advance. With
                // two new devices accepted, both are handled at index 0; an entry that stays
                // reaches the increment at the end.
                devices.removeAt(i);
                continue;
            }
            // Said where the operator made it: the builder has closed on Yes.
            const bool taken = model->isNameOrDeviceIdTaken(d->ID, d->Name, true);
            KVRegistryNotices::showText(
                getText(5552).arg(d->Name, getText(taken ? 586 : 5553)));
        } else if (Widget_Device_Item *item = itemById(d->ID)) {
            item->updateFromDevice(d);
        }
        ++i;
    }
}

void Widget_Device_Items::channelClicked(const QModelIndex &index)
{
    // Header rows are left to mousePressEvent, which already acts on the press.
    if (!KVDeviceItemsModel::isChannelRow(index))
        return;
    if (Widget_Device_Item *item = m_model->itemAt(index))
        item->itemClickedResponse(index.row());
}

void Widget_Device_Items::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !KVDeviceItemsModel::isChannelRow(index)) {
        if (Widget_Device_Item *item = m_model->itemAt(index)) {
            // Ctrl is tested first, so with Ctrl and Shift held together the item is toggled and
            // no range is marked.
            if (event->modifiers() & Qt::ControlModifier) {
                toggleItem(item);
            } else if (event->modifiers() & Qt::ShiftModifier) {
                selectRange(item);
            } else {
                item->selectWhole();
                m_anchor = item;
            }
        }
    }
    // The base class also gets the press and moves the view's current index, from which the arrow
    // keys go on.
    QTreeView::mousePressEvent(event);
}

void Widget_Device_Items::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !KVDeviceItemsModel::isChannelRow(index)) {
        if (Widget_Device_Item *item = m_model->itemAt(index))
            item->showDevice();
        // Header rows end here without the base class; channel rows and empty space go on to it.
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void Widget_Device_Items::mouseMoveEvent(QMouseEvent *event)
{
    hoverAt(event->position().toPoint());
    QTreeView::mouseMoveEvent(event);
}

bool Widget_Device_Items::viewportEvent(QEvent *event)
{
    // Moving onto the buttons, children of the viewport, is no leave of the viewport.
    if (event->type() == QEvent::Leave)
        hoverItem(nullptr);
    return QTreeView::viewportEvent(event);
}

void Widget_Device_Items::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex before = currentIndex();
    const bool toggle = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                        || event->key() == Qt::Key_Space;
    // On a header row these keys do what a double-click does, and the base class does not see
    // them.
    if (toggle && before.isValid() && !KVDeviceItemsModel::isChannelRow(before)) {
        if (Widget_Device_Item *item = m_model->itemAt(before))
            item->showDevice();
        return;
    }
    QTreeView::keyPressEvent(event);
    // The arrow keys choose as the mouse does: a header row selects its item as a whole, a
    // channel row makes that channel current.
    const QModelIndex now = currentIndex();
    // A key that did not move the current index must not select again, or it would undo marks set
    // with Ctrl or Shift.
    if (now == before || !now.isValid())
        return;
    if (Widget_Device_Item *item = m_model->itemAt(now)) {
        if (KVDeviceItemsModel::isChannelRow(now)) {
            item->itemClickedResponse(now.row());
        } else {
            item->selectWhole();
            m_anchor = item;
        }
    }
}

void Widget_Device_Items::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // Runs after the base class has moved the contents, since another row may now lie under the
    // same mouse position.
    followMouse();
}

void Widget_Device_Items::followMouse()
{
    // With the mouse elsewhere the hover is left alone, and the buttons just move with their row.
    if (viewport()->underMouse())
        hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
    else
        placeButtons();
}

void Widget_Device_Items::hoverAt(const QPoint &pos)
{
    // A position outside the viewport gives an invalid index, which also makes overHeader false.
    const QModelIndex index = viewport()->rect().contains(pos) ? indexAt(pos) : QModelIndex();
    hoverItem(m_model->itemAt(index), index.isValid() && !KVDeviceItemsModel::isChannelRow(index));
}

void Widget_Device_Items::hoverItem(Widget_Device_Item *item, bool overHeader)
{
    // The item is told about changes of item only. Going from its header to one of its channels
    // sends neither hoverLeft nor hoverEntered, yet the buttons below are hidden, as they belong
    // to the header row.
    if (m_hovered != item) {
        if (m_hovered)
            m_hovered->hoverLeft();
        m_hovered = item;
        if (item)
            item->hoverEntered();
    }
    m_buttons->setItem(item && overHeader ? item : nullptr);
    placeButtons();
}

void Widget_Device_Items::placeButtons()
{
    Widget_Device_Item *item = m_buttons->item();
    if (!item)
        return;
    const QRect bar = KVDeviceItemDelegate::titleBarRect(visualRect(m_model->indexOf(item)));
    // QRect::right() is left + width - 1, hence the + 1. In a bar from x = 0 with width 321,
    // buttons 105 wide start at 320 + 1 - 105 = 216 and end flush with the bar. For a height of 28
    // the offset from the top is (28 - 25) / 2 = 1.
    m_buttons->move(bar.right() + 1 - m_buttons->width(),
                    bar.top() + (bar.height() - m_buttons->height()) / 2);
    m_buttons->raise();
}
