/*
 * Declares a popup whose buttons all lead to one signal, currentIndexChanged. The slots are named
 * for a number of windows, but what they emit is the position in the order of layouts, for example
 * 4 for nine windows.
 */
#pragma once

#include <QFrame>

class QToolButton;

// The popup from which the user picks one of the 12 local playback layouts.
class Widget_local_playback_layoutMenu : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_local_playback_layoutMenu(QWidget *parent = nullptr);

    // The buttons in layout order (1, 4, 6, ... 32 windows).
    QList<QToolButton *> buttons() const { return m_buttons; }

public slots:
    void layout1Response() { emit currentIndexChanged(0); }
    void layout4Response() { emit currentIndexChanged(1); }
    void layout6Response() { emit currentIndexChanged(2); }
    void layout8Response() { emit currentIndexChanged(3); }
    void layout9Response() { emit currentIndexChanged(4); }
    void layout10Response() { emit currentIndexChanged(5); }
    void layout13Response() { emit currentIndexChanged(6); }
    void layout16Response() { emit currentIndexChanged(7); }
    void layout17Response() { emit currentIndexChanged(8); }
    void layout22Response() { emit currentIndexChanged(9); }
    void layout25Response() { emit currentIndexChanged(10); }
    void layout32Response() { emit currentIndexChanged(11); }

signals:
    // The range is 0 to 11, not a number of windows.
    void currentIndexChanged(int index);

private:
    // Filled by the constructor; the frame is the buttons' parent and deletes them.
    QList<QToolButton *> m_buttons;
};
