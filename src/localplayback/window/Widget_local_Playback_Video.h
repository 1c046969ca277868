#pragma once

#include "KVGroupChannel.h"

#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTime>
#include <QTimer>

class QAction;
class QMenu;
class QMimeData;
class QPainter;
class QToolButton;
class Widget_LocalVideo_Controlbar;
class Widget_Video;
class widget_Localplayback_timectrl;
class widget_local_playback;

// What a window drag carries: the page's token and the dragged window's index. Only a window of
// the same page takes it, and it finds the dragged window by index, never by a pointer.
struct LocalWindowDrag
{
    quint64 pageToken = 0;
    qint32 windowIndex = -1;
};

// One playback window of the local playback page: the recorded files of one channel's day,
// played from the PC's drives by the media engine into the window's video surface, alone or as
// a member of the page's synchronous group. Transport and tools sit on a hover bar, in a
// right-click menu and in slots the page calls for the selected window.
class Widget_local_Playback_Video : public QFrame
{
    Q_OBJECT
public:
    static const char *const DragFormat;   // "Local-preview-video-drag"
    enum Button { Play, Pause, Stop, Fast, Slow, Single, Zoom, Capture, Record, Sound };

    Widget_local_Playback_Video(widget_local_playback *host,
                                Widget_local_Playback_Video **selectedSlot,
                                widget_Localplayback_timectrl *timeCtrl);
    ~Widget_local_Playback_Video() override;

    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    // Takes the channel and the slot of its day list (ignored for null).
    void setChannel(KVGroupChannel *channel);
    int fileSlot() const { return m_fileSlot; }
    KVGroupChannel *channel() const { return m_channel; }
    // Forgets the channel unless it plays.
    void releaseChannel();
    void setDay(const QDate &day) { m_day = day; }
    QDate day() const { return m_day; }
    void setPlayable(bool on);
    bool isPlayable() const { return m_playable; }
    void *playHandle() const { return m_playHandle; }
    quint32 playId() const { return m_playId; }
    int playMode() const { return m_mode; }
    bool isSynchronous() const { return m_synchronous; }
    bool isRecording() const { return m_recording; }
    bool isZooming() const { return m_zoom; }
    bool isSoundOn() const { return m_soundWanted; }
    bool isSoundOpen() const { return m_soundOpen; }
    QString clipPath() const { return m_clipPath; }
    QTimer *titleTimer() { return &m_titleTimer; }
    Widget_Video *surface() const { return m_surface; }
    Widget_LocalVideo_Controlbar *controlBar() const { return m_controlBar; }
    QMenu *contextMenu() const { return m_menu; }
    QToolButton *button(Button b) const { return m_buttons.value(b); }
    QAction *action(Button b) const { return m_actions.value(b); }
    QRect selection() const { return m_selection; }
    void updateControls(bool synchronous);
    void emitPlayTime(const QDateTime &dt);
    void setPlayPos(const QDateTime &dt);
    void setFrameHighlight(bool on);
    void prepareMenu();

    // The adapter's draw callback while digital zoom is on: the band being dragged, in red.
    static int zoomDrawCallback(QPainter *dc, int width, int height, void *user, int left,
                                int top);
    void drawSelectionRect(QPainter *dc) const;

signals:
    void playStatusChanged(bool bPlay);
    void mouseDoubleClickSignal();
    void curIndexChanged();
    void videoSelected2profressbarSel();
    void filePlayEnd();
    void soundStateChanged();
    void speedStatusChanged(int mode, bool bSysPlay);
    void switchVideoFrame(Widget_local_Playback_Video *source, Widget_local_Playback_Video *target);
    void updateTimeposForPlay(QTime time);

public slots:
    // The files open under a wait that serves the window's events: false when the window was
    // deleted meanwhile (its page closed), and the caller returns without touching it or its
    // page.
    bool play(quint32 sysPlayID);
    void play();
    void pause();
    void stop();
    void fast();
    void slow();
    void single();
    void SetTitelTime();
    void capture();
    void record();
    void zoom();
    void sound();
    void openSound();
    void closeSound();
    void openSoundSwitchVideo();
    void closeSoundSwitchVideo();
    void setSoundValue(int value);
    void setSelected(bool bSelect);
    void setSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setMode(int mode);
    void enableBoth(Button b, bool on);
    void connectCloseSound(bool on);
    void endClip();
    void placeSurface();
    Widget_local_Playback_Video *draggedWindow(const QMimeData *data) const;

    QRect m_selection;   // null while no band is drawn
    Widget_local_Playback_Video **m_selectedSlot = nullptr;
    Widget_LocalVideo_Controlbar *m_controlBar = nullptr;
    widget_Localplayback_timectrl *m_timeCtrl = nullptr;
    QPointer<widget_local_playback> m_host;
    int m_mode = 2;
    bool m_synchronous = false;
    bool m_recording = false;
    QList<QToolButton *> m_buttons;
    QList<QAction *> m_actions;
    QAction *m_preScreen = nullptr;
    QAction *m_nextScreen = nullptr;
    QAction *m_fullScreen = nullptr;
    QMenu *m_menu = nullptr;
    bool m_playable = false;
    void *m_playHandle = nullptr;
    quint32 m_playId = 0;
    int m_index = 0;
    QPointer<KVGroupChannel> m_channel;
    int m_fileSlot = -1;
    QDate m_day;
    Widget_Video *m_surface = nullptr;
    QTimer m_titleTimer;
    bool m_soundWanted = false;
    bool m_zoom = false;
    bool m_band = false;
    QString m_clipPath;
    QPoint m_bandStart;
    QPoint m_bandEnd;
    bool m_soundOpen = false;
    bool m_closeSoundConnected = false;
    QPoint m_dragStart;
};
