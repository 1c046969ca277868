// The live page over the client's own models and the simulated fleet: the tree's menus, the
// layout choice, opening channels (limits, refusals, the password gate, drops), the session's
// saved cells, the sequence menu and the device commands as the devices journal them.
#include "ContrastRatio.h"
#include "DevicesTestEnv.h"
#include "HashLanguage.h"
#include "../LiveGridProbe.h"

#include "DevMsgDistributor.h"
#include "KVChannelRight.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupChannelTable.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPaneNotices.h"
#include "KVPageRegistry.h"
#include "KVSdkEvent.h"
#include "KVSkin.h"
#include "KVSessionServices.h"
#include "KVVideoScreen.h"
#include "LiveViewSetup.h"
#include "MainViewTree.h"
#include "PreviewVideoFrame.h"
#include "PreviewVideo.h"
#include "VideoControlBarManager.h"
#include "PreviewVideoRegistry.h"
#include "ScreenSwitchCtrlMenu.h"
#include "Widget_ChangePwd.h"
#include "Widget_MainView.h"
#include "Widget_MainView_Date.h"
#include "Widget_MainView_LayoutMenu.h"
#include "Widget_MainView_PTZ.h"
#include "DevicePages.h"

#include <QAction>
#include <QFrame>
#include <QHash>
#include <QLayout>
#include <QCheckBox>
#include <QCursor>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSignalSpy>
#include <QToolButton>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr quint16 kLivePort = 7731;

// The client's registry, one logged-in recorder placed in a group, toasts by text.
class LiveEnv : public DevicesTestEnv
{
public:
    explicit LiveEnv(KVSimDevice::Model model = KVSimDevice::Dvr4,
                     int userType = KVUser::SuperUser,
                     const std::function<void(KVSimDevice &)> &edit = {})
        : DevicesTestEnv(userType)
    {
        QObject::connect(KVPaneNotices::instance(), &KVPaneNotices::shown, &context,
                         [this](const QString &text) { paneToasts << text; });
        addSim(model, name, QStringLiteral("127.0.0.1"), kLivePort);
        if (edit)
            fleet->editDevice(name, edit);
        fleet->setLoginDelay(1);
        device = registerDevice(name, QStringLiteral("127.0.0.1"), kLivePort);
        QVERIFY(device);
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
        groups = Model_ServiceLocator::getGroupsModel();
        group = groups->addGroup(QStringLiteral("Yard"));
        QVERIFY(group);
        QCOMPARE(groups->addDeviceToGroup(device, groups->indexOfGroup(group), group), 1);
        node = group->groupDevices().first();
        // A recorder's IP channels without a camera stay disconnected.
        QTRY_VERIFY(node->groupChannels().first()->previewState() == KVGroupChannel::Idle);
        // The login's announcement (every channel's LoginSuccess, a second after the login)
        // is made now: coming during a test, it reopens the cells a restore connected to it
        // and lays the grid out again for them.
        QVERIFY(QMetaObject::invokeMethod(device, "LoginTimeOut"));
    }

    ~LiveEnv()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QList<KVGroupChannel *> channels() const { return node->groupChannels(); }

    QStringList journal(const QString &operation) const
    {
        QStringList out;
        for (const KVSimFleet::JournalEntry &e : fleet->calls(operation))
            out << e.operation;
        return out;
    }

    const QString name = QStringLiteral("Live DVR");
    KVDevice *device = nullptr;
    KVGroupsModel *groups = nullptr;
    KVGroup *group = nullptr;
    KVGroupDevice *node = nullptr;
    QStringList paneToasts;
};

QList<int> shownCells(const KVVideoScreen *grid)
{
    QList<int> out;
    for (int i = 0; i < grid->cells().size(); ++i) {
        if (grid->cells().at(i)->channel())
            out << i;
    }
    return out;
}

} // namespace

class tst_LivePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void groupAndDeviceMenusFollowTheNodes();
    void treeColumnFollowsNamesNotStates();
    void dockedPtzPanelUnderOneEdition();
    void layoutChoiceForChannelCounts_data();
    void layoutChoiceForChannelCounts();
    void layoutMenuHasNoLimit();
    void layoutMenuClosesOnAChoice();
    void datePanelNamesMonthAndWeekday();
    void openChannelsStopsAtTheCellLimitAndAsksForALayout();
    void refusalsAndTheConnectingDevice();
    void aChannelWithoutItsCameraSaysSoInItsCell();
    void openingWhatMayNotOpenChangesNothing();
    void passwordGateBeforeOpening();
    void dropsOpenTheDraggedNode();
    void restoreReopensSavedCells();
    void sequenceMenu();
    void sequenceMenuLeavesTheCountdownInSight();
    void barButtonsStayWhileTheSequenceCounts();
    void sequenceRestoredBeforeTheMenuIsOpened();
    void streamCommands();
    void deviceTimeInBothLayouts();
    void twoWayTalkToggles();
    void openAndCloseAllAndDoubleClick();
    void soundIconsShowWhoIsHeard();
    void runningClientRegistersTheLivePage();
};

void tst_LivePage::initTestCase()
{
    HashLanguage::load({{702, QStringLiteral("#702 %1")}, {580, QStringLiteral("#580")},
                        {477, QStringLiteral("#477 %1")}});
}

void tst_LivePage::cleanup()
{
    QCOMPARE(previewVideoCount(), 0);
}

