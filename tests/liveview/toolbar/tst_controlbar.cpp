// The floating cell bar of a live grid against the simulated fleet: PTZ commands with their
// words and failures, the checks before the PTZ dialog opens, button states from rights and
// NVR channel abilities, the colour defaults, following the mouse and the dialog's placement.
#include "DevMsgDistributor.h"
#include "Dialog_Base.h"
#include "HashLanguage.h"
#include "KVChannelRight.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVPaneNotices.h"
#include "KVSimFleet.h"
#include "KVUser.h"
#include "KVVideoScreen.h"
#include "KVVideoScreenLayoutManager.h"
#include "Model_ServiceLocator.h"
#include "PreviewRgbPanel.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "PreviewVideoRegistry.h"
#include "QKVAdapter.h"
#include "RegistryTestEnv.h"
#include "VideoControlBarManager.h"
#include "Widget_MainView_PTZ.h"
#include "Widget_Video_Controlbar.h"

#include <QCursor>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The fleet calls further down (editDevice, lastSet, failOperation) find a recorder by this name,
// and login() gives the same name to the client's device, so both sides must use these constants.
const QString kBarDvr = QStringLiteral("Bar DVR");
const QString kBarNvr = QStringLiteral("Bar NVR");

// One recorder as the client holds it. The pointers are plain: cleanupTestCase deletes the node
// and the device by hand, and does nothing for the channels separately.
struct BarSite
{
    KVDevice *device = nullptr;
    KVGroupDevice *node = nullptr;
    QList<KVGroupChannel *> channels;
};

// The PTZ commands since the journal was last cleared, in journal order. section() from index 1
// drops the first word of the arguments, so the expected texts begin at "command".
QStringList ptzCalls()
{
    QStringList out;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->calls(QStringLiteral(
             "PTZControl")))
        out << e.arguments.section(QLatin1Char(' '), 1);
    return out;
}

// sendEvent delivers before it returns, so a check can follow at once without waiting for the
// event loop.
void enter(QWidget *w, QPoint globalPos)
{
    QCursor::setPos(globalPos);
    QEnterEvent e(w->mapFromGlobal(globalPos), w->mapFromGlobal(globalPos), globalPos);
    QApplication::sendEvent(w, &e);
}

// A plain Leave event carries no position. The cursor is moved first so that QCursor::pos() can
// tell a handler where the mouse went.
void leave(QWidget *w, QPoint globalPos)
{
    QCursor::setPos(globalPos);
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// QtTest runs the slots in the order they are declared. The two logins are made once and shared,
// so a test that changes a device or the current user has to put it back before it ends.
class tst_ControlBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void ptzCommandsCarryTheSelectedChannel();
    void ptzDialogNeedsACellAChannelAndTheRight();
    void nvrAbilitiesDecideColourAndPtz();
    void colourDefaultsWriteAndReadBack();
    void barFollowsTheMouse();
    void stellwickBarHasNoPtz();
    void dialogPlacement_data();
    void dialogPlacement();

private:
    BarSite login(const QString &name, quint16 port, quint32 channels);
    void setRight(qint64 channelId, bool ptz);

    std::unique_ptr<RegistryTestEnv> m_env;
    std::unique_ptr<DevMsgDistributor> m_distributor;
    BarSite m_dvr;
    BarSite m_nvr;
    // Filled by the lambda connected in initTestCase and emptied by init(), so indexes and sizes
    // count from the start of one test.
    QStringList m_toasts;
};

} // namespace

// Builds the client's side of a recorder and starts its login without waiting for it; the caller
// polls status(). The port also serves as the ID of both the device and its node, so each recorder
// needs a port of its own.
BarSite tst_ControlBar::login(const QString &name, quint16 port, quint32 channels)
{
    BarSite s;
    s.device = new KVDevice;
    s.device->ID = port;
    s.device->Name = name;
    s.device->Address = QStringLiteral("127.0.0.1");
    s.device->Port = port;
    s.device->User = QStringLiteral("admin");
    s.device->Password = QStringLiteral("admin123");
    s.device->ChannelNum = channels;
    s.node = new KVGroupDevice(s.device, 0, nullptr);
    s.node->ID = port;
    // At most four channels get a tree entry, whatever the device has: the 33 of the NVR still
    // give only numbers 0 to 3.
    for (quint32 no = 0; no < qMin<quint32>(channels, 4); ++no) {
        auto *c = new KVGroupChannel(QStringLiteral("CH%1").arg(no + 1), quint16(no), port,
                                     quint16(no), s.node);
        // Four channels at most keep these IDs apart between neighbouring ports: 7631 gives 76310
        // to 76313, 7632 gives 76320 to 76323.
        c->ID = port * 10 + no;
        c->m_device = s.device;
        s.node->groupChannels().append(c);
        s.channels << c;
    }
    s.device->login();
    return s;
}

