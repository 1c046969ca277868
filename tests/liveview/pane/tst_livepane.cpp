// The live pane against the simulated fleet: what it asks of the adapter (read back from the
// fleet's journal), the files it leaves, its toasts (by text id) and the registry and channel
// state it keeps.
#include "DevMsgDistributor.h"
#include "HashLanguage.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVPaneNotices.h"
#include "KVRecordFile.h"
#include "KVSimFleet.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "OfflineVeil.h"
#include "PreviewVideo.h"
#include "PreviewVideoRegistry.h"
#include "QKVAdapter.h"
#include "RegistryTestEnv.h"
#include "VideoScreen.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The simulated fleet finds a device by this name, so the string given to KVSimDevice::build must
// also be the one passed to editDevice, failOperation, setInfoByte, deviceDown and the like.
const QString kPaneDvr = QStringLiteral("Pane DVR");
const QString kPaneNvr = QStringLiteral("Pane NVR");
const QString kCamera = QStringLiteral("Pane Camera");

// One logged-in device with its group device and the channels a test asks for.
struct PaneSite
{
    // Both pointers are raw and are shared by copies of this struct; cleanupTestCase deletes them,
    // once per site.
    KVDevice *device = nullptr;
    KVGroupDevice *node = nullptr;

    // Finds the channel with this number or makes it on first use, so repeated calls hand back the
    // same object and its address can be compared in the registry checks. The stored stream type
    // is overwritten on each call: channel(0) puts a channel back to type 0 even if an earlier
    // test left it at 1 or 2.
    KVGroupChannel *channel(int no, int streamType = 0)
    {
        for (KVGroupChannel *c : node->groupChannels()) {
            if (c->NO == no) {
                c->StreamType = quint16(streamType);
                return c;
            }
        }
        // The title counts from one and the number from zero: channel 3 is called "CH4", which is
        // what the picture names are checked for.
        auto *c = new KVGroupChannel(QStringLiteral("CH%1").arg(no + 1), quint16(no), 1,
                                     quint16(no), node);
        c->ID = 100 + no;
        c->m_device = device;
        c->StreamType = quint16(streamType);
        node->groupChannels().append(c);
        return c;
    }
};

// Keeps journal order and repeats, so comparing the result with a list checks the sequence and the
// number of calls at once.
QStringList operations(const QStringList &wanted)
{
    QStringList out;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->journal()) {
        if (wanted.contains(e.operation))
            out << e.operation;
    }
    return out;
}

// Gives an empty string if the operation was not called since the journal was cleared, so a
// contains() check on it fails normally instead of reading the last item of an empty list.
QString lastArguments(const QString &operation)
{
    const QList<KVSimFleet::JournalEntry> calls = KVSimFleet::instance()->calls(operation);
    return calls.isEmpty() ? QString() : calls.last().arguments;
}

// Delivers the event directly, so the widget's handler has finished when this returns. As in Qt's
// own events, a move names no causing button but has the left one held, and a release has none
// held any more.
void mouse(QWidget *w, QEvent::Type type, QPoint pos)
{
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// One move straight to the end point is enough; there are no steps in between.
void drag(QWidget *w, QPoint from, QPoint to)
{
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

// The time of the frame now shown, in microseconds of the device's clock. The tests wait for it to
// exceed 0 as the sign that a first frame has played, and use differences as stream time: 200000
// is 0.2 s.
qint64 playedUs(PreviewVideo &pane)
{
    return QKVAdapterGetCurPlayedTime(pane.connectionHandle(), pane.playerHandle(), 0, nullptr);
}

// Qt Test runs the slots in declaration order, initTestCase once and init before each test and
// each data row. The logged-in devices, their channels and the fleet's settings live on from test
// to test, so a test that changes something init does not reset has to put it back itself.
class tst_LivePane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void startRequests();
    void editionCommandComesFirst();
    void refusedStartAndStopLeaveNothingStale();
    void registryKeepsTheShowingPane();
    void snapshotNamedByThePlayedFrame();
    void manualRecordingAndFileSwitch();
    void failuresAreToldAndKeepTheState();
    void recordFileForms_data();
    void recordFileForms();
    void streamSwitchKeepsRecordingSoundAndBinding();
    void soundFollowsOtherPanes();
    void colourParameter();
    void zoomDragsAndNesting();
    void overlayDrawnScaled();
    void pushedPictureSaved();
    void zeroChannelWindows();
    void emapVariantsLeaveRegistryAndStateAlone();
    void idleScreenShowsTheEditionLogo();
    void sessionDropResumesAfterLogin();
    void droppedDeviceIsShownOnThePicture();

private:
    PaneSite login(const QString &name, quint16 port, quint32 channels);
    QStringList toasts() const;

    // Made first and released last, around everything else the suite sets up.
    std::unique_ptr<RegistryTestEnv> m_env;
    std::unique_ptr<DevMsgDistributor> m_distributor;
    QTemporaryDir m_media;
    PaneSite m_dvr;
    PaneSite m_nvr;
    PaneSite m_camera;
    // Text and kind of each notice shown since init or the test itself last cleared the list.
    QList<QPair<QString, int>> m_toasts;
};

} // namespace

// Only starts the login: the device is not yet logged in on return, and the caller has to wait for
// its status. The port doubles as the device ID, which keeps the three IDs apart.
PaneSite tst_LivePane::login(const QString &name, quint16 port, quint32 channels)
{
    PaneSite s;
    s.device = new KVDevice;
    s.device->ID = port;
    s.device->Name = name;
    s.device->Address = QStringLiteral("127.0.0.1");
    s.device->Port = port;
    s.device->User = QStringLiteral("admin");
    s.device->Password = QStringLiteral("admin123");
    s.device->ChannelNum = channels;
    // The node is built on the device, so the device has to outlive it.
    s.node = new KVGroupDevice(s.device, 0, nullptr);
    s.node->ID = 1;
    s.device->login();
    return s;
}

QStringList tst_LivePane::toasts() const
{
    QStringList out;
    for (const auto &t : m_toasts)
        out << t.first;
    return out;
}

