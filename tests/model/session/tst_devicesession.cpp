#include "DevMsgDistributor.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "LanguageTable.h"
#include "KVRegistryNotices.h"
#include "KVSessionServices.h"
#include "KVSimFleet.h"
#include "QKVAdapter.h"
#include "SessionFakes.h"
#include "SessionTestEnv.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace SessionTestEnv;

namespace {

// Every simulated device of these tests answers on the loopback address, so the web request a
// login sends stays on this machine and reaches the small server below.
const QString kDvr = QStringLiteral("Loop DVR 16");
const QString kNvr = QStringLiteral("Loop NVR 32");
const quint16 kDvrPort = 7101;
const quint16 kNvrPort = 7102;
const QString kCamera = QStringLiteral("Loop Camera");
const quint16 kCameraPort = 7103;

// Answers every HTTP request with one fixed XML body.
class WebInfoServer : public QTcpServer
{
public:
    QByteArray body = "<info><sdcardpageshow>3</sdcardpageshow><sdcardpageshow>1</sdcardpageshow>"
                      "<langstrs>ENU</langstrs><langstrs>enu;chs</langstrs></info>";
    QStringList paths;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray request = socket->readAll();
            paths << QString::fromLatin1(request.split(' ').value(1));
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n"
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                          + body);
            socket->disconnectFromHost();
        });
    }
};

// A session against the simulated fleet, from login to loss, refusal and end, with the group
// tree, the distributor and recording stand-ins of the alarm model and the local recorder.
class tst_DeviceSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void connectionRecord_data();
    void connectionRecord();
    void loginRunsItsStepsInOrder();
    void lossAndReturn();
    void scriptedLossShowsInTheDevice();
    void refusedLogins_data();
    void refusedLogins();
    void otherFactoryIsNamed_data();
    void otherFactoryIsNamed();
    void sessionEndedStaysDown();
    void channelListAndStates();
    void alarmsInBothForms();
    void malformedPayloadsAreDropped();
    void connectionNotices();
    void factoryPasswordMark();
    void upgradeProgressAndStatus();
    void analyticsRulesAtLogin();
    void playbackNotices();

private:
    KVDevice *makeDevice(const QString &name, quint16 port, quint32 channelNum);
    QList<KVGroupChannel *> channelsOf(KVDevice *device) const;
    QStringList loginCalls(const QString &device) const;

    FakeAlarms m_alarms;
    FakeRecorder m_recorder;
    WebInfoServer m_web;
    std::unique_ptr<DevMsgDistributor> m_dist;
    std::unique_ptr<KVGroupsModel> m_model;
    QList<KVDevice *> m_devices;
    qint64 m_group = 0;
};

} // namespace

void tst_DeviceSession::initTestCase()
{
    QVERIFY(m_web.listen(QHostAddress::LocalHost));
    KVTreeServices::setAlarms(&m_alarms);
}

void tst_DeviceSession::init()
{
    QVERIFY(freshSessionDatabase());
    setEdition(QStringLiteral("tarvelon"));
    KVSimFleet *fleet = KVSimFleet::instance();
    QKVAdapterRelease();
    fleet->clearDevices();
    KVSimDevice dvr = KVSimDevice::build(KVSimDevice::Dvr16, kDvr, QStringLiteral("127.0.0.1"),
                                         kDvrPort, QStringLiteral("00:1A:7E:00:01:01"));
    dvr.httpPort = m_web.serverPort();
    dvr.resetParameter(511);
    KVSimDevice nvr = KVSimDevice::build(KVSimDevice::Nvr32, kNvr, QStringLiteral("127.0.0.1"),
                                         kNvrPort, QStringLiteral("00:1A:7E:00:01:02"));
    nvr.httpPort = m_web.serverPort();
    nvr.resetParameter(511);
    KVSimDevice camera = KVSimDevice::build(KVSimDevice::IpCamera, kCamera,
                                            QStringLiteral("127.0.0.1"), kCameraPort,
                                            QStringLiteral("00:1A:7E:00:01:03"));
    camera.httpPort = m_web.serverPort();
    camera.resetParameter(511);
    fleet->addDevice(dvr);
    fleet->addDevice(nvr);
    fleet->addDevice(camera);
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setRetryInterval(40);
    fleet->setReplyDelay(1);
    QKVAdapterInit();

    m_web.paths.clear();
    m_group = insertRow("INSERT INTO TGroup (Name, OrderNum) VALUES ('site', 0)", {});
    m_dist.reset(new DevMsgDistributor);
    KVTreeServices::setRecorder(&m_recorder);
    m_alarms.alarms.clear();
    m_alarms.linkageStopped.clear();
    m_recorder.loggedIn.clear();
    m_recorder.failed.clear();
}

