#pragma once

// A client-side device record for a device of the simulated fleet, with the fleet's one
// account, ready to log in.

#include "KVDevice.h"
#include "KVSimDevice.h"

namespace BenchDevice {

inline void fillFrom(KVDevice &device, const KVSimDevice &sim, int channels)
{
    device.Name = sim.name;
    device.Address = sim.address;
    device.Port = sim.port;
    device.User = QStringLiteral("admin");
    device.Password = QStringLiteral("admin123");
    device.ChannelNum = channels;
}

} // namespace BenchDevice
