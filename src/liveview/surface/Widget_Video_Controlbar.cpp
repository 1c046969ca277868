#include "Widget_Video_Controlbar.h"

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
    m_menuButton->setIconSize(QSize(8, 8));
    m_menuButton->setObjectName(QStringLiteral("right"));
    m_menuButton->hide();
    connect(m_menuButton, &QToolButton::clicked, this, &Widget_Video_Controlbar::showMenu);
    m_menu = new Widget_Video_Controlbar_Menu(this, {}, {});
    m_menu->hide();
    m_menu->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(30);
}

void Widget_Video_Controlbar::setHiddenButton(QWidget *button)
{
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
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item;
    m_menuButton->hide();
    for (QWidget *b : m_left + m_right) {
        if (b->parentWidget() != this)
            b->setParent(this);
        b->hide();
    }
    const int avail = width() - 2 * m_margin;
    QWidget *hidden = m_hiddenButton.data();
    const auto place = [this, hidden](QWidget *b) {
        m_row->addWidget(b);
        if (b != hidden)
            b->show();
    };
    QList<QWidget *> overflow;
    if (m_left.isEmpty()) {
        const int n = qMax(0, avail / (m_rightWidth + m_spacing));
        m_row->addStretch();
        for (int i = 0; i < m_right.size() && i < n; ++i)
            place(m_right.at(i));
        for (int i = n; i < m_right.size(); ++i) {
            if (m_right.at(i) != hidden)
                overflow << m_right.at(i);
        }
    } else {
        const int nl = qMax(0, avail / (m_leftWidth + m_spacing));
        for (int i = 0; i < m_left.size(); ++i) {
            if (i < nl)
                place(m_left.at(i));
            else
                overflow << m_left.at(i);
        }
        m_row->addStretch();
        const int nr = nl - int(m_left.size());
        for (int i = 0; i < m_right.size(); ++i) {
            if (i < nr)
                place(m_right.at(i));
            else if (m_right.at(i) != hidden)
                overflow << m_right.at(i);
        }
    }
    // The menu button only when the pop-up has something to offer: a button that fits nowhere
    // would otherwise be out of reach.
    if (!overflow.isEmpty()) {
        m_row->addWidget(m_menuButton);
        m_menuButton->show();
    }
    m_menu->setButtons(overflow, {});
}

void Widget_Video_Controlbar::showMenu()
{
    const QPoint corner = m_menuButton->mapToGlobal(QPoint(0, 0));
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
    if (watched == m_menu && event->type() == QEvent::Hide && isVisible()) {
        hide();
        emit controlBarWasHiden();
    }
    return QFrame::eventFilter(watched, event);
}

void Widget_Video_Controlbar::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (m_menu->isVisible())
        m_menu->hide();
}
