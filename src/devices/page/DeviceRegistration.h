#pragma once

class KVDevice;

// The two ways the device page and the import page register devices: by hand, and from the
// LAN search (one found device with its own name, several under "address:port" names). Each
// runs its dialogs modally and hands what the operator confirmed to the devices model, which
// reports refusals itself.
class DeviceRegistration
{
public:
    // The registered device, or null when the operator cancelled or the model refused it.
    static KVDevice *addByHand(int titleId);
    static void addFound(int searchTitleId, int addTitleId);
};
