/*
 * Draws a check box from an integer kept in a configurable model role and writes the toggled value
 * back to that role. Painting passes through initStyleOption, which turns the value into the
 * indicator fields; editorEvent builds the same option again, so its hit test uses the rectangle
 * that was drawn. The role and the look of a focused row are fixed at construction by the
 * subclasses.
 */
#include "KVCheckRoleDelegate.h"

#include <QApplication>
#include <QMouseEvent>

KVCheckRoleDelegate::KVCheckRoleDelegate(int role, bool focusDrawnDisabled, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_role(role)
    , m_focusDrawnDisabled(focusDrawnDisabled)
{
}

// A value of 0 still shows a box, unticked; an invalid or null value or the marker string shows
// none.
static bool showsBox(const QVariant &value)
{
    return value.isValid() && !value.isNull()
           && value.toString() != QLatin1String("UnShowCheckBox");
}

void KVCheckRoleDelegate::initStyleOption(QStyleOptionViewItem *option,
                                          const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // Every view-item option of this toolkit carries the check-indicator fields.
    QStyledItemDelegate::initStyleOption(option, index);
    // Read after the base call, so this role's state replaces one the base took from
    // Qt::CheckStateRole.
    const QVariant value = index.data(m_role);
    if (showsBox(value)) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = Qt::CheckState(value.toInt());
    }
}

bool KVCheckRoleDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    const Qt::ItemFlags flags = model->flags(index);
    const QVariant value = index.data(m_role);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)
        || !(option.state & QStyle::State_Enabled) || !value.isValid())
        return false;
    // A row without a box takes no toggles.
    if (value.toString() == QLatin1String("UnShowCheckBox"))
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseButtonDblClick) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt,
                                                widget);
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton || !box.contains(me->position().toPoint()))
            return false;
        // The toggle is done on the press, so the release is only swallowed. A double click
        // arrives as press, release, double click, release and toggles twice: 0 becomes 2, then 0
        // again.
        if (type == QEvent::MouseButtonRelease)
            return true;
        // The numbers are those of Qt::CheckState: unticked (0) and partly ticked (1) become
        // ticked (2), and ticked becomes 0. Another number is written back unchanged.
        int v = value.toInt();
        if (v == 0 || v == 1)
            v = 2;
        else if (v == 2)
            v = 0;
        return model->setData(index, v, m_role) || true;
    }
    return true;
}

void KVCheckRoleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // Works on a copy, so the view's option stays as it was; without the focus flag the style
    // draws no focus rectangle.
    QStyleOptionViewItem opt(option);
    if (opt.state & QStyle::State_HasFocus) {
        opt.state &= ~QStyle::State_HasFocus;
        if (m_focusDrawnDisabled)
            opt.state ^= QStyle::State_Enabled;
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

KVGroupsModelDelege::KVGroupsModelDelege(QObject *parent)
    : KVCheckRoleDelegate(Qt::UserRole + 1, false, parent)
{
}
