#pragma once

class QWidget;

// Brings a modeless pop-up up where the operator sees it.
class PopupOnTop
{
public:
    // Shows the pop-up above the window of `anchor` (the active window when null, else the
    // first main window on screen): made that window's transient child first, so that a window
    // manager keeps it above that window also when it is full screen, then shown, raised and
    // activated, in that order (a window not yet shown cannot be activated).
    static void show(QWidget *popup, QWidget *anchor);
};
