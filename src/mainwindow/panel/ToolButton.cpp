/*
 * Announces itself by pointer on mouse entry, before the base class handles the event.
 */
#include "ToolButton.h"

ToolButton::ToolButton(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("kvtoolbutton"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void ToolButton::enterEvent(QEnterEvent *event)
{
    emit mouseEnter(this);
    QToolButton::enterEvent(event);
}