void tst_LivePage::groupAndDeviceMenusFollowTheNodes()
{
    LiveEnv env;
    MainViewTree tree;
    tree.setModel(env.groups);

    // A group without devices: only the sub stream.
    KVGroup empty;
    tree.prepareGroupMenu(&empty);
    QVERIFY(!tree.mainStreamAllAction()->isEnabled());
    QVERIFY(tree.subStreamAllAction()->isEnabled());

    // Logged in: everything the rights give; remote configuration needs its opener.
    KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig, [](KVDevice *, QWidget *) {});
    tree.prepareDeviceMenu(env.node);
    QVERIFY(tree.openAllAction()->isEnabled());
    QVERIFY(!tree.closeAllAction()->isEnabled());
    QVERIFY(tree.alarmAction()->isEnabled());
    QVERIFY(tree.remoteConfigAction()->isEnabled());

    // A virtual device never offers remote configuration, even to a super user.
    env.node->m_isVirtual = true;
    tree.prepareDeviceMenu(env.node);
    QVERIFY(!tree.remoteConfigAction()->isEnabled());
    env.node->m_isVirtual = false;

    // Connecting: open all, alarm subscription and remote configuration disabled.
    env.device->setStatus(KVDevice::Connecting);
    tree.prepareDeviceMenu(env.node);
    QVERIFY(!tree.openAllAction()->isEnabled());
    QVERIFY(!tree.alarmAction()->isEnabled());
    QVERIFY(!tree.remoteConfigAction()->isEnabled());
    env.device->setStatus(KVDevice::LoggedIn);

    // The channel menu follows the stream type.
    KVGroupChannel *ch = env.channels().first();
    ch->StreamType = 0;
    tree.prepareChannelMenu(ch);
    QVERIFY(!tree.channelMainAction()->isEnabled());
    QVERIFY(tree.channelSubAction()->isEnabled());
    QVERIFY(!tree.channelMobileAction()->isVisible());

    // An empty area shows no menu.
    QVERIFY(!tree.prepareMenu(QModelIndex()));
}

void tst_LivePage::treeColumnFollowsNamesNotStates()
{
    LiveEnv env;
    MainViewTree tree;
    tree.setModel(env.groups);
    tree.resize(200, 400);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.expandAll();
    const int before = tree.header()->sectionSize(0);
    QVERIFY(before > 0);

    // A state change swaps icons of one size: the column is not measured again, so a name
    // changed behind the model's back does not show in the width yet.
    KVGroupChannel *channel = env.channels().first();
    channel->Name = QString(60, QLatin1Char('W'));
    channel->setPreviewState(KVGroupChannel::Playing, true);
    QCOMPARE(tree.header()->sectionSize(0), before);
    // A change of the row as a whole measures it: the column takes the long name.
    env.groups->refreshNode(channel);
    QTRY_VERIFY(tree.header()->sectionSize(0) > before);
    channel->setPreviewState(KVGroupChannel::Idle, true);
}

void tst_LivePage::dockedPtzPanelUnderOneEdition()
{
    LiveEnv env;
    {
        // The other editions show no PTZ panel until one is asked for: none is built.
        Widget_MainView page;
        QVERIFY(!page.findChild<Widget_MainView_PTZ *>());
    }
    KVConfig::instance()->m_editionFlags[KVConfig::Stellwick] = 1;
    Widget_MainView page;
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *ptz = page.findChild<Widget_MainView_PTZ *>(QStringLiteral("m_pPtz"));
    QVERIFY(ptz);
    QCOMPARE(page.ptzPanel(), ptz);
    QVERIFY(ptz->isVisible());
    QVERIFY(ptz->geometry().top() > page.tree()->geometry().top());
    QCOMPARE(ptz->geometry().left(), page.tree()->geometry().left());
    // It goes and comes with the tree.
    page.showGroupList();
    QVERIFY(!ptz->isVisible());
    page.showGroupList();
    QVERIFY(ptz->isVisible());
    KVConfig::instance()->m_editionFlags[KVConfig::Stellwick] = 0;
}

void tst_LivePage::layoutChoiceForChannelCounts_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("layout");
    QTest::newRow("0") << 0 << 64 << 0;
    QTest::newRow("2") << 2 << 64 << 1;
    QTest::newRow("8") << 8 << 64 << 3;
    QTest::newRow("9") << 9 << 64 << 4;
    QTest::newRow("10") << 10 << 64 << 5;
    QTest::newRow("33") << 33 << 64 << 16;
    QTest::newRow("65") << 65 << 64 << -1;
    QTest::newRow("65 large") << 65 << 128 << 17;
}

void tst_LivePage::layoutChoiceForChannelCounts()
{
    QFETCH(int, channels);
    QFETCH(int, limit);
    QFETCH(int, layout);
    QCOMPARE(Widget_MainView::layoutForChannels(channels, limit), layout);
}

