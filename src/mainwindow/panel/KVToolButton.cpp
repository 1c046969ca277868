/*
 * Stacks an icon button over a wrapping label and passes the button's click and mouse-enter
 * signals on as the tile's own.
 */
#include "KVToolButton.h"

#include "ToolButton.h"

#include <QLabel>
#include <QVBoxLayout>

KVToolButton::KVToolButton(QWidget *parent)
    : QWidget(parent)
{
    m_pButton = new ToolButton(this);
    m_pLabel = new QLabel(this);
    m_pLabel->setWordWrap(true);
    m_pLabel->setAlignment(Qt::AlignHCenter);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(m_pButton);
    m_pLayout->addWidget(m_pLabel);
    connect(m_pButton, &ToolButton::clicked, this, &KVToolButton::clicked);
    connect(m_pButton, &ToolButton::mouseEnter, this, &KVToolButton::mouseEnter);
}

void KVToolButton::setText(const QString &text)
{
    // Not drawn, as the button is icon-only, but Widget_ControlPanel::showInfo finds the tile by
    // it.
    m_pButton->setText(text);
    m_pLabel->setText(text);
}

void KVToolButton::setIconSize(const QSize &size)
{
    m_pButton->setIconSize(size);
    // Long captions wrap within the icon's width instead of widening the tile.
    m_pLabel->setFixedWidth(size.width());
}

void KVToolButton::setIcon(const QIcon &icon)
{
    m_pButton->setIcon(icon);
}
