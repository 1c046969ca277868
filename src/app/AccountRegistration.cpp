#include "AccountRegistration.h"

#include "KVPageRegistry.h"
#include "Widget_AccountManagement.h"

void registerAccountPages()
{
    KVPageKind kind;
    kind.viewType = 5;
    kind.objectName = QStringLiteral("account");
    kind.textId = 1310;
    kind.iconName = QStringLiteral("account");
    kind.create = [](QWidget *ownerWindow) -> QWidget * {
        auto *page = new Widget_AccountManagement(ownerWindow);
        page->setObjectName(QStringLiteral("account"));
        return page;
    };
    KVPageRegistry::add(kind);
}
