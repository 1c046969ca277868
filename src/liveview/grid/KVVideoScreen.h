#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <optional>

#include "KVGroupChannel.h"
#include "PreviewVideoFrame.h"
#include "WindowStatus.h"

class KVDevice;
class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
class KVVideoScreenLayout;
class QAction;
class QGridLayout;
class QMenu;
class QTimer;
class VideoControlBarManager;

// The video grid of one live page: the cells in a list that only grows (a cell's place in the
// list is its number), one page of them laid out in the pattern of a grid layout, one selected
// cell, the maximised view, full screen, cell swaps, the context menu and the operations on all
// cells. It owns the floating tool bar of its cells.
class KVVideoScreen : public QWidget
{
    Q_OBJECT
public:
    explicit KVVideoScreen(QWidget *parent = nullptr);
    ~KVVideoScreen() override;

    const QList<PreviewVideoFrame *> &cells() const { return m_cells; }
    PreviewVideoFrame *selectedVideo() const { return m_selected; }
    VideoControlBarManager *controlBarManager() const { return m_barManager; }
    QMenu *contextMenu() const { return m_menu; }
    int pageStart() const { return m_pageStart; }
    KVVideoScreenLayout *chosenLayout() const { return m_chosen; }
    KVVideoScreenLayout *appliedLayout() const { return m_applied; }
    bool isMaximised() const;
    bool isFullScreenShown() const { return m_fullScreen; }
    // While the cells of a saved session reopen.
    bool isRestoring() const { return m_restoring; }

    // Context menu actions by role, for the views and tests that look at their states.
    enum MenuAction { StopAction, CaptureAction, RecordAction, PtzAction, PreviousAction,
                      NextAction, FullScreenAction, MenuActionCount };
    QAction *menuAction(MenuAction which) const { return m_actions[which]; }

    // The greatest number of a cell that shows a channel, 0 when none does.
    int lastOpenedIndex() const;
    bool noChannelOpen() const;
    void setAllStreamType(int streamType);
    void closeUnselectedSound();
    void toggleAllSound(bool soundOn);
    void toggleAllRecord(bool recording);

    // The 32-bit masks of shown channels (bit = channel number mod 32) per device, devices in
    // the order their first channel appears among the given cells.
    static QList<QPair<KVDevice *, quint32>> channelMasks(const QList<PreviewVideoFrame *> &cells);
    // The device's 36-byte report block of a channel mask.
    static QByteArray pageReportBlock(quint32 mask);

    // Every grid of this process, so a cell swap only ever touches live grids.
    static bool isLiveGrid(const QObject *grid);

    // Cells a grid may hold: 64, or 128 with the configuration's large-grid flag.
    static int cellLimit();
    // A device still on its factory password gets a new one before its channels open: runs the
    // change with the given title, success and failure texts (the failure text alone when no
    // one installed the change). True when the device must change its password.
    static bool passwordGate(KVDevice *device, bool opening);
    static bool needsPasswordChange(const KVDevice *device);

