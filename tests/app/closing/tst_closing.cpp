// Closing the main window: the question by what runs, a cancel that leaves everything running
// (but the map's pop-up videos), and a confirmed close that saves the session before it stops
// the live cells, ends the alarm linkage and logs out the devices, in that order.
#include "DevicesTestEnv.h"
#include "HashLanguage.h"

#include "Dialog_Base.h"
#include "KVActionHooks.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPageRegistry.h"
#include "KVSessionFile.h"
#include "KVShellPage.h"
#include "KVTreeServices.h"
#include "KVVideoScreen.h"
#include "PreviewVideoFrame.h"
#include "LiveViewSetup.h"
#include "Widget_ConfirmBox.h"
#include "Widget_MainView.h"
#include "Window_Main.h"

#include <QLabel>
#include <QSignalSpy>

namespace {

// Used for both the simulated device and the registered one, so that the login reaches the
// simulation.
constexpr quint16 kPort = 7761;

// A playback page that says whether it plays and counts its stops.
class FakePlayer : public QWidget, public KVShellPage
{
public:
    // The owner is only remembered. It is not passed to QWidget, so the page starts without a Qt
    // parent.
    explicit FakePlayer(QWidget *owner) : m_owner(owner) {}
    QWidget *ownerWindow() const override { return m_owner; }
    void setOwnerWindow(QWidget *window) override { m_owner = window; }
    // The test sets the flag directly, which lets it put the window into any mix of running media
    // without a real player.
    bool isMediaRunning() const override { return playing; }
    void stopMedia() override
    {
        playing = false;
        ++stops;
    }
    bool playing = false;
    int stops = 0;

private:
    QWidget *m_owner;
};

// Notes how many device logouts the fleet had seen when the close ended the alarm linkage.
class LinkageProbe : public KVAlarmService
{
public:
    void addAlarm(KVGroupDevice *, const void *, int) override {}
    void stopDeviceLinkage(KVDevice *) override {}
    void stopSourceDeviceLinkage(qint64) override {}
    void stopChannelLinkage(KVGroupChannel *) override {}
    void closeLinkage() override
    {
        // The journal is cleared just before the confirmed close, so this counts that close's
        // logouts alone.
        const auto stops = KVSimFleet::instance()->calls(QStringLiteral("ConnectionStop"));
        logoutsBefore = int(stops.size());
    }
    // Stays -1 if the linkage is never closed, which the comparison with 0 also catches. A value
    // of 1 would mean that the device had logged out first.
    int logoutsBefore = -1;
};

void registerFake(int viewType, const QString &name)
{
    KVPageKind kind;
    kind.viewType = viewType;
    kind.objectName = name;
    kind.textId = 1307;
    // Pages of these kinds are always FakePlayer objects, which is what makes the static_cast on
    // openPage()'s result valid in the test.
    kind.create = [](QWidget *owner) -> QWidget * { return new FakePlayer(owner); };
    KVPageRegistry::add(kind);
}

} // namespace

class TstClosing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void questionByStateAndCancel();
};

void TstClosing::initTestCase()
{
    DevicesTestEnv::prepareHome();
    // Questions come back as "#1304" and the like, so the test compares text ids and not wording.
    HashLanguage::load();
}

