#pragma once

#include "KVAdapterRecords.h"

#include <QString>

class KVDevice;

// What the frame and the pages read of the device information block, named. Pages read
// further bytes through byte().
struct DeviceFacts
{
    int rawType = 0;            // bits 40-43 of the device-class word (6 kept)
    quint32 modelHalf = 0;      // high 32 bits of the class word
    quint32 classLow = 0;       // low 32 bits of the class word
    bool configurable = false;  // ability block, bit 0 of its first byte
    int channelCount = 0;       // 166
    int alarmInCount = 0;       // 168
    quint8 userFlag = 0;        // 173
    quint8 byte223 = 0;         // 1: no mobile-access page; network: extra-value row
    quint8 byte228 = 0;
    quint8 byte229 = 0;
    quint8 byte230 = 0;
    quint8 byte232 = 0;
    quint8 modelByte = 0;       // 234
    quint8 byte240 = 0;
    int hybridKind = 0;         // low nibble of 244
    quint8 byte286 = 0;

    // The device type as the frame and the catalogue use it: 6 counts as a DVR.
    int frameType() const { return rawType == 6 ? 0 : rawType; }
    bool makerCamera() const { return modelHalf == 0x4B560406u; }
    // NVRs, IP cameras and hybrid recorders: the pages with IP-channel variants.
    bool ipChannelVariant() const
    {
        return frameType() == 3 || frameType() == 4 || (frameType() == 0 && hybridKind == 1);
    }

    static DeviceFacts fromBlock(const KVDeviceInfo &block);
};

// The frame's copy of what the device session knows, made once when the dialog opens; the
// pages read it through their device-record pointer. The password stays in memory only.
struct RemoteDeviceInfo
{
    void *loginHandle = nullptr;
    KVDeviceInfo info = {};
    QString userName;
    QString password;
    // From the session: the camera's storage-page value (-1 unknown, 0 none), whether its
    // language list holds Simplified Chinese, and whether it takes part in automatic upgrades.
    int storagePageValue = -1;
    bool chineseLanguage = false;
    bool autoUpgrade = false;

    DeviceFacts facts() const { return DeviceFacts::fromBlock(info); }
    quint8 byte(int offset) const;

    // Fills the record from the device: the information block read now, or, when that read
    // fails, the block the session stored at login. False when neither exists.
    bool fill(KVDevice *device);
};
