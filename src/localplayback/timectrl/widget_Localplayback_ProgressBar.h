/*
 * Holds one row of the time control: a name label, its record time bar, the index of the window
 * they stand for and a highlight flag.
 */
#pragma once

#include <QFrame>

class LocalRecTimeLabel;
class QLabel;

// The frame of one record time bar: its name and the bar.
class widget_Localplayback_ProgressBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kHeightPx = 25;

    explicit widget_Localplayback_ProgressBar(QWidget *parent = nullptr);

    LocalRecTimeLabel *timeLabel() const { return m_bar; }
    QLabel *nameLabel() const { return m_name; }
    void setHighlighted(bool on);
    bool isHighlighted() const { return m_highlighted; }
    void setWindowIndex(int index) { m_windowIndex = index; }
    int windowIndex() const { return m_windowIndex; }

private:
    QLabel *m_name = nullptr;
    LocalRecTimeLabel *m_bar = nullptr;
    // No window yet: -1 equals no index counted from 0.
    int m_windowIndex = -1;
    bool m_highlighted = false;
};
