// The commands of the live tree's menus: stream types, device time, two-way talk, alarm
// subscription, remote configuration, opening and closing a device's channels, and the double
// click on a channel.
#include "Widget_MainView.h"

#include "KVActionHooks.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupChannelTable.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPaneNotices.h"
#include "KVSdkEvent.h"
#include "KVVideoScreen.h"
#include "LiveViewLog.h"
#include "MainViewTree.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "PreviewVideoRegistry.h"
#include "QKVAdapter.h"
#include "VideoControlBarManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QVariant>
#include <QSet>
#include <QToolButton>
#include <QtEndian>

#include <cstring>

namespace {

// setDevTimeAll uses this one id for both the query and the set, so the record it reads is the
// record it writes back.
constexpr quint32 kGeneralParam = 524;
// Byte lengths of the two record layouts. The first four bytes of a record hold its own length,
// which is how timeRecord tells the layouts apart.
constexpr int kNewLayoutSize = 152;
constexpr int kOldLayoutSize = 72;
// The one talk event code customEvent acts on; it ignores talk events with another code.
constexpr int kTalkEndedCode = 350;

// Devices whose talk a live page started, so the end event's raw pointer is only trusted
// while it still names one of them.
QSet<KVGroupDevice *> &talkingNodes()
{
    // One set for the whole process, not one per page: a page may stop a talk that another page
    // started, and both must then see the entry gone.
    static QSet<KVGroupDevice *> nodes;
    return nodes;
}

// Tests one bit of the ability word reported for the channel, with the channel's NO as index into
// channelStatus(). The bound check has to come first, because at() needs an index in range.
bool offersStream(const KVDevice *device, const KVGroupChannel *channel, quint32 bit)
{
    const QVector<KVChannelStatus> &status = device->channelStatus();
    // Without a record for the number (none reported yet, the zero channel) nothing is known
    // against the stream: the device answers the request itself.
    if (channel->NO >= status.size())
        return true;
    return (status.at(channel->NO).ability & bit) != 0;
}

} // namespace

// Callers pass 1 for a KVGroup, 2 for a KVGroupDevice and 3 for a KVGroupChannel. The kind test is
// what makes the static_cast in nodeOrCurrent valid. With no current row, or a row of another
// kind, the result is null, so each command has to test its node.
QObject *Widget_MainView::currentNode(int kind) const
{
    auto *model = qobject_cast<KVGroupsModel *>(m_tree->model());
    const QModelIndex index = m_tree->currentIndex();
    if (!model || !index.isValid() || model->nodeKind(index) != kind)
        return nullptr;
    return KVGroupsModel::nodeFromIndex(index);
}

// A device that needs no password change passes at once with false. Otherwise the outcome of the
// grid's own gate is returned, and callers give up their command when it is true.
bool Widget_MainView::passwordGate(KVDevice *device, bool withDebugLine)
{
    if (!KVVideoScreen::needsPasswordChange(device))
        return false;
    if (withDebugLine)
        qCDebug(lcLiveView) << "RemoteCfg:ChangePwd\n";
    return KVVideoScreen::passwordGate(device, false);
}

// ---------------------------------------------------------------------------------------------
// Stream types

void Widget_MainView::setStreamType(KVGroupChannel *channel, int type)
{
    // A channel already on the wanted type ends here, so a command for a whole group writes to the
    // table only for channels that really change.
    if (!channel || channel->StreamType == type)
        return;
    KVDevice *device = channel->m_device;
    // Type 0 is not checked, and types 1 and 2 are checked only on devices of kind 3. With ability
    // 0x2, type 1 passes (0x2 & 0x2), while type 2 gives 0x2 & 0x4 = 0: notice 1787 appears and
    // the channel keeps its old type.
    if (type != 0 && device && device->deviceKind() == 3) {
        const quint32 bit = type == 1 ? 0x2 : 0x4;
        if (!offersStream(device, channel, bit)) {
            KVPaneNotices::showTextId(type == 1 ? 1788 : 1787);
            return;
        }
    }
    // The channel takes the type first, since updateChannel is handed nothing but the channel. A
    // failed table write is reported, and an open pane is still switched.
    channel->StreamType = quint16(type);
    KVGroupChannelTable table;
    if (!table.updateChannel(channel))
        KVPaneNotices::showTextId(1044);
    // A channel that is not open has no pane; for it the stored type is the whole effect.
    if (PreviewVideo *pane = findPreviewVideo(channel))
        pane->setMainStream(type);
}

