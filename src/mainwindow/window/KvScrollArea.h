#pragma once

#include <QScrollArea>

// The window's scroll area never scrolls by wheel or keyboard: those events belong to the
// window. It only shows a horizontal scroll bar when the window is narrower than its tabs.
class KvScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit KvScrollArea(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
