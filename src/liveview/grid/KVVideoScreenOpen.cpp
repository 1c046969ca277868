// Putting channels into the grid: one channel, a list, a group device, a group, every group,
// the drops of the live device tree, the password gate and the session's saved cells.
#include "KVVideoScreen.h"

#include "KVActionHooks.h"
#include "KVChannelRefusal.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPaneNotices.h"
#include "LanguageTable.h"
#include "LiveViewLog.h"
#include "MainViewTree.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "PreviewVideoRegistry.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// setStatus restarts the running timer with this delay, so of several calls in quick succession
// only the last status is restored.
constexpr int kRestoreDelayMs = 600;

// Two rights must agree: the user's own and what the group device grants for this channel. A
// channel without a group device passes on the user's right alone, and without a current user's
// rights nothing may be viewed.
bool mayView(const KVGroupChannel *channel)
{
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    if (!r || !r->canLiveView(channel))
        return false;
    KVGroupDevice *node = channel->groupDevice();
    return !node || node->channelPermitted(KVGroupDevice::LiveView, channel);
}

// The logged-in user's own right, whatever the device grants (a saved cell waits for that).
bool userMayView(const KVGroupChannel *channel)
{
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    return r && r->canLiveView(channel);
}

// A channel that already plays counts as openable, so the callers refuse only the remaining
// states.
bool idleOrPlaying(const KVGroupChannel *channel)
{
    const int state = channel->previewState();
    return state == KVGroupChannel::Idle || state == KVGroupChannel::Playing;
}

// The refusal toast, when something was refused.
void showRefusal(const QList<KVGroupChannel *> &refused, bool noneOpened, const QString &reason)
{
    if (!refused.isEmpty())
        KVPaneNotices::show(KVChannelRefusal::text(refused, noneOpened, reason));
}

// Walks every group and device until the ID matches. Sessions keep IDs rather than pointers, so a
// channel that has left the model simply yields null here.
KVGroupChannel *channelById(qint64 id)
{
    KVGroupsModel *model = Model_ServiceLocator::getGroupsModel();
    if (!model)
        return nullptr;
    for (KVGroup *group : model->groups()) {
        for (KVGroupDevice *node : group->groupDevices()) {
            for (KVGroupChannel *channel : node->groupChannels()) {
                if (channel->ID == id)
                    return channel;
            }
        }
    }
    return nullptr;
}

} // namespace

int KVVideoScreen::cellLimit()
{
    return KVConfig::instance()->m_largeGrid ? 128 : 64;
}

bool KVVideoScreen::needsPasswordChange(const KVDevice *device)
{
    return device && device->m_needChangePassword == 1;
}

