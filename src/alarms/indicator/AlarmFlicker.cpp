/*
 * Lines up three counting buttons and passes each alarm to the button of its kind. The buttons are
 * children of this frame and keep their own counts.
 */
#include "AlarmFlicker.h"

#include "Flicker.h"

#include <QHBoxLayout>

AlarmFlicker::AlarmFlicker(QWidget *parent)
    : QFrame(parent)
    , m_pFirst(new Flicker(this))
    , m_pSecond(new Flicker(this))
    , m_pThird(new Flicker(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pFirst);
    layout->addWidget(m_pSecond);
    layout->addWidget(m_pThird);
}

// The places differ from the kind numbers: kind 2 sits second and kind 1 third. countAlarm ignores
// a kind that gives null.
Flicker *AlarmFlicker::buttonForKind(int kind) const
{
    switch (kind) {
    case 0:
        return m_pFirst;
    case 2:
        return m_pSecond;
    case 1:
        return m_pThird;
    default:
        return nullptr;
    }
}

void AlarmFlicker::countAlarm(int kind)
{
    if (Flicker *button = buttonForKind(kind))
        button->increaseCount();
}

void AlarmFlicker::clearAll()
{
    m_pFirst->reset();
    m_pSecond->reset();
    m_pThird->reset();
}
