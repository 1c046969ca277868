#pragma once

#include <QPushButton>

// A numbered button of a RecScheduleBox. It never reacts to the mouse itself: a press marks
// the page modified (kit rule) and every press, move and release is passed on to the box, which
// toggles the buttons a drag enters.
class DragPushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit DragPushButton(QWidget *parent = nullptr);

protected:
    // A disabled button passes the mouse on to the box instead of swallowing it.
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
