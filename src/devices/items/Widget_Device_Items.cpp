#include "Widget_Device_Items.h"

#include "SqlConnection.h"

#include "VexaLog.h"

#include "DevMsgDistributor.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "Widget_Device_Item.h"
#include "Widget_Device_Item_TitleBar.h"

#include <QDebug>
#include <QVBoxLayout>

#include <algorithm>

Widget_Device_Items::Widget_Device_Items(QWidget *parent)
    : QWidget(parent)
{
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setSpacing(0);
    m_pLayout->setContentsMargins(1, 1, 1, 1);
    m_pLayout->addStretch();
}

void Widget_Device_Items::addDevice(KVDevice *device)
{
    if (!device)
        return;
    connect(device, &KVDevice::destroyedRequest, this, &Widget_Device_Items::deviceAnnouncedEnd,
            Qt::UniqueConnection);
    if (m_items.size() < FirstScreenful && m_waiting.isEmpty()) {
        makeItem(device);
        return;
    }
    m_waiting.append(device);
    if (device->IsVirtualDevice)
        m_waitingChannels.insert(device, int(device->virtualChannels().size()));
    if (!m_batchQueued) {
        m_batchQueued = true;
        QMetaObject::invokeMethod(this, &Widget_Device_Items::makeBatch, Qt::QueuedConnection);
    }
}

void Widget_Device_Items::makeBatch()
{
    m_batchQueued = false;
    for (int k = 0; k < BatchSize && !m_waiting.isEmpty(); ++k)
        makeItem(m_waiting.takeFirst());
    if (!m_waiting.isEmpty()) {
        m_batchQueued = true;
        QMetaObject::invokeMethod(this, &Widget_Device_Items::makeBatch, Qt::QueuedConnection);
    }
}

void Widget_Device_Items::makeWaiting() const
{
    auto *self = const_cast<Widget_Device_Items *>(this);
    while (!self->m_waiting.isEmpty())
        self->makeItem(self->m_waiting.takeFirst());
}

const QList<Widget_Device_Item *> &Widget_Device_Items::items() const
{
    makeWaiting();
    return m_items;
}

void Widget_Device_Items::makeItem(KVDevice *device)
{
    m_waitingChannels.remove(device);
    auto *item = new Widget_Device_Item(device, this);
    connect(item, &Widget_Device_Item::deleteVirtualDeviceRequest, this,
            &Widget_Device_Items::deleteVirtualDeviceResponse, Qt::QueuedConnection);
    connect(item, &Widget_Device_Item::modifyVirtualDeviceRequest, this,
            &Widget_Device_Items::modifyVirtualDevRequest);
    m_pLayout->insertWidget(int(m_items.size()), item);
    m_items.append(item);
}

void Widget_Device_Items::addDevices(const QList<KVDevice *> &devices)
{
    for (KVDevice *d : devices)
        addDevice(d);
}

void Widget_Device_Items::deviceAnnouncedEnd(QObject *node)
{
    // The device is still whole while it announces its end: its ID is taken now and its items
    // let go of it, so nothing reads it once it is deleted.
    auto *device = qobject_cast<KVDevice *>(node);
    if (!device)
        return;
    m_endedIds.insert(node, device->ID);
    // A device whose item was never made simply leaves the queue.
    m_waiting.removeAll(device);
    m_waitingChannels.remove(device);
    for (Widget_Device_Item *item : std::as_const(m_items)) {
        if (item->device() == device)
            item->detach();
    }
}

void Widget_Device_Items::removeItem(Widget_Device_Item *item)
{
    if (!item)
        return;
    if (m_pCurrent == item)
        m_pCurrent = nullptr;
    m_items.removeAll(item);
    m_pLayout->removeWidget(item);
    item->detach();
    item->setVisible(false);
    // The item may be the one whose button runs this removal: it goes after that slot.
    item->deleteLater();
}

void Widget_Device_Items::removeAll()
{
    m_waiting.clear();
    m_waitingChannels.clear();
    while (!m_items.isEmpty())
        removeItem(m_items.last());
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
    if (Widget_Device_Item *item = itemById(device->ID))
        item->titleBar()->selectWhole();
}

QList<qint64> Widget_Device_Items::deviceIds() const
{
    QList<qint64> ids;
    for (const Widget_Device_Item *item : items()) {
        ids.append(item->deviceId());
        qCDebug(lcDevices) << "listed device" << item->deviceId();
    }
    return ids;
}

Widget_Device_Item *Widget_Device_Items::itemById(qint64 id) const
{
    makeWaiting();
    return madeItemById(id);
}

Widget_Device_Item *Widget_Device_Items::madeItemById(qint64 id) const
{
    for (Widget_Device_Item *item : m_items) {
        if (item->deviceId() == id)
            return item;
    }
    return nullptr;
}

void Widget_Device_Items::removeItemAt(int position)
{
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
            removeItem(item);
            return;
        }
    }
}

void Widget_Device_Items::removeItemByDeviceId(const QString &deviceId)
{
    for (Widget_Device_Item *item : items()) {
        const KVDevice *d = item->device();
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
    const DevMsgDistributor *dist = DevMsgDistributor::current();
    if (dist && dist->isDeviceInUse(pDevice) && !Widget_Device_Item::confirmed(991, 1630))
        return;
    removeItemById(pDevice->ID);
    devices->removeDevices(QList<KVDevice *>{pDevice}, false);
}

QList<KVDevice *> Widget_Device_Items::removeDependentVirtualDevices(
    const QList<KVDevice *> &devices)
{
    QList<KVDevice *> collected;
    for (KVDevice *d : std::as_const(m_waiting)) {
        if (d->IsVirtualDevice && !devices.contains(d) && m_waitingChannels.value(d) > 0
            && d->virtualChannels().isEmpty())
            collected.append(d);
    }
    for (KVDevice *d : std::as_const(collected)) {
        m_waiting.removeAll(d);
        m_waitingChannels.remove(d);
    }
    const QList<Widget_Device_Item *> listed = items();
    for (Widget_Device_Item *item : listed) {
        KVDevice *d = item->device();
        if (!d || !d->IsVirtualDevice || devices.contains(d))
            continue;
        if (item->dependsOnDevices(devices)) {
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
        const auto it = m_endedIds.constFind(d);
        if (it == m_endedIds.constEnd())
            continue;
        // A device whose item was still to be made has already left the queue.
        removeItem(madeItemById(it.value()));
    }
    removeDependentVirtualDevices(devices);
    for (KVDevice *d : devices)
        m_endedIds.remove(d);
}

void Widget_Device_Items::sortByName()
{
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
    removeAll();
    addDevices(sorted);
}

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
        if (d->IsVirtualDevice && d->m_deleteMark) {
            removeItemById(d->ID);
            model->removeDevices(QList<KVDevice *>{d}, false);
        }
    }
    for (int i = 0; i < devices.size();) {
        KVDevice *d = devices.at(i);
        if (d->ID == -1) {
            if (model->addDevice(d, false) == 0) {
                addDevice(d);
                devices.removeAt(i);
                continue;
            }
        } else if (Widget_Device_Item *item = itemById(d->ID)) {
            item->updateFromDevice(d);
        }
        ++i;
    }
}