// The order matters: environment and texts first, then the output folders, then the fleet's
// devices while the adapter is released, and only after QKVAdapterInit the logins. The tests
// assume that all three devices are logged in.
void tst_LivePane::initTestCase()
{
    m_env = std::make_unique<RegistryTestEnv>();
    HashLanguage::load();
    QVERIFY(m_media.isValid());
    // Pictures and recordings go into the temporary folder. init does not reset these two paths,
    // so a test that points them elsewhere must set them back.
    KVConfig::instance()->m_picturePath.setString(m_media.filePath(QStringLiteral("pictures")));
    KVConfig::instance()->m_videoPath.setString(m_media.filePath(QStringLiteral("video")));
    m_distributor = std::make_unique<DevMsgDistributor>();
    // Connected once for the whole run; the notices of all panes land in the same list, in the
    // order shown.
    connect(KVPaneNotices::instance(), &KVPaneNotices::shown, this,
            [this](const QString &text, int kind) { m_toasts.append(qMakePair(text, kind)); });

    KVSimFleet *fleet = KVSimFleet::instance();
    // The adapter is down while the device list is exchanged, and starts again on the finished
    // list below.
    QKVAdapterRelease();
    fleet->clearDevices();
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, kPaneDvr, QStringLiteral("127.0.0.1"),
                                        7511, QStringLiteral("00:1A:7E:00:05:11")));
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Nvr32, kPaneNvr, QStringLiteral("127.0.0.1"),
                                        7512, QStringLiteral("00:1A:7E:00:05:12")));
    fleet->addDevice(KVSimDevice::build(KVSimDevice::IpCamera, kCamera,
                                        QStringLiteral("127.0.0.1"), 7513,
                                        QStringLiteral("00:1A:7E:00:05:13")));
    // NVR channel 1 offers no sub stream; the camera's line rule spans its whole picture.
    fleet->editDevice(kPaneNvr, [](KVSimDevice &d) { d.channels[1].ability &= ~0x2u; });
    // The rule runs from (0,0) to (704,576), a diagonal whose pixels overlayDrawnScaled can work
    // out for any pane size.
    fleet->editDevice(kCamera, [](KVSimDevice &d) {
        d.pea[0].rules[0][0] = 0;
        d.pea[0].rules[0][1] = 0;
        d.pea[0].rules[0][2] = 704;
        d.pea[0].rules[0][3] = 576;
    });
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    QKVAdapterInit();

    // Ports have to match those given to addDevice above, as the address is the same for all
    // three.
    m_dvr = login(kPaneDvr, 7511, 4);
    m_nvr = login(kPaneNvr, 7512, 33);
    m_camera = login(kCamera, 7513, 1);
    // Logins finish in the event loop; QTRY_COMPARE keeps it running until the status changes or
    // the wait times out.
    QTRY_COMPARE(m_dvr.device->status(), int(KVDevice::LoggedIn));
    QTRY_COMPARE(m_nvr.device->status(), int(KVDevice::LoggedIn));
    QTRY_COMPARE(m_camera.device->status(), int(KVDevice::LoggedIn));
    // The NVR's channel list has arrived.
    QTRY_VERIFY(m_nvr.device->channelState(1) == 2);
}

// Resets only what is named here. Folder paths, device clocks, info bytes, factory types and
// channel objects keep whatever the previous test left.
void tst_LivePane::init()
{
    KVSimFleet::instance()->clearJournal();
    KVSimFleet::instance()->clearFaults();
    KVSimFleet::instance()->clearTestScripts();
    // Undoes the long delay that snapshotNamedByThePlayedFrame sets to keep frames away.
    KVSimFleet::instance()->setFirstFrameDelay(0);
    KVConfig *config = KVConfig::instance();
    for (unsigned char &flag : config->m_editionFlags)
        flag = 0;
    // Back to native files, since recordFileForms switches to AVI in some of its rows.
    config->m_recordType.setInt(0);
    m_toasts.clear();
}

void tst_LivePane::cleanupTestCase()
{
    // Takes down in reverse: each node before the device it was built on, then the adapter, then
    // the distributor and last the environment.
    for (PaneSite *s : {&m_dvr, &m_nvr, &m_camera}) {
        delete s->node;
        delete s->device;
    }
    QKVAdapterRelease();
    m_distributor.reset();
    m_env.reset();
}

void tst_LivePane::startRequests()
{
    // A stored type 2 binds as the main stream; asking for mobile on a stopped pane only
    // stores it for the next start.
    KVGroupChannel *ch = m_dvr.channel(0, 2);
    PreviewVideo pane(nullptr);
    pane.setChannel(ch);
    // The channel still stores 2 at this point; the pane reads it as 0 when binding.
    QCOMPARE(pane.streamType(), 0);
    pane.play();
    QVERIFY(pane.isPlaying());
    QVERIFY(lastArguments("StartPreview").contains("channel 0 stream 0 mode 3"));
    QCOMPARE(ch->previewState(), int(KVGroupChannel::Playing));
    pane.stop();
    QCOMPARE(ch->previewState(), int(KVGroupChannel::Idle));
    // stop() lets go of the channel, so the same pane has to be bound again before each further
    // play().
    pane.setChannel(ch);
    pane.setMainStream(2);
    // Still the one request from the first play(): setMainStream on a stopped pane sent nothing.
    QCOMPARE(KVSimFleet::instance()->calls("StartPreview").size(), 1);
    pane.play();
    QVERIFY(lastArguments("StartPreview").contains("channel 0 stream 2 mode 3"));
    // The requested type is also written to the channel, not just kept in the pane.
    QCOMPARE(int(ch->StreamType), 2);
    pane.stop();

    // NVR channel without a sub stream asked for sub: main, mode 7, written back.
    KVGroupChannel *nvrCh = m_nvr.channel(1, 1);
    // This is the channel whose ability bit 0x2 initTestCase cleared, so the stored type 1 cannot
    // be served.
    pane.setChannel(nvrCh);
    pane.play();
    QVERIFY(lastArguments("StartPreview").contains("channel 1 stream 0 mode 7"));
    QCOMPARE(int(nvrCh->StreamType), 0);
    pane.stop();

    // Zero channels: channel 0, code 4; mode 8 on the NVR, 3 on a DVR.
    pane.setChannel(m_nvr.channel(200, 1));
    pane.play();
    QVERIFY(lastArguments("StartPreview").contains("channel 0 stream 4 mode 8"));
    pane.stop();
    // Set by hand for this case and cleared again below, because the DVR object is shared with the
    // later tests.
    m_dvr.device->setHasZeroChannel(true);
    pane.setChannel(m_dvr.channel(200, 0));
    pane.play();
    QVERIFY(lastArguments("StartPreview").contains("channel 0 stream 4 mode 3"));
    pane.stop();
    m_dvr.device->setHasZeroChannel(false);
    QVERIFY(!pane.isPlaying());
    // One stop for each of the five starts above; the setMainStream call on the stopped pane added
    // neither.
    QCOMPARE(KVSimFleet::instance()->calls("StopPreview").size(), 5);
}

