#pragma once

class RemoteConfigPages;

// The remote configuration as the running client offers it: the configuration pages that
// exist, by catalogue index, and the device action that opens the dialog.
namespace RemoteConfigSetup {

void registerPages(RemoteConfigPages *pages);
// Installs KVActionHooks' OpenRemoteConfig through the given opener.
void installOpener(RemoteConfigPages *pages);

} // namespace RemoteConfigSetup
