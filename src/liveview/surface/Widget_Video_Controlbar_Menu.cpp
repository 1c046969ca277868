/*
 * Shows the buttons it is given in one row of a pop-up frame and sizes the frame to them.
 * setButtons() stores the lists and relayout() rebuilds the row, which makes the menu the parent
 * of the buttons until the bar takes them back. When the mouse leaves, the event is passed on to
 * the widget that holds the bar.
 */
#include "Widget_Video_Controlbar_Menu.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kPadPx = 10;
constexpr int kGapPx = 4;
constexpr int kHeightPx = 30;

int rowWidth(const QList<QWidget *> &buttons)
{
    // Two buttons of 23 px give 10 + 2 * (23 + 4) = 64; an empty list gives 10.
    int w = kPadPx;
    for (QWidget *b : buttons)
        w += b->width() + kGapPx;
    return w;
}

void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
}

} // namespace

Widget_Video_Controlbar_Menu::Widget_Video_Controlbar_Menu(QWidget *parent,
                                                           const QList<QWidget *> &first,
                                                           const QList<QWidget *> &second)
    : QFrame(parent, Qt::Popup)
    , m_first(first)
    , m_second(second)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_spareRow = new QHBoxLayout;
    m_spareRow->setContentsMargins(0, 0, 0, 0);
    m_spareRow->setSpacing(0);
    column->addLayout(m_row);
    column->addLayout(m_spareRow);
    relayout();
}

void Widget_Video_Controlbar_Menu::setButtons(const QList<QWidget *> &first,
                                              const QList<QWidget *> &second)
{
    if (first != m_first)
        m_first = first;
    if (second != m_second)
        m_second = second;
    // Needed even when both lists are unchanged, because the bar has taken the buttons back and
    // hidden them before calling setButtons().
    relayout();
}

void Widget_Video_Controlbar_Menu::relayout()
{
    clear(m_row);
    clear(m_spareRow);
    for (QWidget *b : m_first + m_second) {
        m_row->addWidget(b);
        // The bar hid the button in its own layout pass; without this its place would stay empty.
        b->show();
    }
    const bool any = !m_first.isEmpty() || !m_second.isEmpty();
    setFixedHeight(any ? kHeightPx : 0);
    setFixedWidth(qMax(rowWidth(m_first), rowWidth(m_second)));
}

// The bar sits inside a video window that hides it when the mouse leaves; leaving through the
// pop-up must reach that window too.
void Widget_Video_Controlbar_Menu::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    QWidget *bar = parentWidget();
    QWidget *window = bar ? bar->parentWidget() : nullptr;
    if (window) {
        // sendEvent() delivers before it returns, so the event may live on the stack.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(window, &leave);
    }
}