bool KVVideoScreen::passwordGate(KVDevice *device, bool opening)
{
    if (!needsPasswordChange(device))
        return false;
    // The result is true even when the change has been started, so a caller must open nothing in
    // the same call.
    const auto action = opening ? KVActionHooks::Device::ChangeDefaultPasswordToOpen
                                : KVActionHooks::Device::ChangeDefaultPassword;
    // Without the devices subsystem nobody can change it: the command is refused.
    if (!KVActionHooks::run(action, device))
        KVPaneNotices::showTextId(opening ? 575 : 1042);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Opening

void KVVideoScreen::openChannel(KVGroupChannel *channel)
{
    if (!channel)
        return;
    if (!idleOrPlaying(channel)) {
        // The hold gets the first try, because a channel without a camera is refused by its state
        // as well. The notice appears only when the hold does not apply or finds no free cell.
        if (!holdForItsCamera(channel))
            KVPaneNotices::showTextId(578);
        return;
    }
    if (!mayView(channel)) {
        KVPaneNotices::showTextId(1482);
        return;
    }
    if (m_cells.isEmpty())
        return;
    // A selected cell is taken even when it already shows a channel, which the new one replaces.
    if (PreviewVideoFrame *cell = m_selected) {
        cell->setChannel(channel);
        if (KVConfig::instance()->m_autoOpenSound.boolValue())
            cell->setSound(true);
    } else {
        // The last cell is the fallback when none is free. With four cells and nothing selected,
        // channels in cells 0 and 1 send the new one to cell 2; with all four busy it replaces the
        // one in cell 3.
        PreviewVideoFrame *target = m_cells.last();
        for (PreviewVideoFrame *cell : std::as_const(m_cells)) {
            if (!cell->channel()) {
                target = cell;
                break;
            }
        }
        target->setChannel(channel);
        setSelectedVideo(target);
    }
    syncGroupTree();
    updatePageInfo();
}

bool KVVideoScreen::holdForItsCamera(KVGroupChannel *channel)
{
    // A recorder's channel that has no camera: its cell says so, and shows the camera once the
    // recorder announces one there.
    KVGroupDevice *node = channel->groupDevice();
    // A virtual group device counts as having no device here, so its channels are never held.
    KVDevice *device = node && !node->m_isVirtual ? node->device() : nullptr;
    // The device must be logged in, of kind 3, and have reported its channel states; before that
    // report a channel cannot be told to lack a camera. The user's own right is enough, as in the
    // other places that hold a cell.
    if (!device || device->status() != KVDevice::LoggedIn || device->deviceKind() != 3
        || !device->hasChannelStatus() || device->channelState(channel->NO) == 2
        || !userMayView(channel) || findPreviewVideo(channel))
        return false;
    // Unlike openChannel, this never displaces a shown channel: the selected cell is used only if
    // free, otherwise the first free one.
    PreviewVideoFrame *target = m_selected && !m_selected->channel() ? m_selected.data() : nullptr;
    for (int i = 0; !target && i < m_cells.size(); ++i) {
        if (!m_cells.at(i)->channel())
            target = m_cells.at(i);
    }
    if (!target)
        return false;
    // The same kind of record as a saved session cell, so reopenSavedCells can later find the cell
    // number by the channel's ID and open the channel there.
    StreamStatus stream;
    stream.groupChannelID = channel->ID;
    stream.videoIndex = int(m_cells.indexOf(target));
    m_savedCells.insert(channel->ID, stream);
    // The same channel can be held or restored repeatedly; the unique connection keeps one
    // announcement from running the slot several times.
    connect(channel, &KVGroupChannel::LoginSuccess, this, &KVVideoScreen::reopenSavedCells,
            Qt::UniqueConnection);
    constexpr int kNoCameraText = 5474;
    target->setNote(getText(kNoCameraText));
    setSelectedVideo(target);
    return true;
}

void KVVideoScreen::openChannels(QList<KVGroupChannel *> channels)
{
    if (m_cells.isEmpty())
        return;
    const int limit = cellLimit();
    const KVConfig *config = KVConfig::instance();
    // A list may fill many cells, so sound is switched on only if several cells may sound at once.
    // A single channel in openChannel needs the first setting alone.
    const bool sound =
        config->m_autoOpenSound.boolValue() && config->m_enableMultiSound.boolValue();
    // The position only moves forward, since the cells behind it are taken. With four cells and 0
    // and 2 busy, three new channels go to 1, 3 and a newly created cell 4.
    int k = 0;
    for (KVGroupChannel *channel : std::as_const(channels)) {
        if (!channel || findPreviewVideo(channel))
            continue;
        while (k < m_cells.size() && m_cells.at(k)->channel())
            ++k;
        // Checked before a cell is created, so the grid does not grow past its limit here. At a
        // limit of 64, position 64 ends the loop and the remaining channels are not opened.
        if (k >= limit)
            break;
        // The position is at most one past the last cell, so a single new cell is enough.
        if (k >= m_cells.size())
            createCell();
        PreviewVideoFrame *cell = m_cells.at(k);
        cell->setChannel(channel);
        if (sound)
            cell->setSound(true);
    }
    updatePageInfo();
    const int shown = getOpenedVideoCount();
    // Eight channels fill a 9-cell grid: the 8-cell pattern has one large cell.
    emit ChangeScreenLayoutRequest(shown == 8 ? 9 : shown);
}

void KVVideoScreen::openGroupRequest(KVGroup *group, const QModelIndex &)
{
    if (!group)
        return;
    QList<KVGroupChannel *> toOpen;
    QList<KVGroupChannel *> refused;
    // Only lengthens the refusal text. Devices that are still connecting add nothing to the
    // refused list and show no notice by themselves.
    int notConnected = 0;
    for (KVGroupDevice *node : group->groupDevices()) {
        if (node->deviceStatus() == KVDevice::Connecting) {
            ++notConnected;
            continue;
        }
        KVDevice *device = node->device();
        // Such a device gets its own password prompt and its channels are left out, while the
        // other devices of the group still open.
        if (needsPasswordChange(device)) {
            passwordGate(device, true);
            continue;
        }
        // For a device of kind 3 the channel state decides: 2 opens, any other value is refused.
        // Until the device has reported its states, its permitted channels are neither opened nor
        // refused.
        const bool nvr = device && device->deviceKind() == 3;
        for (KVGroupChannel *channel : node->groupChannels()) {
            if (!mayView(channel)) {
                refused << channel;
            } else if (!nvr) {
                toOpen << channel;
            } else if (device->hasChannelStatus()) {
                if (device->channelState(channel->NO) == 2)
                    toOpen << channel;
                else
                    refused << channel;
            }
        }
    }
    if (!refused.isEmpty())
        showRefusal(refused, toOpen.isEmpty(),
                    getText(1482) + (notConnected > 0 ? getText(578) : QString()));
    // Nothing to open changes nothing: not even the layout.
    if (!toOpen.isEmpty())
        openChannels(toOpen);
}

// Both output pointers may be null. The offline flag is only ever set to true, so the caller must
// start it at false.
QList<KVGroupChannel *> KVVideoScreen::openableChannels(KVGroupDevice *groupDevice,
                                                        QList<KVGroupChannel *> *refused,
                                                        bool *offline)
{
    QList<KVGroupChannel *> toOpen;
    if (!groupDevice)
        return toOpen;
    for (KVGroupChannel *channel : groupDevice->groupChannels()) {
        // The state is tested before the right, so a channel that fails both counts as offline.
        if (!idleOrPlaying(channel)) {
            if (refused)
                *refused << channel;
            if (offline)
                *offline = true;
        } else if (mayView(channel)) {
            toOpen << channel;
        } else if (refused) {
            *refused << channel;
        }
    }
    return toOpen;
}

void KVVideoScreen::openDeviceRequest(KVGroupDevice *groupDevice, const QModelIndex &)
{
    if (!groupDevice)
        return;
    // Stricter than openGroupRequest, which skips only devices that are still connecting.
    if (groupDevice->deviceStatus() != KVDevice::LoggedIn) {
        KVPaneNotices::showTextId(579);
        return;
    }
    QList<KVGroupChannel *> refused;
    bool offline = false;
    const QList<KVGroupChannel *> toOpen = openableChannels(groupDevice, &refused, &offline);
    // One toast covers all refused channels, and a single offline one decides its reason even if
    // others were refused for lack of rights.
    showRefusal(refused, toOpen.isEmpty(),
                offline ? QStringLiteral("Channel offline!") : getText(1482));
    // Nothing to open changes nothing: not even the layout.
    if (!toOpen.isEmpty())
        openChannels(toOpen);
}

void KVVideoScreen::openAllGroups()
{
    KVGroupsModel *model = Model_ServiceLocator::getGroupsModel();
    if (!model)
        return;
    // Holding a copy of the list keeps the loop valid should the model's own list change while
    // groups open. Each group is a request of its own, so later groups fill the cells that earlier
    // ones left free.
    const QList<KVGroup *> groups = model->groups();
    for (KVGroup *group : groups)
        openGroupRequest(group, QModelIndex());
}

// ---------------------------------------------------------------------------------------------
// Drops of the live device tree

PreviewVideoFrame *KVVideoScreen::visibleCellAt(const QPoint &pos) const
{
    // A hidden widget keeps its last geometry, so without the visibility test a cell of another
    // page could match the point.
    for (PreviewVideoFrame *cell : m_cells) {
        if (cell->isVisible() && cell->geometry().contains(pos))
            return cell;
    }
    return nullptr;
}

void KVVideoScreen::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends the later move and drop events only if the enter event is accepted, so foreign
    // formats are turned away here.
    if (event->mimeData()->hasFormat(QString::fromLatin1(MainViewTree::DragFormat))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void KVVideoScreen::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(MainViewTree::DragFormat))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void KVVideoScreen::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(MainViewTree::DragFormat))) {
        event->ignore();
        return;
    }
    // The drop counts as taken from here on, even if it turns out below that no node can be
    // opened.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Only a live tree of this process: the bytes name a node by ID, checked against its token.
    auto *tree = qobject_cast<MainViewTree *>(event->source());
    // The source is null for a drag from another application, and the cast also yields null for
    // any other kind of widget.
    if (!tree)
        return;
    int kind = 0;
    QObject *node = tree->nodeFromDrag(event->mimeData(), &kind);
    dropNode(kind, node, event->position().toPoint());
}

