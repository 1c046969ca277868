#pragma once

#include <QStringList>

// Work whose length is set by a file's size, a picture's pixels or the state of the heap never
// runs on the window's thread: there it freezes every window for as long as the file or the
// heap decides. Each function that reads an operator's file, decodes a picture, walks a record
// file or trims the heap calls offWindowThread() first. A call on the window's thread is a
// breach: it is logged with the function's name and kept for the tests, which drive every such
// path through the windows and fail when any breach was kept. The work itself still runs, so a
// breach costs a frozen window, never a lost file.
namespace KVWindowThread {

// True on the thread of the application object (the thread that runs the windows). False in a
// process without an application object.
bool isCurrent();

// Records a breach named `what` when called on the window's thread.
void offWindowThread(const char *what);

// The breaches recorded since the last call, oldest first (tests).
QStringList takeBreaches();

} // namespace KVWindowThread
