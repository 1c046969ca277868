/*
 * Drives the main window and its detached windows with synthetic Qt events, then checks which
 * window holds which page and what was stopped or deleted. A drag starts from mouse events sent to
 * a tab bar and ends in a drag runner that the test installs, whose returned action stands for the
 * outcome of the drop. Pages also change windows by hand, through removeTab with false, setOwner
 * and addTab, when a test only needs the resulting layout. The page registry, the drag runner, the
 * simulated fleet's journal and the page event list are shared between tests, so init and cleanup
 * reset them around each one.
 */
#include "AppNames.h"
#include "DevMsgDistributor.h"
#include "HashLanguage.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVPageRegistry.h"
#include "KVSessionServices.h"
#include "KVSimFleet.h"
#include "KVToolButton.h"
#include "TabMimeData.h"
#include "ShellPageAccess.h"
#include "ToolButton.h"
#include "Widget_ControlPanel.h"
#include "ShellTestPages.h"
#include "TabBar.h"
#include "UserSettings.h"
#include "Widget_Cpu.h"
#include "Widget_TabBar.h"
#include "Widget_TabWidget.h"
#include "Widget_TitleBar.h"
#include "Window_Main.h"

#include "Dialog_Base.h"
#include "Widget_DialogBase.h"

#include <QAction>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The windows: page commands of the main window, tab drag-out and drop, detached windows,
// sizes and the lock.
class TstShellWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls init before and cleanup after each test slot, also when the test failed, so a
    // test may return early and leave its detached windows to cleanup.
    void init();
    void cleanup();
    void singlePagesAreReusedUntilTheirTabCloses();
    void livePagesAreLimitedToFour();
    void tilesFollowTheRegisteredKinds();
    void tabDroppedNowhereGetsItsOwnWindow();
    void fixedTabsNeverLeaveTheMainWindow();
    void tabDraggedBackBecomesATabAgain();
    void foreignDropsAreRefused();
    void closingADetachedWindowStopsItsMedia();
    void lastTabGoneBringsBackAHiddenOne();
    void sizesAndFullScreen();
    void lockSurvivesEverythingButTheRightPassword();
    void droppingDeviceStopsCellsInDetachedWindows();

private:
    void registerKinds();
    // Presses on the page's tab and drags it out of the bar; the runner decides the drop.
    void dragOut(Window_Base *window, QWidget *page);

    // Holds the home directory and the settings root for the whole run; the directory is removed
    // with this object, so it has to outlive the windows.
    QTemporaryDir m_home;
    // Built in init and deleted in cleanup, so no state of one main window reaches the next test.
    Window_Main *m_main = nullptr;
};

namespace {
// Delivers the event synchronously, so its effects can be checked as soon as this returns. The
// global position is derived from the local one to keep the two consistent. For a move, button is
// Qt::NoButton and buttons holds what is still pressed.
void mouseAtLocal(QWidget *widget, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
                  Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Returns a snapshot of plain pointers without ownership. A window that is hidden is left out even
// if its object still exists, so a missing entry doesn't prove deletion; tests that need that use
// a QPointer.
QList<Window_Base *> visibleDetachedWindows()
{
    QList<Window_Base *> list;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<Window_Base *>(w);
        if (window && window->isDetached() && window->isVisible())
            list.append(window);
    }
    return list;
}

// Unlocks only with the password "right".
class TestLockContent : public Widget_DialogBase
{
public:
    TestLockContent()
    {
        // Public and owned by this widget, so the lock test can type into it directly. A wrong
        // password only clears the field and emits nothing, which leaves the dialog open.
        m_edit = new QLineEdit(this);
        setFocusProxy(m_edit);
        connect(m_edit, &QLineEdit::returnPressed, this, [this]() {
            if (m_edit->text() == QLatin1String("right"))
                emit doneRequest(ResultAccepted, nullptr);
            else
                m_edit->clear();
        });
    }
    QLineEdit *m_edit = nullptr;
};
}

