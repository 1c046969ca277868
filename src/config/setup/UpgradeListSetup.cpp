#include "UpgradeListSetup.h"

#include "KVActionHooks.h"
#include "KVSessionServices.h"
#include "Widget_Ftp_Upgrade.h"

namespace UpgradeListSetup {

void install()
{
    KVSessionServices::setUpgradeListSource([](bool create) -> KVUpgradeList * {
        if (!create && !Widget_Ftp_Upgrade::exists())
            return nullptr;
        return Widget_Ftp_Upgrade::instance();
    });
    // The main window switches the list's pop-up on once it shows.
    KVActionHooks::install(KVActionHooks::Window::EnableUpgradePopup,
                           [](QWidget *) { Widget_Ftp_Upgrade::setPopupOnAdd(true); });
}

} // namespace UpgradeListSetup