void tst_LivePage::layoutMenuHasNoLimit()
{
    LiveEnv env;
    Widget_MainView page;
    // Opened from the bar, the menu comes up with its buttons in place.
    page.button("m_pBtnLayout")->click();
    QVERIFY(page.layoutMenu()->isVisible());
    QCOMPARE(int(page.layoutMenu()->findChildren<QToolButton *>().size()),
             int(Widget_MainView_LayoutMenu::ButtonCount));
    QVERIFY(page.layoutMenu()->button(0)->isVisible());
    page.layoutMenu()->hide();
    page.ChangeScreenLayout(65);
    QCOMPARE(page.layoutIndex(), 1);
    page.ChangeScreenLayout(10);
    QCOMPARE(page.layoutIndex(), 5);
    // The menu's buttons: captions of the second 10 and 13 are fixed; index 17 is 128 cells.
    QCOMPARE(page.layoutMenu()->button(6)->text(), QStringLiteral("10"));
    QCOMPARE(page.layoutMenu()->button(8)->text(), QStringLiteral("13"));
    QCOMPARE(page.layoutMenu()->button(17)->text(), QStringLiteral("#1617"));
    page.layoutMenu()->button(17)->click();
    QCOMPARE(page.layoutIndex(), 17);
    QCOMPARE(page.grid()->cells().size(), 128);
}

void tst_LivePage::layoutMenuClosesOnAChoice()
{
    LiveEnv env;
    Widget_MainView page;
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The bar's buttons share the style sheet's object name; the page finds them by their own.
    QToolButton *open = page.button("m_pBtnLayout");
    QVERIFY(open && open->isVisible());
    QTest::mouseClick(open, Qt::LeftButton);
    Widget_MainView_LayoutMenu *menu = page.layoutMenu();
    QTRY_VERIFY(menu->isVisible());
    // The 9-cell layout, clicked where the operator sees it in the pop-up.
    QToolButton *nine = menu->button(4);
    QVERIFY(nine->isVisible());
    QVERIFY(menu->rect().contains(nine->geometry()));
    QTest::mouseClick(nine, Qt::LeftButton);
    QCOMPARE(page.layoutIndex(), 4);
    QCOMPARE(page.grid()->cells().size(), 9);
    QVERIFY(!menu->isVisible());
}

void tst_LivePage::datePanelNamesMonthAndWeekday()
{
    Widget_MainView_Date panel;
    // Every name fits its label at whatever size it needs ("#1532" outgrows 20 px).
    const auto fit = [&panel] {
        for (QLabel *label : {panel.yearLabel(), panel.monthLabel(), panel.dayLabel(),
                              panel.weekLabel()}) {
            label->ensurePolished();
            if (label->fontMetrics().horizontalAdvance(label->text())
                > label->contentsRect().width())
                return false;
        }
        return true;
    };
    panel.showDate(QDate(2026, 12, 13));
    QVERIFY(fit());
    QCOMPARE(panel.yearLabel()->text(), QStringLiteral("2026"));
    QCOMPARE(panel.monthLabel()->text(), QStringLiteral("#1564"));
    QCOMPARE(panel.dayLabel()->text(), QStringLiteral("13"));
    QCOMPARE(panel.weekLabel()->text(), QStringLiteral("#1532"));
    panel.showDate(QDate(2027, 1, 4));
    QCOMPARE(panel.monthLabel()->text(), QStringLiteral("#1553"));
    QCOMPARE(panel.weekLabel()->text(), QStringLiteral("#1533"));
    QVERIFY(fit());
}

void tst_LivePage::openChannelsStopsAtTheCellLimitAndAsksForALayout()
{
    LiveEnv env;
    Widget_MainView page;
    KVVideoScreen *grid = page.grid();
    // 100 channels of the recorder's four cameras: only cells 0-63 are used.
    QList<KVGroupChannel *> many;
    for (int i = 0; i < 100; ++i) {
        auto *ch = new KVGroupChannel(QStringLiteral("C%1").arg(i), quint16(i % 4), 0, 0,
                                      env.node);
        ch->m_device = env.device;
        many << ch;
    }
    grid->openChannels(many);
    QCOMPARE(grid->cells().size(), 64);
    QCOMPARE(shownCells(grid).size(), 64);
    QCOMPARE(shownCells(grid).last(), 63);
    page.stopAllVideos();
    qDeleteAll(many);

    // Exactly eight open channels ask for nine cells: layout 4.
    QList<KVGroupChannel *> eight;
    for (int i = 0; i < 8; ++i) {
        auto *ch = new KVGroupChannel(QStringLiteral("E%1").arg(i), quint16(i % 4), 0, 0,
                                      env.node);
        ch->m_device = env.device;
        eight << ch;
    }
    QSignalSpy asked(grid, &KVVideoScreen::ChangeScreenLayoutRequest);
    grid->openChannels(eight);
    QCOMPARE(asked.last().at(0).toInt(), 9);
    QCOMPARE(page.layoutIndex(), 4);
    // Already shown: nothing opens, the count is asked for again.
    grid->openChannels(eight);
    QCOMPARE(asked.last().at(0).toInt(), 9);
    page.stopAllVideos();
    qDeleteAll(eight);
}

void tst_LivePage::refusalsAndTheConnectingDevice()
{
    LiveEnv env(KVSimDevice::Dvr4, KVUser::Operator);
    KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
    // The operator may see every channel but the last.
    const QList<KVGroupChannel *> chs = env.channels();
    qDeleteAll(rights->channelRightList());
    rights->channelRightList().clear();
    for (int i = 0; i < chs.size() - 1; ++i) {
        auto *right = new KVChannelRight;
        right->UserID = 1;
        right->GroupChannelID = chs.at(i)->ID;
        right->LiveView = true;
        rights->channelRightList() << right;
    }
    Widget_MainView page;
    page.grid()->openGroupRequest(env.group, QModelIndex());
    QCOMPARE(env.paneToasts.last(), "#576" + chs.last()->Name + " #1482");
    QCOMPARE(shownCells(page.grid()).size(), chs.size() - 1);
    page.stopAllVideos();

    // A connecting device: its text and no stream.
    env.fleet->clearJournal();
    env.device->setStatus(KVDevice::Connecting);
    page.grid()->openDeviceRequest(env.node, QModelIndex());
    QCOMPARE(env.paneToasts.last(), QStringLiteral("#579"));
    QVERIFY(env.fleet->calls("StartPreview").isEmpty());
    // A group whose only device is not connected shows nothing at all.
    const int before = int(env.paneToasts.size());
    page.grid()->openGroupRequest(env.group, QModelIndex());
    QCOMPARE(env.paneToasts.size(), before);
    env.device->setStatus(KVDevice::LoggedIn);
}

