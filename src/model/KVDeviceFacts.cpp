/*
 * Answers questions about a device through its public accessors and keeps no state of its own.
 * Blocks are handed out as byte arrays holding their own copy, and the functions that can fail
 * return a bool and write their out-parameters only on success. Just the fresh block read accepts
 * a null device.
 */
#include "KVDeviceFacts.h"

#include "KVDevice.h"
#include "KVVirtualChannel.h"

namespace KVDeviceFacts {

// A device object claims a zero channel until its first login says otherwise, so a device
// placed while offline gets channel 200 as its last channel; the login reconciles it.
bool hasZeroChannel(const KVDevice *device)
{
    return device->hasZeroChannel();
}

QByteArray abilityBlock(const KVDevice *device)
{
    return QByteArray(reinterpret_cast<const char *>(device->abilityBlock()),
                      KVDevice::AbilityBlockSize);
}

QByteArray deviceInfo(const KVDevice *device)
{
    const KVDeviceInfo &info = device->deviceInfo();
    return QByteArray(reinterpret_cast<const char *>(&info), int(sizeof(KVDeviceInfo)));
}

bool readDeviceInfo(KVDevice *device, QByteArray *block)
{
    KVDeviceInfo info {};
    if (!device || device->readDeviceInfo(device->handle(), &info) != 0)
        return false;
    *block = QByteArray(reinterpret_cast<const char *>(&info), int(sizeof(KVDeviceInfo)));
    return true;
}

bool channelState(const KVDevice *device, int no, int *state)
{
    if (!device->hasChannelStatus())
        return false;
    const int s = device->channelState(no);
    // A negative state alone is no refusal. With 4 records, a -1 for number 4 gives false, while a
    // -1 for number 3 is passed on with true.
    if (s < 0 && (no < 0 || no >= device->channelStatus().size()))
        return false;
    *state = s;
    return true;
}

bool virtualChannelSource(const KVDevice *virtualDevice, quint64 virtualChId, KVDevice **real,
                          quint16 *no)
{
    KVVirtualChannel *vc = virtualDevice->virtualChannelById(qint64(virtualChId));
    if (!vc)
        return false;
    *real = vc->realDevice();
    *no = quint16(vc->ChannelNo);
    return true;
}

void clearAlarmSoundKinds(KVDevice *device, int channelNo)
{
    // Numbers outside 0 to 63 have no entry and are ignored.
    if (channelNo >= 0 && channelNo < KVDevice::AlarmSoundEntries)
        device->clearAlarmSoundKinds(channelNo);
}

}