void KVVideoScreen::dropNode(int kind, QObject *node, const QPoint &pos)
{
    if (!node)
        return;
    // The casts below are unchecked, so the kind must match the node's real type: 1 is a group, 2
    // a group device, 3 a channel. Any other value does nothing.
    if (kind == 1) {
        openGroupRequest(static_cast<KVGroup *>(node), QModelIndex());
        // With no cell selected, the next single channel looks for a free cell instead of
        // replacing one that was just filled.
        setSelectedVideo(nullptr);
    } else if (kind == 2) {
        auto *groupDevice = static_cast<KVGroupDevice *>(node);
        KVDevice *device = groupDevice->device();
        if (!device || passwordGate(device, true))
            return;
        if (PreviewVideoFrame *cell = visibleCellAt(pos))
            setSelectedVideo(cell);
        // The channels go into free cells from the first on, so the drop position does not steer
        // where they land.
        openDeviceRequest(groupDevice, QModelIndex());
        setSelectedVideo(nullptr);
    } else if (kind == 3) {
        auto *channel = static_cast<KVGroupChannel *>(node);
        KVGroupDevice *parent = channel->groupDevice();
        KVDevice *device = parent ? parent->device() : nullptr;
        if (!device || passwordGate(device, true))
            return;
        // The selection carries the drop position to openChannel, which opens into the selected
        // cell. A drop outside every visible cell leaves the earlier selection in charge.
        if (PreviewVideoFrame *cell = visibleCellAt(pos))
            setSelectedVideo(cell);
        openChannel(channel);
        emit curVideoStatusChanged(m_selected);
    }
}

