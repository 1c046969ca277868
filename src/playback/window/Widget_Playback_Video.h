#pragma once

#include "KVGroupChannel.h"

#include <QDate>
#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>

class KVDevice;
class KVSessionWork;
class QAction;
class QLabel;
class QMenu;
class QPainter;
class QToolButton;
class Widget_Playback;
class Widget_Playback_TimeCtrl;
class Widget_Video;
class Widget_Video_Controlbar;

// One playback window of the remote playback page: a title bar with the window name and the
// played time, the surface the adapter paints the recording into, a hover control bar and a
// right-click menu. It plays its channel's recordings of the day alone (mode 64) or as a member
// of the page's synchronous playback (mode 128), where the page drives speed and position.
class Widget_Playback_Video : public QFrame
{
    Q_OBJECT
public:
    // Opens the record download dialog content for a window (the download subsystem installs
    // it); without one the download button stays disabled.
    using DownloadFactory = std::function<QWidget *(KVGroupChannel *, Widget_Playback_Video *)>;
    static void setDownloadFactory(DownloadFactory factory);
    static bool hasDownloadFactory();
    static DownloadFactory installedDownloadFactory();

    Widget_Playback_Video(Widget_Playback *page, Widget_Playback_Video **selectedSlot,
                          Widget_Playback_TimeCtrl *ruler);
    ~Widget_Playback_Video() override;

    void setChannel(KVGroupChannel *channel);
    KVGroupChannel *channel() const { return m_channel; }
    void setDate(const QDate &date) { m_date = date; }
    QDate date() const { return m_date; }
    void *playHandle() const { return m_playHandle; }
    quint32 playId() const;
    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    Widget_Playback_TimeCtrl *getTimeCtrl() const { return m_ruler; }
    void setTitle(const QString &text);
    void setRecordTypeMask(int mask) { m_recordTypeMask = mask; }
    int recordTypeMask() const { return m_recordTypeMask; }
    void setRecordsFound(bool found);
    bool recordsFound() const { return m_recordsFound; }
    void clearChannel();
    bool isSoundOn() const { return m_soundWanted; }
    bool isSoundOpen() const { return m_soundOpen; }
    bool isRecording() const { return m_recording; }
    bool isZooming() const { return m_zoomMode; }
    bool isSynchronous() const { return m_sync; }
    bool fastControl() const { return m_fastControl; }
    int speedState() const { return m_speedState; }
    int playOption() const { return m_playOption; }
    QString recordFilePath() const { return m_recordPath; }
    QString titleTime() const;
    QRect selection() const { return m_selection; }
    bool isSelecting() const { return m_selecting; }
    void updateButtons(int mode, bool sync);

    Widget_Video *surface() const { return m_surface; }
    Widget_Video_Controlbar *controlBar() const { return m_controlBar; }
    QMenu *contextMenu() const { return m_menu; }
    // play, pause, stop, slow, fast, single, zoom, capture, record, sound, download
    enum Button { Play, Pause, Stop, Slow, Fast, Single, Zoom, Capture, Record, Sound, Download };
    QToolButton *button(Button b) const { return m_buttons.value(b); }
    QAction *action(Button b) const { return m_actions.value(b); }
    QAction *fullScreenAction() const { return m_fullScreenAction; }
    void prepareMenu();

    // The zoom draw callback: the selection being dragged, in red.
    static int drawZoom(QPainter *dc, int width, int height, void *user, int left, int top);

signals:
    void playStatusChanged(bool playing);
    void mouseDoubleClickSignal();
    void curIndexChanged();
    void filePlayEnd();
    void soundStateChanged();
    void speedStatusChanged(int state, bool sync);

public slots:
    void play(quint32 sysPlayId);
    void play();
    void pause();
    void single();
    void fast();
    void slow();
    void stop();
    void SetTitelTime();
    void capture();
    void record();
    void sound();
    void openSound();
    void closeSound();
    void openSoundSwitchVideo();
    void closeSoundSwitchVideo();
    void setSoundValue(int value);
    void zoom();
    void fileDownload();
    void setSelected(bool select);
    void setSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    KVDevice *device() const;
    bool hasDevicePlay() const;
    void stepSpeed(int newState);
    void runFastControl(int state);
    void reseekToPlayedTime();
    void setSpeedState(int state);
    void enableBoth(Button b, bool on);
    void connectCloseSound(bool on);
    // The play's device dropped its connection (KVSessionWork): the play ends and says why.
    void connectionLost(const QString &reason);

    QRect m_selection = QRect(0, 0, -1, -1);
    bool m_fastControl = false;
    int m_playOption = 0;
    Widget_Playback_Video **m_selectedSlot = nullptr;
    Widget_Video_Controlbar *m_controlBar = nullptr;
    QDate m_date;
    Widget_Playback_TimeCtrl *m_ruler = nullptr;
    QPointer<Widget_Playback> m_page;
    int m_recordTypeMask = -1;
    int m_speedState = 2;
    bool m_sync = false;
    bool m_recording = false;
    int m_factoryType = -1;
    QList<QToolButton *> m_buttons;
    QList<QAction *> m_actions;
    QAction *m_fullScreenAction = nullptr;
    QMenu *m_menu = nullptr;
    bool m_recordsFound = false;
    void *m_playHandle = nullptr;
    // The running play registered on its device's session.
    KVSessionWork *m_work = nullptr;
    int m_index = 0;
    QPointer<KVGroupChannel> m_channel;
    Widget_Video *m_surface = nullptr;
    QLabel *m_windowLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QTimer m_titleTimer;
    bool m_soundWanted = false;
    bool m_soundOpen = false;
    bool m_closeSoundConnected = false;
    QString m_recordPath;
    bool m_zoomMode = false;
    bool m_selecting = false;
    QPoint m_dragStart;
    QPoint m_dragPoint;
    QPointer<QWidget> m_download;
};
