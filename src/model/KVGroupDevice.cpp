/*
 * Keeps a device's place in a group together with its channels, and turns status reports into
 * channel states for the tree. loadChannels reads the rows, adopts the channels and binds them to
 * a KVDevice; attachDevice repeats the binding when the device turns up later. Under a virtual
 * device a channel points at its own source device, which is why status, permission and removal
 * have separate virtual paths. The status methods change the channels first and then have
 * KVGroupsModel refresh the rows. Check states travel down through setCheckState and up through
 * the channels' signal.
 */
#include "KVGroupDevice.h"

#include "VexaLog.h"

#include "KVChannelRemoval.h"
#include "KVDevice.h"
#include "KVDeviceFacts.h"
#include "KVDevicePayload.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupChannelTable.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordStrategy.h"
#include "KVTreeServices.h"

#include <QDebug>
#include <QMutexLocker>

KVGroupDevice::KVGroupDevice(QObject *parent)
    : KVModel_Base(DeviceNode, parent)
{
}

// m_group stays null here, so group() answers with the Qt parent. A null device gives an empty
// name and DeviceID -1.
KVGroupDevice::KVGroupDevice(KVDevice *device, quint16 orderNum, KVGroup *group)
    : KVModel_Base(DeviceNode, group)
    , Name(device ? device->Name : QString())
    , DeviceID(device ? device->ID : -1)
    , GroupID(group ? group->ID : 0)
    , OrderNum(orderNum)
    , m_device(device)
{
    // The device's removal request is passed on by destoryResponse. Qt::UniqueConnection in
    // bindChannelsToDevice keeps a later binding from connecting the same pair twice.
    if (device)
        connect(device, &KVModel_Base::destroyedRequest, this, &KVGroupDevice::destoryResponse);
    qCDebug(lcModel) << "addGroupDevice" << Name;
}

// No device is bound and DeviceID stays -1, so until setDevice is called the node has no handle
// and reports status 2.
KVGroupDevice::KVGroupDevice(const QString &name, qint64 id, KVGroup *group)
    : KVModel_Base(DeviceNode, group)
    , ID(id)
    , Name(name)
    , DeviceID(-1)
    , GroupID(group ? group->ID : 0)
    , m_group(group)
{
}

KVGroupDevice::~KVGroupDevice()
{
    // Channels are deleted while this node still exists, so their signals find no dangling
    // receiver.
    deleteChildNodes(m_channels);
    m_device = nullptr;
    m_group = nullptr;
}

bool KVGroupDevice::setCheckState(int state)
{
    for (KVGroupChannel *ch : std::as_const(m_channels))
        ch->setCheckState(state);
    // Set after the channels: a checkStateChange they emit meanwhile makes
    // channelcheckStateChangeresponse recompute this state, and the value asked for must win.
    m_checkState = qint8(state);
    emit checkStateChange();
    return true;
}

void *KVGroupDevice::deviceHandle() const
{
    return m_device ? m_device->handle() : nullptr;
}

int KVGroupDevice::deviceStatus() const
{
    // A missing device counts as 2, the value for which KVGroupsModel::deviceIcon picks the
    // offline icon.
    return m_device ? m_device->status() : 2;
}

KVGroup *KVGroupDevice::group() const
{
    // The stored group goes first, since a node of a mirroring tree gets it from its constructor;
    // the others are found through their Qt parent.
    if (m_group)
        return m_group;
    return qobject_cast<KVGroup *>(parent());
}

void KVGroupDevice::forwardAlarm(const void *alarmRecord, int alarmType)
{
    if (m_alarmForwarding)
        KVTreeServices::addAlarm(this, alarmRecord, alarmType);
}

bool KVGroupDevice::channelPermitted(int kind, const KVGroupChannel *channel) const
{
    if (!channel)
        return false;
    // m_device of a virtual placement is the virtual device, so the blocks are taken from the
    // channel's source. NO fits them because the binding replaced it with the number at that
    // source.
    KVDevice *dev = m_isVirtual ? channel->m_device : m_device;
    if (!dev)
        return false;
    return permissionBit(KVDeviceFacts::abilityBlock(dev), KVDeviceFacts::deviceInfo(dev), kind,
                         channel->NO);
}

