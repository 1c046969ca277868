/*
 * Turns application events into log records: an event function picks the codes, a level maker adds
 * the user and the place, and KVLogRecordMakers queues the result. The place is worked out during
 * the call by walking from the tree object up through its parents, and only IDs and names are
 * passed on, not the object itself. A null tree object leaves a warning and no record.
 */
#include "KVLogEntries.h"

#include "VexaLog.h"

#include "KVAlarmLog.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLogRecordMakers.h"
#include "KVSystemLog.h"
#include "KVUser.h"
#include "Model_ServiceLocator.h"

#include <QDebug>

namespace {

// Asked anew for each record, so a change of user shows from the next record on; 0 stands for
// nobody logged in.
qint64 currentUserId()
{
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    return user ? user->ID : 0;
}

// The tree normally gives the location through the Qt parents; a node not (yet) hung in the
// tree still carries the IDs of its row.
struct Location
{
    // An ID left at 0 means that this level of the place is not known or does not apply.
    qint64 group = 0;
    qint64 groupDevice = 0;
    qint64 channel = 0;
    QString deviceName;
    QString channelName;
};

Location locationOf(const KVGroupDevice *gd)
{
    Location loc;
    if (!gd)
        return loc;
    loc.groupDevice = gd->ID;
    // The group device's own name wins; the device's name is used only when that is empty and a
    // device is attached.
    loc.deviceName = gd->Name.isEmpty() && gd->m_device ? gd->m_device->Name : gd->Name;
    // The parent in the tree takes precedence over the stored GroupID, which serves only when the
    // parent is not a group.
    if (const auto *g = qobject_cast<const KVGroup *>(gd->parent()))
        loc.group = g->ID;
    else
        loc.group = gd->GroupID;
    return loc;
}

Location locationOf(const KVGroupChannel *ch)
{
    Location loc;
    if (!ch)
        return loc;
    if (const auto *gd = qobject_cast<const KVGroupDevice *>(ch->parent())) {
        // Fills in the group, group device and device name together. Channel 7 under group device
        // 3 in group 2 thus yields the IDs 2, 3 and 7.
        loc = locationOf(gd);
    } else {
        // Without a parent node only the group device's ID is known: the group stays 0 and the
        // device name empty.
        loc.groupDevice = ch->GroupDeviceID;
    }
    loc.channel = ch->ID;
    loc.channelName = ch->Name;
    return loc;
}

// Returns true when the object is null, and the caller must then return before it reads the
// object.
bool refuseNull(const void *object, const char *maker)
{
    if (object)
        return false;
    qCWarning(lcModel) << maker << "called without a tree object; no log row";
    return true;
}

} // namespace

void logSystem(uint8_t code)
{
    KVLogRecordMakers::queueSystemLog(currentUserId(), code);
}

void logUserOperation(uint8_t type, uint32_t content)
{
    // The number after the content tells the level of the record: 1 without a tree place, 2 for a
    // group, 4 for a group device and 5 for a channel. The IDs below that level are passed as 0.
    KVLogRecordMakers::queueOperationLog(currentUserId(), type, content, 1, 0, 0, 0);
}

void logGroupOperation(const KVGroup *group, uint8_t type, uint32_t content)
{
    if (refuseNull(group, "logGroupOperation"))
        return;
    KVLogRecordMakers::queueOperationLog(currentUserId(), type, content, 2, group->ID, 0, 0);
}

void logGroupDeviceOperation(const KVGroupDevice *groupDevice, uint8_t type, uint32_t content)
{
    if (refuseNull(groupDevice, "logGroupDeviceOperation"))
        return;
    const Location loc = locationOf(groupDevice);
    KVLogRecordMakers::queueOperationLog(currentUserId(), type, content, 4, loc.group,
                                         loc.groupDevice, 0, false, loc.deviceName);
}