// ---------------------------------------------------------------------------------------------
// Session

void KVVideoScreen::fillStatus(MainViewStatus &status) const
{
    // The streams are appended to whatever the caller's status already holds, so pass a fresh one
    // to get this grid alone.
    status.screenBeginIndex = m_pageStart;
    status.isScreenEnlarge = isMaximised() ? 1 : 0;
    QSet<qint64> shown;
    for (int i = 0; i < m_cells.size(); ++i) {
        PreviewVideoFrame *cell = m_cells.at(i);
        KVGroupChannel *channel = cell->channel();
        if (!channel)
            continue;
        StreamStatus stream;
        stream.groupChannelID = channel->ID;
        stream.videoIndex = i;
        stream.isCurSelected = cell == m_selected ? 1 : 0;
        PreviewVideo *pane = findPreviewVideo(channel);
        // Records the sound that is wanted for the pane; a channel without a pane is saved as
        // silent.
        stream.isSoundOn = pane && pane->soundWanted() ? 1 : 0;
        status.streams.append(stream);
        shown.insert(channel->ID);
    }
    // A cell held for a channel that could not open (its device away, or the user may not view
    // it) stays the operator's until another channel takes its place.
    QSet<int> taken;
    for (auto it = m_savedCells.cbegin(); it != m_savedCells.cend(); ++it) {
        const int index = it->videoIndex;
        // A held entry is left out if its channel is shown anywhere, its cell number is out of
        // range, its cell is busy or already claimed by another held entry, or its channel has
        // left the model.
        if (shown.contains(it.key()) || index < 0 || index >= m_cells.size()
            || m_cells.at(index)->channel() || taken.contains(index) || !channelById(it.key()))
            continue;
        taken.insert(index);
        StreamStatus held = *it;
        // Only a shown cell may be saved as selected, so a held one cannot take the selection when
        // it reopens.
        held.isCurSelected = 0;
        status.streams.append(held);
    }
    // Held cells were appended after the shown ones. Shown cells 0 and 3 with a held cell 1 come
    // out as 0, 1, 3.
    std::stable_sort(status.streams.begin(), status.streams.end(),
                     [](const StreamStatus &a, const StreamStatus &b) {
                         return a.videoIndex < b.videoIndex;
                     });
}

