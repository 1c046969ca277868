/*
 * Runs the frame shared by the main window and the detached ones: title bar and tabs in a scroll
 * area, with sizing, locking, closing and the dragging of tabs between windows. A press on the tab
 * bar arms a drag, a move out of the bar takes the tab off and runs it, and the drop is handled by
 * the receiving window's own event filter; a tab nobody takes gets a new detached window. The main
 * window's pageList is the shared record of living pages, so deletePage must be the way a page
 * goes. m_bDetached selects the closing and dragging rules.
 */
#include "Window_Base.h"

#include "Dialog_Base.h"
#include "KVPageRegistry.h"
#include "KvScrollArea.h"
#include "LanguageTable.h"
#include "TabMimeData.h"
#include "ShellPageAccess.h"
#include "TabBar.h"
#include "Widget_Cpu.h"
#include "Widget_TabBar.h"
#include "Widget_TabWidget.h"
#include "Widget_TitleBar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

// Turns null by itself when the main window is destroyed, so code here tests it before reaching
// for pageList.
QPointer<Window_Base> g_mainWindow;

const char *const Window_Base::TabDragFormat = "tab-drag-data";

namespace {
Window_Base::DragRunner &dragRunner()
{
    // Empty until setDragRunner fills it; while it is empty, tabBarMouseMove runs QDrag::exec
    // itself.
    static Window_Base::DragRunner runner;
    return runner;
}

QRect availableUnderCursor()
{
    // No screen is found when the cursor lies in a gap between monitors; the primary one then
    // stands in.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

using DragRecord = Window_Base::TabDragData *;

// The window whose tab drag runs now. A drop is only taken from it: the address a drag carries
// is never read unless it is this window's own record.
QPointer<Window_Base> &activeDragSource()
{
    // Shared by all windows, since the window that gets the drop is often not the one that started
    // the drag. The QPointer turns null if the source is destroyed meanwhile.
    static QPointer<Window_Base> source;
    return source;
}
}

Window_Base::Window_Base(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent)
{
    // Before any child exists: changing the flags later re-parents the window, and under the
    // application's style sheet that styles every widget in it again.
    setWindowFlags(flags);

    m_pSizeMenu = new QMenu(this);
    m_pSizeGroup = new QActionGroup(this);
    // Not exclusive, because a restored size that is none of the three leaves all of them
    // unchecked (see showSavedSize).
    m_pSizeGroup->setExclusive(false);
    m_pActFullScreen = new QAction(getText(1295), m_pSizeGroup);
    m_pAct1024 = new QAction(getText(1293), m_pSizeGroup);
    m_pAct1280 = new QAction(getText(1294), m_pSizeGroup);
    for (QAction *action : {m_pActFullScreen, m_pAct1024, m_pAct1280})
        action->setCheckable(true);
    m_pSizeMenu->addAction(m_pAct1024);
    m_pSizeMenu->addAction(m_pAct1280);
    m_pSizeMenu->addAction(m_pActFullScreen);

    // Each widget is made in its final parent, for the same reason: the scroll area measures
    // (and so styles) its content as soon as it gets it.
    m_pScrollArea = new KvScrollArea(this);
    m_pInnerFrame = new QFrame(m_pScrollArea->viewport());
    m_pTitleBar = new Widget_TitleBar(m_pInnerFrame);
    m_pTabWidget = new Widget_TabWidget(m_pInnerFrame);
    m_pTabBar = m_pTabWidget->tabBar();
    // From here on eventFilter sees the bar's mouse and drag events before the bar does.
    m_pTabBar->installEventFilter(this);

    m_pInnerLayout = new QVBoxLayout(m_pInnerFrame);
    m_pInnerLayout->setSpacing(0);
    // Room at the bottom for the main window's collapsed alarm dock.
    m_pInnerLayout->setContentsMargins(0, 0, 0, 29);
    m_pInnerLayout->addWidget(m_pTitleBar);
    m_pInnerLayout->addWidget(m_pTabWidget, 1);

    m_pScrollArea->setWidget(m_pInnerFrame);
    m_pScrollArea->setWidgetResizable(true);
    m_pScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pScrollArea->setFrameShape(QFrame::NoFrame);

    m_pTopLayout = new QVBoxLayout(this);
    m_pTopLayout->setContentsMargins(0, 0, 0, 0);
    m_pTopLayout->setSpacing(0);
    m_pTopLayout->addWidget(m_pScrollArea, 1);

    connect(m_pTitleBar->minButton(), &QToolButton::clicked, this,
            &Window_Base::showMinResponse);
    connect(m_pTitleBar->maxButton(), &QToolButton::clicked, this,
            &Window_Base::MaxButtonClicked);
    connect(m_pTitleBar->closeButton(), &QToolButton::clicked, this,
            &Window_Base::CloseButtonClicked);
    connect(m_pTitleBar->lockButton(), &QToolButton::clicked, this,
            &Window_Base::LockButtonClicked);
    // Without an unlock form from the accounts side there is nothing to lock with.
    m_pTitleBar->lockButton()->setEnabled(KVPageRegistry::hasLockContent());
    connect(m_pTitleBar, &Widget_TitleBar::moveWindowRequest, this, &Window_Base::MoveWindow);
    connect(m_pTitleBar, &Widget_TitleBar::maxWindowRequest, this,
            &Window_Base::MaxButtonClicked);
    connect(m_pAct1024, &QAction::triggered, this, &Window_Base::show1024768Response);
    connect(m_pAct1280, &QAction::triggered, this, &Window_Base::show12801024Response);
    connect(m_pActFullScreen, &QAction::triggered, this, &Window_Base::showFullScreenResponse);
    connect(m_pTabWidget, &Widget_TabWidget::widgetRemoved, this, &Window_Base::tabClosed);

    setObjectName(QStringLiteral("basewindow"));
}

Window_Base::~Window_Base()
{
    // Pages that go down with this window must not stay listed.
    if (g_mainWindow && g_mainWindow != this) {
        for (QWidget *page : m_pTabWidget->pages())
            g_mainWindow->pageList.removeAll(page);
    }
}

void Window_Base::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

void Window_Base::addTab(QWidget *page, const QIcon &icon, const QString &text)
{
    m_pTabWidget->addTab(page, icon, text);
}

void Window_Base::addHiddenTab(QWidget *page, const QIcon &icon, const QString &text)
{
    m_pTabWidget->addHiddenTab(page, icon, text);
}

void Window_Base::insertTitleBarWidget(QWidget *widget)
{
    // Position 1 is behind the row's first item; a widget inserted later lands in front of the
    // earlier ones.
    m_pTitleBar->rowLayout()->insertWidget(1, widget);
}

void Window_Base::makeDetached()
{
    setGeometry(QRect(QCursor::pos(), QSize(1024, 768)));
    // The window deletes itself once a close is accepted, so whoever made it must not delete it or
    // keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Nothing to do for a window built with these flags.
    setWindowFlags(DetachedFlags);
    m_pInnerLayout->setContentsMargins(0, 0, 0, 0);
    m_bDetached = true;
    m_pTitleBar->minButton()->hide();
    m_pTabWidget->tabBarFrame()->cornerWidget()->hide();
    selectSizeAction(m_pAct1024);
}

// The window comes back without a parent and not yet shown: the caller adds the page, places the
// window and shows it.
Window_Base *Window_Base::newDetached()
{
    auto *window = new Window_Base(nullptr, DetachedFlags);
    window->makeDetached();
    return window;
}

// The action of the current size is checked and disabled, so it cannot be picked again. With a
// null action all three end up unchecked and enabled.
void Window_Base::selectSizeAction(QAction *action)
{
    for (QAction *a : {m_pActFullScreen, m_pAct1024, m_pAct1280}) {
        const QSignalBlocker block(a);
        a->setChecked(a == action);
        a->setEnabled(a != action);
    }
}

// Holds the top-left corner, not the whole window, at least 3 pixels inside the right and bottom
// edges. In an area of 1920 x 1040 at (0, 0), right() is 1919 and bottom() 1039, so the limits are
// 1916 and 1036, and a position of (2000, -10) becomes (1916, 0).
QPoint Window_Base::clampedPosition(const QPoint &position, const QRect &available)
{
    QRect area = available;
    area.setRight(area.right() - 3);
    area.setBottom(area.bottom() - 3);
    QPoint pos = position;
    if (!area.contains(pos)) {
        pos.setX(qMin(pos.x(), area.right()));
        pos.setY(qMin(pos.y(), area.bottom()));
        if (pos.y() < 0)
            pos.setY(0);
    }
    return pos;
}

// The point is an offset from the present position, not a place on screen. A full-screen window
// stays where it is.
void Window_Base::MoveWindow(QPoint point)
{
    if (m_bFullScreen)
        return;
    move(clampedPosition(pos() + point, availableUnderCursor()));
}

void Window_Base::MaxButtonClicked()
{
    // A detached window offers its sizes in a menu below the button; the main window switches
    // between full screen and normal at once.
    if (m_bDetached) {
        QToolButton *button = m_pTitleBar->maxButton();
        m_pSizeMenu->exec(button->mapToGlobal(QPoint(0, button->height())));
    } else {
        showMaxResponse();
    }
}

void Window_Base::showMaxResponse()
{
    if (!m_bFullScreen) {
        m_bFullScreen = true;
        showFullScreen();
        selectSizeAction(m_pActFullScreen);
        return;
    }
    m_bFullScreen = false;
    // The window is still full screen here, so the size it will return to has to come from
    // normalGeometry. Anything but 1280 x 1024 gets the tab space of 1024.
    if (normalGeometry().size() == QSize(1280, 1024)) {
        m_pTabWidget->setTabSpace(TabSpace1280);
        m_pTabWidget->fitTabs();
        selectSizeAction(m_pAct1280);
    } else {
        m_pTabWidget->setTabSpace(TabSpace1024);
        m_pTabWidget->fitTabs();
        selectSizeAction(m_pAct1024);
    }
    showNormal();
}

void Window_Base::showMinResponse()
{
    showMinimized();
}

void Window_Base::setSize(const QSize &size, int tabSpace, QAction *action)
{
    // Full screen is left first, so that the geometry set next applies to the normal window. The
    // top-left corner stays where the normal window had it.
    if (isFullScreen())
        showNormal();
    setGeometry(QRect(normalGeometry().topLeft(), size));
    m_bFullScreen = false;
    m_pTabWidget->setTabSpace(tabSpace);
    m_pTabWidget->fitTabs();
    selectSizeAction(action);
}

void Window_Base::show1024768Response()
{
    setSize(QSize(1024, 768), TabSpace1024, m_pAct1024);
}

void Window_Base::show12801024Response()
{
    setSize(QSize(1280, 1024), TabSpace1280, m_pAct1280);
}

// The two fixed sizes go through their own responses, and a width or height below 1 falls back to
// 1024 x 768. Other sizes are fitted to the screen and leave no size action checked.
void Window_Base::showSavedSize(const QSize &size)
{
    if (size == QSize(1280, 1024)) {
        show12801024Response();
        return;
    }
    if (size == QSize(1024, 768) || size.width() < 1 || size.height() < 1) {
        show1024768Response();
        return;
    }
    QSize fitted = size;
    if (const QScreen *room = screen())
        fitted = fitted.boundedTo(room->availableGeometry().size());
    // Comes after the screen limit, so the minimum size wins where the two conflict. With 1920 x
    // 1040 available, a saved 3000 x 2000 is first cut to 1920 x 1040.
    fitted = fitted.expandedTo(minimumSize());
    // The tab row keeps the same margin to the window's edge as at the fixed sizes.
    setSize(fitted, fitted.width() - (1024 - TabSpace1024), nullptr);
}

void Window_Base::LockButtonClicked()
{
    QWidget *content = KVPageRegistry::createLockContent();
    if (!content)
        return;
    Dialog_Base dialog(content, getText(1303));
    // Closing is refused for as long as exec() runs, and allowed again before the dialog is
    // destroyed at the end of this method.
    dialog.setRefuseClose(true);
    dialog.setStaysOnTop(true);
    dialog.setCloseButtonVisible(false);
    dialog.activateWindow();
    dialog.raise();
    // The content names the field that starts with the keyboard through its focus proxy; without
    // one the focus is left as it is.
    if (QWidget *focus = content->focusProxy())
        focus->setFocus();
    dialog.exec();
    dialog.setRefuseClose(false);
}

void Window_Base::CloseButtonClicked()
{
    if (!m_bDetached) {
        // The main window only asks: whoever receives the signal decides whether it closes.
        emit closeWindowRequest();
        return;
    }
    closeDetached();
}

// Looks at all pages before it changes one, so answering no leaves the window exactly as it was.
// Pages are told apart by their object names.
void Window_Base::closeDetached()
{
    bool liveVideo = false;
    bool remotePlaying = false;
    bool localPlaying = false;
    for (QWidget *page : m_pTabWidget->pages()) {
        const QString name = page->objectName();
        if (name == QLatin1String("mainview") && ShellPageAccess::isMediaRunning(page))
            liveVideo = true;
        else if (name == QLatin1String("playback") && ShellPageAccess::isMediaRunning(page))
            remotePlaying = true;
        else if (name == QLatin1String("localplayback") && ShellPageAccess::isMediaRunning(page))
            localPlaying = true;
    }
    if (liveVideo || remotePlaying) {
        // 1299 stays for remote playback without live video. Live video with remote playback takes
        // 1296 even if local playback runs too, with local playback alone 1297, and by itself
        // 1298. Local playback on its own closes without a question.
        int textId = 1299;
        if (liveVideo && remotePlaying)
            textId = 1296;
        else if (liveVideo && localPlaying)
            textId = 1297;
        else if (liveVideo)
            textId = 1298;
        if (!ShellPageAccess::askYes(textId, this))
            return;
    }
    // Every page stops its own media before it goes, local playback too: nothing may keep
    // playing into a deleted page.
    for (QWidget *page : m_pTabWidget->pages()) {
        if (ShellPageAccess::isMediaRunning(page))
            ShellPageAccess::stopMedia(page);
        page->setParent(nullptr);
        deletePage(page);
    }
    // Must be set before close(): closeEvent would otherwise ignore the event and start
    // closeDetached again.
    m_bClosing = true;
    close();
}

void Window_Base::closeEvent(QCloseEvent *event)
{
    // A close that did not come through closeDetached or lastTabGone, such as one from the window
    // system, is turned into closeDetached, so the question about running media is asked there
    // too.
    if (m_bDetached && !m_bClosing) {
        event->ignore();
        closeDetached();
        return;
    }
    QFrame::closeEvent(event);
}

// The page leaves the list before it is deleted, so pageList never holds a dead pointer through
// this path. The deletion is immediate: callers must not touch the page afterwards.
void Window_Base::deletePage(QWidget *page)
{
    if (g_mainWindow)
        g_mainWindow->pageList.removeAll(page);
    delete page;
}

void Window_Base::tabClosed(QWidget *widget)
{
    if (!widget)
        return;
    if (widget->objectName() == QLatin1String("alarm")) {
        // The alarm dock goes back to the bottom edge.
        widget->setParent(this);
        m_pInnerLayout->setContentsMargins(0, 0, 0, 29);
        dockReturned(widget);
        // Qt hides a widget whose parent changes, so the dock has to be shown again. Returning
        // here also skips the check for a last tab: the dock's leaving does not close the window.
        widget->show();
        return;
    }
    // A page that is not in the main window's list is not deleted here; it only leaves the tabs.
    if (g_mainWindow && g_mainWindow->pageList.contains(widget)) {
        widget->setParent(nullptr);
        deletePage(widget);
    }
    if (m_pTabBar->count() == 0)
        lastTabGone();
}

void Window_Base::dockReturned(QWidget *dock)
{
    // Goes below the scroll area in the outer layout, so the dock spans the window and does not
    // scroll sideways with the tabs.
    m_pTopLayout->addWidget(dock);
}

void Window_Base::lastTabGone()
{
    // A page waiting in the overflow menu comes back rather than going down with the window.
    if (m_pTabWidget->showFirstHiddenTab())
        return;
    m_bClosing = true;
    close();
}

// Gives the tab after which the drop mark stands: -1 is before the first tab, -2 is no mark. For a
// second tab at left 100 and 100 wide the middle is 150, so x = 140 gives 0 and x = 160 gives 1.
int Window_Base::dropMarkIndex(const TabBar *bar, const QPoint &pos)
{
    const int count = bar->count();
    if (count == 0)
        return -1;
    if (pos.x() > bar->tabRect(count - 1).right())
        return count - 1;
    if (pos.x() <= bar->tabRect(0).left())
        return -1;
    const int index = bar->tabAt(pos);
    if (index < 0)
        return -2;
    const QRect rect = bar->tabRect(index);
    const int middle = rect.left() + rect.width() / 2;
    return middle > pos.x() ? index - 1 : index;
}

// Gives the position the dropped tab is inserted at, one more than the mark's index: x = 140 in
// the same example gives 1, x = 160 gives 2. Here -1 means there is no tab to insert before: an
// empty bar, a gap, or a point past the last tab.
int Window_Base::dropIndex(const TabBar *bar, const QPoint &pos)
{
    const int count = bar->count();
    if (count == 0)
        return -1;
    if (pos.x() > bar->tabRect(count - 1).right())
        return -1;
    if (pos.x() <= bar->tabRect(0).left())
        return 0;
    const int index = bar->tabAt(pos);
    if (index < 0)
        return -1;
    const QRect rect = bar->tabRect(index);
    const int middle = rect.left() + rect.width() / 2;
    return middle > pos.x() ? index : index + 1;
}

// Returns the source window and copies its record, or returns null and leaves the caller's record
// as it was. The address from the drag is compared with the source's own record and never
// followed.
Window_Base *Window_Base::trustedSource(const QDropEvent *event, TabDragData *record)
{
    Window_Base *source = activeDragSource();
    DragRecord address = nullptr;
    if (!source || !TabMimeData<DragRecord>::value(event->mimeData(),
                                                QString::fromLatin1(TabDragFormat), &address))
        return nullptr;
    // Only the record of the window that started this drag is read.
    if (address != &source->m_tabDragData || !source->m_tabDragData.page)
        return nullptr;
    // A page deleted while the drag was running has left this list, so its pointer is refused
    // here.
    if (!g_mainWindow || !g_mainWindow->pageList.contains(source->m_tabDragData.page))
        return nullptr;
    *record = source->m_tabDragData;
    return source;
}

bool Window_Base::eventFilter(QObject *watched, QEvent *event)
{
    // Press and move handlers say for themselves whether the bar still gets the event. The drag
    // and drop events end here with true, so the bar's own handling does not see them.
    if (watched != m_pTabBar)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return tabBarMousePress(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return tabBarMouseMove(static_cast<QMouseEvent *>(event));
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        TabDragData record;
        if (trustedSource(drag, &record)) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        TabDragData record;
        if (!trustedSource(drag, &record)) {
            drag->ignore();
            return true;
        }
        // The old mark goes first: over a gap between tabs dropMarkIndex gives -2, and then none
        // is drawn.
        m_pTabBar->showDropMark(-2);
        const int mark = dropMarkIndex(m_pTabBar, drag->position().toPoint());
        if (mark != -2)
            m_pTabBar->showDropMark(mark);
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        m_pTabBar->showDropMark(-2);
        return true;
    case QEvent::Drop:
        return tabBarDrop(static_cast<QDropEvent *>(event));
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// Arms a drag only for a left press on a tab, and returns false throughout so the bar still
// handles the press. The page is remembered rather than its index, which tabBarMouseMove looks up
// again when the drag starts.
bool Window_Base::tabBarMousePress(QMouseEvent *event)
{
    m_bDragArmed = false;
    m_pPressedPage = nullptr;
    if (!(event->buttons() & Qt::LeftButton))
        return false;
    const QPoint pos = event->position().toPoint();
    for (int i = 0; i < m_pTabBar->count(); ++i) {
        if (m_pTabBar->tabRect(i).contains(pos)) {
            m_bDragArmed = true;
            m_pPressedPage = m_pTabBar->pageAt(i);
            break;
        }
    }
    return false;
}

bool Window_Base::tabBarMouseMove(QMouseEvent *event)
{
    if (!m_bDragArmed)
        return false;
    const QPoint pos = event->position().toPoint();
    if (pos.x() >= 0 && pos.x() <= m_pTabBar->width() && pos.y() >= 0
        && pos.y() <= m_pTabBar->height())
        return false;
    QWidget *page = m_pPressedPage;
    // In the main window the control panel, the alarm dock and the last tab stay put; the move is
    // swallowed. A detached window may give away even its only tab.
    if (!m_bDetached) {
        if (!page || page->objectName() == QLatin1String("controlpanel")
            || page->objectName() == QLatin1String("alarm") || m_pTabBar->count() <= 1)
            return true;
    }
    // The bar must end its own press and move handling before the tab leaves it.
    QMouseEvent release(QEvent::MouseButtonRelease, event->position(),
                        event->globalPosition(), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(m_pTabBar, &release);
    m_bDragArmed = false;
    const int index = m_pTabBar->indexOfPage(page);
    if (!page || index < 0)
        return true;

    m_tabDragData.page = page;
    m_tabDragData.icon = m_pTabBar->tabIcon(index);
    m_tabDragData.text = m_pTabBar->tabText(index);
    // A copy of its own, because the member is cleared once the drag ends, while the page may
    // still need a new window.
    const TabDragData record = m_tabDragData;

    auto *drag = new QDrag(this);
    const QPixmap shot = page->grab();
    // The picture under the cursor keeps the page's proportions: a page of 1000 x 800 is shown as
    // 500 x 400.
    if (!shot.isNull())
        drag->setPixmap(shot.scaledToHeight(400, Qt::FastTransformation));
    // The drag carries the address of the member, not of the local copy, since trustedSource
    // compares it with exactly that address.
    drag->setMimeData(new TabMimeData<DragRecord>(QString::fromLatin1(TabDragFormat),
                                               &m_tabDragData));
    m_pTabWidget->removeTab(index, false);
    if (m_bDetached && m_pTabBar->count() == 0)
        lastTabGone();

    // Set just for the time the drag runs, which is until the call below returns; a drop outside
    // that time finds no source and is refused.
    activeDragSource() = this;
    const Qt::DropAction result = dragRunner() ? dragRunner()(drag)
                                               : drag->exec(Qt::MoveAction);
    activeDragSource() = nullptr;
    m_tabDragData = TabDragData();
    drag->deleteLater();
    // A window that took the tab answered with MoveAction and already owns the page.
    if (result == Qt::MoveAction)
        return true;
    // Nobody took the tab: it opens a window of its own under the cursor.
    if (!g_mainWindow || !g_mainWindow->pageList.contains(record.page) || !record.page)
        return true;
    Window_Base *window = newDetached();
    // The new window becomes the owner before it gets the page, in the same order as in
    // tabBarDrop.
    ShellPageAccess::setOwner(record.page, window);
    window->addTab(record.page, record.icon, record.text);
    window->move(clampedPosition(window->pos(), availableUnderCursor()));
    window->show();
    return true;
}

bool Window_Base::tabBarDrop(QDropEvent *event)
{
    TabDragData record;
    if (!trustedSource(event, &record)) {
        event->ignore();
        return true;
    }
    const int index = dropIndex(m_pTabBar, event->position().toPoint());
    ShellPageAccess::setOwner(record.page, this);
    m_pTabWidget->insertTab(index, record.page, record.icon, record.text);
    m_pTabBar->showDropMark(-2);
    // The accepted MoveAction is what the source's drag run returns; without it the source would
    // open a second home for the same page in a new window.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}
