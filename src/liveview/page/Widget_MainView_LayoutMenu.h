#pragma once

#include <QFrame>

class QToolButton;

// The live page's pop-up of the 18 grid layouts; a click closes the menu and reports the
// layout's index. The buttons are made when the menu is first
// shown or one of them asked for: every live page has the menu, few pages ever open it.
class Widget_MainView_LayoutMenu : public QFrame
{
    Q_OBJECT
public:
    static constexpr int ButtonCount = 18;

    explicit Widget_MainView_LayoutMenu(QWidget *parent = nullptr);

    QToolButton *button(int index);
    void setVisible(bool visible) override;

signals:
    void currentIndexChanged(int index);

private:
    void ensureButtons();

    QToolButton *m_buttons[ButtonCount] = {};
};
