/*
 * Stands for one device in the list: it turns the device's current state into the texts, icons and
 * tool tip the rows show, and carries out the actions on it. Display changes are announced by
 * changed and button changes by buttonsChanged. fillChannels() settles the row count first and
 * then goes through setDeviceState(), which ends in changed. Virtual devices take another path in
 * many methods, since their channels and state come from other devices. After detach() the device
 * pointer is null while the item lives on, which is why so many methods test it first.
 */
#include "Widget_Device_Item.h"

#include "VexaLog.h"

#include "DevMsgDistributor.h"
#include "Dialog_Base.h"
#include "KVActionHooks.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroupChannel.h"
#include "KVRegistryNotices.h"
#include "KVUsersModel.h"
#include "KVVirtualChannel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Widget_ChangePwd.h"
#include "Widget_ConfirmBox.h"
#include "Widget_Device_Add.h"
#include "Widget_Device_Items.h"

#include <QDebug>

namespace {
// Fetched anew at each use, so a change of user takes effect at once. The result can be null,
// which the callers treat as having no rights.
const KVCurUserRight *rights()
{
    return Model_ServiceLocator::getCurUserRight();
}

// Needs both the user's right on this device and an available action; either one alone leaves the
// button off.
bool mayOpenRemoteConfig(const KVDevice *device)
{
    return rights() && rights()->canConfigureDevice(device)
           && KVActionHooks::available(KVActionHooks::Device::OpenRemoteConfig);
}

// Without a distributor the device counts as not in use, so deleting it then asks a single
// question.
bool inUse(KVDevice *device)
{
    const DevMsgDistributor *d = DevMsgDistributor::current();
    return d && d->isDeviceInUse(device);
}

// Channel numbers are stored from 0 and shown from 1: source Gate with channel 2 gives the text
// 1489 followed by (Gate_3).
QString virtualEntryText(const QString &sourceName, int channelNo)
{
    return QStringLiteral("%1(%2_%3)").arg(getText(1489), sourceName).arg(channelNo + 1);
}
} // namespace

Widget_Device_Item::Widget_Device_Item(KVDevice *device, Widget_Device_Items *owner,
                                       QObject *parent)
    : QObject(parent)
    , m_pDevice(device)
    , m_deviceId(device->ID)
    , m_pOwner(owner)
{
    setObjectName(QStringLiteral("Widget_Device_Item"));
    // On creation the count is taken as it is, while later updates with create false can only
    // raise it.
    fillChannels(device, true);
    applyRights();
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this,
                &Widget_Device_Item::curuserChangeRes);
}

// Any result other than ResultConfirmed counts as a no, closing the window included.
bool Widget_Device_Item::confirmed(int textId, int titleId)
{
    auto *box = new Widget_ConfirmBox(getText(textId));
    Dialog_Base frame(box, getText(titleId));
    frame.activateWindow();
    return frame.exec() == ResultConfirmed;
}

// Kinds that keep a state per channel are judged by channel, the others by the device's status.
// Kind 6 differs by use: listed by itself it is read per channel, but as the source of a virtual
// channel its device status decides. A null device counts as not connected.
bool Widget_Device_Item::channelConnected(const KVDevice *device, int channelNo,
                                          bool virtualSource)
{
    if (!device)
        return false;
    const int kind = device->deviceKind();
    const bool records = virtualSource ? kind == 3 : (kind == 3 || kind == 6);
    if (records && device->hasChannelStatus())
        return device->channelState(channelNo) == 2;
    return device->status() == 0;
}

void Widget_Device_Item::fillChannels(KVDevice *device, bool create)
{
    // The entries' texts and icons are read from the device when a row is drawn: filling
    // settles how many there are and what the device's state becomes.
    const int count = int(device->ChannelNum);
    int rows = 0;
    if (!device->IsVirtualDevice) {
        // A count that turns out negative gives no rows.
        rows = qMax(0, count);
    } else {
        bool any = false;
        for (int i = 0; i < count; ++i) {
            const KVVirtualChannel *vc = device->virtualChannelAt(i);
            // Rows must be contiguous because channelText() looks a channel up by its row number,
            // so counting ends at the first gap.
            if (!vc)
                break;
            ++rows;
            any = any || channelConnected(vc->realDevice(), vc->ChannelNo, true);
        }
        // One connected source is enough to set the virtual device to 0. It is done before
        // setDeviceState() below, which derives the icon and the tool tip from that status.
        // Nothing here sets the status back; refreshForRealDevice() does.
        if (any)
            device->setStatus(0);
    }
    // An update writes over the entries it reaches and never takes one away.
    setChannelRows(create ? rows : qMax(m_channelRows, rows));
    setDeviceState(device);
}

