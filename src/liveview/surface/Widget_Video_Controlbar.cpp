/*
 * Lays the buttons out in one row and hands those that do not fit to a pop-up menu. Every resize
 * and every change of the hidden button runs relayout(), which empties the row, asks
 * BarFit::split() how many buttons fit and passes the rest to the menu. The same button widgets
 * wander between bar and menu, so each pass first takes them back. Bar and menu also close
 * together, through eventFilter() in one direction and hideEvent() in the other.
 */
#include "Widget_Video_Controlbar.h"

#include "BarFit.h"
#include "Model_ServiceLocator.h"
#include "Widget_Video_Controlbar_Menu.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

Widget_Video_Controlbar::Widget_Video_Controlbar(QWidget *parent,
                                                 const QList<QWidget *> &leftButtons,
                                                 const QList<QWidget *> &rightButtons)
    : QFrame(parent)
    , m_left(leftButtons)
    , m_right(rightButtons)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(m_margin, 2, m_margin, 2);
    m_row->setSpacing(m_spacing);
    for (QWidget *b : m_left) {
        b->setFixedWidth(m_leftWidth);
        b->setObjectName(QStringLiteral("left"));
        b->setParent(this);
    }
    for (QWidget *b : m_right) {
        b->setFixedWidth(m_rightWidth);
        b->setObjectName(QStringLiteral("right"));
        b->setParent(this);
    }
    m_menuButton = new QToolButton(this);
    m_menuButton->setIcon(iconNamed(QStringLiteral("menubutton")));
    // As wide as a right button: the row keeps it a place of its own.
    m_menuButton->setIconSize(QSize(16, 16));
    m_menuButton->setFixedWidth(m_rightWidth);
    m_menuButton->setObjectName(QStringLiteral("right"));
    m_menuButton->hide();
    connect(m_menuButton, &QToolButton::clicked, this, &Widget_Video_Controlbar::showMenu);
    m_menu = new Widget_Video_Controlbar_Menu(this, {}, {});
    m_menu->hide();
    // Lets eventFilter() see the menu's Hide event, which also comes when the user clicks
    // elsewhere.
    m_menu->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(30);
}

void Widget_Video_Controlbar::setHiddenButton(QWidget *button)
{
    // A widget that is not among the right buttons counts as null, so a left button cannot be
    // hidden this way.
    m_hiddenButton = m_right.contains(button) ? button : nullptr;
    relayout();
}

QSize Widget_Video_Controlbar::sizeHint() const
{
    return QSize(100, 30);
}

void Widget_Video_Controlbar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    relayout();
}

void Widget_Video_Controlbar::relayout()
{
    // Deleting a layout item leaves its widget alive; only the places in the row go.
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item;
    m_menuButton->hide();
    for (QWidget *b : m_left + m_right) {
        // Buttons shown in the menu became its children there and must return before they can
        // stand in the row.
        if (b->parentWidget() != this)
            b->setParent(this);
        b->hide();
    }
    // Left buttons first, then the right ones; the hidden button has no place anywhere.
    QList<QWidget *> buttons = m_left;
    for (QWidget *b : std::as_const(m_right)) {
        if (b != m_hiddenButton.data())
            buttons << b;
    }
    QList<int> widths;
    for (QWidget *b : std::as_const(buttons))
        widths << (m_left.contains(b) ? m_leftWidth : m_rightWidth);
    const BarFit::Split fit =
        BarFit::split(widths, width() - 2 * m_margin, m_spacing, m_menuButton->width());
    // fit.shown counts along the joined list. With 2 left buttons, 5 right ones and 4 shown,
    // leftShown is 2, and the buttons at 2 and 3 go behind the stretch.
    const int leftShown = qMin(fit.shown, int(m_left.size()));
    for (int i = 0; i < leftShown; ++i) {
        m_row->addWidget(buttons.at(i));
        buttons.at(i)->show();
    }
    m_row->addStretch();
    for (int i = leftShown; i < fit.shown; ++i) {
        m_row->addWidget(buttons.at(i));
        buttons.at(i)->show();
    }
    // The menu button only when the pop-up has something to offer: a button that fits nowhere
    // would otherwise be out of reach.
    if (fit.menu) {
        m_row->addWidget(m_menuButton);
        m_menuButton->show();
    }
    m_menu->setButtons(buttons.mid(fit.shown), {});
}

void Widget_Video_Controlbar::showMenu()
{
    const QPoint corner = m_menuButton->mapToGlobal(QPoint(0, 0));
    // Aligns the right edges: a menu button at x 500, 23 wide, puts a 100 px menu at 423, ending
    // at 523 like the button.
    m_menu->move(corner.x() + m_menuButton->width() - m_menu->width(),
                 corner.y() + m_menuButton->height());
    m_menu->show();
}

void Widget_Video_Controlbar::hideMenu()
{
    m_menu->hide();
}

bool Widget_Video_Controlbar::eventFilter(QObject *watched, QEvent *event)
{
    // While the bar itself is being hidden isVisible() is already false, so the signal is sent
    // only when the menu closed first.
    if (watched == m_menu && event->type() == QEvent::Hide && isVisible()) {
        hide();
        emit controlBarWasHiden();
    }
    return QFrame::eventFilter(watched, event);
}

void Widget_Video_Controlbar::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // The menu is a window of its own and does not vanish with its parent bar.
    if (m_menu->isVisible())
        m_menu->hide();
}