void tst_LivePane::editionCommandComesFirst()
{
    // The value 3 has bits 0 and 1 set, the value 1 used further down only bit 0. Bit 1 is what
    // decides between command 614 and 610.
    KVSimFleet::instance()->setInfoByte(kPaneDvr, 240, 3);
    KVConfig::instance()->m_editionFlags[KVConfig::Castrow] = 1;
    PreviewVideo pane(nullptr);
    pane.setChannel(m_dvr.channel(1));
    pane.play();
    pane.stop();
    const QStringList ops = operations({"SimpleCmd", "StartPreview"});
    // The list holds both operations in journal order, so this also shows that the command went
    // out just once, before the start.
    QCOMPARE(ops, (QStringList{"SimpleCmd", "StartPreview"}));
    QVERIFY(lastArguments("SimpleCmd").contains("command 614 value 890"));

    // Bit 1 clear: 610; no edition: no command.
    KVSimFleet::instance()->setInfoByte(kPaneDvr, 240, 1);
    pane.setChannel(m_dvr.channel(1));
    pane.play();
    pane.stop();
    QVERIFY(lastArguments("SimpleCmd").contains("command 610 value 890"));
    KVConfig::instance()->m_editionFlags[KVConfig::Castrow] = 0;
    // The two commands sent so far are still in the journal and would make the isEmpty() check
    // below fail.
    KVSimFleet::instance()->clearJournal();
    pane.setChannel(m_dvr.channel(1));
    pane.play();
    pane.stop();
    QVERIFY(KVSimFleet::instance()->calls("SimpleCmd").isEmpty());
    // init leaves info bytes alone, so the DVR's is put back here for the tests that follow.
    KVSimFleet::instance()->setInfoByte(kPaneDvr, 240, 0);
}

void tst_LivePane::refusedStartAndStopLeaveNothingStale()
{
    // NVR channel 20 has no camera: the start is refused, the channel waits at state 2.
    KVGroupChannel *ch = m_nvr.channel(20);
    PreviewVideo pane(nullptr);
    pane.setChannel(ch);
    pane.play();
    QVERIFY(!pane.isPlaying());
    // The refusal does not undo the binding: the channel counts as playing and the pane stays in
    // the registry until stop().
    QCOMPARE(ch->previewState(), int(KVGroupChannel::Playing));
    QCOMPARE(findPreviewVideo(ch), &pane);
    pane.stop();
    QCOMPARE(findPreviewVideo(ch), nullptr);
    QCOMPARE(ch->previewState(), int(KVGroupChannel::Idle));
    QCOMPARE(pane.channel(), nullptr);
    // No stream was opened, so there is no handle to close and the adapter must not be asked to.
    QVERIFY(KVSimFleet::instance()->calls("StopPreview").isEmpty());

    // A device that is not logged in: nothing reaches the adapter, the pane is let go.
    KVGroupChannel *orphan = m_nvr.channel(2);
    // A node without a device. Hanging the channel under it takes the logged-in recorder away from
    // the pane while the recorder itself stays connected.
    KVGroupDevice offline(nullptr, 0, nullptr);
    orphan->setParent(&offline);
    pane.setChannel(orphan);
    pane.play();
    QVERIFY(!pane.isPlaying());
    QCOMPARE(findPreviewVideo(orphan), &pane);
    pane.stop();
    QCOMPARE(findPreviewVideo(orphan), nullptr);
    // Without a logged-in device the channel ends at Disconnected; after the refused start above,
    // where the NVR was logged in, it ended at Idle.
    QCOMPARE(orphan->previewState(), int(KVGroupChannel::Disconnected));
    // Moved back before the local node is destroyed at the end of this function; later tests look
    // the channel up under the NVR's node.
    orphan->setParent(m_nvr.node);
}

void tst_LivePane::registryKeepsTheShowingPane()
{
    KVGroupChannel *a = m_dvr.channel(2);
    KVGroupChannel *b = m_dvr.channel(3);
    PreviewVideo first(nullptr);
    PreviewVideo second(nullptr);
    first.setChannel(a);
    second.setChannel(a);
    // Binding a second pane to the same channel does not take the entry from the pane that still
    // shows it.
    QCOMPARE(findPreviewVideo(a), &first);
    // The first pane moves on: the entry follows the pane that shows the channel now.
    first.setChannel(b);
    // second was already bound to this channel, but only binding it again, now that first has
    // left, gives it the entry.
    second.setChannel(a);
    QCOMPARE(findPreviewVideo(a), &second);
    QCOMPARE(findPreviewVideo(b), &first);
    {
        // Destroyed without a stop(). The entry has to go with the pane, or the lookup after this
        // block would return a pointer to a dead object.
        PreviewVideo gone(nullptr);
        gone.setChannel(m_dvr.channel(0));
    }
    QCOMPARE(findPreviewVideo(m_dvr.channel(0)), nullptr);
    first.stop();
    second.stop();
    // Counts the whole registry, so an entry left behind by an earlier test would show up here as
    // well.
    QCOMPARE(previewVideoCount(), 0);
}

void tst_LivePane::snapshotNamedByThePlayedFrame()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // Sets the device's clock to 10:00:00.4 on 1 May 2024, so that the folder and file names can
    // be predicted.
    fleet->editDevice(kPaneDvr, [](KVSimDevice &d) {
        d.setClockFromFields(2024, 5, 1, 10, 0, 0);
        d.clockOffsetUs += 400000;
    });
    PreviewVideo pane(nullptr);
    pane.resize(352, 288);
    pane.setChannel(m_dvr.channel(0));
    pane.play();
    QTRY_VERIFY(playedUs(pane) > 0);
    // The frame stays where it is, so the name can be checked against its time.
    fleet->loseStream(pane.playerHandle());
    // Read after the stream is lost: the played time no longer advances, and the capture below
    // sees the same frame.
    const qint64 t = playedUs(pane);
    pane.capture();
    QCOMPARE(m_toasts.size(), 1);
    const QString path = m_toasts.first().first;
    // Kind 1 goes with a saved picture; a finished recording is told with kind 2.
    QCOMPARE(m_toasts.first().second, 1);
    const QFileInfo file(path);
    QCOMPARE(file.dir().dirName(), QStringLiteral("20240501"));
    QCOMPARE(file.dir().absolutePath(),
             QDir(m_media.filePath(QStringLiteral("pictures/20240501"))).absolutePath());
    const QString stamp =
        MediaFileNames::microsecondsToDateTime(quint64(t)).toString("yyyyMMddhhmmss");
    // Twelve digits reach down to the minute, so any frame played from 10:00:00 to 10:00:59
    // passes.
    QVERIFY(stamp.startsWith("202405011000"));
    // The name carries the channel's title and the time of the played frame, down to the second.
    QVERIFY2(file.fileName().contains("_CH1_2_") && file.fileName().contains(stamp),
             qPrintable(file.fileName()));
    QVERIFY(file.fileName().endsWith(".png"));
    QImageReader reader(path);
    QVERIFY(!reader.read().isNull());
    pane.stop();
    // Later tests use the same DVR, and init does not touch its clock.
    fleet->editDevice(kPaneDvr, [](KVSimDevice &d) { d.clockOffsetUs = 0; });

    // Nothing played yet: no capture, no toast; a recording says why it cannot start.
    fleet->setFirstFrameDelay(60000);
    pane.setChannel(m_dvr.channel(0));
    pane.play();
    // Drops the Capture call of the first half, which the isEmpty() check would otherwise find.
    fleet->clearJournal();
    m_toasts.clear();
    pane.capture();
    QVERIFY(fleet->calls("Capture").isEmpty());
    QVERIFY(m_toasts.isEmpty());
    // Unlike capture(), which keeps silent without a frame, record() tells the user.
    pane.record();
    QCOMPARE(toasts(), QStringList{"#418"});
    QVERIFY(!pane.isRecording());
    pane.stop();
}

