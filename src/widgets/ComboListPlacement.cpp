/*
 * An application-wide event filter that shifts a combo box's popup as it is shown, by the gap
 * between two readings of the box's screen position. install makes the filter a child of the
 * application, which is also how a later call finds it.
 */
#include "ComboListPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>

ComboListPlacement::ComboListPlacement(QObject *parent)
    : QObject(parent)
{
}

void ComboListPlacement::install()
{
    if (!qApp || qApp->findChild<ComboListPlacement *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new ComboListPlacement(qApp));
}

QPoint ComboListPlacement::offsetOf(const QComboBox *box)
{
    const QWidget *window = box->window();
    const QPoint onScreen = window->geometry().topLeft() + box->mapTo(window, QPoint(0, 0));
    // With the window at 240,23 and its global mapping still at 0,0, the result is 240,23 wherever
    // the box sits.
    return onScreen - box->mapToGlobal(QPoint(0, 0));
}

bool ComboListPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // The list's own window is shown from the box's showPopup, placed already and not yet on
    // the screen.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *list = static_cast<QWidget *>(watched);
        auto *box = qobject_cast<QComboBox *>(list->parentWidget());
        if (box && list->windowType() == Qt::Popup) {
            const QPoint offset = offsetOf(box);
            if (!offset.isNull())
                list->move(list->pos() + offset);
        }
    }
    return QObject::eventFilter(watched, event);
}
