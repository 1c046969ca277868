/*
 * A checkable button that leaves the toggling to its container by ignoring mouse events, which
 * makes Qt offer them to the parent widget.
 */
#include "DragPushButton.h"

#include "PageProtocol.h"

#include <QMouseEvent>

DragPushButton::DragPushButton(QWidget *parent)
    : QPushButton(parent)
{
    setCheckable(true);
    setFixedSize(20, 20);
}

bool DragPushButton::event(QEvent *event)
{
    // Returns before the base class handles the event, so a press on a disabled button does not
    // mark the page modified.
    if (!isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            event->ignore();
            return false;
        default:
            break;
        }
    }
    return QPushButton::event(event);
}

void DragPushButton::mousePressEvent(QMouseEvent *event)
{
    // Nothing is posted until the page is ready.
    if (RemoteConfig::pageReady())
        RemoteConfig::postPageModified(this);
    event->ignore();
}

void DragPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}

void DragPushButton::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
}
