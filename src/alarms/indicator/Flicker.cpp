/*
 * Counts alarms on a flat button and pulses it yellow until it is clicked or reset. increaseCount
 * starts the timer, each timer step moves the alpha, and paintEvent draws with it.
 */
#include "Flicker.h"

#include <QPainter>
#include <QTimer>

Flicker::Flicker(QWidget *parent)
    : QPushButton(parent)
    , m_pTimer(new QTimer(this))
{
    setStyleSheet(QStringLiteral("QPushButton { background-color: transparent;border: none; }"));
    m_pTimer->setInterval(PulseStepMs);
    connect(m_pTimer, &QTimer::timeout, this, &Flicker::doTimerTimeOut);
    connect(this, &QPushButton::clicked, this, &Flicker::doClicked);
}

bool Flicker::pulsing() const
{
    return m_pTimer->isActive();
}

void Flicker::increaseCount()
{
    ++m_count;
    setText(QString::number(m_count));
    // Only the first alarm after a reset starts the timer; later ones just raise the number.
    if (m_count == 1 && !m_pTimer->isActive())
        m_pTimer->start();
}

void Flicker::reset()
{
    if (m_pTimer->isActive())
        m_pTimer->stop();
    m_count = 0;
    setText(QString());
    m_alpha = 0;
    update();
}

void Flicker::doClicked()
{
    reset();
}

// Both ends are clamped, as QColor takes an alpha of 0-255 only, and the direction turns there.
void Flicker::doTimerTimeOut()
{
    if (m_rising) {
        m_alpha += AlphaStep;
        if (m_alpha >= 256) {
            m_alpha = 255;
            m_rising = false;
        }
    } else {
        m_alpha -= AlphaStep;
        if (m_alpha < 0) {
            m_alpha = 0;
            m_rising = true;
        }
    }
    update();
}

void Flicker::paintEvent(QPaintEvent *event)
{
    // The button paints first, so the yellow lies over its number.
    QPushButton::paintEvent(event);
    if (m_alpha <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 0, m_alpha));
    painter.drawRect(rect());
}
