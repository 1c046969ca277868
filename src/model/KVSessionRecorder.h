#pragma once

class KVDevice;

// What a device session tells the local recorder about its logins.
class KVSessionRecorder
{
public:
    virtual ~KVSessionRecorder() = default;
    // Reports the running status for every strategy channel of the device.
    virtual void reportDeviceLoggedIn(KVDevice *device) = 0;
    // Stops every strategy channel of the device, keeping its flags, and reports it failed.
    virtual void stopDeviceLoginFailed(KVDevice *device) = 0;
};
