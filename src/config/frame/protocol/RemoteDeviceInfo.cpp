/*
 * Turns a device's information block into named facts and fills the frame's record of a device
 * session. fill() obtains the block and the session values, while fromBlock() and byte() read
 * single bytes through one bounds-checked helper.
 */
#include "RemoteDeviceInfo.h"

#include "VexaLog.h"

#include "KVDevice.h"

#include <QDebug>

#include <cstring>

namespace {

quint8 at(const KVDeviceInfo &block, int offset)
{
    // Offsets outside the structure read as 0, the same as a byte the device left at zero.
    if (offset < 0 || offset >= int(sizeof(KVDeviceInfo)))
        return 0;
    return reinterpret_cast<const quint8 *>(&block)[offset];
}

bool isBlank(const KVDeviceInfo &block)
{
    static const KVDeviceInfo zero = {};
    return std::memcmp(&block, &zero, sizeof(KVDeviceInfo)) == 0;
}

} // namespace

DeviceFacts DeviceFacts::fromBlock(const KVDeviceInfo &block)
{
    DeviceFacts f;
    // Four bits from bit 40 up: a class word of 0x4B56030000000000 gives type 3.
    f.rawType = int((block.classWord >> 40) & 0xF);
    f.modelHalf = quint32(block.classWord >> 32);
    f.classLow = quint32(block.classWord & 0xFFFFFFFFu);
    f.configurable = (at(block, 120) & 0x01) != 0;
    f.channelCount = at(block, 166);
    f.alarmInCount = at(block, 168);
    f.userFlag = at(block, 173);
    f.byte223 = at(block, 223);
    f.byte228 = at(block, 228);
    f.byte229 = at(block, 229);
    f.byte230 = at(block, 230);
    f.byte232 = at(block, 232);
    f.modelByte = at(block, 234);
    f.byte240 = at(block, 240);
    f.hybridKind = at(block, 244) & 0x0F;
    f.byte286 = at(block, 286);
    return f;
}

quint8 RemoteDeviceInfo::byte(int offset) const
{
    return at(info, offset);
}

bool RemoteDeviceInfo::fill(KVDevice *device)
{
    if (!device)
        return false;
    loginHandle = device->handle();
    KVDeviceInfo block = {};
    const int result = device->readDeviceInfo(loginHandle, &block);
    if (result == 0) {
        info = block;
    } else {
        qCDebug(lcConfig) << "remote configuration: device information not read, result" << result
                 << "- using the block stored at login";
        // The stored block replaces info before the blank test, so after a false return
        // loginHandle and info have changed while the fields below keep their earlier values.
        info = device->deviceInfo();
        if (isBlank(info))
            return false;
    }
    userName = device->User;
    password = device->Password;
    storagePageValue = device->storagePageFlag();
    chineseLanguage = device->hasChineseLanguage();
    autoUpgrade = device->takesPartInUpgrade();
    return true;
}
