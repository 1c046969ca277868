#include "AccountRegistration.h"

#include "AccountDialogs.h"
#include "Dialog_Base.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Widget_Account_Login.h"
#include "KVActionHooks.h"
#include "KVPageRegistry.h"
#include "Widget_AccountManagement.h"
#include "Widget_Account_Lock.h"

void registerAccountPages()
{
    KVPageKind kind;
    kind.viewType = KVPageKind::Account;
    kind.objectName = QStringLiteral("account");
    kind.textId = 1310;
    kind.iconName = QStringLiteral("account");
    kind.create = [](QWidget *parent) -> QWidget * {
        auto *page = new Widget_AccountManagement(parent);
        page->setObjectName(QStringLiteral("account"));
        return page;
    };
    KVPageRegistry::add(kind);
    // The window's lock command shows the unlock form; the control panel's settings tile opens
    // the client settings titled as its request asks.
    KVPageRegistry::setLockContent([]() -> QWidget * { return new Widget_Account_Lock; });
    KVActionHooks::install(KVActionHooks::Window::OpenLocalSettings,
                           [](QWidget *parent) { openClientSettings(1352, parent); });
    KVActionHooks::install(KVActionHooks::Window::OpenLocalSettingsFromMenu,
                           [](QWidget *parent) { openClientSettings(1330, parent); });
    // Switch user: the login form; a successful login changes the current user itself.
    KVActionHooks::install(KVActionHooks::Window::SwitchUser, [](QWidget *) {
        auto *content = new Widget_Account_Login(nullptr, Model_ServiceLocator::getUsersModel());
        Dialog_Base dialog(content, getText(1329));
        dialog.raise();
        dialog.activateWindow();
        content->focusFirstField();
        dialog.setStaysOnTop(true);
        dialog.exec();
    });
}
