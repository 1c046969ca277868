// Window_Main's session: what its windows, tabs and grids were at close, saved and rebuilt at
// the next start.
#include "Window_Main.h"

#include "KVConfig.h"
#include "KVGroup.h"
#include "KVGroupDevice.h"
#include "KVDeferredPage.h"
#include "KVGroupsModel.h"
#include "KVPageRegistry.h"
#include "KVSessionBounds.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "KVSessionFile.h"
#include "ShellPageAccess.h"
#include "TabBar.h"
#include "VexaLog.h"
#include "Widget_ControlPanel.h"
#include "Widget_MainView.h"
#include "Widget_TabWidget.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>

#include <algorithm>

namespace {

void setForwardingOfAll(bool on)
{
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    if (!groups)
        return;
    for (KVGroup *group : groups->groups()) {
        for (KVGroupDevice *device : group->groupDevices())
            device->setAlarmForwarding(on);
    }
}

QRect primaryScreenGeometry()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

QPoint Window_Main::firstStartPosition(const QSize &screenSize)
{
    // Integer division rounds toward zero; a narrow screen leaves the left edge negative.
    const int x = (screenSize.width() - 1024) / 2;
    const int y = (screenSize.height() - 768) / 2;
    return QPoint(x, qMax(0, y));
}

void Window_Main::sortViewsByOrder(QList<ViewStatus> &views)
{
    for (int p = 0; p < views.size(); ++p) {
        for (int k = p; k < views.size(); ++k) {
            if (views.at(k).order == p) {
                views.swapItemsAt(p, k);
                break;
            }
        }
    }
}

void Window_Main::sortViewsForRestore(QList<ViewStatus> &views)
{
    QSet<int> places;
    for (const ViewStatus &view : std::as_const(views)) {
        if (view.place < 0 || places.contains(view.place)) {
            sortViewsByOrder(views);
            return;
        }
        places.insert(view.place);
    }
    std::stable_sort(views.begin(), views.end(),
                     [](const ViewStatus &a, const ViewStatus &b) { return a.place < b.place; });
}

void Window_Main::saveSession()
{
    QVariantList forwarding;
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel()) {
        for (KVGroup *group : groups->groups()) {
            for (KVGroupDevice *device : group->groupDevices()) {
                if (device->alarmForwarding())
                    forwarding.append(qint64(device->ID));
            }
        }
    }
    KVConfig::instance()->m_alarmSubscribedDevices.setList(forwarding);

    // The control panel is recorded wherever it sits, also in an overflow menu or nowhere.
    if (!pageList.contains(m_pControlPanel))
        pageList.append(m_pControlPanel);
    const QList<QWidget *> pages = pageList;
    const QPoint screenOrigin = primaryScreenGeometry().topLeft();
    QList<QWidget *> windows;
    QList<WindowStatus> records;
    for (QWidget *page : pages) {
        QWidget *window = page->window();
        if (windows.contains(window))
            continue;
        windows.append(window);
        WindowStatus record;
        auto *shell = qobject_cast<Window_Base *>(window);
        record.isCurWindow = window->isActiveWindow();
        record.isFullScreen = window->isFullScreen();
        record.isMaximized = !record.isFullScreen && window->isMaximized();
        record.isMainWindow = !shell || !shell->isDetached();
        record.maxTabIndex = shell ? shell->tabBar()->count() - 1 : -1;
        QSize size = window->normalGeometry().size();
        if (size.isEmpty())
            size = window->size();
        record.geometry = QRect(window->mapToGlobal(screenOrigin), size);
        // A maximised or full-screen window lies where the screen puts it; the operator's place
        // is its normal one.
        if ((record.isMaximized || record.isFullScreen) && window->normalGeometry().isValid())
            record.geometry = window->normalGeometry();
        records.append(record);
        window->hide();
    }
    for (QWidget *page : pages) {
        auto *shell = qobject_cast<Window_Base *>(page->window());
        ViewStatus view;
        if (shell) {
            const int current = shell->tabBar()->currentIndex();
            view.isCurView = current >= 0 && shell->tabBar()->pageAt(current) == page;
            view.order = shell->tabWidget()->pagePosition(page);
            view.place = shell->tabWidget()->pageOrder(page);
        } else {
            view.order = -1;
        }
        const QString name = page->objectName();
        if (name == QLatin1String("controlpanel")) {
            view.viewType = KVPageKind::ControlPanel;
        } else if (const KVPageKind *kind = KVPageRegistry::find(name)) {
            view.viewType = kind->viewType;
        } else {
            // Not a page kind the session knows (the alarm dock in a tab, for one).
            continue;
        }
        if (auto *stub = qobject_cast<KVDeferredPage *>(page)) {
            // Never shown since the restore: it is saved as it was restored.
            view.mainViews = stub->view().mainViews;
            view.emaps = stub->view().emaps;
        } else if (auto *live = qobject_cast<Widget_MainView *>(page)) {
            MainViewStatus state;
            live->getMainViewStatus(state);
            view.mainViews.append(state);
        } else if (const KVPageKind *kind = KVPageRegistry::find(name);
                   kind && kind->currentMapId) {
            EmapStatus map;
            map.emapIDIndex = kind->currentMapId(page);
            view.emaps.append(map);
        }
        records[windows.indexOf(page->window())].views.append(view);
    }
    saveUiStatus(records);
}

