#pragma once

#include "PageInterfaces.h"
#include "PageProtocol.h"
#include "RemoteDeviceInfo.h"
#include "RemoteSetMenu.h"
#include "Widget_DialogBase.h"

#include <QPointer>
#include <QVector>

class KVConfig;
class KVDevice;
class KVSessionWork;
class ListTreeWidget;
class KeptEdits;
class ParamDlg;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class RemoteConfigPages;
class RemoteSetBar;

// The remote configuration frame ("remotesetWidget"): the section list of page buttons, the
// page stack and the bottom bar (status, Default, Refresh, Save all, Save). It creates pages
// through the registered factories when their button is first pressed, queries them at first
// showing, saves the shown page or every modified page, shows remote-test outcomes and stops
// previews and tests when the dialog closes.
class RemoteSetWidget : public Widget_DialogBase
{
    Q_OBJECT
public:
    enum { PageCount = RemoteConfig::PageCount, SaveDelayMs = 2000 };

    explicit RemoteSetWidget(QWidget *parent = nullptr);
    ~RemoteSetWidget() override;

    // Reads the device's information into the record; false when there is none to read.
    bool setDevice(KVDevice *device);
    KVDevice *device() const;
    const RemoteDeviceInfo &deviceRecord() const { return m_record; }
    // The device type as the menu derived it (6 counts as 0).
    int deviceType() const { return m_deviceType; }

    // Places the page buttons for the device (after setDevice).
    void buildMenu();

    // Stops every running page preview / every running remote test that close stops.
    void stopPreview();
    void stopRemoteTests();
    // Every way the dialog closes: previews first, then tests; runs once.
    void shutDown();
    // What a page's work that goes on in the device after a close would leave (a firmware
    // upgrade under way), in the page's words; empty when nothing would.
    QString closingNotice() const;

    ParamDlg *page(int index) const;
    QPushButton *pageButton(int index) const;
    // Placed and not hidden: the operator sees the button once its section is open.
    bool isButtonListed(int index) const;
    // The placed buttons of a section, in panel order.
    QVector<int> sectionButtons(int section) const;
    ListTreeWidget *listTree() const { return m_pList; }
    QStackedWidget *pageStack() const { return m_pStack; }
    QString statusText() const;
    QLabel *statusLabel() const { return m_pStatus; }
    // A page that reports its own outcome (log search, file install) writes it here.
    // A page's own word in the status line; a Save the page refuses leaves it standing.
    void showStatus(const QString &text)
    {
        setStatus(text);
        m_pageSpoke = true;
    }
    QPushButton *refreshButton() const { return m_pBtnRefresh; }
    QPushButton *saveButton() const { return m_pBtnSave; }
    QPushButton *saveAllButton() const { return m_pBtnSaveAll; }
    QPushButton *defaultButton() const { return m_pBtnDefault; }
    QWidget *saveContainer() const { return m_pSaveBox; }
    QWidget *refreshContainer() const { return m_pRefreshBox; }
    QWidget *saveAllContainer() const { return m_pSaveAllBox; }
    QWidget *defaultContainer() const { return m_pDefaultBox; }
    // The catalogue index of the page on screen, or -1.
    int shownIndex() const;
    bool needsFirstQuery(int index) const;
    // The page exists and its last query succeeded: its controls show the device's values.
    bool holdsRead(int index) const;
    // The password checks before the Users page (index 23) is saved, with their question:
    // true cancels the save. Brings the Users page to the front when it holds edits.
    bool usersSaveGuard(int index, UsersPageHooks *users);

