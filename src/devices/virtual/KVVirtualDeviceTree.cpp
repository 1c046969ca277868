/*
 * Fills and edits a two-level tree of virtual devices and their channels. load() copies the
 * registered virtual devices, importSource() adds channels to the device of the current item, and
 * the slots add, rename and delete. A device row is also the index into m_devices, and a channel
 * row the index into that device's virtual channels, so items and data have to change together.
 * Changes to registered devices are noted on them as marks, which the destructor takes back unless
 * takeDevices() has run first.
 */
#include "KVVirtualDeviceTree.h"

#include "DevMsgDistributor.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVRealDeviceTree.h"
#include "KVRegistryNotices.h"
#include "KVVirtualChannel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "NameRules.h"
#include "ValueInput.h"

namespace {
constexpr int Capacity = 64;

KVDevice *dataDevice(const QTreeWidgetItem *item)
{
    return item ? static_cast<KVDevice *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
}
} // namespace

KVVirtualDeviceTree::KVVirtualDeviceTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setAnimated(true);
    setDragEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(25, 25));
}

KVVirtualDeviceTree::~KVVirtualDeviceTree()
{
    // After takeDevices() both steps are skipped: the devices belong to the taker, and the marks
    // have to outlive this tree.
    if (m_ownsDevices) {
        clearMarks();
        qDeleteAll(m_devices);
    }
}

// Appends item and device in one go, which keeps row and m_devices index equal. For a registered
// device the item carries the registered object while m_devices gets the copy; for a new one both
// are the same object.
QTreeWidgetItem *KVVirtualDeviceTree::addDeviceItem(KVDevice *registeredOrNew, KVDevice *listed,
                                                     bool online)
{
    auto *item = new QTreeWidgetItem(this, QStringList{listed->Name});
    item->setData(0, Qt::UserRole, QVariant::fromValue<void *>(registeredOrNew));
    item->setIcon(0, iconNamed(online ? QStringLiteral("device")
                                      : QStringLiteral("device-offline")));
    m_devices.append(listed);
    return item;
}

void KVVirtualDeviceTree::addChannelItem(QTreeWidgetItem *deviceItem, KVDevice *source, int no,
                                         bool wholeSource, bool connected)
{
    // Channel numbers count from 0 and are shown from 1, except that the last channel of a source
    // with a zero channel reads 0 when the whole source was imported. With ChannelNum 17, no 16
    // gives "0" then and "17" otherwise.
    const QString number = source && wholeSource && source->hasZeroChannel()
                                   && no == int(source->ChannelNum) - 1
                               ? QStringLiteral("0")
                               : QString::number(no + 1);
    const QString text = QStringLiteral("%1(%2_%3)")
                             .arg(getText(1489), source ? source->Name : QString(), number);
    auto *item = new QTreeWidgetItem(deviceItem, QStringList{text});
    item->setIcon(0, iconNamed(connected ? QStringLiteral("channel")
                                         : QStringLiteral("channel-disconnect")));
}

void KVVirtualDeviceTree::load(const QList<KVDevice *> &registered)
{
    for (KVDevice *d : registered) {
        if (!d->IsVirtualDevice)
            continue;
        auto *copy = new KVDevice;
        *copy = *d;
        bool anyConnected = false;
        QList<bool> connected;
        for (const KVVirtualChannel *vc : copy->virtualChannels()) {
            const KVDevice *source = vc->realDevice();
            // The virtual device's own login counts for a channel unless its source is of kind 3
            // with channel states; then only state 2 does. A logged-in device with such a source
            // in state 1 shows that channel disconnected.
            bool on = d->status() == KVDevice::LoggedIn;
            if (source && source->deviceKind() == 3 && source->hasChannelStatus())
                on = source->channelState(vc->ChannelNo) == 2;
            connected.append(on);
            anyConnected = anyConnected || on;
        }
        QTreeWidgetItem *item = addDeviceItem(d, copy, anyConnected);
        const QList<KVVirtualChannel *> channels = copy->virtualChannels();
        for (int i = 0; i < channels.size(); ++i)
            addChannelItem(item, channels.at(i)->realDevice(), channels.at(i)->ChannelNo, false,
                           connected.at(i));
    }
    if (topLevelItemCount() == 0) {
        auto *fresh = new KVDevice;
        fresh->IsVirtualDevice = true;
        fresh->Name = getText(584);
        addDeviceItem(fresh, fresh, true);
    }
    setCurrentItem(topLevelItem(0));
}

