/*
 * Puts each account widget into a Dialog_Base on the stack and blocks in exec(), so the dialog is
 * gone when the call returns.
 */
#include "AccountDialogs.h"

#include "Dialog_Base.h"
#include "LanguageTable.h"
#include "Widget_Account_Add.h"
#include "Widget_Account_Lock.h"
#include "Widget_Config.h"

#include <QLineEdit>

int openAccountEditor(KVUser *user, QWidget *parent)
{
    auto *editor = new Widget_Account_Add(user);
    Dialog_Base dialog(editor, getText(user ? 766 : 770), parent);
    dialog.raise();
    dialog.activateWindow();
    editor->focusFirstField();
    return dialog.exec();
}

void openLockDialog(QWidget *parent)
{
    auto *lock = new Widget_Account_Lock;
    Dialog_Base dialog(lock, getText(1303), parent);
    dialog.setStaysOnTop(true);
    dialog.setCloseButtonVisible(false);
    dialog.setRefuseClose(true);
    dialog.activateWindow();
    dialog.raise();
    // Focus is set after the window is activated and raised, so typing goes straight into the
    // password.
    lock->passwordEdit()->setFocus(Qt::OtherFocusReason);
    dialog.exec();
    // Close requests are refused for as long as exec() runs.
    dialog.setRefuseClose(false);
}

void openClientSettings(int titleId, QWidget *parent)
{
    Dialog_Base dialog(new Widget_Config, getText(titleId), parent);
    dialog.exec();
}