void KVVideoScreen::setStatus(const MainViewStatus &status)
{
    // With this setting off the saved status is dropped and the timer is not started.
    if (!KVConfig::instance()->m_liveViewStatus.boolValue())
        return;
    m_pendingStatus = status;
    if (!m_restoreTimer) {
        m_restoreTimer = new QTimer(this);
        m_restoreTimer->setSingleShot(true);
        connect(m_restoreTimer, &QTimer::timeout, this, &KVVideoScreen::doRestorePreview);
    }
    m_restoreTimer->start(kRestoreDelayMs);
}

void KVVideoScreen::doRestorePreview()
{
    // A direct call may come before the timer fires; stopping it prevents a second restore.
    if (m_restoreTimer)
        m_restoreTimer->stop();
    // The pending status is emptied before anything opens, so another call cannot open the same
    // saved cells again.
    const MainViewStatus status = m_pendingStatus;
    m_pendingStatus = MainViewStatus();
    const QScopedValueRollback<bool> restoring(m_restoring, true);
    for (const StreamStatus &stream : status.streams)
        openChannelInVideo(stream);
    // A saved page start beyond the cells (or negative) would show nothing.
    const int start = status.screenBeginIndex;
    // With 20 cells a saved start of 16 is kept; with 16 cells it is past the last index, 15, and
    // becomes 0.
    m_pageStart = start >= 0 && start < qMax(1, int(m_cells.size())) ? start : 0;
    restoreLayout(m_pageStart);
    // The maximise call takes no cell, so the page's first cell is selected beforehand. The range
    // test also covers a grid without any cells.
    if (status.isScreenEnlarge && m_pageStart < m_cells.size()) {
        setSelectedVideo(m_cells.at(m_pageStart));
        maxmizeOrRestoreVideo(false);
    }
    if (!m_cells.isEmpty() && m_selected && !m_selected->isVisible())
        setSelectedVideo(m_cells.first());
}