void Widget_Device_Item::setChannelRows(int rows)
{
    // With an owner, m_channelRows has to be updated by the time this call returns, because the
    // check below compares against it.
    if (m_pOwner)
        m_pOwner->setChannelRows(this, rows);
    else
        m_channelRows = rows;
    // A current entry whose row has gone is dropped: with entry 5 current, going from 8 rows to 4
    // leaves none current.
    if (m_currentChannel >= m_channelRows)
        m_currentChannel = -1;
}

QString Widget_Device_Item::nameText() const
{
    if (!m_pDevice)
        return QString();
    // Gate with 16 channels reads Gate(16). The number is the device's ChannelNum, which can
    // differ from the rows shown.
    return m_pDevice->Name + QLatin1Char('(') + QString::number(m_pDevice->ChannelNum)
           + QLatin1Char(')');
}

QString Widget_Device_Item::channelText(int row) const
{
    if (!m_pDevice || row < 0 || row >= m_channelRows)
        return QString();
    if (!m_pDevice->IsVirtualDevice) {
        const int count = int(m_pDevice->ChannelNum);
        // The zero channel is the last row but is numbered 0: a ChannelNum of 5 with a zero
        // channel gives 1, 2, 3, 4 and then 0.
        const bool zero = m_pDevice->hasZeroChannel() && row == count - 1;
        return getText(1489) + (zero ? QStringLiteral("0") : QString::number(row + 1));
    }
    const KVVirtualChannel *vc = m_pDevice->virtualChannelAt(row);
    if (!vc)
        return QString();
    const KVDevice *real = vc->realDevice();
    // A virtual channel whose source device is gone keeps its row and shows an empty source name.
    return virtualEntryText(real ? real->Name : QString(), vc->ChannelNo);
}

// A row out of range, a null device and a channel without a source all get the disconnected icon.
QString Widget_Device_Item::channelIconName(int row) const
{
    bool connected = false;
    if (m_pDevice && row >= 0 && row < m_channelRows) {
        if (!m_pDevice->IsVirtualDevice) {
            connected = channelConnected(m_pDevice, row, false);
        } else if (const KVVirtualChannel *vc = m_pDevice->virtualChannelAt(row)) {
            connected = channelConnected(vc->realDevice(), vc->ChannelNo, true);
        }
    }
    return connected ? QStringLiteral("channel") : QStringLiteral("channel-disconnect");
}

QStringList Widget_Device_Item::channelIconNames() const
{
    QStringList names;
    for (int i = 0; i < m_channelRows; ++i)
        names << channelIconName(i);
    return names;
}

void Widget_Device_Item::setDeviceState(const KVDevice *device)
{
    static const char *const icons[] = {"device", "device-logout", "device-offline"};
    const int status = device->status();
    // A status outside 0 to 2 keeps the previous icon and does not read past the three names.
    if (status >= 0 && status <= 2)
        m_stateIcon = QLatin1String(icons[status]);
    updateToolTip(device);
    // Sent even if icon and tool tip stayed the same, because the channel rows read the device
    // when drawn and may have changed on their own.
    emit changed(this);
}

// The text is built here and stored, so a later change of address, port or status text shows up
// only after the next setDeviceState().
void Widget_Device_Item::updateToolTip(const KVDevice *device)
{
    const QString head = getText(969) + QStringLiteral(": ");
    // The state always has a word: the last connection message comes only with a change of
    // state, and is a sentence about the device that follows its name.
    QString state = getText(165)
                    + getText(device->status() == KVDevice::LoggedIn ? 179 : 178);
    if (!device->statusText().isEmpty())
        state += QLatin1Char('\n') + device->Name + device->statusText();
    // With an address the tip lists address, port and state on separate lines; without one the
    // name takes the place of both address and port.
    if (!device->Address.isEmpty()) {
        m_toolTip = head + device->Address + QLatin1Char('\n') + getText(949)
                    + QStringLiteral(": ") + QString::number(device->Port) + QLatin1Char('\n')
                    + state;
    } else {
        m_toolTip = head + device->Name + QLatin1Char('\n') + state;
    }
}

