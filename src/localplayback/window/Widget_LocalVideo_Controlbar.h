#pragma once

#include <QFrame>

class QHBoxLayout;
class QToolButton;
class Widget_LocalVideo_Controlbar_Menu;

// The bar at the bottom of a local playback window: the transport buttons, then the tool
// buttons, as many as fit; the rest go to a popup under the menu button.
class Widget_LocalVideo_Controlbar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kMarginPx = 5;
    static constexpr int kSpacingPx = 4;
    static constexpr int kLeftButtonPx = 30;
    static constexpr int kRightButtonPx = 23;

    // How a bar of a width splits its buttons: those shown in the row, and whether the menu
    // button shows.
    struct Split
    {
        int leftShown = 0;
        int rightShown = 0;
        bool menu = false;
    };
    static Split splitFor(int widthPx, int leftCount, int rightCount);

    Widget_LocalVideo_Controlbar(QWidget *window, const QList<QWidget *> &left,
                                 const QList<QWidget *> &right);

    QSize sizeHint() const override { return QSize(100, 30); }
    void hideMenu();
    Widget_LocalVideo_Controlbar_Menu *menu() const { return m_menu; }
    QToolButton *menuButton() const { return m_menuButton; }

public slots:
    void showMenu();

signals:
    void controlBarWasHiden();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHBoxLayout *m_row = nullptr;
    QList<QWidget *> m_left;
    QList<QWidget *> m_right;
    QToolButton *m_menuButton = nullptr;
    Widget_LocalVideo_Controlbar_Menu *m_menu = nullptr;
};
