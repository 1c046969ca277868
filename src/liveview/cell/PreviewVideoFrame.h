#pragma once

#include "KVAdapterRecords.h"
#include "KVLiveCell.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class KVGroupChannel;
class PreviewVideo;
class QDrag;
class QLabel;
class QMimeData;

// One cell of a live grid: the channel it shows and the pane that plays it. It binds and
// unbinds channels with a log row for each real start and stop, checks rights before snapshots
// and manual recording, shows alarm letters on the picture, and lets the user drag a cell onto
// another cell to swap their contents (the grid does the swap on switchVideoFrame). A plain
// widget, not a frame: it paints its own edge, and a frame asks the style sheet for its frame
// as it is made, before the polish asks again.
class PreviewVideoFrame : public QWidget, public KVLiveCell
{
    Q_OBJECT
public:
    static const char DragFormat[];

    explicit PreviewVideoFrame(QWidget *parent = nullptr);
    ~PreviewVideoFrame() override;

    // KVLiveCell
    KVGroupChannel *channel() const override;
    int streamType() const override;
    void stop() override;
    // As stop(), for a cell whose grid or page is going away: the stream itself is stopped
    // from the event loop (PreviewStreamCloser), so the window goes at once.
    void stopInBackground();
    // Shows (on) or removes one alarm letter in the adapter's OSD slot 0-6; other slots are
    // ignored. Silent for an empty cell or one whose stream has not started.
    void setAlarmOsd(int code, bool on, int slot, int state) override;

    // Binds and plays the channel (stopping the cell that shows it now), or stops the cell.
    void setChannel(KVGroupChannel *channel);
    // A word in the middle of an empty cell (why what was opened there shows no picture), until
    // the cell shows a channel or is emptied; an empty text removes it.
    void setNote(const QString &text);
    PreviewVideo *pane() const { return m_pane; }
    // The 1 px edge the grid marks its selection with, and the fill inside it (none by default:
    // the grid's black shows where the pane does not cover the cell). The cell paints them
    // itself: a style sheet per cell would make every cell of a restored session a polish of
    // its own.
    void setEdge(const QColor &edge, const QColor &fill = QColor());
    QColor edgeColour() const { return m_edge; }
    QColor fillColour() const { return m_fill; }
    // The last text sent for an OSD slot (0-6).
    OsdTextRecord osdRecord(int slot) const;

    void capture();
    void record();
    void switchRecord();
    void setSound(bool on);
    void setSoundSwitchVideo(bool on);
    void openOrCloseSound();
    void toggleDisplayScale();

    // A drop of data dragged from source: taken only from a cell of this process carrying its
    // own pane. On another cell it emits switchVideoFrame(source, this).
    bool dropFrom(const QMimeData *data, QObject *source);

signals:
    void switchVideoFrame(PreviewVideoFrame *source, PreviewVideoFrame *target);
    void previewStoped(PreviewVideoFrame *cell);
    void videoStatusChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Runs the drag modally; tests replace it to see the drag without a drag loop.
    virtual void runDrag(QDrag *drag);

private:
    void stopPane(bool streamLater);
    // Letters on (and the states of M and I) as last asked for, so a resize can place them
    // again for the new size.
    struct Letters
    {
        bool motion = false;
        bool input = false;
        bool record = false;
        bool hdd = false;
        bool motionState = false;
        bool inputState = false;
        bool pir = false;
        bool audio = false;
        bool other = false;
    };

    bool acceptsDrop(const QMimeData *data, QObject *source) const;
    void placePane();

    Letters m_letters;
    OsdTextRecord m_osd[7];
    QPointer<KVGroupChannel> m_channel;
    PreviewVideo *m_pane = nullptr;
    QLabel *m_note = nullptr;
    QPoint m_pressPos;
    QColor m_edge = Qt::black;
    QColor m_fill;
};
