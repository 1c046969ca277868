#pragma once

class KVDevice;
class KVDeviceRight;

// One registered device of the account editor: the right being edited and its limit.
struct DeviceRightRecord
{
    KVDevice *device = nullptr;
    KVDeviceRight *edited = nullptr;
    KVDeviceRight *limit = nullptr;
};
