#pragma once

class KVDevice;

// The application-wide list of devices offering a firmware upgrade from their FTP server.
class KVUpgradeList
{
public:
    virtual ~KVUpgradeList() = default;
    // Adds a row unless the device is listed; pops the list up when it is set to.
    virtual void addDevice(KVDevice *device) = 0;
    virtual void startUpgrade() = 0;
    // With remove set drops the row (and hides an empty list); otherwise shows the state.
    virtual void updateDevice(KVDevice *device, int state, int percent, bool remove) = 0;
};
