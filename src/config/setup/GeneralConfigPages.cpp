#include "GeneralConfigPages.h"

#include "CloudStorage_And_EmailPage.h"
#include "DDNSPage.h"
#include "Email_And_EmailSchedulePage.h"
#include "FTPPage.h"
#include "HDDPage.h"
#include "MobilePage.h"
#include "MotionPage.h"
#include "NewNVRSchedulePage.h"
#include "PIZPage.h"
#include "RTSPPage.h"
#include "RemoteConfigPages.h"
#include "RemoteDeviceInfo.h"
#include "SystemID.h"

#include <QPushButton>

namespace GeneralConfigPages {

void registerPages(RemoteConfigPages *pages)
{
    pages->registerPage<Email_And_EmailSchedulePage>();
    // The e-mail page of network recorders and model-byte-2 devices switches to the NVR
    // schedule page in e-mail mode.
    Email_And_EmailSchedulePage::setNvrScheduleFactory(
        [](QWidget *parent, int mode, int alarmInputs, const RemoteDeviceInfo *record,
           quint8 modelByte) {
            auto *page = new NewNVRSchedulePage(parent, mode, alarmInputs, record, modelByte);
            return Email_And_EmailSchedulePage::ScheduleChild{page, page->returnButton()};
        });
    pages->registerPage<DDNSPage>();
    pages->registerPage<FTPPage>();
    pages->registerPage<CloudStorage_And_EmailPage>();
    pages->registerPage<MobilePage>();
    pages->registerPage<RTSPPage>();
    pages->registerPage<SystemID>();
    pages->registerPage<HDDPage>();
    pages->registerPage<PIZPage>();
    pages->registerPage<MotionPage>();
    // The sensor alarm page shares index 16 with the IP camera's alarm page: the camera
    // registrations choose between the two.
}

} // namespace GeneralConfigPages
