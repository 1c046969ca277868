/*
 * A title strip that moves and closes nothing itself: it emits closeRequest and moveWindowRequest
 * for its owner to act on.
 */
#pragma once

#include <QFrame>
#include <QPoint>
#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The 30-pixel title strip of every dialog: centred title, close button, drag to move.
class Dialog_TitleBar : public QFrame
{
    Q_OBJECT
public:
    explicit Dialog_TitleBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setCloseButtonVisible(bool visible);
    QToolButton *closeButton() const { return m_pBtnClose; }
    QLabel *titleLabel() const { return m_pTitle; }

    QSize minimumSizeHint() const override;

signals:
    void closeRequest();
    void moveWindowRequest(QPoint offset);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QHBoxLayout *m_pLayout = nullptr;
    QLabel *m_pTitle = nullptr;
    QToolButton *m_pBtnClose = nullptr;
    // The full title; the label may hold a shortened one, so title() and the new cut after a
    // resize read this.
    QString m_title;
    bool m_dragging = false;
    // Screen position of the last press or move, so each request carries only the step since then.
    QPoint m_lastPos;
    QPoint m_curPos;
};
