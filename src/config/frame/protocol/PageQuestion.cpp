/*
 * Puts a modal question to the operator and returns the dialog's exec result, or the answer of an
 * installed handler, in which case no widget is created.
 */
#include "PageQuestion.h"

#include "Dialog_Base.h"
#include "LanguageTable.h"
#include "Widget_ConfirmBox.h"

namespace PageQuestion {

namespace {

Handler &handler()
{
    static Handler h;
    return h;
}

} // namespace

int ask(int titleId, const QString &message, QWidget *parent)
{
    if (handler())
        return handler()(titleId, message);
    auto *box = new Widget_ConfirmBox(message);
    Dialog_Base dialog(box, getText(titleId), parent);
    dialog.setStaysOnTop(true);
    return dialog.exec();
}

int askTitled(const QString &title, const QString &message, QWidget *parent)
{
    if (handler())
        return handler()(0, message);
    auto *box = new Widget_ConfirmBox(message);
    Dialog_Base dialog(box, title, parent);
    dialog.activateWindow();
    return dialog.exec();
}

void setHandler(Handler h)
{
    // An empty handler brings the dialogs back, because ask and askTitled test it before calling.
    handler() = std::move(h);
}

} // namespace PageQuestion
