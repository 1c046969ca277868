#pragma once

#include "Window_Base.h"
#include "WindowStatus.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <functional>

class KVDeferredPage;
class Dialog_Base;
class KVMainMenu;
class KvDockWidget;
class WorkerThreadSet;
class Widget_ControlPanel;
class Widget_StatusBar;
class Widget_StatusWidget;
struct KVPageKind;

// The first shell window and the hub of the client: it owns the page list of every window,
// opens each registered page kind as a tab (reusing the page wherever it is shown), hosts the
// control panel, and owns the life of the worker threads: it starts them while it is built
// and stops them when it closes.
class Window_Main : public Window_Base
{
    Q_OBJECT

public:
    explicit Window_Main(QWidget *parent = nullptr);
    ~Window_Main() override;

    // The main window once it is completely built; null before that and after it is gone.
    static Window_Main *instance();

    // How long closing waits for the workers before it goes on without them.
    static constexpr int WorkerQuitTimeoutMs = 3000;
    // The live view command builds no more live pages than this.
    static constexpr int MaxLivePages = 4;

    WorkerThreadSet *workers() const { return m_pWorkers; }
    Widget_ControlPanel *controlPanel() const { return m_pControlPanel; }
    KvDockWidget *dock() const { return m_pDock; }
    Widget_StatusBar *statusBar() const { return m_pStatusBar; }
    Widget_StatusWidget *statusWidget() const { return m_pStatusWidget; }
    // The picture viewer and the record player are built the first time they are asked for:
    // most sessions never open them, and building them was a twentieth of a restore.
    Dialog_Base *pictureDialog();

    // Dock heights: collapsed to the status bar, and expanded with the tables.
    static constexpr int DockCollapsedHeight = 30;
    static constexpr int DockExpandedHeight = 230;

    // Brings up the record player with the file, from startUs on (0: from the start).
    static void openVideoFile(const QString &path, qint64 startUs);

    // Whether closing asks the operator first (on by default).
    void setAskBeforeClose(bool ask) { m_bAskBeforeClose = ask; }
    bool askBeforeClose() const { return m_bAskBeforeClose; }

    // Runs the window's modal dialogs (the close question, the command dialogs); exec() unless
    // a test answers them.
    using DialogRunner = std::function<int(Dialog_Base &dialog)>;
    static void setDialogRunner(DialogRunner runner);

    KVMainMenu *mainMenu() const { return m_pMainMenu; }
    // The dialog of the running installer download; null when none is shown.
    Dialog_Base *updateProgressDialog() const;

    // Called by start-up once the window is shown.
    void triggerWizardAction();
    void enableUpgradeListPopup();
    void startAppUpdateCheck();

    // The user manual's location beside the program; empty for the edition that ships none.
    static QUrl manualUrl(const QString &companyName, bool havisk, const QString &appFilePath);
    // Which question closing asks (text id), from what runs.
    static int closeQuestionId(bool liveVideo, bool playbackPlaying, bool localPlaying);

    // Opens or shows the page of that view type, as its command does. Returns the page, or
    // null when the kind is not registered or nothing could be shown.
    QWidget *openPage(int viewType);
    // Whether the kind's command can run (its page kind is registered).
    static bool isCommandAvailable(int viewType);
    // Enables the control panel's tiles and the menu's page entries for the kinds registered
    // now and permitted to the logged-in user.
    void refreshCommands();
    // The same once the event loop comes round: the group tree changed (a page that needs a
    // channel right follows the channels there are), maybe many times in one pass.
    void queueRefreshCommands();
    // After a change of user: closes every page the new user may not see, in every window,
    // and follows the new rights in the commands.
    void applyUserRights();
    // Builds a page of a registered kind in the page stack of the window that will show it
    // (this one by default), gives it that window as owner and lists it; the session restore
    // builds its pages through it too.
    QWidget *createPage(const KVPageKind &kind, Window_Base *window = nullptr);
    // The tab text of a kind (the playback text depends on the edition).
    static QString tabText(const KVPageKind &kind, bool byCommand = true);

