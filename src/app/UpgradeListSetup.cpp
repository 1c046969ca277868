/*
 * Supplies sessions with the upgrade list on request: a caller that does not ask for creation gets
 * null while no list exists.
 */
#include "UpgradeListSetup.h"

#include "KVSessionServices.h"
#include "Widget_Ftp_Upgrade.h"
#include "Window_Main.h"

namespace UpgradeListSetup {

void install()
{
    KVSessionServices::setUpgradeListSource([](bool create) -> KVUpgradeList * {
        if (!create && !Widget_Ftp_Upgrade::exists())
            return nullptr;
        return Widget_Ftp_Upgrade::instance();
    });
}

void enablePopup(Window_Main *window)
{
    if (!window)
        return;
    QObject::connect(window, &Window_Main::upgradeListPopupEnabled, window,
                     [] { Widget_Ftp_Upgrade::setPopupOnAdd(true); }, Qt::UniqueConnection);
    // Called after the connection is made, so that a signal emitted during this call is received.
    window->enableUpgradeListPopup();
}

} // namespace UpgradeListSetup
