#pragma once

class RemoteConfigPages;

// The remote configuration's recorder pages (IP channels, streams, schedules, live, zero channel), registered by catalogue index in place of the
// frame's stand-ins.
namespace NvrConfigPages {

void registerPages(RemoteConfigPages *pages);

} // namespace NvrConfigPages