void TstShellWindows::initTestCase()
{
    // The directories are redirected before the first window is built, so that the windows work
    // with the temporary folder and not with the user's own settings.
    homeDirOverride() = m_home.path();
    appName() = QStringLiteral("vexa");
    setUserSettingsRoot(m_home.filePath(QStringLiteral("config")));
    HashLanguage::load();
}

// Fills the registry that init has just emptied. The names, text ids and limits given here are
// what the tests compare against, and Account is left out on purpose of
// singlePagesAreReusedUntilTheirTabCloses, which needs a kind that opens nothing.
void TstShellWindows::registerKinds()
{
    auto kind = [](int viewType, const QString &name, int textId, int max) {
        KVPageKind k;
        k.viewType = viewType;
        k.objectName = name;
        k.textId = textId;
        k.iconName = name;
        k.maxInstances = max;
        // The name also picks the page class. Tests cast main view pages to TestLivePage and local
        // playback pages to TestPage without a check, so changing this choice breaks those casts.
        if (name == QLatin1String("mainview"))
            k.create = [](QWidget *owner) -> QWidget * { return new TestLivePage(owner, 4); };
        else
            k.create = [](QWidget *owner) -> QWidget * { return new TestPage(owner); };
        KVPageRegistry::add(k);
    };
    kind(KVPageKind::MainView, QStringLiteral("mainview"), 1305, 4);
    kind(KVPageKind::Playback, QStringLiteral("playback"), 1306, 1);
    kind(KVPageKind::Log, QStringLiteral("log"), 1309, 1);
    kind(KVPageKind::LocalPlayback, QStringLiteral("localplayback"), 1314, 1);
    // A limit of 0 means no limit: livePagesAreLimitedToFour opens a second e-map while the first
    // one still exists.
    kind(KVPageKind::Emap, QStringLiteral("emap"), 1313, 0);
}

void TstShellWindows::init()
{
    // The kinds are registered before the window is built, because the control panel's tiles are
    // checked against them with no refresh in between. The journal and the event list are emptied
    // so that counts such as three StopPreview calls belong to the current test alone.
    KVPageRegistry::reset();
    registerKinds();
    KVSimFleet::instance()->clearJournal();
    pageEvents().clear();
    m_main = new Window_Main;
    m_main->setAskBeforeClose(false);
    m_main->resize(1024, 768);
    m_main->show();
    // Tests read tab rectangles and visibility right away, so the window must really be on screen.
    // If this fails, QtTest skips the test function.
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
}

void TstShellWindows::cleanup()
{
    // Goes first because runners capture locals of the finished test by reference, and those no
    // longer exist here.
    Window_Base::setDragRunner(nullptr);
    // The loop runs over a list of its own, so deleting the windows doesn't disturb the iteration.
    for (Window_Base *window : visibleDetachedWindows())
        delete window;
    delete m_main;
    m_main = nullptr;
    KVPageRegistry::reset();
}

