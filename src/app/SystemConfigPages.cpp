/*
 * Fills the given RemoteConfigPages, which must not be null. Four pages are registered by type
 * alone; AutoUpgrade goes in under its catalogue index with a factory taking frame and device from
 * the context.
 */
#include "SystemConfigPages.h"

#include "AutoUpgrade.h"
#include "FirmwareUpdatePage.h"
#include "GeneralPage.h"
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
    pages->registerPage(AutoUpgrade::CatalogueIndex, [](const PageContext &context) {
        return new AutoUpgrade(context.frame, context.device);
    });
}

} // namespace SystemConfigPages