void TstClosing::questionByStateAndCancel()
{
    DevicesTestEnv env;
    env.addSim(KVSimDevice::Dvr4, QStringLiteral("Gate"), QStringLiteral("127.0.0.1"), kPort);
    env.fleet->setLoginDelay(1);
    KVDevice *device = env.registerDevice(QStringLiteral("Gate"), QStringLiteral("127.0.0.1"),
                                          kPort);
    QVERIFY(device);
    QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    KVGroup *group = groups->addGroup(QStringLiteral("Yard"));
    QCOMPARE(groups->addDeviceToGroup(device, groups->indexOfGroup(group), group), 1);
    KVGroupChannel *channel = group->groupDevices().first()->groupChannels().first();

    // The live view is the real page and the two players are fakes. All are registered before the
    // window opens its pages.
    LiveViewSetup::install();
    registerFake(KVPageKind::Playback, QStringLiteral("playback"));
    registerFake(KVPageKind::LocalPlayback, QStringLiteral("localplayback"));
    int mapCloses = 0;
    KVActionHooks::install(KVActionHooks::Window::CloseMapVideos,
                           [&mapCloses](QWidget *) { ++mapCloses; });
    // With any earlier session file gone, its existence later proves that this window's close
    // wrote it.
    QFile::remove(sessionFileName());

    Window_Main window;
    window.show();
    auto *live = qobject_cast<Widget_MainView *>(window.openPage(KVPageKind::MainView));
    auto *playback = static_cast<FakePlayer *>(window.openPage(KVPageKind::Playback));
    auto *local = static_cast<FakePlayer *>(window.openPage(KVPageKind::LocalPlayback));
    QVERIFY(live && playback && local);

    QStringList asked;
    int answer = -1;
    // Replaces the modal dialog, so close() returns without user input. Both locals are captured
    // by reference: changing answer later turns the same runner from cancel (-1) into yes (0).
    Window_Main::setDialogRunner([&](Dialog_Base &dialog) {
        auto *box = qobject_cast<Widget_ConfirmBox *>(dialog.contentWidget());
        // A dialog that is not a confirm box is noted by its title, so it shows up as a text
        // mismatch.
        asked.append(box ? box->messageLabel()->text() : dialog.windowTitle());
        return answer;
    });

    struct State
    {
        bool live, playback, local;
        QString text;
    };
    // Playback with local playback asks #1301 and live with local asks #1298, not local's own
    // #1302, while live with playback has its own question, #1300. Rows without live video must
    // come first, because the loop opens a video but never closes one.
    const QList<State> states{{false, false, false, "#1304"}, {false, false, true, "#1302"},
                              {false, true, true, "#1301"}, {true, false, true, "#1298"},
                              {true, true, false, "#1300"}};
    int mapClosesBefore = mapCloses;
    for (const State &state : states) {
        // Opened once, in the fourth round. The fifth finds the video still running, which also
        // shows that the cancelled close left it alone.
        if (state.live && !live->hasOpenedVideo()) {
            live->grid()->openChannel(channel);
            QTRY_VERIFY(live->hasOpenedVideo());
        }
        if (!state.live)
            QVERIFY(!live->hasOpenedVideo());
        playback->playing = state.playback;
        local->playing = state.local;
        // Cleared each round, so the zero counts below speak of this close attempt alone.
        env.fleet->clearJournal();
        QVERIFY(!window.close());
        QCOMPARE(asked.last(), state.text);
        // Cancelled: only the map's pop-ups are gone.
        QCOMPARE(mapCloses, ++mapClosesBefore);
        QVERIFY(window.isVisible());
        QVERIFY(!QFile::exists(sessionFileName()));
        QCOMPARE(env.calls(QStringLiteral("StopPreview")), 0);
        QCOMPARE(env.calls(QStringLiteral("ConnectionStop")), 0);
        QCOMPARE(playback->stops + local->stops, 0);
    }

    // Yes: the session first, then the cells, the players and the devices.
    answer = 0;
    env.fleet->clearJournal();
    QSignalSpy recordStop(&window, &Window_Main::recordStop);
    QSignalSpy quit(&window, &Window_Main::quitSig);
    LinkageProbe linkage;
    KVAlarmService *alarms = KVTreeServices::alarms();
    // The probe is a local, so the real service is put back right after the close, before any
    // check can leave the function.
    KVTreeServices::setAlarms(&linkage);
    QVERIFY(window.close());
    KVTreeServices::setAlarms(alarms);
    // The linkage ended, refusing new work, before any device logged out.
    QCOMPARE(linkage.logoutsBefore, 0);
    QVERIFY(QFile::exists(sessionFileName()));
    const QList<WindowStatus> saved = loadUiStatus();
    QCOMPARE(saved.size(), 1);
    QVERIFY(!saved.at(0).views.isEmpty());
    // The last row of the table left playback running and local playback idle, so only the first
    // is stopped.
    QCOMPARE(playback->stops, 1);
    QCOMPARE(local->stops, 0);
    QCOMPARE(recordStop.count(), 1);
    QCOMPARE(quit.count(), 1);
    QStringList order;
    // Other operations are skipped. One open channel and one device must give exactly one entry
    // each, so a repeated stop fails as well as a wrong order.
    for (const KVSimFleet::JournalEntry &e : env.fleet->journal()) {
        if (e.operation == QLatin1String("StopPreview")
            || e.operation == QLatin1String("ConnectionStop"))
            order.append(e.operation);
    }
    QCOMPARE(order, (QStringList{"StopPreview", "ConnectionStop"}));
    QVERIFY(!live->hasOpenedVideo());
    // The runner holds references to this function's locals and must not outlive them.
    Window_Main::setDialogRunner(nullptr);
    KVPageRegistry::reset();
}

QTEST_MAIN(TstClosing)
#include "tst_closing.moc"