void tst_LivePane::manualRecordingAndFileSwitch()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    PreviewVideo pane(nullptr);
    pane.resize(352, 288);
    pane.setChannel(m_dvr.channel(1));
    pane.play();
    QTRY_VERIFY(playedUs(pane) > 0);
    pane.record();
    QVERIFY(pane.isRecording());
    const QString first = pane.recordPath();
    QVERIFY(first.endsWith(".rf"));
    // isRecording() is true as soon as record() returns, while the fleet's own flag is polled
    // because it may follow later.
    QTRY_VERIFY(fleet->stream(pane.playerHandle()).recording);
    const qint64 at = playedUs(pane);
    QTRY_VERIFY(playedUs(pane) > at + 200000);
    pane.switchRecord();
    // After a switch the pane goes on reporting the first file, so the name of the second has to
    // be read from the adapter call.
    QCOMPARE(pane.recordPath(), first);
    // Takes all that follows the first "path " in the journal text, so a path with spaces stays
    // whole.
    const QString second = lastArguments("SwitchRecordFile").section("path ", 1);
    QVERIFY(!second.isEmpty() && second != first);
    const qint64 switched = playedUs(pane);
    // Gives the second file 1.2 s of stream before the recording ends.
    QTRY_VERIFY(playedUs(pane) > switched + 1200000);
    pane.record();
    QVERIFY(!pane.isRecording());
    // Start, switch and stop each tell once: two text ids, and then the path of the first file
    // itself.
    QCOMPARE(toasts(), (QStringList{"#420", "#423", first}));
    QCOMPARE(m_toasts.last().second, 2);

    KVRecordFile info;
    // Both files must be readable as recordings: the first was closed by the switch, the second by
    // the stop.
    QVERIFY(KVRecordFile::probe(first, &info));
    QVERIFY(info.frames > 0);
    // A recording comes with a still picture whose name is derived from the file's own.
    QVERIFY(!QImageReader(MediaFileNames::pictureNameForFile(first)).read().isNull());
    QVERIFY(KVRecordFile::probe(second, &info));
    pane.stop();

    // Failures are told and keep the state as it was.
    pane.setChannel(m_dvr.channel(1));
    pane.play();
    QTRY_VERIFY(playedUs(pane) > 0);
    m_toasts.clear();
    // A start fails when the record file cannot be made: the video folder is a file here.
    KVConfig::instance()->m_videoPath.setString(m_media.filePath("blocked"));
    {
        QFile blocker(m_media.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    pane.record();
    QVERIFY(!pane.isRecording());
    // Set back right after the attempt: a failed check leaves the function at once, and the tests
    // after it would then record into the blocked path.
    KVConfig::instance()->m_videoPath.setString(m_media.filePath(QStringLiteral("video")));
    QVERIFY(toasts().contains("#419"));
    // No recording runs here, so a switch must not report success.
    pane.switchRecord();
    QVERIFY(!toasts().contains("#423"));
    pane.stop();
}

void tst_LivePane::failuresAreToldAndKeepTheState()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    PreviewVideo pane(nullptr);
    pane.resize(352, 288);
    pane.setChannel(m_dvr.channel(2));
    pane.play();
    QTRY_VERIFY(playedUs(pane) > 0);

    // A picture folder that cannot be made: the snapshot fails and says so.
    QFile blocker(m_media.filePath(QStringLiteral("blocked-pictures")));
    // Creates an empty plain file. A folder of that name can then not be made, which blocks
    // pictures here and recordings further down.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KVConfig::instance()->m_picturePath.setString(blocker.fileName());
    pane.capture();
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the blocked path to later tests.
    KVConfig::instance()->m_picturePath.setString(m_media.filePath(QStringLiteral("pictures")));
    // Compares the whole list: the failure is told once, and no path is shown as if a picture had
    // been saved.
    QCOMPARE(toasts(), QStringList{"#417"});

    pane.record();
    QVERIFY(pane.isRecording());
    const QString first = pane.recordPath();
    m_toasts.clear();
    // The new file cannot be made: the recording goes on in the old one.
    KVConfig::instance()->m_videoPath.setString(blocker.fileName());
    pane.switchRecord();
    KVConfig::instance()->m_videoPath.setString(m_media.filePath(QStringLiteral("video")));
    QCOMPARE(toasts(), QStringList{"#422"});
    QVERIFY(pane.isRecording());
    // Checks the device side too, not just the pane's own flag.
    QVERIFY(fleet->stream(pane.playerHandle()).recording);

    // A refused stop leaves the recording running, so a second stop can end it.
    fleet->failOperation(QStringLiteral("Stoplocalrecord"), 1, QString(), -1, true);
    // The fault set above hits only this first stop; the one after the checks goes through.
    pane.record();
    QVERIFY(pane.isRecording());
    // The list was last cleared before the failed switch, so its #422 still stands in front of the
    // refused stop's #421.
    QCOMPARE(toasts(), (QStringList{"#422", "#421"}));
    pane.record();
    QVERIFY(!pane.isRecording());
    // The path is still that of the first file, since the failed switch changed nothing.
    QCOMPARE(toasts().last(), first);
    KVRecordFile info;
    QVERIFY(KVRecordFile::probe(first, &info));
    pane.stop();
}

// The record type decides the request type, 1 or 2. The factory type changes only the suffix: the
// two AVI rows send the same request but end in ".avi" and ".rm.avi".
void tst_LivePane::recordFileForms_data()
{
    QTest::addColumn<int>("recordType");
    QTest::addColumn<int>("factoryType");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("requestType");
    QTest::newRow("native") << 0 << 0 << ".rf" << 1;
    QTest::newRow("avi") << 1 << 0 << ".avi" << 2;
    QTest::newRow("avi, factory type 1") << 1 << 1 << ".rm.avi" << 2;
}

