// The live grid against the simulated fleet: paging and its page indicator, selection,
// maximise (and the zero channel's query instead), full screen, cell swaps, the context menu's
// rights and the page channel report the device journals.
#include "HashLanguage.h"
#include "../LiveGridProbe.h"
#include "KVChannelRight.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVSimFleet.h"
#include "KVUser.h"
#include "KVVideoScreen.h"
#include "KVVideoScreenLayout.h"
#include "KVVideoScreenLayoutManager.h"
#include "LogDbFixture.h"
#include "MimeData.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "PreviewStreamCloser.h"
#include "PreviewVideoRegistry.h"
#include "QKVAdapter.h"

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

// Also the key under which setInfoByte finds the simulated device, so the fleet entry and those
// calls must use the same name.
const QString kGridDvr = QStringLiteral("Grid DVR");
constexpr quint16 kGridPort = 7621;

// Returns the arguments of the journalled calls of one operation, without their first
// space-separated word: "x test 402 data 36" becomes "test 402 data 36". An entry with no space
// gives an empty string but still counts towards the size.
QStringList gridJournal(const QString &operation)
{
    QStringList out;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->calls(operation))
        out << e.arguments.section(QLatin1Char(' '), 1);
    return out;
}

// Sends the event straight to the widget and returns once it is handled, so checks can follow
// directly. A double click arrives here without the press that precedes it in real use; tests that
// need the press send it themselves. After a release no button is reported as held.
void mouseAtCentre(QWidget *w, QEvent::Type type, Qt::MouseButton button)
{
    const QPoint pos(w->width() / 2, w->height() / 2);
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Sees the menu the grid would show, without a menu loop.
class MenuGrid : public KVVideoScreen
{
public:
    using KVVideoScreen::KVVideoScreen;
    // Counts the requests to show the menu. The tests read the state of its entries through
    // menuAction afterwards.
    int menus = 0;

protected:
    void runMenu(const QPoint &) override { ++menus; }
};

// Index 1 in the manager's list is the layout with four cells, index 0 the one with a single cell.
// The page numbers expected in these tests rest on four cells to a page.
KVVideoScreenLayout &fourCells()
{
    return *KVVideoScreenLayoutManager::instance()->layoutAt(1);
}

} // namespace

// Drives real KVVideoScreen grids with one simulated four-channel recorder that stays logged in
// for the whole run. The tests build their own grids but share the device, its channels, the
// fleet's journal, the current user and KVConfig, so whatever a test changes there must be reset
// by init() or put back by the test itself. Results are read from two sides: the grid's own state
// and signals, and the calls that reached the simulated device.
class tst_VideoGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pagingWrapsAgainstTheLastOpenedCell();
    void pageIndicatorTurnsBackAndSelects();
    void selectionStylesAndSetLayout();
    void maximiseAndRestore();
    void zeroChannelDoubleClickQueriesInstead();
    void fullScreenAndEscape();
    void swapsPositionsInOneGridAndChannelsAcrossGrids();
    void pageReportCarriesTheChannelMask();
    void menuFollowsRights();
    void allCellSoundNeedsMultiSound();
    void destroyedGridStopsItsStreamsFromTheEventLoop();

private:
    LogDbFixture m_db;
    // Declared ahead of m_group, so the group tree built on the device is destroyed first.
    std::unique_ptr<KVDevice> m_device;
    std::unique_ptr<KVGroup> m_group;
    // Borrowed pointers, in channel number order: index and channel number are both 0 to 3.
    // Nothing is deleted through this list.
    QList<KVGroupChannel *> m_channels;
    // Kept apart from m_channels and not added to the node's groupChannels(), unlike the four
    // normal channels.
    KVGroupChannel *m_zero = nullptr;
};

