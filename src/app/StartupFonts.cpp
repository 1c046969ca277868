#include "StartupFonts.h"

#include <QFontDatabase>
#include <QThreadPool>

void StartupFonts::warmUp()
{
    // The database's functions are serialised by its own lock; the application's destructor
    // waits for the global pool, so a client that ends at once does not end under the read.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}