// Runs once for each row above, with init in between, so the record type starts from 0 each time.
void tst_LivePane::recordFileForms()
{
    QFETCH(int, recordType);
    QFETCH(int, factoryType);
    QFETCH(QString, suffix);
    KVConfig::instance()->m_recordType.setInt(recordType);
    m_dvr.device->FactoryType = factoryType;
    PreviewVideo pane(nullptr);
    pane.setChannel(m_dvr.channel(2));
    pane.play();
    QTRY_VERIFY(playedUs(pane) > 0);
    pane.record();
    QVERIFY(pane.recordPath().endsWith(suffix));
    QFETCH(int, requestType);
    // The space after the number is part of the match, so "type 1 " cannot be found in a longer
    // number such as 10.
    QVERIFY(lastArguments("StartlocalrecordEx")
                .contains(QStringLiteral("type %1 ").arg(requestType)));
    const qint64 at = playedUs(pane);
    QTRY_VERIFY(playedUs(pane) > at + 1200000);
    pane.record();
    KVRecordFile info;
    // recordPath() still names the file after the recording has ended.
    QVERIFY(KVRecordFile::probe(pane.recordPath(), &info));
    QVERIFY(QFileInfo::exists(MediaFileNames::pictureNameForFile(pane.recordPath())));
    pane.stop();
    // The device is shared and init does not reset this field; left at 1, it would change the AVI
    // file names of other tests.
    m_dvr.device->FactoryType = 0;
}

void tst_LivePane::streamSwitchKeepsRecordingSoundAndBinding()
{
    KVGroupChannel *ch = m_dvr.channel(0);
    PreviewVideo pane(nullptr);
    pane.setChannel(ch);
    pane.play();
    QTRY_VERIFY(playedUs(pane) > 0);
    pane.openSound();
    pane.record();
    const QString oldPath = pane.recordPath();
    QVERIFY(pane.isRecording() && pane.soundWanted());
    // The new file is named by the second: let the time move on.
    const qint64 at = playedUs(pane);
    // 1.1 s is more than a full second, so the old and the new name cannot carry the same one.
    QTRY_VERIFY(playedUs(pane) > at + 1100000);
    KVSimFleet::instance()->clearJournal();
    // On a running pane this is a full restart: stop everything, start the other stream, then
    // resume what was on.
    pane.setMainStream(1);
    QTRY_VERIFY(pane.isRecording() && pane.soundWanted());
    const QStringList expected{"Stoplocalrecord", "PlayCloseSound",     "StopPreview",
                               "StartPreview",    "StartlocalrecordEx", "PlayOpenSound"};
    // Recording and sound belong to the running stream, so they end before StopPreview and come
    // back only after StartPreview. The equality also shows that each of the six calls happened
    // once.
    QCOMPARE(operations(expected), expected);
    QVERIFY(lastArguments("StartPreview").contains("stream 1"));
    QVERIFY(pane.recordPath() != oldPath);
    QVERIFY(lastArguments("StartlocalrecordEx").contains(pane.recordPath()));
    QCOMPARE(findPreviewVideo(ch), &pane);
    QCOMPARE(pane.channel(), ch);
    QCOMPARE(ch->previewState(), int(KVGroupChannel::Playing));
    // Closing the old file tells its path, just as a stop by hand does.
    QVERIFY(toasts().contains(oldPath));
    // The same type again does nothing.
    KVSimFleet::instance()->clearJournal();
    pane.setMainStream(1);
    QVERIFY(KVSimFleet::instance()->journal().isEmpty());
    pane.stop();
    // A real stop drops both wishes, so the next play() of this pane would start silent and
    // without a recording.
    QVERIFY(!pane.isRecording() && !pane.soundWanted());
}

void tst_LivePane::soundFollowsOtherPanes()
{
    PreviewVideo a(nullptr);
    PreviewVideo b(nullptr);
    a.setChannel(m_dvr.channel(0));
    b.setChannel(m_dvr.channel(1));
    a.play();
    b.play();
    // Counts from here on, so the single signal checked below covers a's own two openSound() calls
    // as well as being silenced by b.
    QSignalSpy statusA(&a, &PreviewVideo::videoStatusChanged);
    a.openSound();
    QVERIFY(a.soundOpen());
    // A second open while wanted does nothing.
    a.openSound();
    QCOMPARE(KVSimFleet::instance()->calls("PlayOpenSound").size(), 1);
    // Without several sounds at once, b's sound closes a's audio; a still wants its sound.
    b.openSound();
    QVERIFY(b.soundOpen());
    // soundOpen() is what can be heard now, soundWanted() the user's choice. Losing the audio to
    // another pane clears only the first.
    QVERIFY(!a.soundOpen() && a.soundWanted());
    QCOMPARE(statusA.size(), 1);
    a.openSoundSwitchVideo();
    QVERIFY(a.soundOpen());
    QVERIFY(!b.soundOpen() && b.soundWanted());
    // a is audible at this point, so the toggle switches it off and, unlike being silenced by
    // another pane, drops the wish too.
    a.openOrCloseSound();
    QVERIFY(!a.soundWanted());
    a.stop();
    b.stop();
}

