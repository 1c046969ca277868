/*
 * Holds the buttons the control bar has no room for, in a popup window. Each new pair of lists
 * goes through layoutButtons(), which empties the rows and places the buttons anew.
 */
#include "Widget_LocalVideo_Controlbar_Menu.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
void emptyRow(QHBoxLayout *row)
{
    // Frees the layout items only; the buttons stay children until another parent takes them.
    while (QLayoutItem *item = row->takeAt(0))
        delete item;
}
} // namespace

Widget_LocalVideo_Controlbar_Menu::Widget_LocalVideo_Controlbar_Menu(
    QWidget *bar, const QList<QWidget *> &first, const QList<QWidget *> &second)
    : QFrame(bar)
    , m_first(first)
    , m_second(second)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_firstRow = new QHBoxLayout;
    m_secondRow = new QHBoxLayout;
    for (QHBoxLayout *row : {m_firstRow, m_secondRow}) {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        column->addLayout(row);
    }
    layoutButtons();
}

void Widget_LocalVideo_Controlbar_Menu::setButtons(const QList<QWidget *> &first,
                                                   const QList<QWidget *> &second)
{
    if (first != m_first)
        m_first = first;
    if (second != m_second)
        m_second = second;
    layoutButtons();
}

void Widget_LocalVideo_Controlbar_Menu::layoutButtons()
{
    // Makes this a window of its own though the bar is its parent, so it can reach outside the
    // bar.
    setWindowFlags(Qt::Popup);
    emptyRow(m_firstRow);
    emptyRow(m_secondRow);
    int widthA = 10;
    for (QWidget *b : std::as_const(m_first)) {
        m_firstRow->addWidget(b);
        // The bar hid its buttons before passing them on.
        b->show();
        widthA += b->width() + 5;
    }
    int widthB = 10;
    for (QWidget *b : std::as_const(m_second)) {
        m_firstRow->addWidget(b);
        b->show();
        widthB += b->width() + 5;
    }
    // No buttons, no height: the popup then has nothing to offer.
    setFixedHeight(m_first.isEmpty() && m_second.isEmpty() ? 0 : 30);
    setFixedWidth(qMax(widthA, widthB));
}

void Widget_LocalVideo_Controlbar_Menu::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    emit pointerLeft();
}
