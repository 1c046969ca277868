#include "GeneralConfigPages.h"

#include "CloudStorage_And_EmailPage.h"
#include "DDNSPage.h"
#include "Email_And_EmailSchedulePage.h"
#include "FTPPage.h"
#include "HDDPage.h"
#include "MobilePage.h"
#include "PIZPage.h"
#include "RTSPPage.h"
#include "RemoteConfigPages.h"
#include "SystemID.h"

namespace GeneralConfigPages {

void registerPages(RemoteConfigPages *pages)
{
    pages->registerPage(Email_And_EmailSchedulePage::CatalogueIndex,
                        [](const PageContext &context) {
                            return new Email_And_EmailSchedulePage(context.frame);
                        });
    pages->registerPage(DDNSPage::CatalogueIndex, [](const PageContext &context) {
        return new DDNSPage(context.frame);
    });
    pages->registerPage(FTPPage::CatalogueIndex, [](const PageContext &context) {
        return new FTPPage(context.frame);
    });
    pages->registerPage(CloudStorage_And_EmailPage::CatalogueIndex,
                        [](const PageContext &context) {
                            return new CloudStorage_And_EmailPage(context.frame);
                        });
    pages->registerPage(MobilePage::CatalogueIndex, [](const PageContext &context) {
        return new MobilePage(context.frame);
    });
    pages->registerPage(RTSPPage::CatalogueIndex, [](const PageContext &context) {
        return new RTSPPage(context.frame);
    });
    pages->registerPage(SystemID::CatalogueIndex, [](const PageContext &context) {
        return new SystemID(context.frame);
    });
    pages->registerPage(HDDPage::CatalogueIndex, [](const PageContext &context) {
        return new HDDPage(context.frame);
    });
    pages->registerPage(PIZPage::CatalogueIndex, [](const PageContext &context) {
        return new PIZPage(context.frame);
    });
}

} // namespace GeneralConfigPages
