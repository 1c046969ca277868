#include "Window_Main.h"

#include "VexaLog.h"

#include "About.h"
#include "CAppUpdate.h"
#include "CAppUpdateProgress.h"
#include "ContactUs.h"
#include "Dialog_Base.h"
#include "KVMainMenu.h"
#include "KVTreeServices.h"
#include "KVUserTable.h"
#include "KVUsersModel.h"
#include "KvItemDelegate.h"
#include "SqlConnection.h"
#include "UserSettings.h"
#include "Widget_Menu_OpenLog.h"
#include "DevMsgDistributor.h"
#include "KVActionHooks.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalDiskInfo.h"
#include "KVLogRecordMakers.h"
#include "KVLogWriter.h"
#include "KVPageRegistry.h"
#include "KVPageRights.h"
#include "KVSessionServices.h"
#include "KVSystemLog.h"
#include "KVToolButton.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "ShellPageAccess.h"
#include "TabBar.h"
#include "Widget_ConfirmBox.h"
#include "Widget_ControlPanel.h"
#include "KVDeferredPage.h"
#include "PreviewStreamCloser.h"
#include "Widget_MainView.h"
#include "Widget_TabWidget.h"
#include "KVAlarmDockServices.h"
#include "KvDockWidget.h"
#include "Widget_Menu_OpenPicture.h"
#include "Widget_Menu_OpenVideo.h"
#include "Widget_StatusBar.h"
#include "Widget_StatusWidget.h"
#include "WorkerThreadSet.h"
#include "PopupOnTop.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThread>

#include <algorithm>

namespace {
// The window's scroll area, which holds the inner frame in its viewport.
QAbstractScrollArea *scrollAreaOfInnerFrame(const QWidget *inner)
{
    QWidget *viewport = inner->parentWidget();
    return viewport ? qobject_cast<QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
}

// The page kind behind each control panel tile; -1 for the settings tile, a dialog.
const int TileKinds[Widget_ControlPanel::TileCount] = {
    KVPageKind::MainView, KVPageKind::Playback, KVPageKind::Log, KVPageKind::Account,
    KVPageKind::Device, -1, KVPageKind::Import, KVPageKind::File, KVPageKind::Emap,
    KVPageKind::LocalPlayback, KVPageKind::LocalRecordSchedule, KVPageKind::AlarmConfig};

Window_Main::DialogRunner &dialogRunner()
{
    static Window_Main::DialogRunner runner;
    return runner;
}
}

