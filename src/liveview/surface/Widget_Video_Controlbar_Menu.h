#pragma once

#include <QFrame>
#include <QList>

class QHBoxLayout;

// The pop-up of a control bar: one row with the buttons that did not fit the bar. It closes
// when the user clicks elsewhere; the mouse leaving it counts as leaving the video window.
class Widget_Video_Controlbar_Menu : public QFrame
{
    Q_OBJECT
public:
    Widget_Video_Controlbar_Menu(QWidget *parent, const QList<QWidget *> &first,
                                 const QList<QWidget *> &second);

    // Takes the lists over and lays the row out again: 30 px high when it holds a button,
    // else 0; 10 px plus each button's width and 4 px wide.
    void setButtons(const QList<QWidget *> &first, const QList<QWidget *> &second);
    QList<QWidget *> buttons() const { return m_first + m_second; }

protected:
    void leaveEvent(QEvent *event) override;

private:
    void relayout();

    QList<QWidget *> m_first;
    QList<QWidget *> m_second;
    QHBoxLayout *m_row = nullptr;
    QHBoxLayout *m_spareRow = nullptr;
};