// Changes the channel's right if there is one, else adds it for user 2, the operator of the PTZ
// dialog test. The other rights are always granted, so a refusal there can come only from the PTZ
// right.
void tst_ControlBar::setRight(qint64 channelId, bool ptz)
{
    KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
    KVChannelRight *right = rights->findChannelRightById(channelId);
    if (!right) {
        right = new KVChannelRight(rights);
        right->UserID = 2;
        right->GroupChannelID = channelId;
        rights->channelRightList().append(right);
    }
    right->LiveView = true;
    right->Capture = true;
    right->Record = true;
    right->PTZControl = ptz;
}

void tst_ControlBar::initTestCase()
{
    m_env = std::make_unique<RegistryTestEnv>();
    HashLanguage::load();
    m_distributor = std::make_unique<DevMsgDistributor>();
    connect(KVPaneNotices::instance(), &KVPaneNotices::shown, this,
            [this](const QString &text) { m_toasts << text; });
    KVSimFleet *fleet = KVSimFleet::instance();
    // The adapter is released while the fleet is rebuilt and started again only once both
    // recorders, the changed ability and the delays are in place.
    QKVAdapterRelease();
    fleet->clearDevices();
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, kBarDvr, QStringLiteral("127.0.0.1"),
                                        7631, QStringLiteral("00:1A:7E:00:06:31")));
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Nvr32, kBarNvr, QStringLiteral("127.0.0.1"),
                                        7632, QStringLiteral("00:1A:7E:00:06:32")));
    // NVR channel 1 pans and tilts but offers no colour adjustment.
    fleet->editDevice(kBarNvr, [](KVSimDevice &d) { d.channels[1].ability = 0x1 | 0x400; });
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    QKVAdapterInit();
    m_dvr = login(kBarDvr, 7631, 4);
    m_nvr = login(kBarNvr, 7632, 33);
    // login() only starts the exchange, so the status is polled. The state of NVR channel 1 is
    // awaited separately, because the ability test depends on that channel.
    QTRY_COMPARE(m_dvr.device->status(), int(KVDevice::LoggedIn));
    QTRY_COMPARE(m_nvr.device->status(), int(KVDevice::LoggedIn));
    QTRY_VERIFY(m_nvr.device->channelState(1) == 2);
}

// Runs before every test function and every data row. Clearing the edition flags here is what
// keeps the Stellwick flag of one test out of the next.
void tst_ControlBar::init()
{
    KVSimFleet::instance()->clearJournal();
    KVSimFleet::instance()->clearFaults();
    // By reference, or the loop would clear copies and leave the configuration as it was.
    for (unsigned char &flag : KVConfig::instance()->m_editionFlags)
        flag = 0;
    m_toasts.clear();
}

void tst_ControlBar::cleanupTestCase()
{
    // The nodes were built on the devices and go first; the devices are logged out before they are
    // deleted, while the adapter is still running.
    delete m_dvr.node;
    delete m_nvr.node;
    m_dvr.device->logout(true);
    m_nvr.device->logout(true);
    delete m_dvr.device;
    delete m_nvr.device;
    m_distributor.reset();
    QKVAdapterRelease();
}