// Passes the value on even if it is unchanged, which refreshItem() needs to restore the expansion
// after the rows were made anew.
void Widget_Device_Item::setExpanded(bool expanded)
{
    m_expanded = expanded;
    if (m_pOwner)
        m_pOwner->setItemExpanded(this, expanded);
}

// Toggles the expansion, unlike show() and hide(), which set it outright.
void Widget_Device_Item::showDevice()
{
    if (!m_pDevice)
        return;
    setExpanded(!m_expanded);
}

void Widget_Device_Item::show()
{
    setExpanded(true);
}

void Widget_Device_Item::hide()
{
    setExpanded(false);
}

// Emits only on a real change, so it can be called on every hover or login without causing
// needless updates.
void Widget_Device_Item::setControl(bool enabled)
{
    if (m_control == enabled)
        return;
    m_control = enabled;
    emit buttonsChanged(this);
}

void Widget_Device_Item::applyRights()
{
    if (!m_pDevice)
        return;
    const bool manage = rights() && rights()->canManageDevices();
    const bool changedManage = manage != m_manage;
    // Stored before setControl() may emit, so a listener sees both new values. A single
    // buttonsChanged is sent even if both rights changed at once.
    m_manage = manage;
    const bool control = !m_pDevice->IsVirtualDevice && m_pDevice->status() == 0
                         && mayOpenRemoteConfig(m_pDevice);
    if (control != m_control)
        setControl(control);
    else if (changedManage)
        emit buttonsChanged(this);
}

void Widget_Device_Item::curuserChangeRes()
{
    applyRights();
}

// A login turns the button on only if the user may also open the configuration; a false value
// turns it off in either case.
void Widget_Device_Item::deviceLoginStatus(bool b)
{
    if (!m_pDevice || m_pDevice->IsVirtualDevice)
        return;
    setControl(b && mayOpenRemoteConfig(m_pDevice));
}

// The unique connection keeps repeated edits from stacking up calls for one login. It lasts until
// hoverLeft() or detach() cuts it, and it needs a device to be present.
void Widget_Device_Item::followLogin()
{
    connect(m_pDevice, &KVDevice::loginSuccessful, this, &Widget_Device_Item::deviceLoginStatus,
            Qt::UniqueConnection);
}

// Works the state out again from the device, which catches a login or logout that happened since
// the button was last set.
void Widget_Device_Item::hoverEntered()
{
    if (!m_pDevice)
        return;
    setControl(m_pDevice->status() == 0 && !m_pDevice->IsVirtualDevice
               && mayOpenRemoteConfig(m_pDevice));
}

void Widget_Device_Item::hoverLeft()
{
    if (m_pDevice)
        disconnect(m_pDevice, &KVDevice::loginSuccessful, this,
                   &Widget_Device_Item::deviceLoginStatus);
}

// The whole-device mark and a current channel exclude each other. This clears the channel of the
// previous current item, which may be this one, before marking itself; itemClickedResponse() goes
// the opposite way.
void Widget_Device_Item::selectWhole()
{
    Widget_Device_Item *previous = m_pOwner ? m_pOwner->currentItem() : nullptr;
    if (previous)
        previous->clearCurrentChannel();
    // Devices marked by Ctrl- or Shift-clicks lose their mark with the previous current item.
    if (m_pOwner) {
        m_pOwner->clearSelectedLooks(this);
        m_pOwner->setCurrentItem(this);
    }
    setSelectedLook(true);
}

void Widget_Device_Item::itemClickedResponse(int row)
{
    Widget_Device_Item *previous = m_pOwner ? m_pOwner->currentItem() : nullptr;
    // This item is left out because its own entry is about to be replaced by the clicked row
    // below.
    if (previous && previous != this)
        previous->clearCurrentChannel();
    if (m_pOwner)
        m_pOwner->clearSelectedLooks(nullptr);
    clearSelectedLook();
    setCurrentChannelRow(row);
    if (m_pOwner)
        m_pOwner->setCurrentItem(this);
}

void Widget_Device_Item::setSelectedLook(bool on)
{
    if (m_selectedLook == on)
        return;
    m_selectedLook = on;
    emit changed(this);
}