void tst_DeviceSession::cleanup()
{
    QKVAdapterRelease();
    KVSessionServices::reset();
    KVTreeServices::setRecorder(nullptr);
    m_model.reset();
    for (KVDevice *d : std::as_const(m_devices))
        m_dist->forgetDevice(d);
    qDeleteAll(m_devices);
    m_devices.clear();
    m_dist.reset();
}

void tst_DeviceSession::cleanupTestCase()
{
    KVTreeServices::setAlarms(nullptr);
    SqlConnection::closeThreadConnection();
}

// A registered device with one group device holding all its channels, forwarding alarms.
KVDevice *tst_DeviceSession::makeDevice(const QString &name, quint16 port, quint32 channelNum)
{
    auto *device = new KVDevice;
    device->Name = name;
    device->Address = QStringLiteral("127.0.0.1");
    device->Port = port;
    device->User = QStringLiteral("admin");
    device->Password = QStringLiteral("admin123");
    device->ChannelNum = channelNum;
    device->ID = insertRow("INSERT INTO TDevice (Name, Address, Port, User, Password, ChannelNum) "
                           "VALUES (?, '127.0.0.1', ?, 'admin', 'admin123', ?)",
                           {name, port, channelNum});
    const qint64 gd = insertRow("INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) "
                                "VALUES (?, ?, ?, ?)",
                                {name, device->ID, m_group, m_devices.size()});
    for (quint32 n = 0; n < channelNum; ++n) {
        insertRow("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", OrderNum) "
                  "VALUES (?, ?, ?, ?)",
                  {QString("%1 %2").arg(name).arg(n), gd, n, n});
    }
    m_devices.append(device);

    // The tree is rebuilt over every device made so far.
    m_model.reset();
    m_model.reset(new KVGroupsModel);
    for (KVGroupDevice *g : m_model->groups().at(0)->groupDevices()) {
        for (KVDevice *d : std::as_const(m_devices)) {
            if (d->ID == g->DeviceID) {
                g->setDevice(d);
                g->setAlarmForwarding(true);
                for (KVGroupChannel *ch : g->groupChannels())
                    ch->m_device = d;
            }
        }
    }
    return device;
}

QList<KVGroupChannel *> tst_DeviceSession::channelsOf(KVDevice *device) const
{
    for (KVGroupDevice *g : m_model->groups().at(0)->groupDevices()) {
        if (g->device() == device)
            return g->groupChannels();
    }
    return {};
}

// The session's calls to the adapter for one device, with the command or parameter they carry.
QStringList tst_DeviceSession::loginCalls(const QString &device) const
{
    static const QStringList ops = {"ConnectionStartEx", "AlarmSubscribe", "GetDevInfo",
                                    "SimpleCmd", "QueryParamEx", "ConnectionStop"};
    QStringList calls;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->journal()) {
        if (e.device != device || !ops.contains(e.operation))
            continue;
        QString call = e.operation;
        const QStringList args = e.arguments.split(' ');
        for (const QString key : {"command", "param"}) {
            const int at = int(args.indexOf(key));
            if (at >= 0)
                call += ' ' + args.value(at + 1);
        }
        calls << call;
    }
    return calls;
}

void tst_DeviceSession::connectionRecord_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("idType");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("ddns");
    QTest::newRow("by address") << "tarvelon" << 0 << "127.0.0.1" << "null";
    QTest::newRow("by DDNS name") << "tarvelon" << 1 << kDvr << "ddns.vexa-devices.invalid";
    QTest::newRow("customer DDNS") << "Havisk" << 1 << kDvr << "ddns.vexa-customer.invalid";
}