// In this and the following slots 0 stands for the main stream, 1 for the sub stream and 2 for the
// mobile one. Channel, device and group commands all end in setStreamType, so its checks hold for
// each of them.
void Widget_MainView::mainStream(KVGroupChannel *channel)
{
    setStreamType(nodeOrCurrent(channel, 3), 0);
}

void Widget_MainView::subStream(KVGroupChannel *channel)
{
    setStreamType(nodeOrCurrent(channel, 3), 1);
}

void Widget_MainView::mobileStream(KVGroupChannel *channel)
{
    setStreamType(nodeOrCurrent(channel, 3), 2);
}

void Widget_MainView::mainStreamAll1(KVGroupDevice *groupDevice)
{
    setDeviceStreamType(nodeOrCurrent(groupDevice, 2), 0);
}

void Widget_MainView::subStreamAll1(KVGroupDevice *groupDevice)
{
    setDeviceStreamType(nodeOrCurrent(groupDevice, 2), 1);
}

void Widget_MainView::mobileStreamAll1(KVGroupDevice *groupDevice)
{
    setDeviceStreamType(nodeOrCurrent(groupDevice, 2), 2);
}

void Widget_MainView::setDeviceStreamType(KVGroupDevice *node, int type)
{
    if (!node)
        return;
    // Each channel is judged alone: one that lacks the stream shows its notice and the loop goes
    // on, so a device can end up with mixed types.
    for (KVGroupChannel *channel : node->groupChannels())
        setStreamType(channel, type);
}

void Widget_MainView::mainStreamAll(KVGroup *group)
{
    setGroupStreamType(nodeOrCurrent(group, 1), 0);
}

void Widget_MainView::subStreamAll(KVGroup *group)
{
    setGroupStreamType(nodeOrCurrent(group, 1), 1);
}

void Widget_MainView::setGroupStreamType(KVGroup *group, int type)
{
    if (!group)
        return;
    for (KVGroupDevice *node : group->groupDevices())
        setDeviceStreamType(node, type);
}

// ---------------------------------------------------------------------------------------------
// Device time

QByteArray Widget_MainView::timeRecord(const QByteArray &answer, const QDateTime &now)
{
    // Cutting to 152 bytes and padding with zeros gives the reads and writes below a fixed length
    // to work on, even when the answer is short or empty.
    QByteArray record = answer.left(kNewLayoutSize);
    record.resize(kNewLayoutSize, '\0');
    // Any size word other than 152 selects the old layout, zero included: the record is cut to 72
    // bytes and its size word rewritten to 72, so that word and length agree.
    const quint32 size = qFromLittleEndian<quint32>(record.constData());
    if (size != quint32(kNewLayoutSize)) {
        record.truncate(kOldLayoutSize);
        qToLittleEndian<quint32>(quint32(kOldLayoutSize), record.data());
    }
    const QDate date = now.date();
    const QTime time = now.time();
    // The year is sent as an offset from 2000 in two little-endian bytes: 2025 becomes 25, stored
    // as 0x19 0x00 at 8 and 9. The month follows at 10, counted from 1. Bytes not written here go
    // back as the device gave them.
    qToLittleEndian<quint16>(quint16(date.year() - 2000), record.data() + 8);
    record[10] = char(date.month());
    record[11] = char(date.day());
    record[12] = char(time.hour());
    record[13] = char(time.minute());
    record[14] = char(time.second());
    return record;
}