void Window_Main::setDialogRunner(DialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

int Window_Main::runDialog(Dialog_Base &dialog)
{
    return dialogRunner() ? dialogRunner()(dialog) : dialog.exec();
}

Window_Main::Window_Main(QWidget *parent)
    : Window_Base(parent)
{
    m_bAskBeforeClose = true;
    createWorkers();
    createChrome();
    restoreSession();
    createConnections();
    if (!g_mainWindow) {
        g_mainWindow = this;
        // The device side walks every page of every window through this list.
        KVSessionServices::setPageSource([]() {
            QList<QObject *> pages;
            if (g_mainWindow) {
                for (QWidget *page : std::as_const(g_mainWindow->pageList))
                    pages.append(page);
            }
            return pages;
        });
    }
}

Window_Main::~Window_Main()
{
    qCDebug(lcMainWindow) << "~Window_Main";
    // The pages this window still parents go down after its members: they must no longer
    // reach the page list then.
    for (QWidget *page : std::as_const(pageList))
        disconnect(page, nullptr, this, nullptr);
    pageList.clear();
    if (g_mainWindow == this)
        KVSessionServices::setPageSource(nullptr);
}

Window_Main *Window_Main::instance()
{
    return qobject_cast<Window_Main *>(g_mainWindow.data());
}

void Window_Main::createWorkers()
{
    m_pWorkers = new WorkerThreadSet(this);
    connect(this, &Window_Main::quitSig, this, &Window_Main::stopWorkersResponse);
    startWorkers();
}

Dialog_Base *Window_Main::pictureDialog()
{
    if (!m_pPictureDialog) {
        // The picture viewer lives as long as the main window, hidden until the menu shows it.
        m_pPictureDialog = new Dialog_Base(new Widget_Menu_OpenPicture(nullptr, nullptr),
                                           getText(1317), this);
        // The frame would fit itself to the viewer's own size hint at every show.
        m_pPictureDialog->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        m_pPictureDialog->setFixedSize(800, 600);
        m_pPictureDialog->hide();
    }
    return m_pPictureDialog;
}

void Window_Main::createRecordPlayer()
{
    // One record player in the process, without parent: it outlives any window.
    if (g_recordPlayerDialog)
        return;
    auto *player = new Widget_Menu_OpenVideo(nullptr, nullptr);
    g_recordPlayerDialog = new Dialog_Base(player, getText(1318));
    connect(g_recordPlayerDialog, &Dialog_Base::sendCloseReq, player,
            &Widget_Menu_OpenVideo::closeRsp);
    g_recordPlayerDialog->hide();
}

void Window_Main::startWorkers()
{
    // Only the process-wide main window runs the workers.
    if (g_mainWindow)
        return;
    KVLogWriter *writer = KVLogWriter::instance();
    // Log rows the database refuses are kept by the writer; the operator hears of it once.
    const auto toast = [](const QString &text) {
        if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
            toasts->showText(text);
    };
    connect(writer, &KVLogWriter::rowsRefused, this, toast);
    connect(writer, &KVLogWriter::rowsDropped, this, toast);
    m_pWorkers->addWorker(writer, "doWork", "wmQuit");
    KVLocalDiskInfo *disk = KVLocalDiskInfo::instance();
    if (disk->thread() == QThread::currentThread()) {
        connect(disk, &KVLocalDiskInfo::showMessageRequest, this, &Window_Main::ShowMessage);
        m_pWorkers->addWorker(disk, "doWork", "wmQuit");
    }
}

void Window_Main::createChrome()
{
    createMenuBar();
    m_pControlPanel = new Widget_ControlPanel(this);
    m_pControlPanel->setObjectName(QStringLiteral("controlpanel"));
    m_pControlPanel->hide();
    createDock();
}

void Window_Main::createDock()
{
    m_pDock = new KvDockWidget(this);
    m_pDock->setObjectName(QStringLiteral("alarm"));
    // Made in the dock: moved into it, they would be styled a second time.
    m_pStatusBar = new Widget_StatusBar(false, true, m_pDock);
    m_pStatusWidget = new Widget_StatusWidget(m_pDock);
    m_pDock->setTopWidget(m_pStatusBar);
    m_pDock->setContentWidget(m_pStatusWidget);
    m_pStatusWidget->setColumnWidth();
    // The dock lies over the bottom edge of the window (the inner frame keeps 29 px free for
    // it); outside the top layout, so that no layout pass moves it from there.
    m_pDock->raise();
    // A page wider than the window brings the horizontal scroll bar without a resize.
    if (QAbstractScrollArea *area = scrollAreaOfInnerFrame(innerFrame()))
        connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
                &Window_Main::fitToScrollArea, Qt::QueuedConnection);
}

void Window_Main::fitToScrollArea()
{
    // The height the scroll area shows: a horizontal scroll bar takes its share of the window,
    // and a frame as high as the window was cut at the bottom.
    const QAbstractScrollArea *area = scrollAreaOfInnerFrame(innerFrame());
    innerFrame()->setFixedHeight(area ? area->viewport()->height() : height());
    if (m_pStatusBar)
        btnHideClicked(m_pStatusBar->isDockHidden());
}

void Window_Main::createMenuBar()
{
    m_pMainMenu = new KVMainMenu(this, *KVConfig::instance());
}

void Window_Main::connectMenu()
{
    KVMainMenu *menu = m_pMainMenu;
    using E = KVMainMenu;
    const auto on = [this, menu](KVMainMenu::Entry entry, void (Window_Main::*slot)()) {
        connect(menu->action(entry), &QAction::triggered, this, slot);
    };
    on(E::OpenPicture, &Window_Main::openPictureResponse);
    on(E::OpenVideo, &Window_Main::openVideoResponse);
    on(E::OpenLog, &Window_Main::openLogFileResponse);
    on(E::Exit, &Window_Main::CloseButtonClicked);
    on(E::Lock, &Window_Main::LockButtonClicked);
    on(E::SwitchUser, &Window_Main::switchUserResponse);
    on(E::LocalSettings, &Window_Main::systemConfigureationResponse);
    on(E::ImportConfiguration, &Window_Main::importConfigurationResponse);
    on(E::ExportConfiguration, &Window_Main::ExportConfigurationResponse);
    on(E::AlarmConfiguration, &Window_Main::AlarmConfigResponse);
    on(E::ControlPanel, &Window_Main::controlpanelResponse);
    on(E::LiveView, &Window_Main::mainviewResponse);
    on(E::RemotePlayback, &Window_Main::playbackResponse);
    on(E::LocalRecordSchedule, &Window_Main::localRecordSchedule);
    on(E::LocalPlayback, &Window_Main::localplayBackResponse);
    on(E::Emap, &Window_Main::eMapResponse);
    on(E::Accounts, &Window_Main::accountResponse);
    on(E::ImportDevices, &Window_Main::importResponse);
    on(E::Wizard, &Window_Main::openwizardResponse);
    on(E::Manual, &Window_Main::openmanualResponse);
    on(E::About, &Window_Main::openaboutResponse);
    on(E::Contact, &Window_Main::openContactUsResponse);
}

