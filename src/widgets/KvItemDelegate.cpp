/*
 * Paints cells without a focus frame and with a decoration read from a role that subclasses can
 * choose. The base paint calls initStyleOption, which puts the picture found under
 * decorationRole() over what the base class filled in. A cell without a usable value there keeps
 * the base's decoration.
 */
#include "KvItemDelegate.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

KvItemDelegate::KvItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void KvItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, withoutFocusFrame(option), index);
}

QStyleOptionViewItem KvItemDelegate::withoutFocusFrame(const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem opt(option);
    // The style draws the focus frame only when this bit is set; the caller's option is const, so
    // a copy is changed.
    opt.state &= ~QStyle::State_HasFocus;
    return opt;
}

void KvItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // Must come first: the base fills the option from the index and would overwrite an icon set
    // earlier.
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant value = index.data(decorationRole());
    if (!value.isValid() || value.isNull())
        return;

    switch (value.typeId()) {
    case QMetaType::QPixmap: {
        const QPixmap pixmap = qvariant_cast<QPixmap>(value);
        option->icon = QIcon(pixmap);
        // The cell reserves the picture's own size, so it is not scaled to the view's icon size.
        option->decorationSize = pixmap.size();
        break;
    }
    case QMetaType::QColor: {
        // A colour has no size of its own, so its swatch takes the decoration size already in the
        // option.
        QPixmap pixmap(option->decorationSize);
        pixmap.fill(qvariant_cast<QColor>(value));
        option->icon = QIcon(pixmap);
        break;
    }
    case QMetaType::QIcon: {
        const QIcon icon = qvariant_cast<QIcon>(value);
        QIcon::Mode mode = QIcon::Normal;
        if (!(option->state & QStyle::State_Enabled))
            mode = QIcon::Disabled;
        else if (option->state & QStyle::State_Selected)
            mode = QIcon::Selected;
        const QIcon::State state = (option->state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
        option->icon = icon;
        // actualSize may be smaller than the size asked for but not larger, so a small icon
        // reserves only the room it fills.
        option->decorationSize = icon.actualSize(option->decorationSize, mode, state);
        break;
    }
    case QMetaType::QImage: {
        const QImage image = qvariant_cast<QImage>(value);
        option->icon = QIcon(QPixmap::fromImage(image));
        option->decorationSize = image.size();
        break;
    }
    default:
        return;
    }
    // Without this flag the style ignores the icon; the base does not set it when the index has no
    // ordinary decoration.
    option->features |= QStyleOptionViewItem::HasDecoration;
}