void tst_LivePane::colourParameter()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->editDevice(kPaneNvr, [](KVSimDevice &d) {
        // Parameter 508 holds one item per channel, index 5 being channel 5. Bytes 8 to 11 carry
        // the four values and byte 14 the mode.
        QByteArray &item = d.currentImage(508).items[5];
        item[8] = char(11);
        item[9] = char(22);
        item[10] = char(33);
        item[11] = char(44);
        item[14] = char(0x7);
    });
    PreviewVideo pane(nullptr);
    // Binding is enough: the colour values are read and written without a running stream.
    pane.setChannel(m_nvr.channel(5));
    quint8 c = 0, b = 0, k = 0, s = 0, mode = 0;
    // Only channel 5's item comes back for the selector word 32.
    QCOMPARE(pane.getRgbParam(&c, &b, &k, &s, &mode), 0);
    // The stored mode 0x7 comes back as 3; the four values come back unchanged.
    QCOMPARE(QList<int>({c, b, k, s, mode}), QList<int>({11, 22, 33, 44, 3}));
    QVERIFY(m_toasts.isEmpty());

    // A recorder with more than 32 channels takes channel 40 by the set's own encoding.
    fleet->editDevice(kPaneNvr, [](KVSimDevice &d) {
        // Only for the one set below. The count goes back to 32 straight after it, and the block
        // sent stays available through lastSet.
        d.setChannelCount(48);
        d.resetParameter(508);
    });
    pane.setChannel(m_nvr.channel(40));
    pane.setRgbParam(1, 2, 3, 4, true);
    fleet->editDevice(kPaneNvr, [](KVSimDevice &d) {
        d.setChannelCount(32);
        d.resetParameter(508);
    });
    const QByteArray set = fleet->lastSet(kPaneNvr, 508);
    QCOMPARE(set.size(), 16);
    // The low half 0x0028 is 40, the channel number itself. A selector word with one bit per
    // channel, as in 1 << 5 = 32 for channel 5, ends at channel 31.
    QCOMPARE(qFromLittleEndian<quint32>(set.constData() + 4), 0xFFFF0028u);
    QCOMPARE(int(set[12]), 1);

    fleet->failOperation("QueryParam", 1, kPaneNvr, 508, true);
    pane.getRgbParam(&c, &b, &k, &s, &mode);
    QCOMPARE(toasts(), QStringList{"#424"});
    fleet->failOperation("SetParam", 13, kPaneNvr, 508, true);
    pane.setRgbParam(1, 2, 3, 4, false);
    // The list is still the one entry from the failed query: a refused set shows nothing.
    QCOMPARE(toasts(), QStringList{"#424"});
    pane.stop();

    // Display scale flips and reaches a running stream.
    pane.setChannel(m_dvr.channel(0));
    pane.play();
    pane.toggleDisplayScale();
    QVERIFY(fleet->stream(pane.playerHandle()).keepAspect);
    // The second toggle also leaves the setting as the test found it.
    pane.toggleDisplayScale();
    QVERIFY(!fleet->stream(pane.playerHandle()).keepAspect);
    pane.stop();
}

void tst_LivePane::zoomDragsAndNesting()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    PreviewVideo pane(nullptr);
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setChannel(m_dvr.channel(0));
    pane.zoom();
    // Without a running stream zoom() is refused rather than remembered for the next play.
    QVERIFY(!pane.isZoomed());
    pane.play();
    pane.zoom();
    QVERIFY(pane.isZoomed());
    QWidget *screen = pane.videoScreen();
    // The screen fills the pane, so the mouse positions below can be read as pane positions.
    QCOMPARE(screen->size(), QSize(400, 300));

    // A wiggle within 3 px zooms nothing.
    mouse(screen, QEvent::MouseButtonPress, {50, 50});
    mouse(screen, QEvent::MouseMove, {53, 47});
    mouse(screen, QEvent::MouseButtonRelease, {53, 47});
    QVERIFY(fleet->calls("SetViewArea").isEmpty());

    // Right to left, bottom to top: the same area.
    drag(screen, {110, 60}, {10, 10});
    // The corners are put in order, so the drag from (110,60) to (10,10) gives left 10, top 10,
    // right 110, bottom 60.
    QVERIFY(lastArguments("SetViewArea").endsWith("rect 10 10 110 60 size 400x300"));
    // Nested, under 10 px: refused; a larger one narrows the view further.
    drag(screen, {0, 0}, {30, 200});
    // The view is 100 px wide, shown over 400, so a 30 px drag covers 30 * 100 / 400 = 7.5 px of
    // the picture, less than 10. The call count stays at 1.
    QCOMPARE(fleet->calls("SetViewArea").size(), 1);
    drag(screen, {200, 150}, {399, 299});
    // Mapped into the current view 10..110 by 10..60: left 10 + 200 * 100 / 400 = 60, top 10 + 150
    // * 50 / 300 = 35. The far corner comes to 109.75 and 59.83, rounded to 110 and 60.
    QVERIFY(lastArguments("SetViewArea").endsWith("rect 60 35 110 60 size 400x300"));

    // Off: the whole picture and no callback (this device draws no overlay).
    pane.zoom();
    QVERIFY(!pane.isZoomed());
    QVERIFY(lastArguments("SetViewArea").endsWith("rect 0 0 0 0 size 0x0"));
    QVERIFY(lastArguments("PlayRegisterDrawFun").contains("callback null"));
    // The journal shows what was asked, the stream what is in force: with no overlay to restore,
    // no draw callback remains.
    QVERIFY(!fleet->stream(pane.playerHandle()).hasDrawFun);

    // Stop ends a running zoom.
    pane.zoom();
    QVERIFY(pane.isZoomed());
    pane.stop();
    QVERIFY(!pane.isZoomed());
}

void tst_LivePane::overlayDrawnScaled()
{
    KVDevice *camera = m_camera.device;
    QVERIFY(camera->hasAnalytics());
    QVector<AnalysisLine> lines;
    QVector<AnalysisPerimeter> regions;
    // The rules arrive some time after the login, so both a successful answer and a filled line
    // list are awaited.
    QTRY_VERIFY(camera->peaAnalysisInfo(0, lines, regions) && !lines.isEmpty());

    PreviewVideo pane(nullptr);
    pane.resize(352, 288);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setChannel(m_camera.channel(0));
    // On from the binding alone, before anything plays.
    QVERIFY(pane.overlayOn());
    pane.play();
    QVERIFY(KVSimFleet::instance()->stream(pane.playerHandle()).hasDrawFun);
    // The callback draws along with the stream's painting; a grab taken earlier could miss the
    // lines.
    QTRY_VERIFY(KVSimFleet::instance()->stream(pane.playerHandle()).painted > 0);
    const QImage grab = pane.videoScreen()->grab().toImage();
    // 704x576 onto 352x288 halves each coordinate, so the line runs from corner to corner: at x 88
    // it is at y 88 * 288 / 352 = 72, at x 264 at y 216, and its middle is (176,144).
    QCOMPARE(grab.size(), QSize(352, 288));
    // On the line (0,0)-(704,576) scaled to the pane; its direction mark starts at the middle.
    QCOMPARE(QColor(grab.pixel(88, 72)), QColor(255, 255, 0));
    QCOMPARE(QColor(grab.pixel(264, 216)), QColor(255, 255, 0));
    QCOMPARE(QColor(grab.pixel(176, 144)), QColor(80, 241, 241));
    // The object rectangle of the camera's first rule, without its right and bottom edge.
    QCOMPARE(QColor(grab.pixel(100, 75)), QColor(0, 0, 255));

    // Zooming swaps the overlay for the zoom callback and brings it back afterwards.
    pane.zoom();
    pane.zoom();
    // Reads the last registration only, the one made by switching the zoom off.
    QVERIFY(lastArguments("PlayRegisterDrawFun").contains("callback set"));
    pane.stop();
}

