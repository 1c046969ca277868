/*
 * Paints header rows by handing a hidden frame to the style as a template, and channel rows
 * through the base class with a corrected selection flag. paint() decides between the two by the
 * kind of index, and both take their selected look from the model's SelectedRole instead of the
 * view's selection. The two template frames are made once with fixed properties and reused for
 * each header, so drawing a row creates no widgets.
 */
#include "KVDeviceItemDelegate.h"

#include "KVDeviceItemsModel.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
// 28 plus two margins of 2 makes 32, the model's HeaderHeight. Changing one value alone leaves a
// gap or draws into the next row.
enum { Margin = 2, TitleBarHeight = 28, TextGap = 4 };

QFrame *titleBarLook(QWidget *view, int selected)
{
    // Never shown: the style sheet's rules for the title bar are matched against it.
    auto *bar = new QFrame(view);
    bar->setObjectName(QStringLiteral("Widget_Device_Item_TitleBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFrameShadow(QFrame::Raised);
    // Style sheet rules on a property are matched when the widget is polished, so it is set once
    // here. Having one frame per value avoids polishing again for each row.
    bar->setProperty("selected", selected);
    bar->setAttribute(Qt::WA_DontShowOnScreen);
    bar->hide();
    return bar;
}
} // namespace

KVDeviceItemDelegate::KVDeviceItemDelegate(QWidget *view)
    : KvItemDelegate(view)
    , m_plainBar(titleBarLook(view, 0))
    , m_selectedBar(titleBarLook(view, 1))
{
}

QRect KVDeviceItemDelegate::titleBarRect(const QRect &row)
{
    // A row of 321 by 32 at (0, 0) gives a bar of 317 by 28 at (2, 2).
    return QRect(row.left() + Margin, row.top() + Margin, row.width() - 2 * Margin,
                 TitleBarHeight);
}

void KVDeviceItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    if (!KVDeviceItemsModel::isChannelRow(index)) {
        paintHeader(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    // The view selects nothing itself: the item's current entry is the marked one.
    if (index.data(KVDeviceItemsModel::SelectedRole).toInt() == 1)
        opt.state |= QStyle::State_Selected;
    else
        opt.state &= ~QStyle::State_Selected;
    KvItemDelegate::paint(painter, opt, index);
}

void KVDeviceItemDelegate::paintHeader(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const bool selected = index.data(KVDeviceItemsModel::SelectedRole).toInt() == 1;
    QFrame *bar = selected ? m_selectedBar : m_plainBar;
    // The frame is never shown, which is when Qt would normally polish it, so the style rules have
    // to be applied before its widths are read.
    bar->ensurePolished();
    QStyleOptionFrame frame;
    frame.initFrom(bar);
    // initFrom() took the hidden frame's own geometry, which has nothing to do with the row being
    // drawn.
    frame.rect = titleBarRect(option.rect);
    frame.frameShape = QFrame::StyledPanel;
    frame.state = (frame.state & ~QStyle::State_Sunken) | QStyle::State_Raised;
    frame.lineWidth = bar->lineWidth();
    frame.midLineWidth = bar->midLineWidth();
    QStyle *style = bar->style();
    painter->save();
    // Without a style sheet the two frames look alike, so the highlight is what tells a selected
    // header apart.
    if (selected && qApp->styleSheet().isEmpty())
        painter->fillRect(frame.rect, option.palette.highlight());
    style->drawPrimitive(QStyle::PE_Widget, &frame, painter, bar);
    style->drawControl(QStyle::CE_ShapedFrame, &frame, painter, bar);

    QRect content = frame.rect.adjusted(1, 0, -1, 0);
    const QPixmap state = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
    if (!state.isNull()) {
        // The size is in logical units, so a high-density picture is placed correctly. One 25 high
        // starts 1 below the top of the 28 high bar, by integer division of 3 by 2.
        const QSize size = state.deviceIndependentSize().toSize();
        const QPoint at(content.left(), content.top() + (content.height() - size.height()) / 2);
        painter->drawPixmap(at, state);
        content.setLeft(at.x() + size.width() + TextGap);
    }
    const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                       content.width());
    painter->setPen(option.palette.color(QPalette::WindowText));
    painter->drawText(content, Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}