void tst_DeviceSession::connectionRecord()
{
    QFETCH(QString, edition);
    QFETCH(int, idType);
    QFETCH(QString, address);
    QFETCH(QString, ddns);
    setEdition(edition);
    // A device reached by name would have its web request resolve that name: none is sent.
    KVSimFleet::instance()->failOperation("QueryParamEx", 1, kDvr, 511);
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 16);
    dvr->IDType = idType;
    dvr->Address = address;
    dvr->login();
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    const auto starts = KVSimFleet::instance()->calls("ConnectionStartEx");
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts[0].arguments,
             QString("factory 0 address %1 port %2 user admin idType %3 ddns %4")
                 .arg(address).arg(kDvrPort).arg(idType).arg(ddns));
    const auto queries = KVSimFleet::instance()->calls("QueryParamEx");
    QCOMPARE(queries.size(), 1);
    QVERIFY(queries[0].result != 0);
    QCOMPARE(dvr->storagePageFlag(), -1);
}

void tst_DeviceSession::loginRunsItsStepsInOrder()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->setInfoByte(kDvr, 173, 1);    // with byte 231 bit 6: takes part in the upgrade
    fleet->setInfoByte(kDvr, 230, 0x40); // reports analytics rules
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 8);
    QSignalSpy logins(dvr, &KVDevice::loginSuccessful);
    QSignalSpy counts(dvr, &KVDevice::updataChannelNum);
    QSignalSpy resumed(channelsOf(dvr).at(0), &KVGroupChannel::LoginSuccess);

    dvr->login();
    QCOMPARE(dvr->status(), int(KVDevice::Connecting));
    QVERIFY(dvr->handle());
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins.at(0).at(0).toBool(), true);
    QTRY_COMPARE(m_web.paths, QStringList{"/cgi-bin/mediaport.cgi"});

    QCOMPARE(loginCalls(kDvr),
             (QStringList{"ConnectionStartEx", "AlarmSubscribe", "GetDevInfo", "SimpleCmd 611",
                          "SimpleCmd 610", "SimpleCmd 612", "SimpleCmd 613", "QueryParamEx 511",
                          "GetDevInfo"}));
    QCOMPARE(m_recorder.loggedIn, QList<KVDevice *>{dvr});

    // The device has 16 channels, more than registered: the count and its row follow.
    QCOMPARE(dvr->ChannelNum, 16u);
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.at(0).at(0).toInt(), -2);
    SqlConnection conn;
    QVERIFY(conn.query().exec(QString("SELECT ChannelNum FROM TDevice WHERE ID = %1")
                                  .arg(dvr->ID)));
    QVERIFY(conn.query().next());
    QCOMPARE(conn.query().value(0).toInt(), 16);
    QCOMPARE(dvr->deviceKind(), 0);
    QVERIFY(dvr->hasAnalytics());
    QVERIFY(dvr->takesPartInUpgrade());
    QVERIFY(!dvr->hasZeroChannel());
    QCOMPARE(dvr->channelStatus().size(), 16); // a DVR keeps per-channel records
    QVERIFY(dvr->statusText().isEmpty());

    // The web reply: the last storage flag wins; the last language list names Chinese.
    QTRY_COMPARE(dvr->storagePageFlag(), 1);
    QVERIFY(dvr->hasChineseLanguage());

    // Channels announce themselves once, a second after the login.
    QVERIFY(resumed.wait(3000));
    QCOMPARE(resumed.size(), 1);

    // A second login of a logged-in session does nothing, nor does one of a virtual device.
    dvr->login();
    KVDevice virt;
    virt.IsVirtualDevice = true;
    virt.login();
    QCOMPARE(virt.status(), int(KVDevice::LoggedOut));
    QCOMPARE(fleet->calls("ConnectionStartEx").size(), 1);
}

