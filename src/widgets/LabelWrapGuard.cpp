/*
 * Sets a label's minimum height on each resize to what its wrapped text needs at the new width.
 */
#include "LabelWrapGuard.h"

#include <QEvent>
#include <QLabel>

LabelWrapGuard::LabelWrapGuard(QLabel *label)
    : QObject(label)
{
    // The guard is the label's child and goes with it, so the filter needs no removal.
    label->installEventFilter(this);
}

void LabelWrapGuard::install(QLabel *label)
{
    // A null label or a second call does nothing, so one label gets one guard.
    if (label && !label->findChild<LabelWrapGuard *>(QString(), Qt::FindDirectChildrenOnly))
        new LabelWrapGuard(label);
}

bool LabelWrapGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        auto *label = static_cast<QLabel *>(watched);
        // Measured from the words themselves: the label's own height for a width never comes
        // out below a minimum set before.
        const QMargins frame = label->contentsMargins();
        // A label 200 wide with side margins of 5 and a margin of 2 leaves 186 for the words; qMax
        // below keeps the rectangle at least one pixel wide.
        const int width = label->width() - frame.left() - frame.right() - 2 * label->margin();
        const int needed = label->fontMetrics()
                               .boundingRect(QRect(0, 0, qMax(1, width), 100000),
                                             int(label->alignment()) | Qt::TextWordWrap,
                                             label->text())
                               .height()
                           + frame.top() + frame.bottom() + 2 * label->margin();
        // Setting the minimum can resize the label again; skipping an unchanged height ends that
        // round.
        if (label->minimumHeight() != needed)
            label->setMinimumHeight(needed);
    }
    return QObject::eventFilter(watched, event);
}
