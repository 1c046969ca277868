#pragma once

#include "KVAdapterRecords.h"
#include "QKVAdapter.h"

#include <QVector>

class QObject;
class QWidget;

// The live video a configuration page shows of the channel it configures: one preview at a
// time, started into the page's video panel, with the page's draw callback painting its
// geometry over each frame. The page keeps one of these and answers the frame's
// PreviewPage calls through it. GUI thread only.
class PagePreview
{
public:
    struct Stream
    {
        int stream = 1; // 0 main, 1 sub
        int mode = 8;   // 3, 7 or 8
    };

    // The analytics pages' choice: a recorder channel without a sub stream plays its main
    // stream (mode 7), otherwise the sub stream (mode 8); other device kinds mode 3.
    static Stream analyticsStream(int deviceType, int hybridNibble,
                                  const QVector<KVChannelStatus> *table, int channel);
    // The image page's choice: no device-kind test, only the channel's sub-stream bit.
    static Stream imageStream(const QVector<KVChannelStatus> *table, int channel);

    explicit PagePreview(QObject *page, QWidget *panel = nullptr);
    void setPanel(QWidget *panel) { m_panel = panel; }

    bool running() const { return m_running; }
    quint32 playerId() const { return kvAdapterObjectId(m_handle); }
    // The adapter's preview object while running, else null.
    void *handle() const { return m_handle; }
    // Starts once: nothing when already running or without a login handle. A failed start
    // leaves the preview stopped without a draw callback. True when a preview was started.
    bool start(void *login, int channel, const Stream &stream, QKVDrawFun drawCallback);
    // Stops a running preview; once it returns the draw callback is not called again.
    int stop(void *login);
    // Repaints the picture with the page's geometry at once, after an edit.
    void repaint(void *login) const;

private:
    QObject *m_page;
    QWidget *m_panel;
    void *m_handle = nullptr;
    bool m_running = false;
};
