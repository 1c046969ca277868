/*
 * Fills the page table with the camera and hybrid recorder pages. Pages with one class for every
 * device are registered by type alone, while the alarm and log indexes get a factory that reads
 * the device's facts when the page is created. RemoteConfigSetup runs this registration last, so
 * an index also registered by an earlier group ends up with the page given here.
 */
#include "CameraConfigPages.h"

#include "AlarmBlock.h"
#include "AlarmKit.h"
#include "AlarmPage.h"
#include "AnalogCh.h"
#include "AVDPage.h"
#include "CapturePlan.h"
#include "CaptureSet.h"
#include "ChannelInfo.h"
#include "DevLog.h"
#include "GB28181.h"
#include "IEEEPage.h"
#include "ImageControl.h"
#include "IPFilter.h"
#include "LensShade.h"
#include "MvrPage.h"
#include "NetInfo3G.h"
#include "NewIPCAlarmPage.h"
#include "NewIPCDevLog.h"
#include "OSCPage.h"
#include "PEAPage.h"
#include "PlatformPage.h"
#include "RecordInfo.h"
#include "RemoteConfigPages.h"
#include "RemoteDeviceInfo.h"
#include "SnmpBase.h"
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
                            // The choice needs the device's facts, so without a record the factory
                            // returns no page. The explicit ParamDlg return type is required
                            // because the branches return different pointer types, which a lambda
                            // cannot deduce.
                            if (!context.record)
                                return nullptr;
                            if (context.record->facts().frameType() == 4)
                                return new NewIPCAlarmPage(context.frame);
                            return new AlarmPage(context.frame);
                        });
    pages->registerPage<CapturePlan>();
    // The maker's cameras and DVRs search their log by query; other devices by parameter.
    pages->registerPage(NewIPCDevLog::CatalogueIndex,
                        [](const PageContext &context) -> ParamDlg * {
                            // Unlike the alarm factory, this one also creates a page without a
                            // record: default facts then go through the same test.
                            const DeviceFacts facts = context.record ? context.record->facts()
                                                                     : DeviceFacts();
                            // Frame type 0 is enough for the query page, whoever made the device.
                            if (facts.makerCamera() || facts.frameType() == 0)
                                return new NewIPCDevLog(context.frame);
                            return new DevLog(context.frame);
                        });
    pages->registerPage<SnmpBase>();
    pages->registerPage<GB28181>();
    pages->registerPage<IEEEPage>();
    pages->registerPage<AnalogCh>();
    pages->registerPage<CaptureSet>();
    pages->registerPage<RecordInfo>();
    pages->registerPage<ChannelInfo>();
    pages->registerPage<PlatformPage>();
    pages->registerPage<MvrPage>();
    pages->registerPage<NetInfo3G>();
}

} // namespace CameraConfigPages
