/*
 * Stacks two widgets in a column and reports the mouse through the hide signal. The setters put a
 * widget in its place, and resizeEvent takes both out and appends them again, which restores their
 * order.
 */
#include "KvDockWidget.h"

#include <QVBoxLayout>

KvDockWidget::KvDockWidget(QWidget *parent)
    : QFrame(parent)
{
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
}

void KvDockWidget::setTopWidget(QWidget *widget)
{
    // Only takes the old widget out of the layout: it remains a child and is neither hidden nor
    // deleted.
    if (m_pTopWidget)
        m_pLayout->removeWidget(m_pTopWidget);
    m_pLayout->insertWidget(0, widget);
    m_pTopWidget = widget;
}

void KvDockWidget::setContentWidget(QWidget *widget)
{
    if (m_pContentWidget)
        m_pLayout->removeWidget(m_pContentWidget);
    m_pLayout->addWidget(widget);
    m_pContentWidget = widget;
}

void KvDockWidget::enterEvent(QEnterEvent *event)
{
    // The class's own signal, which shadows QWidget::hide(); nothing is hidden here.
    emit hide(false);
    QFrame::enterEvent(event);
}

void KvDockWidget::leaveEvent(QEvent *event)
{
    emit hide(true);
    QFrame::leaveEvent(event);
}

void KvDockWidget::resizeEvent(QResizeEvent *event)
{
    // A widget that visited a tab page comes back in the order top, content.
    if (m_pTopWidget) {
        m_pLayout->removeWidget(m_pTopWidget);
        m_pLayout->addWidget(m_pTopWidget);
    }
    if (m_pContentWidget) {
        m_pLayout->removeWidget(m_pContentWidget);
        m_pLayout->addWidget(m_pContentWidget);
    }
    QFrame::resizeEvent(event);
}
