#include "SystemConfigPages.h"

#include "RemoteConfigPages.h"

namespace SystemConfigPages {

void registerPages(RemoteConfigPages *pages)
{
    // Each page of the library adds its registerPage call here as it lands.
    Q_UNUSED(pages)
}

} // namespace SystemConfigPages
