// The session as the main window records and rebuilds it: windows, their places and sizes, tabs
// and overflow entries, the current tab; and a damaged or hostile session file.
#include "AppNames.h"
#include "KVPageRegistry.h"
#include "KVSessionBounds.h"
#include "KVToolButton.h"
#include "ToolButton.h"
#include "KVSessionFile.h"
#include "TabBar.h"
#include "UserSettings.h"
#include "Widget_ControlPanel.h"
#include "Widget_TabWidget.h"
#include "Window_Main.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Pages each kind's factory has built, by object name.
QHash<QString, int> &builds()
{
    static QHash<QString, int> counts;
    return counts;
}

void registerKind(int viewType, const char *name)
{
    KVPageKind kind;
    kind.viewType = viewType;
    kind.objectName = QString::fromLatin1(name);
    kind.textId = 1319;
    kind.iconName = QStringLiteral("controlpanel");
    kind.create = [name](QWidget *owner) {
        ++builds()[QString::fromLatin1(name)];
        return new QWidget(owner);
    };
    KVPageRegistry::add(kind);
}

ViewStatus view(int viewType, int order, bool current = false)
{
    ViewStatus v;
    v.viewType = viewType;
    v.order = order;
    v.isCurView = current;
    return v;
}

QList<Window_Base *> detachedShells()
{
    QList<Window_Base *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *shell = qobject_cast<Window_Base *>(w);
        if (shell && shell->isDetached())
            out.append(shell);
    }
    return out;
}

void clickTab(TabBar *bar, int index)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

QStringList tabNames(Window_Base *window)
{
    QStringList names;
    for (int i = 0; i < window->tabBar()->count(); ++i)
        names << window->tabBar()->pageAt(i)->objectName();
    return names;
}

// The window's pages in the order the row shows them: the tabs, each hidden page put back
// where the operator's order has it.
QStringList rowOrder(Window_Base *window)
{
    QList<QWidget *> pages = window->tabWidget()->pages();
    std::sort(pages.begin(), pages.end(), [window](QWidget *a, QWidget *b) {
        return window->tabWidget()->pageOrder(a) < window->tabWidget()->pageOrder(b);
    });
    QStringList names;
    for (QWidget *page : pages)
        names << page->objectName();
    return names;
}

} // namespace

class TstSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstStartShowsTheControlPanelCentred();
    void viewsAreSortedBySwaps_data();
    void viewsAreSortedBySwaps();
    void windowsAndTabsSurviveARestart();
    void manyTabsKeepTheirOrder();
    void fullScreenWindowLeavesToItsSavedSize();
    void fullScreenWindowKeepsItsNormalPlace();
    void fourTabsComeBackInOrderCurrentAndSize();
    void fullScreenSessionKeepsItsTabsInOrder();
    void maximisedWindowComesBackMaximised();
    void damagedSessionStartsFresh_data();
    void damagedSessionStartsFresh();
    void restoreKeepsThePagesTheShellOpens_data();
    void restoreKeepsThePagesTheShellOpens();
    void sessionAtTheFileBoundsRestoresItsFirstPart();
    void pagesAreBuiltWhenTheirTabIsFirstShown();
    void tabOrderSurvivesOverflowCommandsAndRestart();

private:
    QTemporaryDir m_home;
};

void TstSession::initTestCase()
{
    homeDirOverride() = m_home.path();
    appName() = QStringLiteral("vexa");
    companyName() = QStringLiteral("testco");
    statusConfigName() = QStringLiteral("vexa/statusConfig");
    setUserSettingsRoot(m_home.filePath(QStringLiteral("config")));
    registerKind(3, "import");
    registerKind(4, "log");
    registerKind(2, "playback");
    registerKind(6, "device");
    registerKind(7, "file");
}

void TstSession::init()
{
    QFile::remove(sessionFileName());
}

void TstSession::cleanup()
{
    qDeleteAll(detachedShells());
}

