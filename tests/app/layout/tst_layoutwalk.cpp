// One walk over the main window's tabs and every window a user can bring up, as a user sees
// them under the client's style sheet: the tabs at the default size, at 800 x 600 and maximised
// on 1366 x 768 and 1920 x 1080 screens; the dialogs, pop-ups and remote configuration pages at
// their own size. No shown widget may reach past its parent's rectangle (where it is cut off or
// not drawn), no label, button, box or field may cut its words (wrapped words included), no
// table or tree cell or header may cut what it shows unless its tool tip holds it whole, no
// tool tip may name a value and leave it out, no two buttons may lie over each other, no page
// may scroll sideways at 800 x 600 where its layout could fit, no two fields or rows may run
// into each other, no tab's close button may be cut by its bar's edge or lie under the overflow
// arrow (the tab row is also walked through each tab current, the hidden pages brought back,
// tabs closed and the window narrowed and widened in steps smaller than the arrow), and every
// icon a button, tab or menu entry asks for must be in the icon set
// (a missing one is a blank button). Pages are also
// checked in the states an operator brings them to (a 64-cell grid with its cell bar, many pages
// of files, the record schedule), with a device named as the network search names it. Windows
// are checked when they come up and again when they go, once they have filled in what they
// read.
#include "ConfigDialogWalk.h"
#include "DialogMakers.h"
#include "DevicesTestEnv.h"
#include "PaintedTexts.h"
#include "UserWalk.h"
#include "WidgetGeometry.h"

#include "AccountRegistration.h"
#include "DevicePages.h"
#include "GeneralPage.h"
#include "ComboBox.h"
#include "Dialog_Base.h"
#include "KVPageRegistry.h"
#include "KvScrollArea.h"
#include "KVSkin.h"
#include "KvTableView.h"
#include "MissingIconHook.h"
#include "PageRegistrations.h"
#include "RemoteConfigDialogBase.h"
#include "Widget_DeviceManagement.h"
#include "Widget_Ftp_Upgrade.h"
#include "Widhet_Local_record_ScheAndMng.h"
#include "Widget_MainView.h"
#include "Widget_Video_Controlbar.h"
#include "KVVideoScreen.h"
#include "KVVideoScreenLayout.h"
#include "KVVideoScreenLayoutManager.h"
#include "PageButtonBox.h"
#include "TabBar.h"
#include "Widget_TabBar.h"
#include "Widget_TabWidget.h"
#include "VideoControlBarManager.h"
#include "Window_Main.h"

#include <QMenu>
#include <QPainter>
#include <QTabBar>
#include <QSet>
#include <QToolButton>

#include <functional>

