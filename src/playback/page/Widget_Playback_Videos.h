#pragma once

#include <QPointer>
#include <QWidget>

class KVGroupChannel;
class QGridLayout;
class QStackedWidget;

// The grid of the four playback windows. It takes channels dropped from the channel tree and
// goes full screen as a window of its own (Escape brings it back).
class Widget_Playback_Videos : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Playback_Videos(QWidget *parent = nullptr);

    QGridLayout *gridLayout() const { return m_grid; }
    bool isFullScreenShown() const { return m_fullScreen; }
    void doFullscreen();

signals:
    void searhRequest(KVGroupChannel *channel, QWidget *widget);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void acceptTreeDrag(QDropEvent *event);

    QGridLayout *m_grid = nullptr;
    QPointer<QStackedWidget> m_stack;
    bool m_fullScreen = false;
};