void tst_DeviceSession::lossAndReturn()
{
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 16);
    QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
    dvr->login();
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    void *handle = dvr->handle();
    KVGroupChannel *shown = channelsOf(dvr).at(2);
    KVGroupChannel *idle = channelsOf(dvr).at(3);
    QTRY_COMPARE(idle->previewState(), 1);
    shown->m_previewState = KVGroupChannel::Playing; // a live cell shows it
    QSignalSpy resumed(shown, &KVGroupChannel::LoginSuccess);
    QVERIFY(resumed.wait(kTestWaitMs)); // the announcement of the first login
    resumed.clear();

    KVSimFleet::instance()->deviceDown(kDvr, 103);
    QTRY_COMPARE(dvr->status(), int(KVDevice::Connecting));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), kDvr + getText(439));
    QCOMPARE(dvr->statusText(), getText(439));
    QCOMPARE(shown->previewState(), int(KVGroupChannel::OfflineWhilePlaying)); // view waits
    QCOMPARE(idle->previewState(), int(KVGroupChannel::Disconnected));
    QCOMPARE(m_alarms.linkageStopped, QList<KVDevice *>{dvr});

    // A second loss report before the device returns shows no second toast.
    KVSdkEvent again(KVSdkEvent::Connection, 104, dvr);
    QCoreApplication::sendEvent(dvr, &again);
    QCOMPARE(m_alarms.linkageStopped.size(), 2);
    QCOMPARE(toasts.size(), 1);

    // The adapter logs in again on the same handle; the client starts nothing itself.
    KVSimFleet::instance()->deviceUp(kDvr);
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    QCOMPARE(dvr->handle(), handle);
    QCOMPARE(KVSimFleet::instance()->calls("ConnectionStartEx").size(), 1);
    QCOMPARE(shown->previewState(), int(KVGroupChannel::Playing));
    QVERIFY(dvr->statusText().isEmpty());
    QVERIFY(resumed.wait(kTestWaitMs)); // the waiting view is told to reopen
    QCOMPARE(resumed.size(), 1);

    // The login re-armed the notice: the next loss shows its toast.
    KVSimFleet::instance()->deviceDown(kDvr, 104);
    QTRY_COMPARE(toasts.size(), 2);
    QCOMPARE(toasts.at(1).at(0).toString(), kDvr + getText(440));
}

void tst_DeviceSession::scriptedLossShowsInTheDevice()
{
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 16);
    dvr->login();
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    KVSimFleet *fleet = KVSimFleet::instance();
    QList<KVSimDevice> devices{fleet->device(kDvr)};
    KVSimScript::Event loss;
    QVERIFY(KVSimScript::parse(kDvr + QStringLiteral(": loss at 0.3 for 1"), devices, &loss,
                               nullptr));
    // Each change is noted with the script's time, which moves only when the test steps it.
    struct Change
    {
        bool loggedIn;
        int status;
        qint64 atMs;
    };
    QList<Change> changes;
    QObject noting;
    connect(dvr, &KVDevice::loginSuccessful, &noting, [&changes, fleet, dvr](bool ok) {
        changes.append({ok, dvr->status(), fleet->scriptClockMs()});
    });
    fleet->setManualScriptClock(true);
    fleet->setScripts({loss});
    fleet->advanceScriptClock(299);
    QVERIFY(fleet->device(kDvr).up);
    fleet->advanceScriptClock(1);
    QVERIFY(!fleet->device(kDvr).up);
    QTRY_VERIFY(!changes.isEmpty());
    QCOMPARE(changes.first().loggedIn, false);
    QCOMPARE(changes.first().status, int(KVDevice::Connecting));
    QCOMPARE(changes.first().atMs, qint64(300));
    // Away for one second: the attempts meanwhile fail, and none logs in.
    fleet->advanceScriptClock(999);
    QVERIFY(!fleet->device(kDvr).up);
    QCOMPARE(dvr->status(), int(KVDevice::Connecting));
    fleet->advanceScriptClock(1);
    QVERIFY(fleet->device(kDvr).up);
    QTRY_VERIFY(changes.last().loggedIn);
    fleet->setScripts({});
    QCOMPARE(changes.last().status, int(KVDevice::LoggedIn));
    QCOMPARE(changes.last().atMs, qint64(1300));
    for (const Change &c : std::as_const(changes)) {
        if (c.loggedIn)
            QCOMPARE(c.atMs, qint64(1300));
    }
}

