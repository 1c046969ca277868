#include "SystemConfigPages.h"

#include "GeneralPage.h"
#include "RemoteConfigPages.h"

namespace SystemConfigPages {

void registerPages(RemoteConfigPages *pages)
{
    pages->registerPage(GeneralPage::CatalogueIndex, [](const PageContext &context) {
        return new GeneralPage(context.frame);
    });
}

} // namespace SystemConfigPages