namespace {

QSet<QString> g_missingIcons;

void noteMissingIcon(const QString &name)
{
    g_missingIcons.insert(name);
}

QString listed(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

QStringList fitFindings(QWidget *window)
{
    QStringList found = WidgetGeometry::outsideParents(window);
    for (const QString &line : WidgetGeometry::cutTexts(window))
        found << QStringLiteral("cut: ") + line;
    for (const QString &line : WidgetGeometry::cutCells(window))
        found << QStringLiteral("cut: ") + line;
    found << WidgetGeometry::emptyToolTipValues(window);
    found << WidgetGeometry::overlappingButtons(window);
    for (const QString &line : WidgetGeometry::overlappingControls(window))
        found << QStringLiteral("overlap: ") + line;
    for (const QString &line : WidgetGeometry::squeezedSpinBoxes(window))
        found << QStringLiteral("squeezed: ") + line;
    for (const QString &line : WidgetGeometry::labelsOverNeighbours(window))
        found << QStringLiteral("crowded: ") + line;
    for (const QString &line : PaintedTexts::underButtons(window))
        found << QStringLiteral("hidden: ") + line;
    for (const QString &line : WidgetGeometry::cutTabButtons(window))
        found << QStringLiteral("tab: ") + line;
    return found;
}

// The tab row in the states an operator brings it to once every page is open: each tab
// current in turn (the first ones at the row's left edge), each hidden page brought back from
// the overflow menu, tabs closed until every page left has its tab, the window narrowed (the
// overflow arrow comes) and widened again, and the current tab closed again and again.
QStringList tabRowFindings(Window_Main &window)
{
    QStringList found;
    TabBar *bar = window.tabBar();
    const auto check = [&found, &window](const QString &state) {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (const QString &line : WidgetGeometry::cutTabButtons(&window))
            found << state + QStringLiteral(": ") + line;
    };
    const auto closeCurrent = [&]() {
        const QString text = bar->tabText(bar->currentIndex());
        emit bar->tabCloseRequested(bar->currentIndex());
        check(QStringLiteral("%1 closed").arg(text));
        return bar->tabText(bar->currentIndex()) != text;
    };
    for (int i = 0; i < bar->count(); ++i) {
        bar->setCurrentIndex(i);
        check(QStringLiteral("tab %1 current").arg(bar->tabText(i)));
    }
    QMenu *hidden = window.tabWidget()->tabBarFrame()->overflowMenu();
    for (int round = 0; round < 16 && !hidden->actions().isEmpty(); ++round) {
        const QString text = hidden->actions().constLast()->text();
        hidden->actions().constLast()->trigger();
        check(QStringLiteral("%1 back from the overflow menu").arg(text));
    }
    while (!hidden->actions().isEmpty() && bar->count() > 2 && closeCurrent()) {
    }
    // Steps smaller than the arrow: some step leaves the tabs within the arrow's width of the
    // row's end just as the arrow comes.
    const QRect start = window.geometry();
    const auto widthStep = [&](int width) {
        window.setGeometry(QRect(start.topLeft(), QSize(width, start.height())));
        check(QStringLiteral("%1 px wide").arg(width));
    };
    for (int width = start.width(); width >= 700; width -= 7)
        widthStep(width);
    for (int width = 700; width <= start.width(); width += 7)
        widthStep(width);
    window.setGeometry(start);
    while (bar->count() > 2 && closeCurrent()) {
    }
    return found;
}

// Checks every window of ours that comes up while it lives (dialogs, frames, pop-ups, toasts;
// not the main windows, menus or Qt's own windows), as it is shown and as it goes.
class ShownWindows : public QObject
{
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

    QStringList findings() const
    {
        QStringList all = m_found;
        all.removeDuplicates();
        return all;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide)
            && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && ours(w)) {
                const QString name = nameOf(w);
                for (const QString &line : fitFindings(w))
                    m_found << name + QStringLiteral(": ") + line;
            }
        }
        return false;
    }

private:
    static bool ours(const QWidget *w)
    {
        return w->metaObject()->className()[0] != 'Q' && !w->inherits("Window_Base");
    }

    static QString nameOf(const QWidget *window)
    {
        QString name = QLatin1String(window->metaObject()->className());
        if (const auto *frame = qobject_cast<const Dialog_Base *>(window);
            frame && frame->contentWidget())
            name += QLatin1Char('/')
                    + QLatin1String(frame->contentWidget()->metaObject()->className());
        return name;
    }

    QStringList m_found;
};

// Pages whose controls cannot be narrower than the window at 800 x 600: they keep the page
// area's sideways scroll (none at present).
QSet<int> sidewaysAllowed()
{
    return {};
}

// The states of a page an operator brings it to that its first look does not show: the live
// grid at 64 cells with the cell bar over a cell, the file pages with many pages of files, the
// schedule half of the local recording tab.
QList<QPair<QString, std::function<void()>>> pageStates(QWidget *page)
{
    QList<QPair<QString, std::function<void()>>> states;
    if (auto *live = qobject_cast<Widget_MainView *>(page)) {
        states.append({QStringLiteral("64 cells with the cell bar"), [live] {
                           KVVideoScreen *grid = live->grid();
                           KVVideoScreenLayoutManager *layouts =
                               KVVideoScreenLayoutManager::instance();
                           for (int i = 0; i < KVVideoScreenLayoutManager::LayoutCount; ++i) {
                               KVVideoScreenLayout *layout = layouts->layoutAt(i);
                               if (layout && layout->screenCount() == 64)
                                   grid->setLayout(*layout);
                           }
                           QCoreApplication::processEvents();
                           VideoControlBarManager *bars = grid->controlBarManager();
                           bars->placeBar(grid->cells().value(0));
                           bars->bar()->show();
                           bars->bar()->raise();
                       }});
    }
    const QList<PageButtonBox *> pageBars = page->findChildren<PageButtonBox *>();
    if (!pageBars.isEmpty()) {
        states.append({QStringLiteral("120 pages of files"), [pageBars] {
                           for (PageButtonBox *bar : pageBars) {
                               bar->setPageCount(120);
                               bar->setCurrentPage(118);
                           }
                       }});
    }
    if (auto *record = qobject_cast<Widhet_Local_record_ScheAndMng *>(page)) {
        states.append({QStringLiteral("record schedule"),
                       [record] { record->scheduleButton()->click(); }});
    }
    return states;
}

