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
    pages->registerPage(GeneralPage::CatalogueIndex, [](const PageContext &context) {
        return new GeneralPage(context.frame);
    });
    pages->registerPage(UsersPage::CatalogueIndex, [](const PageContext &context) {
        return new UsersPage(context.frame);
    });
    pages->registerPage(FirmwareUpdatePage::CatalogueIndex, [](const PageContext &context) {
        return new FirmwareUpdatePage(context.frame);
    });
    pages->registerPage(MaintainPage::CatalogueIndex, [](const PageContext &context) {
        return new MaintainPage(context.frame);
    });
    pages->registerPage(AutoUpgrade::CatalogueIndex, [](const PageContext &context) {
        return new AutoUpgrade(context.frame, context.device);
    });
}

} // namespace SystemConfigPages