void Window_Main::createConnections()
{
    connect(this, &Window_Base::closeWindowRequest, this, &Window_Main::closeResponse);
    connectMenu();
    Widget_ControlPanel *panel = m_pControlPanel;
    connect(panel, &Widget_ControlPanel::mainviewRequest, this, &Window_Main::mainviewResponse);
    connect(panel, &Widget_ControlPanel::playbackRequest, this, &Window_Main::playbackResponse);
    connect(panel, &Widget_ControlPanel::logRequest, this, &Window_Main::logResponse);
    connect(panel, &Widget_ControlPanel::accountRequest, this, &Window_Main::accountResponse);
    connect(panel, &Widget_ControlPanel::deviceRequest, this, &Window_Main::deviceResponse);
    connect(panel, &Widget_ControlPanel::systemRequest, this, &Window_Main::systemResponse);
    connect(panel, &Widget_ControlPanel::importRequest, this, &Window_Main::importResponse);
    connect(panel, &Widget_ControlPanel::fileRequest, this, &Window_Main::fileResponse);
    connect(panel, &Widget_ControlPanel::eMapRequest, this, &Window_Main::eMapResponse);
    connect(panel, &Widget_ControlPanel::localRecordScheduleReq, this,
            &Window_Main::localRecordSchedule);
    connect(panel, &Widget_ControlPanel::localPlayBackRequest, this,
            &Window_Main::localplayBackResponse);
    connect(panel, &Widget_ControlPanel::AlarmConfigReq, this, &Window_Main::AlarmConfigResponse);
    Widget_StatusBar *bar = m_pStatusBar;
    connect(bar, &Widget_StatusBar::AlarmClicked, this, &Window_Main::btnAlarmClicked);
    connect(bar, &Widget_StatusBar::EventClicked, this, &Window_Main::btnEventClicked);
    connect(bar, &Widget_StatusBar::ClearClicked, this, &Window_Main::btnClearClicked);
    connect(bar, &Widget_StatusBar::AutoHideClicked, this, &Window_Main::btnAutoHideClicked);
    connect(bar, &Widget_StatusBar::MaxClicked, this, &Window_Main::btnMaxClicked);
    connect(bar, &Widget_StatusBar::HideClicked, this, &Window_Main::btnHideClicked);
    connect(m_pDock, &KvDockWidget::hide, bar, &Widget_StatusBar::setAutoHide);
    connect(m_pStatusWidget, &Widget_StatusWidget::alarmInserted, bar,
            &Widget_StatusBar::doAlarmInserted);
    connect(bar, &Widget_StatusBar::AlarmSoundClicked, this, &Window_Main::btnAlarmSoundClicked);
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper()) {
        connect(toasts, &Model_MsgHelper::openVideoFileRequest, this,
                [](const QString &path, int start, int) { openVideoFile(path, start); });
    }
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this, &Window_Main::applyUserRights);
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel()) {
        for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(groups, changed, this, &Window_Main::queueRefreshCommands);
        connect(groups, &QAbstractItemModel::modelReset, this,
                &Window_Main::queueRefreshCommands);
    }
    refreshCommands();
}

void Window_Main::queueRefreshCommands()
{
    if (m_commandsRefreshQueued)
        return;
    m_commandsRefreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            m_commandsRefreshQueued = false;
            refreshCommands();
        },
        Qt::QueuedConnection);
}

bool Window_Main::permittedOrSaid(const KVPageKind &kind)
{
    if (kind.isPermitted())
        return true;
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(KVPageRights::refusal(kind.viewType));
    return false;
}

