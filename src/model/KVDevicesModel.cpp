/*
 * Keeps the devices as table rows, owns the objects and takes them through loading, adding,
 * editing and removal. An add or removal changes the list after the database has accepted it; an
 * edit the database refuses is undone in memory. m_devices and m_rows hold the same pointers in
 * the same order and must change together. Listeners follow through refresh(), whose number is -2
 * for added or changed devices, -3 for removed ones, otherwise a reported channel count. After a
 * failed load m_retry reads again through readAgain(), and takeReadAgain() merges the result.
 */
#include "KVDevicesModel.h"
#include "NameRules.h"
#include "ValueRules.h"

#include "VexaLog.h"

#include "DevMsgDistributor.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDeviceRight.h"
#include "KVDeviceTable.h"
#include "KVGroup.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVRegistryNotices.h"
#include "KVTreeServices.h"
#include "KVUser.h"
#include "KVVirtualChannel.h"
#include "KVVirtualChannelTable.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"

#include <QBrush>
#include <QDebug>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

namespace {
KVDevicesModel *g_currentDevicesModel = nullptr;
constexpr int kDevicesNotReadText = 4648;
constexpr int kDevicesReadAgainText = 5013;
}

// Falls back to the model constructed last when the locator has none, which can be so while the
// constructor is still loading.
KVDevicesModel *KVDevicesModel::current()
{
    if (KVDevicesModel *m = Model_ServiceLocator::getDevicesModel())
        return m;
    return g_currentDevicesModel;
}

KVDevicesModel::KVDevicesModel(QObject *parent)
    : KvTableModel(parent)
    , m_retry(this,
              [this](QString *error, const KVReadRetry::Stop &) { return readAgain(error); })
{
    qRegisterMetaType<QList<KVDevice *>>("QList<KVDevice*>");
    g_currentDevicesModel = this;
    reload();
    for (KVDevice *d : std::as_const(m_devices))
        connect(d, &KVDevice::updataChannelNum, this, &KVDevicesModel::updateChannelNumRes);
}

KVDevicesModel::~KVDevicesModel()
{
    deleteAllDevices();
    // A newer model may have taken the place; it stays.
    if (g_currentDevicesModel == this)
        g_currentDevicesModel = nullptr;
}

void KVDevicesModel::deleteDevices(QList<KVDevice *> &devices)
{
    for (int i = devices.size() - 1; i >= 0; --i) {
        KVDevice *d = devices.at(i);
        d->setParent(nullptr);
        delete d;
    }
    devices.clear();
}

void KVDevicesModel::deleteAllDevices()
{
    deleteDevices(m_devices);
    m_rows.clear();
}

void KVDevicesModel::retranslate()
{
    m_titles.clear();
    for (int id = 447; id <= 451; ++id)
        m_titles.append(getText(id));
}

// Reads the devices, then their virtual channels, ties those channels to their sources, and starts
// the sessions near the end. A failed read does not stop it: what was read is listed, the first
// error is shown and m_retry is started.
void KVDevicesModel::reload()
{
    beginResetModel();
    deleteAllDevices();
    QString failure;
    {
        KVDeviceTable table;
        SqlRead<QList<KVDevice *>> read = table.selectAll();
        failure = read.error();
        m_devices = read.take();
        // A password an older version stored in clear is sealed now that it is read, not only
        // when the device is next saved.
        if (table.sealClearPasswords(m_devices) < 0)
            qCWarning(lcModel) << "device passwords stored in clear could not be sealed";
    }
    for (KVDevice *d : std::as_const(m_devices)) {
        QString error;
        // A device whose channels cannot be read stays listed without them; takeReadAgain() can
        // fill them in later.
        if (!d->loadVirtualChannels(&error) && failure.isEmpty())
            failure = error;
        m_rows.append(d);
    }
    // A pass of its own, since a source may stand further down the list than the virtual device
    // showing it. A source that is not listed gives null.
    for (KVDevice *d : std::as_const(m_devices)) {
        if (!d->IsVirtualDevice)
            continue;
        for (KVVirtualChannel *vc : d->virtualChannels())
            vc->setRealDevice(deviceById(vc->RealDeviceID));
    }
    qCDebug(lcModel) << "devices loaded:" << m_devices.size();
    QStringList unreadable;
    for (const KVDevice *d : std::as_const(m_devices)) {
        if (d->passwordUnreadable())
            unreadable.append(d->Name);
    }
    if (!unreadable.isEmpty())
        KVRegistryNotices::showText(getText(2502).arg(unreadable.join(QStringLiteral(", "))));
    if (!failure.isEmpty()) {
        qCWarning(lcModel) << "the devices could not be read:" << failure;
        KVRegistryNotices::showText(getText(kDevicesNotReadText).arg(failure));
        m_retry.start();
    }
    retranslate();
    endResetModel();
    // After the reset has ended, because status changes from login() can turn into row signals,
    // which views cannot place inside a reset.
    startAllSessions();
    m_iconOnline = iconNamed(QStringLiteral("device"));
    m_iconOffline = iconNamed(QStringLiteral("device-offline"));
    m_iconLogout = iconNamed(QStringLiteral("device-logout"));
}

