#pragma once

#include <QtGlobal>

#include <cstddef>

// One user account of a device (parameter 505) as far as the default password change writes
// it; every other byte goes back to the device as it was read.
struct DeviceUserRecord
{
    enum { Size = 272, HeaderSize = 48, PasswordWidth = 8, TextBytes = 7 };

    quint8 head[8];
    char password[8];              // 8: single-byte text, zero-terminated when shorter
    char confirm[8];               // 16: the same form
    quint8 middle[10];
    quint8 passwordInUse;          // 34: 1 = the account uses a password
    quint8 rest[237];
};
static_assert(sizeof(DeviceUserRecord) == DeviceUserRecord::Size, "DeviceUserRecord");
static_assert(offsetof(DeviceUserRecord, password) == 8, "DeviceUserRecord");
static_assert(offsetof(DeviceUserRecord, confirm) == 16, "DeviceUserRecord");
static_assert(offsetof(DeviceUserRecord, passwordInUse) == 34, "DeviceUserRecord");
