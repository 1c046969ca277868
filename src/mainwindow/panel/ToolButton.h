#pragma once

#include <QToolButton>

// An icon-only tile button that reports the mouse entering it.
class ToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ToolButton(QWidget *parent = nullptr);

signals:
    void mouseEnter(ToolButton *const btn);

protected:
    void enterEvent(QEnterEvent *event) override;
};
