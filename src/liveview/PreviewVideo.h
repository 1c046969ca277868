#pragma once

#include "KVAdapterRecords.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVInAnalysis.h"
#include "PaneRules.h"
#include "VideoScreen.h"

#include <QPointer>
#include <QString>
#include <QVector>

class KVDevice;
class KVLiveCell;
class OfflineVeil;
class QPainter;
class QTimer;

// The single-channel live pane: binds one group channel, plays its live stream into itself
// through the device adapter and offers what acts on a running stream (snapshot, manual
// recording, sound, stream switch, colour, display scale, digital zoom, the analytics overlay
// and the zero channel's window switch). The adapter's results come back as events. The pane
// is its own video surface rather than the holder of one: a grid holds hundreds of panes, and
// every widget in them is one more to style, lay out and show.
class PreviewVideo : public VideoScreen
{
    Q_OBJECT
public:
    // owner: the grid cell that holds the pane, null for the E-map pop-up video.
    explicit PreviewVideo(KVLiveCell *owner, QWidget *parent = nullptr);
    ~PreviewVideo() override;

    void setChannel(KVGroupChannel *channel);
    KVLiveCell *ownerFrame() const { return m_owner; }
    KVGroupChannel *channel() const { return m_channel; }
    // The surface the stream is painted on: the pane itself.
    VideoScreen *videoScreen() { return this; }

    bool isPlaying() const { return m_playing; }
    bool isRecording() const { return m_recording; }
    bool isZoomed() const { return m_zoomOn; }
    bool soundWanted() const { return m_soundWanted; }
    bool soundOpen() const { return m_soundOpen; }
    // The sound icon every bar shows for a pane: on only while its audio really plays, so a
    // pane whose sound another player took shows off although its sound stays wanted.
    static const char *soundIconName(const PreviewVideo *pane)
    {
        return pane && pane->soundOpen() ? "playback-sound_on" : "playback-sound_off";
    }
    bool overlayOn() const { return m_overlayOn; }
    // The picture is dimmed under the channel's "offline" word: its device went away while
    // the pane played it, until video moves again.
    bool showsOffline() const;
    OfflineVeil *offlineVeil() const { return m_veil; }
    int streamType() const { return m_streamType; }
    int factoryType() const { return m_factoryType; }
    void *connectionHandle() const { return m_connection; }
    void *previewHandle() const { return m_preview; }
    quint32 playerHandle() const;
    // The file the running manual recording started in.
    QString recordPath() const { return m_recordPath; }
    PaneRules::Area viewArea() const { return m_viewArea; }
    int displayScale() const { return m_displayScale; }

    // Colour parameter 508 of the channel: the query hands out hue, brightness, contrast,
    // saturation and the two mode bits; both return the adapter's result.
    int getRgbParam(quint8 *colour, quint8 *brightness, quint8 *contrast, quint8 *saturation,
                    quint8 *mode);
    int setRgbParam(quint8 colour, quint8 brightness, quint8 contrast, quint8 saturation,
                    bool restore);
    void toggleDisplayScale();

    // The grid's question about the zero channel's windows; the answer arrives as event 1010.
    void queryZeroChannelMode(bool maximised);
    // The zero-channel window under the last press for a device of n windows, -1 for none.
    int zeroChannelWindowAt(int windowCount) const;
    void resetAnalytics();

    // The pop-up video of the E-map: no registry entry, no channel state, no overlay.
    void setChannelForEmap(KVGroupChannel *channel);
    void playForEmap();
    void stopForEmap();

    // The surface fills the pane, which asks for no room of its own.
    QSize sizeHint() const override { return QSize(0, 0); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

    static int zoomDrawCallback(QPainter *dc, int width, int height, void *user, int left,
                                int top);
    static int analyticsDrawCallback(QPainter *dc, int width, int height, void *user, int left,
                                     int top);

    // As stop(), the adapter's stream stopped from the event loop (PreviewStreamCloser): for
    // a pane whose cell or page is going away.
    void stopInBackground();

public slots:
    void play();
    void stop();
    void zoom();
    void capture();
    void record();
    void switchRecord();
    void openOrCloseSound();
    void openSound();
    void closeSound();
    void openSoundSwitchVideo();
    void closeSoundSwitchVideo();
    void setMainStream(int streamType);

signals:
    void videoStatusChanged();
    // A zero-channel reply asks the grid to maximise or restore the cell.
    void maximiseOrRestoreRequest();

protected:
    bool event(QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void bind(KVGroupChannel *channel, bool withStreamDevice);
    void unbind();
    int sessionStatus() const;
    void startStream(int channel, int code, int mode, bool withOverlay);
    void releaseStream();
    void openAudio();
    void closeAudio();
    void resumeAfterSwitch(bool recording, bool sound, int triesLeft);
    void resumeAfterLogin(const QList<KVGroupChannel *> &channels);
    void channelStateChanged(int state);
    void showOffline(bool on);
    void endZoom();
    // The mouse on the picture: the rectangle of the digital zoom.
    void trackZoomDrag(QEvent *event);
    void drawDragRectangle(QPainter *painter) const;
    void drawOverlay(QPainter *painter, int width, int height, int left, int top);
    void handleZeroChannelReply(const QByteArray &reply);
    void sendZeroChannelSwitch(quint8 alone, quint8 channel);
    void handleImage(QEvent *event);
    static void colourItemCallback(const void *data, void *user);

    PaneRules::Area m_drag;
    PaneRules::Area m_viewArea;
    // Guards: a pane outliving its channel (a pop-up whose holder has not closed it yet) finds
    // them null instead of reading freed nodes.
    QPointer<KVGroupDevice> m_groupDevice;
    QPointer<KVGroupChannel> m_channel;
    KVLiveCell *m_owner = nullptr;
    OfflineVeil *m_veil = nullptr;
    // The stream the veil was laid over: only a later one shows that video moves again.
    int m_veilGeneration = -1;
    QPointer<KVDevice> m_streamDevice;
    bool m_playing = false;
    bool m_recording = false;
    bool m_switching = false;
    bool m_releaseLater = false;
    bool m_soundWanted = false;
    bool m_soundOpen = false;
    bool m_zoomOn = false;
    bool m_dragging = false;
    bool m_overlayOn = false;
    int m_channelNo = 0;
    int m_factoryType = -1;
    bool m_zeroMaximised = false;
    int m_streamType = 0;
    void *m_connection = nullptr;
    void *m_preview = nullptr;
    ColourParam m_colour = {};
    int m_dragStartX = 0;
    int m_dragStartY = 0;
    int m_dragX = 0;
    int m_dragY = 0;
    QString m_recordPath;
    int m_displayScale = 0;
    int m_pressX = 0;
    int m_pressY = 0;
    QVector<AnalysisLine> m_vecReadLine;
    QVector<AnalysisPerimeter> m_vecReadPermister;
    QVector<AnalysisArea> m_vecReadGoodslLost;
    int m_drawWidth = -1;
    int m_drawHeight = -1;
    int m_drawLeft = -1;
    int m_drawTop = -1;
    // Bumped by every stop, so a resume still waiting for the new stream's first picture
    // after a stream switch knows it is stale.
    int m_streamGeneration = 0;
};
