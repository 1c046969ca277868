#pragma once

#include <QString>

class QWidget;

// What the log and 802.1X pages ask of the configuration frame they sit in: its status line, its
// Save, and the client's toasts.
namespace FrameAccess {

void showStatus(const QWidget *page, const QString &text);
// Runs the frame's Save for the page on screen; false when the page sits in no frame.
bool save(const QWidget *page);
void toast(const QString &text);

} // namespace FrameAccess