void tst_VideoGrid::initTestCase()
{
    QVERIFY(m_db.setUp());
    // The page text needs its two placeholders so that the numbers can be checked: "#580 2 3" is
    // page 2 of 3.
    HashLanguage::load({{580, QStringLiteral("#580 %1 %2")}});
    // A super user is current for the whole run except in menuFollowsRights, which switches to an
    // operator and back.
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(user);

    KVSimFleet *fleet = KVSimFleet::instance();
    // The fleet is changed while the adapter is down, and the adapter starts again before the
    // device logs in.
    QKVAdapterRelease();
    fleet->clearDevices();
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, kGridDvr, QStringLiteral("127.0.0.1"),
                                        kGridPort, QStringLiteral("00:1A:7E:00:06:21")));
    fleet->resetControls();
    fleet->setLoginDelay(1);
    // With byte 220 at 1 the grid reports its page channels to the device;
    // pageReportCarriesTheChannelMask also tries it at 0.
    fleet->setInfoByte(kGridDvr, 220, 1);
    QKVAdapterInit();

    m_device = std::make_unique<KVDevice>();
    m_device->ID = 1;
    m_device->Name = kGridDvr;
    m_device->Address = QStringLiteral("127.0.0.1");
    m_device->Port = kGridPort;
    m_device->User = QStringLiteral("admin");
    m_device->Password = QStringLiteral("admin123");
    m_device->ChannelNum = 4;
    m_device->login();
    QTRY_COMPARE(m_device->status(), int(KVDevice::LoggedIn));

    m_group = std::make_unique<KVGroup>();
    m_group->ID = 10;
    auto *node = new KVGroupDevice(m_device.get(), 0, m_group.get());
    node->ID = 20;
    for (int no = 0; no < 4; ++no) {
        auto *ch = new KVGroupChannel(QStringLiteral("Ch%1").arg(no), quint16(no), 20,
                                      quint16(no), node);
        // IDs run from 30 to 33, and the zero channel takes 39. menuFollowsRights matches its
        // right to a channel by this ID.
        ch->ID = 30 + no;
        ch->m_device = m_device.get();
        node->groupChannels() << ch;
        m_channels << ch;
    }
    m_zero = new KVGroupChannel(QStringLiteral("Zero"), KVGroupChannel::ZeroChannelNo, 20, 9,
                                node);
    m_zero->ID = 39;
    m_zero->m_device = m_device.get();
}

void tst_VideoGrid::init()
{
    KVSimFleet::instance()->clearJournal();
    // KVConfig is shared by the process. The selection test sets an edition flag that changes the
    // edge colour, and without this reset it would carry over into later tests.
    for (unsigned char &flag : KVConfig::instance()->m_editionFlags)
        flag = 0;
}

void tst_VideoGrid::cleanup()
{
    // Runs after the test function has returned and its local grids are gone. A pane still
    // registered here means a grid or cell left something behind, and the test that caused it is
    // the one that fails.
    QCOMPARE(previewVideoCount(), 0);
}

void tst_VideoGrid::cleanupTestCase()
{
    // Group first, as its nodes and channels point to the device; then the logout, while the
    // adapter is still up.
    m_group.reset();
    m_device->logout(true);
    m_device.reset();
    QKVAdapterRelease();
    Model_ServiceLocator::setCurrentUser(nullptr);
}

void tst_VideoGrid::pagingWrapsAgainstTheLastOpenedCell()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    QSignalSpy pages(&grid, &KVVideoScreen::updatePageInfoRequest);
    grid.setLayout(fourCells());
    QCOMPARE(grid.cells().size(), 4);
    QCOMPARE(visibleCells(grid), QVector<int>({0, 1, 2, 3}));

    // Nothing open: both directions stay on the first page.
    grid.nextScreenPage();
    QCOMPARE(grid.pageStart(), 0);
    grid.lastScreenPage();
    QCOMPARE(grid.pageStart(), 0);
    // With nothing open there is one page, so both directions wrap onto it.
    QCOMPARE(pages.last().at(0).toString(), QStringLiteral("#580 1 1"));

    // Turning to the page that starts at 8 makes the grid create cells up to 8 + 4 = 12. Going
    // back to 0 keeps them, which lets the test open cell 9 while page 1 is showing.
    grid.restoreLayout(8);
    QCOMPARE(grid.cells().size(), 12);
    grid.restoreLayout(0);
    grid.cells().at(9)->setChannel(m_channels.at(0));
    QCOMPARE(grid.lastOpenedIndex(), 9);

    // The last open cell is 9, and 9 / 4 + 1 = 3 pages, starting at 0, 4 and 8. Forward from 8
    // wraps to 0, and back from 0 wraps to 8. Turning a page also selects its first cell.
    grid.nextScreenPage();
    QCOMPARE(grid.pageStart(), 4);
    QCOMPARE(visibleCells(grid), QVector<int>({4, 5, 6, 7}));
    QCOMPARE(pages.last().at(0).toString(), QStringLiteral("#580 2 3"));
    QCOMPARE(grid.selectedVideo(), grid.cells().at(4));
    grid.nextScreenPage();
    QCOMPARE(grid.pageStart(), 8);
    grid.nextScreenPage();
    QCOMPARE(grid.pageStart(), 0);
    QCOMPARE(grid.selectedVideo(), grid.cells().at(0));
    grid.lastScreenPage();
    QCOMPARE(grid.pageStart(), 8);
    QCOMPARE(pages.last().at(0).toString(), QStringLiteral("#580 3 3"));
    grid.stopAllPreview();
}

