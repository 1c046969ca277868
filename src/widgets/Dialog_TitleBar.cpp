#include "Dialog_TitleBar.h"

#include "Model_ServiceLocator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

Dialog_TitleBar::Dialog_TitleBar(QWidget *parent)
    : QFrame(parent)
{
    m_pLayout = new QHBoxLayout;
    m_pTitle = new QLabel(this);
    m_pBtnClose = new QToolButton;

    m_pTitle->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_pBtnClose->setIcon(iconNamed(QStringLiteral("dialog-closebutton")));
    m_pBtnClose->setFocusPolicy(Qt::NoFocus);

    connect(m_pBtnClose, &QToolButton::clicked, this, &Dialog_TitleBar::closeRequest);

    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pLayout->addStretch(1);
    m_pLayout->addWidget(m_pBtnClose);
    m_pLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_pLayout->setContentsMargins(0, 0, 5, 0);
    setLayout(m_pLayout);

    // The label stays out of the layout so that it is centred across the whole bar, whatever
    // the close button takes; it keeps the 30-pixel height it was created with.
    m_pTitle->setGeometry(0, 0, 200, 30);
    m_pTitle->setFixedWidth(200);
    m_pBtnClose->setObjectName(QStringLiteral("toolbutton"));
    setObjectName(QStringLiteral("dialog_titlebar"));
}

void Dialog_TitleBar::setTitle(const QString &title)
{
    m_title = title;
    // Centred in a fixed width, a long title lost both its ends; it is cut at its end instead
    // and shown whole as the tool tip.
    m_pTitle->ensurePolished();
    const QString shown =
        m_pTitle->fontMetrics().elidedText(title, Qt::ElideRight, m_pTitle->width() - 4);
    m_pTitle->setText(shown);
    m_pTitle->setToolTip(shown == title ? QString() : title);
}

QString Dialog_TitleBar::title() const
{
    return m_title;
}

void Dialog_TitleBar::setCloseButtonVisible(bool visible)
{
    m_pBtnClose->setVisible(visible);
}

QSize Dialog_TitleBar::minimumSizeHint() const
{
    return QSize(0, 30);
}

void Dialog_TitleBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // A wide dialog gives its title the width between the close button and its mirror, so a
    // title that names a device and a channel is not cut at 200 pixels.
    const int room = qMax(200, width() - 2 * (m_pBtnClose->width() + 10));
    if (room != m_pTitle->width()) {
        m_pTitle->setFixedWidth(room);
        setTitle(m_title);
    }
    // Integer division truncates toward zero, so a bar narrower than the label gets a negative x.
    m_pTitle->move((width() - m_pTitle->width()) / 2, (height() - m_pTitle->height()) / 2);
}

void Dialog_TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_lastPos = event->globalPosition().toPoint();
        m_dragging = true;
    }
    event->ignore();
}

void Dialog_TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        m_curPos = event->globalPosition().toPoint();
        emit moveWindowRequest(m_curPos - m_lastPos);
        m_lastPos = m_curPos;
    }
    event->ignore();
}

void Dialog_TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    event->ignore();
}