// A recorder's channel with no camera opened from the tree: the cell it lands in says so (no
// grey cell with a passing toast); closing the cell takes the word away.
void tst_LivePage::aChannelWithoutItsCameraSaysSoInItsCell()
{
    LiveEnv env(KVSimDevice::Nvr32);
    QTRY_VERIFY(env.device->hasChannelStatus());
    KVGroupChannel *empty = env.channels().at(20);
    QVERIFY(env.device->channelState(20) != 2);
    QTRY_COMPARE(empty->previewState(), int(KVGroupChannel::Disconnected));
    Widget_MainView page;
    page.show();
    env.fleet->clearJournal();
    const qsizetype toasts = env.paneToasts.size();
    const auto words = [&page] {
        QStringList out;
        for (const QLabel *label : page.grid()->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty())
                out << label->text();
        }
        return out;
    };
    page.doTreeItemDoubleClicked(env.groups->indexForNode(empty));
    QCOMPARE(words(), QStringList{QStringLiteral("#5474")});
    QCOMPARE(env.paneToasts.size(), toasts);
    QVERIFY(env.fleet->calls("StartPreview").isEmpty());
    page.grid()->stopCurPreview();
    QVERIFY(words().isEmpty());
}

// A device or group none of whose channels the operator may see: the grid keeps its layout
// and its cells, and the toast says that none could open, not "some".
void tst_LivePage::openingWhatMayNotOpenChangesNothing()
{
    LiveEnv env(KVSimDevice::Dvr4, KVUser::Operator);
    KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
    qDeleteAll(rights->channelRightList());
    rights->channelRightList().clear();
    Widget_MainView page;
    page.show();
    page.ChangeScreenLayout(9);
    const int layout = page.layoutIndex();
    QVERIFY(layout > 0);
    QSignalSpy asked(page.grid(), &KVVideoScreen::ChangeScreenLayoutRequest);
    env.fleet->clearJournal();

    page.openAllChannel(env.node);
    QCOMPARE(env.paneToasts.last(), QStringLiteral("#4731#1482"));
    page.grid()->openDeviceRequest(env.node, QModelIndex());
    QCOMPARE(env.paneToasts.last(), QStringLiteral("#4731#1482"));
    page.grid()->openGroupRequest(env.group, QModelIndex());
    QCOMPARE(env.paneToasts.last(), QStringLiteral("#4731#1482"));
    QCOMPARE(page.layoutIndex(), layout);
    QCOMPARE(asked.count(), 0);
    QVERIFY(shownCells(page.grid()).isEmpty());
    QVERIFY(env.fleet->calls("StartPreview").isEmpty());

    // One channel allowed: it opens, and the others are "some".
    auto *right = new KVChannelRight;
    right->UserID = 1;
    right->GroupChannelID = env.channels().first()->ID;
    right->LiveView = true;
    rights->channelRightList() << right;
    page.openAllChannel(env.node);
    QCOMPARE(env.paneToasts.last(), QStringLiteral("#577#1482"));
    QCOMPARE(shownCells(page.grid()).size(), 1);
    page.stopAllVideos();
}

void tst_LivePage::passwordGateBeforeOpening()
{
    LiveEnv env;
    Widget_MainView page;
    page.show();
    env.device->m_needChangePassword = 1;
    env.fleet->clearJournal();

    // Nobody installed the change: refused.
    page.grid()->dropNode(2, env.node, QPoint(5, 5));
    QCOMPARE(env.paneToasts.last(), QStringLiteral("#575"));

    DevicePages::install();
    onNextDialog([](Dialog_Base *frame) {
        QCOMPARE(frame->windowTitle(), QStringLiteral("#573"));
        contentOf<Widget_ChangePwd>(frame)->cancelButton()->click();
    });
    page.grid()->dropNode(2, env.node, QPoint(5, 5));
    QCOMPARE(env.toasts.last(), QStringLiteral("#575"));

    const QVariant before = env.scalar("SELECT Password FROM TDevice");
    onNextDialog([](Dialog_Base *frame) {
        auto *content = contentOf<Widget_ChangePwd>(frame);
        content->newPasswordEdit()->setText("4321");
        content->confirmEdit()->setText("4321");
        content->okButton()->click();
    });
    page.grid()->dropNode(3, env.channels().first(), QPoint(5, 5));
    QCOMPARE(env.toasts.last(), QStringLiteral("#574"));
    const QVariant after = env.scalar("SELECT Password FROM TDevice");
    QVERIFY(after != before);
    QVERIFY(!after.toString().contains(QStringLiteral("4321")));
    QVERIFY(env.fleet->calls("StartPreview").isEmpty());
    QCOMPARE(page.grid()->getOpenedVideoCount(), 0);
}

