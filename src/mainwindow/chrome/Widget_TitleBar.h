#pragma once

#include <QFrame>
#include <QPoint>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The 30 px bar at the top of every shell window, drawn by the client instead of a system
// frame. It decides nothing itself: the window connects its buttons and its two requests.
class Widget_TitleBar : public QFrame
{
    Q_OBJECT

public:
    explicit Widget_TitleBar(QWidget *parent = nullptr);

    QToolButton *minButton() const { return m_pBtnMin; }
    QToolButton *maxButton() const { return m_pBtnMax; }
    QToolButton *closeButton() const { return m_pBtnClose; }
    QToolButton *lockButton() const { return m_pBtnLock; }
    QHBoxLayout *rowLayout() const { return m_pLayout; }
    QLabel *nameLabel() const { return m_pLbName; }
    // What the bar's middle says: the application and, once someone is logged in, who is.
    static QString nameText(const QString &application, const QString &user);

public slots:
    // Follows the logged-in user.
    void showUser();

signals:
    // The mouse moved by point while the bar was dragged with the left button.
    void moveWindowRequest(QPoint point);
    void maxWindowRequest();

protected:
    // Every mouse handler leaves the event ignored so that it also reaches the parents.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_pLbIcon = nullptr;
    QLabel *m_pLbName = nullptr;
    QToolButton *m_pBtnMin = nullptr;
    QToolButton *m_pBtnMax = nullptr;
    QToolButton *m_pBtnClose = nullptr;
    QToolButton *m_pBtnLock = nullptr;
    QHBoxLayout *m_pLayout = nullptr;
    bool m_bDragging = false;
    QPoint m_lastPos;
    QPoint m_curPos;
};
