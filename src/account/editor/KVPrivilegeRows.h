#pragma once

#include "KVChannelRight.h"
#include "KVDeviceRight.h"
#include "KVUserBaseRight.h"

// The rows of the account editor's privilege list: channel rights, device rights, then the
// function rights. With two levels the device and group operations are left out and the report
// right moves up to row 14.
class KVPrivilegeRows
{
public:
    using ChannelFlag = bool KVChannelRight::*;
    using DeviceFlag = bool KVDeviceRight::*;
    using FunctionFlag = bool KVUserBaseRight::*;

    enum Kind { ChannelKind = 0, DeviceKind = 1, FunctionKind = 2 };
    enum { LiveViewRow = 0, PlaybackRow = 4, FirstDeviceRow = 8, FirstFunctionRow = 10 };

    static int count(bool twoLevels) { return twoLevels ? 15 : 17; }
    static int kind(int row);
    static int textId(int row, bool twoLevels);
    // The report right's row (the last one).
    static int reportRow(bool twoLevels) { return count(twoLevels) - 1; }

    // The member a row selects; null when the row is of another kind or out of range.
    static ChannelFlag channelFlag(int row);
    static DeviceFlag deviceFlag(int row);
    static FunctionFlag functionFlag(int row, bool twoLevels);
};
