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
    pages->registerPage<Email_And_EmailSchedulePage>();
    pages->registerPage<DDNSPage>();
    pages->registerPage<FTPPage>();
    pages->registerPage<CloudStorage_And_EmailPage>();
    pages->registerPage<MobilePage>();
    pages->registerPage<RTSPPage>();
    pages->registerPage<SystemID>();
    pages->registerPage<HDDPage>();
    pages->registerPage<PIZPage>();
}

} // namespace GeneralConfigPages