// Reads each device's record, changes only the clock in it and sends it back. A refusal or failure
// shows a notice and moves on, so one device does not keep the rest of the group from being set.
void Widget_MainView::setDevTimeAll(KVGroup *group)
{
    KVGroup *g = nodeOrCurrent(group, 1);
    if (!g)
        return;
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    for (KVGroupDevice *node : g->groupDevices()) {
        KVDevice *device = node->device();
        if (!device)
            continue;
        // Setting a clock changes the device's configuration: it needs that right.
        if (!r || !r->canConfigureDevice(device)) {
            KVPaneNotices::showTextId(1482);
            continue;
        }
        // fill() also sets the length, so the buffer really has the 152 bytes that headerSize
        // promises. Zeroing it for each device keeps the previous device's answer out of this one.
        m_param152.fill('\0', kNewLayoutSize);
        m_param72.fill('\0', kOldLayoutSize);
        ParamQueryExRequest query;
        query.paramId = kGeneralParam;
        query.header = m_param152.data();
        query.headerSize = kNewLayoutSize;
        // The query reaching no device is a failure the operator must see, not a quiet skip:
        // otherwise a partial run looks like success.
        if (QKVAdapterQueryParamEx(node->deviceHandle(), &query) != 0) {
            KVPaneNotices::showTextId(1776);
            continue;
        }
        // The clock is read after the query has returned, so the wait for the answer does not make
        // the time late.
        const QByteArray record = timeRecord(m_param152, QDateTime::currentDateTime());
        // The length timeRecord chose picks the buffer. The pointer for the request must be taken
        // after this assignment, which can replace the member's storage.
        QByteArray &sent = record.size() == kNewLayoutSize ? m_param152 : m_param72;
        sent = record;
        qCDebug(lcLiveView) << (record.size() == kNewLayoutSize ? "new SetParam" : "Old SetParam")
                            << record.size();
        ParamSetRequest set;
        set.paramId = kGeneralParam;
        set.items = sent.constData();
        set.itemCount = 0;
        const int result = QKVAdapterSetParam(node->deviceHandle(), &set);
        KVPaneNotices::showTextId(result == 0 ? 649 : 1776);
    }
}

// ---------------------------------------------------------------------------------------------
// Talk, alarms, remote configuration

void Widget_MainView::devDualTalk(bool, KVGroupDevice *groupDevice)
{
    KVGroupDevice *node = nodeOrCurrent(groupDevice, 2);
    if (!node || node->m_isVirtual)
        return;
    KVDevice *device = node->device();
    if (!device || device->status() != KVDevice::LoggedIn) {
        KVPaneNotices::showTextId(1043);
        return;
    }
    // The handle alone decides between start and stop: non-zero means a talk is running on the
    // device, and this call ends it.
    if (device->m_talkHandle != 0) {
        QKVAdapterStopDualtalk(device->handle(), device->m_talkHandle);
        device->m_talkHandle = 0;
        talkingNodes().remove(node);
        return;
    }
    // The node travels as the user value, which customEvent casts back to a KVGroupDevice; the
    // type stored here and the cast there must stay the same.
    DualTalkRequest request;
    request.receiver = this;
    request.user = node;
    device->m_talkHandle = QKVAdapterStartDualtalk(device->handle(), &request);
    // A zero handle means no talk began. Nothing is recorded then, and the next call tries to
    // start again.
    if (device->m_talkHandle != 0) {
        talkingNodes().insert(node);
        // The node may go while the talk runs, whichever page started it: forget it then, so
        // a late end event is never read through its pointer.
        if (!node->property("vexaTalkWatched").toBool()) {
            // The property keeps repeated talks on one node from adding a connection each time.
            // With qApp as context the connection outlives this page.
            node->setProperty("vexaTalkWatched", true);
            connect(node, &QObject::destroyed, qApp, [node]() { talkingNodes().remove(node); });
        }
    }
}

void Widget_MainView::customEvent(QEvent *event)
{
    if (int(event->type()) != KVSdkEvent::DualTalk)
        return;
    auto *sdk = static_cast<KVSdkEvent *>(event);
    if (sdk->code != kTalkEndedCode)
        return;
    // contains() compares only the pointer's value, so it may run before anything is read through
    // the node. The two steps must not change places.
    auto *node = static_cast<KVGroupDevice *>(sdk->user);
    if (!talkingNodes().contains(node))
        return;
    // Where two nodes share a device, stopping through one zeroes the handle but leaves the
    // other's entry in the set, so the handle is tested as well.
    KVDevice *device = node->device();
    if (!device || device->m_talkHandle == 0)
        return;
    QKVAdapterStopDualtalk(device->handle(), device->m_talkHandle);
    device->m_talkHandle = 0;
    talkingNodes().remove(node);
}

