#pragma once

#include <QString>
#include <QtGlobal>

// The sizes the client supports for what a device announces of itself. A count beyond them is
// refused before anything is allocated or stored for it: a hostile or broken device must not
// make the client build a hundred thousand rows.
class KVDeviceLimits
{
public:
    // Channels of one device, the zero channel included (the fleet file's devices have at most
    // 255 and a zero channel).
    static constexpr int MaxChannels = 256;

    // 1 to MaxChannels. A count of 0 is no count: callers that ignore such a record do so first.
    static bool channelCountAccepted(qint64 count);
    // What is kept of a count already stored: at most MaxChannels.
    static int channelsKept(qint64 count);
    // Tells the operator (a toast) and the system log (a row naming the device and its count)
    // that a device was refused for the channel count it announced.
    static void refuseChannelCount(const QString &device, qint64 count);
};
