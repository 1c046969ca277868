#pragma once

#include <QIcon>
#include <QPixmap>

// The program folder's "window.png", read once through the door that never waits and says a
// refusing drive. Handed to the toolkit as a file name, an unreadable picture made it try a
// dozen other names in the program folder and say nothing.
namespace WindowIcon {

// The picture, or a null one while it cannot be read (tried again at the next call).
QPixmap pixmap();
QIcon icon();

// Tests: read the file again at the next call.
void forget();

} // namespace WindowIcon
