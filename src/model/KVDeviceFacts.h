#pragma once

#include <QByteArray>
#include <QString>

class KVDevice;

// What the group tree reads of a registered device, in one place.
namespace KVDeviceFacts {
qint64 id(const KVDevice *device);
QString name(const KVDevice *device);
QString address(const KVDevice *device);
quint16 port(const KVDevice *device);
bool isVirtual(const KVDevice *device);
quint32 channelNum(const KVDevice *device);
int status(const KVDevice *device);
void setStatus(KVDevice *device, int status);
void *handle(const KVDevice *device);
int kind(const KVDevice *device);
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
