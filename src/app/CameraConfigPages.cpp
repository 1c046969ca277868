#include "CameraConfigPages.h"

#include "ImageControl.h"
#include "OSCPage.h"
#include "PEAPage.h"
#include "RemoteConfigPages.h"

namespace CameraConfigPages {

void registerPages(RemoteConfigPages *pages)
{
    pages->registerPage(ImageControl::CatalogueIndex, [](const PageContext &context) {
        return new ImageControl(context.frame);
    });
    pages->registerPage(PEAPage::CatalogueIndex, [](const PageContext &context) {
        return new PEAPage(context.frame);
    });
    pages->registerPage(OSCPage::CatalogueIndex, [](const PageContext &context) {
        return new OSCPage(context.frame);
    });
}

} // namespace CameraConfigPages
