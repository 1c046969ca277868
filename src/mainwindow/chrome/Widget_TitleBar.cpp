/*
 * Lays out the icon and four buttons in a row with the name label beneath them, and turns mouse
 * actions into signals for the window. showUser composes the name through nameText, once at
 * construction and again when the users model reports a change. A left press starts a drag, the
 * moves that follow emit steps, and the left release ends it.
 */
#include "Widget_TitleBar.h"

#include "AppNames.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "WindowIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>

namespace {
// The button has no parent yet; adding it to the bar's row layout gives it one.
QToolButton *makeButton(const QString &icon)
{
    auto *button = new QToolButton;
    button->setIcon(iconNamed(icon));
    return button;
}
}

Widget_TitleBar::Widget_TitleBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("widget_titlebar"));
    setFixedHeight(30);

    m_pLbIcon = new QLabel;
    const QPixmap icon = WindowIcon::pixmap();
    if (!icon.isNull())
        m_pLbIcon->setPixmap(icon.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation));

    // Not in the row: it spans the whole bar so the name stays centred under the buttons.
    m_pLbName = new QLabel(this);
    m_pLbName->setAlignment(Qt::AlignCenter);

    m_pBtnMin = makeButton(QStringLiteral("minbutton"));
    m_pBtnMax = makeButton(QStringLiteral("maxbutton"));
    m_pBtnClose = makeButton(QStringLiteral("closebutton"));
    m_pBtnLock = makeButton(QStringLiteral("lockbutton"));

    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(m_pLbIcon);
    m_pLayout->addStretch(1);
    m_pLayout->addWidget(m_pBtnLock);
    m_pLayout->addWidget(m_pBtnMin);
    m_pLayout->addWidget(m_pBtnMax);
    m_pLayout->addWidget(m_pBtnClose);

    // Sets the first text. The signal brings only later changes, and is connected only if the
    // users model exists by now.
    showUser();
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this, &Widget_TitleBar::showUser);
}

QString Widget_TitleBar::nameText(const QString &application, const QString &user)
{
    if (user.isEmpty())
        return application;
    return getText(4734)
        .replace(QLatin1String("%1"), application)
        .replace(QLatin1String("%2"), user);
}

void Widget_TitleBar::showUser()
{
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    m_pLbName->setText(nameText(appName(), user ? user->Name : QString()));
}

void Widget_TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Global coordinates, because the bar moves along with the window: positions relative to
        // it would shift during the drag.
        m_lastPos = event->globalPosition().toPoint();
        m_bDragging = true;
    }
    event->ignore();
}

void Widget_TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bDragging) {
        m_curPos = event->globalPosition().toPoint();
        // The step since the last move, not since the press: a mouse going from x 100 to 103 and
        // then 110 emits 3, then 7.
        emit moveWindowRequest(m_curPos - m_lastPos);
        m_lastPos = m_curPos;
    }
    event->ignore();
}

void Widget_TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button in the middle of a drag leaves the drag running.
    if (event->button() == Qt::LeftButton)
        m_bDragging = false;
    event->ignore();
}

// Replaces the default handler, which would pass the second press on to mousePressEvent and so
// start a drag.
void Widget_TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit maxWindowRequest();
    event->ignore();
}

void Widget_TitleBar::resizeEvent(QResizeEvent *event)
{
    m_pLbName->setFixedWidth(event->size().width());
    // Keeps the full-width label below the buttons, where it can neither cover them nor take their
    // clicks.
    m_pLbName->lower();
    QFrame::resizeEvent(event);
}