void tst_VideoGrid::pageIndicatorTurnsBackAndSelects()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(fourCells());
    grid.restoreLayout(8);
    grid.restoreLayout(0);
    // Cells 5 and 9 put one open cell on page 2 and one on page 3, so the page count depends on
    // cell 9 alone.
    grid.cells().at(5)->setChannel(m_channels.at(1));
    grid.cells().at(9)->setChannel(m_channels.at(2));
    grid.nextScreenPage();
    grid.nextScreenPage();
    QCOMPARE(grid.pageStart(), 8);

    // The cell that kept the grid on page 3 stops: back to page 2 and its last open cell.
    QSignalSpy pages(&grid, &KVVideoScreen::updatePageInfoRequest);
    // Cell 5 is now the last open one, which leaves 5 / 4 + 1 = 2 pages, and the start at 8 lies
    // past the end. The selection lands on cell 5, not on the page's first cell 4 as after a
    // normal page turn.
    grid.cells().at(9)->stop();
    QCOMPARE(grid.pageStart(), 4);
    QCOMPARE(grid.selectedVideo(), grid.cells().at(5));
    QCOMPARE(visibleCells(grid), QVector<int>({4, 5, 6, 7}));
    QCOMPARE(pages.last().at(0).toString(), QStringLiteral("#580 2 2"));
    grid.stopAllPreview();
}

void tst_VideoGrid::selectionStylesAndSetLayout()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(fourCells());
    QSignalSpy status(&grid, &KVVideoScreen::curVideoStatusChanged);
    PreviewVideoFrame *first = grid.cells().at(0);
    PreviewVideoFrame *second = grid.cells().at(1);

    mouseAtCentre(first, QEvent::MouseButtonPress, Qt::LeftButton);
    QCOMPARE(grid.selectedVideo(), first);
    QCOMPARE(first->edgeColour(), QColor(255, 255, 0));
    QCOMPARE(status.last().at(0).value<PreviewVideoFrame *>(), first);
    // What the user sees: the edge drawn on the cell's outer pixels, the grid's black inside.
    QImage shot = first->grab().toImage();
    QCOMPARE(shot.pixelColor(0, 0), QColor(255, 255, 0));
    QCOMPARE(shot.pixelColor(shot.width() - 1, shot.height() / 2), QColor(255, 255, 0));
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 1), QColor(255, 255, 0));

    // The flag takes effect at the next selection: the new cell gets the orange edge instead of
    // yellow, and the old one returns to black.
    KVConfig::instance()->m_editionFlags[KVConfig::Sendra] = 1;
    grid.setSelectedVideo(second);
    QCOMPARE(second->edgeColour(), QColor(255, 153, 0));
    QCOMPARE(first->edgeColour(), QColor(0, 0, 0));
    QCOMPARE(first->grab().toImage().pixelColor(0, 0), QColor(0, 0, 0));

    // Clearing the selection is announced too, with a null cell, so receivers of
    // curVideoStatusChanged must be ready for null.
    grid.setSelectedVideo(nullptr);
    QVERIFY(!grid.selectedVideo());
    QCOMPARE(second->edgeColour(), QColor(0, 0, 0));
    QCOMPARE(second->fillColour(), QColor(78, 76, 87));
    shot = second->grab().toImage();
    QCOMPARE(shot.pixelColor(0, 0), QColor(0, 0, 0));
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(78, 76, 87));
    QVERIFY(!status.last().at(0).value<PreviewVideoFrame *>());

    // Selecting a cell of another page turns to it; setLayout goes back and takes cell 0.
    grid.restoreLayout(8);
    grid.restoreLayout(0);
    grid.cells().at(9)->setChannel(m_channels.at(0));
    grid.setSelectedVideo(grid.cells().at(9));
    QCOMPARE(grid.pageStart(), 8);
    QVERIFY(grid.cells().at(9)->isVisible());
    // Choosing the same layout again still returns to page 1. Cell 9 is not on that page, so the
    // selection moves to cell 0; cell 2 below is, and keeps it.
    grid.setLayout(fourCells());
    QCOMPARE(grid.pageStart(), 0);
    QCOMPARE(grid.selectedVideo(), grid.cells().at(0));
    // A selection on the first page stays.
    grid.setSelectedVideo(grid.cells().at(2));
    grid.setLayout(fourCells());
    QCOMPARE(grid.selectedVideo(), grid.cells().at(2));
    grid.stopAllPreview();
}