void tst_LivePane::pushedPictureSaved()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    PreviewVideo pane(nullptr);
    pane.resize(352, 288);
    pane.setChannel(m_dvr.channel(3));
    pane.play();
    QTRY_VERIFY(playedUs(pane) > 0);
    // Set up before the pushes, so that a notice cannot be missed.
    QSignalSpy shown(KVPaneNotices::instance(), &KVPaneNotices::shown);
    // A picture without the SaveFrame flag must not be saved. The count of 1 below proves it, as
    // the second push alone accounts for that notice.
    fleet->pushImage(pane.playerHandle(), 0);
    fleet->pushImage(pane.playerHandle(), QRGBImageEvent::SaveFrame);
    QVERIFY(shown.wait(kTestWaitMs));
    QCOMPARE(shown.size(), 1);
    const QString path = shown.first().at(0).toString();
    QCOMPARE(shown.first().at(1).toInt(), 1);
    // Channel number 3 is titled "CH4".
    QVERIFY(path.contains("_CH4_2_"));
    QCOMPARE(QImageReader(path).format(), QByteArray("png"));
    pane.stop();
}

void tst_LivePane::zeroChannelWindows()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    PreviewVideo pane(nullptr);
    pane.resize(300, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setChannel(m_nvr.channel(200));
    QSignalSpy maximise(&pane, &PreviewVideo::maximiseOrRestoreRequest);
    // Builds a device reply: n windows showing channels 0 to n-1 and 32 in the unused entries.
    // With n = 6 and channelAt2 = 2 that is 0 1 2 3 4 5, then 32s.
    auto reply = [](int n, int s, int channelAt2) {
        ZeroChannelReply r = {};
        r.windowCount = quint8(n);
        r.alone = quint8(s);
        for (int i = 0; i < 32; ++i)
            r.channels[i] = quint8(i < n ? i : 32);
        // Written after the loop so that it wins: 32 here turns window 2 into an empty one even
        // though six windows are in use.
        r.channels[2] = quint8(channelAt2);
        return QByteArray(reinterpret_cast<const char *>(&r), sizeof r);
    };
    // Waits until this reply has been fetched before the next is put in place, so the replies are
    // consumed one at a time and in order.
    auto ask = [&](const QByteArray &block, bool maximised) {
        fleet->setTestResult(336, block);
        const int before = fleet->calls("RemoteTestResult").size();
        pane.queryZeroChannelMode(maximised);
        QTRY_COMPARE(fleet->calls("RemoteTestResult").size(), before + 1);
    };
    // The first seven bytes of the last switch block the device took, as hex.
    auto sent = [&]() {
        const KVSimDevice d = fleet->device(kPaneNvr);
        return QByteArray(reinterpret_cast<const char *>(&d.zeroSwitch), 7).toHex(' ');
    };
    QWidget *screen = pane.videoScreen();
    // With six windows the 300x300 pane divides into 100 px steps: window 1 is at the top of the
    // right column, 2 in its middle, and 3 at the bottom left.
    mouse(screen, QEvent::MouseButtonPress, {250, 50});
    QCOMPARE(pane.zeroChannelWindowAt(6), 1);
    mouse(screen, QEvent::MouseButtonPress, {50, 250});
    QCOMPARE(pane.zeroChannelWindowAt(6), 3);
    // The last press counts for the queries below. It lies in window 2, so entry 2 of each reply
    // decides what is sent.
    mouse(screen, QEvent::MouseButtonPress, {250, 150});
    QCOMPARE(pane.zeroChannelWindowAt(6), 2);

    ask(reply(6, 0, 2), false);
    QTRY_COMPARE(fleet->calls("SimpleCmd").size(), 1);
    QVERIFY(lastArguments("SimpleCmd").contains("command 0 value 336"));
    // The last byte is the channel shown in the pressed window, here 2.
    QCOMPARE(sent(), QByteArray("20 00 00 00 01 01 02"));
    QCOMPARE(maximise.size(), 0);

    // An empty window, a short reply and an unknown window count send nothing; each is
    // handled before the next reply, which does send.
    ask(reply(6, 0, 32), false);
    // Ten bytes are less than a whole reply, so the block must be dropped rather than read past
    // its end.
    ask(reply(6, 0, 2).left(10), false);
    ask(reply(5, 0, 2), false);
    ask(reply(6, 1, 2), true);
    // The total moves from 1 to 2 over four replies, so the three before the last one sent
    // nothing.
    QTRY_COMPARE(fleet->calls("SimpleCmd").size(), 2);
    // Here the reply has the alone flag set, and the block ends in c8, which is 200, the zero
    // channel's own number, instead of a camera channel.
    QCOMPARE(sent(), QByteArray("20 00 00 00 01 00 c8"));
    // Only the query made with maximised set asks the window around the pane to change its size;
    // the earlier one did not.
    QTRY_COMPARE(maximise.size(), 1);

    // A refused query: the fixed text.
    fleet->setTestStartAnswer(336, 1);
    pane.queryZeroChannelMode(false);
    // The refusal is known as soon as the query returns, so nothing is awaited. The text is
    // compared literally, as it has no text id.
    QCOMPARE(toasts(),
             QStringList{"Zero-channel mode changed fail,please retry or give up!"});
    pane.stop();
}

void tst_LivePane::emapVariantsLeaveRegistryAndStateAlone()
{
    KVGroupChannel *ch = m_nvr.channel(3, 1);
    // The channel object may carry a state from earlier use, so it starts from a known one for the
    // comparisons below.
    ch->setPreviewState(KVGroupChannel::Idle, false);
    PreviewVideo pane(nullptr);
    pane.setChannelForEmap(ch);
    // Not registered: a lookup for this channel must not find the map's pane.
    QCOMPARE(findPreviewVideo(ch), nullptr);
    pane.playForEmap();
    QVERIFY(pane.isPlaying());
    // Sub stream, mode 3, even on an NVR; the stored type stays.
    QVERIFY(lastArguments("StartPreview").contains("channel 3 stream 1 mode 3"));
    QCOMPARE(int(ch->StreamType), 1);
    QCOMPARE(ch->previewState(), int(KVGroupChannel::Idle));
    pane.stopForEmap();
    QVERIFY(!pane.isPlaying());
    // The stream is still closed properly, once, although the channel's state is left alone.
    QCOMPARE(KVSimFleet::instance()->calls("StopPreview").size(), 1);
    QCOMPARE(ch->previewState(), int(KVGroupChannel::Idle));
    QCOMPARE(findPreviewVideo(ch), nullptr);

    // The camera's overlay is the grid's only.
    pane.setChannelForEmap(m_camera.channel(0));
    // The same camera channel bound with setChannel has its overlay on, as overlayDrawnScaled
    // shows.
    QVERIFY(!pane.overlayOn());
}