void Window_Main::restoreSession()
{
    QString keptAside;
    QList<WindowStatus> records = loadUiStatus(&keptAside);
    if (!keptAside.isEmpty()) {
        if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
            toasts->showText(getText(4697).arg(QDir::toNativeSeparators(keptAside)));
    }
    if (KVSessionBounds::trim(records)) {
        qCDebug(lcMainWindow) << "session: restored in part, more pages than the shell opens";
        if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
            toasts->showText(getText(4570));
    }
    bool anyView = false;
    for (const WindowStatus &record : records)
        anyView = anyView || !record.views.isEmpty();
    if (!anyView) {
        controlpanelResponse();
        move(firstStartPosition(primaryScreenGeometry().size()));
        show1024768Response();
        setForwardingOfAll(true);
        return;
    }

    setForwardingOfAll(false);
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel()) {
        const QVariantList ids = KVConfig::instance()->m_alarmSubscribedDevices.listValue();
        for (const QVariant &value : ids) {
            bool ok = false;
            const qint64 id = value.toLongLong(&ok);
            if (!ok)
                continue;
            for (KVGroup *group : groups->groups()) {
                for (KVGroupDevice *device : group->groupDevices()) {
                    if (device->ID == id) {
                        device->setAlarmForwarding(true);
                        break;
                    }
                }
            }
        }
    }
    bool mainWindowPlaced = false;
    for (const WindowStatus &record : records) {
        mainWindowPlaced = mainWindowPlaced || record.isMainWindow;
        restoreWindow(record);
    }
    // A session without the main window's record still needs its control panel somewhere.
    if (!mainWindowPlaced && tabBar()->count() == 0) {
        controlpanelResponse();
        show1024768Response();
    }
}

