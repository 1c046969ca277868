#include "AppStartup.h"
#include "LocalTimeZone.h"
#include "MiniDumper.h"

int main(int argc, char *argv[])
{
    MiniDumper::install(true);
    LocalTimeZone::pin();
    AppStartup startup(argc, argv);
    return startup.run();
}
