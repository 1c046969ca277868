/*
 * Tells the operator's moves from the page's own setValue calls, which emit valueChanged as well,
 * by a hover flag that enter and leave events keep up to date.
 */
#include "Slider.h"

#include "PageProtocol.h"

Slider::Slider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
    connect(this, &QSlider::valueChanged, this, &Slider::OnValueChanged, Qt::DirectConnection);
}

Slider::~Slider() = default;

bool Slider::event(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        m_hovered = true;
    else if (event->type() == QEvent::Leave)
        m_hovered = false;
    return QSlider::event(event);
}

void Slider::OnValueChanged(int)
{
    if (m_hovered)
        RemoteConfig::postPageModified(this);
}