void tst_VideoGrid::maximiseAndRestore()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(fourCells());
    grid.restoreLayout(4);
    grid.restoreLayout(0);
    // Cell 6 is neither on the first page nor the first of its own, so the page start while
    // maximised (6) differs from the one to restore (4).
    PreviewVideoFrame *cell = grid.cells().at(6);

    // An empty cell does not grow.
    grid.setSelectedVideo(grid.cells().at(1));
    mouseAtCentre(grid.cells().at(1), QEvent::MouseButtonDblClick, Qt::LeftButton);
    QVERIFY(!grid.isMaximised());

    cell->setChannel(m_channels.at(0));
    grid.setSelectedVideo(cell);
    QCOMPARE(grid.pageStart(), 4);
    mouseAtCentre(cell, QEvent::MouseButtonDblClick, Qt::LeftButton);
    QVERIFY(grid.isMaximised());
    // Maximised, a page is one cell, so the page start is the cell's own index.
    QCOMPARE(grid.pageStart(), 6);
    QCOMPARE(visibleCells(grid), QVector<int>({6}));
    QVERIFY(cell->pane()->isPlaying());

    // The same call maximises and restores. Coming back it must find the four-cell page that holds
    // cell 6, which starts at 4, rather than keep 6 as the start.
    grid.maxmizeOrRestoreVideo();
    QVERIFY(!grid.isMaximised());
    QCOMPARE(grid.pageStart(), 4);
    QCOMPARE(visibleCells(grid), QVector<int>({4, 5, 6, 7}));

    // The single-cell layout chosen: nothing to maximise.
    grid.setLayout(*KVVideoScreenLayoutManager::instance()->layoutAt(0));
    grid.setSelectedVideo(grid.cells().at(0));
    grid.maxmizeOrRestoreVideo();
    QVERIFY(!grid.isMaximised());
    grid.stopAllPreview();
}

void tst_VideoGrid::zeroChannelDoubleClickQueriesInstead()
{
    m_device->setHasZeroChannel(true);
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(fourCells());
    PreviewVideoFrame *cell = grid.cells().at(2);
    cell->setChannel(m_zero);
    // Cleared after the channel is opened, so the count below covers just the two mouse events.
    KVSimFleet::instance()->clearJournal();
    // The press selects the cell first, as in a real double click.
    mouseAtCentre(cell, QEvent::MouseButtonPress, Qt::LeftButton);
    mouseAtCentre(cell, QEvent::MouseButtonDblClick, Qt::LeftButton);
    QVERIFY(!grid.isMaximised());
    QCOMPARE(visibleCells(grid), QVector<int>({0, 1, 2, 3}));
    // One query reaches the device for the double click, and the grid keeps its four cells. The
    // filter skips other RemoteTest calls, such as page reports.
    QCOMPARE(gridJournal(QStringLiteral("RemoteTest")).filter(QStringLiteral("test 336")).size(),
             1);
    grid.stopAllPreview();
}

