// The live grid's cells through a close and the next start: every kind of cell the grid can
// hold (a recorder's channel, its zero channel, a camera's channel, a virtual device's channel)
// is saved in the session file and comes back in its own cell after the registry, the group
// tree and the device sessions are built again over the same database.
#include "DevicesTestEnv.h"

#include "KVChannelRight.h"
#include "KVConfig.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVSessionFile.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "KVVideoScreen.h"
#include "PreviewVideoFrame.h"
#include "PreviewVideoRegistry.h"
#include "Widget_MainView.h"

#include <QMap>

#include <algorithm>
#include <QtTest>

namespace {

constexpr quint16 kRestoreRecorderPort = 7741;
constexpr quint16 kRestoreCameraPort = 7742;
const QString kRestoreRecorder = QStringLiteral("Warehouse NVR");
const QString kRestoreCamera = QStringLiteral("Gate Camera");

// Cell index -> group channel ID of every cell that shows a channel.
QMap<int, qint64> restoreCellsOf(const KVVideoScreen *grid)
{
    QMap<int, qint64> out;
    for (int i = 0; i < grid->cells().size(); ++i) {
        if (KVGroupChannel *channel = grid->cells().at(i)->channel())
            out.insert(i, channel->ID);
    }
    return out;
}

KVDevice *restoreDeviceNamed(const QString &name)
{
    for (KVDevice *d : Model_ServiceLocator::getDevicesModel()->devices()) {
        if (d->Name == name)
            return d;
    }
    return nullptr;
}

// Cell index -> group channel ID of what the session would store for the page.
QMap<int, qint64> savedCellsOf(const Widget_MainView &page)
{
    MainViewStatus status;
    page.getMainViewStatus(status);
    QMap<int, qint64> out;
    for (const StreamStatus &stream : std::as_const(status.streams))
        out.insert(stream.videoIndex, stream.groupChannelID);
    return out;
}

QString restoreDescribe(const QMap<int, qint64> &cells, const QHash<qint64, QString> &kinds)
{
    QStringList out;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        out << QStringLiteral("%1:%2").arg(it.key()).arg(kinds.value(it.value(),
                                                                     QStringLiteral("?")));
    return out.join(QLatin1Char(' '));
}

} // namespace

class tst_GridRestore : public QObject
{
    Q_OBJECT

private slots:
    void everyKindOfCellComesBackAfterARestart();
    void aChangeOfUserHandsTheGridOn();
};

