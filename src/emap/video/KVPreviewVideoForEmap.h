#pragma once

#include <QFrame>

class KVGroupChannel;
class KVVideoControlBar;
class PreviewVideo;

// A 400 x 300 frame playing one channel's live video, with a control bar while the mouse is
// over it. The map editor and the alarm console put it into a dialog of their own. When the
// registry removes the channel (its device, group device or group) the frame stops its video
// and closes that dialog as the operator would, so its holder lets go of it.
class KVPreviewVideoForEmap : public QFrame
{
    Q_OBJECT
public:
    explicit KVPreviewVideoForEmap(KVGroupChannel *channel, QWidget *parent = nullptr);
    ~KVPreviewVideoForEmap() override;

    // The title of the window a map opens the channel's video in: text 464 with the device and
    // the channel, since several such windows may be open side by side.
    static QString titleFor(const KVGroupChannel *channel);

    PreviewVideo *pane() const { return m_pane; }
    KVVideoControlBar *bar() const { return m_bar; }
    bool isClosed() const { return m_closed; }

public slots:
    // Stops the video and removes the bar and the pane; runs once.
    void closeVideo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void channelRemoved();

    PreviewVideo *m_pane = nullptr;
    KVVideoControlBar *m_bar = nullptr;
    bool m_closed = false;
    bool m_pressed = false;
    bool m_moved = false;
};