void tst_DeviceSession::refusedLogins_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("login failed") << 2;
    QTest::newRow("login refused") << 105;
}

void tst_DeviceSession::refusedLogins()
{
    QFETCH(int, code);
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 16);
    QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
    QSignalSpy logins(dvr, &KVDevice::loginSuccessful);
    KVSimFleet::instance()->refuseLogins(kDvr, code);
    dvr->login();

    // The adapter keeps retrying; each refusal reports to the recorder, but the operator is told
    // once, and a device that never logged in has no connection to lose: no loss toast.
    QTRY_VERIFY(m_recorder.failed.size() >= 3);
    QCOMPARE(dvr->status(), int(KVDevice::Connecting));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), kDvr + getText(439));
    QVERIFY(!logins.isEmpty());
    QCOMPARE(logins.last().at(0).toBool(), false);
    for (KVGroupChannel *ch : channelsOf(dvr))
        QCOMPARE(ch->previewState(), int(KVGroupChannel::Disconnected));

    // Once the device accepts, the same connection logs in without a restart.
    KVSimFleet::instance()->refuseLogins(kDvr, 0);
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    QCOMPARE(KVSimFleet::instance()->calls("ConnectionStartEx").size(), 1);
    QTRY_COMPARE(channelsOf(dvr).at(0)->previewState(), int(KVGroupChannel::Idle));
}

void tst_DeviceSession::otherFactoryIsNamed_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("deviceFactory");
    QTest::addColumn<int>("chosenFactory");
    QTest::addColumn<QString>("told");
    const QString onlyZelmora = QStringLiteral(
        " is not connected: the device is a TQ-DVR, which only the ZELMORA edition can add.");
    const QString choose = QStringLiteral(" is not connected: its factory is %1, not the one "
                                          "chosen for it; choose %1 as its factory under Modify.");
    QTest::newRow("TQ-DVR added by hand, generic edition")
        << "tarvelon" << 1 << 0 << onlyZelmora;
    QTest::newRow("TQ-DVR added by hand, another named edition")
        << "Stellwick" << 1 << 0 << onlyZelmora;
    QTest::newRow("TQ-DVR with the default factory, ZELMORA")
        << "ZELMORA" << 1 << 0 << choose.arg("TQ-DVR");
    QTest::newRow("a default device chosen as TQ-DVR, ZELMORA")
        << "ZELMORA" << 0 << 1 << choose.arg("Default");
}

void tst_DeviceSession::otherFactoryIsNamed()
{
    // A device that answers but is of another factory than the one its login asked for is
    // told as such, naming the edition that adds it or the factory to choose, not as a device
    // that could not be reached; once per episode, as any refusal.
    QFETCH(QString, edition);
    QFETCH(int, deviceFactory);
    QFETCH(int, chosenFactory);
    QFETCH(QString, told);
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    const auto unload = qScopeGuard([] { unloadLanguage(); });
    setEdition(edition);
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->removeDevice(kDvr));
    KVSimDevice dvr = KVSimDevice::build(KVSimDevice::Dvr16, kDvr, QStringLiteral("127.0.0.1"),
                                         kDvrPort, QStringLiteral("00:1A:7E:00:01:01"));
    dvr.httpPort = m_web.serverPort();
    dvr.factoryType = deviceFactory;
    fleet->addDevice(dvr);
    KVDevice *device = makeDevice(kDvr, kDvrPort, 16);
    device->FactoryType = chosenFactory;
    QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
    device->login();
    QTRY_VERIFY(m_recorder.failed.size() >= 3);
    QCOMPARE(device->status(), int(KVDevice::Connecting));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), kDvr + told);
    QCOMPARE(device->statusText(), told);
}