// The ability block has a flag byte for the kind and one word for channels 0 to 31. Higher
// channels are looked up in the information block, which has eight words for a kind, starting at
// offset 284. Playback of channel 37 reads the word at 284 + 1 * 32 + 1 * 4 = 320 and tests bit 5.
bool KVGroupDevice::permissionBit(const QByteArray &ability, const QByteArray &info, int kind,
                                  int no)
{
    // 24 bytes reach the last flag byte, 23, and with it the four words from offset 4 to 19.
    if (ability.size() < 24 || no < 0)
        return false;
    int flagByte = 0;
    int wordOffset = 0;
    int arrayIndex = 0;
    switch (kind) {
    case LiveView: flagByte = 20; wordOffset = 4; arrayIndex = 0; break;
    case Playback: flagByte = 21; wordOffset = 8; arrayIndex = 1; break;
    // The enum and the block order the last two kinds differently: FourthPermission is 3 but uses
    // byte 22, PtzControl is 2 but uses byte 23. The offsets therefore cannot be computed from the
    // kind.
    case FourthPermission: flagByte = 22; wordOffset = 12; arrayIndex = 2; break;
    case PtzControl: flagByte = 23; wordOffset = 16; arrayIndex = 3; break;
    default: return false;
    }
    // A zero flag means the kind is not reported, and the answer is false whatever the bits say.
    if (ability.at(flagByte) == 0)
        return false;
    if (no < 32)
        return (KVDevicePayload::word(ability, wordOffset) >> no) & 1u;
    // Eight words of 32 bits end at channel 255; a larger number would read into the next kind's
    // words.
    if (no / 32 >= 8)
        return false;
    const int offset = 284 + arrayIndex * 32 + (no / 32) * 4;
    return (KVDevicePayload::word(info, offset) >> (no % 32)) & 1u;
}

void KVGroupDevice::connectChannel(KVGroupChannel *channel)
{
    // The unique connection lets callers connect a channel again without the aggregation running
    // twice for one change.
    connect(channel, &KVGroupChannel::checkStateChange, this,
            &KVGroupDevice::channelcheckStateChangeresponse, Qt::UniqueConnection);
}

bool KVGroupDevice::loadChannels(QString *error)
{
    // A reload replaces the channel objects, so pointers to the old ones must be given up before
    // this call.
    deleteChildNodes(m_channels);

    KVDevicesModel *devices = KVDevicesModel::current();
    m_device = devices ? devices->deviceById(DeviceID) : nullptr;
    if (m_device && m_device->IsVirtualDevice)
        m_isVirtual = true;

    SqlRead<QList<KVGroupChannel *>> read = KVGroupChannelTable().selectChannels(this);
    m_channelsRead = read.ok();
    if (!read.ok() && error)
        *error = read.error();
    m_channels = read.take();
    for (KVGroupChannel *ch : std::as_const(m_channels)) {
        // The rows come without a parent. As Qt children the channels can find this node through
        // groupDevice(), which the model needs for their parent index.
        ch->setParent(this);
        connectChannel(ch);
    }
    bindChannelsToDevice();
    return m_channelsRead;
}

bool KVGroupDevice::attachDevice(KVDevice *device)
{
    // A node that already has a device accepts only that same one, for which the binding is simply
    // repeated. Otherwise the ID must be the one in the row.
    if (!device || device->ID != DeviceID || (m_device && m_device != device))
        return false;
    m_device = device;
    m_isVirtual = device->IsVirtualDevice;
    bindChannelsToDevice();
    return true;
}

// Runs on every load and again from attachDevice, so it must stand repetition. An ordinary channel
// takes the node's device; a virtual one is resolved through its VirtualChID to a source device
// and the number there.
void KVGroupDevice::bindChannelsToDevice()
{
    for (KVGroupChannel *ch : std::as_const(m_channels)) {
        ch->m_isVirtual = m_isVirtual;
        if (m_isVirtual) {
            KVDevice *real = nullptr;
            quint16 no = ch->NO;
            // When the lookup fails, the channel keeps the device and number it had. With no
            // device, applyVirtualStatus passes it over.
            if (m_device && KVDeviceFacts::virtualChannelSource(m_device, ch->VirtualChID, &real,
                                                                 &no)) {
                ch->m_device = real;
                ch->NO = no;
            }
            ch->m_virtualDevice = m_device;
        } else {
            ch->m_device = m_device;
        }
    }
    if (m_device)
        connect(m_device, &KVModel_Base::destroyedRequest, this, &KVGroupDevice::destoryResponse,
                Qt::UniqueConnection);
}

