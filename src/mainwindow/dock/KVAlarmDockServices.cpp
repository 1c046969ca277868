/*
 * Keeps one set of functions for the process, empty at first; install replaces it whole, and reset
 * empties it again.
 */
#include "KVAlarmDockServices.h"

namespace {
KVAlarmDockServices &services()
{
    static KVAlarmDockServices s;
    return s;
}
} // namespace

void KVAlarmDockServices::install(const KVAlarmDockServices &installed)
{
    services() = installed;
}

const KVAlarmDockServices &KVAlarmDockServices::get()
{
    return services();
}

void KVAlarmDockServices::reset()
{
    services() = KVAlarmDockServices();
}
