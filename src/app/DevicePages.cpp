#include "DevicePages.h"

#include "KVActionHooks.h"
#include "KVPageRegistry.h"
#include "Widget_ChangePwd.h"
#include "Widget_DeviceManagement.h"
#include "Widget_Wizard_ImportGroup.h"

void DevicePages::install()
{
    KVPageKind device;
    device.viewType = 6;
    device.objectName = QStringLiteral("device");
    device.textId = 1311;
    device.iconName = QStringLiteral("device");
    device.maxInstances = 1;
    device.create = [](QWidget *ownerWindow) -> QWidget * {
        auto *page = new Widget_DeviceManagement(ownerWindow);
        page->setObjectName(QStringLiteral("device"));
        return page;
    };
    KVPageRegistry::add(device);

    KVPageKind import;
    import.viewType = KVPageKind::Import;
    import.objectName = QStringLiteral("import");
    import.textId = 1308;
    import.iconName = QStringLiteral("importgroup");
    import.maxInstances = 1;
    import.create = [](QWidget *ownerWindow) -> QWidget * {
        auto *page = new Widget_Wizard_ImportGroup(ownerWindow);
        page->setObjectName(QStringLiteral("import"));
        return page;
    };
    KVPageRegistry::add(import);

    // Live view and playback ask for the change before they use a device that still has its
    // factory-default password; the outcome is reported with their texts.
    KVActionHooks::install(KVActionHooks::Device::ChangeDefaultPassword,
                           [](KVDevice *target, QWidget *) {
                               Widget_ChangePwd::changeAndStore(target, 1040, 1041, 1042);
                           });
    KVActionHooks::install(KVActionHooks::Device::ChangeDefaultPasswordToOpen,
                           [](KVDevice *target, QWidget *) {
                               Widget_ChangePwd::changeAndStore(target, 573, 574, 575);
                           });
}