// Removes the channels from memory only. The IDs are returned because the objects are gone
// afterwards and the caller may still need to name their rows.
QList<qint64> KVGroupDevice::removeAllChannels()
{
    QList<qint64> ids;
    {
        // Held over the whole loop, so code that takes the same mutex cannot run between a
        // channel's release and its deletion.
        QMutexLocker locker(&KVTreeServices::recorderMutex());
        for (int i = m_channels.size() - 1; i >= 0; --i) {
            KVGroupChannel *ch = m_channels.takeAt(i);
            KVChannelRemoval::release(ch, true);
            ids.append(ch->ID);
            // Cut off from this node before the delete, so a signal sent while the channel goes
            // down does not reach the aggregation.
            ch->disconnect(this);
            ch->setParent(nullptr);
            delete ch;
        }
    }
    m_channels.clear();
    return ids;
}

QList<qint64> KVGroupDevice::removeVirtualChannels(quint64 virtualChId)
{
    QList<qint64> ids;
    // The index advances only past channels that stay. After a removal the next channel has moved
    // into slot i; with matches at 1 and 2, the second is found at 1 as well.
    for (int i = 0; i < m_channels.size();) {
        KVGroupChannel *ch = m_channels.at(i);
        if (!ch->m_isVirtual || ch->VirtualChID != virtualChId) {
            ++i;
            continue;
        }
        KVChannelRemoval::release(ch, true);
        ids.append(ch->ID);
        ch->disconnect(this);
        ch->setParent(nullptr);
        m_channels.removeAt(i);
        delete ch;
    }
    return ids;
}

int KVGroupDevice::indexOfVirtualChannel(quint64 virtualChId) const
{
    for (int i = 0; i < m_channels.size(); ++i) {
        if (m_channels.at(i)->VirtualChID == virtualChId)
            return i;
    }
    return -1;
}

// The mode picks the field to compare and the result names the clash: mode 2 gives 1 for the
// number, mode 3 gives 2 for the name, mode 4 gives 3 for the virtual channel. 0 means no clash,
// and also a null channel or another mode.
int KVGroupDevice::findDuplicateChannel(const KVGroupChannel *channel, int mode) const
{
    if (!channel)
        return 0;
    for (const KVGroupChannel *other : m_channels) {
        // The channel may already be in the list, and must not count as its own duplicate.
        if (other == channel)
            continue;
        if (mode == 2 && other->NO == channel->NO)
            return 1;
        if (mode == 3 && other->Name == channel->Name)
            return 2;
        if (mode == 4 && other->VirtualChID == channel->VirtualChID)
            return 3;
    }
    return 0;
}

// Returns the first match. Channels of a virtual device can come from several sources and share a
// number, so the virtual status path compares the device too.
KVGroupChannel *KVGroupDevice::channelByNo(int no) const
{
    for (KVGroupChannel *ch : m_channels) {
        if (ch->NO == no)
            return ch;
    }
    return nullptr;
}

void KVGroupDevice::refreshRows()
{
    if (KVGroupsModel *model = KVGroupsModel::current())
        model->refreshGroupDeviceRows(group(), this);
}

void KVGroupDevice::applyDeviceStatus()
{
    const int status = deviceStatus();
    for (KVGroupChannel *ch : std::as_const(m_channels))
        ch->applyDeviceStatus(status);
    refreshRows();
}

void KVGroupDevice::applyChannelOnlineBits(const quint32 words[8])
{
    for (KVGroupChannel *ch : std::as_const(m_channels)) {
        const int no = ch->NO;
        // The zero channel is the recorder's own picture of its channels: no bit of the list
        // stands for it, it is there while the recorder is.
        if (no == KVGroupChannel::ZeroChannelNo) {
            ch->applyDeviceStatus(deviceStatus());
            continue;
        }
        // Channel 37 is bit 5 of words[1]. The range test has to come first, as NO can exceed 255
        // and the array has eight words. A set bit becomes status 0, a clear one 1.
        const bool online = no < 256 && ((words[no / 32] >> (no % 32)) & 1u);
        ch->applyDeviceStatus(online ? 0 : 1);
    }
    refreshRows();
}

void KVGroupDevice::applyChannelStatus(int channelNo, int status)
{
    KVGroupChannel *ch = channelByNo(channelNo);
    if (!ch)
        return;
    // Channel reports and device states count differently: 2 is online in a report, 0 is online
    // for applyDeviceStatus.
    ch->applyDeviceStatus(status == 2 ? 0 : 1);
    if (KVGroupsModel *model = KVGroupsModel::current())
        model->refreshChannelRow(this, ch);
}

