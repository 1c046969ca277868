/*
 * Has the fleet reader parse the input from a scratch file; result and error are ignored, so a
 * crash is what fails.
 */
#include "FuzzSupport.h"
#include "KVSimFleetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = fuzz::scratch() + QStringLiteral("/fleet.json");
    if (!fuzz::writeFile(file, fuzz::bytes(data, size)))
        return 0;
    KVSimFleetFile fleet;
    QString error;
    fleet.read(file, &error);
    return 0;
}
