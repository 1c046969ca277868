/*
 * Makes three process-wide preparations before AppStartup is built, then returns its result as
 * exit code.
 */
#include "AppStartup.h"
#include "LocalTimeZone.h"
#include "MiniDumper.h"
#include "StartupHeap.h"

int main(int argc, char *argv[])
{
    StartupHeap::reserve();
    MiniDumper::install(true);
    LocalTimeZone::pin();
    AppStartup startup(argc, argv);
    return startup.run();
}