void TstSession::firstStartShowsTheControlPanelCentred()
{
    Window_Main window;
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QCOMPARE(window.size(), QSize(1024, 768));
    QCOMPARE(window.pos(), Window_Main::firstStartPosition(screen));
    QCOMPARE(window.tabBar()->count(), 1);
    QCOMPARE(window.tabBar()->pageAt(0), static_cast<QWidget *>(window.controlPanel()));
    QVERIFY(detachedShells().isEmpty());
    // On the 800 x 600 test screen the left edge lies off screen; the top edge never does.
    QCOMPARE(Window_Main::firstStartPosition(QSize(800, 600)), QPoint(-112, 0));
    QCOMPARE(Window_Main::firstStartPosition(QSize(1920, 1080)), QPoint(448, 156));
}

void TstSession::viewsAreSortedBySwaps_data()
{
    QTest::addColumn<QList<int>>("orders");
    QTest::addColumn<QList<int>>("sorted");
    QTest::newRow("reversed") << QList<int>{2, 1, 0} << QList<int>{0, 1, 2};
    QTest::newRow("unplaced view stays behind") << QList<int>{1, -1, 0} << QList<int>{0, 1, -1};
    QTest::newRow("gap") << QList<int>{5, 0} << QList<int>{0, 5};
    QTest::newRow("duplicates") << QList<int>{1, 1, 0} << QList<int>{0, 1, 1};
}

void TstSession::viewsAreSortedBySwaps()
{
    QFETCH(QList<int>, orders);
    QFETCH(QList<int>, sorted);
    QList<ViewStatus> views;
    for (int order : orders)
        views.append(view(4, order));
    Window_Main::sortViewsByOrder(views);
    QList<int> result;
    for (const ViewStatus &v : views)
        result.append(v.order);
    QCOMPARE(result, sorted);
}

void TstSession::manyTabsKeepTheirOrder()
{
    // Tabs are put back before the window is shown and laid out: they must come back in their
    // saved order, not wrapped round by an overflow pass against a width not yet known.
    WindowStatus mainStatus;
    mainStatus.isMainWindow = true;
    mainStatus.geometry = QRect(10, 20, 1024, 768);
    mainStatus.maxTabIndex = 4;
    mainStatus.views = {view(7, 3), view(4, 4), view(0, 0), view(6, 1), view(3, 2, true)};
    saveUiStatus({mainStatus});

    auto *window = new Window_Main;
    QStringList names;
    for (int i = 0; i < window->tabBar()->count(); ++i)
        names << window->tabBar()->pageAt(i)->objectName();
    QCOMPARE(names, QStringList({window->controlPanel()->objectName(), "device", "import",
                                 "file", "log"}));
    QCOMPARE(window->tabBar()->currentIndex(), 2);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->tabBar()->count(), 5);
    QCOMPARE(window->tabBar()->pageAt(4)->objectName(), QStringLiteral("log"));
    delete window;
}

