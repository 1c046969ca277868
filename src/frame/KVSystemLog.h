#pragma once

#include "KVLogStruct.h"

#include <cstdint>

// A row of TSystemLog: logins, logouts, locking and unlocking, and the events an operator must
// be able to find afterwards (refused logins, devices refusing the client, a full disk, devices
// the client refuses). The comment names the account, device or folder concerned; never a
// password.
class KVSystemLog : public KVLogStruct
{
    Q_OBJECT

public:
    enum Code {
        Login = 1,
        Logout = 2,
        Lock = 3,
        Unlock = 4,
        AllTypes = 5,
        LoginFailed = 6,
        DeviceLoginFailed = 7,
        DiskSpaceLow = 8,
        DeviceRefused = 9,
        RetentionSkipped = 10, // the clock stood far past the trusted time: purged by that only
        LocalRecordingResumed = 16, // a save drive can be used again after none could
        SaveDriveRefused = 17 // a save drive refused a recording's write (read-only, full, ...)
    };

    explicit KVSystemLog(uint8_t code);
    explicit KVSystemLog(QObject *parent = nullptr);

    QSqlError write() override;

    qint64 m_nUserID = 0;
    uint32_t m_nContent = 0;
    uint8_t m_nLogType = 0;
};