void logChannelOperation(const KVGroupChannel *channel, uint8_t type, uint32_t content)
{
    if (refuseNull(channel, "logChannelOperation"))
        return;
    const Location loc = locationOf(channel);
    KVLogRecordMakers::queueOperationLog(currentUserId(), type, content, 5, loc.group,
                                         loc.groupDevice, loc.channel, false, loc.deviceName,
                                         loc.channelName);
}

void logAlarm(const KVGroupChannel *channel, uint8_t code, const QDateTime &when, int state)
{
    if (refuseNull(channel, "logAlarm"))
        return;
    const Location loc = locationOf(channel);
    // Alarms go to a queue function of their own, always at channel level; the time and state are
    // handed on as given, including an invalid time or a state of -1.
    KVLogRecordMakers::queueAlarmLog(currentUserId(), code, 5, loc.group, loc.groupDevice,
                                     loc.channel, when, loc.deviceName, loc.channelName, state);
}

void logLogin() { logSystem(KVSystemLog::Login); }
void logLogout() { logSystem(KVSystemLog::Logout); }
void logLock() { logSystem(KVSystemLog::Lock); }
void logUnlock() { logSystem(KVSystemLog::Unlock); }
namespace {
// Type 1 at level 1 with all three IDs 0: the name is the only thing that identifies the device.
void logDeviceOperation(uint32_t content, const QString &name)
{
    KVLogRecordMakers::queueOperationLog(currentUserId(), 1, content, 1, 0, 0, 0, false, name);
}
} // namespace

// In these wrappers the type names the subject and the content the action: 0 added, 1 deleted, 2
// changed, 3 started, 4 stopped. logPreviewStopped(), for example, queues type 3 with content 4 at
// level 5.
void logDeviceAdded(const QString &name) { logDeviceOperation(0, name); }
void logDeviceChanged(const QString &name) { logDeviceOperation(2, name); }
// Written without a place: the device's tree rows, and the rows naming them, go with it.
void logDeviceDeleted(const QString &name) { logDeviceOperation(1, name); }
void logGroupAdded(const KVGroup *group) { logGroupOperation(group, 2, 0); }
void logGroupChanged(const KVGroup *group) { logGroupOperation(group, 2, 2); }
void logPreviewStarted(const KVGroupChannel *channel) { logChannelOperation(channel, 3, 3); }
void logPreviewStopped(const KVGroupChannel *channel) { logChannelOperation(channel, 3, 4); }
void logChannelAdded(const KVGroupChannel *channel) { logChannelOperation(channel, 7, 0); }
void logChannelChanged(const KVGroupChannel *channel) { logChannelOperation(channel, 7, 2); }
void logPlaybackStarted(const KVGroupChannel *channel) { logChannelOperation(channel, 9, 3); }
void logPlaybackStopped(const KVGroupChannel *channel) { logChannelOperation(channel, 9, 4); }
void logGroupDeviceAdded(const KVGroupDevice *gd) { logGroupDeviceOperation(gd, 12, 0); }
void logGroupDeviceChanged(const KVGroupDevice *gd) { logGroupDeviceOperation(gd, 12, 2); }

void logLogSearch()
{
    // Calls the queue directly because logUserOperation() has no parameter for the final flag,
    // which is true only here.
    KVLogRecordMakers::queueOperationLog(currentUserId(), 14, 5, 1, 0, 0, 0, true);
}

void logUserAdded() { logUserOperation(16, 0); }
void logUserChanged() { logUserOperation(16, 2); }
void logMotionAlarm(const KVGroupChannel *channel, const QDateTime &when, int state)
{
    logAlarm(channel, KVAlarmLog::Motion, when, state);
}
void logVideoLossAlarm(const KVGroupChannel *channel, const QDateTime &when, int state)
{
    logAlarm(channel, KVAlarmLog::VideoLoss, when, state);
}
void logAlarmInputAlarm(const KVGroupChannel *channel, const QDateTime &when, int state)
{
    logAlarm(channel, KVAlarmLog::AlarmInput, when, state);
}
