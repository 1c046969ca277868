#pragma once

#include <QPushButton>

class QTimer;

// A status-bar button that counts the alarms of one kind since the operator last clicked it,
// and pulses a yellow overlay while it has counted any.
class Flicker : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int PulseStepMs = 80;
    static constexpr int AlphaStep = 20;

    explicit Flicker(QWidget *parent = nullptr);

    // Adds one to the count shown; the first count after a reset starts the pulse.
    void increaseCount();
    // Count 0, no text, no overlay; the pulse stops.
    void reset();

    int count() const { return m_count; }
    int alpha() const { return m_alpha; }
    bool rising() const { return m_rising; }
    bool pulsing() const;

public slots:
    void doTimerTimeOut();
    void doClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_pTimer = nullptr;
    bool m_rising = true;
    int m_alpha = 0;
    int m_count = 0;
};
