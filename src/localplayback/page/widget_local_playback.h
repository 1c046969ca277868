#pragma once

#include "KVLocalPlaybackPage.h"
#include "KVShellPage.h"
#include "KvLocalIndexObject.h"

#include <QDateTime>
#include <QFrame>
#include <QModelIndex>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <QVector>

class KVGroupChannel;
class KVVideoScreenLayout;
class KvCalendar;
class KvComboBox;
class KvTreeView;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class Widget_Local_Playback_Videos;
class Widget_SearchBox;
class Widget_local_Playback_Video;
class Widget_local_playback_layoutMenu;
class widget_Localplayback_timectrl;

// The local playback page ("localplayback"): the local record tree with its check boxes, the
// day calendar and Search on the left; the 32 playback windows in a paged layout, the control
// bar and the time control on the right. A search gives each ticked channel's day list to one
// window; Play runs the windows alone or, with Synchronous ticked, as one group on one clock.
class widget_local_playback : public QFrame,
                              public KvLocalIndexObject,
                              public KVLocalPlaybackPage,
                              public KVShellPage
{
    Q_OBJECT
public:
    static constexpr int kWindowCount = 32;

    explicit widget_local_playback(QWidget *parent = nullptr);
    ~widget_local_playback() override;

    // KVShellPage
    QWidget *ownerWindow() const override { return m_owner; }
    void setOwnerWindow(QWidget *window) override { m_owner = window; }
    bool isMediaRunning() const override { return isPlaying(); }
    void stopMedia() override { filePlayEndRes(); }
    // KVLocalPlaybackPage
    void stopChannel(KVGroupChannel *channel) override;

    bool isPlaying() const;
    // Windows of the last Play still waiting for their turn to start.
    int waitingWindowCount() const { return int(m_waitingPlays.size()); }
    bool isVideoAreaFullScreen() const;
    bool hasGroup() const { return m_group != nullptr; }
    int playMode() const { return m_playMode; }
    int groupWindow() const { return m_groupWindow; }
    bool isSynchronousActive() const { return m_synchronousActive; }
    quint64 pageToken() const { return m_token; }
    Widget_local_Playback_Video *windowByIndex(int index) const;
    Widget_local_Playback_Video *windowAt(int position) const { return m_windows.value(position); }
    int positionOf(const QObject *window) const;
    Widget_local_Playback_Video *currentWindow() const { return m_curVideo; }
    int firstWindowOfPage() const { return m_firstWindow; }
    KVVideoScreenLayout *currentLayout() const { return m_currentLayout; }
    // The windows placed in the grid, in cell order.
    QList<Widget_local_Playback_Video *> placedWindows() const;

    KvTreeView *tree() const { return m_tree; }
    KvCalendar *calendar() const { return m_calendar; }
    QCheckBox *synchronousBox() const { return m_syncBox; }
    QPushButton *searchButton() const { return m_searchButton; }
    QLabel *speedLabel() const { return m_speedLabel; }
    // The selected window's play time while it plays; empty otherwise.
    QLabel *playTimeLabel() const { return m_playTimeLabel; }
    QToolButton *controlButton(const char *objectName) const;
    widget_Localplayback_timectrl *timeControl() const { return m_timeCtrl; }
    Widget_Local_Playback_Videos *videoArea() const { return m_area; }
    Widget_local_playback_layoutMenu *layoutMenu() const { return m_layoutMenu; }

public slots:
    void play();
    void pause();
    void stop();
    void fast();
    void slow();
    void sound();
    void FullScreen();
    void layout1Response();
    void switchVideoLayout(int index);
    void mouseDoubleRes();
    void switchLayoutMaxOrOneRes(QWidget *pWidget);
    void switchVideoFrameRes(Widget_local_Playback_Video *source,
                             Widget_local_Playback_Video *target);
    void OnPreScreen();
    void OnNextScreen();
    void searchResponse(const QString &text);
    void searchResponse(KVGroupChannel *channel, QWidget *pWidget);
    // Another page asks to play a channel here: its recordings of the chosen day (or of its
    // newest day with recordings) go to the first free window, as if dropped there.
    void openChannel(KVGroupChannel *channel);
    void searchRecFilesByDay();
    void searchRecFilesByMonth();
    void clearAllRecfiles();
    void changePlayPos(QTime time, int position);
    void progressbarPressRes(int position);
    void sysCheckChanged(int state);
    void changeSysPointerTimer();
    void playStatusChangeRes(bool bPlay);
    void curIndexChangedRes();
    void profressbarSelected();
    void filePlayEndRes();
    void soundStateChangedRes();
    void updateSpeedStatus(int mode, bool bSysPlay);
    void updateTimeposForPlayRes(QTime time);
    void syncPlayBackGroupTree(int position);
    void syncCurrentPlaybackVideo(const QModelIndex &index);
    void openAllChannelsSound();
    void closeAllChannelsSound();
    void curUserChangeRes();

protected:
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void connectWindow(Widget_local_Playback_Video *w);
    void setControlBarState(int mode, bool synchronous);
    void refreshSoundButton();
    void arrangePage(int menuIndex, int firstWindow, bool rebuild);
    void startGroup();
    void stopGroup();
    void setGroupMode(int mode);
    // Play starts the first window at once and the others one per pass of the event loop.
    void startNextWaitingWindow();
    // Another command acts on the windows: those still waiting start now.
    void startWaitingWindows();
    QDateTime selectedDayAt(const QTime &time) const;
    // On the page's bar and the ruler's red label.
    void showPlayTime(const QTime &time);

    QWidget *m_owner = nullptr;
    quint64 m_token = 0;
    KvTreeView *m_tree = nullptr;
    Widget_Local_Playback_Videos *m_area = nullptr;
    QVector<Widget_local_Playback_Video *> m_windows;
    widget_Localplayback_timectrl *m_timeCtrl = nullptr;
    Widget_local_playback_layoutMenu *m_layoutMenu = nullptr;
    Widget_SearchBox *m_searchBox = nullptr;
    KvCalendar *m_calendar = nullptr;
    QCheckBox *m_syncBox = nullptr;
    KvComboBox *m_fileType = nullptr;
    QPushButton *m_searchButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_speedLabel = nullptr;
    QLabel *m_playTimeLabel = nullptr;
    QToolButton *m_btnSound = nullptr;
    QToolButton *m_btnLayout = nullptr;
    // the synchronous group
    bool m_synchronousActive = false;
    void *m_group = nullptr;
    void *m_groupId = nullptr;
    int m_playMode = 2;
    int m_groupWindow = -1;
    QTimer m_pointerTimer;
    QList<QPointer<Widget_local_Playback_Video>> m_waitingPlays;
    // layouts and paging
    KVVideoScreenLayout *m_rememberedLayout = nullptr;
    KVVideoScreenLayout *m_currentLayout = nullptr;
    KVVideoScreenLayout *m_oneLayout = nullptr;
    int m_menuIndex = -1;
    int m_firstWindow = 0;
};