void tst_GridRestore::everyKindOfCellComesBackAfterARestart()
{
    DevicesTestEnv env;
    KVConfig::instance()->m_liveViewStatus.setBool(true);
    // A recorder whose every channel has its camera, and a camera of its own.
    const QString local = QStringLiteral("127.0.0.1");
    env.addSim(KVSimDevice::Nvr32, kRestoreRecorder, local, kRestoreRecorderPort);
    env.fleet->editDevice(kRestoreRecorder, [](KVSimDevice &d) {
        for (KVChannelStatus &c : d.channels)
            c.state = 2;
    });
    env.addSim(KVSimDevice::IpCamera, kRestoreCamera, local, kRestoreCameraPort);
    env.fleet->setLoginDelay(1);
    KVDevice *recorder = env.registerDevice(kRestoreRecorder, local, kRestoreRecorderPort);
    KVDevice *camera = env.registerDevice(kRestoreCamera, local, kRestoreCameraPort);
    QVERIFY(recorder && camera);
    QTRY_COMPARE(recorder->status(), int(KVDevice::LoggedIn));
    QTRY_COMPARE(camera->status(), int(KVDevice::LoggedIn));
    QTRY_COMPARE(recorder->ChannelNum, 33u);
    QVERIFY(recorder->hasZeroChannel());

    auto *mix = new KVDevice;
    mix->Name = QStringLiteral("Mix");
    mix->IsVirtualDevice = true;
    quint64 used = 0;
    QCOMPARE(mix->addVirtualChannel(recorder, 3, used), 1);
    used = 0;
    QCOMPARE(mix->addVirtualChannel(camera, 0, used), 1);
    QCOMPARE(env.devices()->addDevice(mix, false), 0);

    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    KVGroup *site = groups->addGroup(QStringLiteral("Site"));
    QVERIFY(site);
    QCOMPARE(groups->addDeviceToGroup(recorder, groups->indexOfGroup(site), site), 1);
    QCOMPARE(groups->addDeviceToGroup(camera, groups->indexOfGroup(site), site), 1);
    QCOMPARE(groups->addDeviceAtIndex(mix, groups->indexOfGroup(site)), 1);
    QCOMPARE(site->groupDevices().size(), 3);

    // What kind each group channel is, for the failure message.
    QHash<qint64, QString> kinds;
    QList<KVGroupChannel *> all;
    for (KVGroupDevice *node : site->groupDevices()) {
        for (KVGroupChannel *channel : node->groupChannels()) {
            const QString kind = node->m_isVirtual ? QStringLiteral("virtual")
                : channel->NO == KVGroupChannel::ZeroChannelNo ? QStringLiteral("zero")
                : node->device() == camera ? QStringLiteral("camera")
                                           : QStringLiteral("ch%1").arg(channel->NO + 1);
            kinds.insert(channel->ID, kind);
            all << channel;
        }
    }
    QCOMPARE(all.size(), 33 + 1 + 2);
    for (KVDevice *d : {recorder, camera})
        QVERIFY(QMetaObject::invokeMethod(d, "LoginTimeOut"));

    // First run: every channel opened, the zero channel, the camera and the virtual channels
    // among the recorder's, then two cells closed again, so that cells are free between them.
    std::stable_sort(all.begin(), all.end(), [&kinds](KVGroupChannel *a, KVGroupChannel *b) {
        const auto rank = [&kinds](KVGroupChannel *c) {
            const QString k = kinds.value(c->ID);
            return k == QLatin1String("zero") ? 0 : k == QLatin1String("camera") ? 2
                 : k == QLatin1String("virtual") ? 3 : 1;
        };
        return rank(a) < rank(b);
    });
    all.move(0, 20);
    QMap<int, qint64> before;
    {
        Widget_MainView page;
        page.show();
        KVVideoScreen *grid = page.grid();
        grid->openChannels(all);
        QCOMPARE(restoreCellsOf(grid).size(), all.size());
        for (int cell : {2, 9}) {
            grid->setSelectedVideo(grid->cells().at(cell));
            grid->stopCurPreview();
        }
        before = restoreCellsOf(grid);
        QCOMPARE(before.size(), all.size() - 2);

        MainViewStatus status;
        page.getMainViewStatus(status);
        ViewStatus live;
        live.viewType = 1;
        live.isCurView = true;
        live.mainViews << status;
        WindowStatus window;
        window.isMainWindow = true;
        window.geometry = QRect(0, 0, 1366, 768);
        window.views << live;
        QCOMPARE(saveUiStatus({window}), QString());
        page.stopAllVideos();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE(previewVideoCount(), 0);

    // The next start: the registry, the devices and the group tree read again from the
    // database, the devices logging in while the page restores its cells.
    env.registry.reset();
    QKVAdapterRelease();
    QKVAdapterInit();
    env.registry = std::make_unique<Model_ServiceLocator>();
    env.registry->initBaseModels();
    env.registry->initModels();
    const QList<WindowStatus> read = loadUiStatus();
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().views.size(), 1);
    QCOMPARE(read.first().views.first().mainViews.size(), 1);
    {
        Widget_MainView page;
        page.show();
        page.setMainViewStatus(read.first().views.first().mainViews.first());
        for (const QString &name : {kRestoreRecorder, kRestoreCamera}) {
            KVDevice *d = restoreDeviceNamed(name);
            QVERIFY(d);
            QTRY_COMPARE(d->status(), int(KVDevice::LoggedIn));
        }
        // Every cell back in its place, once the sessions announced their channels.
        (void)QTest::qWaitFor([&] { return restoreCellsOf(page.grid()) == before; }, 15000);
        const QMap<int, qint64> after = restoreCellsOf(page.grid());
        // Each restored cell shows as playing in the tree, the zero channel too once the
        // recorder's channel list came (no bit of it stands for the zero channel).
        KVDevice *recorderAgain = restoreDeviceNamed(kRestoreRecorder);
        QTRY_VERIFY(recorderAgain->hasChannelStatus());
        QStringList notPlaying;
        for (PreviewVideoFrame *cell : page.grid()->cells()) {
            KVGroupChannel *channel = cell->channel();
            if (channel && channel->previewState() != KVGroupChannel::Playing)
                notPlaying << QStringLiteral("%1 in state %2").arg(kinds.value(channel->ID))
                                  .arg(channel->previewState());
        }
        QVERIFY2(notPlaying.isEmpty(), qPrintable(notPlaying.join(QLatin1String(", "))));
        QVERIFY2(after == before, qPrintable(QStringLiteral("saved %1\nrestored %2")
                                                 .arg(restoreDescribe(before, kinds),
                                                      restoreDescribe(after, kinds))));
        page.stopAllVideos();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Switch User closes the leaving user's cells; the next user gets the grid back, the cells it may
// view, and the session keeps the rest of the operator's arrangement. Only the operator's own
// emptying empties what is saved.
void tst_GridRestore::aChangeOfUserHandsTheGridOn()
{
    DevicesTestEnv env;
    const QString local = QStringLiteral("127.0.0.1");
    const QString name = QStringLiteral("Hall DVR");
    env.addSim(KVSimDevice::Dvr4, name, local, kRestoreRecorderPort);
    env.fleet->setLoginDelay(1);
    KVDevice *dvr = env.registerDevice(name, local, kRestoreRecorderPort);
    QVERIFY(dvr);
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    KVGroup *hall = groups->addGroup(QStringLiteral("Hall"));
    QVERIFY(hall);
    QCOMPARE(groups->addDeviceToGroup(dvr, groups->indexOfGroup(hall), hall), 1);
    const QList<KVGroupChannel *> channels = hall->groupDevices().first()->groupChannels();
    QCOMPARE(channels.size(), 4);
    QTRY_VERIFY(channels.first()->previewState() == KVGroupChannel::Idle);
    QVERIFY(QMetaObject::invokeMethod(dvr, "LoginTimeOut"));

    KVUsersModel *users = Model_ServiceLocator::getUsersModel();
    QVERIFY(users);
    users->setSwitchConfirmer([] { return true; });
    auto *root = new KVUser;
    root->Name = QStringLiteral("root");
    root->Password = QStringLiteral("rootpass");
    root->Type = KVUser::SuperUser;
    QCOMPARE(users->addUser(root), 0);
    QVERIFY(users->login(QStringLiteral("root"), QStringLiteral("rootpass")));
    auto *op = new KVUser;
    op->Name = QStringLiteral("op");
    op->Password = QStringLiteral("oppass1");
    op->Type = KVUser::Operator;
    op->ParentUserID = Model_ServiceLocator::getCurrentUser()->ID;
    QCOMPARE(users->addUser(op), 0);
    // The operator may watch the first and the third channel only.
    KVChannelRight rights[4];
    for (int i = 0; i < 4; ++i) {
        if (i == 0 || i == 2)
            rights[i].grantAll(op->ID, channels.at(i)->ID);
        else
            rights[i].denyAll(op->ID, channels.at(i)->ID);
    }
    QVERIFY(op->saveChannelRights({&rights[0], &rights[1], &rights[2], &rights[3]}));

    Widget_MainView page;
    page.show();
    KVVideoScreen *grid = page.grid();
    grid->openChannels(channels);
    QCOMPARE(restoreCellsOf(grid).size(), 4);
    grid->setSelectedVideo(grid->cells().at(1));
    grid->stopCurPreview();
    const QMap<int, qint64> arranged = restoreCellsOf(grid);
    const QMap<int, qint64> mayWatch{{0, channels.at(0)->ID}, {2, channels.at(2)->ID}};
    QCOMPARE(arranged.keys(), QList<int>({0, 2, 3}));

    // The operator gets what it may watch, in the same cells; the session keeps the rest.
    QVERIFY(users->login(QStringLiteral("op"), QStringLiteral("oppass1")));
    QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QStringLiteral("op"));
    QTRY_COMPARE(restoreCellsOf(grid), mayWatch);
    QCOMPARE(savedCellsOf(page), arranged);
    // Its device announcing its channels again opens nothing the operator may not watch.
    QVERIFY(QMetaObject::invokeMethod(dvr, "LoginTimeOut"));
    QCoreApplication::processEvents();
    QCOMPARE(restoreCellsOf(grid), mayWatch);

    // Back to the super user: the whole grid, cell for cell.
    QVERIFY(users->login(QStringLiteral("root"), QStringLiteral("rootpass")));
    QTRY_COMPARE(restoreCellsOf(grid), arranged);
    QCOMPARE(savedCellsOf(page), arranged);

    // The operator empties the grid: that empty grid is what is saved and handed on.
    QVERIFY(users->login(QStringLiteral("op"), QStringLiteral("oppass1")));
    QTRY_COMPARE(restoreCellsOf(grid), mayWatch);
    grid->stopAllPreview();
    QVERIFY(savedCellsOf(page).isEmpty());
    QVERIFY(users->login(QStringLiteral("root"), QStringLiteral("rootpass")));
    QVERIFY(restoreCellsOf(grid).isEmpty());
    QVERIFY(savedCellsOf(page).isEmpty());
    users->setSwitchConfirmer(nullptr);
    page.stopAllVideos();
}

DEVICES_TEST_MAIN(tst_GridRestore)
#include "tst_gridrestore.moc"
