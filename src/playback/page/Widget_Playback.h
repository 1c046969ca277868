/*
 * Declares a page that joins four playback windows, their grid, one time ruler, a channel tree, a
 * calendar and a control bar. Getters expose these parts, and the slots search recordings, steer
 * playback and follow changes in the windows. The KVPlaybackPage and KVShellPage overrides let
 * other code ask whether media is running and stop it without knowing the widget; stopMedia() and
 * isMediaRunning() simply forward to stop() and isPlaying(). Synchronous play has its own device,
 * handle and date next to the per-window state. QFrame has to stay first among the base classes,
 * because moc expects the QObject branch there.
 */
#pragma once

#include "KVPlaybackPage.h"
#include "KVShellPage.h"

#include <QDate>
#include <QFrame>
#include <QModelIndex>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <QVector>

class KVDevice;
class KVGroupChannel;
class KvCalendar;
class KvComboBox;
class KvTreeView;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class Widget_Playback_TimeCtrl;
class Widget_Playback_Video;
class Widget_Playback_Videos;
class Widget_SearchBox;

// Holds the playback window whose setSelected(true) ran last; every window writes itself here.
class KvIndexObject
{
protected:
    // Null until a window has been selected, so users of selectedWindow() have to allow for that.
    // A plain pointer does not turn null when the window is deleted, as the QPointer members below
    // do.
    Widget_Playback_Video *m_selectedWindow = nullptr;
};

// The remote playback page (the "playback" tab): the channel tree, the month calendar with the
// days that have recordings, the record search of up to four channels for a day, four playback
// windows over one time ruler, and the control bar that drives them one by one or, with
// "synchronous" checked, in step under one synchronous play of the device.
class Widget_Playback : public QFrame, public KvIndexObject, public KVPlaybackPage,
                        public KVShellPage
{
    Q_OBJECT
public:
    // Window indexes run from 0 to 3. window() looks them up with value(), so an index that is not
    // in the list gives null instead of failing.
    static constexpr int WindowCount = 4;

    explicit Widget_Playback(QWidget *parent = nullptr);
    ~Widget_Playback() override;

    bool isPlaying() const;
    void stopDevicePlayback(KVGroupChannel *channel) override;
    void stopDownloads() override;
    QWidget *ownerWindow() const override { return m_owner; }
    void setOwnerWindow(QWidget *window) override { m_owner = window; }
    bool isMediaRunning() const override { return isPlaying(); }
    void stopMedia() override { stop(); }
    void retranslateTexts();
    bool isGridFullScreen() const;

    // ---- for the windows and tests
    Widget_Playback_Video *selectedWindow() const { return m_selectedWindow; }
    Widget_Playback_Video *window(int index) const { return m_windows.value(index); }
    Widget_Playback_TimeCtrl *ruler() const { return m_ruler; }
    Widget_Playback_Videos *grid() const { return m_grid; }
    KvCalendar *calendar() const { return m_calendar; }
    KvComboBox *fileTypeCombo() const { return m_cbFileType; }
    QCheckBox *synchronousBox() const { return m_ckbSynchronous; }
    QPushButton *searchButton() const { return m_btnSearch; }
    KvTreeView *tree() const { return m_tree; }
    QToolButton *controlButton(int which) const { return m_controls.value(which); }
    // The values serve as positions in m_controls, which controlButton() reads, so the enum and
    // the order of that list have to change together.
    enum Control { PlayBtn, PauseBtn, StopBtn, SlowBtn, FastBtn, FullScreenBtn, LayoutOneBtn,
                   LayoutFourBtn, SoundBtn };
    QString speedText() const;
    int speedState() const { return m_speedState; }
    int masterWindow() const { return m_masterWindow; }
    int layout() const { return m_layout; }
    int singleWindow() const { return m_singleWindow; }
    bool isSynchronousRunning() const { return m_sysPlay != nullptr; }
    quint32 synchronousPlayId() const;
    bool allSoundOn() const { return m_allSound; }

public slots:
    void stop() override;
    void searchRecFilesByMonth();
    void clearAllRecfiles();
    void searchRecFilesByDay();
    // Takes the same arguments as the searhRequest signal of the grid. The name is overloaded, so
    // a connect by member pointer has to pick one with qOverload.
    void searchResponse(KVGroupChannel *channel, QWidget *widget);
    void searchResponse(const QString &text);
    void play();
    void pause();
    void fast();
    void slow();
    void sound();
    void layout1Response();
    void layout4Response();
    void setVideoLayout(int showType);
    void mouseDoubleRes();
    void FullScreen();
    void changePlayPos(QTime time, int wndIndex);
    void sysCheckChanged(int status);
    void changeSysPointerTimer();
    void playStatusChangeRes(bool playing);
    void curIndexChangedRes();
    void filePlayEndRes();
    void soundStateChangedRes();
    void updateSpeedStatus(int mode, bool sysPlay);
    void syncPlayBackGroupTree();
    void syncCurrentPlaybackVideo(const QModelIndex &index);
    void openAllChannelsSound();
    void closeAllChannelsSound();

protected:
    // Receives events of user-defined types; those posted from another thread are delivered in the
    // thread this page lives in.
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void buildFileTypeItems();
    void initWidgets();
    void initButtonIcons();
    bool searchRecordsOfDay(KVGroupChannel *channel, const QDate &day);
    void stepSynchronousSpeed(bool faster);
    void updateControlButtons(int state, bool sync);
    void refreshSoundButton();
    bool anyWindowPlaying() const;
    bool anyRowHasRecords() const;
    void setControlIcon(Control which, const QString &name);
    static bool settingOn(bool multi);

    // Turns null by itself when the window is destroyed, so ownerWindow() never returns a dangling
    // pointer.
    QPointer<QWidget> m_owner;
    QFrame *m_left = nullptr;
    QLabel *m_lbFileType = nullptr;
    KvComboBox *m_cbFileType = nullptr;
    QCheckBox *m_ckbSynchronous = nullptr;
    QPushButton *m_btnSearch = nullptr;
    QStackedWidget *m_stack = nullptr;
    QFrame *m_controlBar = nullptr;
    QList<QToolButton *> m_controls;
    QLabel *m_speedLabel = nullptr;
    KvTreeView *m_tree = nullptr;
    Widget_Playback_Videos *m_grid = nullptr;
    // Holds plain pointers: emptying the list does not delete the windows.
    QVector<Widget_Playback_Video *> m_windows;
    Widget_Playback_TimeCtrl *m_ruler = nullptr;
    Widget_SearchBox *m_searchBox = nullptr;
    KvCalendar *m_calendar = nullptr;
    int m_searchWindow = 0;
    QPointer<KVDevice> m_sysDevice;
    bool m_sysFlag = false;
    // Handle of the synchronous play. isSynchronousRunning() tests nothing else, so it has to be
    // null whenever no such play runs.
    void *m_sysPlay = nullptr;
    int m_speedState = 2;
    void *m_session = nullptr;
    // Starts at -1, outside the window indexes 0 to 3; window(-1) gives null. m_singleWindow
    // starts the same way.
    int m_masterWindow = -1;
    int m_playOption = 0;
    QTimer m_pointerTimer;
    QDate m_sysDate;
    int m_layout = 4;
    int m_singleWindow = -1;
    bool m_fastStep = false;
    bool m_allSound = false;
};