void TstSession::windowsAndTabsSurviveARestart()
{
    WindowStatus mainStatus;
    mainStatus.isMainWindow = true;
    mainStatus.geometry = QRect(10, 20, 1024, 768);
    mainStatus.maxTabIndex = 1;
    mainStatus.views = {view(4, 1, true), view(0, 0)};
    WindowStatus detached;
    detached.geometry = QRect(40, 30, 1280, 1024);
    detached.maxTabIndex = 1;
    // The file page lay in the overflow menu; the device page was the current tab.
    detached.views = {view(7, 2), view(6, 1, true), view(3, 0)};
    saveUiStatus({mainStatus, detached});

    auto *window = new Window_Main;
    QCOMPARE(window->tabBar()->count(), 2);
    QCOMPARE(window->tabBar()->pageAt(0), static_cast<QWidget *>(window->controlPanel()));
    QCOMPARE(window->tabBar()->pageAt(1)->objectName(), QStringLiteral("log"));
    QCOMPARE(window->tabBar()->currentIndex(), 1);
    const QList<Window_Base *> others = detachedShells();
    QCOMPARE(others.size(), 1);
    Window_Base *other = others.first();
    QCOMPARE(other->pos(), QPoint(40, 30));
    QCOMPARE(other->size(), QSize(1280, 1024));
    QCOMPARE(other->tabBar()->count(), 2);
    QCOMPARE(other->tabBar()->pageAt(0)->objectName(), QStringLiteral("import"));
    QCOMPARE(other->tabBar()->pageAt(1)->objectName(), QStringLiteral("device"));
    QCOMPARE(other->tabBar()->currentIndex(), 1);
    QWidget *file = nullptr;
    for (QWidget *page : std::as_const(window->pageList)) {
        if (page->objectName() == QLatin1String("file"))
            file = page;
    }
    QVERIFY(file);
    QCOMPARE(other->tabWidget()->pagePosition(file), 2);
    QCOMPARE(file->window(), static_cast<QWidget *>(other));

    window->saveSession();
    QVERIFY(!other->isVisible());
    const QList<WindowStatus> saved = loadUiStatus();
    QCOMPARE(saved.size(), 2);
    QVERIFY(saved.at(0).isMainWindow);
    QVERIFY(!saved.at(1).isMainWindow);
    QCOMPARE(saved.at(1).geometry, QRect(40, 30, 1280, 1024));
    QCOMPARE(saved.at(1).maxTabIndex, 1);
    auto summary = [](const WindowStatus &w) {
        QStringList out;
        for (const ViewStatus &v : w.views)
            out << QStringLiteral("%1@%2%3").arg(v.viewType).arg(v.order).arg(
                v.isCurView ? QStringLiteral("*") : QString());
        return out.join(u' ');
    };
    QCOMPARE(summary(saved.at(0)), QStringLiteral("4@1* 0@0"));
    QCOMPARE(summary(saved.at(1)), QStringLiteral("3@0 6@1* 7@2"));
    delete window;
}

void TstSession::fullScreenWindowLeavesToItsSavedSize()
{
    WindowStatus mainStatus;
    mainStatus.isMainWindow = true;
    mainStatus.geometry = QRect(10, 20, 1024, 768);
    mainStatus.views = {view(0, 0, true)};
    WindowStatus detached;
    detached.geometry = QRect(40, 30, 1280, 1024);
    detached.isFullScreen = true;
    detached.views = {view(4, 0, true)};
    saveUiStatus({mainStatus, detached});

    auto *window = new Window_Main;
    const QList<Window_Base *> others = detachedShells();
    QCOMPARE(others.size(), 1);
    Window_Base *other = others.first();
    QVERIFY(other->isFullScreenMarked());
    QTRY_VERIFY(other->isFullScreen());
    other->showFullScreenResponse(); // the same action again leaves full screen
    QVERIFY(!other->isFullScreenMarked());
    QTRY_COMPARE(other->size(), QSize(1280, 1024));
    delete window;
}