void tst_LivePane::idleScreenShowsTheEditionLogo()
{
    // Tells whether anything but black was painted, looking at each fourth pixel in both
    // directions.
    auto lit = [](const QImage &img) {
        for (int y = 0; y < img.height(); y += 4) {
            for (int x = 0; x < img.width(); x += 4) {
                if (QColor(img.pixel(x, y)) != QColor(Qt::black))
                    return true;
            }
        }
        return false;
    };
    VideoScreen plain;
    plain.resize(200, 150);
    QVERIFY(!plain.showsLogo());
    QVERIFY(!lit(plain.grab().toImage()));
    // Set before the second screen is built; init has cleared all flags, so the first one had
    // none.
    KVConfig::instance()->m_editionFlags[KVConfig::Dunmar] = 1;
    VideoScreen branded;
    branded.resize(200, 150);
    QVERIFY(branded.showsLogo());
    QVERIFY(lit(branded.grab().toImage()));
    // Playing, the stream paints; before its first picture the screen stays black.
    branded.setPlaying(true);
    QVERIFY(!lit(branded.grab().toImage()));
}

void tst_LivePane::sessionDropResumesAfterLogin()
{
    // A lost connection keeps the pane (its channel waits offline while playing), but the
    // device's stream is dead: once the channels announce themselves after the next login, the
    // pane starts a new stream instead of showing the last picture for ever.
    KVSimFleet *fleet = KVSimFleet::instance();
    KVGroupChannel *ch = m_camera.channel(0);
    PreviewVideo pane(nullptr);
    pane.resize(352, 288);
    pane.show();
    pane.setChannel(ch);
    pane.play();
    QVERIFY(pane.isPlaying());
    // Taken after play(), so the resumed start can be counted as exactly one more.
    const int starts = KVSimFleet::instance()->calls("StartPreview").size();
    fleet->deviceDown(kCamera);
    // The drop reaches the device object through the event loop, so it has to be awaited before
    // the fleet brings the camera back.
    QTRY_VERIFY(m_camera.device->status() != int(KVDevice::LoggedIn));
    QCOMPARE(findPreviewVideo(ch), &pane);
    fleet->deviceUp(kCamera);
    QTRY_COMPARE(m_camera.device->status(), int(KVDevice::LoggedIn));
    // Sent by hand in place of the channel's own announcement. The counts below are read without
    // waiting, so the pane restarts within this call.
    ch->emitLoginSuccess();
    QCOMPARE(fleet->calls("StartPreview").size(), starts + 1);
    // The dead stream is closed too, and only once.
    QCOMPARE(fleet->calls("StopPreview").size(), 1);
    QVERIFY(pane.isPlaying());
    QCOMPARE(ch->previewState(), int(KVGroupChannel::Playing));
    int running = 0;
    for (const KVSimFleet::StreamInfo &s : fleet->streams())
        running += s.device == kCamera && s.running ? 1 : 0;
    // Would be 2 if the old stream had been left open beside the new one.
    QCOMPARE(running, 1);
    pane.stop();
}

// The mean brightness of a picture, sampled.
static double paneMeanLuma(const QImage &image)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            sum += qGray(image.pixel(x, y));
            ++n;
        }
    }
    // An empty image has no samples and gives 0 instead of dividing by zero.
    return n ? sum / n : 0;
}

void tst_LivePane::droppedDeviceIsShownOnThePicture()
{
    // A cell of a dropped device keeps its last picture: it says so on the picture, dimmed
    // under the channel state's word, until video moves again.
    KVSimFleet *fleet = KVSimFleet::instance();
    KVGroupChannel *ch = m_camera.channel(0);
    PreviewVideo pane(nullptr);
    pane.resize(352, 288);
    pane.show();
    pane.setChannel(ch);
    pane.play();
    QVERIFY(pane.isPlaying());
    // Kept to tell the new stream from the frozen one after the reconnect.
    const quint32 first = pane.playerHandle();
    QTRY_VERIFY(fleet->stream(first).painted > 0);
    QVERIFY(!pane.showsOffline());
    const double live = paneMeanLuma(pane.grab().toImage());
    // Guards the comparison further down: with a nearly black picture, a drop in brightness would
    // prove nothing.
    QVERIFY2(live > 20, qPrintable(QString::number(live)));

    fleet->deviceDown(kCamera);
    QTRY_VERIFY(m_camera.device->status() != int(KVDevice::LoggedIn));
    // As the distributor fans the device's status out to the tree it holds.
    m_camera.node->applyDeviceStatus();
    QCOMPARE(ch->previewState(), int(KVGroupChannel::OfflineWhilePlaying));
    QVERIFY(pane.showsOffline());
    // Looked up the same way as the other texts, so the check does not depend on the language
    // loaded.
    QCOMPARE(pane.offlineVeil()->text(), getText(178));
    QCOMPARE(pane.offlineVeil()->geometry(), pane.rect());
    // The veil covers the whole pane, so clicks have to pass through it to what lies below.
    QVERIFY(pane.offlineVeil()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const double veiled = paneMeanLuma(pane.grab().toImage());
    // The mean has to fall by more than 30 percent; a live value of 100 needs less than 70 under
    // the veil.
    QVERIFY2(veiled < live * 0.7, qPrintable(QStringLiteral("%1 %2").arg(live).arg(veiled)));
    // A new size of the cell takes the veil along.
    pane.resize(400, 300);
    QCOMPARE(pane.offlineVeil()->geometry(), pane.rect());

    // Back, but the frozen stream shows nothing new: the veil stays until video moves.
    fleet->deviceUp(kCamera);
    QTRY_COMPARE(m_camera.device->status(), int(KVDevice::LoggedIn));
    m_camera.node->applyDeviceStatus();
    QCOMPARE(ch->previewState(), int(KVGroupChannel::Playing));
    // Runs whatever is still queued, so that a veil about to be hidden would be gone before the
    // check.
    QCoreApplication::processEvents();
    QVERIFY(pane.showsOffline());
    ch->emitLoginSuccess();
    // A different handle means a new stream was started, not the frozen one carried on.
    QVERIFY(pane.playerHandle() != first);
    // The veil goes with the new stream's first picture, not with its start, so this has to wait.
    QTRY_VERIFY(!pane.showsOffline());
    QVERIFY(fleet->stream(pane.playerHandle()).painted > 0);
    pane.stop();
    QVERIFY(!pane.showsOffline());
}

int main(int argc, char **argv)
{
    // Set before the application object exists, so that conversions between local time and the
    // device's clock give the same names on any machine. That and prepareHome are why the test has
    // its own main.
    qputenv("TZ", "UTC");
    RegistryTestEnv::prepareHome();
    QApplication app(argc, argv);
    tst_LivePane test;
    // The result of qExec becomes the exit code: 0 only if all tests passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_livepane.moc"
