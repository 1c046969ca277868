#pragma once

// Walking the client as a user does: pressing every button a page shows, with whatever modal
// window a button brings up declined once it is shown, so the walk reaches the dialogs behind
// the buttons without answering them.

#include "Dialog_Base.h"
#include "KVMainMenu.h"
#include "Window_Main.h"

#include <QAction>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace UserWalk {

// Runs on every window the walk closes, just before it goes (a check over every dialog).
inline std::function<void(QWidget *)> &beforeClosing()
{
    static std::function<void(QWidget *)> hook;
    return hook;
}

// Closes whatever modal window is up once it has been shown and painted its texts, so an entry
// whose dialog runs its own event loop comes back; counts the windows it closed.
class ModalCloser : public QObject
{
public:
    ModalCloser()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            ++m_closed;
            if (beforeClosing())
                beforeClosing()(modal);
            if (auto *frame = qobject_cast<Dialog_Base *>(modal))
                frame->setRefuseClose(false);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        m_timer.start();
    }
    int closed() const { return m_closed; }

private:
    QTimer m_timer;
    int m_closed = 0;
};

// Closes the dialog frames left open beside `window` (players, viewers, pop-ups).
inline void closeFramesBeside(const QWidget *window)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != window && top->isVisible() && qobject_cast<Dialog_Base *>(top)) {
            if (beforeClosing())
                beforeClosing()(top);
            static_cast<Dialog_Base *>(top)->setRefuseClose(false);
            top->close();
        }
    }
}

// Clicks every button of a page a user could press, each with a modal closer running, and
// closes the frames a button left open beside the window; the number of buttons pressed.
inline int pressEveryButton(QWidget *page, QWidget *window)
{
    int pressed = 0;
    const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
    for (const QPointer<QPushButton> button : buttons) {
        if (!button || !button->isVisibleTo(window) || !button->isEnabled())
            continue;
        button->click();
        ++pressed;
        QCoreApplication::processEvents();
        closeFramesBeside(window);
    }
    return pressed;
}

// Triggers every entry of the main window's menu a user could choose (not the exit, which ends
// the window, nor the manual, which hands a file to the desktop), closing the frames an entry
// leaves open beside the window; the number of entries triggered.
inline int triggerEveryMenuEntry(Window_Main &window)
{
    int triggered = 0;
    for (int entry = 0; entry < KVMainMenu::EntryCount; ++entry) {
        if (entry == KVMainMenu::Exit || entry == KVMainMenu::Manual)
            continue;
        QAction *action = window.mainMenu()->action(KVMainMenu::Entry(entry));
        if (!action->isEnabled())
            continue;
        action->trigger();
        ++triggered;
        QCoreApplication::processEvents();
        closeFramesBeside(&window);
    }
    return triggered;
}

// A dialog runner that shows the dialog, lets it build its texts, and declines it.
inline int showAndDecline(Dialog_Base &dialog)
{
    dialog.show();
    QCoreApplication::processEvents();
    return QDialog::Rejected;
}

} // namespace UserWalk
