#pragma once

#include <QString>

class KVConfig;
class QWidget;
class UsersPageHooks;
struct RemoteDeviceInfo;

// The Users page's checks before its Save: the rule (UsersSaveGuard) fed from the page's
// fields and the device record, its question asked, and what the answer does to the fields.
class RemoteSetUsersCheck
{
public:
    struct Frame
    {
        int deviceType = 0;
        const RemoteDeviceInfo *record = nullptr;
        const KVConfig *config = nullptr;
        // The window the question is asked over.
        QWidget *asker = nullptr;
    };

    // True cancels the Save. *status: what the status line says then (empty clears it).
    static bool cancels(UsersPageHooks *users, const Frame &frame, QString *status);
};
