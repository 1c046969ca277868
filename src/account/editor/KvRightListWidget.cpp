/*
 * Reports a tick only when the mouse itself changed it, by comparing a row's check state around
 * the base class's release handling.
 */
#include "KvRightListWidget.h"

#include <QMouseEvent>

KvRightListWidget::KvRightListWidget(QWidget *parent)
    : QListWidget(parent)
{
}

void KvRightListWidget::mousePressEvent(QMouseEvent *event)
{
    QListWidgetItem *item = itemAt(event->position().toPoint());
    if (item && item != currentItem())
        setCurrentItem(item);
    QListWidget::mousePressEvent(event);
}

void KvRightListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Returning before the base class is what blocks the toggle, since Qt flips the box on
    // release.
    if (!m_enabled)
        return;
    QListWidgetItem *item = itemAt(event->position().toPoint());
    if (!item) {
        QListWidget::mouseReleaseEvent(event);
        return;
    }
    const Qt::CheckState before = item->checkState();
    QListWidget::mouseReleaseEvent(event);
    if (item->checkState() != before)
        emit itemStateChanged(item);
}
