#include "FuzzSupport.h"
#include "KVSimFleet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = fuzz::scratch() + QStringLiteral("/fleet.json");
    if (!fuzz::writeFile(file, fuzz::bytes(data, size)))
        return 0;
    KVSimFleet *fleet = KVSimFleet::instance();
    QString error;
    fleet->loadFleetFile(file, &error);
    return 0;
}
