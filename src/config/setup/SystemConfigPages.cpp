/*
 * Registers the system section's pages, each with one class for every device, so no factory here
 * inspects the record.
 */
#include "SystemConfigPages.h"

#include "AutoUpgrade.h"
#include "EventsPage.h"
#include "FirmwareUpdatePage.h"
#include "GeneralPage.h"
#include "InFoPage.h"
#include "LoadDefaultPage.h"
#include "MaintainPage.h"
#include "RemoteConfigPages.h"
#include "UsersPage.h"

namespace SystemConfigPages {

void registerPages(RemoteConfigPages *pages)
{
    pages->registerPage<GeneralPage>();
    pages->registerPage<UsersPage>();
    pages->registerPage<FirmwareUpdatePage>();
    pages->registerPage<MaintainPage>();
    pages->registerPage<InFoPage>();
    pages->registerPage<LoadDefaultPage>();
    pages->registerPage<EventsPage>();
    // Needs a factory because the constructor takes the device as well as the frame.
    pages->registerPage(AutoUpgrade::CatalogueIndex, [](const PageContext &context) {
        return new AutoUpgrade(context.frame, context.device);
    });
}

} // namespace SystemConfigPages
