#include "RemoteConfigSetup.h"

#include "KVActionHooks.h"
#include "LivePage.h"
#include "CameraConfigPages.h"
#include "GeneralConfigPages.h"
#include "MainStreamPage.h"
#include "NetworkPage.h"
#include "NvrConfigPages.h"
#include "PageCatalogue.h"
#include "PrivacyZonePage.h"
#include "RecParaPage.h"
#include "RemoteConfigPages.h"
#include "RemoteDeviceInfo.h"
#include "SchedulePage.h"
#include "SubStreamPage.h"
#include "SystemConfigPages.h"

#include <QPointer>

namespace RemoteConfigSetup {

namespace {

// Indexes 0, 5 and 8 open the recorder class unless the device takes the IP-channel class
// (network recorders, cameras, hybrid recorders), which is not part of the client yet.
bool recorderClass(const PageContext &context)
{
    return context.record && !PageCatalogue::usesIpChannelVariant(context.record->facts());
}

// The schedule of network recorders, of devices with model byte 2 and of the maker's own
// cameras is the NVR schedule page, not this one.
bool recorderSchedule(const PageContext &context)
{
    if (!context.record)
        return false;
    const DeviceFacts facts = context.record->facts();
    return facts.frameType() != 3 && facts.modelByte != 2 && !facts.makerCamera();
}

} // namespace

void registerPages(RemoteConfigPages *pages)
{
    if (!pages)
        return;
    pages->registerPage(LivePage::CatalogueIndex, [](const PageContext &context) -> ParamDlg * {
        return recorderClass(context) ? new LivePage(context.frame) : nullptr;
    });
    pages->registerPage<RecParaPage>();
    pages->registerPage<PrivacyZonePage>();
    pages->registerPage(SchedulePage::CatalogueIndex,
                        [](const PageContext &context) -> ParamDlg * {
                            return recorderSchedule(context) ? new SchedulePage(context.frame)
                                                             : nullptr;
                        });
    pages->registerPage(MainStreamPage::CatalogueIndex,
                        [](const PageContext &context) -> ParamDlg * {
                            return recorderClass(context) ? new MainStreamPage(context.frame)
                                                          : nullptr;
                        });
    pages->registerPage(SubStreamPage::CatalogueIndex,
                        [](const PageContext &context) -> ParamDlg * {
                            return recorderClass(context) ? new SubStreamPage(context.frame)
                                                          : nullptr;
                        });
    pages->registerPage<NetworkPage>();
    GeneralConfigPages::registerPages(pages);
    // Later registrations replace earlier ones for the same index.
    NvrConfigPages::registerPages(pages);
    SystemConfigPages::registerPages(pages);
    CameraConfigPages::registerPages(pages);
}

void installOpener(RemoteConfigPages *pages)
{
    QPointer<RemoteConfigPages> guard(pages);
    KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig,
                           [guard](KVDevice *device, QWidget *parent) {
                               if (guard)
                                   guard->open(device, parent);
                           });
}

} // namespace RemoteConfigSetup
