#pragma once

class KVUser;
class QWidget;

// Plain entry points through which the shell (installed from the composition root) and the
// accounts page open the account dialogs. Each dialog is modal and built anew for every call.

// The account editor for an account of the users model (null: a new account), titled 770
// (add) or 766 (modify). Returns the dialog's result.
int openAccountEditor(KVUser *user, QWidget *parent = nullptr);

// Locks the client until an account logs in: stays on top, no close button, Escape and close
// requests refused. Returns once unlocked.
void openLockDialog(QWidget *parent = nullptr);

// The client settings dialog, titled by the menu entry that opened it (1330 or 1352).
void openClientSettings(int titleId, QWidget *parent = nullptr);