int KVVirtualDeviceTree::importSource(KVDevice *source, int channel, bool messages)
{
    QTreeWidgetItem *target = currentItem();
    // A selected channel stands for its device, so an import works from either level.
    if (target && target->parent())
        target = target->parent();
    const int row = target ? indexOfTopLevelItem(target) : -1;
    if (row < 0 || row >= m_devices.size()) {
        if (messages)
            KVRegistryNotices::showTextId(590);
        return -1;
    }
    KVDevice *listed = m_devices.at(row);
    quint64 mask = 0;
    const int result = listed->addVirtualChannel(source, channel, mask);
    // Items follow the bits set in mask, not the result, so a channel reported there appears even
    // beside a negative result. A mask of 5 adds items for channels 0 and 2. The cast to quint64
    // is needed because shifting an int by 32 or more is undefined.
    for (int no = 0; no < 64; ++no) {
        if (mask & (quint64(1) << no))
            addChannelItem(target, source, no, channel == -1,
                           KVRealDeviceTree::channelConnected(source, no, false));
    }
    if (!messages)
        return result;
    if (result == -4)
        KVRegistryNotices::showTextId(595);
    else if (result == -3)
        KVRegistryNotices::showTextId(594);
    else if (result == -2)
        KVRegistryNotices::showText(getText(592) + QString::number(Capacity) + getText(593));
    else if (result == 1 && channel >= 0)
        KVRegistryNotices::showTextId(596);
    else if (result > 0)
        KVRegistryNotices::showText(QString::number(result) + getText(597));
    return result;
}

// ID -1 tells a device made in this tree: its item carries the listed object itself, so there is
// no registered one to mark.
KVDevice *KVVirtualDeviceTree::registeredOf(const QTreeWidgetItem *deviceItem) const
{
    KVDevice *d = dataDevice(deviceItem);
    return d && d->ID != -1 ? d : nullptr;
}

// Virtual devices are compared by item text only, so the old name of a registered one that was
// renamed or deleted here is free again.
bool KVVirtualDeviceTree::nameTaken(const QString &name) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (NameRules::sameName(topLevelItem(i)->text(0), name))
            return true;
    }
    // A registered device's name: the registry refuses a second device of it. The virtual
    // ones are the items above, as this run of the builder names them.
    if (const KVDevicesModel *registry = KVDevicesModel::current()) {
        for (const KVDevice *d : registry->devices()) {
            if (!d->IsVirtualDevice && NameRules::sameName(d->Name, name))
                return true;
        }
    }
    return false;
}

QString KVVirtualDeviceTree::nameRefusal(const QString &typed) const
{
    const QString name = NameRules::stored(typed);
    if (name.isEmpty())
        return getText(958);
    if (const int bad = NameRules::refusal(name, NameRules::DeviceNameLimit))
        return ValueInput::nameReason(bad, NameRules::DeviceNameLimit);
    return nameTaken(name) ? getText(586) : QString();
}

bool KVVirtualDeviceTree::askDeviceName(int titleId, const QString &initial,
                                        QString *name) const
{
    const auto refusal = [this](const QString &typed) { return nameRefusal(typed); };
    if (!KVRegistryNotices::askName(titleId, initial, name, refusal))
        return false;
    // An answer given without the dialog (a script) is judged the same.
    if (const QString why = nameRefusal(*name); !why.isEmpty()) {
        KVRegistryNotices::showText(why);
        return false;
    }
    *name = NameRules::stored(*name);
    return true;
}