void tst_ControlBar::ptzCommandsCarryTheSelectedChannel()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(*KVVideoScreenLayoutManager::instance()->layoutAt(1));
    VideoControlBarManager *bar = grid.controlBarManager();
    grid.cells().at(0)->setChannel(m_dvr.channels.at(0));
    // Cell 1 gets channel 2, so the "channel 2" in the expected commands shows that the selected
    // cell decides, not the first cell or the cell's own index.
    grid.cells().at(1)->setChannel(m_dvr.channels.at(2));
    grid.setSelectedVideo(grid.cells().at(1));

    // No command without a device behind the selection.
    grid.setSelectedVideo(grid.cells().at(3));
    bar->ptzNormalCtrl(1, 0, 50);
    QVERIFY(ptzCalls().isEmpty());
    grid.setSelectedVideo(grid.cells().at(1));

    // Preset 0 goes out as word1 1, so the index is raised by one on the way. The plain command
    // passes its values through: 14, 1, 37 become command 14, word1 1, word2 37.
    bar->ptzPresetCtrl(0, 93);
    bar->ptzCruiseCtrl(1, 0);
    bar->ptzNormalCtrl(14, 1, 37);
    QCOMPARE(ptzCalls(), QStringList({"command 93 channel 2 word1 1 word2 0",
                                      "command 51 channel 2 word1 1 word2 0",
                                      "command 14 channel 2 word1 1 word2 37"}));
    QVERIFY(m_toasts.isEmpty());

    // A set accepted by the device marks the row of the bar's own panel, even when the
    // request came from another panel; a refused one neither marks nor stays silent.
    QTableWidget *table = bar->ptzPanel()->presetTable();
    Widget_MainView_PTZ docked;
    connect(&docked, &Widget_MainView_PTZ::ptzPresetCtrlReq, bar,
            &VideoControlBarManager::ptzPresetCtrl);
    // The fault is good for one call of command 91, the one presetedit() sends: the first request
    // is refused and the second goes through.
    KVSimFleet::instance()->failOperation(QStringLiteral("PTZControl"), 1, kBarDvr, 91, true);
    docked.presetedit();
    QCOMPARE(m_toasts, QStringList({"#763"}));
    // The table may hold no item for an unmarked row, so a missing item and an empty one both
    // count as unmarked.
    QVERIFY(!table->item(0, 1) || table->item(0, 1)->text().isEmpty());
    docked.presetedit();
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Preset completed"));
    bar->ptzPresetCtrl(0, 92);
    QVERIFY(table->item(0, 1)->text().isEmpty());
    // mid(3) skips the three commands checked above. The refused set is in the journal too, hence
    // command 91 twice.
    QCOMPARE(ptzCalls().mid(3), QStringList({"command 91 channel 2 word1 1 word2 0",
                                             "command 91 channel 2 word1 1 word2 0",
                                             "command 92 channel 2 word1 1 word2 0"}));
    grid.stopAllPreview();
}

// The checks come in a fixed order, each with its own toast: no selected cell 760, no channel in
// it 761, no PTZ right 762.
void tst_ControlBar::ptzDialogNeedsACellAChannelAndTheRight()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(*KVVideoScreenLayoutManager::instance()->layoutAt(1));
    VideoControlBarManager *bar = grid.controlBarManager();

    bar->openPtzPanel();
    QCOMPARE(m_toasts, QStringList({"#760"}));
    grid.setSelectedVideo(grid.cells().at(0));
    bar->openPtzPanel();
    QCOMPARE(m_toasts.last(), QStringLiteral("#761"));
    QCOMPARE(grid.selectedVideo(), grid.cells().at(0));

    KVGroupChannel *channel = m_dvr.channels.at(1);
    grid.cells().at(0)->setChannel(channel);
    auto *user = new KVUser;
    // The same ID that setRight() writes into the right.
    user->ID = 2;
    user->Type = KVUser::Operator;
    Model_ServiceLocator::setCurrentUser(user);
    setRight(channel->ID, false);
    grid.openPtzPanel();
    QCOMPARE(m_toasts.last(), QStringLiteral("#762"));
    QVERIFY(!bar->ptzDialog()->isVisible());

    setRight(channel->ID, true);
    grid.openPtzPanel();
    // Still the three refusals from above: an opening that is allowed adds no toast.
    QCOMPARE(m_toasts.size(), 3);
    QVERIFY(bar->ptzDialog()->isVisible());
    // Clearing the selection puts the dialog away.
    grid.setSelectedVideo(nullptr);
    QVERIFY(!bar->ptzDialog()->isVisible());

    // The current user is shared by the whole run. Without a super user put back, the later tests
    // would run as the operator.
    auto *admin = new KVUser;
    admin->ID = 1;
    admin->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(admin);
    grid.stopAllPreview();
}