void Window_Main::applyUserRights()
{
    const QList<QWidget *> pages = pageList;
    for (QWidget *page : pages) {
        const KVPageKind *kind = KVPageRegistry::find(page->objectName());
        if (!kind || kind->isPermitted() || !pageList.contains(page))
            continue;
        ShellPageAccess::stopMedia(page);
        auto *window = qobject_cast<Window_Base *>(ShellPageAccess::owner(page));
        if (window && window->tabWidget()->hasPage(page))
            window->tabWidget()->closePage(page);
        else
            deletePage(page);
    }
    refreshCommands();
}

bool Window_Main::isCommandAvailable(int viewType)
{
    if (viewType == KVPageKind::ControlPanel)
        return true;
    return KVPageRegistry::findByViewType(viewType) != nullptr;
}

void Window_Main::refreshCommands()
{
    // A kind the logged-in user may not see keeps its tile and entry, disabled, with the
    // reason on its tool tip: a command never does nothing without a word.
    const auto permitted = [](int viewType) {
        const KVPageKind *kind = KVPageRegistry::findByViewType(viewType);
        return !kind || kind->isPermitted();
    };
    for (int i = 0; i < Widget_ControlPanel::TileCount; ++i) {
        const bool allowed = TileKinds[i] < 0 || permitted(TileKinds[i]);
        const bool available =
            TileKinds[i] < 0 ? KVActionHooks::available(KVActionHooks::Window::OpenLocalSettings)
                             : isCommandAvailable(TileKinds[i]);
        m_pControlPanel->tile(i)->setEnabled(available && allowed);
        m_pControlPanel->tile(i)->setToolTip(allowed ? QString()
                                                     : KVPageRights::refusal(TileKinds[i]));
    }
    // A menu entry whose page kind or action is not registered stays disabled.
    using E = KVMainMenu;
    using H = KVActionHooks::Window;
    const std::pair<E::Entry, int> pages[] = {
        {E::AlarmConfiguration, KVPageKind::AlarmConfig}, {E::LiveView, KVPageKind::MainView},
        {E::RemotePlayback, KVPageKind::Playback},
        {E::LocalRecordSchedule, KVPageKind::LocalRecordSchedule},
        {E::LocalPlayback, KVPageKind::LocalPlayback}, {E::Emap, KVPageKind::Emap},
        {E::Accounts, KVPageKind::Account}, {E::ImportDevices, KVPageKind::Import}};
    for (const auto &[entry, kind] : pages) {
        const bool allowed = permitted(kind);
        m_pMainMenu->action(entry)->setEnabled(isCommandAvailable(kind) && allowed);
        m_pMainMenu->action(entry)->setToolTip(allowed ? QString() : KVPageRights::refusal(kind));
    }
    const std::pair<E::Entry, H> hooks[] = {
        {E::SwitchUser, H::SwitchUser}, {E::LocalSettings, H::OpenLocalSettingsFromMenu},
        {E::Wizard, KVConfig::instance()->isStellwick() ? H::OpenWizardModeless : H::OpenWizard}};
    for (const auto &[entry, hook] : hooks)
        m_pMainMenu->action(entry)->setEnabled(KVActionHooks::available(hook));
    m_pMainMenu->action(E::Lock)->setEnabled(KVPageRegistry::hasLockContent());
}

QString Window_Main::tabText(const KVPageKind &kind, bool byCommand)
{
    if (kind.viewType == KVPageKind::Playback)
        return getText(KVConfig::instance()->isGeneric() ? 1307 : 1306);
    if (kind.viewType == KVPageKind::AlarmConfig)
        return getText(byCommand ? 1333 : 1316);
    return getText(kind.textId);
}

QWidget *Window_Main::createPage(const KVPageKind &kind, Window_Base *window)
{
    if (!window)
        window = this;
    // Built where its tab will show it: a page moved there later is styled a second time under
    // the application's style sheet, every cell of a live grid included.
    QWidget *page = kind.create ? kind.create(window->tabWidget()->stack()) : nullptr;
    if (!page)
        return nullptr;
    page->setObjectName(kind.objectName);
    // Pages take their parent for their owner; the owner is the window, not its page stack.
    ShellPageAccess::setOwner(page, window);
    pageList.append(page);
    // A page deleted behind the shell's back must not stay listed.
    connect(page, &QObject::destroyed, this, [this, page]() { pageList.removeAll(page); });
    return page;
}

