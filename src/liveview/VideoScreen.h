#pragma once

#include <QWidget>

// The widget the adapter paints a live stream into. It keeps Qt's own paint engine, so the
// adapter's painting and grabs of the widget work on every platform; while idle it shows the
// edition's logo or black.
class VideoScreen : public QWidget
{
    Q_OBJECT
public:
    explicit VideoScreen(QWidget *parent = nullptr);

    void setHandles(void *connection, void *preview);
    void *connectionHandle() const { return m_connection; }
    void *previewHandle() const { return m_preview; }
    void setPlaying(bool playing);
    bool isPlaying() const { return m_playing; }
    bool showsLogo() const { return m_logo; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void *m_connection = nullptr;
    void *m_preview = nullptr;
    bool m_playing = false;
    bool m_logo = false;
};