// A widget that paints its own words, with a button of its own over their start.
class WordsUnderAButton : public QWidget
{
    Q_OBJECT
public:
    explicit WordsUnderAButton(QWidget *parent) : QWidget(parent)
    {
        (new QToolButton(this))->setGeometry(0, 0, 20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawText(QRect(10, 0, 60, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("00:00"));
    }
};

} // namespace

class TstLayoutWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        loadLanguage(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml"));
        // The client's own look: its style sheet pads and frames the fields.
        QVERIFY(KVSkin::apply(qApp));
        // Before anything asks for an icon: the icons are read once.
        setMissingIconHook(noteMissingIcon);
    }

    void init() { g_missingIcons.clear(); }

    // Each walk checks the icons its own windows asked for, so it fails alone or in any order:
    // the set reads an icon once, and only the first walk that shows it asks.
    void cleanup()
    {
        QStringList names = g_missingIcons.values();
        names.sort();
        QVERIFY2(names.isEmpty(), qPrintable(QStringLiteral("icons not in the set: ")
                                             + names.join(QLatin1Char(' '))));
    }

    void cleanupTestCase()
    {
        setMissingIconHook(nullptr);
        qApp->setStyleSheet(QString());
    }

    // The walk is blind where a check sees nothing: each finds its fault on a small form (a
    // field narrower than its contents, one without its step arrows, a label's words over a
    // field, words painted under a widget's own button) and nothing once the form is mended.
    void theChecksSeeTheirFaults()
    {
        QWidget form;
        form.resize(400, 120);
        auto *narrow = new QSpinBox(&form);
        narrow->setRange(1, 99999);
        narrow->setGeometry(10, 10, 30, 24);
        auto *bare = new QSpinBox(&form);
        bare->setStyleSheet(QStringLiteral("QSpinBox::up-arrow, QSpinBox::down-arrow "
                                           "{ image: none; }"));
        bare->setGeometry(QRect(QPoint(200, 10), bare->sizeHint()));
        auto *label = new QLabel(QStringLiteral("120 page(s)"), &form);
        label->setGeometry(30, 10, 100, 24);
        auto *painter = new WordsUnderAButton(&form);
        painter->setGeometry(10, 60, 100, 20);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QStringList squeezed = WidgetGeometry::squeezedSpinBoxes(&form);
        QCOMPARE(squeezed.filter(QStringLiteral("30 px wide")).size(), 1);
        QCOMPARE(squeezed.filter(QStringLiteral("no up arrow")).size(), 1);
        QCOMPARE(squeezed.filter(QStringLiteral("no down arrow")).size(), 1);
        QCOMPARE(WidgetGeometry::labelsOverNeighbours(&form).size(), 1);
        QCOMPARE(PaintedTexts::underButtons(&form).size(), 1);
        // Two rows of fields squeezed into one another, and a field cutting its words.
        auto *upper = new QComboBox(&form);
        upper->setGeometry(150, 40, 100, 22);
        auto *lower = new QLineEdit(QStringLiteral("Chinese (Simplified)"), &form);
        lower->setGeometry(150, 56, 60, 22);
        upper->show();
        lower->show();
        QCoreApplication::processEvents();
        QCOMPARE(WidgetGeometry::overlappingControls(&form).size(), 1);
        QCOMPARE(WidgetGeometry::cutTexts(&form).filter(QStringLiteral("Simplified")).size(), 1);
        lower->setGeometry(150, 66, 200, 22);
        // A row of closable tabs wider than its bar, the overflow arrow beside it: the last
        // tab's close button is cut at the bar's edge, half under the arrow.
        QWidget tabRow;
        auto *tabs = new QTabBar(&tabRow);
        tabs->setTabsClosable(true);
        tabs->setUsesScrollButtons(false);
        tabs->setExpanding(false);
        for (const char *text : {"Control Panel", "Live View", "Remote Playback"})
            tabs->addTab(QLatin1String(text));
        tabs->setCurrentIndex(2);
        const QRect last = tabs->tabRect(2);
        tabs->setGeometry(0, 0, last.right() - 8, last.height());
        auto *arrow = new QToolButton(&tabRow);
        arrow->setGeometry(tabs->width(), 0, 16, last.height());
        tabRow.resize(arrow->geometry().right() + 1, last.height());
        tabRow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabRow));
        QCOMPARE(WidgetGeometry::cutTabButtons(&tabRow).size(), 1);
        // Inside a bar wide enough, a close button the arrow lies over is seen as well.
        tabRow.resize(last.right() + 40, last.height());
        tabs->setGeometry(0, 0, last.right() + 1, last.height());
        QCoreApplication::processEvents();
        arrow->move(tabs->tabButton(2, QTabBar::RightSide)->geometry().center().x(), 0);
        QCOMPARE(WidgetGeometry::cutTabButtons(&tabRow).size(), 1);
        arrow->move(tabs->width(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(WidgetGeometry::cutTabButtons(&tabRow), QStringList());

        narrow->setFixedWidth(narrow->sizeHint().width());
        bare->setStyleSheet(QString());
        label->move(narrow->geometry().right() + 6, 10);
        painter->findChild<QToolButton *>()->move(70, 0);
        QCoreApplication::processEvents();
        QCOMPARE(WidgetGeometry::squeezedSpinBoxes(&form), QStringList());
        QCOMPARE(WidgetGeometry::labelsOverNeighbours(&form), QStringList());
        QCOMPARE(PaintedTexts::underButtons(&form), QStringList());
        QCOMPARE(WidgetGeometry::overlappingControls(&form), QStringList());
        QCOMPARE(WidgetGeometry::cutTexts(&form), QStringList());
    }

    void everyTabFitsItsWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize();
        QTest::newRow("800 x 600") << QSize(800, 600);
        QTest::newRow("1366 x 768 maximised") << QSize(1366, 768);
        QTest::newRow("1920 x 1080 maximised") << QSize(1920, 1080);
    }

    void everyTabFitsItsWindow()
    {
        QFETCH(QSize, size);
        DevicesTestEnv env;
        // A device named as the LAN search names it, so lists and trees have rows to show.
        env.addSim(KVSimDevice::Dvr16, QStringLiteral("192.168.77.12:7070"),
                   QStringLiteral("192.168.77.12"));
        QVERIFY(env.registerDevice(QStringLiteral("192.168.77.12:7070"),
                                   QStringLiteral("192.168.77.12")));
        DevicePages::install([](Dialog_Base &) { return 0; });
        registerAccountPages();
        registerPages();
        Window_Main window;
        window.setAskBeforeClose(false);
        if (size.isValid())
            window.setGeometry(QRect(QPoint(0, 0), size));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList outside;
        // Each page as the current tab (opening an open page brings it to the front), and
        // again in the states an operator brings it to.
        for (int kind = 0; kind <= KVPageKind::AlarmConfig; ++kind) {
            QWidget *page = window.openPage(kind);
            if (!page)
                continue;
            QCoreApplication::processEvents();
            const QString tab = QStringLiteral("page %1: ").arg(kind);
            for (const QString &line : fitFindings(&window))
                outside << tab + line;
            for (const auto &state : pageStates(page)) {
                state.second();
                // Layouts that follow a new size settle over two passes of the event loop.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                for (const QString &line : fitFindings(&window))
                    outside << tab + state.first + QStringLiteral(": ") + line;
            }
            // The shell's page area scrolls only what cannot shrink further: a page whose
            // layout allows it fits the window's width instead of scrolling sideways.
            const auto *area = window.findChild<KvScrollArea *>();
            if (area && page->minimumSizeHint().width() > area->viewport()->width()
                && !sidewaysAllowed().contains(kind))
                outside << tab
                               + QStringLiteral("scrolls sideways: %1 needs %2 px of %3")
                                     .arg(QLatin1String(page->metaObject()->className()))
                                     .arg(page->minimumSizeHint().width())
                                     .arg(area->viewport()->width());
        }
        outside << tabRowFindings(window);
        outside.removeDuplicates();
        QVERIFY2(outside.isEmpty(), qPrintable(listed(outside)));
        window.close();
    }

    // The dialogs and pop-ups a user opens from places the button walk below does not press
    // (tree menus, the playback ruler, the remote pages, alarms), each in the frame the client
    // shows it in, at its own size.
    void everyDialogFitsItsFrame_data()
    {
        addDialogRows();
    }

    void everyDialogFitsItsFrame()
    {
        QFETCH(int, which);
        DevicesTestEnv env;
        KVDevice *device = registerWalkDevice(env);
        QVERIFY(device);
        Dialog_Base dialog(dialogMakers().at(which).second(device), QStringLiteral("dialog"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList outside = fitFindings(&dialog);
        QVERIFY2(outside.isEmpty(), qPrintable(listed(outside)));
        dialog.close();
    }

    // The upgrade list keeps one frame of its own for the process.
    void upgradeListFitsItsFrame()
    {
        DevicesTestEnv env;
        // A device of the LAN search, named after its address, offering an upgrade.
        env.addSim(KVSimDevice::Dvr16, QStringLiteral("192.168.77.16:7070"),
                   QStringLiteral("192.168.77.16"));
        KVDevice *device = env.registerDevice(QStringLiteral("192.168.77.16:7070"),
                                              QStringLiteral("192.168.77.16"));
        QVERIFY(device);
        Widget_Ftp_Upgrade::instance()->addDevice(device);
        Dialog_Base *frame = Widget_Ftp_Upgrade::hostDialog();
        QVERIFY(frame);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        const QStringList outside = fitFindings(frame);
        Widget_Ftp_Upgrade::destroy();
        QVERIFY2(outside.isEmpty(), qPrintable(listed(outside)));
    }

    // Every window a user brings up from the pages' buttons and the main menu, with a device
    // on the device page to act on; the runners show each modal dialog and decline it.
    void everyWindowAButtonOpensFitsItsFrame()
    {
        DevicesTestEnv env;
        DevicePages::install(&UserWalk::showAndDecline);
        registerAccountPages();
        registerPages();
        Window_Main::setDialogRunner(&UserWalk::showAndDecline);
        env.addSim(KVSimDevice::Nvr32, QStringLiteral("Walk NVR"), QStringLiteral("10.0.0.9"));
        QVERIFY(env.registerDevice(QStringLiteral("Walk NVR"), QStringLiteral("10.0.0.9")));
        ShownWindows windows;
        {
            Window_Main window;
            window.setAskBeforeClose(false);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            UserWalk::ModalCloser closer;
            for (int kind = 0; kind <= KVPageKind::AlarmConfig; ++kind) {
                QWidget *page = window.openPage(kind);
                if (!page)
                    continue;
                QCoreApplication::processEvents();
                if (auto *devices = qobject_cast<Widget_DeviceManagement *>(page))
                    devices->table()->selectRow(0);
                UserWalk::pressEveryButton(page, &window);
            }
            QVERIFY(UserWalk::triggerEveryMenuEntry(window) >= 15);
            QVERIFY(closer.closed() > 0);
            window.close();
        }
        Window_Main::setDialogRunner({});
        QVERIFY2(windows.findings().isEmpty(), qPrintable(listed(windows.findings())));
    }

    // The remote configuration dialog of every model of the simulated fleet at its default
    // size, with each of its pages in turn once the page has shown what it read, and the
    // windows its pages bring up meanwhile.
    void everyConfigurationPageFitsItsDialog_data() { ConfigDialogWalk::addModelRows(); }

    void everyConfigurationPageFitsItsDialog()
    {
        QFETCH(int, model);
        DevicesTestEnv env;
        ConfigDialogWalk::ModelPages walk(env.fleet, model);
        QVERIFY(walk.device());
        QStringList found;
        int opened = 0;
        {
            ShownWindows windows;
            RemoteConfigDialogBase dialog(walk.device());
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            opened = ConfigDialogWalk::openEveryPage(dialog.frame(), [&](int index) {
                QCoreApplication::processEvents();
                for (const QString &line : fitFindings(&dialog))
                    found << QStringLiteral("page %1: ").arg(index) + line;
                // The parts an operator opens by their tick box (daylight saving, network
                // time) show their rows only then.
                if (ConfigDialogWalk::tickEveryGroup(&dialog) == 0)
                    return;
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                for (const QString &line : fitFindings(&dialog))
                    found << QStringLiteral("page %1 ticked: ").arg(index) + line;
                // Daylight saving by date shows its own start and end rows.
                auto *general = dialog.findChild<GeneralPage *>();
                if (!general || !general->isVisible() || general->dstRuleCombo()->count() < 2)
                    return;
                general->dstRuleCombo()->setCurrentIndex(1);
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                for (const QString &line : fitFindings(&dialog))
                    found << QStringLiteral("page %1 by date: ").arg(index) + line;
            });
            dialog.doCloseDialog();
            found << windows.findings();
        }
        QVERIFY(opened > 0);
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(listed(found)));
    }
};

QTEST_MAIN(TstLayoutWalk)
#include "tst_layoutwalk.moc"