void tst_LivePage::dropsOpenTheDraggedNode()
{
    LiveEnv env;
    Widget_MainView page;
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    MainViewTree *tree = page.tree();
    KVGroupChannel *ch = env.channels().at(2);

    // The drag names the node by ID under this tree's token; another tree's bytes are refused.
    std::unique_ptr<QMimeData> data(tree->mimeDataFor(env.groups->indexForNode(ch)));
    QVERIFY(data);
    int kind = 0;
    QCOMPARE(tree->nodeFromDrag(data.get(), &kind), ch);
    QCOMPARE(kind, 3);
    MainViewTree other;
    other.setModel(env.groups);
    QVERIFY(!other.nodeFromDrag(data.get(), &kind));

    // A channel dropped on a visible cell goes there, whatever was selected.
    PreviewVideoFrame *target = page.grid()->cells().at(3);
    page.grid()->setSelectedVideo(page.grid()->cells().at(0));
    page.grid()->dropNode(3, ch, target->geometry().center());
    QCOMPARE(target->channel(), ch);

    // A device dropped: all its channels, selection cleared.
    page.grid()->dropNode(2, env.node, QPoint(1, 1));
    QCOMPARE(page.grid()->getOpenedVideoCount(), 4);
    QVERIFY(!page.grid()->selectedVideo());
    page.stopAllVideos();

    // Every group at once.
    page.grid()->openAllGroups();
    QCOMPARE(page.grid()->getOpenedVideoCount(), 4);
    page.stopAllVideos();
}

void tst_LivePage::restoreReopensSavedCells()
{
    LiveEnv env;
    Widget_MainView page;
    page.show();
    MainViewStatus status;
    status.screenIndex = 1;
    StreamStatus far;
    far.groupChannelID = env.channels().first()->ID;
    far.videoIndex = 20;
    StreamStatus beyond;
    beyond.groupChannelID = env.channels().at(1)->ID;
    beyond.videoIndex = 100000;
    status.streams << far << beyond;
    page.setMainViewStatus(status);
    QCOMPARE(page.grid()->getOpenedVideoCount(), 0);
    QTRY_COMPARE(page.grid()->getOpenedVideoCount(), 1);
    QCOMPARE(page.grid()->cells().size(), 21);
    QCOMPARE(shownCells(page.grid()), QList<int>({20}));
    QCOMPARE(visibleCells(*page.grid()), QList<int>({0, 1, 2, 3}));

    // The session keeps what the grid shows.
    MainViewStatus saved;
    page.getMainViewStatus(saved);
    QCOMPARE(saved.screenIndex, 1);
    QCOMPARE(saved.streams.size(), 1);
    QCOMPARE(saved.streams.first().videoIndex, 20);
    page.stopAllVideos();

    // A channel whose device is not connected waits and opens when it logs in.
    KVGroupChannel *waiting = env.channels().at(2);
    waiting->setPreviewState(KVGroupChannel::Disconnected, false);
    MainViewStatus later;
    StreamStatus s;
    s.groupChannelID = waiting->ID;
    s.videoIndex = 0;
    later.streams << s;
    page.grid()->setStatus(later);
    page.grid()->doRestorePreview();
    QCOMPARE(page.grid()->getOpenedVideoCount(), 0);
    waiting->setPreviewState(KVGroupChannel::Idle, false);
    waiting->emitLoginSuccess();
    QCOMPARE(page.grid()->getOpenedVideoCount(), 1);
    page.stopAllVideos();
}

namespace {
// The strongest contrast of the label's text with the bar behind it, as drawn.
double inkContrast(QLabel *label)
{
    QWidget *bar = label->window()->findChild<QFrame *>(QStringLiteral("m_pControlBar"));
    const QImage shot =
        bar->grab(QRect(label->mapTo(bar, QPoint(0, 0)), label->size())).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
    }
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background))
            background = it.key();
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, ContrastRatio::of(QColor(it.key()), QColor(background)));
    return best;
}
} // namespace

// The countdown of a sequence has a place of its own in the bottom bar: the buttons stay where
// the operator aims at them, and the count and the page are readable on the bar.
void tst_LivePage::barButtonsStayWhileTheSequenceCounts()
{
    LiveEnv env;
    QVERIFY(KVSkin::apply(qApp));
    ScreenSwitchCtrlMenu::resetGlobal();
    Widget_MainView page;
    page.resize(1366, 640);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QFrame *bar = page.findChild<QFrame *>(QStringLiteral("m_pControlBar"));
    QVERIFY(bar);
    const QList<QToolButton *> buttons = bar->findChildren<QToolButton *>();
    QVERIFY(buttons.size() >= 9);
    const auto places = [&]() {
        bar->layout()->activate();
        QList<QRect> rects;
        for (QToolButton *b : buttons)
            rects << b->geometry();
        return rects;
    };
    const QList<QRect> before = places();

    ScreenSwitchCtrlMenu *menu = page.sequenceMenu();
    menu->soleSlider()->setValue(5);
    menu->soleApplyButton()->click();
    QVERIFY(QMetaObject::invokeMethod(menu, "processSoleScreenSwitch"));
    QVERIFY(!page.remainLabel()->text().isEmpty());
    QCOMPARE(places(), before);
    // Many pages of a large grid.
    page.infoLabel()->setText(KVVideoScreen::pageText(128, 128));
    QCOMPARE(places(), before);
    QVERIFY(page.remainLabel()->width() >= page.remainLabel()->sizeHint().width());
    QVERIFY(page.infoLabel()->width() >= page.infoLabel()->sizeHint().width());

    QVERIFY2(inkContrast(page.remainLabel()) >= 4.5,
             qPrintable(QString::number(inkContrast(page.remainLabel()))));
    QVERIFY2(inkContrast(page.infoLabel()) >= 4.5,
             qPrintable(QString::number(inkContrast(page.infoLabel()))));
    page.button("m_pBtnStopAll")->click();
    QCOMPARE(places(), before);
    qApp->setStyleSheet(QString());
}

