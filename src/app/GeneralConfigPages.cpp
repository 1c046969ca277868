/*
 * Fills the page catalogue with the general configuration pages. All but the alarm page are
 * registered by type alone; that one has a factory, so that the device record is looked at per
 * call and not at registration.
 */
#include "GeneralConfigPages.h"

#include "AlarmPage.h"
#include "CloudStorage_And_EmailPage.h"
#include "DDNSPage.h"
#include "Email_And_EmailSchedulePage.h"
#include "FTPPage.h"
#include "HDDPage.h"
#include "MobilePage.h"
#include "MotionPage.h"
#include "PIZPage.h"
#include "RTSPPage.h"
#include "RemoteConfigPages.h"
#include "RemoteDeviceInfo.h"
#include "SystemID.h"

namespace GeneralConfigPages {

void registerPages(RemoteConfigPages *pages)
{
    pages->registerPage<Email_And_EmailSchedulePage>();
    pages->registerPage<DDNSPage>();
    pages->registerPage<FTPPage>();
    pages->registerPage<CloudStorage_And_EmailPage>();
    pages->registerPage<MobilePage>();
    pages->registerPage<RTSPPage>();
    pages->registerPage<SystemID>();
    pages->registerPage<HDDPage>();
    pages->registerPage<PIZPage>();
    pages->registerPage<MotionPage>();
    // IP cameras take their own alarm page, which is not part of the client yet.
    pages->registerPage(AlarmPage::CatalogueIndex, [](const PageContext &context) -> ParamDlg * {
        // The record is tested first because the frame type is read through it. Null means no
        // page, both for a missing record and for frame type 4.
        if (!context.record || context.record->facts().frameType() == 4)
            return nullptr;
        return new AlarmPage(context.frame);
    });
}

} // namespace GeneralConfigPages
