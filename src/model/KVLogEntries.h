#pragma once

#include <QDateTime>

#include <cstdint>

class KVGroup;
class KVGroupChannel;
class KVGroupDevice;

// One function per event that leaves a trace in a log. Each stamps the record with the
// logged-in user and the current local time, takes the location from the group tree object it
// is given, and queues the record for the log writer; nothing waits for the database.

// Level makers.
void logSystem(uint8_t code);
void logUserOperation(uint8_t type, uint32_t content);
void logGroupOperation(const KVGroup *group, uint8_t type, uint32_t content);
void logGroupDeviceOperation(const KVGroupDevice *groupDevice, uint8_t type, uint32_t content);
void logChannelOperation(const KVGroupChannel *channel, uint8_t type, uint32_t content);
// An alarm row takes the alarm's own time when one is given.
// The state is KVAlarmLog::Started or Ended when the alarm told it.
void logAlarm(const KVGroupChannel *channel, uint8_t code, const QDateTime &when = QDateTime(),
              int state = -1);

// Event makers.
void logLogin();
void logLogout();
void logLock();
void logUnlock();
// A device row belongs to no place of the tree (a new device is in no group yet): it names the
// device itself.
void logDeviceAdded(const QString &name);
void logDeviceChanged(const QString &name);
void logDeviceDeleted(const QString &name);
void logGroupAdded(const KVGroup *group);
void logGroupChanged(const KVGroup *group);
void logPreviewStarted(const KVGroupChannel *channel);
void logPreviewStopped(const KVGroupChannel *channel);
void logChannelAdded(const KVGroupChannel *channel);
void logChannelChanged(const KVGroupChannel *channel);
void logPlaybackStarted(const KVGroupChannel *channel);
void logPlaybackStopped(const KVGroupChannel *channel);
void logGroupDeviceAdded(const KVGroupDevice *groupDevice);
void logGroupDeviceChanged(const KVGroupDevice *groupDevice);
void logLogSearch();
void logUserAdded();
void logUserChanged();
void logMotionAlarm(const KVGroupChannel *channel, const QDateTime &when = QDateTime(),
                    int state = -1);
void logVideoLossAlarm(const KVGroupChannel *channel, const QDateTime &when = QDateTime(),
                       int state = -1);
// An alarm input's row names the channel the input is tied to (the input's own number).
void logAlarmInputAlarm(const KVGroupChannel *channel, const QDateTime &when = QDateTime(),
                        int state = -1);

// The same events under the names the shared services use.
inline void logDeviceModified(const QString &name) { logDeviceChanged(name); }
inline void logGroupModified(const KVGroup *group) { logGroupChanged(group); }
inline void logGroupDeviceModified(const KVGroupDevice *gd) { logGroupDeviceChanged(gd); }
inline void logChannelModified(const KVGroupChannel *channel) { logChannelChanged(channel); }
inline void logUserModified() { logUserChanged(); }
