#pragma once

class QWidget;

// What the shell needs of a page it hosts in a tab: the window that shows it, and whether the
// page runs media that must be stopped before its tab or window goes away. Each page forwards
// these to its own members (its owner getter and setter, its "is playing" query, its stop).
// A page that does not implement it is still hosted; the shell then keeps the owner itself and
// treats the page as never running media.
class KVShellPage
{
public:
    virtual ~KVShellPage() = default;
    virtual QWidget *ownerWindow() const = 0;
    // Only stores the pointer.
    virtual void setOwnerWindow(QWidget *window) = 0;
    // Live video open, or playback running.
    virtual bool isMediaRunning() const = 0;
    // Stops every stream or playback the page runs.
    virtual void stopMedia() = 0;
};