    // Records every window, its tabs and the live grids in the session file and the alarm
    // forwarding flags in the user settings, then hides the windows. Called once the close is
    // confirmed.
    void saveSession();
    // Puts views in the order of their order numbers by swaps; views whose number matches no
    // position stay where the swaps leave them.
    static void sortViewsByOrder(QList<ViewStatus> &views);
    // The operator's order when the record keeps one for every view, else the tab order.
    static void sortViewsForRestore(QList<ViewStatus> &views);
    // Where the first-start window goes on a screen of that size: centred, never above the top.
    static QPoint firstStartPosition(const QSize &screenSize);

signals:
    // The record player is asked to play the file (it connects here).
    void openVideoFileRequested(const QString &path, qint64 startUs);
    // Emitted once when the window closes, before the devices log out: local recording closes
    // its files then.
    void recordStop();
    // Emitted once when the window closes; returns after every worker ran its quit slot (or
    // the wait for the workers ran out).
    void quitSig();
    // The operator's answer to the update offer (true: download the installer).
    void updateOrNotRequest(bool update);

public slots:
    void ShowMessage(QString drive);
    void openPictureResponse();
    void addLocalRecordSavepathRes();
    // The installer download ended without the installer.
    void updateFailedResponse();

private slots:
    void controlpanelResponse();
    void mainviewResponse();
    void playbackResponse() { openPage(2); }
    void importResponse() { openPage(3); }
    void logResponse() { openPage(4); }
    void accountResponse() { openPage(5); }
    void deviceResponse() { openPage(6); }
    void fileResponse() { openPage(7); }
    void eMapResponse();
    void localplayBackResponse() { openPage(9); }
    void localRecordSchedule() { openPage(10); }
    void AlarmConfigResponse() { openPage(11); }
    void systemResponse();
    void closeResponse();
    void stopWorkersResponse();
    void btnAlarmClicked();
    void btnEventClicked();
    void btnClearClicked();
    void btnAutoHideClicked(bool status);
    void btnMaxClicked();
    void btnHideClicked(bool status);
    void btnAlarmSoundClicked(bool bopen);
    void openVideoResponse();
    void openLogFileResponse();
    void switchUserResponse();
    void openwizardResponse();
    void openmanualResponse();
    void openaboutResponse();
    void openContactUsResponse();
    void systemConfigureationResponse();
    void importConfigurationResponse();
    void ExportConfigurationResponse();
    void DirFullShowMsg();
    void configChangedResponse(QString key, QVariant value);
    void updateCommandResponse(int nMsg);
    void downloadAppFinishResponse(QString strAppName);
    void closeUpdateResponse();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dockReturned(QWidget *dock) override;

private:
    void createWorkers();
    static void createRecordPlayer();
    void createChrome();
    void createMenuBar();
    void connectMenu();
    int runDialog(Dialog_Base &dialog);
    void configurationFileDialog(int filterId, int titleId);
    void createDock();
    // The inner frame as high as the scroll area shows, the dock at the bottom of that.
    void fitToScrollArea();
    // Rebuilds the windows of the session file; without one, the first-start layout.
    void restoreSession();
    void restoreWindow(const WindowStatus &record);
    // A page of the session not shown yet: a stand-in listed and hosted as the page would be.
    KVDeferredPage *createDeferredPage(const KVPageKind &kind, Window_Base *window,
                                       const ViewStatus &view);
    // Builds the stand-in's page in its place (tab, page list, kind pointer) with its record.
    QWidget *buildDeferredPage(KVDeferredPage *stub);
    static void applySavedView(QWidget *page, const KVPageKind &kind, const ViewStatus &view);
    void createConnections();
    void startWorkers();
    QWidget *openSingle(const KVPageKind &kind);
    // The kind may be used by the logged-in user; otherwise says so in a toast.
    static bool permittedOrSaid(const KVPageKind &kind);
    void showPage(QWidget *page, const KVPageKind &kind);

    WorkerThreadSet *m_pWorkers = nullptr;
    Widget_ControlPanel *m_pControlPanel = nullptr;
    KvDockWidget *m_pDock = nullptr;
    Widget_StatusBar *m_pStatusBar = nullptr;
    Widget_StatusWidget *m_pStatusWidget = nullptr;
    Dialog_Base *m_pPictureDialog = nullptr;
    KVMainMenu *m_pMainMenu = nullptr;
    QPointer<Dialog_Base> m_pUpdateDialog;
    // One page per single-instance kind, by view type; only used while the page list holds it.
    QHash<int, QPointer<QWidget>> m_singlePages;
    bool m_bQuitSent = false;
    bool m_commandsRefreshQueued = false;
    bool m_bAskBeforeClose = true;
};
