#pragma once

#include <QString>

class FileReadThread;
class QWidget;

namespace FileReadProgress {

// Starts `reader` and waits for its end under a window-modal progress window that can cancel
// it and that shows only once the read takes a while; the window stays responsive meanwhile.
// On return the reader's thread is over: a wait ended by anything but the read's end (the
// client told to end) cancels the read first, so the reader's results then say cancelled.
// The wait serves the window's events: `parent` (a page whose tab is closed meanwhile) may be
// deleted before it returns. False then: the caller's object may be gone with it, and the caller
// returns at once without touching it (the reader itself is the caller's, outside `parent`).
[[nodiscard]] bool run(FileReadThread &reader, const QString &label, QWidget *parent);

} // namespace FileReadProgress