void Window_Main::showPage(QWidget *page, const KVPageKind &kind)
{
    page = KVDeferredPage::resolve(page);
    auto *owner = qobject_cast<Window_Base *>(ShellPageAccess::owner(page));
    if (owner)
        owner->addTab(page, iconNamed(kind.iconName), tabText(kind));
}

QWidget *Window_Main::openPage(int viewType)
{
    if (viewType == KVPageKind::ControlPanel) {
        controlpanelResponse();
        return m_pControlPanel;
    }
    const KVPageKind *kind = KVPageRegistry::findByViewType(viewType);
    if (!kind)
        return nullptr;
    if (viewType == KVPageKind::MainView) {
        mainviewResponse();
    } else if (viewType == KVPageKind::Emap) {
        eMapResponse();
    } else {
        return openSingle(*kind);
    }
    // Refused (and said so): no page of the kind came forward.
    if (!kind->isPermitted())
        return nullptr;
    const int index = tabBar()->currentIndex();
    return index >= 0 ? tabBar()->pageAt(index) : nullptr;
}

QWidget *Window_Main::openSingle(const KVPageKind &kind)
{
    if (!permittedOrSaid(kind))
        return nullptr;
    QWidget *page = m_singlePages.value(kind.viewType);
    if (!page || !pageList.contains(page)) {
        page = createPage(kind);
        if (!page)
            return nullptr;
        m_singlePages.insert(kind.viewType, page);
    }
    // A page of the session not shown yet is built now, in its place.
    page = KVDeferredPage::resolve(page);
    if (!ShellPageAccess::owner(page))
        return nullptr;
    showPage(page, kind);
    return page;
}

void Window_Main::controlpanelResponse()
{
    addTab(m_pControlPanel, iconNamed(QStringLiteral("controlpanel")), getText(1319));
}

void Window_Main::mainviewResponse()
{
    const KVPageKind *kind = KVPageRegistry::findByViewType(KVPageKind::MainView);
    if (!kind || !permittedOrSaid(*kind))
        return;
    QList<QWidget *> live;
    bool found = false;
    // A copy: showing a page of the session not shown yet builds it into the list.
    const QList<QWidget *> pages = pageList;
    for (QWidget *page : pages) {
        if (page->objectName() != kind->objectName)
            continue;
        live.append(page);
        if (ShellPageAccess::owner(page) == this) {
            showPage(page, *kind);
            found = true;
        }
    }
    if (found)
        return;
    if (live.size() < MaxLivePages) {
        if (QWidget *page = createPage(*kind))
            addTab(page, iconNamed(kind->iconName), tabText(*kind));
        return;
    }
    if (ShellPageAccess::owner(live.first()))
        showPage(live.first(), *kind);
}

void Window_Main::eMapResponse()
{
    const KVPageKind *kind = KVPageRegistry::findByViewType(KVPageKind::Emap);
    if (!kind || !permittedOrSaid(*kind))
        return;
    bool found = false;
    const QList<QWidget *> pages = pageList;
    for (QWidget *page : pages) {
        if (page->objectName() == kind->objectName && ShellPageAccess::owner(page) == this) {
            addTab(KVDeferredPage::resolve(page), iconNamed(kind->iconName), tabText(*kind));
            found = true;
        }
    }
    if (found)
        return;
    if (QWidget *page = createPage(*kind))
        addTab(page, iconNamed(kind->iconName), tabText(*kind));
}

void Window_Main::systemResponse()
{
    KVActionHooks::run(KVActionHooks::Window::OpenLocalSettings, this);
}

void Window_Main::closeResponse()
{
    close();
}

void Window_Main::ShowMessage(QString drive)
{
    // The toast does not name the drive (its text speaks of the recording folder as a whole);
    // the log row, which outlives it, does.
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    KVLogRecordMakers::queueSystemLog(user ? user->ID : 0, uint8_t(KVSystemLog::DiskSpaceLow),
                                      false, drive);
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(getText(1341));
}

void Window_Main::openVideoFile(const QString &path, qint64 startUs)
{
    Window_Main *window = instance();
    if (window)
        emit window->openVideoFileRequested(path, startUs);
    // The player comes with a main window: without one there is nowhere to play.
    if (!window && !g_recordPlayerDialog)
        return;
    createRecordPlayer();
    PopupOnTop::show(g_recordPlayerDialog, window, PopupOnTop::Focus::Take);
    auto *player = qobject_cast<Widget_Menu_OpenVideo *>(g_recordPlayerDialog->contentWidget());
    if (player && !path.isEmpty())
        player->openFile(path, quint64(std::max<qint64>(startUs, 0)));
}