void tst_VideoGrid::fullScreenAndEscape()
{
    QMainWindow window;
    auto *stack = new QStackedWidget;
    window.setCentralWidget(stack);
    auto *other = new QWidget;
    stack->addWidget(other);
    auto *grid = new KVVideoScreen;
    // Adding the grid makes the stack its parent. dofullOrRestoreScreen depends on that parent: it
    // takes the grid out of the stack and hides the main window.
    stack->addWidget(grid);
    stack->setCurrentWidget(grid);
    window.show();
    grid->setLayout(fourCells());

    grid->dofullOrRestoreScreen();
    QVERIFY(grid->isFullScreenShown());
    QVERIFY(grid->isWindow());
    QVERIFY(!window.isVisible());
    QCOMPARE(stack->indexOf(grid), -1);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes straight to the grid, which by now is a window of its own. Restoring must put it
    // back into the same stack, where it is again deleted along with the window.
    QApplication::sendEvent(grid, &escape);
    QVERIFY(!grid->isFullScreenShown());
    QVERIFY(!grid->isWindow());
    QCOMPARE(grid->parentWidget(), stack);
    QVERIFY(stack->indexOf(grid) >= 0);
    QVERIFY(window.isVisible());

    // Without a stacked widget as parent the toggle does nothing.
    KVVideoScreen loose;
    loose.dofullOrRestoreScreen();
    QVERIFY(!loose.isFullScreenShown());
}

void tst_VideoGrid::swapsPositionsInOneGridAndChannelsAcrossGrids()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(fourCells());
    PreviewVideoFrame *a = grid.cells().at(0);
    PreviewVideoFrame *b = grid.cells().at(3);
    a->setChannel(m_channels.at(0));
    b->setChannel(m_channels.at(1));
    // Drops the two StartPreview calls made above, so that any entry found after the swap comes
    // from the swap.
    KVSimFleet::instance()->clearJournal();

    MimeData<PreviewVideo *> data;
    // The drag data carries a pointer to the source pane, and dropFrom is called directly in place
    // of a real drag.
    data.setValue(QString::fromLatin1(PreviewVideoFrame::DragFormat), a->pane());
    QVERIFY(b->dropFrom(&data, a));
    // Inside one grid the cells themselves trade places, taking channel and stream along. That is
    // why the device sees neither a stop nor a start.
    QCOMPARE(grid.cells().at(0), b);
    QCOMPARE(grid.cells().at(3), a);
    QVERIFY(gridJournal(QStringLiteral("StopPreview")).isEmpty());
    QVERIFY(gridJournal(QStringLiteral("StartPreview")).isEmpty());
    QCOMPARE(a->channel(), m_channels.at(0));
    QVERIFY(a->pane()->isPlaying() && b->pane()->isPlaying());

    KVVideoScreen other;
    other.resize(400, 300);
    other.show();
    other.setLayout(fourCells());
    PreviewVideoFrame *c = other.cells().at(1);
    c->setChannel(m_channels.at(2));
    MimeData<PreviewVideo *> cross;
    cross.setValue(QString::fromLatin1(PreviewVideoFrame::DragFormat), a->pane());
    // Between two grids the cells stay where they are and trade channels: a, now at index 3, goes
    // from channel 0 to 2, and c from 2 to 0.
    QVERIFY(c->dropFrom(&cross, a));
    QCOMPARE(a->channel(), m_channels.at(2));
    QCOMPARE(c->channel(), m_channels.at(0));
    QCOMPARE(grid.cells().at(3), a);

    // A cell that belongs to no live grid is never swapped.
    PreviewVideoFrame stray;
    stray.setChannel(m_channels.at(3));
    other.doSwitchVideoFrame(&stray, c);
    QCOMPARE(stray.channel(), m_channels.at(3));
    QCOMPARE(c->channel(), m_channels.at(0));
    // The stray cell is in no grid, so neither stopAllPreview() below reaches it.
    stray.stop();
    grid.stopAllPreview();
    other.stopAllPreview();
}