void KVVirtualDeviceTree::OnAddDev()
{
    QString name;
    if (!askDeviceName(585, QString(), &name))
        return;
    auto *fresh = new KVDevice;
    fresh->IsVirtualDevice = true;
    fresh->Name = name;
    setCurrentItem(addDeviceItem(fresh, fresh, true));
}

void KVVirtualDeviceTree::OnModify()
{
    QTreeWidgetItem *item = currentItem();
    if (!item || item->parent())
        return;
    QString name;
    // Also the item's own name is taken: an unchanged name is no rename.
    if (!askDeviceName(587, item->text(0), &name))
        return;
    // The registered device keeps its name and only notes the new one, while copy and item change
    // at once so that nameTaken() already sees it.
    if (KVDevice *registered = registeredOf(item)) {
        registered->m_pendingName = name;
        registered->m_renameMark = true;
        m_marked.append(registered);
    }
    m_devices.at(indexOfTopLevelItem(item))->Name = name;
    item->setText(0, name);
}

// The row has to be read before the item is deleted and leaves the tree. For a new device the
// freed object is also the one its item carried, so callers must not touch it again.
void KVVirtualDeviceTree::removeDevice(QTreeWidgetItem *deviceItem)
{
    const int row = indexOfTopLevelItem(deviceItem);
    KVDevice *listed = m_devices.takeAt(row);
    delete deviceItem;
    delete listed;
}

void KVVirtualDeviceTree::markForDeletion(KVDevice *registered)
{
    registered->m_deleteMark = true;
    m_marked.append(registered);
}

void KVVirtualDeviceTree::OnDelete()
{
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    QTreeWidgetItem *deviceItem = item->parent() ? item->parent() : item;
    const int row = indexOfTopLevelItem(deviceItem);
    if (row < 0 || row >= m_devices.size())
        return;
    KVDevice *listed = m_devices.at(row);
    KVDevice *registered = registeredOf(deviceItem);
    DevMsgDistributor *dist = DevMsgDistributor::current();
    if (item == deviceItem) {
        if (registered) {
            if (dist && dist->isDeviceIdInUse(registered->ID)
                && !KVRegistryNotices::ask(getText(588)))
                return;
            markForDeletion(registered);
        }
        removeDevice(deviceItem);
        return;
    }
    const int channelRow = deviceItem->indexOfChild(item);
    KVVirtualChannel *vc = listed->virtualChannelAt(channelRow);
    // A channel with ID -1 is taken as having no counterpart in the registered device, so there is
    // nothing to ask about or mark.
    if (registered && vc && vc->ID != -1) {
        if (dist && dist->isVirtualChannelInUse(registered->ID, vc->RealDeviceID, vc->ChannelNo)
            && !KVRegistryNotices::ask(getText(589)))
            return;
        // Found by ID and not by row, because earlier removals shift the rows of the edited copy
        // but not those of the registered device.
        if (KVVirtualChannel *own = registered->virtualChannelById(vc->ID)) {
            own->m_removeMark = true;
            m_marked.append(registered);
        }
    }
    listed->removeVirtualChannel(channelRow);
    delete vc;
    delete item;
    // Deleting the last channel takes the device away too: a registered one then carries the
    // delete mark beside the mark on its channel.
    if (listed->virtualChannels().isEmpty()) {
        if (registered)
            markForDeletion(registered);
        removeDevice(deviceItem);
    }
}

QList<KVDevice *> KVVirtualDeviceTree::takeDevices()
{
    m_ownsDevices = false;
    return m_devices;
}

void KVVirtualDeviceTree::clearMarks()
{
    // A device may be listed more than once, after a rename and a deletion for instance; clearing
    // it again does no harm. An entry turns null when its device was destroyed in the meantime.
    for (const QPointer<KVDevice> &d : std::as_const(m_marked)) {
        if (!d)
            continue;
        d->m_deleteMark = false;
        d->m_renameMark = false;
        d->m_pendingName.clear();
        for (KVVirtualChannel *vc : d->virtualChannels())
            vc->m_removeMark = false;
    }
    m_marked.clear();
}
