/*
 * Turns one raw LAN search result into the strings and numbers the dialogs keep, passing each
 * fixed-width text through one helper that stops at the end of its array.
 */
#include "FoundDeviceInfo.h"

#include "KVAdapterRecords.h"

namespace {
template <size_t N>
QString fieldText(const char (&field)[N])
{
    // The count is bounded by the array, so a text that fills all N bytes without a zero is read
    // whole and no further.
    return QString::fromUtf8(field, int(qstrnlen(field, N)));
}
} // namespace

FoundDeviceInfo FoundDeviceInfo::fromResult(const LanSearchResult &r)
{
    FoundDeviceInfo info;
    info.mac = fieldText(r.mac);
    info.version = fieldText(r.firmware);
    info.ip = fieldText(r.ip);
    info.port = r.mediaPort;
    info.channelCount = r.channelCount;
    info.typeName = fieldText(r.typeName);
    info.deviceName = fieldText(r.deviceName);
    info.netMask = fieldText(r.mask);
    info.webPort = QString::number(r.webPort);
    info.gateway = fieldText(r.gateway);
    info.extraAddress1 = fieldText(r.extra1);
    info.extraAddress2 = fieldText(r.extra2);
    info.addressMode = r.addressMode;
    info.passThrough1 = r.passThrough1;
    info.passThrough2 = r.passThrough2;
    info.p2pId = fieldText(r.p2pId);
    return info;
}