// Runs off the model's thread and returns the step that thread has to run, or an empty one while
// the read still fails. The devices go over as a complete set: one error drops what was read.
KVReadRetry::HandOver KVDevicesModel::readAgain(QString *error)
{
    // Only the tables here: the model's own lists belong to its thread.
    QThread *ownerThread = thread();
    QList<KVDevice *> read;
    {
        KVDeviceTable table;
        read = table.selectAll().take(error);
    }
    for (KVDevice *d : std::as_const(read)) {
        if (error->isEmpty())
            d->loadVirtualChannels(error);
    }
    if (!error->isEmpty()) {
        qCDebug(lcModel) << "the devices are still not read:" << *error;
        deleteDevices(read);
        return {};
    }
    // Qt lets an object be pushed to another thread by the thread it lives in, so this happens
    // here and not in the hand-over.
    for (KVDevice *d : std::as_const(read)) {
        d->moveToThread(ownerThread);
        for (KVVirtualChannel *vc : d->virtualChannels())
            vc->moveToThread(ownerThread);
    }
    // The closure may be dropped without being run; the deleter then frees the devices.
    // takeReadAgain() takes the ones it keeps out of the list, and the rest go the same way.
    auto rows = std::shared_ptr<QList<KVDevice *>>(new QList<KVDevice *>(read),
                                                   [](QList<KVDevice *> *list) {
                                                       deleteDevices(*list);
                                                       delete list;
                                                   });
    return [this, rows] { takeReadAgain(*rows); };
}

// Merges by ID: an unknown device joins the model, a listed one at most receives the virtual
// channels it lacked. Entries left in `read` still belong to that list and are deleted with it.
void KVDevicesModel::takeReadAgain(QList<KVDevice *> &read)
{
    QList<KVDevice *> added;
    QList<KVDevice *> completed;
    for (int i = 0; i < read.size();) {
        KVDevice *d = read.at(i);
        if (KVDevice *listed = deviceById(d->ID)) {
            // Listed, but its virtual channels were not read at start.
            if (listed->takeUnreadVirtualChannels(d))
                completed.append(listed);
            ++i;
            continue;
        }
        read.removeAt(i);
        added.append(d);
    }
    for (KVDevice *d : std::as_const(completed))
        updateDeviceRow(d);
    if (!added.isEmpty()) {
        // Both ends count: with 5 devices and 2 new ones the range is 5 to 6.
        beginInsertRows(QModelIndex(), m_devices.size(), m_devices.size() + added.size() - 1);
        for (KVDevice *d : std::as_const(added)) {
            m_devices.append(d);
            m_rows.append(d);
            connect(d, &KVDevice::updataChannelNum, this, &KVDevicesModel::updateChannelNumRes);
        }
        endInsertRows();
    }
    // Goes over devices listed earlier too, whose channels may show a source that came in now.
    for (KVDevice *d : std::as_const(m_devices)) {
        if (!d->IsVirtualDevice)
            continue;
        for (KVVirtualChannel *vc : d->virtualChannels()) {
            if (!vc->realDevice())
                vc->setRealDevice(deviceById(vc->RealDeviceID));
        }
    }
    // The group tree was read before them: its nodes of these devices take them now.
    if (KVGroupsModel *groups = KVGroupsModel::current()) {
        const QList<KVDevice *> attaching = added + completed;
        for (KVGroup *g : groups->groups()) {
            for (KVGroupDevice *gd : g->groupDevices()) {
                for (KVDevice *d : attaching)
                    gd->attachDevice(d);
            }
        }
    }
    if (!added.isEmpty()) {
        // Logged in last, when rows, channel sources and group nodes already point to them.
        for (KVDevice *d : std::as_const(added))
            d->login();
        emit refresh(added, -2);
    }
    qCInfo(lcModel) << "devices read again:" << added.size() << "came in";
    KVRegistryNotices::showText(getText(kDevicesReadAgainText).arg(added.size()));
}