// Whether a channel of a real device counts as online for its virtual device.
static bool channelOnline(KVDevice *device, int no)
{
    int state = 0;
    // Devices of kind 3 can give a state for the single channel. For the others, or when that
    // state is not known, the device's own status decides.
    if (device->deviceKind() == 3 && KVDeviceFacts::channelState(device, no, &state))
        return state == 2;
    return device->status() == 0;
}

// Updates the channels fed by `device`, then derives the virtual device's status from all its
// channels: one online channel is enough for 0, none gives 1. If source A goes offline while a
// channel from source B is online, the virtual device stays at 0.
void KVGroupDevice::applyVirtualStatus(KVDevice *device, int channelNo, int status, bool single)
{
    bool anyOnline = false;
    for (KVGroupChannel *ch : std::as_const(m_channels)) {
        // The null test matters: a null device would equal the missing device of an unbound
        // channel, and the branch dereferences it.
        if (ch->m_device == device && device) {
            bool online = false;
            int state = 0;
            // The reported status holds for one channel only. Others from the same device go
            // through the branches below and take their own state.
            if (single && ch->NO == channelNo) {
                online = status == 2;
                ch->applyDeviceStatus(online ? 0 : 1);
            } else if (device->deviceKind() == 3
                       && KVDeviceFacts::channelState(device, ch->NO, &state)) {
                online = state == 2;
                ch->applyDeviceStatus(online ? 0 : 1);
            } else {
                const int s = device->status();
                ch->applyDeviceStatus(s);
                online = s == 0;
            }
            anyOnline = anyOnline || online;
        } else if (!ch->m_device) {
            qCDebug(lcModel) << "virtual channel" << ch->ID
                             << "has lost its source device; skipped";
        } else if (!anyOnline) {
            // Channels of other sources are not changed, only asked, and no longer once an online
            // one is known.
            anyOnline = channelOnline(ch->m_device, ch->NO);
        }
    }
    if (m_device)
        m_device->setStatus(anyOnline ? 0 : 1);
    refreshRows();
}

void KVGroupDevice::applyVirtualDeviceStatus(KVDevice *device)
{
    // With `single` false the channel number and status are not looked at.
    applyVirtualStatus(device, -1, 0, false);
}

void KVGroupDevice::applyVirtualChannelStatus(KVDevice *device, int channelNo, int status)
{
    applyVirtualStatus(device, channelNo, status, true);
}

void KVGroupDevice::markAnalyticsChanged(int code)
{
    // The marks are only ever set here, so both can be pending at once; other codes change
    // nothing.
    for (KVGroupChannel *ch : std::as_const(m_channels)) {
        if (code == 566)
            ch->m_peaChanged = true;
        else if (code == 568)
            ch->m_oscChanged = true;
    }
}

void KVGroupDevice::markVirtualAnalyticsChanged(KVDevice *device, int code)
{
    for (KVGroupChannel *ch : std::as_const(m_channels)) {
        // Only channels fed by the reporting device are marked, since the virtual device mixes
        // channels of several sources.
        if (ch->m_device != device)
            continue;
        if (code == 566)
            ch->m_peaChanged = true;
        else if (code == 568)
            ch->m_oscChanged = true;
    }
}

KVGroupDevice *KVGroupDevice::previousSibling() const
{
    KVGroup *g = group();
    if (!g)
        return nullptr;
    const int row = g->groupDevices().indexOf(const_cast<KVGroupDevice *>(this));
    // Row 0 has no predecessor and -1 means the node is not in its group's list; both give null.
    return row > 0 ? g->groupDevices().at(row - 1) : nullptr;
}

// Recomputes the node's box from its channels: 0 of 4 checked gives unchecked, 3 of 4 partial, 4
// of 4 checked. With no channels neither test holds and the node reads as checked.
void KVGroupDevice::channelcheckStateChangeresponse()
{
    const int n = m_channels.size();
    int k = 0;
    for (const KVGroupChannel *ch : std::as_const(m_channels)) {
        if (ch->m_checkState == Qt::Checked)
            ++k;
    }
    if (k == 0 && n > 0)
        m_checkState = Qt::Unchecked;
    else if (k < n)
        m_checkState = Qt::PartiallyChecked;
    else
        m_checkState = Qt::Checked;
    emit checkStateChange();
}

void KVGroupDevice::destoryResponse()
{
    qCDebug(lcModel) << "destoryResponse()";
    // Nothing is deleted here. The request carries this node, not the device, so its receiver
    // knows which place in the tree is meant.
    emit destroyedRequest(this);
}