void tst_VideoGrid::pageReportCarriesTheChannelMask()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(fourCells());
    grid.cells().at(0)->setChannel(m_channels.at(0));
    grid.cells().at(2)->setChannel(m_channels.at(3));
    // One entry for each device, with a bit for each open channel number: channels 0 and 3 give 1
    // + 8 = 9. The cell positions 0 and 2 do not matter.
    const auto masks = KVVideoScreen::channelMasks(grid.cells());
    QCOMPARE(masks.size(), 1);
    QCOMPARE(masks.first().first, m_device.get());
    QCOMPARE(masks.first().second, 9u);
    // The block is 36 bytes: its own size in byte 0, the mask from byte 4 on, and zeros elsewhere.
    QByteArray expected(36, '\0');
    expected[0] = 36;
    expected[4] = 9;
    QCOMPARE(KVVideoScreen::pageReportBlock(9), expected);

    KVSimFleet::instance()->clearJournal();
    grid.restoreLayout();
    // Polled, since the report may reach the journal after restoreLayout() has returned. Comparing
    // the whole list also proves that it was sent once.
    QTRY_COMPARE(gridJournal(QStringLiteral("RemoteTest")),
                 QStringList({QStringLiteral("test 402 data 36 timeout 0")}));

    // Byte 220 cleared: the device is not told.
    KVSimFleet::instance()->setInfoByte(kGridDvr, 220, 0);
    KVSimFleet::instance()->clearJournal();
    grid.restoreLayout();
    QVERIFY(gridJournal(QStringLiteral("RemoteTest")).isEmpty());
    // Put back for later tests, which use the same simulated device.
    KVSimFleet::instance()->setInfoByte(kGridDvr, 220, 1);
    grid.stopAllPreview();
}

void tst_VideoGrid::menuFollowsRights()
{
    MenuGrid grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(fourCells());
    PreviewVideoFrame *cell = grid.cells().at(1);

    // An empty cell: the channel actions are off, the pages on.
    mouseAtCentre(grid.cells().at(0), QEvent::MouseButtonPress, Qt::RightButton);
    QCOMPARE(grid.menus, 1);
    QVERIFY(!grid.menuAction(KVVideoScreen::StopAction)->isEnabled());
    QVERIFY(!grid.menuAction(KVVideoScreen::RecordAction)->isEnabled());
    QVERIFY(grid.menuAction(KVVideoScreen::NextAction)->isEnabled());
    QCOMPARE(grid.menuAction(KVVideoScreen::FullScreenAction)->text(), QStringLiteral("#583"));

    cell->setChannel(m_channels.at(1));
    // The playing state arrives through the event loop, and the menu checks below expect a playing
    // cell.
    QTRY_COMPARE(m_channels.at(1)->previewState(), int(KVGroupChannel::Playing));
    auto *user = new KVUser;
    user->ID = 2;
    user->Type = KVUser::Operator;
    Model_ServiceLocator::setCurrentUser(user);
    // Fetched after the operator has become current, so the right is added to the operator's list
    // and not the super user's.
    KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
    auto *right = new KVChannelRight(rights);
    right->UserID = 2;
    right->GroupChannelID = m_channels.at(1)->ID;
    right->LiveView = true;
    right->Capture = true;
    // Record is the one right refused, so the disabled entry below can be traced to it and not to
    // the state of the cell.
    right->Record = false;
    right->PTZControl = true;
    rights->channelRightList().append(right);

    // The right press selects the cell as well, and the menu entries then follow that cell's
    // channel, ID 31.
    mouseAtCentre(cell, QEvent::MouseButtonPress, Qt::RightButton);
    QCOMPARE(grid.menus, 2);
    QCOMPARE(grid.selectedVideo(), cell);
    QVERIFY(grid.menuAction(KVVideoScreen::StopAction)->isEnabled());
    QVERIFY(grid.menuAction(KVVideoScreen::CaptureAction)->isEnabled());
    QVERIFY(!grid.menuAction(KVVideoScreen::RecordAction)->isEnabled());
    QVERIFY(grid.menuAction(KVVideoScreen::PtzAction)->isEnabled());

    auto *admin = new KVUser;
    admin->ID = 1;
    admin->Type = KVUser::SuperUser;
    // The user is shared by the run; left as the operator, later tests would work with limited
    // rights.
    Model_ServiceLocator::setCurrentUser(admin);
    grid.stopAllPreview();
}