void Widget_Device_Item::setCurrentChannelRow(int row)
{
    // A row outside the list means no current entry, stored as -1.
    m_currentChannel = row >= 0 && row < m_channelRows ? row : -1;
    emit changed(this);
}

void Widget_Device_Item::clearSelectedLook()
{
    setSelectedLook(false);
}

void Widget_Device_Item::clearCurrentChannel()
{
    if (m_currentChannel < 0)
        return;
    m_currentChannel = -1;
    emit changed(this);
}

// Creates a new object at each call, which the caller has to delete. Null means that no entry is
// current or that its virtual channel is gone.
KVGroupChannel *Widget_Device_Item::currentChannel() const
{
    const int row = m_currentChannel;
    if (!m_pDevice || row < 0 || row >= m_channelRows)
        return nullptr;
    if (!m_pDevice->IsVirtualDevice) {
        auto *channel = new KVGroupChannel;
        channel->NO = quint16(row);
        channel->m_device = m_pDevice;
        return channel;
    }
    const KVVirtualChannel *vc = m_pDevice->virtualChannelAt(row);
    if (!vc)
        return nullptr;
    auto *channel = new KVGroupChannel;
    // For a virtual device the channel points at its source: row 0 standing for source channel 6
    // gives NO 6 and the source as m_device, which may be null. The virtual device itself goes
    // into m_virtualDevice.
    channel->NO = quint16(vc->ChannelNo);
    channel->m_device = vc->realDevice();
    channel->m_virtualDevice = m_pDevice;
    channel->VirtualChID = quint64(vc->ID);
    channel->m_isVirtual = true;
    return channel;
}

void Widget_Device_Item::modifyDevice()
{
    if (!m_pDevice)
        return;
    if (m_pDevice->IsVirtualDevice) {
        emit modifyVirtualDeviceRequest();
        return;
    }
    // Taken before the dialog opens, because the device may log in or out while it is shown.
    const int status = m_pDevice->status();
    auto *content = new Widget_Device_Add(m_pDevice, nullptr, 0);
    Dialog_Base frame(content, getText(983));
    frame.raise();
    frame.activateWindow();
    content->focusName();
    // The device is tested again since the dialog runs an event loop, during which detach() may
    // have been called.
    if (frame.exec() != ResultAccepted || !m_pDevice)
        return;
    auto *edited = qobject_cast<KVDevice *>(frame.resultObject());
    if (!edited)
        return;
    // The button stays on only if the device was connected and both user and password are
    // unchanged. Otherwise it goes off until the next login. This comes before the model gets the
    // edit: the comparison needs the old values, and the login signal must be connected before the
    // change can trigger it.
    if (!mayOpenRemoteConfig(m_pDevice)) {
        setControl(false);
    } else if (status == 0 && edited->User == m_pDevice->User
               && edited->Password == m_pDevice->Password) {
        setControl(true);
    } else {
        setControl(false);
        followLogin();
    }
    if (KVDevicesModel *devices = KVDevicesModel::current())
        devices->modifyDevice(edited);
    delete edited;
}

void Widget_Device_Item::deleteDevice()
{
    if (!m_pDevice)
        return;
    // Kept in a local because the owner's response below may detach this item and clear m_pDevice
    // before the model's removal needs the pointer.
    KVDevice *device = m_pDevice;
    if (device->IsVirtualDevice) {
        emit deleteVirtualDeviceRequest(device);
        return;
    }
    if (!confirmed(978, 979))
        return;
    // A device in use needs a second yes; a no to either question leaves everything as it was.
    if (inUse(device) && !confirmed(982, 1630))
        return;
    // This item goes (deferred: its own slot is running); the device goes with the model's
    // removal, after which neither it nor this item's device pointer is read again.
    if (m_pOwner)
        m_pOwner->deleteDeviceResponse(device);
    if (KVDevicesModel *devices = KVDevicesModel::current())
        devices->removeDevices(QList<KVDevice *>{device}, true);
}

