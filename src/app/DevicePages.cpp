#include "DevicePages.h"

#include "KVActionHooks.h"
#include "KVPageRegistry.h"
#include "Widget_ChangePwd.h"
#include "Widget_DeviceManagement.h"
#include "Widget_Wizard.h"
#include "Widget_Wizard_ImportGroup.h"

#include <QTimer>

void DevicePages::install(const std::function<int(Dialog_Base &)> &runModal)
{
    KVPageKind device;
    device.viewType = 6;
    device.objectName = QStringLiteral("device");
    device.textId = 1311;
    device.iconName = QStringLiteral("device");
    device.maxInstances = 1;
    device.create = [](QWidget *parent) -> QWidget * {
        auto *page = new Widget_DeviceManagement(parent);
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
    import.create = [](QWidget *parent) -> QWidget * {
        auto *page = new Widget_Wizard_ImportGroup(parent);
        page->setObjectName(QStringLiteral("import"));
        return page;
    };
    KVPageRegistry::add(import);

    // Live view and playback ask for the change before they use a device that still has its
    // factory-default password; the outcome is reported with their texts.
    // One opener for the main menu's wizard action and the super user's first login.
    // The wizard itself stays beside the client or waits for it, by edition.
    for (auto action : {KVActionHooks::Window::OpenWizard,
                        KVActionHooks::Window::OpenWizardModeless}) {
        KVActionHooks::install(action, [runModal](QWidget *) { Widget_Wizard::open(runModal); });
    }
    KVActionHooks::install(KVActionHooks::Device::ChangeDefaultPassword,
                           [](KVDevice *target, QWidget *) {
                               Widget_ChangePwd::changeAndStore(target, 1040, 1041, 1042);
                           });
    KVActionHooks::install(KVActionHooks::Device::ChangeDefaultPasswordToOpen,
                           [](KVDevice *target, QWidget *) {
                               Widget_ChangePwd::changeAndStore(target, 573, 574, 575);
                           });
}

bool DevicePages::openWizardOnFirstLogin(bool firstSuperLogin, QObject *context)
{
    if (!firstSuperLogin || !KVActionHooks::available(KVActionHooks::Window::OpenWizard))
        return false;
    // From the event loop: start-up has returned and the main window is up behind it.
    QTimer::singleShot(0, context, [] {
        KVActionHooks::run(KVActionHooks::Window::OpenWizard, nullptr);
    });
    return true;
}
