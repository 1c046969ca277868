#pragma once

#include <functional>

class QWidget;

// How the shell reaches a hosted page: through KVShellPage when the page implements it, else
// through the owner the shell keeps on the page itself. Also the one place the shell's yes/no
// questions are asked.
class ShellPageAccess
{
public:
    static QWidget *owner(const QWidget *page);
    static void setOwner(QWidget *page, QWidget *window);
    static bool isMediaRunning(const QWidget *page);
    static void stopMedia(QWidget *page);

    // The text in a confirm box titled "Confirm"; true only for Yes.
    static bool askYes(int textId, QWidget *parent);
};
