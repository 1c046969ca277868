#pragma once

#include <QFrame>

class QVBoxLayout;

// The strip along the bottom of the main window: a top widget (the status bar) above a
// content widget (the alarm tables). It only reports the mouse; the main window sizes it.
class KvDockWidget : public QFrame
{
    Q_OBJECT
public:
    explicit KvDockWidget(QWidget *parent = nullptr);

    void setTopWidget(QWidget *widget);
    void setContentWidget(QWidget *widget);
    QWidget *topWidget() const { return m_pTopWidget; }
    QWidget *contentWidget() const { return m_pContentWidget; }

signals:
    // false when the mouse enters, true when it leaves.
    void hide(bool h);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVBoxLayout *m_pLayout = nullptr;
    QWidget *m_pTopWidget = nullptr;
    QWidget *m_pContentWidget = nullptr;
};