void tst_DeviceSession::sessionEndedStaysDown()
{
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 16);
    QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
    dvr->login();
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    KVGroupChannel *shown = channelsOf(dvr).at(0);
    shown->m_previewState = KVGroupChannel::Playing;

    KVSimFleet::instance()->deviceDown(kDvr, 106);
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), kDvr + getText(441));
    QCOMPARE(dvr->status(), int(KVDevice::Connecting)); // visibly not connected
    QCOMPARE(dvr->handle(), nullptr);
    QVERIFY(!dvr->hasChannelStatus());
    QCOMPARE(KVSimFleet::instance()->calls("ConnectionStop").size(), 1);
    // The session was logged out, which closes the device's views.
    QCOMPARE(shown->previewState(), int(KVGroupChannel::Disconnected));

    // Nothing reconnects it, not even when the device returns.
    KVSimFleet::instance()->deviceUp(kDvr);
    QTest::qWait(200);
    QCOMPARE(dvr->status(), int(KVDevice::Connecting));
    QCOMPARE(KVSimFleet::instance()->calls("ConnectionStartEx").size(), 1);

    // An explicit login starts a new connection.
    dvr->login();
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    QCOMPARE(KVSimFleet::instance()->calls("ConnectionStartEx").size(), 2);
}

void tst_DeviceSession::channelListAndStates()
{
    // Registered with more channels than the device reports: the count drops to the device's.
    KVDevice *nvr = makeDevice(kNvr, kNvrPort, 40);
    QSignalSpy dropped(nvr, &KVDevice::updataChannelNum);
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->setChannelState(kNvr, 5, 0); // no camera on channel 5
    nvr->login();
    QTRY_COMPARE(nvr->status(), int(KVDevice::LoggedIn));
    QCOMPARE(nvr->deviceKind(), 3);
    QVERIFY(nvr->hasZeroChannel());
    QCOMPARE(nvr->ChannelNum, 33u); // 32 and the zero channel
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.at(0).at(0).toInt(), 33);
    QTRY_COMPARE(nvr->channelState(4), 2);
    QCOMPARE(nvr->channelState(5), 0);
    const QList<KVGroupChannel *> channels = channelsOf(nvr);
    QTRY_COMPARE(channels.at(4)->previewState(), int(KVGroupChannel::Idle));
    QCOMPARE(channels.at(5)->previewState(), int(KVGroupChannel::Disconnected));

    // Single reports switch one channel.
    fleet->postChannelState(kNvr, 5, 2, 7, 0x3);
    QTRY_COMPARE(nvr->channelState(5), 2);
    QCOMPARE(nvr->channelStatus().at(5).value190, 7u);
    QCOMPARE(channels.at(5)->previewState(), int(KVGroupChannel::Idle));
    fleet->postChannelState(kNvr, 4, 0, 0, 0);
    QTRY_COMPARE(channels.at(4)->previewState(), int(KVGroupChannel::Disconnected));

    // A report for a channel the device does not have changes nothing.
    QByteArray outside;
    putU32(outside, 0, 40);
    putU32(outside, 4, 0);
    putU32(outside, 28, 0);
    fleet->postNotification(kNvr, 190, outside);
    fleet->postChannelState(kNvr, 6, 0, 0, 0); // a later report, to know the first was handled
    QTRY_COMPARE(channels.at(6)->previewState(), int(KVGroupChannel::Disconnected));
    QCOMPARE(channels.at(7)->previewState(), int(KVGroupChannel::Idle));

    // With its zero channel the NVR's count is stored as "changed".
    QSignalSpy counts(nvr, &KVDevice::updataChannelNum);
    nvr->saveChannelNum();
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.at(0).at(0).toInt(), -2);

    // A new name from the device editor reaches the row and the tree.
    nvr->m_pendingName = QStringLiteral("Main NVR");
    nvr->applyPendingName();
    QCOMPARE(nvr->Name, QStringLiteral("Main NVR"));
    QCOMPARE(m_model->groups().at(0)->groupDevices().at(0)->Name, QStringLiteral("Main NVR"));
    SqlConnection conn;
    QVERIFY(conn.query().exec(QString("SELECT Name FROM TDevice WHERE ID = %1").arg(nvr->ID)));
    QVERIFY(conn.query().next());
    QCOMPARE(conn.query().value(0).toString(), QStringLiteral("Main NVR"));

    // A lost NVR forgets which channels were connected.
    fleet->deviceDown(kNvr, 103);
    QTRY_COMPARE(nvr->status(), int(KVDevice::Connecting));
    QCOMPARE(nvr->channelState(7), 0);
}