// The runner is called from within the last mouse move, so when this returns the drag is over and
// its result can be checked. No button release is sent.
void TstShellWindows::dragOut(Window_Base *window, QWidget *page)
{
    TabBar *bar = window->tabBar();
    const int index = bar->indexOfPage(page);
    QVERIFY(index >= 0);
    const QPoint at = bar->tabRect(index).center();
    mouseAtLocal(bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // Inside the bar nothing starts.
    mouseAtLocal(bar, QEvent::MouseMove, at + QPoint(3, 0), Qt::NoButton, Qt::LeftButton);
    // Leaves the bar straight downwards: x stays at the tab's centre and y lies 80 pixels below
    // the bar's height. With a bar 40 pixels high the move goes to y = 120.
    mouseAtLocal(bar, QEvent::MouseMove, QPoint(at.x(), bar->height() + 80), Qt::NoButton,
                 Qt::LeftButton);
}

void TstShellWindows::singlePagesAreReusedUntilTheirTabCloses()
{
    QCOMPARE(Window_Main::instance(), m_main);
    // The control panel is a tab from the start, so one opened page makes a tab count of 2. It is
    // not part of pageList, which therefore holds just the log below.
    QCOMPARE(m_main->tabBar()->pageAt(0), m_main->controlPanel());
    QWidget *log = m_main->openPage(KVPageKind::Log);
    QVERIFY(log);
    QCOMPARE(log->objectName(), QStringLiteral("log"));
    // The tab shows the text id given at registration, behind a hash sign: 1309 for the log.
    QCOMPARE(m_main->tabBar()->tabText(m_main->tabBar()->indexOfPage(log)),
             QStringLiteral("#1309"));
    // Switches away from the log first, so the next call has to find the existing page rather than
    // build another.
    m_main->openPage(KVPageKind::ControlPanel);
    QCOMPARE(m_main->openPage(KVPageKind::Log), log);
    QCOMPARE(m_main->tabBar()->count(), 2);
    QCOMPARE(m_main->pageList, QList<QWidget *>{log});
    QCOMPARE(KVSessionServices::pages(QStringLiteral("log")), QList<QObject *>{log});

    // The QPointer turns null when the page is destroyed. Checking it without running the event
    // loop shows that removeTab, called with its default second argument, deletes the page at
    // once; with false the page survives and can move to another window.
    QPointer<QWidget> gone = log;
    m_main->tabWidget()->removeTab(m_main->tabBar()->indexOfPage(log));
    QVERIFY(!gone);
    QVERIFY(m_main->pageList.isEmpty());
    QWidget *again = m_main->openPage(KVPageKind::Log);
    QVERIFY(again);
    QCOMPARE(m_main->pageList, QList<QWidget *>{again});

    // A kind nobody registered opens nothing.
    QVERIFY(!m_main->openPage(KVPageKind::Account));
    QCOMPARE(m_main->tabBar()->count(), 2);

    // The playback page shown in a detached window is made current there.
    QWidget *playback = m_main->openPage(KVPageKind::Playback);
    // Qt::IgnoreAction means that nobody took the drop, and the page then gets a detached window
    // of its own.
    Window_Base::setDragRunner([](QDrag *) { return Qt::IgnoreAction; });
    dragOut(m_main, playback);
    QCOMPARE(visibleDetachedWindows().size(), 1);
    Window_Base *detached = visibleDetachedWindows().first();
    // Puts a second page in front of playback in the detached window. Without it playback would
    // already be current there, and the check after the next openPage would prove nothing.
    QWidget *other = m_main->openPage(KVPageKind::LocalPlayback);
    ShellPageAccess::setOwner(other, detached);
    m_main->tabWidget()->removeTab(m_main->tabBar()->indexOfPage(other), false);
    detached->addTab(other, {}, QStringLiteral("other"));
    QCOMPARE(detached->tabWidget()->stack()->currentWidget(), other);
    // Taken after the local playback page has left, so the later comparison shows only whether
    // opening playback added a tab here.
    const int mainTabs = m_main->tabBar()->count();
    QCOMPARE(m_main->openPage(KVPageKind::Playback), playback);
    QCOMPARE(detached->tabWidget()->stack()->currentWidget(), playback);
    QCOMPARE(m_main->tabBar()->count(), mainTabs);
}

void TstShellWindows::livePagesAreLimitedToFour()
{
    // Made by hand instead of by a drag. It has no other owner in this test; cleanup finds and
    // deletes it once it is shown.
    auto *detached = new Window_Base;
    detached->makeDetached();
    QList<QWidget *> live;
    // Each pass moves its page out again, so the main window holds two tabs after every open: the
    // control panel and the new live page.
    for (int i = 0; i < 4; ++i) {
        live.append(m_main->openPage(KVPageKind::MainView));
        QCOMPARE(m_main->tabBar()->count(), 2);
        m_main->tabWidget()->removeTab(m_main->tabBar()->indexOfPage(live.last()), false);
        ShellPageAccess::setOwner(live.last(), detached);
        detached->addTab(live.last(), {}, QStringLiteral("live"));
    }
    detached->show();
    // Four distinct pointers show that each call built a page instead of returning an earlier one.
    QCOMPARE(QSet<QWidget *>(live.begin(), live.end()).size(), 4);
    QCOMPARE(detached->tabWidget()->stack()->currentWidget(), live.last());

    // Four live pages elsewhere: the first-built one is made current in its window.
    m_main->openPage(KVPageKind::MainView);
    // The list also counts pages in detached windows. It stays at 4, so the fifth request built
    // nothing.
    QCOMPARE(m_main->pageList.size(), 4);
    QCOMPARE(detached->tabWidget()->stack()->currentWidget(), live.first());
    QCOMPARE(m_main->tabBar()->count(), 1);

    // E-maps: any number, but only those of the main window come back.
    QWidget *map = m_main->openPage(KVPageKind::Emap);
    QCOMPARE(m_main->openPage(KVPageKind::Emap), map);
    m_main->tabWidget()->removeTab(m_main->tabBar()->indexOfPage(map), false);
    ShellPageAccess::setOwner(map, detached);
    detached->addTab(map, {}, QStringLiteral("map"));
    QWidget *second = m_main->openPage(KVPageKind::Emap);
    QVERIFY(second && second != map);
    // Four live pages and two e-maps, wherever they are shown.
    QCOMPARE(m_main->pageList.size(), 6);
}

void TstShellWindows::tilesFollowTheRegisteredKinds()
{
    Widget_ControlPanel *panel = m_main->controlPanel();
    QVERIFY(panel->tile(Widget_ControlPanel::TileMainView)->isEnabled());
    QVERIFY(panel->tile(Widget_ControlPanel::TileLog)->isEnabled());
    QVERIFY(!panel->tile(Widget_ControlPanel::TileAccount)->isEnabled());
    QVERIFY(!panel->tile(Widget_ControlPanel::TileSystem)->isEnabled());
    // No lock content has been set for this window, so there is nothing to lock with. The lock
    // test sets one before it builds its own window.
    QVERIFY(!m_main->titleBar()->lockButton()->isEnabled());

    // click() does nothing on a disabled button, so these steps also depend on the tiles being
    // enabled, as checked above.
    panel->tile(Widget_ControlPanel::TileLog)->button()->click();
    QCOMPARE(m_main->tabBar()->pageAt(m_main->tabBar()->currentIndex())->objectName(),
             QStringLiteral("log"));
    panel->tile(Widget_ControlPanel::TileMainView)->button()->click();
    QCOMPARE(m_main->tabBar()->pageAt(m_main->tabBar()->currentIndex())->objectName(),
             QStringLiteral("mainview"));
}

void TstShellWindows::tabDroppedNowhereGetsItsOwnWindow()
{
    QWidget *log = m_main->openPage(KVPageKind::Log);
    // Opened last, so the log is not the current tab when it is dragged out. This page stays
    // behind and must still belong to the main window at the end.
    QWidget *live = m_main->openPage(KVPageKind::MainView);
    int drags = 0;
    QPixmap shot;
    Window_Base::setDragRunner([&](QDrag *drag) {
        ++drags;
        // The pixmap is copied out here because the drag object is only used inside the runner.
        shot = drag->pixmap();
        return Qt::IgnoreAction;
    });
    dragOut(m_main, log);
    QCOMPARE(drags, 1);
    QCOMPARE(shot.height(), 400);
    QCOMPARE(m_main->tabBar()->indexOfPage(log), -1);
    const QList<Window_Base *> windows = visibleDetachedWindows();
    QCOMPARE(windows.size(), 1);
    Window_Base *window = windows.first();
    // The new window starts at 1024 by 768, which is why its 1024 action is the checked one below.
    QCOMPARE(window->size(), QSize(1024, 768));
    QCOMPARE(window->tabBar()->count(), 1);
    QCOMPARE(window->tabBar()->pageAt(0), log);
    QCOMPARE(window->tabBar()->tabText(0), QStringLiteral("#1309"));
    QCOMPARE(ShellPageAccess::owner(log), window);
    QVERIFY(window->windowFlags() & Qt::Tool);
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(window->windowFlags() & Qt::X11BypassWindowManagerHint));
    QVERIFY(!window->titleBar()->minButton()->isVisible());
    QVERIFY(!window->tabWidget()->tabBarFrame()->cornerWidget()->isVisible());
    // Its tab row shows, above the page.
    QTRY_VERIFY(window->tabBar()->isVisible());
    QTRY_VERIFY(window->tabBar()->height() > 0);
    // Both points are mapped into the window's coordinates, since the bar and the page have
    // different parents and their own positions could not be compared.
    QVERIFY(window->tabBar()->mapTo(window, QPoint(0, 0)).y()
            < log->mapTo(window, QPoint(0, 0)).y());
    // The action for the size in use is checked and disabled, while the other size can still be
    // chosen.
    QVERIFY(window->size1024Action()->isChecked());
    QVERIFY(!window->size1024Action()->isEnabled());
    QVERIFY(window->size1280Action()->isEnabled());
    // The main window's pageList keeps a page that moved to a detached window, so limits and reuse
    // still take it into account.
    QVERIFY(m_main->pageList.contains(log));

    // The only tab of a detached window may leave: the window closes, a new one opens.
    dragOut(window, log);
    QTRY_VERIFY(!visibleDetachedWindows().contains(window));
    QCOMPARE(visibleDetachedWindows().size(), 1);
    QVERIFY(m_main->pageList.contains(log));
    QCOMPARE(ShellPageAccess::owner(live), m_main);
}