void tst_LivePage::sequenceMenu()
{
    LiveEnv env;
    ScreenSwitchCtrlMenu::resetGlobal();
    Widget_MainView page;
    ScreenSwitchCtrlMenu *menu = page.sequenceMenu();
    KVConfig *config = KVConfig::instance();

    // The page's own sequence at 20 s: the label counts 19 after one tick.
    menu->soleSlider()->setValue(1);
    menu->soleApplyButton()->click();
    QVERIFY(menu->isSoleRunning());
    QVERIFY(QMetaObject::invokeMethod(menu, "processSoleScreenSwitch"));
    QCOMPARE(page.remainLabel()->text(), QStringLiteral("#702 19"));

    // What Start moves is written where Start is.
    menu->show();
    auto *hint = menu->findChild<QLabel *>(QStringLiteral("mGlobalHint"));
    QVERIFY(hint && hint->text() == QStringLiteral("#4500"));
    QCOMPARE(menu->globalApplyButton()->toolTip(), QStringLiteral("#4500"));
    menu->hide();

    // Global start at position 2 with force-sync pulls the page in and writes the settings.
    menu->globalSlider()->setValue(2);
    menu->forceSyncBox()->setChecked(true);
    menu->globalApplyButton()->click();
    QCOMPARE(config->m_screenAutoSwitchInterval.intValue(), 2);
    QVERIFY(config->m_screenAutoSwitchForceSync.boolValue());
    QVERIFY(config->m_screenAutoSwitchIsOn.boolValue());
    QVERIFY(!menu->isIndependent());
    QVERIFY(!menu->isSoleRunning());

    // Stop all on the page stops the global sequence too.
    page.button("m_pBtnStopAll")->click();
    QVERIFY(!ScreenSwitchCtrlMenu::globalOn());
    QVERIFY(!config->m_screenAutoSwitchIsOn.boolValue());
    QCOMPARE(page.remainLabel()->text(), QString());

    // Restored values are bounded.
    MainViewStatus status;
    status.screenIndex = 40;
    status.autoSwitchInterval = 9;
    status.autoSwitchIndependent = 1;
    status.autoSwitchIsOn = 1;
    page.setMainViewStatus(status);
    QCOMPARE(page.layoutIndex(), 1);
    QCOMPARE(menu->soleInterval(), 1);
    QVERIFY(menu->isSoleRunning());
    menu->stopAllAutoSwitch();
}

