#pragma once

#include <QWidget>

// The surface a video window gives the adapter to render into (remote and local playback, the
// record player; the live pane's screen builds on it). The owner stores the handles of the
// stream it started and sets the playing flag; while idle the surface shows the edition's logo
// or black. It keeps Qt's own paint engine, so the adapter's painting and grabs of the widget
// work on every platform.
class Widget_Video : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Video(QWidget *parent = nullptr);

    void setHandles(void *connection, quint32 player);
    void *connectionHandle() const { return m_connection; }
    quint32 playerHandle() const { return m_player; }
    // Stopping repaints at once, so the last picture does not stay on the surface.
    void setPlaying(bool playing);
    bool isPlaying() const { return m_playing != 0; }
    bool showsLogo() const { return m_logo != 0; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void *m_connection = nullptr;
    quint32 m_player = 0;
    quint8 m_playing = 0;
    quint8 m_logo = 0;
};