void KVDevicesModel::startAllSessions()
{
    for (KVDevice *d : std::as_const(m_devices))
        d->login();
}





// Column 0 has no text, just the icon of the session state: 0 online, 1 logged out, 2 offline.
QVariant KVDevicesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_devices.size())
        return QVariant();
    const KVDevice *d = m_devices.at(index.row());
    if (role == Qt::BackgroundRole) {
        if (index.row() == m_hoverRow)
            return QBrush(hoverColor());
        return QVariant();
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        switch (d->status()) {
        case 0: return m_iconOnline;
        case 1: return m_iconLogout;
        case 2: return m_iconOffline;
        default: return QVariant();
        }
    }
    // A cut name or address shows whole when the pointer rests on it.
    if (role == Qt::ToolTipRole && (index.column() == 1 || index.column() == 2))
        return index.column() == 1 ? d->Name : d->Address;
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 1: return d->Name;
    case 2: return d->Address;
    case 3: return int(d->Port);
    case 4: return d->ChannelNum;
    default: return QVariant();
    }
}

KVDevice *KVDevicesModel::deviceAt(int row) const
{
    return row >= 0 && row < m_devices.size() ? m_devices.at(row) : nullptr;
}

KVDevice *KVDevicesModel::deviceById(qint64 id) const
{
    for (KVDevice *d : m_devices) {
        if (d->ID == id)
            return d;
    }
    return nullptr;
}

// Without the null test, a null handle would find the first device whose own handle is null.
KVDevice *KVDevicesModel::deviceByHandle(void *handle) const
{
    if (!handle)
        return nullptr;
    for (KVDevice *d : m_devices) {
        if (d->handle() == handle)
            return d;
    }
    return nullptr;
}

// The device's own ID is left out of the comparison, so an edited device does not clash with
// itself.
bool KVDevicesModel::isDuplicate(const KVDevice *device, bool byName) const
{
    return byName ? isNameOrDeviceIdTaken(device->ID, device->Name, true)
                  : isAddressTaken(device->ID, device->Address, device->Port);
}

// DeviceIDs are compared exactly. An empty one would match the devices that have none, so
// insertDevice() asks by DeviceID when it is set.
bool KVDevicesModel::isNameOrDeviceIdTaken(qint64 id, const QString &text, bool byName) const
{
    for (const KVDevice *d : m_devices) {
        // Names the operator cannot tell apart are one name.
        if (d->ID != id
            && (byName ? NameRules::sameName(d->Name, text) : d->DeviceID == text))
            return true;
    }
    return false;
}

bool KVDevicesModel::isAddressTaken(qint64 id, const QString &address, quint16 port) const
{
    // Compared as stored: "010.000.000.008" and "10.0.0.8" are one device's address.
    const QString stored = ValueRules::storedText(ValueRules::Kind::HostOrAddress, address);
    for (const KVDevice *d : m_devices) {
        if (d->ID != id && d->Port == port
            && ValueRules::storedText(ValueRules::Kind::HostOrAddress, d->Address) == stored)
            return true;
    }
    return false;
}