// The menu opened from its button stands above the bar, whatever its contents need: the
// countdown it starts stays in sight.
void tst_LivePage::sequenceMenuLeavesTheCountdownInSight()
{
    LiveEnv env;
    ScreenSwitchCtrlMenu::resetGlobal();
    Widget_MainView page;
    page.resize(1366, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    ScreenSwitchCtrlMenu *menu = page.sequenceMenu();
    menu->soleSlider()->setValue(1);
    menu->soleApplyButton()->click();
    QVERIFY(QMetaObject::invokeMethod(menu, "processSoleScreenSwitch"));
    QVERIFY(!page.remainLabel()->text().isEmpty());
    page.button("m_pBtnAutoSwitchScreen")->click();
    QVERIFY(menu->isVisible());
    const QRect countdown(page.remainLabel()->mapToGlobal(QPoint(0, 0)),
                          page.remainLabel()->size());
    QVERIFY2(!menu->frameGeometry().intersects(countdown),
             qPrintable(QStringLiteral("menu %1,%2 %3x%4 over the countdown at %5,%6")
                            .arg(menu->x()).arg(menu->y()).arg(menu->width())
                            .arg(menu->height()).arg(countdown.x()).arg(countdown.y())));
    QVERIFY(menu->height() >= menu->minimumSizeHint().height());
    menu->hide();
    menu->stopAllAutoSwitch();
}

void tst_LivePage::sequenceRestoredBeforeTheMenuIsOpened()
{
    LiveEnv env;
    ScreenSwitchCtrlMenu::resetGlobal();
    Widget_MainView page;
    ScreenSwitchCtrlMenu *menu = page.sequenceMenu();
    QSignalSpy remain(menu, &ScreenSwitchCtrlMenu::updateRemainTicksRequest);

    // A page synced with a global sequence that is off: the label is cleared once, and the
    // menu shows the sync mode with the page's own controls at rest.
    MainViewStatus synced;
    synced.autoSwitchInterval = 3;
    synced.autoSwitchIndependent = 0;
    page.setMainViewStatus(synced);
    QVERIFY(!menu->isIndependent());
    QCOMPARE(remain.count(), 1);
    menu->show();
    QVERIFY(menu->syncButton()->isChecked());
    QVERIFY(!menu->soleSlider()->isEnabled());
    QVERIFY(!menu->soleStopButton()->isEnabled());
    menu->hide();

    // Back to an independent running sequence: the running state is in the form.
    MainViewStatus running;
    running.autoSwitchInterval = 2;
    running.autoSwitchIndependent = 1;
    running.autoSwitchIsOn = 1;
    page.setMainViewStatus(running);
    QVERIFY(menu->isSoleRunning());
    QVERIFY(menu->independentButton()->isChecked());
    QCOMPARE(menu->soleSlider()->value(), 2);
    QCOMPARE(menu->soleApplyButton()->text(), QStringLiteral("#701"));
    QVERIFY(menu->soleStopButton()->isEnabled());
    menu->stopAllAutoSwitch();
    QVERIFY(!menu->soleStopButton()->isEnabled());
}

void tst_LivePage::streamCommands()
{
    LiveEnv env(KVSimDevice::Nvr32, KVUser::SuperUser,
                [](KVSimDevice &d) { d.channels[1].ability &= ~quint32(0x2); });
    QVERIFY(env.device->deviceKind() == 3);
    Widget_MainView page;
    KVGroupChannel *noSub = env.channels().at(1);
    noSub->StreamType = 0;
    QVERIFY(KVGroupChannelTable().updateChannel(noSub));
    page.subStream(noSub);
    QCOMPARE(env.paneToasts.last(), QStringLiteral("#1788"));
    QCOMPARE(noSub->StreamType, quint16(0));
    QCOMPARE(env.scalar(QStringLiteral("SELECT StreamType FROM TGroupChannel WHERE ID = %1")
                            .arg(noSub->ID))
                 .toInt(),
             0);

    // Main stream for every channel: one row each, a shown channel's pane switches.
    page.grid()->openChannel(env.channels().first());
    env.fleet->clearJournal();
    for (KVGroupChannel *ch : env.channels())
        ch->StreamType = 1;
    page.mainStreamAll(env.group);
    for (KVGroupChannel *ch : env.channels())
        QCOMPARE(ch->StreamType, quint16(0));
    QCOMPARE(env.scalar(QStringLiteral("SELECT COUNT(*) FROM TGroupChannel"
                                       " WHERE GroupDeviceID = %1 AND StreamType = 0")
                            .arg(env.node->ID))
                 .toInt(),
             int(env.channels().size()));
    QVERIFY(!env.fleet->calls("StartPreview").isEmpty());
    page.stopAllVideos();
}

void tst_LivePage::deviceTimeInBothLayouts()
{
    // The record itself: the PC time at 8-14, the old layout cut to 72 bytes.
    QByteArray old(152, '\x5a');
    qToLittleEndian<quint32>(72, old.data());
    const QDateTime now(QDate(2031, 4, 5), QTime(6, 7, 8));
    const QByteArray record = Widget_MainView::timeRecord(old, now);
    QCOMPARE(record.size(), 72);
    QCOMPARE(qFromLittleEndian<quint32>(record.constData()), 72u);
    QCOMPARE(qFromLittleEndian<quint16>(record.constData() + 8), quint16(31));
    QCOMPARE(record.mid(10, 5), QByteArray("\x04\x05\x06\x07\x08", 5));
    QCOMPARE(record.mid(15), QByteArray(57, '\x5a'));

    LiveEnv env(KVSimDevice::Dvr4, KVUser::SuperUser, [](KVSimDevice &d) {
        QByteArray header(72, '\0');
        qToLittleEndian<quint32>(72, header.data());
        d.currentImage(524).header = header;
    });
    Widget_MainView page;
    page.setDevTimeAll(env.group);
    QCOMPARE(env.paneToasts.last(), QStringLiteral("#649"));
    const QByteArray sent = env.fleet->lastSet(env.name, 524);
    QCOMPARE(sent.size(), 72);
    QCOMPARE(qFromLittleEndian<quint32>(sent.constData()), 72u);

    env.fleet->failOperation(QStringLiteral("SetParam"), 5, env.name, 524);
    page.setDevTimeAll(env.group);
    QCOMPARE(env.paneToasts.last(), QStringLiteral("#1776"));
    env.fleet->clearFaults();
    env.fleet->failOperation(QStringLiteral("QueryParamEx"), 5, env.name, 524);
    page.setDevTimeAll(env.group);
    QCOMPARE(env.paneToasts.last(), QStringLiteral("#1776"));
    env.fleet->clearFaults();
}

void tst_LivePage::twoWayTalkToggles()
{
    LiveEnv env(KVSimDevice::Dvr4, KVUser::SuperUser, [](KVSimDevice &d) { d.info.dualTalk = 1; });
    Widget_MainView page;
    env.fleet->clearJournal();
    page.devDualTalk(true, env.node);
    QVERIFY(env.device->m_talkHandle != 0);
    QVERIFY(env.fleet->talkRunning(env.name));
    page.devDualTalk(true, env.node);
    QCOMPARE(env.device->m_talkHandle, 0u);
    QCOMPARE(env.journal("StartDualtalk").size(), 1);
    QCOMPARE(env.journal("StopDualtalk").size(), 1);

    // The device ends the talk: the page forgets it, so the next press starts again.
    page.devDualTalk(true, env.node);
    QVERIFY(env.device->m_talkHandle != 0);
    env.fleet->endTalk(env.name);
    QTRY_COMPARE(env.device->m_talkHandle, 0u);
    page.devDualTalk(true, env.node);
    QVERIFY(env.device->m_talkHandle != 0);
    page.devDualTalk(true, env.node);
}

void tst_LivePage::openAndCloseAllAndDoubleClick()
{
    LiveEnv env;
    Widget_MainView page;
    page.show();
    page.openAllChannel(env.node);
    QCOMPARE(page.grid()->getOpenedVideoCount(), 4);
    QCOMPARE(page.layoutIndex(), 1);

    // Alarm subscription follows the check.
    page.subscribeAlarm(false, env.node);
    QVERIFY(!env.node->alarmForwarding());
    page.subscribeAlarm(true, env.node);
    QVERIFY(env.node->alarmForwarding());

    page.closeAllChannel(env.node);
    QCOMPARE(page.grid()->getOpenedVideoCount(), 0);
    QVERIFY(!page.button("m_pBtnVolume")->isEnabled());

    // A double click opens a channel, a second one maximises its cell.
    const QModelIndex index = env.groups->indexForNode(env.channels().at(1));
    page.doTreeItemDoubleClicked(index);
    QCOMPARE(page.grid()->getOpenedVideoCount(), 1);
    // The cell names its channel; the tree says how devices and groups open.
    PreviewVideoFrame *cell = nullptr;
    for (PreviewVideoFrame *c : page.grid()->findChildren<PreviewVideoFrame *>()) {
        if (c->channel() == env.channels().at(1))
            cell = c;
    }
    QVERIFY(cell && cell->toolTip().contains(env.channels().at(1)->Name));
    const QString deviceTip = MainViewTree::toolTipFor(env.groups->indexForNode(env.node));
    QVERIFY2(deviceTip.contains(env.node->Name) && deviceTip.contains(QStringLiteral("#4503")),
             qPrintable(deviceTip));
    page.doTreeItemDoubleClicked(index);
    QVERIFY(page.grid()->isMaximised());
    page.stopAllVideos();

    // The keys of the bar: Page Down turns the page, F11 shows the grid full screen and takes
    // it back.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QSignalSpy pages(page.grid(), &KVVideoScreen::updatePageInfoRequest);
    // Through the window system, as a key reaches shortcuts.
    QTest::keyClick(page.windowHandle(), Qt::Key_PageDown);
    QTRY_VERIFY(pages.count() > 0);
    QTest::keyClick(page.windowHandle(), Qt::Key_F11);
    QTRY_VERIFY(page.grid()->isFullScreenShown());
    QTest::keyClick(page.grid(), Qt::Key_F11);
    QTRY_VERIFY(!page.grid()->isFullScreenShown());
}

void tst_LivePage::soundIconsShowWhoIsHeard()
{
    LiveEnv env;
    KVConfig::instance()->m_enableMultiSound.setBool(false);
    Widget_MainView page;
    page.resize(1000, 700);
    page.show();
    KVVideoScreen *grid = page.grid();
    page.openAllChannel(env.node);
    PreviewVideoFrame *first = nullptr;
    for (PreviewVideoFrame *cell : grid->cells()) {
        if (cell->channel() == env.channels().at(0))
            first = cell;
    }
    QVERIFY(first);
    QTRY_VERIFY(first->pane()->isPlaying());
    QToolButton *volume = page.button("m_pBtnVolume");
    auto shown = [volume] { return volume->property("iconName").toString(); };

    page.setObjectName(QStringLiteral("mainview"));
    KVSessionServices::setPageSource([&page] { return QList<QObject *>{&page}; });
    const auto forgetPage = qScopeGuard([] { KVSessionServices::setPageSource(nullptr); });
    grid->setSelectedVideo(first);
    page.doSoundButtonClicked();
    QVERIFY(first->pane()->soundOpen());
    QCOMPARE(shown(), QStringLiteral("playback-sound_on"));
    // Another player (a playback window) takes the sound: the cell's sound stays wanted but is
    // silent, and the bottom bar says so.
    Model_ServiceLocator::getDevMsgDistributor()->openScreenSound(nullptr, 0, 1);
    QVERIFY(first->pane()->soundWanted() && !first->pane()->soundOpen());
    QCOMPARE(shown(), QStringLiteral("playback-sound_off"));

    // The floating bar over the silent cell says the same.
    VideoControlBarManager *bar = grid->controlBarManager();
    const QPoint centre = grid->mapToGlobal(first->geometry().center());
    QCursor::setPos(centre);
    QEnterEvent enterFirst(first->mapFromGlobal(centre), first->mapFromGlobal(centre), centre);
    QApplication::sendEvent(first, &enterFirst);
    QCOMPARE(bar->currentCell(), first);
    QCOMPARE(bar->button(VideoControlBarManager::Sound)->icon().cacheKey(),
             iconNamed(QStringLiteral("playback-sound_off")).cacheKey());
    page.stopAllVideos();
}

void tst_LivePage::runningClientRegistersTheLivePage()
{
    LiveEnv env;
    KVPageRegistry::reset();
    LiveViewSetup::install();
    const KVPageKind *kind = KVPageRegistry::find(QStringLiteral("mainview"));
    QVERIFY(kind);
    QCOMPARE(kind->viewType, int(KVPageKind::MainView));
    std::unique_ptr<QWidget> page(kind->create(nullptr));
    auto *view = qobject_cast<Widget_MainView *>(page.get());
    QVERIFY(view);
    QVERIFY(!kind->isBusy(page.get()));
    view->openAllChannel(env.node);
    QVERIFY(kind->isBusy(page.get()));
    view->stopAllVideos();
    KVPageRegistry::reset();
}

DEVICES_TEST_MAIN(tst_LivePage)
#include "tst_livepage.moc"
