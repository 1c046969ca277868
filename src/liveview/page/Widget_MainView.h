#pragma once

#include "KVLivePage.h"
#include "KVShellPage.h"

#include <QByteArray>
#include <QFrame>
#include <QModelIndex>
#include <QPointer>
#include <QVector>

class KVDevice;
class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
class KVVideoScreen;
class MainViewTree;
class PreviewVideoFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ScreenSwitchCtrlMenu;
class Widget_MainView_Date;
class Widget_MainView_LayoutMenu;
class Widget_MainView_PTZ;
struct MainViewStatus;

// The live page: the device tree beside the video grid, the bar of buttons under them, the
// layout and sequence pop-ups, and the commands of the tree's menus. It keeps the tree's and the
// grid's selections in step and gives its state to the session.
class Widget_MainView : public QFrame, public KVShellPage, public KVLivePage
{
    Q_OBJECT
public:
    static constexpr int LayoutCount = 18;

    explicit Widget_MainView(QWidget *parent = nullptr);
    ~Widget_MainView() override;

    // KVShellPage
    QWidget *ownerWindow() const override { return m_ownerWindow; }
    void setOwnerWindow(QWidget *window) override { m_ownerWindow = window; }
    bool isMediaRunning() const override { return hasOpenedVideo(); }
    // Asked when the page goes (its tab or window closes): the streams stop from the event
    // loop, so the window goes at once.
    void stopMedia() override { stopAllVideos(true); }

    // KVLivePage
    QList<KVLiveCell *> liveCells() const override;
    void hideControlBar() override;
    void updatePageInfo() override;
    void syncGroupTree() override;
    void updateSoundButton() override;

    bool hasOpenedVideo() const;
    void stopAllVideos() { stopAllVideos(false); }
    void getMainViewStatus(MainViewStatus &record) const;
    void setMainViewStatus(const MainViewStatus &record);

    // The layout the page picks for n channels: the first whose cells hold n, the 128-cell one
    // past 64; -1 when that exceeds the cell limit.
    static int layoutForChannels(int n, int cellLimit);
    int layoutIndex() const { return m_layoutIndex; }

    KVVideoScreen *grid() const { return m_grid; }
    MainViewTree *tree() const { return m_tree; }
    Widget_MainView_LayoutMenu *layoutMenu() const { return m_layoutMenu; }
    ScreenSwitchCtrlMenu *sequenceMenu() const { return m_sequenceMenu; }
    Widget_MainView_Date *datePanel() const { return m_date; }
    // The docked PTZ panel under the tree; only one edition shows it, so it is built on first use.
    Widget_MainView_PTZ *ptzPanel();
    QToolButton *button(const char *objectName) const;
    QPushButton *showButton() const { return m_btnShow; }
    QLabel *remainLabel() const { return m_remainLabel; }
    QLabel *infoLabel() const { return m_infoLabel; }

    // The two buffers of the device-time command and the record it sends: the PC's date and
    // time written at 8-14 of the device's answer, in the layout the answer's size word names.
    static QByteArray timeRecord(const QByteArray &answer, const QDateTime &now);

public slots:
    void ChangeScreenLayout(int chCount);
    void switchScreenLayout(int index);
    void doCurVideoStatusChanged(PreviewVideoFrame *cell);
    void syncCurrentVideo(const QModelIndex &index);
    void doSyncCurrentTreeIndex(const QModelIndex &index);
    void doTreeItemDoubleClicked(const QModelIndex &index);

    // Commands of the tree's menus; the forms without a node work on the tree's current row.
    void mainStreamAll(KVGroup *group = nullptr);
    void subStreamAll(KVGroup *group = nullptr);
    void setDevTimeAll(KVGroup *group = nullptr);
    void closeAllChannel(KVGroupDevice *groupDevice = nullptr);
    void mainStreamAll1(KVGroupDevice *groupDevice = nullptr);
    void subStreamAll1(KVGroupDevice *groupDevice = nullptr);
    void mobileStreamAll1(KVGroupDevice *groupDevice = nullptr);
    void remoteConfig(KVGroupDevice *groupDevice = nullptr);
    void devDualTalk(bool btalk, KVGroupDevice *groupDevice = nullptr);
    void mainStream(KVGroupChannel *channel = nullptr);
    void subStream(KVGroupChannel *channel = nullptr);
    void mobileStream(KVGroupChannel *channel = nullptr);
    void subscribeAlarm(bool on, KVGroupDevice *groupDevice = nullptr);
    void openChannel(KVGroupChannel *channel, const QModelIndex &index = QModelIndex());
    void openAllChannel(KVGroupDevice *groupDevice = nullptr,
                        const QModelIndex &index = QModelIndex());

    void doSoundButtonClicked();
    void doRecordButtonClicked();
    void doCaptureButtonClicked();
    void doStopAllClicked();
    void doSwitchAllStreamMode();
    void showLayoutMenu();
    void showScreenAutoSwitchMenu();
    void showGroupList();

protected:
    void customEvent(QEvent *event) override;

private:
    void placeAboveBar(QWidget *popup, const QWidget *button, QSize size) const;
    void stopAllVideos(bool streamsLater);
    void buildForm();
    void connectTreeMenus();
    void applyEdition();
    void setLayoutIndex(int index);
    QToolButton *addBarButton(const char *name, const char *icon, int toolTipId, QSize iconSize);
    void setIcon(QToolButton *button, const char *icon);
    void reserveBarTextRoom();
    // The node of a command: the given one, else the tree's current row when of that kind.
    QObject *currentNode(int kind) const;
    template <typename T>
    T *nodeOrCurrent(T *given, int kind) const
    {
        return given ? given : static_cast<T *>(currentNode(kind));
    }
    void setStreamType(KVGroupChannel *channel, int type);
    void setDeviceStreamType(KVGroupDevice *node, int type);
    void setGroupStreamType(KVGroup *group, int type);
    // Runs the password gate of the page's commands; true when it stood in their way.
    bool passwordGate(KVDevice *device, bool withDebugLine);

    QPointer<QWidget> m_ownerWindow;
    KVVideoScreen *m_grid = nullptr;
    MainViewTree *m_tree = nullptr;
    Widget_MainView_PTZ *m_ptz = nullptr;
    Widget_MainView_LayoutMenu *m_layoutMenu = nullptr;
    ScreenSwitchCtrlMenu *m_sequenceMenu = nullptr;
    Widget_MainView_Date *m_date = nullptr;
    QPushButton *m_btnShow = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_leftColumn = nullptr;
    QFrame *m_bar = nullptr;
    QWidget *m_ticksColumn = nullptr;
    QLabel *m_remainLabel = nullptr;
    QLabel *m_infoLabel = nullptr;
    QToolButton *m_videoMode = nullptr;
    QToolButton *m_btnFullScreen = nullptr;
    QToolButton *m_btnLayout = nullptr;
    QToolButton *m_btnStopAll = nullptr;
    QToolButton *m_btnRecording = nullptr;
    QToolButton *m_btnCapture = nullptr;
    QToolButton *m_btnPrev = nullptr;
    QToolButton *m_btnNext = nullptr;
    QToolButton *m_btnAutoSwitch = nullptr;
    QToolButton *m_btnVolume = nullptr;

    int m_layoutIndex = 1;
    QVector<int> m_cellCounts;
    bool m_allSound = false;
    bool m_allRecord = false;
    bool m_allPlaying = false;
    int m_streamMode = 1;
    QByteArray m_param152;
    QByteArray m_param72;
};
