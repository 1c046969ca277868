/*
 * Turns a press of any mouse button into clicked(this), without running QToolButton's own press
 * handling.
 */
#include "KvToolButton.h"

#include <QMouseEvent>

KvToolButton::KvToolButton(QWidget *parent)
    : QToolButton(parent)
{
    setStyleSheet(QStringLiteral("border:0px;"));
}

void KvToolButton::clickResponse()
{
    emit clicked(this);
}

void KvToolButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    clickResponse();
}