void TstShellWindows::fixedTabsNeverLeaveTheMainWindow()
{
    // Counts the runner's calls. A count of 0 shows that no drag was started at all, which is
    // stronger than a drag that ended without a move.
    int drags = 0;
    Window_Base::setDragRunner([&](QDrag *) {
        ++drags;
        return Qt::IgnoreAction;
    });
    // The control panel as the only tab, then beside another tab.
    dragOut(m_main, m_main->controlPanel());
    QWidget *log = m_main->openPage(KVPageKind::Log);
    dragOut(m_main, m_main->controlPanel());
    QCOMPARE(drags, 0);
    QCOMPARE(m_main->tabBar()->count(), 2);
    QVERIFY(visibleDetachedWindows().isEmpty());

    // The only tab of the main window stays too, whatever its page.
    auto *window = new Window_Base;
    window->makeDetached();
    // Moves the log away by hand, because a dragOut here would raise the count the test wants to
    // keep at 0.
    ShellPageAccess::setOwner(log, window);
    m_main->tabWidget()->removeTab(m_main->tabBar()->indexOfPage(log), false);
    window->addTab(log, {}, QStringLiteral("log"));
    window->show();
    QCOMPARE(m_main->tabBar()->count(), 1);
    dragOut(m_main, m_main->controlPanel());
    QCOMPARE(drags, 0);
}