void Widget_Device_Item::deviceRemoteConfig()
{
    if (!m_pDevice)
        return;
    if (m_pDevice->status() != 0) {
        KVRegistryNotices::showTextId(984);
        return;
    }
    // A pending password change takes the place of the configuration: the method returns
    // afterwards, and the operator has to ask again to open it.
    if (m_pDevice->m_needChangePassword == 1) {
        qCDebug(lcDevices) << "RemoteCfg:ChangePwd";
        Widget_ChangePwd::changeAndStore(m_pDevice, 985, 986, 987);
        return;
    }
    // The right may have changed since the button was enabled.
    if (!rights() || !rights()->canConfigureDevice(m_pDevice)) {
        KVRegistryNotices::showTextId(941);
        return;
    }
    KVActionHooks::run(KVActionHooks::Device::OpenRemoteConfig, m_pDevice, nullptr);
}

void Widget_Device_Item::refreshItem()
{
    if (!m_pDevice)
        return;
    const int count = int(m_pDevice->ChannelNum);
    // A count of 0 is not taken as a reason to drop rows. With 8 rows, a count of 4 rebuilds the
    // list to 4, while a count of 0 takes the update path and keeps 8.
    if (count > 0 && count != m_channelRows) {
        // The entries are made anew; the item keeps its expanded or collapsed state.
        const bool wasExpanded = m_expanded;
        fillChannels(m_pDevice, true);
        setExpanded(wasExpanded);
    } else {
        fillChannels(m_pDevice, false);
    }
}

// Sets the status in both directions, where fillChannels() only sets 0: losing the last connected
// source brings the virtual device to 1. Devices that are not virtual are left alone.
void Widget_Device_Item::refreshForRealDevice(KVDevice *realDevice)
{
    if (!m_pDevice || !m_pDevice->IsVirtualDevice)
        return;
    // The entries of the real device's channels read it again when drawn; the virtual
    // device's state follows all its sources.
    bool connected = false;
    for (const KVVirtualChannel *vc : m_pDevice->virtualChannels())
        connected = connected || channelConnected(vc->realDevice(), vc->ChannelNo, true);
    Q_UNUSED(realDevice)
    m_pDevice->setStatus(connected ? 0 : 1);
    setDeviceState(m_pDevice);
}

// The order matters: marked channels are dropped before the edited ones are merged in, and the
// refresh comes last so that it reads the final count and name.
void Widget_Device_Item::updateFromDevice(KVDevice *edited)
{
    if (!m_pDevice)
        return;
    m_pDevice->removeMarkedVirtualChannels();
    m_pDevice->syncVirtualChannels(edited);
    if (m_pDevice->m_renameMark && !m_pDevice->m_pendingName.isEmpty())
        m_pDevice->applyPendingName();
    // Cleared even if no name was applied, so a leftover rename cannot take effect with a later
    // edit.
    m_pDevice->m_renameMark = false;
    m_pDevice->m_pendingName.clear();
    refreshItem();
}

// True means that no source channel of this virtual device is left. With 4 channels, losing 2
// removes those, refreshes the item and returns false; losing 4 returns true with the marks left
// in place and no refresh.
bool Widget_Device_Item::dependsOnDevices(const QList<KVDevice *> &devices)
{
    if (!m_pDevice || !m_pDevice->IsVirtualDevice)
        return false;
    int counted = 0;
    const QList<KVVirtualChannel *> channels = m_pDevice->virtualChannels();
    // A removal made elsewhere has already dropped the channels of the removed devices before
    // the list hears of it: an item still listing channels for none lost them all.
    if (channels.isEmpty())
        return m_channelRows > 0;
    for (int i = 0; i < channels.size(); ++i) {
        // Only the identity of the removed devices is compared; they are never read.
        if (devices.contains(channels.at(i)->realDevice())) {
            // Channels are only marked inside the loop, since removing one here would shift the
            // indexes of those still to be checked.
            m_pDevice->markVirtualChannel(i, true);
            ++counted;
        }
    }
    if (counted == 0)
        return false;
    if (counted >= int(m_pDevice->ChannelNum))
        return true;
    m_pDevice->removeMarkedVirtualChannels();
    refreshItem();
    return false;
}

// Cuts the device's signals while the pointer is still set, then clears it. No signal is sent, so
// whoever shows the buttons is not told that both flags went off.
void Widget_Device_Item::detach()
{
    if (m_pDevice)
        disconnect(m_pDevice, nullptr, this, nullptr);
    m_pDevice = nullptr;
    m_manage = false;
    m_control = false;
}
