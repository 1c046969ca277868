#pragma once

// Mouse input sent straight to a widget, without a window system: what the page, board and
// selector tests press and drag with.

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

namespace WidgetMouse {

// An event of `button`; the button is held except on release.
inline void mouse(QWidget *w, QEvent::Type type, QPoint at,
                  Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Press, a move (unless `move` is false) and release with the left button.
inline void drag(QWidget *w, QPoint from, QPoint to, bool move = true)
{
    mouse(w, QEvent::MouseButtonPress, from);
    if (move)
        mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

} // namespace WidgetMouse
