#pragma once

#include <QString>

class QWidget;

// Texts the operator typed past what a device's field holds. The tip at the field says so as
// it happens, but it goes with the next key or field: by the time Save is pressed the field
// shows the shorter text with nothing beside it ("Front Door" saved as "Front Do"). The
// frame's status line, where a Save's outcome stays, says it again.
namespace CutInputs {

// A sentence for each text input under `page` whose last edit lost what did not fit: its
// label, the text it keeps (never a password's) and the limit it met. Empty when none was cut.
QString said(const QWidget *page);
// The cuts under `page` are told: the next Save does not say them again.
void forget(QWidget *page);

} // namespace CutInputs
