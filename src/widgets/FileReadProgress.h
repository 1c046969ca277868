#pragma once

#include <QString>

class FileReadThread;
class QWidget;

namespace FileReadProgress {

// Starts `reader` and waits for its end under a window-modal progress window that can cancel
// it and that shows only once the read takes a while; the window stays responsive meanwhile.
void run(FileReadThread &reader, const QString &label, QWidget *parent);

} // namespace FileReadProgress
