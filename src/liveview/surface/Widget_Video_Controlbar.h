#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

class QHBoxLayout;
class QToolButton;
class Widget_Video_Controlbar_Menu;

// A one-row bar of tool buttons laid over the bottom of a video window: left buttons (30 px)
// from the left, right buttons (23 px) from the right. What does not fit the bar's width is
// offered in a pop-up behind a small menu button.
class Widget_Video_Controlbar : public QFrame
{
    Q_OBJECT
public:
    Widget_Video_Controlbar(QWidget *parent, const QList<QWidget *> &leftButtons,
                            const QList<QWidget *> &rightButtons);

    // A right button that is shown nowhere, neither in the bar nor in the pop-up; null clears.
    void setHiddenButton(QWidget *button);
    QWidget *hiddenButton() const { return m_hiddenButton; }

    void hideMenu();
    QToolButton *menuButton() const { return m_menuButton; }
    Widget_Video_Controlbar_Menu *menu() const { return m_menu; }
    QSize sizeHint() const override;

signals:
    // The bar hid itself because its pop-up closed.
    void controlBarWasHiden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void showMenu();

private:
    void relayout();

    QHBoxLayout *m_row = nullptr;
    QList<QWidget *> m_left;
    QList<QWidget *> m_right;
    QToolButton *m_menuButton = nullptr;
    Widget_Video_Controlbar_Menu *m_menu = nullptr;
    int m_margin = 5;
    int m_spacing = 4;
    int m_leftWidth = 30;
    int m_rightWidth = 23;
    QPointer<QWidget> m_hiddenButton;
};