void TstShellWindows::tabDraggedBackBecomesATabAgain()
{
    QWidget *log = m_main->openPage(KVPageKind::Log);
    QWidget *playback = m_main->openPage(KVPageKind::Playback);
    Window_Base::setDragRunner([](QDrag *) { return Qt::IgnoreAction; });
    dragOut(m_main, log);
    Window_Base *window = visibleDetachedWindows().first();
    // Gives the detached window a second tab, so that it is not emptied and closed when the log
    // leaves it.
    m_main->tabWidget()->removeTab(m_main->tabBar()->indexOfPage(playback), false);
    window->addTab(playback, {}, QStringLiteral("playback"));
    ShellPageAccess::setOwner(playback, window);

    // Dropped on the left half of the main window's first tab: it goes in front of it.
    TabBar *target = m_main->tabBar();
    // Plays the part of the drop target, sending enter, move and drop in the order a real drag
    // delivers them, with the source's own MIME data. A refused enter ends it there, as no drop
    // would follow.
    Window_Base::setDragRunner([&](QDrag *drag) {
        // Two pixels inside the tab's left edge is well within its left half. For a tab from x = 0
        // to x = 99 the point is x = 2, and the page is inserted at index 0.
        const QPoint at(target->tabRect(0).left() + 2, target->tabRect(0).center().y());
        QDragEnterEvent enter(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // Qt::MoveAction tells the source that the page was taken, so no further window is opened
        // for it; the single detached window counted below confirms this.
        return drop.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
    });
    dragOut(window, log);
    QCOMPARE(target->pageAt(0), log);
    QCOMPARE(target->tabText(0), QStringLiteral("#1309"));
    QCOMPARE(ShellPageAccess::owner(log), m_main);
    QCOMPARE(m_main->tabWidget()->stack()->currentWidget(), log);
    QVERIFY(!target->dropMark()->isVisible());
    QCOMPARE(window->tabBar()->count(), 1);
    QCOMPARE(visibleDetachedWindows().size(), 1);
}

void TstShellWindows::foreignDropsAreRefused()
{
    QWidget *log = m_main->openPage(KVPageKind::Log);
    TabBar *target = m_main->tabBar();
    const int tabs = target->count();
    // An address that names a real record, but no drag of ours runs.
    Window_Base::TabDragData record{log, QIcon(), QStringLiteral("forged")};
    // The MIME data holds only the address of the record. Both live on the stack, which is enough
    // because sendEvent returns after the event was handled.
    TabMimeData<Window_Base::TabDragData *> data(QString::fromLatin1(Window_Base::TabDragFormat),
                                                 &record);
    const QPoint at(target->tabRect(0).center());
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(!enter.isAccepted());
    // Sent although the enter was refused, to show that the drop makes its own check and doesn't
    // rely on the earlier answer.
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(target->count(), tabs);

    // A drag of ours whose page left the page list meanwhile is refused too.
    Window_Base::setDragRunner([&](QDrag *drag) {
        // Changes the list while the drag is running, between its start and the drop, which is the
        // only moment this case can arise.
        m_main->pageList.removeAll(log);
        QDropEvent drop(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
    });
    dragOut(m_main, log);
    // The page went neither back to the bar nor into a new window, so no window holds it any more
    // and the test deletes it.
    QCOMPARE(target->indexOfPage(log), -1);
    QVERIFY(visibleDetachedWindows().isEmpty());
    delete log;
}

void TstShellWindows::closingADetachedWindowStopsItsMedia()
{
    auto *live = static_cast<TestLivePage *>(m_main->openPage(KVPageKind::MainView));
    auto *local = static_cast<TestPage *>(m_main->openPage(KVPageKind::LocalPlayback));
    auto *log = m_main->openPage(KVPageKind::Log);
    Window_Base::setDragRunner([](QDrag *) { return Qt::IgnoreAction; });
    dragOut(m_main, live);
    Window_Base *window = visibleDetachedWindows().first();
    // The other two pages follow by hand, so that a single window holds live video, local playback
    // and a page without media.
    for (QWidget *page : QList<QWidget *>{local, log}) {
        m_main->tabWidget()->removeTab(m_main->tabBar()->indexOfPage(page), false);
        ShellPageAccess::setOwner(page, window);
        window->addTab(page, {}, page->objectName());
    }
    live->openVideo(3);
    local->setPlaying(true);

    {
        // Answers no and records the question's text. One entry means one question for the whole
        // window, not one per page. The block ends the answerer before the next one is made.
        QuestionAnswerer answer(false);
        window->titleBar()->closeButton()->click();
        QCOMPARE(answer.asked, QStringList{QStringLiteral("#1297")});
    }
    // A refused close must change nothing: the window stays, the three cells go on and the pages
    // remain listed.
    QVERIFY(window->isVisible());
    QCOMPARE(live->runningCells(), 3);
    QCOMPARE(m_main->pageList.size(), 3);
    // Closed by the window manager: the same question.
    {
        QuestionAnswerer answer(false);
        QVERIFY(!window->close());
        QCOMPARE(answer.asked, QStringList{QStringLiteral("#1297")});
    }
    QCOMPARE(m_main->pageList.size(), 3);

    // With local playback stopped only the live cells are running, and the question changes from
    // #1297 to #1298.
    local->setPlaying(false);
    QPointer<Window_Base> guard(window);
    {
        QuestionAnswerer answer(true);
        window->titleBar()->closeButton()->click();
        QCOMPARE(answer.asked, QStringList{QStringLiteral("#1298")});
    }
    // One StopPreview for each of the three cells opened above. As the journal runs from the start
    // of the test, this also shows that the refused attempts stopped nothing.
    QCOMPARE(KVSimFleet::instance()->calls(QStringLiteral("StopPreview")).size(), 3);
    QVERIFY(m_main->pageList.isEmpty());
    QCOMPARE(pageEvents().first(), QStringLiteral("stopped mainview"));
    // Media has to be stopped while the page still exists, so the order of the two events matters
    // and not just their presence.
    QVERIFY(pageEvents().indexOf(QStringLiteral("stopped mainview"))
            < pageEvents().indexOf(QStringLiteral("deleted mainview")));
    // The window object goes away only after control returns to the event loop, unlike its pages,
    // which have already left the list.
    QTRY_VERIFY(!guard);

    // A window with only local playback running closes without a question, stopping it first.
    pageEvents().clear();
    auto *again = static_cast<TestPage *>(m_main->openPage(KVPageKind::LocalPlayback));
    // Stays in the main window, so the final list size of 1 shows that closing the detached window
    // dropped only its own page.
    auto *extra = m_main->openPage(KVPageKind::Log);
    Q_UNUSED(extra);
    dragOut(m_main, again);
    window = visibleDetachedWindows().first();
    again->setPlaying(true);
    {
        QuestionAnswerer answer(true);
        window->titleBar()->closeButton()->click();
        QVERIFY(answer.asked.isEmpty());
    }
    QCOMPARE(pageEvents(), (QStringList{QStringLiteral("stopped localplayback"),
                                        QStringLiteral("deleted localplayback")}));
    QCOMPARE(m_main->pageList.size(), 1);
}

void TstShellWindows::lastTabGoneBringsBackAHiddenOne()
{
    QWidget *log = m_main->openPage(KVPageKind::Log);
    QWidget *playback = m_main->openPage(KVPageKind::Playback);
    Window_Base::setDragRunner([](QDrag *) { return Qt::IgnoreAction; });
    dragOut(m_main, log);
    Window_Base *window = visibleDetachedWindows().first();
    m_main->tabWidget()->removeTab(m_main->tabBar()->indexOfPage(playback), false);
    ShellPageAccess::setOwner(playback, window);
    // The page belongs to the window but has no tab in its bar, so the log is the only visible
    // tab.
    window->addHiddenTab(playback, {}, QStringLiteral("playback"));

    // Takes away the last visible tab. The window doesn't close, because a hidden page is left to
    // fill its place at index 0.
    window->tabWidget()->removeTab(window->tabBar()->indexOfPage(log));
    QVERIFY(!m_main->pageList.contains(log));
    QVERIFY(window->isVisible());
    QCOMPARE(window->tabBar()->pageAt(0), playback);
    QVERIFY(m_main->pageList.contains(playback));

    // Now no hidden page is left either, so the window closes, and the main window's list ends up
    // empty.
    window->tabWidget()->removeTab(0);
    QVERIFY(m_main->pageList.isEmpty());
    QTRY_VERIFY(visibleDetachedWindows().isEmpty());
}

void TstShellWindows::sizesAndFullScreen()
{
    m_main->move(20, 20);
    m_main->show12801024Response();
    QCOMPARE(m_main->size(), QSize(1280, 1024));
    QCOMPARE(m_main->tabWidget()->tabSpace(), Window_Base::TabSpace1280);
    QVERIFY(m_main->size1280Action()->isChecked());
    QVERIFY(!m_main->size1280Action()->isEnabled());
    QVERIFY(!m_main->size1024Action()->isChecked());

    // Watches from here to the end of the test. The final count of 1 therefore also shows that
    // neither full screen nor the size changes ask for a close.
    QSignalSpy close(m_main, &Window_Base::closeWindowRequest);
    emit m_main->titleBar()->maxWindowRequest();
    QVERIFY(m_main->isFullScreenMarked());
    QVERIFY(m_main->fullScreenAction()->isChecked());
    // Moving does nothing in full screen.
    const QPoint before = m_main->pos();
    emit m_main->titleBar()->moveWindowRequest(QPoint(10, 10));
    QCOMPARE(m_main->pos(), before);
    // In full screen the same button leads back, and the tab space and the checked action of the
    // earlier 1280 size are in force again.
    m_main->titleBar()->maxButton()->click();
    QVERIFY(!m_main->isFullScreenMarked());
    QCOMPARE(m_main->tabWidget()->tabSpace(), Window_Base::TabSpace1280);
    QVERIFY(m_main->size1280Action()->isChecked());

    m_main->show1024768Response();
    QCOMPARE(m_main->size(), QSize(1024, 768));
    QCOMPARE(m_main->tabWidget()->tabSpace(), Window_Base::TabSpace1024);
    QVERIFY(m_main->size1024Action()->isChecked());

    // The main window's close button only asks its owner to close.
    m_main->titleBar()->closeButton()->click();
    QCOMPARE(close.count(), 1);
}

void TstShellWindows::lockSurvivesEverythingButTheRightPassword()
{
    TestLockContent *content = nullptr;
    // Has to come before the window is built, as its lock button is expected to be enabled
    // straight away. The factory stores the widget in content, so the timer below can reach the
    // password field.
    KVPageRegistry::setLockContent([&content]() {
        content = new TestLockContent;
        return content;
    });
    auto *window = new Window_Main;
    QVERIFY(window->titleBar()->lockButton()->isEnabled());
    QStringList steps;
    // Clicking the lock button blocks until the dialog ends, so the steps are queued first and run
    // inside the dialog's own event loop. The captured locals stay alive because the click returns
    // only afterwards.
    QTimer::singleShot(0, window, [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<Dialog_Base *>(modal);
        if (!dialog || !content) {
            steps.append(QStringLiteral("no dialog"));
            // Never leave the test hanging in a dialog nobody can end.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<Dialog_Base *>(w)) {
                    d->setRefuseClose(false);
                    d->reject();
                }
            }
            return;
        }
        // Each attempt records whether the dialog is still visible, so a list with "gone" in it
        // shows which attempt ended the lock.
        QTest::keyClick(dialog, Qt::Key_Escape);
        steps.append(dialog->isVisible() ? QStringLiteral("escape kept") : QStringLiteral("gone"));
        dialog->close();
        steps.append(dialog->isVisible() ? QStringLiteral("close kept") : QStringLiteral("gone"));
        dialog->reject();
        steps.append(dialog->isVisible() ? QStringLiteral("reject kept") : QStringLiteral("gone"));
        content->m_edit->setText(QStringLiteral("wrong"));
        emit content->m_edit->returnPressed();
        steps.append(dialog->isVisible() ? QStringLiteral("wrong kept") : QStringLiteral("gone"));
        content->m_edit->setText(QStringLiteral("right"));
        // Adds no step of its own: the right password ends the dialog, and the test reaches the
        // comparison below only because of that.
        emit content->m_edit->returnPressed();
    });
    window->titleBar()->lockButton()->click();
    QCOMPARE(steps, (QStringList{QStringLiteral("escape kept"), QStringLiteral("close kept"),
                                 QStringLiteral("reject kept"), QStringLiteral("wrong kept")}));
    // This is a second main window besides m_main and not a detached one, so cleanup would not
    // delete it.
    delete window;
}

void TstShellWindows::droppingDeviceStopsCellsInDetachedWindows()
{
    KVDevice device;
    KVGroupChannel channel;
    // Links the channel to the device. stopLiveAndPlayback is given only the device, so the cells
    // have to be matched through this link.
    channel.m_device = &device;
    auto *live = static_cast<TestLivePage *>(m_main->openPage(KVPageKind::MainView));
    m_main->openPage(KVPageKind::Log);
    Window_Base::setDragRunner([](QDrag *) { return Qt::IgnoreAction; });
    dragOut(m_main, live);
    QCOMPARE(visibleDetachedWindows().size(), 1);
    live->openVideo(2, &channel);

    DevMsgDistributor distributor;
    distributor.stopLiveAndPlayback(&device);
    QCOMPARE(live->runningCells(), 0);
    // Two cells were opened, so two StopPreview calls are expected, even though the page is not in
    // the main window.
    QCOMPARE(KVSimFleet::instance()->calls(QStringLiteral("StopPreview")).size(), 2);
}

// Creates the application object and runs the slots. The moc file is included after it because the
// Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TstShellWindows)
#include "tst_shellwindows.moc"
