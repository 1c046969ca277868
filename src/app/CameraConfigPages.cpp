/*
 * Fills the page catalogue with the configuration pages of cameras. Most pages are registered by
 * type alone; the alarm entry has a factory instead, because one index serves two page classes and
 * the device record in the context decides between them.
 */
#include "CameraConfigPages.h"

#include "AVDPage.h"
#include "AlarmPage.h"
#include "AlarmBlock.h"
#include "AlarmKit.h"
#include "IPFilter.h"
#include "CapturePlan.h"
#include "ImageControl.h"
#include "LensShade.h"
#include "NewIPCAlarmPage.h"
#include "OSCPage.h"
#include "PEAPage.h"
#include "RemoteConfigPages.h"
#include "RemoteDeviceInfo.h"
#include "VideoRoi.h"
#include "VoiceControl.h"

namespace CameraConfigPages {

void registerPages(RemoteConfigPages *pages)
{
    pages->registerPage<ImageControl>();
    pages->registerPage<PEAPage>();
    pages->registerPage<OSCPage>();
    pages->registerPage<VideoRoi>();
    pages->registerPage<IPFilter>();
    pages->registerPage<VoiceControl>();
    pages->registerPage<LensShade>();
    pages->registerPage<AVDPage>();
    pages->registerPage<AlarmBlock>();
    // The catalogue keeps this page's button hidden.
    pages->registerPage<AlarmKit>();
    // Index 16 is the IP camera's alarm page; recorders keep their sensor alarm page there.
    pages->registerPage(NewIPCAlarmPage::CatalogueIndex,
                        [](const PageContext &context) -> ParamDlg * {
                            // Without a record the frame type is unknown, so neither page can be
                            // chosen and the factory gives null.
                            if (!context.record)
                                return nullptr;
                            // Only frame type 4 gets the IP camera page; a type of 3, say, falls
                            // through to AlarmPage.
                            if (context.record->facts().frameType() == 4)
                                return new NewIPCAlarmPage(context.frame);
                            return new AlarmPage(context.frame);
                        });
    pages->registerPage<CapturePlan>();
}

} // namespace CameraConfigPages
