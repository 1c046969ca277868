/*
 * Tracks how one channel is being viewed, with separate states for preview and playback, and moves
 * both when its device's status changes. Preview changes are announced by a signal, while tree
 * rows are refreshed through the live groups model on request.
 */
#include "KVGroupChannel.h"

#include "KVGroupDevice.h"
#include "KVGroupsModel.h"

KVGroupChannel::KVGroupChannel(QObject *parent)
    : KVModel_Base(ChannelNode, parent)
{
}

KVGroupChannel::KVGroupChannel(const QString &name, quint16 no, qint64 groupDeviceId,
                               quint16 orderNum, QObject *parent)
    : KVModel_Base(ChannelNode, parent)
    , Name(name)
    , GroupDeviceID(groupDeviceId)
    , NO(no)
    , OrderNum(orderNum)
{
}

KVGroupChannel::KVGroupChannel(const QString &name, qint64 id, KVGroupDevice *groupDevice)
    : KVModel_Base(ChannelNode, groupDevice)
    , ID(id)
    , Name(name)
    , GroupDeviceID(groupDevice ? groupDevice->ID : 0)
    , NO(65535)
{
}

KVGroupChannel::~KVGroupChannel() = default;

bool KVGroupChannel::setCheckState(int state)
{
    m_checkState = qint8(state);
    emit checkStateChange();
    return true;
}

void KVGroupChannel::setPreviewState(int state, bool notify)
{
    // Compared before the assignment, so listeners hear real changes alone, while the row refresh
    // runs whenever it is asked for.
    const bool changed = state != m_previewState;
    m_previewState = state;
    if (notify)
        notifyRow();
    if (changed)
        emit previewStateChanged(state);
}

void KVGroupChannel::setPlaybackState(int state, bool notify)
{
    m_playbackState = state;
    if (notify)
        notifyRow();
}

// A view interrupted by its device still counts as in use, because it can return to playing.
bool KVGroupChannel::isInUse() const
{
    auto shown = [](int s) { return s == Playing || s == OfflineWhilePlaying; };
    return shown(m_previewState) || shown(m_playbackState);
}

// Status 2 remembers a running view and status 1 forgets it: Playing goes to OfflineWhilePlaying
// and, on status 0, back to Playing, but after status 1 it goes to Disconnected and then Idle.
static int viewStateAfter(int state, int status)
{
    switch (status) {
    case 0:
        if (state == KVGroupChannel::Disconnected)
            return KVGroupChannel::Idle;
        if (state == KVGroupChannel::OfflineWhilePlaying)
            return KVGroupChannel::Playing;
        return state;
    case 1:
        return KVGroupChannel::Disconnected;
    case 2:
        if (state == KVGroupChannel::Idle)
            return KVGroupChannel::Disconnected;
        if (state == KVGroupChannel::Playing)
            return KVGroupChannel::OfflineWhilePlaying;
        return state;
    default:
        return state;
    }
}

// No row is refreshed here, and a playback change sends no signal.
void KVGroupChannel::applyDeviceStatus(int status)
{
    const int was = m_previewState;
    m_previewState = viewStateAfter(m_previewState, status);
    m_playbackState = viewStateAfter(m_playbackState, status);
    if (m_previewState != was)
        emit previewStateChanged(m_previewState);
}

void KVGroupChannel::emitLoginSuccess()
{
    emit LoginSuccess(QList<KVGroupChannel *>{this});
}

// Null until the channel is parented to a group device.
KVGroupDevice *KVGroupChannel::groupDevice() const
{
    return qobject_cast<KVGroupDevice *>(parent());
}

void KVGroupChannel::notifyRow()
{
    KVGroupDevice *gd = groupDevice();
    KVGroupsModel *model = KVGroupsModel::current();
    if (gd && model)
        model->refreshChannelRow(gd, this);
}