void tst_DeviceSession::alarmsInBothForms()
{
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 16);
    KVDevice *nvr = makeDevice(kNvr, kNvrPort, 33);
    dvr->login();
    nvr->login();
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    QTRY_COMPARE(nvr->status(), int(KVDevice::LoggedIn));

    KVSimFleet::instance()->raiseAlarm(kDvr, 191, 2, true);  // ordinary form
    KVSimFleet::instance()->raiseAlarm(kNvr, 192, 20, true); // per-channel mask form
    QTRY_COMPARE(m_alarms.alarms.size(), 2);
    QList<std::tuple<KVDevice *, int, int, int>> got;
    for (const ForwardedAlarm &a : m_alarms.alarms)
        got.append({a.groupDevice->device(), a.channelNo, a.state, a.kind});
    QVERIFY(got.contains(std::make_tuple(dvr, 3, 1, 0)));
    QVERIFY(got.contains(std::make_tuple(nvr, 21, 1, 1)));
}

void tst_DeviceSession::malformedPayloadsAreDropped()
{
    KVDevice *nvr = makeDevice(kNvr, kNvrPort, 33);
    nvr->login();
    QTRY_COMPARE(nvr->status(), int(KVDevice::LoggedIn));
    QTRY_COMPARE(nvr->channelState(4), 2);
    KVSimFleet *fleet = KVSimFleet::instance();
    for (int code : {189, 190, 191, 192, 203, 205, 206, 610, 611, 614})
        fleet->sendMalformedPayload(kNvr, code, 3);
    fleet->postNotification(kNvr, 191, QByteArray()); // no data at all
    // A well-formed alarm afterwards still arrives, and only it.
    fleet->raiseAlarm(kNvr, 191, 0, true);
    QTRY_COMPARE(m_alarms.alarms.size(), 1);
    QCOMPARE(m_alarms.alarms[0].channelNo, 1);
    QCOMPARE(nvr->channelState(4), 2);
    QCOMPARE(nvr->status(), int(KVDevice::LoggedIn));
    QVector<AnalysisLine> lines;
    QVector<AnalysisPerimeter> regions;
    QVERIFY(!nvr->peaAnalysisInfo(0, lines, regions));
}

void tst_DeviceSession::connectionNotices()
{
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 16);
    QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
    dvr->login();
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    KVSimFleet::instance()->postConnectionEvent(kDvr, 108);
    KVSimFleet::instance()->postConnectionEvent(kDvr, 109);
    QTRY_COMPARE(toasts.size(), 2);
    QCOMPARE(toasts.at(0).at(0).toString(), kDvr + getText(442));
    QCOMPARE(toasts.at(1).at(0).toString(), kDvr + getText(443));
    QCOMPARE(dvr->statusText(), getText(443));
    QCOMPARE(dvr->status(), int(KVDevice::LoggedIn));

    // Logout closes the connection and leaves the device logged out.
    dvr->logout(true);
    QCOMPARE(dvr->status(), int(KVDevice::LoggedOut));
    QCOMPARE(dvr->handle(), nullptr);
    QCOMPARE(KVSimFleet::instance()->calls("ConnectionStop").size(), 1);
    QCOMPARE(channelsOf(dvr).at(0)->previewState(), int(KVGroupChannel::Disconnected));
}

void tst_DeviceSession::factoryPasswordMark()
{
    // Two editions mark a device that still uses the factory-default password; the close
    // report that follows the device's own password change only clears the mark.
    setEdition(QStringLiteral("Brenlow"));
    const QString factory = QStringLiteral("731946"); // the setting's default
    KVSimFleet::instance()->editDevice(kDvr, [&](KVSimDevice &d) {
        d.setAccounts({qMakePair(QByteArray("admin"), factory.toUtf8())});
    });
    KVSimFleet::instance()->setInfoByte(kDvr, 173, 1);
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 16);
    dvr->Password = factory;
    QSignalSpy toasts(KVRegistryNotices::instance(), &KVRegistryNotices::shown);
    dvr->login();
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    QCOMPARE(dvr->m_needChangePassword, 1);

    KVSdkEvent closed(KVSdkEvent::Connection, 104, dvr);
    QCoreApplication::sendEvent(dvr, &closed);
    QCOMPARE(dvr->m_needChangePassword, 0);
    QCOMPARE(dvr->status(), int(KVDevice::LoggedIn));
    QVERIFY(toasts.isEmpty());

    // The generic edition does not look.
    setEdition(QStringLiteral("tarvelon"));
    KVDevice *other = makeDevice(kNvr, kNvrPort, 33);
    KVSimFleet::instance()->editDevice(kNvr, [&](KVSimDevice &d) {
        d.setAccounts({qMakePair(QByteArray("admin"), factory.toUtf8())});
    });
    other->Password = factory;
    other->login();
    QTRY_COMPARE(other->status(), int(KVDevice::LoggedIn));
    QCOMPARE(other->m_needChangePassword, 0);
}