// True hands the device to the model, false leaves it with the caller, its ID unchanged. The check
// in memory comes first and is wider than the table's: it also catches names that look alike and
// addresses written differently.
bool KVDevicesModel::insertDevice(KVDevice *device, KVDeviceTable &table)
{
    const bool duplicate = !device->DeviceID.isEmpty()
                               ? isNameOrDeviceIdTaken(device->ID, device->DeviceID, false)
                               : isDuplicate(device, device->IsVirtualDevice);
    if (duplicate) {
        qCDebug(lcModel) << "device is exist!";
        return false;
    }
    const qint64 oldId = device->ID;
    if (table.insert(device) != KVDeviceTable::Stored) {
        device->ID = oldId;
        return false;
    }
    if (device->IsVirtualDevice) {
        // Needs the ID the insert has just given the device, which the channels carry as
        // VirtualDeviceID.
        device->renumberVirtualChannels();
        KVVirtualChannelTable::insertAllOfDevice(device);
    }
    KVUser *user = Model_ServiceLocator::getCurrentUser();
    KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    // An administrator gets full rights on the new device at once; here they go into the list in
    // memory, with no row written.
    if (user && right && user->Type == KVUser::Administrator) {
        auto *grant = new KVDeviceRight(right);
        grant->grantAll(user->ID, device->ID);
        right->deviceRightList().append(grant);
    }
    KVRegistryNotices::deviceAdded(device->Name);
    beginInsertRows(QModelIndex(), m_devices.size(), m_devices.size());
    m_devices.append(device);
    m_rows.append(device);
    endInsertRows();
    if (!device->IsVirtualDevice) {
        connect(device, &KVDevice::updataChannelNum, this, &KVDevicesModel::updateChannelNumRes,
                Qt::UniqueConnection);
        // login() may report a status before it returns; the flag keeps updateDeviceRow() from
        // sending refresh() for a device that addDevice() or addDevices() has yet to announce.
        m_inserting = true;
        device->login();
        m_inserting = false;
    }
    return true;
}

int KVDevicesModel::addDevice(KVDevice *device, bool notify)
{
    KVDeviceTable table;
    if (!device || !insertDevice(device, table))
        return -2;
    if (notify)
        emit refresh(QList<KVDevice *>{device}, -2);
    return 0;
}

// One table serves the batch, so the stored keys are read once and a device repeated in the list
// is refused. `taken` receives the devices the model now owns; those missing from it still belong
// to the caller. -2 means none was added.
int KVDevicesModel::addDevices(const QList<KVDevice *> &devices, QList<KVDevice *> *taken)
{
    QList<KVDevice *> added;
    KVDeviceTable table;
    for (KVDevice *d : devices) {
        if (d && insertDevice(d, table))
            added.append(d);
    }
    if (taken)
        taken->append(added);
    if (added.isEmpty())
        return -2;
    emit refresh(added, -2);
    return 0;
}

// `edited` carries the ID of a listed device, whose object stays in place, so pointers held
// elsewhere remain valid. If the connection settings match, the new name is stored and the session
// runs on; otherwise the session is ended, the settings are copied over and a new login follows.
void KVDevicesModel::modifyDevice(KVDevice *edited)
{
    if (!edited)
        return;
    KVDevice *device = deviceById(edited->ID);
    if (!device)
        return;
    const int row = m_devices.indexOf(device);
    bool unchanged = false;
    if (!edited->DeviceID.isEmpty())
        unchanged = edited->DeviceID == device->DeviceID && edited->User == device->User
                    && edited->Password == device->Password;
    else
        unchanged = edited->Address == device->Address && edited->Port == device->Port
                    && edited->User == device->User && edited->Password == device->Password;

    bool changed = false;
    if (unchanged) {
        if (edited->Name == device->Name)
            return;
        const QString oldName = device->Name;
        device->Name = edited->Name;
        KVDeviceTable table;
        if (table.update(device) != KVDeviceTable::Stored) {
            // A name the database refused stays out of memory too.
            device->Name = oldName;
            qCWarning(lcModel) << "the device's new name could not be stored";
            return;
        }
        changed = true;
        KVRegistryNotices::deviceModified(device->Name);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    } else {
        edited->ChannelNum = device->ChannelNum;
        DevMsgDistributor *dist = DevMsgDistributor::current();
        if (dist && dist->isDeviceInUse(device)) {
            if (!KVRegistryNotices::ask(getText(445)))
                return;
            emit modifyDev();
        }
        // A refused write puts the old settings back and starts their session again.
        KVDevice backup;
        backup = *device;
        KVTreeServices::stopDeviceLinkage(device);
        KVTreeServices::dropDeviceRecords(device);
        {
            QMutexLocker locker(&KVTreeServices::scheduleMutex());
            device->logout(false);
            edited->setStatus(1);
        }
        // Saved and written back so that the flag holds the edited value whatever the assignment
        // does with it.
        const int needChange = edited->m_needChangePassword;
        *device = *edited;
        device->m_needChangePassword = needChange;
        device->clearConnection();
        KVDeviceTable table;
        if (table.update(device) != KVDeviceTable::Stored) {
            qCWarning(lcModel)
                << "the device's new settings could not be stored; the old ones stay";
            *device = backup;
            device->clearConnection();
            // The backup dates from before the logout, but that session has ended; status 1 says
            // so before the new login.
            device->setStatus(1);
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            device->login();
            return;
        }
        changed = true;
        KVRegistryNotices::deviceModified(device->Name);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        if (device->status() == 1 || device->status() == 2)
            device->login();
    }
    if (changed) {
        emit refresh(QList<KVDevice *>{device}, -2);
        if (KVGroupsModel *groups = KVGroupsModel::current())
            groups->renameDeviceNodes(device->ID, edited->Name);
    }
}