void Window_Main::btnAlarmClicked()
{
    m_pStatusWidget->setCurrentIndex(0);
}

void Window_Main::btnEventClicked()
{
    m_pStatusWidget->setCurrentIndex(1);
}

void Window_Main::btnClearClicked()
{
    const KVAlarmDockServices &services = KVAlarmDockServices::get();
    if (services.clearAllAlarms)
        services.clearAllAlarms();
    m_pStatusWidget->setColumnWidth();
}

void Window_Main::btnAutoHideClicked(bool)
{
    // The status bar keeps the auto-hide state itself.
}

void Window_Main::btnAlarmSoundClicked(bool bopen)
{
    if (DevMsgDistributor *distributor = Model_ServiceLocator::getDevMsgDistributor())
        distributor->setAlarmSoundEnabled(bopen);
}

void Window_Main::btnHideClicked(bool status)
{
    // In a tab the page layout sizes the dock.
    if (m_pStatusBar->isInTab())
        return;
    const int w = width();
    // Above the window's horizontal scroll bar, when a page wider than the window shows it:
    // lying over the bar, the dock left the rest of the page out of reach.
    int h = height();
    if (const QAbstractScrollArea *area = scrollAreaOfInnerFrame(innerFrame());
        area && area->horizontalScrollBar()->isVisible())
        h -= area->horizontalScrollBar()->height();
    // The pages end where the expanded dock begins: laid over them, it hid the live grid's
    // bottom row and tool bar and the playback page's calendar and transport bar.
    innerFrame()->layout()->setContentsMargins(0, 0, 0, status ? 29 : DockExpandedHeight);
    if (status) {
        m_pDock->setGeometry(0, h - 31, w, DockCollapsedHeight);
        m_pDock->contentWidget()->hide();
    } else {
        m_pDock->setGeometry(0, h - DockExpandedHeight, w, DockExpandedHeight);
        m_pDock->contentWidget()->show();
    }
    m_pDock->raise();
}

void Window_Main::btnMaxClicked()
{
    m_pStatusBar->setToolButtonsVisible(false);
    m_pStatusBar->setInTab(true);
    m_pDock->contentWidget()->show();
    innerFrame()->layout()->setContentsMargins(0, 0, 0, 0);
    addTab(m_pDock, iconNamed(QStringLiteral("mainview")), getText(1346));
}

void Window_Main::dockReturned(QWidget *dock)
{
    if (dock != m_pDock)
        return;
    m_pStatusBar->setInTab(false);
    m_pStatusBar->setToolButtonsVisible(true);
    btnHideClicked(m_pStatusBar->isDockHidden());
}

void Window_Main::resizeEvent(QResizeEvent *event)
{
    Window_Base::resizeEvent(event);
    fitToScrollArea();
}

void Window_Main::stopWorkersResponse()
{
    m_pWorkers->quitAll(WorkerQuitTimeoutMs);
}

int Window_Main::closeQuestionId(bool liveVideo, bool playbackPlaying, bool localPlaying)
{
    if (liveVideo && playbackPlaying)
        return 1300;
    if (liveVideo)
        return 1298;
    if (playbackPlaying)
        return 1301;
    if (localPlaying)
        return 1302;
    return 1304;
}

