#pragma once

#include <functional>

class Dialog_Base;

// Runs the E-map's modal dialogs: exec() in the client; automated runs install a runner that
// answers the dialog's content instead.
namespace EmapDialogRunner {
using Runner = std::function<int(Dialog_Base *dialog)>;
int run(Dialog_Base *dialog);
// Null goes back to exec().
void setRunner(Runner runner);
} // namespace EmapDialogRunner
