/*
 * Registers the network page's factory with the remote configuration pages and makes the device
 * hook open them.
 */
#include "RemoteConfigSetup.h"

#include "KVActionHooks.h"
#include "NetworkPage.h"
#include "RemoteConfigPages.h"

#include <QPointer>

namespace RemoteConfigSetup {

void registerPages(RemoteConfigPages *pages)
{
    if (!pages)
        return;
    pages->registerPage(NetworkPage::CatalogueIndex, [](const PageContext &context) {
        return new NetworkPage(context.frame);
    });
}

void installOpener(RemoteConfigPages *pages)
{
    // The installed lambda outlives this call, so it holds a guarded pointer: once the pages
    // object is deleted, the action does nothing.
    QPointer<RemoteConfigPages> guard(pages);
    KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig,
                           [guard](KVDevice *device, QWidget *parent) {
                               if (guard)
                                   guard->open(device, parent);
                           });
}

} // namespace RemoteConfigSetup
