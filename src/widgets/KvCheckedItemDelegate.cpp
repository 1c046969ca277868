/*
 * Paints items without the focus frame and draws their check indicators through the check-box part
 * of the application's style. A hidden check box, owned by the delegate, lends its palette and
 * font and is what style-sheet rules are matched against.
 */
#include "KvCheckedItemDelegate.h"

#include "KvItemDelegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>

KvCheckedItemDelegate::KvCheckedItemDelegate(QObject *parent)
    : QItemDelegate(parent)
    , m_pCheckBox(new QCheckBox)
{
    m_pCheckBox->hide();
}

KvCheckedItemDelegate::~KvCheckedItemDelegate()
{
    delete m_pCheckBox;
}

void KvCheckedItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QItemDelegate::paint(painter, KvItemDelegate::withoutFocusFrame(option), index);
}

void KvCheckedItemDelegate::drawCheck(QPainter *painter, const QStyleOptionViewItem &,
                                      const QRect &rect, Qt::CheckState state) const
{
    // The base class also calls this for items without a check state, with an empty rectangle.
    if (!rect.isValid())
        return;
    QStyleOptionButton opt;
    opt.initFrom(m_pCheckBox);
    opt.rect = rect;
    // Replaces the state taken from the hidden box, so that just the item's own check state shows.
    opt.state = QStyle::State_Enabled;
    switch (state) {
    case Qt::Checked:
        opt.state |= QStyle::State_On;
        break;
    case Qt::PartiallyChecked:
        opt.state |= QStyle::State_NoChange;
        break;
    default:
        opt.state |= QStyle::State_Off;
        break;
    }
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &opt, painter, m_pCheckBox);
}
