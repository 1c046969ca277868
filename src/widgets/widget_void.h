/*
 * Declares the volume popup, whose state is read through getters and whose changes reach the owner
 * through two signals.
 */
#pragma once

#include <QFrame>

class QGridLayout;
class QPushButton;
class QSlider;
class QVBoxLayout;

// Narrow volume popup: a vertical slider (0-100) above a mute button.
class widget_void : public QFrame
{
    Q_OBJECT
public:
    explicit widget_void(QWidget *parent = nullptr);

    bool isSoundOn() const { return m_soundOn; }
    int volume() const { return m_volume; }
    QSlider *slider() const { return m_pSlider; }
    QPushButton *audioButton() const { return m_pBtn; }

signals:
    void currentValueChanged(int value);
    // 1 when the sound was switched on, 0 when it was muted.
    void audioSetSignal(int value);

public slots:
    void audioBtnRespond();
    // Renaming this slot cuts its automatic connection to the slider.
    void on_voiceSlider_sliderMoved(int position);

private:
    QGridLayout *m_pGrid = nullptr;
    QVBoxLayout *m_pLayout = nullptr;
    QSlider *m_pSlider = nullptr;
    QPushButton *m_pBtn = nullptr;
    bool m_soundOn = true;
    int m_volume = 50;
};