void tst_ControlBar::nvrAbilitiesDecideColourAndPtz()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(*KVVideoScreenLayoutManager::instance()->layoutAt(1));
    VideoControlBarManager *bar = grid.controlBarManager();
    PreviewVideoFrame *cell = grid.cells().at(0);
    // The ability checks that follow hold for this kind of device; for another kind the right
    // alone decides about PTZ.
    QCOMPARE(m_nvr.device->deviceKind(), 3);

    // An IP channel of the recorder: colour, no PTZ.
    cell->setChannel(m_nvr.channels.at(0));
    enter(cell, grid.mapToGlobal(cell->geometry().center()));
    // The entered cell stays the current one, so the steps below can swap its channel and call
    // updateButtonStatus() without entering again.
    QCOMPARE(bar->currentCell(), cell);
    QVERIFY(!bar->button(VideoControlBarManager::Ptz)->isEnabled());
    QVERIFY(bar->button(VideoControlBarManager::Colour)->isEnabled());

    cell->setChannel(m_nvr.channels.at(1));
    bar->updateButtonStatus();
    QVERIFY(bar->button(VideoControlBarManager::Ptz)->isEnabled());
    QVERIFY(!bar->button(VideoControlBarManager::Colour)->isEnabled());

    // Another kind of device: PTZ by the right alone.
    cell->setChannel(m_dvr.channels.at(0));
    bar->updateButtonStatus();
    QVERIFY(bar->button(VideoControlBarManager::Ptz)->isEnabled());

    // A device that switches its colour button off: the bar keeps it out of every layout.
    const KVDeviceInfo saved = m_dvr.device->deviceInfo();
    KVDeviceInfo info = saved;
    // The switch is reached by its byte offset in KVDeviceInfo, so this line depends on the
    // struct's layout. The |= leaves the other bits of the byte as the device reported them.
    reinterpret_cast<quint8 *>(&info)[230] |= 0x20;
    m_dvr.device->setDeviceInfo(info);
    enter(cell, grid.mapToGlobal(cell->geometry().center()));
    QCOMPARE(bar->bar()->hiddenButton(), bar->button(VideoControlBarManager::Colour));
    // The device is shared with the later tests, so its own info goes back. The cell is entered
    // again because the hidden button is checked after a fresh enter.
    m_dvr.device->setDeviceInfo(saved);
    enter(cell, grid.mapToGlobal(cell->geometry().center()));
    QVERIFY(!bar->bar()->hiddenButton());
    grid.stopAllPreview();
}

void tst_ControlBar::colourDefaultsWriteAndReadBack()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(*KVVideoScreenLayoutManager::instance()->layoutAt(1));
    VideoControlBarManager *bar = grid.controlBarManager();
    PreviewVideoFrame *cell = grid.cells().at(0);
    cell->setChannel(m_nvr.channels.at(0));
    enter(cell, grid.mapToGlobal(cell->geometry().center()));
    // Created after the enter, so the one request counted below belongs to the click.
    QSignalSpy selects(bar, &VideoControlBarManager::setVideoSelRequest);
    bar->button(VideoControlBarManager::Colour)->click();
    QCOMPARE(bar->rgbPanel()->cell(), cell);
    QVERIFY(bar->rgbPanel()->isVisible());
    QCOMPARE(bar->rgbPanel()->infoText(), QStringLiteral("#759"));
    QCOMPARE(selects.size(), 1);

    // Drops what opening the panel may have logged, leaving only the operations of the reset.
    KVSimFleet::instance()->clearJournal();
    emit bar->rgbPanel()->resetRgbRequest();
    const QByteArray set = KVSimFleet::instance()->lastSet(kBarNvr, 508);
    QCOMPARE(set.size(), 16);
    QCOMPARE(int(set[12]), 1);
    QCOMPARE(set.mid(8, 4), QByteArray(4, '\0'));
    QStringList ops;
    for (const auto &e : KVSimFleet::instance()->journal())
        ops << e.operation;
    // Only operations ending in "Param" are compared, and their order matters: the defaults are
    // written first, then read back.
    QCOMPARE(ops.filter(QRegularExpression(QStringLiteral("Param$"))),
             QStringList({"SetParam", "QueryParam"}));
    QCOMPARE(bar->rgbPanel()->infoText(), QStringLiteral("#757"));
    bar->rgbPanel()->hide();
    grid.stopAllPreview();
}