    // Container pages, which show pages of their own in their own stack: whether the frame has
    // yet to create the page of that index, binding a hosted page (kept out of the frame's
    // stack) and activating it (Save state, first-visit query, status line).
    bool pageCreationPending(int index) const;
    void insertHostedPage(ParamDlg *page, int index);
    void activateHostedPage(int index);

public slots:
    void brush();
    void defaultParameter();
    void paramSetSlot();
    void allParamSetSlot();
    void pressListButton();
    void stackIPCameraWidgetInit();
    void stackLiveWidgetInit();
    void deviceConnectStatus(bool connected);
    // The device's session dropped (KVSessionWork): the dialog's running work on it (previews,
    // remote tests, a page's lasting work) ends and the status line says why.
    void sessionLost(const QString &reason);
    // The slot of every page button: creates the page on first use, then activates it.
    void initPage(int index);
    // The slot of every test button: starts the test through its page.
    void startRemoteTest(int pageIndex, RemoteTestKind kind);
    // Shows the stored outcome of a test in the status line.
    void showRemoteTestResult(int pageIndex, RemoteTestKind kind);
    // A test result that came while another page showed, now that its page shows.
    void showUnseenResults(int pageIndex);

protected:
    void customEvent(QEvent *event) override;

private slots:
    void saveTimeGet();
    void saveAllTimeGet();

private:
    bool checkChannelAbility(int index, int bit, int second);
    void insertPage(ParamDlg *page, int index, bool intoStack = true);
    void activatePage(int index);
    void showFirstPage(int index);
    void showQueryStatus(int index);
    // The page's name for the status line: its info label's title, or its entry in the page
    // list where it shows none (a container of two pages, a page without an info label).
    QString pageTitle(int index) const;
    QString withCuts(const QString &status) const;
    void switchPreviews(int index);
    void connectTests(ParamDlg *page, int index);
    // The page that runs tests of this kind, with its index.
    RemoteTestHost *testHost(RemoteTestKind kind, int *index) const;
    PreviewPage *previewPage(int index) const;
    UsersPageHooks *usersPage() const;
    QWidget *testPageOf(RemoteTestHost *host, RemoteTestKind kind, int index) const;
    void setStatus(const QString &text);
    // Why a Save or Save all did not reach the device: it stands until the operator's next
    // Save, Refresh or page, also over the read the device's return brings.
    void showFailedSave(const QString &text);
    // Save follows `on` only while the shown page holds a successful read.
    void enableSaving(bool on);
    // The page has edits and holds a read: Save may send it.
    bool savable(int index) const;
    bool anySavablePage() const;
    // The page's Save; one the device does not take leaves the operator's edits on screen
    // and counted as changed (KeptEdits), whatever the page did on the failure.
    int savePage(ParamDlg *page);
    // The same with what the page held taken before (the Users page's guard may clear its
    // password fields as the Save proceeds: a failed Save shows them as typed).
    int savePage(ParamDlg *page, const KeptEdits &kept);
    bool withLivePreview() const;
    // Registers the dialog on its device's session while the device is logged in.
    void watchSession();
    void endTestsOfLostSession();
    RemoteConfigPages *pages() const;

    KVConfig *m_pConfig = nullptr;
    int m_statusCode = 1;
    bool m_saveDone = false;
    bool m_pageSpoke = false;
    // Why the device's session ended, until it is back: a Save missed meanwhile says it.
    QString m_sessionLostReason;
    // The failed Save's reason while the status line shows it.
    QString m_failedSave;
    // What a Save cut at its fields' limits, said with its outcome.
    QString m_cutSaid;
    // A Save is under way: a page that saves as an input changes (the image page's modes)
    // starts none of its own while its inputs are put back after a failure.
    bool m_saving = false;
    QString m_pageTitle;
    QTimer *m_pSaveTimer = nullptr;
    QTimer *m_pSaveAllTimer = nullptr;
    QScrollArea *m_pListArea = nullptr;
    ListTreeWidget *m_pList = nullptr;
    QStackedWidget *m_pStack = nullptr;
    RemoteSetBar *m_pBottomBar = nullptr;
    RemoteSetMenu m_menu;
    ParamDlg *m_pLastRefreshed = nullptr;
    ParamDlg *m_pPages[PageCount] = {};
    bool m_firstQuery[PageCount];
    bool m_notCreated[PageCount];
    QPointer<KVDevice> m_pDevice;
    KVSessionWork *m_pSessionWork = nullptr;
    QLabel *m_pStatus = nullptr;
    QPushButton *m_pBtnRefresh = nullptr;
    QPushButton *m_pBtnSave = nullptr;
    QPushButton *m_pBtnSaveAll = nullptr;
    QPushButton *m_pBtnDefault = nullptr;
    QWidget *m_pRefreshBox = nullptr;
    QWidget *m_pSaveBox = nullptr;
    QWidget *m_pSaveAllBox = nullptr;
    QWidget *m_pDefaultBox = nullptr;
    void *m_loginHandle = nullptr;
    RemoteDeviceInfo m_record;
    QVector<KVChannelStatus> m_channelStatus;
    int m_deviceType = 0;
    int m_channelCount = 0;
    bool m_firstPageShown = false;
    bool m_shutDown = false;
};
