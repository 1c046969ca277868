#include "FuzzSupport.h"
#include "KVDevice.h"
#include "KVDeviceListFile.h"

// The device list import file is the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = fuzz::scratch() + QStringLiteral("/devices.xml");
    if (!fuzz::writeFile(file, fuzz::bytes(data, size)))
        return 0;
    QList<KVDevice *> devices;
    const bool ok = KVDeviceListFile::read(file, &devices);
    // A refused file gives no device; an accepted one only whole records.
    if (!ok && !devices.isEmpty())
        std::abort();
    for (const KVDevice *d : std::as_const(devices)) {
        if (!d)
            std::abort();
    }
    qDeleteAll(devices);
    return 0;
}