void tst_ControlBar::barFollowsTheMouse()
{
    KVVideoScreen grid;
    grid.resize(400, 300);
    grid.show();
    grid.setLayout(*KVVideoScreenLayoutManager::instance()->layoutAt(1));
    VideoControlBarManager *bar = grid.controlBarManager();
    PreviewVideoFrame *shown = grid.cells().at(0);
    PreviewVideoFrame *empty = grid.cells().at(1);
    shown->setChannel(m_dvr.channels.at(0));
    // Applies the layout now, so the cell geometries read below are final without a turn of the
    // event loop.
    grid.layout()->activate();

    enter(empty, grid.mapToGlobal(empty->geometry().center()));
    QVERIFY(!bar->bar()->isVisible());

    const QRect r = shown->geometry();
    enter(shown, grid.mapToGlobal(r.center()));
    QVERIFY(bar->bar()->isVisible());
    // The bar keeps one pixel inside the cell at the left, right and bottom. For a cell at 0,0 of
    // 200 x 150 that is left 1, width 198 and bottom 148, since QRect::bottom() is 149 there.
    QCOMPARE(bar->bar()->geometry().left(), r.x() + 1);
    QCOMPARE(bar->bar()->width(), r.width() - 2);
    QCOMPARE(bar->bar()->geometry().bottom(), r.bottom() - 1);

    // Onto the bar, which lies over the cell: it stays.
    leave(shown, grid.mapToGlobal(QPoint(r.center().x(), r.bottom() - 3)));
    QVERIFY(bar->bar()->isVisible());
    // Out past the cell's right edge: it goes.
    leave(shown, grid.mapToGlobal(QPoint(r.right() - 1, r.center().y())));
    QVERIFY(!bar->bar()->isVisible());

    // Stop from the bar empties the cell and hides the bar.
    enter(shown, grid.mapToGlobal(r.center()));
    bar->button(VideoControlBarManager::Stop)->click();
    QVERIFY(!shown->channel());
    QVERIFY(!bar->bar()->isVisible());
    // Stopping takes the channel away but leaves the emptied cell selected.
    QCOMPARE(grid.selectedVideo(), shown);
}

void tst_ControlBar::stellwickBarHasNoPtz()
{
    // Set before the grid is built: the bar then has no PTZ button at all, so button() gives null
    // instead of a disabled button.
    KVConfig::instance()->m_editionFlags[KVConfig::Stellwick] = 1;
    KVVideoScreen grid;
    VideoControlBarManager *bar = grid.controlBarManager();
    QVERIFY(!bar->button(VideoControlBarManager::Ptz));
    // findChildren() also finds the menu button when there is one, so it is taken off the count:
    // seven found with a menu button make six.
    QCOMPARE(bar->bar()->findChildren<QToolButton *>().size()
                 - (bar->bar()->menuButton() ? 1 : 0),
             6);
    QVERIFY(!grid.menuAction(KVVideoScreen::PtzAction)->isVisible());
}

void tst_ControlBar::dialogPlacement_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("expected");
    const QRect available(0, 0, 1920, 1040);
    Q_UNUSED(available);
    // The dialog lines up with the window's left edge and its bottom. A window at y 100, 600 high,
    // ends at row 699, and less the dialog's height of 432 that gives y 267.
    QTest::newRow("inside") << QRect(100, 100, 800, 600) << QPoint(100, 699 - 432);
    QTest::newRow("off the left") << QRect(-50, 100, 800, 600) << QPoint(0, 699 - 432);
    // The window's bottom is 1499, which would put the dialog at 1067; it is held at 1036, four
    // pixels short of the 1040 available. The row to the right is held the same way, at 1920 - 4 =
    // 1916, while the left stops at 0.
    QTest::newRow("off the bottom") << QRect(100, 900, 800, 600) << QPoint(100, 1036);
    QTest::newRow("off the right") << QRect(2000, 100, 800, 600) << QPoint(1916, 699 - 432);
}

// ptzDialogPosition() is static and gets the screen area as an argument, so the result does not
// depend on the real screen.
void tst_ControlBar::dialogPlacement()
{
    QFETCH(QRect, window);
    QFETCH(QPoint, expected);
    QCOMPARE(VideoControlBarManager::ptzDialogPosition(window, 432, QRect(0, 0, 1920, 1040)),
             expected);
}

QTEST_MAIN(tst_ControlBar)
#include "tst_controlbar.moc"
