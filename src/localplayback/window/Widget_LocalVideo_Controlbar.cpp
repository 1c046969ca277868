/*
 * Shows as many buttons as the bar's width allows and moves the rest to a popup. On a resize the
 * row is emptied, splitFor() decides how many buttons fit, and the remainder goes to the popup
 * through setButtons(). The button widgets are shared: they move between the bar and the popup, so
 * resizeEvent() takes each one back before it deals them out again. The popup's hide event comes
 * through eventFilter() and takes the bar away too.
 */
#include "Widget_LocalVideo_Controlbar.h"

#include "BarFit.h"
#include "LocalPlaybackLog.h"
#include "Model_ServiceLocator.h"
#include "Widget_LocalVideo_Controlbar_Menu.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QToolButton>

Widget_LocalVideo_Controlbar::Split Widget_LocalVideo_Controlbar::splitFor(int widthPx,
                                                                           int leftCount,
                                                                           int rightCount)
{
    QList<int> widths;
    for (int i = 0; i < leftCount; ++i)
        widths << kLeftButtonPx;
    for (int i = 0; i < rightCount; ++i)
        widths << kRightButtonPx;
    // The margins come off first: a bar 300 wide leaves 290 for the buttons.
    const BarFit::Split fit =
        BarFit::split(widths, widthPx - 2 * kMarginPx, kSpacingPx, kRightButtonPx);
    Split s;
    // The fit counts buttons from the left, so the left ones fill up first. With 6 left and 4
    // right, 8 shown gives 6 and 2; 4 shown gives 4 and 0.
    s.leftShown = qMin(fit.shown, leftCount);
    s.rightShown = fit.shown - s.leftShown;
    s.menu = fit.menu;
    return s;
}

Widget_LocalVideo_Controlbar::Widget_LocalVideo_Controlbar(QWidget *window,
                                                           const QList<QWidget *> &left,
                                                           const QList<QWidget *> &right)
    : QFrame(window)
    , m_left(left)
    , m_right(right)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kMarginPx, 2, kMarginPx, 2);
    m_row->setSpacing(kSpacingPx);
    for (QWidget *b : std::as_const(m_left)) {
        b->setFixedWidth(kLeftButtonPx);
        b->setObjectName(QStringLiteral("localleft"));
        b->setParent(this);
    }
    for (QWidget *b : std::as_const(m_right)) {
        b->setFixedWidth(kRightButtonPx);
        b->setObjectName(QStringLiteral("Localright"));
        b->setParent(this);
    }
    m_menuButton = new QToolButton(this);
    m_menuButton->setIcon(QIcon(iconPath(QStringLiteral("menubutton"))));
    // As wide as a right button: the row keeps it a place of its own.
    m_menuButton->setIconSize(QSize(16, 16));
    m_menuButton->setFixedWidth(kRightButtonPx);
    m_menuButton->setObjectName(QStringLiteral("right"));
    m_menuButton->hide();
    m_menu = new Widget_LocalVideo_Controlbar_Menu(this, {}, {});
    m_menu->hide();
    m_menu->installEventFilter(this);
    connect(m_menuButton, &QToolButton::clicked, this, &Widget_LocalVideo_Controlbar::showMenu);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(30);
}

void Widget_LocalVideo_Controlbar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Deletes the layout items only; the button widgets live on.
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item;
    m_menuButton->hide();
    for (QWidget *b : m_left + m_right) {
        b->hide();
        b->setParent(this);
    }
    qCDebug(lcLocalPlayback) << "width() = " << width();
    const Split s = splitFor(width(), int(m_left.size()), int(m_right.size()));
    for (int i = 0; i < s.leftShown; ++i) {
        m_row->addWidget(m_left.at(i));
        m_left.at(i)->show();
    }
    for (int i = 0; i < s.rightShown; ++i) {
        m_row->addWidget(m_right.at(i));
        m_right.at(i)->show();
    }
    // The pop-up offers what the row does not show: left buttons first, then right ones.
    m_menu->setButtons(m_left.mid(s.leftShown), m_right.mid(s.rightShown));
    if (s.menu) {
        m_row->addWidget(m_menuButton);
        m_menuButton->show();
    }
}

void Widget_LocalVideo_Controlbar::showMenu()
{
    qCDebug(lcLocalPlayback) << m_menu->firstButtons().size() << m_menu->secondButtons().size();
    m_menu->raise();
    const QPoint corner = m_menuButton->mapToGlobal(QPoint(0, 0));
    // The right edges line up: a menu button at x 500 and 23 wide with a popup 80 wide puts the
    // popup at 443.
    m_menu->move(corner.x() + m_menuButton->width() - m_menu->width(),
                 corner.y() + m_menuButton->height());
    m_menu->show();
}

void Widget_LocalVideo_Controlbar::hideMenu()
{
    m_menu->hide();
}

void Widget_LocalVideo_Controlbar::hideEvent(QHideEvent *event)
{
    if (m_menu->isVisible())
        m_menu->hide();
    QFrame::hideEvent(event);
}

bool Widget_LocalVideo_Controlbar::eventFilter(QObject *watched, QEvent *event)
{
    // A popup that closes by itself, as on a press outside it, ends the bar's showing as well.
    // Once the bar is already invisible, nothing more is hidden or emitted. The event still goes
    // on to the popup, since the base filter returns false.
    if (watched == m_menu && event->type() == QEvent::Hide && isVisible()) {
        hide();
        emit controlBarWasHiden();
    }
    return QFrame::eventFilter(watched, event);
}