void tst_VideoGrid::allCellSoundNeedsMultiSound()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(fourCells());
    grid.cells().at(0)->setChannel(m_channels.at(0));
    // The spy starts after the channel is opened, so a count of 0 speaks for openAllVideosSound()
    // alone.
    QSignalSpy status(&grid, &KVVideoScreen::curVideoStatusChanged);
    KVConfig::instance()->m_enableMultiSound.setBool(false);
    grid.openAllVideosSound();
    QCOMPARE(status.count(), 0);
    QVERIFY(!grid.cells().at(0)->pane()->soundWanted());
    grid.stopAllPreview();
}

// A grid going away with playing cells frees them at once (channels idle, no pane registered)
// and leaves the adapter's stops to the event loop; a stream started meanwhile first stops the
// waiting ones, so no stop can reach a newer stream and a device never holds both.
void tst_VideoGrid::destroyedGridStopsItsStreamsFromTheEventLoop()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // Counts what the simulated device is still sending, whatever the client's channels and panes
    // claim.
    auto running = [fleet]() {
        int n = 0;
        for (const KVSimFleet::StreamInfo &s : fleet->streams())
            n += s.running ? 1 : 0;
        return n;
    };
    // The first pass lets the event loop make the waiting stops; the second opens a new stream
    // before the loop gets a chance to run.
    for (const bool startMeanwhile : {false, true}) {
        auto grid = std::make_unique<KVVideoScreen>();
        grid->resize(400, 300);
        grid->show();
        grid->setLayout(fourCells());
        for (int i = 0; i < 3; ++i)
            grid->cells().at(i)->setChannel(m_channels.at(i));
        QCOMPARE(running(), 3);
        // The three starts are dropped here, so the order checked at the end begins with the first
        // stop.
        fleet->clearJournal();

        // No events are processed between this and the checks that follow. They see the client
        // side already freed while the three streams still run and their stops wait in
        // PreviewStreamCloser.
        grid.reset();
        QCOMPARE(previewVideoCount(), 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_channels.at(i)->previewState(), int(KVGroupChannel::Idle));
        QCOMPARE(PreviewStreamCloser::pendingCount(), 3);
        QCOMPARE(running(), 3);
        QVERIFY(gridJournal(QStringLiteral("StopPreview")).isEmpty());

        if (!startMeanwhile) {
            // Polling runs the event loop, and that is what carries out the waiting stops.
            QTRY_COMPARE(PreviewStreamCloser::pendingCount(), 0);
            QCOMPARE(running(), 0);
            QCOMPARE(gridJournal(QStringLiteral("StopPreview")).size(), 3);
            continue;
        }
        KVVideoScreen next;
        next.resize(400, 300);
        next.setLayout(fourCells());
        // Opening the channel makes the three waiting stops at once, before its own start. No
        // event loop runs before the checks, so 0 pending and 1 running follow from this call
        // alone.
        next.cells().at(0)->setChannel(m_channels.at(0));
        QCOMPARE(PreviewStreamCloser::pendingCount(), 0);
        QCOMPARE(running(), 1);
        QStringList order;
        for (const KVSimFleet::JournalEntry &e : fleet->journal()) {
            // Keeps the start and stop calls in the order in which the device received them; both
            // names end in "Preview".
            if (e.operation.endsWith(QLatin1String("Preview")))
                order << e.operation;
        }
        QCOMPARE(order, QStringList({QStringLiteral("StopPreview"), QStringLiteral("StopPreview"),
                                     QStringLiteral("StopPreview"),
                                     QStringLiteral("StartPreview")}));
        next.stopAllPreview();
    }
}

QTEST_MAIN(tst_VideoGrid)
#include "tst_videogrid.moc"
