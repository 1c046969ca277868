/*
 * Hands a dialog to the installed runner, or to its exec when none is set; a null dialog gives -1.
 */
#include "EmapDialogRunner.h"

#include "Dialog_Base.h"

namespace {
EmapDialogRunner::Runner &runner()
{
    static EmapDialogRunner::Runner r;
    return r;
}
} // namespace

int EmapDialogRunner::run(Dialog_Base *dialog)
{
    if (!dialog)
        return -1;
    return runner() ? runner()(dialog) : dialog->exec();
}

void EmapDialogRunner::setRunner(Runner r)
{
    runner() = std::move(r);
}
