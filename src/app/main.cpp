#include "AppStartup.h"
#include "MiniDumper.h"

int main(int argc, char *argv[])
{
    MiniDumper::install(true);
    AppStartup startup(argc, argv);
    return startup.run();
}