void TstSession::fourTabsComeBackInOrderCurrentAndSize()
{
    // As an operator leaves it: four pages opened from the control panel's tiles, one tab
    // dragged to another place, another tab chosen, the window's edge dragged to a size of its
    // own that fits the screen.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    auto *window = new Window_Main;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->setAskBeforeClose(false);
    for (int tile : {Widget_ControlPanel::TileLog, Widget_ControlPanel::TilePlayback,
                     Widget_ControlPanel::TileFile, Widget_ControlPanel::TileImport}) {
        clickTab(window->tabBar(), 0);
        QWidget *button = window->controlPanel()->tile(tile)->button();
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(tabNames(window), QStringList({"controlpanel", "log", "playback", "file", "import"}));
    window->tabBar()->moveTab(4, 1);
    clickTab(window->tabBar(), 3);
    const QSize own = room.size() - QSize(37, 29);
    window->resize(own);
    QTRY_COMPARE(window->size(), own);
    const QStringList order({"controlpanel", "import", "log", "playback", "file"});
    QCOMPARE(tabNames(window), order);
    window->saveSession();
    delete window;

    window = new Window_Main;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(tabNames(window), order);
    QCOMPARE(window->tabBar()->currentIndex(), 3);
    QCOMPARE(window->tabWidget()->stack()->currentWidget()->objectName(),
             QStringLiteral("playback"));
    QCOMPARE(window->size(), own);
    // A size larger than the screen comes back within it.
    window->resize(room.size() + QSize(300, 200));
    window->saveSession();
    delete window;
    window = new Window_Main;
    QVERIFY(window->width() <= room.width() && window->height() <= room.height());
    QCOMPARE(tabNames(window), order);
    delete window;
}

void TstSession::fullScreenSessionKeepsItsTabsInOrder()
{
    // Left full screen with more tabs than its saved size holds: the window is first laid out
    // at that size and then at the whole screen; the tabs come back in their order, the current
    // one current.
    WindowStatus mainStatus;
    mainStatus.isMainWindow = true;
    mainStatus.isFullScreen = true;
    mainStatus.geometry = QRect(0, 0, 420, 400);
    mainStatus.maxTabIndex = 5;
    mainStatus.views = {view(0, 0), view(3, 1), view(4, 2), view(2, 3, true), view(6, 4),
                        view(7, 5)};
    saveUiStatus({mainStatus});

    auto *window = new Window_Main;
    window->setAskBeforeClose(false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->isFullScreen());
    QTRY_COMPARE(window->tabBar()->count(), 6);
    QCOMPARE(tabNames(window),
             QStringList({"controlpanel", "import", "log", "playback", "device", "file"}));
    QCOMPARE(window->tabWidget()->stack()->currentWidget()->objectName(),
             QStringLiteral("playback"));
    delete window;
}

void TstSession::maximisedWindowComesBackMaximised()
{
    // The window manager maximised the main window (its own button goes full screen); a
    // detached window stayed at its own size.
    WindowStatus mainStatus;
    mainStatus.isMainWindow = true;
    mainStatus.geometry = QRect(10, 20, 420, 400);
    mainStatus.views = {view(0, 0, true)};
    WindowStatus detached;
    detached.geometry = QRect(40, 30, 430, 410);
    detached.views = {view(4, 0, true)};
    saveUiStatus({mainStatus, detached});

    auto *window = new Window_Main;
    window->setAskBeforeClose(false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    window->saveSession();
    delete window;
    qDeleteAll(detachedShells());

    QList<WindowStatus> saved = loadUiStatus();
    QCOMPARE(saved.size(), 2);
    if (!saved.at(0).isMainWindow)
        saved.swapItemsAt(0, 1);
    QVERIFY(saved.at(0).isMaximized);
    QVERIFY(!saved.at(0).isFullScreen);
    QCOMPARE(saved.at(0).geometry, QRect(10, 20, 420, 400));
    QVERIFY(!saved.at(1).isMaximized);
    QCOMPARE(saved.at(1).geometry, QRect(40, 30, 430, 410));

    window = new Window_Main;
    window->setAskBeforeClose(false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->isMaximized());
    QVERIFY(!window->isFullScreen());
    QVERIFY(!window->isFullScreenMarked());
    const QList<Window_Base *> others = detachedShells();
    QCOMPARE(others.size(), 1);
    QVERIFY(!others.first()->isMaximized());
    QCOMPARE(others.first()->geometry(), QRect(40, 30, 430, 410));
    window->showNormal();
    QTRY_COMPARE(window->geometry(), QRect(10, 20, 420, 400));
    delete window;
}

// The window's own maximise button goes full screen; the place saved is still the one the
// operator left, not the screen's corner the full screen lies at.
void TstSession::fullScreenWindowKeepsItsNormalPlace()
{
    WindowStatus mainStatus;
    mainStatus.isMainWindow = true;
    mainStatus.geometry = QRect(10, 20, 420, 400);
    mainStatus.views = {view(0, 0, true)};
    saveUiStatus({mainStatus});

    auto *window = new Window_Main;
    window->setAskBeforeClose(false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(window->geometry(), QRect(10, 20, 420, 400));
    window->showFullScreenResponse();
    QTRY_VERIFY(window->isFullScreen());
    window->saveSession();
    delete window;

    const QList<WindowStatus> saved = loadUiStatus();
    QCOMPARE(saved.size(), 1);
    QVERIFY(saved.at(0).isFullScreen);
    QCOMPARE(saved.at(0).geometry, QRect(10, 20, 420, 400));
}

void TstSession::damagedSessionStartsFresh_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("binary junk") << QByteArray("\x00\xff[[[\x01=\n=\x02\x03", 12);
    QTest::newRow("huge count, no entries") << QByteArray("[window_status]\nsize=2147483647\n");
    QTest::newRow("only unknown kinds")
        << QByteArray("[window_status]\nsize=1\n1\\isMainWindow=true\n1\\view_status\\size=1\n"
                      "1\\view_status\\1\\viewType=99\n");
    QTest::newRow("hostile values")
        << QByteArray("[window_status]\nsize=1\n1\\isMainWindow=true\n"
                      "1\\windowGeometry=@Rect(-99999999 99999999 -5 70000)\n"
                      "1\\maxTabIndex=abc\n1\\view_status\\size=1\n"
                      "1\\view_status\\1\\viewType=0\n1\\view_status\\1\\order=-2147483648\n");
    QTest::newRow("detached only, no known page")
        << QByteArray("[window_status]\nsize=1\n1\\isMainWindow=false\n"
                      "1\\view_status\\size=1\n1\\view_status\\1\\viewType=11\n");
}

void TstSession::damagedSessionStartsFresh()
{
    QFETCH(QByteArray, content);
    QFile file(sessionFileName());
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    Window_Main window;
    // Whatever the file held, the main window shows its control panel on a screen.
    QVERIFY(window.tabBar()->count() >= 1);
    QCOMPARE(window.tabBar()->pageAt(0), static_cast<QWidget *>(window.controlPanel()));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(window.pos().y() >= screen.top() && window.pos().y() <= screen.bottom());
    QVERIFY(window.pos().x() <= screen.right());
    QVERIFY(detachedShells().isEmpty());
}

namespace {

// "4 6|1 1" is a main window of a log and a device page, then a detached window of two live
// pages; a window starting with "m" is the main window.
QList<WindowStatus> sessionOf(const QString &text)
{
    QList<WindowStatus> records;
    for (QString window : text.split(u'|')) {
        WindowStatus record;
        record.isMainWindow = window.startsWith(u'm');
        if (record.isMainWindow)
            window.remove(0, 1);
        for (const QString &kind : window.split(u' ', Qt::SkipEmptyParts))
            record.views.append(view(kind.toInt(), int(record.views.size())));
        records.append(record);
    }
    return records;
}

QString textOf(const QList<WindowStatus> &records)
{
    QStringList windows;
    for (const WindowStatus &record : records) {
        QStringList kinds;
        for (const ViewStatus &v : record.views)
            kinds << QString::number(v.viewType);
        windows << (record.isMainWindow ? QStringLiteral("m") : QString()) + kinds.join(u' ');
    }
    return windows.join(u'|');
}

} // namespace

void TstSession::restoreKeepsThePagesTheShellOpens_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("restored");
    QTest::addColumn<bool>("trimmed");
    QTest::newRow("within the shell's pages") << "m0 1 4|1 1 8|6" << "m0 1 4|1 1 8|6" << false;
    QTest::newRow("fifth live page and later") << "m0 1 1|1 1|1 1 4" << "m0 1 1|1 1|4" << true;
    QTest::newRow("second log page") << "m4 4 6|4" << "m4 6" << true;
    QTest::newRow("E-map pages as live ones") << "m8 8 8 8 8" << "m8 8 8 8" << true;
    QTest::newRow("control panel never counts") << "m0 0|0 0" << "m0 0|0 0" << false;
    QTest::newRow("main window kept when emptied") << "m4|m4 6" << "m4|m6" << true;
}

void TstSession::restoreKeepsThePagesTheShellOpens()
{
    QFETCH(QString, saved);
    QFETCH(QString, restored);
    QFETCH(bool, trimmed);
    QList<WindowStatus> records = sessionOf(saved);
    QCOMPARE(KVSessionBounds::trim(records), trimmed);
    QCOMPARE(textOf(records), restored);
}

void TstSession::sessionAtTheFileBoundsRestoresItsFirstPart()
{
    // 64 windows of 64 pages, the most the session file holds: the restore builds the first
    // log and device pages in the first detached window and nothing of the rest.
    WindowStatus mainStatus;
    mainStatus.isMainWindow = true;
    mainStatus.geometry = QRect(10, 20, 1024, 768);
    mainStatus.views = {view(0, 0, true)};
    QList<WindowStatus> records = {mainStatus};
    for (int w = 1; w < 64; ++w) {
        WindowStatus detached;
        detached.geometry = QRect(40, 30, 1024, 768);
        detached.maxTabIndex = 63;
        for (int k = 0; k < 64; ++k)
            detached.views.append(view(k % 2 ? 6 : 4, k));
        records.append(detached);
    }
    saveUiStatus(records);
    QCOMPARE(loadUiStatus().size(), 64);

    auto *window = new Window_Main;
    QStringList pages;
    for (QWidget *page : std::as_const(window->pageList))
        pages << page->objectName();
    pages.removeAll(window->controlPanel()->objectName());
    QCOMPARE(pages, QStringList({"log", "device"}));
    QCOMPARE(detachedShells().size(), 1);
    QCOMPARE(detachedShells().first()->tabBar()->count(), 2);
    delete window;
}

void TstSession::pagesAreBuiltWhenTheirTabIsFirstShown()
{
    // A map page keeps its map in the session, as the E-map page does.
    registerKind(8, "emap");
    KVPageKind emap = *KVPageRegistry::find(QStringLiteral("emap"));
    emap.currentMapId = [](QWidget *page) { return page->property("map").toInt(); };
    emap.openMap = [](QWidget *page, int id) { page->setProperty("map", id); };
    KVPageRegistry::add(emap);
    builds().clear();

    WindowStatus mainStatus;
    mainStatus.isMainWindow = true;
    mainStatus.geometry = QRect(10, 20, 1024, 768);
    mainStatus.maxTabIndex = 2;
    ViewStatus map = view(8, 2);
    map.emaps.append(EmapStatus{7});
    // The file page lies in the overflow menu.
    mainStatus.views = {view(0, 0), view(4, 1, true), map, view(7, 3)};
    WindowStatus detached;
    detached.geometry = QRect(40, 30, 1024, 768);
    detached.maxTabIndex = 1;
    detached.views = {view(3, 0, true), view(6, 1)};
    saveUiStatus({mainStatus, detached});

    auto *window = new Window_Main;
    QCOMPARE(builds(), (QHash<QString, int>{{"log", 1}, {"import", 1}}));
    QCOMPARE(tabNames(window), QStringList({"controlpanel", "log", "emap"}));
    QCOMPARE(window->tabWidget()->stack()->currentWidget()->objectName(), QStringLiteral("log"));
    Window_Base *other = detachedShells().value(0);
    QVERIFY(other);
    QCOMPARE(tabNames(other), QStringList({"import", "device"}));
    QCOMPARE(other->tabWidget()->stack()->currentWidget()->objectName(),
             QStringLiteral("import"));

    // Saved before any of them was shown, the pages keep their records and places.
    window->saveSession();
    QList<WindowStatus> saved = loadUiStatus();
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(0).views.size(), 4);
    // In creation order, the control panel last.
    QCOMPARE(saved.at(0).views.at(1).viewType, 8);
    QCOMPARE(saved.at(0).views.at(1).order, 2);
    QCOMPARE(saved.at(0).views.at(1).emaps.value(0).emapIDIndex, 7);
    QCOMPARE(saved.at(0).views.at(2).order, 3);
    QCOMPARE(saved.at(1).views.at(1).viewType, 6);
    window->show();
    other->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Shown by its tab: built once, in its place, with its map.
    clickTab(window->tabBar(), 2);
    QCOMPARE(builds().value("emap"), 1);
    QWidget *shown = window->tabWidget()->stack()->currentWidget();
    QCOMPARE(shown->objectName(), QStringLiteral("emap"));
    QCOMPARE(shown->property("map").toInt(), 7);
    QCOMPARE(window->tabBar()->pageAt(2), shown);
    QVERIFY(window->pageList.contains(shown));
    clickTab(window->tabBar(), 1);
    clickTab(window->tabBar(), 2);
    QCOMPARE(builds().value("emap"), 1);
    QCOMPARE(window->tabWidget()->stack()->currentWidget(), shown);

    // Opened by its command from the overflow menu, and by its tab in the other window.
    QWidget *file = window->openPage(7);
    QVERIFY(file);
    QCOMPARE(builds().value("file"), 1);
    QCOMPARE(window->tabWidget()->stack()->currentWidget(), file);
    QCOMPARE(window->openPage(7), file);
    QCOMPARE(builds().value("file"), 1);
    clickTab(other->tabBar(), 1);
    QCOMPARE(builds().value("device"), 1);
    QCOMPARE(other->tabWidget()->stack()->currentWidget()->objectName(),
             QStringLiteral("device"));

    // The built pages are saved where their stand-ins were.
    window->saveSession();
    saved = loadUiStatus();
    QCOMPARE(saved.at(0).views.at(1).emaps.value(0).emapIDIndex, 7);
    QStringList kinds;
    for (const WindowStatus &w : saved) {
        for (const ViewStatus &v : w.views)
            kinds << QString::number(v.viewType);
    }
    QCOMPARE(kinds, QStringList({"4", "8", "7", "0", "3", "6"}));
    delete window;
}