void Window_Main::closeEvent(QCloseEvent *event)
{
    // A second close after the shutdown ran (the process ending) has nothing left to stop.
    if (m_bQuitSent) {
        event->accept();
        return;
    }
    QList<Widget_MainView *> livePages;
    QWidget *playback = nullptr;
    QWidget *localPlayback = nullptr;
    for (QWidget *page : std::as_const(pageList)) {
        const QString name = page->objectName();
        if (name == QLatin1String("mainview")) {
            auto *live = qobject_cast<Widget_MainView *>(page);
            if (live && live->hasOpenedVideo())
                livePages.append(live);
        } else if (name == QLatin1String("playback")) {
            playback = page;
        } else if (name == QLatin1String("localplayback")) {
            localPlayback = page;
        }
    }
    // The map's pop-up videos go even when the operator then keeps the client open.
    KVActionHooks::run(KVActionHooks::Window::CloseMapVideos, this);
    const bool playbackPlaying = playback && ShellPageAccess::isMediaRunning(playback);
    const bool localPlaying = localPlayback && ShellPageAccess::isMediaRunning(localPlayback);

    if (m_bAskBeforeClose) {
        const int textId = closeQuestionId(!livePages.isEmpty(), playbackPlaying, localPlaying);
        Dialog_Base dialog(new Widget_ConfirmBox(getText(textId)), getText(1630));
        if (runDialog(dialog) != 0) {
            event->ignore();
            return;
        }
    }

    // From here on another program's lock is waited for a few seconds in all: what the
    // database refuses then is kept for the next start.
    SqlConnection::limitLockWaits(SqlConnection::CloseLockWaitMs);
    // The session first, so the grids are stored as the operator left them.
    saveSession();
    for (Widget_MainView *live : std::as_const(livePages))
        live->stopAllVideos();
    // Streams of windows or tabs closed a moment ago stop before the devices log out too.
    PreviewStreamCloser::flush();
    if (playbackPlaying)
        ShellPageAccess::stopMedia(playback);
    if (localPlaying)
        ShellPageAccess::stopMedia(localPlayback);
    emit recordStop();
    KVTreeServices::stopAllRecording();
    // Before the logouts: each logout hands the alarms still cached to the alarm model, whose
    // linkage must start nothing the ending sessions would leave behind.
    KVTreeServices::closeLinkage();
    if (KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel()) {
        for (KVDevice *device : devices->devices())
            device->logout(false);
    }
    m_bQuitSent = true;
    emit quitSig();
    event->accept();
}

void Window_Main::openPictureResponse()
{
    Dialog_Base *dialog = pictureDialog();
    dialog->show();
    dialog->raise();
}

void Window_Main::openVideoResponse()
{
    openVideoFile(QString(), 0);
}

void Window_Main::openLogFileResponse()
{
    Dialog_Base dialog(new Widget_Menu_OpenLog(nullptr), getText(1343));
    runDialog(dialog);
}

void Window_Main::switchUserResponse()
{
    int users = 0;
    {
        SqlConnection conn;
        const SqlRead<int> count = KVUserTable::userCount(conn);
        // Unread, the switch is offered all the same: its dialog takes a typed name.
        users = count.ok() ? count.value() : 2;
    }
    if (users > 1 && KVActionHooks::run(KVActionHooks::Window::SwitchUser, this))
        return;
    if (users <= 1) {
        if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
            toasts->showText(getText(1344));
    }
}

void Window_Main::openwizardResponse()
{
    // One edition keeps the wizard open beside the client; the others wait for it.
    KVActionHooks::run(KVConfig::instance()->isStellwick()
                           ? KVActionHooks::Window::OpenWizardModeless
                           : KVActionHooks::Window::OpenWizard,
                       this);
}

QUrl Window_Main::manualUrl(const QString &companyName, bool havisk, const QString &appFilePath)
{
    if (companyName == QLatin1String("Pellimar"))
        return QUrl();
    QString path = QDir::fromNativeSeparators(appFilePath);
    path = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    path += havisk ? QStringLiteral("QT_Vexa-Surveillance_client.pdf")
                   : QStringLiteral("USER_MANUAL_EN.pdf");
    return QUrl::fromLocalFile(path);
}

