#pragma once

class QWidget;

// Brings a modeless pop-up up where the operator sees it.
class PopupOnTop
{
public:
    // Whether the pop-up takes the keyboard: one the operator asked for does; one that comes up
    // by itself (an alarm, a device's news) leaves it where the operator is typing.
    enum class Focus { Take, Leave };

    // Shows the pop-up above the window of `anchor` (the active window when null, else the
    // first main window on screen): made that window's transient child first, so that a window
    // manager keeps it above that window also when it is full screen, then shown and raised;
    // with Focus::Take it is activated last (a window not yet shown cannot be activated).
    static void show(QWidget *popup, QWidget *anchor, Focus focus);
};
