#include "CameraConfigPages.h"

#include "CapturePlan.h"
#include "ImageControl.h"
#include "OSCPage.h"
#include "PEAPage.h"
#include "RemoteConfigPages.h"

namespace CameraConfigPages {

void registerPages(RemoteConfigPages *pages)
{
    pages->registerPage<ImageControl>();
    pages->registerPage<PEAPage>();
    pages->registerPage<OSCPage>();
    pages->registerPage<CapturePlan>();
}

} // namespace CameraConfigPages