// The device must be listed, as row -1 would give the views a false range. announceDestroyed()
// comes while the object and its row still exist.
void KVDevicesModel::destroyRow(KVDevice *device)
{
    const int row = m_devices.indexOf(device);
    beginRemoveRows(QModelIndex(), row, row);
    device->setParent(nullptr);
    device->announceDestroyed();
    m_devices.removeAt(row);
    m_rows.removeAt(row);
    delete device;
    endRemoveRows();
}

// Deletes the database row first: if that is refused, nothing else has changed and false is
// returned. What refers to the device is then stopped or dropped while the object is still alive,
// with destroyRow() last.
bool KVDevicesModel::removeOne(KVDevice *device, bool complete)
{
    KVDeviceTable table;
    if (!table.remove(device))
        return false;
    // Windows holding the device or its channels stop their media while it is still logged in.
    // Their rows reach the writer after the device's tree rows are gone: they are written
    // without a place, naming it (KVLogTables::insertLocatedRowOrUnplaced).
    device->announceRemoval();
    if (device->IsVirtualDevice)
        KVVirtualChannelTable::removeAllOfDevice(device);
    KVTreeServices::stopDeviceLinkage(device);
    KVGroupsModel *groups = KVGroupsModel::current();
    if (groups)
        groups->uncheckChannelsOfDevice(device);
    if (KVCurUserRight *right = Model_ServiceLocator::getCurUserRight())
        right->forgetDevice(device);
    KVTreeServices::stopDeviceRecords(device);
    device->logout(true);
    if (DevMsgDistributor *dist = DevMsgDistributor::current())
        dist->forgetDevice(device);
    if (groups)
        groups->removeDeviceNodes(device);
    dropVirtualChannelsOf(device);
    Q_UNUSED(complete)
    // After what its windows logged as they stopped.
    KVRegistryNotices::deviceDeleted(device->Name);
    destroyRow(device);
    return true;
}

// Removes from the other virtual devices the channels that show `source`, matched by ID or by
// pointer. A virtual source is itself skipped, as removeOne() has already dealt with its own
// channel rows.
void KVDevicesModel::dropVirtualChannelsOf(KVDevice *source)
{
    for (KVDevice *vd : std::as_const(m_devices)) {
        if (!vd->IsVirtualDevice || vd == source)
            continue;
        const QList<KVVirtualChannel *> vcs = vd->virtualChannels();
        bool changed = false;
        // vcs is a copy of the list. Going backwards keeps its row numbers valid in vd as well:
        // removing 3 leaves rows 0 to 2 where they were.
        for (int row = vcs.size() - 1; row >= 0; --row) {
            KVVirtualChannel *vc = vcs.at(row);
            if (vc->RealDeviceID != source->ID && vc->realDevice() != source)
                continue;
            // A row that cannot be deleted keeps its entry, detached: its source reads as gone.
            if (!removeVirtualChannel(vd, vc)) {
                vc->setRealDevice(nullptr);
                continue;
            }
            vd->removeVirtualChannel(row);
            delete vc;
            changed = true;
        }
        if (!changed)
            continue;
        // Closes the gaps in memory, then in the table; the device row is saved too because
        // ChannelNum has gone down.
        vd->renumberVirtualChannels();
        for (KVVirtualChannel *vc : vd->virtualChannels())
            KVVirtualChannelTable::updateRowNo(vc);
        KVDeviceTable table;
        table.update(vd);
        const int r = m_devices.indexOf(vd);
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    }
}

