#pragma once

#include <QByteArray>

class KVDevice;

// What the group tree reads of a registered device beyond its plain fields: the blocks as bytes
// and the answers that need more than one of the device's members.
namespace KVDeviceFacts {
bool hasZeroChannel(const KVDevice *device);
// The 40-byte ability block and the stored 424-byte device information block.
QByteArray abilityBlock(const KVDevice *device);
QByteArray deviceInfo(const KVDevice *device);
// Reads a fresh device information block; false when the device does not answer.
bool readDeviceInfo(KVDevice *device, QByteArray *block);
// The state byte of a channel's status record; false when the device keeps none for it.
bool channelState(const KVDevice *device, int no, int *state);
// The real device and its channel number behind a virtual channel of a virtual device.
bool virtualChannelSource(const KVDevice *virtualDevice, quint64 virtualChId, KVDevice **real,
                          quint16 *no);
void clearAlarmSoundKinds(KVDevice *device, int channelNo);
}