void tst_DeviceSession::upgradeProgressAndStatus()
{
    FakeUpgradeList list;
    KVSessionServices::setUpgradeListSource([&](bool) -> KVUpgradeList * { return &list; });
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->setInfoByte(kDvr, 173, 1);
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 16);
    dvr->login();
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    QTRY_VERIFY(fleet->calls("SimpleCmd").size() >= 2); // the 610 query of the login
    list.calls.clear();

    const auto progress = [&](int percent, int state) {
        QByteArray p(4, '\0');
        p[0] = char(percent);
        p[1] = char(state);
        fleet->postNotification(kDvr, 203, p);
    };
    progress(10, 1);
    progress(10, 1); // the same percent again: no second update
    progress(20, 1);
    progress(100, 2);
    progress(50, 7); // an unknown state is ignored
    QByteArray status(376, '\0');
    status[332] = 5; // the device asks for an immediate upgrade
    fleet->postNotification(kDvr, 610, status);
    QTRY_COMPARE(list.calls.size(), 5);
    QCOMPARE(list.calls, (QStringList{"update 1 10 0", "update 1 20 0", "update 2 100 0",
                                      "add", "start"}));
    QCOMPARE(dvr->lastUpgradePercent(), -1);

    // A refused login drops the device's row.
    fleet->refuseLogins(kDvr, 2);
    fleet->deviceDown(kDvr, 103);
    fleet->deviceUp(kDvr);
    QTRY_VERIFY(list.calls.contains(QStringLiteral("update 0 0 1")));
}

void tst_DeviceSession::analyticsRulesAtLogin()
{
    KVDevice *camera = makeDevice(kCamera, kCameraPort, 1);
    camera->login();
    QTRY_COMPARE(camera->status(), int(KVDevice::LoggedIn));
    QVERIFY(camera->hasAnalytics());
    // The rule queries of the login are answered with the camera's line rules.
    QVector<AnalysisLine> lines;
    QVector<AnalysisPerimeter> regions;
    QTRY_VERIFY(camera->peaAnalysisInfo(0, lines, regions) && !lines.isEmpty());
    QCOMPARE(int(lines[0].v[0]), 100);
    QCOMPARE(int(lines[0].v[3]), 400);
    QTRY_VERIFY(channelsOf(camera).at(0)->m_peaChanged);

    // Logging out forgets the shapes.
    camera->logout(true);
    QVERIFY(!camera->peaAnalysisInfo(0, lines, regions));
}

void tst_DeviceSession::playbackNotices()
{
    FakeLivePage live;
    FakePlaybackPage playback;
    KVSessionServices::setPageSource([&] { return QList<QObject *>{&live, &playback}; });
    KVDevice *dvr = makeDevice(kDvr, kDvrPort, 16);
    FakeCell cell(channelsOf(dvr).at(0), 0);
    live.cells = {&cell};
    dvr->login();
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));

    KVSimFleet::instance()->postPlaybackNotice(kDvr, 306);
    QTRY_COMPARE(cell.stops, 1);
    QCOMPARE(playback.calls, QStringList{"stop"});
    KVSimFleet::instance()->postPlaybackNotice(kDvr, 307);
    QTRY_COMPARE(playback.calls, (QStringList{"stop", "stopDownloads", "stop"}));
}

int main(int argc, char **argv)
{
    prepareSessionHome();
    QGuiApplication app(argc, argv);
    tst_DeviceSession t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_devicesession.moc"