    void openAllGroups();
    void fillStatus(MainViewStatus &status) const;
    void setStatus(const MainViewStatus &status);
    void openChannelInVideo(const StreamStatus &stream);
    // The first visible cell under a point of the grid, or null.
    PreviewVideoFrame *visibleCellAt(const QPoint &pos) const;
    // Opens the node a tree drag carries, as a drop at pos does.
    void dropNode(int kind, QObject *node, const QPoint &pos);
    // "Page current of count", as the page's bar shows it.
    static QString pageText(int current, int count);
    // Which channels of a logged-in device opening it would show, and which it refuses (offline
    // set when one of those is not connected).
    static QList<KVGroupChannel *> openableChannels(KVGroupDevice *groupDevice,
                                                    QList<KVGroupChannel *> *refused = nullptr,
                                                    bool *offline = nullptr);

public slots:
    void openChannel(KVGroupChannel *channel);
    void openChannels(QList<KVGroupChannel *> channels);
    void openGroupRequest(KVGroup *group, const QModelIndex &index);
    void openDeviceRequest(KVGroupDevice *groupDevice, const QModelIndex &index);
    void doRestorePreview();
    void setLayout(KVVideoScreenLayout &layout);
    int restoreLayout(int start);
    int restoreLayout();
    void dofullOrRestoreScreen();
    void stopAllPreview();
    void stopCurPreview();
    void nextScreenPage();
    void lastScreenPage();
    void switchRecord();
    void openPtzPanel();
    void startCapture();
    void startOrStopRecord();
    void syncGroupTree();
    void setSelectedVideo(PreviewVideoFrame *cell);
    void maxmizeOrRestoreVideo(bool bIgnoreZeroChn);
    void maxmizeOrRestoreVideo();
    void doSwitchVideoFrame(PreviewVideoFrame *source, PreviewVideoFrame *target);
    void doPreviewStoped(PreviewVideoFrame *cell);
    void doVideoStatusChanged();
    void updatePageInfo();
    int getOpenedVideoCount() const;
    void openAllVideosSound();
    void closeAllVideosSound();
    void doVideoModeSwicthClicked();
    void StartAllVideoRecord();
    void StopAllVideoRecord();
    void StartAllVideoCapture();

signals:
    void curVideoStatusChanged(PreviewVideoFrame *cell);
    void syncGroupTreeRequest(const QModelIndex &index);
    void updatePageInfoRequest(const QString &text);
    void ChangeScreenLayoutRequest(int chCount);
    void openChannelRequest(KVGroupChannel *channel, const QModelIndex &index);
    void openAllChannelRequest(KVGroupDevice *device, const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Shows the context menu; tests replace it to look at the actions without a menu loop.
    virtual void runMenu(const QPoint &globalPos);

private slots:
    void reopenSavedCells(QList<KVGroupChannel *> channels);
    // A change of user closes every cell; the next user gets them back, those it may view.
    void keepCellsForNextUser();
    void reopenCellsForNewUser();

private:
    PreviewVideoFrame *createCell();
    // A recorder's channel without a camera: held in a free cell that says so. False when it is
    // not such a channel or no cell is free.
    bool holdForItsCamera(KVGroupChannel *channel);
    // A restored cell shows its channel again, with the sound and selection it was saved with.
    void openInCell(PreviewVideoFrame *cell, KVGroupChannel *channel, const StreamStatus &stream);
    int cellsPerPage() const;
    int pageOf(int cellNo) const;
    void selectVisibleOrFirst(int start);
    void afterAllCellChange();
    void reportPageChannels(int start, int end);
    void buildMenu();
    bool prepareMenu();

    QList<PreviewVideoFrame *> m_cells;
    QPointer<PreviewVideoFrame> m_selected;
    KVVideoScreenLayout *m_chosen = nullptr;
    KVVideoScreenLayout *m_applied = nullptr;
    KVVideoScreenLayout *m_single = nullptr;
    int m_pageStart = 0;
    QGridLayout *m_grid = nullptr;
    // What m_grid lays out: the pattern (raster and width) and the page's cells.
    QByteArray m_gridPattern;
    QList<PreviewVideoFrame *> m_gridCells;
    QPointer<QStackedWidget> m_stack;
    bool m_fullScreen = false;
    VideoControlBarManager *m_barManager = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_actions[MenuActionCount] = {};
    QTimer *m_restoreTimer = nullptr;
    MainViewStatus m_pendingStatus;
    // The saved cells of channels that could not open at the restore, by group channel ID:
    // each opens in its own cell once its device announces it.
    // Kept in the session as long as their cells stay free: the operator's arrangement holds
    // until the operator changes it, whichever user cannot open them meanwhile.
    QHash<qint64, StreamStatus> m_savedCells;
    // The cells the leaving user's grid showed, while the user changes (none between changes).
    std::optional<QList<StreamStatus>> m_nextUserCells;
    bool m_restoring = false;
};