void Window_Main::restoreWindow(const WindowStatus &record)
{
    QList<ViewStatus> views = record.views;
    // Tabs and overflow entries go back in the operator's order; which of them the overflow
    // menu held still follows the saved tab count.
    sortViewsForRestore(views);
    Window_Base *window = this;
    if (!record.isMainWindow)
        window = newDetached();
    // A saved place on no screen (a screen removed since, or a damaged file) would leave the
    // window out of sight: it comes back onto the primary screen.
    QPoint topLeft = record.geometry.topLeft();
    bool onScreen = false;
    for (QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->geometry().contains(topLeft);
    if (!onScreen) {
        const QScreen *primary = QGuiApplication::primaryScreen();
        topLeft = primary ? clampedPosition(topLeft, primary->availableGeometry()) : QPoint();
    }
    window->setGeometry(QRect(topLeft, window->size()));
    // A full-screen window takes its saved size first: leaving full screen returns to it, not
    // to the size of a window never laid out.
    window->showSavedSize(record.geometry.size());
    // The main window is shown by the start-up once it is complete.
    if (window != this && !record.isFullScreen)
        window->show();

    // The current tab is found by its page, not by its place in the record: a view that is
    // skipped (a kind not registered or not permitted) moves every later tab.
    QWidget *currentPage = nullptr;
    QList<KVDeferredPage *> stubs;
    for (const ViewStatus &view : std::as_const(views)) {
        if (view.viewType == KVPageKind::ControlPanel) {
            controlpanelResponse();
            if (view.isCurView)
                currentPage = m_pControlPanel;
            continue;
        }
        const KVPageKind *kind = KVPageRegistry::findByViewType(view.viewType);
        // A page of another user's session that this user may not see is not rebuilt.
        if (kind && !kind->isPermitted())
            continue;
        if (!kind) {
            qCDebug(lcMainWindow) << "session: no page kind" << view.viewType << "- skipped";
            continue;
        }
        // The current tab's page is built now; every other one starts as a stand-in, built
        // when its tab is first shown.
        const bool build = view.isCurView && !currentPage;
        QWidget *page = nullptr;
        if (build) {
            page = createPage(*kind, window);
            if (!page)
                continue;
        } else {
            KVDeferredPage *stub = createDeferredPage(*kind, window, view);
            stubs.append(stub);
            page = stub;
        }
        if (view.isCurView)
            currentPage = page;
        if (kind->viewType != KVPageKind::MainView)
            m_singlePages.insert(kind->viewType, page);
        const QString text = tabText(*kind, false);
        if (view.order <= record.maxTabIndex)
            window->addTab(page, iconNamed(kind->iconName), text);
        else
            window->addHiddenTab(page, iconNamed(kind->iconName), text);
        if (build)
            applySavedView(page, *kind, view);
    }
    const int current = currentPage ? window->tabBar()->indexOfPage(currentPage) : -1;
    window->tabBar()->setCurrentIndex(current >= 0 ? current : 0);
    for (KVDeferredPage *stub : std::as_const(stubs))
        stub->setBuilder([this](KVDeferredPage *s) { return buildDeferredPage(s); });
    const int shown = window->tabBar()->currentIndex();
    if (shown >= 0) {
        QWidget *page = KVDeferredPage::resolve(window->tabBar()->pageAt(shown));
        if (window->tabWidget()->hasPage(page))
            window->tabWidget()->stack()->setCurrentWidget(page);
    }
    // A detached window whose every page was skipped has nothing to show.
    if (window != this && window->tabBar()->count() == 0) {
        bool hosts = false;
        for (QWidget *page : std::as_const(pageList))
            hosts = hosts || ShellPageAccess::owner(page) == window;
        if (!hosts) {
            delete window;
            return;
        }
    }
    // Full screen shows the window: only once its tabs are back and the current one chosen, or
    // each tab put back would be fitted against the saved size's row, hiding the ones before.
    if (record.isFullScreen)
        window->showFullScreenResponse();
    else if (record.isMaximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

KVDeferredPage *Window_Main::createDeferredPage(const KVPageKind &kind, Window_Base *window,
                                               const ViewStatus &view)
{
    auto *stub = new KVDeferredPage(kind.objectName, view, window->tabWidget()->stack());
    ShellPageAccess::setOwner(stub, window);
    pageList.append(stub);
    connect(stub, &QObject::destroyed, this, [this, stub]() { pageList.removeAll(stub); });
    return stub;
}

QWidget *Window_Main::buildDeferredPage(KVDeferredPage *stub)
{
    const KVPageKind *kind = KVPageRegistry::findByViewType(stub->view().viewType);
    // The window that hosts the stand-in now: its tab may have been dragged elsewhere.
    auto *window = qobject_cast<Window_Base *>(stub->window());
    if (!kind || !window || !window->tabWidget()->hasPage(stub))
        return nullptr;
    QWidget *page = createPage(*kind, window);
    if (!page)
        return nullptr;
    // In the stand-in's place everywhere, so the session keeps its order.
    pageList.removeAll(page);
    const int at = pageList.indexOf(stub);
    if (at >= 0)
        pageList.replace(at, page);
    else
        pageList.append(page);
    for (auto it = m_singlePages.begin(); it != m_singlePages.end(); ++it) {
        if (it.value() == stub)
            it.value() = page;
    }
    window->tabWidget()->replacePage(stub, page);
    applySavedView(page, *kind, stub->view());
    // Later: the caller may still hold the stand-in.
    stub->deleteLater();
    return page;
}

void Window_Main::applySavedView(QWidget *page, const KVPageKind &kind, const ViewStatus &view)
{
    if (auto *live = qobject_cast<Widget_MainView *>(page)) {
        for (const MainViewStatus &state : view.mainViews)
            live->setMainViewStatus(state);
    }
    if (kind.openMap) {
        for (const EmapStatus &map : view.emaps)
            kind.openMap(page, map.emapIDIndex);
    }
}
