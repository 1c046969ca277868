#pragma once

#include "KVAdapterRecords.h"

#include <QString>

struct FoundDeviceInfo;

// The checks and the request record of a found device's network change, without a form.
class KVNetworkChange
{
public:
    // Four numbers 0-255 with any leading zeros, separated by dots; the whole text.
    static bool isAddress(const QString &text);
    // The bytes the request holds of the user name and the password.
    static constexpr int UserBytes = int(sizeof(DeviceNetworkInfo::user));
    static constexpr int PasswordBytes = int(sizeof(DeviceNetworkInfo::password));

    // A port text the change accepts: a number 0-65535 as typed, whole digits only.
    static bool isPort(const QString &text);
    // The dotted text as four bytes, first number first; missing or bad parts give 0.
    static void addressBytes(const QString &text, quint8 out[4]);
    // The request for the adapter: the record's new settings, the address it had before.
    static DeviceNetworkInfo request(const FoundDeviceInfo &record, const QString &oldIp);
};
