/*
 * Paints a table cell as usual and, when the cell carries text under Qt::UserRole, draws a capture
 * button over it through the application's style. No widget is created: paint fills in a style
 * option and places it with buttonRect.
 */
#include "KvButtonItemDelegate.h"

#include "KvItemDelegate.h"
#include "Model_ServiceLocator.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

KvButtonItemDelegate::KvButtonItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// A cell 100 wide and 30 high at the origin gets its button at 38, 3; in a cell 20 wide the button
// starts 2 pixels left of it.
QRect KvButtonItemDelegate::buttonRect(const QRect &cell)
{
    // Integer division truncates toward zero, so a cell smaller than the button gets a square
    // that reaches beyond it rather than a squeezed one.
    return QRect(cell.left() + (cell.width() - 24) / 2, cell.top() + (cell.height() - 24) / 2,
                 24, 24);
}

void KvButtonItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // Goes first, so that the button lies on top of the cell's background and text.
    QStyledItemDelegate::paint(painter, KvItemDelegate::withoutFocusFrame(option), index);

    const QVariant value = index.data(Qt::UserRole);
    if (value.isNull() || value.toString().isEmpty())
        return;

    QStyleOptionToolButton button;
    button.state = QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_AutoRaise;
    button.rect = buttonRect(option.rect);
    button.toolButtonStyle = Qt::ToolButtonIconOnly;
    button.icon = iconNamed(QStringLiteral("playback-capture"));
    button.iconSize = QSize(24, 24);
    button.subControls = QStyle::SC_ToolButton;
    QApplication::style()->drawComplexControl(QStyle::CC_ToolButton, &button, painter, nullptr);
}
