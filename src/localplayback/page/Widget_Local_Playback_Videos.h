#pragma once

#include <QWidget>

class KVGroupChannel;
class QGridLayout;
class QMimeData;
class QStackedWidget;

// The area of the local playback windows: the grid the page arranges them in, the drop target
// of channels dragged from the record tree, and what goes full screen.
class Widget_Local_Playback_Videos : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Local_Playback_Videos(QWidget *parent = nullptr);

    QGridLayout *grid() const { return m_grid; }
    // Deletes the grid and installs an empty one.
    QGridLayout *renewGrid();
    bool isFullScreenShown() const { return isFullScreen(); }
    // The local record tree's channel a "DragedIndex" drag carries, when it came from a tree
    // view and the channel is still in the tree; null otherwise.
    static KVGroupChannel *channelFromDrag(const QMimeData *data, const QObject *source);

public slots:
    void toggleFullScreen();

signals:
    void searhRequest(KVGroupChannel *channel, QWidget *pWidget);
    void switchLayoutMaxOrOneReq(QWidget *pWidget);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QGridLayout *m_grid = nullptr;
    QStackedWidget *m_stack = nullptr;
};