QTEST_MAIN(TstSession)
#include "tst_session.moc"

// The order the operator gave the tabs holds whatever hides and shows them: leaving full screen
// (tabs hidden from the left), a command that shows a hidden page, a page built in a restored
// stand-in's place, and the next start.
void TstSession::tabOrderSurvivesOverflowCommandsAndRestart()
{
    const QStringList order({"controlpanel", "import", "playback", "log", "file"});
    auto *window = new Window_Main;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (int type : {3, 2, 4, 7})
        QVERIFY(window->openPage(type));
    QCOMPARE(tabNames(window), order);
    TabBar *bar = window->tabBar();
    // As leaving full screen does: fitted to a row with room for the panel and the current tab.
    window->tabWidget()->setTabSpace(bar->tabRect(0).width() + bar->tabRect(4).width() + 4);
    window->tabWidget()->fitTabs();
    QCOMPARE(tabNames(window), QStringList({"controlpanel", "file"}));
    QCOMPARE(rowOrder(window), order);
    window->saveSession();
    delete window;

    window = new Window_Main;
    QCOMPARE(rowOrder(window), order);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Shown by its command, the hidden playback page (a stand-in until now) takes its place.
    QWidget *playback = window->openPage(2);
    QVERIFY(playback && window->tabWidget()->hasPage(playback));
    QCOMPARE(window->tabBar()->currentIndex(), window->tabBar()->indexOfPage(playback));
    QCOMPARE(rowOrder(window), order);
    // The tabs shown stand in that order too, whichever of them the row has room for.
    QStringList shown = order;
    const QStringList tabs = tabNames(window);
    shown.erase(std::remove_if(shown.begin(), shown.end(),
                               [&tabs](const QString &name) { return !tabs.contains(name); }),
                shown.end());
    QCOMPARE(tabs, shown);
    // Narrowed and widened again: every page back in its place.
    const QSize size = window->size();
    window->resize(size.width() / 3, size.height());
    window->resize(size.width() + 400, size.height());
    QTRY_COMPARE(tabNames(window), order);
    window->saveSession();
    delete window;

    window = new Window_Main;
    QCOMPARE(tabNames(window), order);
    delete window;
}
