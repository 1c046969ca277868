#pragma once

class RemoteConfigPages;

// The remote configuration's network-section and device pages beside the network page
// (e-mail, DDNS, FTP, RTSP, mobile access, system ID, cloud), registered by catalogue index.
namespace GeneralConfigPages {

void registerPages(RemoteConfigPages *pages);

} // namespace GeneralConfigPages
