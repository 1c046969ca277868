/*
 * Registers the recorder pages and picks, for one catalogue index, between the class for
 * IP-channel devices and the older recorder class. The choice is made inside each factory from the
 * context's record, so one registration serves different devices. RemoteConfigSetup has already
 * registered live, schedule and stream pages by then, and a later registration for the same index
 * replaces the earlier one.
 */
#include "NvrConfigPages.h"

#include "IPCamera.h"
#include "LivePage.h"
#include "MainStreamPage.h"
#include "NewNVRLivePage.h"
#include "NewDVRSchedulePage.h"
#include "NewNVRSchedulePage.h"
#include "NvrStreamPage.h"
#include "PageCatalogue.h"
#include "RemoteConfigPages.h"
#include "RemoteDeviceInfo.h"
#include "RemoteSetWidget.h"
#include "SchedulePage.h"
#include "SubStreamPage.h"
#include "VideoStreamSet.h"
#include "ZeroChannelPage.h"

namespace NvrConfigPages {

namespace {

// Network recorders and hybrid recorders: the devices with IP channels behind them.
bool hasIpChannels(const PageContext &context)
{
    // Frame type 3 qualifies alone, but frame type 0 needs hybridKind 1 as well; a missing record
    // counts as no IP channels.
    if (!context.record)
        return false;
    const DeviceFacts facts = context.record->facts();
    return facts.frameType() == 3 || (facts.frameType() == 0 && facts.hybridKind == 1);
}

// Shares its rule with recorderClass in RemoteConfigSetup, which tests the opposite, so both
// setups divide devices the same way. It is also false without a record, so callers must check the
// record again before falling back to the recorder page.
bool ipChannelVariant(const PageContext &context)
{
    return context.record && PageCatalogue::usesIpChannelVariant(context.record->facts());
}

} // namespace

void registerPages(RemoteConfigPages *pages)
{
    pages->registerPage(NewNVRLivePage::CatalogueIndex,
                        [](const PageContext &context) -> ParamDlg * {
                            if (ipChannelVariant(context))
                                return new NewNVRLivePage(context.frame);
                            return context.record ? new LivePage(context.frame) : nullptr;
                        });
    pages->registerPage<ZeroChannelPage>();
    // The cast gives null when the frame is not a RemoteSetWidget, and the constructor then
    // receives that null.
    pages->registerPage(VideoStreamSet::CatalogueIndex, [](const PageContext &context) {
        return new VideoStreamSet(qobject_cast<RemoteSetWidget *>(context.frame));
    });
    pages->registerPage(IPCamera::CatalogueIndex, [](const PageContext &context) -> ParamDlg * {
        return hasIpChannels(context) ? new IPCamera(context.frame) : nullptr;
    });
    // Main and sub streams share NvrStreamPage and differ by the stream kind; the recorder
    // fallback has a separate class for each.
    pages->registerPage(NvrStreamPage::catalogueIndexOf(StreamTables::Main),
                        [](const PageContext &context) -> ParamDlg * {
                            if (ipChannelVariant(context))
                                return new NvrStreamPage(StreamTables::Main, context.frame);
                            return context.record ? new MainStreamPage(context.frame) : nullptr;
                        });
    pages->registerPage(NvrStreamPage::catalogueIndexOf(StreamTables::Sub),
                        [](const PageContext &context) -> ParamDlg * {
                            if (ipChannelVariant(context))
                                return new NvrStreamPage(StreamTables::Sub, context.frame);
                            return context.record ? new SubStreamPage(context.frame) : nullptr;
                        });
    // The mobile stream has no older recorder class to fall back on, so this page is created
    // whatever the record says.
    pages->registerPage(NvrStreamPage::catalogueIndexOf(StreamTables::Mobile),
                        [](const PageContext &context) -> ParamDlg * {
                            return new NvrStreamPage(StreamTables::Mobile, context.frame);
                        });
    // Network recorders, model-byte-2 devices and the maker's cameras keep their record
    // schedule as a week map; the other recorders keep the older hour rows.
    pages->registerPage(NewNVRSchedulePage::CatalogueIndex,
                        [](const PageContext &context) -> ParamDlg * {
                            if (!context.record)
                                return nullptr;
                            const DeviceFacts facts = context.record->facts();
                            if (!NewNVRSchedulePage::servesRecordSchedule(facts))
                                return new SchedulePage(context.frame);
                            // RecordMode selects the record schedule. The model byte is passed as
                            // 0 here, while the e-mail page's factory in GeneralConfigPages
                            // forwards the one it receives.
                            return new NewNVRSchedulePage(context.frame,
                                                          NewNVRSchedulePage::RecordMode,
                                                          facts.alarmInCount, context.record,
                                                          0);
                        });
    pages->registerPage<NewDVRSchedulePage>();
}

} // namespace NvrConfigPages
