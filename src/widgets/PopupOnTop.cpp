#include "PopupOnTop.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

void PopupOnTop::show(QWidget *popup, QWidget *anchor, Focus focus)
{
    if (!popup)
        return;
    // Set before the native window is made and mapped: the window manager reads it then.
    popup->setAttribute(Qt::WA_ShowWithoutActivating, focus == Focus::Leave);
    QWidget *top = anchor ? anchor->window() : QApplication::activeWindow();
    if (!top || top == popup) {
        // Nothing active (the client lies behind another program): the first main-type window
        // on screen, which is the one a pop-up must not hide behind.
        top = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != popup && w->isVisible() && w->windowType() == Qt::Window) {
                top = w;
                break;
            }
        }
    }
    if (top && top->windowHandle()) {
        popup->winId();
        if (QWindow *own = popup->windowHandle())
            own->setTransientParent(top->windowHandle());
    }
    popup->show();
    popup->raise();
    if (focus == Focus::Take)
        popup->activateWindow();
}