void Window_Main::openmanualResponse()
{
    const KVConfig *config = KVConfig::instance();
    const QUrl url = manualUrl(config->m_companyName, config->isHavisk(),
                               QCoreApplication::applicationFilePath());
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

void Window_Main::openaboutResponse()
{
    Dialog_Base dialog(new About(nullptr), getText(1340));
    dialog.activateWindow();
    runDialog(dialog);
}

void Window_Main::openContactUsResponse()
{
    Dialog_Base dialog(new ContactUs(nullptr), getText(2091));
    dialog.activateWindow();
    runDialog(dialog);
}

void Window_Main::systemConfigureationResponse()
{
    KVActionHooks::run(KVActionHooks::Window::OpenLocalSettingsFromMenu, this);
}

void Window_Main::configurationFileDialog(int filterId, int titleId)
{
    auto *files = new QFileDialog(nullptr);
    files->setNameFilter(getText(filterId));
    files->setItemDelegate(new KvItemDelegate(files));
    // No format is defined for these files: the choice only ends the dialog.
    Dialog_Base dialog(files, getText(titleId));
    runDialog(dialog);
}

void Window_Main::importConfigurationResponse()
{
    configurationFileDialog(1348, 1349);
}

void Window_Main::ExportConfigurationResponse()
{
    configurationFileDialog(1350, 1351);
}

void Window_Main::addLocalRecordSavepathRes()
{
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(getText(1342));
}

void Window_Main::DirFullShowMsg()
{
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(getText(1347));
}

void Window_Main::configChangedResponse(QString key, QVariant value)
{
    if (key == QLatin1String("mainwindow/fullscreen") && value.toBool())
        fullScreenAction()->trigger();
}

void Window_Main::triggerWizardAction()
{
    m_pMainMenu->action(KVMainMenu::Wizard)->activate(QAction::Trigger);
}

void Window_Main::enableUpgradeListPopup()
{
    KVActionHooks::run(KVActionHooks::Window::EnableUpgradePopup, this);
}

void Window_Main::startAppUpdateCheck()
{
    CAppUpdate *update = CAppUpdate::instance();
    if (!update)
        return;
    connect(update, &CAppUpdate::updateCommandRequest, this,
            &Window_Main::updateCommandResponse);
    connect(update, &CAppUpdate::downloadAppFinishRequest, this,
            &Window_Main::downloadAppFinishResponse);
    connect(update, &CAppUpdate::downloadFailedRequest, this,
            &Window_Main::updateFailedResponse);
    connect(this, &Window_Main::updateOrNotRequest, update, &CAppUpdate::updateOrNotResponse);
    // A no or a cancel also ends a transfer that is running now: the queued answer would only
    // reach the update's thread after it.
    connect(this, &Window_Main::updateOrNotRequest, update, [update](bool yes) {
        if (!yes)
            update->requestStop();
    }, Qt::DirectConnection);
    const QString iniPath = QFileInfo(userSettingsFileName()).absolutePath()
        + QStringLiteral("/VexaUpdateCfg.ini");
    const CAppUpdate::ServerLogin login = CAppUpdate::serverLogin(iniPath);
    update->setParameters(login.server, login.user, login.password,
                          KVConfig::instance()->m_version, iniPath, 21);
    // One of the joined workers: closing stops a transfer (the flag, at once, since the check
    // blocks its thread while it transfers) and waits for the thread within the workers' time.
    m_pWorkers->addWorker(update, "StartUpdate", "requestStop",
                          [guard = QPointer<CAppUpdate>(update)]() {
                              if (guard)
                                  guard->requestStop();
                          });
}

void Window_Main::updateCommandResponse(int nMsg)
{
    if (nMsg != -1) {
        if (m_pUpdateDialog) {
            if (auto *progress =
                    qobject_cast<CAppUpdateProgress *>(m_pUpdateDialog->contentWidget()))
                progress->setProgress(nMsg);
        }
        return;
    }
    const QString question =
        QStringLiteral("%1<br>%2</br><br><font color=red>%3</font></br>")
            .arg(getText(1354), getText(1355), getText(1356));
    bool yes = false;
    {
        Dialog_Base dialog(new Widget_ConfirmBox(question), getText(1353));
        yes = runDialog(dialog) == 0;
    }
    emit updateOrNotRequest(yes);
    if (!yes)
        return;
    auto *dialog = new Dialog_Base(new CAppUpdateProgress(nullptr), getText(1665));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &Dialog_Base::sendCloseReq, this, &Window_Main::closeUpdateResponse);
    m_pUpdateDialog = dialog;
    dialog->show();
}

Dialog_Base *Window_Main::updateProgressDialog() const
{
    return m_pUpdateDialog;
}

void Window_Main::closeUpdateResponse()
{
    m_pUpdateDialog = nullptr;
    emit updateOrNotRequest(false);
}

void Window_Main::updateFailedResponse()
{
    if (Dialog_Base *dialog = m_pUpdateDialog) {
        // Closed by us, not cancelled by the operator: the check has stopped already.
        m_pUpdateDialog = nullptr;
        disconnect(dialog, nullptr, this, nullptr);
        dialog->close();
    }
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(getText(4000));
}

void Window_Main::downloadAppFinishResponse(QString strAppName)
{
    if (Dialog_Base *dialog = m_pUpdateDialog) {
        // Not a cancel: that would delete the finished installer.
        m_pUpdateDialog = nullptr;
        disconnect(dialog, nullptr, this, nullptr);
        dialog->hide();
        dialog->close();
    }
    m_bAskBeforeClose = false;
    QString path = strAppName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // "file://" and an absolute path: "file:///..." with "/" only.
    KVConfig::instance()->m_installerUrl = QStringLiteral("file://") + path;
    close();
}
