/*
 * Ignores wheel and key events instead of scrolling, so Qt passes them to the parent.
 */
#include "KvScrollArea.h"

#include <QKeyEvent>
#include <QWheelEvent>

KvScrollArea::KvScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
}

void KvScrollArea::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void KvScrollArea::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}
