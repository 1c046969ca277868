#include "NvrConfigPages.h"

#include "IPCamera.h"
#include "PageCatalogue.h"
#include "RemoteConfigPages.h"
#include "RemoteDeviceInfo.h"

namespace NvrConfigPages {

namespace {

// Network recorders and hybrid recorders: the devices with IP channels behind them.
bool hasIpChannels(const PageContext &context)
{
    if (!context.record)
        return false;
    const DeviceFacts facts = context.record->facts();
    return facts.frameType() == 3 || (facts.frameType() == 0 && facts.hybridKind == 1);
}

} // namespace

void registerPages(RemoteConfigPages *pages)
{
    pages->registerPage(IPCamera::CatalogueIndex, [](const PageContext &context) -> ParamDlg * {
        return hasIpChannels(context) ? new IPCamera(context.frame) : nullptr;
    });
}

} // namespace NvrConfigPages