// The inner scope ends the transaction before refresh() goes out. The list then holds addresses of
// deleted devices, good for comparing but not for reading.
void KVDevicesModel::removeDevices(const QList<KVDevice *> &devices, bool notify)
{
    {
        SqlTransaction transaction;
        for (KVDevice *d : devices) {
            if (m_devices.contains(d))
                removeOne(d, true);
        }
    }
    if (notify)
        emit refresh(devices, -3);
}

void KVDevicesModel::deleteDevicesAtIndexes(const QModelIndexList &indexes)
{
    QList<KVDevice *> removed;
    {
        SqlTransaction transaction;
        QMutexLocker locker(&KVTreeServices::scheduleMutex());
        // Rows shift while devices go; the devices behind the indexes are taken first.
        QList<KVDevice *> targets;
        for (const QModelIndex &idx : indexes) {
            auto *d = idx.isValid() && idx.model() == this
                          ? qobject_cast<KVDevice *>(static_cast<QObject *>(idx.internalPointer()))
                          : nullptr;
            // A selected row can bring one index per column; its device is taken once.
            if (d && !targets.contains(d))
                targets.append(d);
        }
        DevMsgDistributor *dist = DevMsgDistributor::current();
        for (KVDevice *d : std::as_const(targets)) {
            if (!m_devices.contains(d))
                continue;
            if (dist && dist->isDeviceInUse(d) && !KVRegistryNotices::ask(getText(446)))
                continue;
            removed.append(d);
            // The same complete removal as removeDevices: no tree node, recording or cached
            // alarm may outlive the device.
            removeOne(d, true);
        }
    }
    emit refresh(removed, -3);
}

// Deletes the row, then stops what runs on the channel and removes its tree nodes. The object and
// its place in the device's list are left to the caller; false means nothing else was touched.
bool KVDevicesModel::removeVirtualChannel(KVDevice *virtualDevice, KVVirtualChannel *channel)
{
    if (!virtualDevice || !channel || !m_devices.contains(virtualDevice))
        return false;
    if (!KVVirtualChannelTable::remove(channel))
        return false;
    KVTreeServices::stopSourceDeviceLinkage(channel->ID);
    KVGroupsModel *groups = KVGroupsModel::current();
    if (groups)
        groups->uncheckVirtualChannel(channel->ID);
    KVTreeServices::stopLinkedDeviceRecords(channel->ID);
    virtualDevice->closeVirtualChannelScreens(channel->ID);
    if (groups)
        groups->removeVirtualChannel(virtualDevice->ID, channel->ID);
    return true;
}

// Renews the status icon in column 0. Listeners hear of it through refresh(), except while
// insertDevice() is logging the device in.
void KVDevicesModel::updateDeviceRow(KVDevice *device)
{
    const int row = m_devices.indexOf(device);
    if (row < 0)
        return;
    emit dataChanged(index(row, 0), index(row, 0));
    if (!m_inserting)
        emit refresh(QList<KVDevice *>{device}, -2);
}

bool KVDevicesModel::canLoginAgain(const KVDevice *device)
{
    return device && !device->IsVirtualDevice && device->sessionEnded();
}

// contains() compares addresses without reading the object, so it has to come before
// canLoginAgain(), which reads it.
bool KVDevicesModel::loginAgain(KVDevice *device)
{
    if (!m_devices.contains(device) || !canLoginAgain(device))
        return false;
    device->login();
    return true;
}

// Answers a device's signal and finds the device through sender(); a direct call finds no row and
// returns. With a count above 0 the tree loses the channels beyond it, and refresh() carries the
// count itself as its number.
void KVDevicesModel::updateChannelNumRes(int channelNum)
{
    auto *device = qobject_cast<KVDevice *>(sender());
    const int row = m_devices.indexOf(device);
    if (row < 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    if (channelNum > 0) {
        if (KVGroupsModel *groups = KVGroupsModel::current())
            groups->removeChannelsBeyondCount(device);
    }
    emit refresh(QList<KVDevice *>{device}, channelNum);
}
