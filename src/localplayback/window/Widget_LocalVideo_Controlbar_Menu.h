#pragma once

#include <QFrame>

class QHBoxLayout;

// The overflow popup of a playback window's control bar: the buttons that did not fit.
class Widget_LocalVideo_Controlbar_Menu : public QFrame
{
    Q_OBJECT
public:
    Widget_LocalVideo_Controlbar_Menu(QWidget *bar, const QList<QWidget *> &first,
                                      const QList<QWidget *> &second);

    void setButtons(const QList<QWidget *> &first, const QList<QWidget *> &second);
    QList<QWidget *> firstButtons() const { return m_first; }
    QList<QWidget *> secondButtons() const { return m_second; }

signals:
    // The pointer left the popup: the window decides whether the bar goes.
    void pointerLeft();

protected:
    void leaveEvent(QEvent *event) override;

private:
    void layoutButtons();

    QList<QWidget *> m_first;
    QList<QWidget *> m_second;
    QHBoxLayout *m_firstRow = nullptr;
    QHBoxLayout *m_secondRow = nullptr;
};
