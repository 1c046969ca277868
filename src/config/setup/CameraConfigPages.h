#pragma once

class RemoteConfigPages;

// The remote configuration's camera and hybrid recorder pages, registered by catalogue index in place of the
// frame's stand-ins.
namespace CameraConfigPages {

void registerPages(RemoteConfigPages *pages);

} // namespace CameraConfigPages