void Widget_MainView::subscribeAlarm(bool on, KVGroupDevice *groupDevice)
{
    KVGroupDevice *node = nodeOrCurrent(groupDevice, 2);
    KVDevice *device = node ? node->device() : nullptr;
    if (!device || node->deviceStatus() != KVDevice::LoggedIn)
        return;
    if (passwordGate(device, true))
        return;
    node->setAlarmForwarding(on);
}

void Widget_MainView::remoteConfig(KVGroupDevice *groupDevice)
{
    KVGroupDevice *node = nodeOrCurrent(groupDevice, 2);
    KVDevice *device = node ? node->device() : nullptr;
    if (!device || device->status() != KVDevice::LoggedIn) {
        KVPaneNotices::showTextId(1043);
        return;
    }
    if (passwordGate(device, true))
        return;
    // The menu checks the rights when it is shown; the slot checks again for any other caller.
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    // A virtual node gets the same notice as a missing right. Both rights are needed: to configure
    // this device and to manage devices.
    if (node->m_isVirtual || !r || !r->canConfigureDevice(device) || !r->canManageDevices()) {
        KVPaneNotices::showTextId(1482);
        return;
    }
    KVActionHooks::run(KVActionHooks::Device::OpenRemoteConfig, device, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing a device's channels

void Widget_MainView::openAllChannel(KVGroupDevice *groupDevice, const QModelIndex &)
{
    KVGroupDevice *node = nodeOrCurrent(groupDevice, 2);
    KVDevice *device = node ? node->device() : nullptr;
    if (!device || node->deviceStatus() != KVDevice::LoggedIn)
        return;
    if (passwordGate(device, true))
        return;
    // A device none of whose channels may open leaves the grid as it is; the grid says why.
    if (!KVVideoScreen::openableChannels(node).isEmpty())
        ChangeScreenLayout(int(node->groupChannels().size()));
    // The layout above is asked for by the count of all the node's channels, not only those that
    // can open: with 10 of 16 openable it is asked for 16. It comes first, so the grid opens the
    // device into the new layout.
    m_grid->openDeviceRequest(node, QModelIndex());
}

void Widget_MainView::closeAllChannel(KVGroupDevice *groupDevice)
{
    KVGroupDevice *node = nodeOrCurrent(groupDevice, 2);
    if (!node)
        return;
    for (KVGroupChannel *channel : node->groupChannels()) {
        // The pane is looked up by channel rather than through m_grid, and it may have no owning
        // cell, hence the second test.
        if (PreviewVideo *pane = findPreviewVideo(channel)) {
            if (KVLiveCell *cell = pane->ownerFrame())
                cell->stop();
        }
    }
    hideControlBar();
    // The sound button is reset only when the grid has no channel left open, since cells of other
    // devices may still be playing.
    if (m_grid->noChannelOpen()) {
        setIcon(m_btnVolume, "playback-sound_off");
        m_btnVolume->setEnabled(false);
        m_allSound = false;
    }
}

void Widget_MainView::doTreeItemDoubleClicked(const QModelIndex &index)
{
    auto *model = qobject_cast<KVGroupsModel *>(m_tree->model());
    // The kind must be known to be 3 before the node is cast to a channel.
    if (!model || model->nodeKind(index) != 3)
        return;
    auto *channel = static_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(index));
    KVGroupDevice *node = channel->groupDevice();
    KVDevice *device = node ? node->device() : nullptr;
    if (!device)
        return;
    if (passwordGate(device, false))
        return;
    if (PreviewVideo *pane = findPreviewVideo(channel)) {
        // An open channel is not opened twice; its cell is maximized or restored instead. The grid
        // is taken from the cell's parent because it need not be m_grid. If the owner is no such
        // cell, or its parent no such grid, nothing happens.
        auto *cell = dynamic_cast<PreviewVideoFrame *>(pane->ownerFrame());
        if (auto *grid = qobject_cast<KVVideoScreen *>(cell ? cell->parentWidget() : nullptr)) {
            grid->controlBarManager()->hideControlBar();
            grid->maxmizeOrRestoreVideo(false);
        }
        return;
    }
    m_grid->openChannel(channel);
    // The channel is looked up again because opening may have failed; only a channel that now has
    // a pane leads to the status update.
    if (findPreviewVideo(channel))
        doCurVideoStatusChanged(m_grid->selectedVideo());
}
