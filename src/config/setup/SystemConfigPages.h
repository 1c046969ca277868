#pragma once

class RemoteConfigPages;

// The remote configuration's system section pages (general, users, firmware, maintenance, events, information), registered by catalogue index in place of the
// frame's stand-ins.
namespace SystemConfigPages {

void registerPages(RemoteConfigPages *pages);

} // namespace SystemConfigPages