void KVVideoScreen::openChannelInVideo(const StreamStatus &stream)
{
    KVGroupChannel *channel = channelById(stream.groupChannelID);
    if (!channel) {
        qCDebug(lcLiveView) << "KVVideoScreen:openChannelInVideo: ch == NULL";
        return;
    }
    KVGroupDevice *parent = channel->groupDevice();
    KVDevice *device = parent ? parent->device() : nullptr;
    // No password prompt during a restore: the entry is skipped and is not held for later either.
    if (!device || needsPasswordChange(device))
        return;
    // A saved cell number is outside data: one beyond the grid's limit creates nothing.
    if (stream.videoIndex < 0 || stream.videoIndex >= cellLimit())
        return;
    // A saved cell 5 in a grid of four creates cells 4 and 5, so the gaps of the saved arrangement
    // are kept.
    while (m_cells.size() <= stream.videoIndex)
        createCell();
    // A channel its device has not announced yet opens when it does, in the cell it had.
    m_savedCells.insert(channel->ID, stream);
    connect(channel, &KVGroupChannel::LoginSuccess, this, &KVVideoScreen::reopenSavedCells,
            Qt::UniqueConnection);
    // Leaving here keeps the entry in m_savedCells, where reopenSavedCells finds it at the
    // channel's next announcement and fillStatus still saves it.
    if (channel->previewState() == KVGroupChannel::Disconnected || !userMayView(channel))
        return;
    m_savedCells.remove(channel->ID);
    openInCell(m_cells.at(stream.videoIndex), channel, stream);
}

void KVVideoScreen::keepCellsForNextUser()
{
    MainViewStatus kept;
    // Must run before the cells are stopped, as it reads the channels they show. It also takes
    // along the cells still held for absent channels.
    fillStatus(kept);
    m_nextUserCells = kept.streams;
    // Every cell closes with the leaving user, whatever the switch itself closes: the next user
    // sees only what its own rights open again.
    for (PreviewVideoFrame *cell : std::as_const(m_cells)) {
        if (cell->channel())
            cell->stop();
    }
}

void KVVideoScreen::reopenCellsForNewUser()
{
    // The same user again (an unlock) closed nothing.
    if (!m_nextUserCells)
        return;
    // Emptying the member first makes a second call return at once, until another change of user
    // fills it again.
    const QList<StreamStatus> cells = *std::exchange(m_nextUserCells, std::nullopt);
    // The held entries that still counted are already in the kept list; openChannelInVideo holds
    // them again if the new user cannot open them yet.
    m_savedCells.clear();
    const QScopedValueRollback<bool> restoring(m_restoring, true);
    for (const StreamStatus &stream : cells)
        openChannelInVideo(stream);
    updatePageInfo();
    syncGroupTree();
}

void KVVideoScreen::openInCell(PreviewVideoFrame *cell, KVGroupChannel *channel,
                               const StreamStatus &stream)
{
    // The channel goes in before the sound is switched on. A stream not saved as selected leaves
    // the current selection alone.
    cell->setChannel(channel);
    if (stream.isSoundOn)
        cell->setSound(true);
    if (stream.isCurSelected)
        setSelectedVideo(cell);
}

void KVVideoScreen::reopenSavedCells(QList<KVGroupChannel *> channels)
{
    QList<KVGroupChannel *> elsewhere;
    for (KVGroupChannel *channel : std::as_const(channels)) {
        // Held, not opened, for a user who may not view it.
        if (!channel || findPreviewVideo(channel) || !userMayView(channel))
            continue;
        const auto saved = m_savedCells.constFind(channel->ID);
        // A channel without a saved entry gets -1 and is treated like one whose cell was taken.
        const int index = saved == m_savedCells.cend() ? -1 : saved->videoIndex;
        if (index < 0 || index >= m_cells.size() || m_cells.at(index)->channel()) {
            // Its cell went to another channel meanwhile: the first free one.
            m_savedCells.remove(channel->ID);
            // Opened only after the loop, so that these channels do not occupy a free cell that a
            // later channel of the same list is to get back.
            elsewhere << channel;
            continue;
        }
        // Copied because removing the entry invalidates the iterator.
        const StreamStatus stream = *saved;
        m_savedCells.remove(channel->ID);
        openInCell(m_cells.at(index), channel, stream);
    }
    // openChannels refreshes the page text itself and also asks for a layout. When every channel
    // returned to its own cell, the layout stays as it is.
    if (!elsewhere.isEmpty())
        openChannels(elsewhere);
    else
        updatePageInfo();
}
