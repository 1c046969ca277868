// The remote playback page against the simulated fleet, several windows and the device's side:
// synchronous play, drops from the tree, default passwords, the device's notices, the causes
// that end a play, and the layouts.
#include "PlaybackPageFixture.h"

// Drives the playback page through its own calls and checks the result in three places: the page's
// state, the message ids it shows, and the operations the simulated fleet journals. A test fills
// windows with search() or with a drop, starts a play, then stops it or lets the fleet end it. The
// fleet is one shared instance and both its journal and m_toasts accumulate, so they are cleared
// just before a step whose output is compared exactly. Effects of fleet events arrive through the
// event loop and are awaited with the QTRY macros; direct page calls are checked at once.
class tst_PlaybackSync : public PlaybackPageFixture
{
    Q_OBJECT

private slots:
    void synchronousStartSeekAndStop();
    void synchronousNeedsOneDevice();
    void dropSearchesAndPlays();
    void defaultPasswordDevice();
    void devicePlaybackNoticeStopsThePage();
    void connectionCausesEndThePlay_data();
    void connectionCausesEndThePlay();
    void layoutsAndSelection();
};

void tst_PlaybackSync::synchronousStartSeekAndStop()
{
    KVDevice *dvr = m_devices.at(0);
    // Windows 0 and 2 hold recordings, window 1 none.
    search({channel(dvr, 1), channel(dvr, 3), channel(dvr, 2)});
    QVERIFY(m_page->window(0)->recordsFound());
    QVERIFY(!m_page->window(1)->recordsFound());
    QVERIFY(m_page->window(2)->recordsFound());
    m_page->synchronousBox()->setChecked(true);
    // Forgets what was journalled before Play, so the exact list compared below comes from Play
    // alone.
    KVSimFleet::instance()->clearJournal();
    m_page->play();
    QVERIFY(m_page->isSynchronousRunning());
    // Both 0 and 2 have recordings; the master is the later one, and window 1 does not count.
    QCOMPARE(m_page->masterWindow(), 2);
    // The order matters: the group is created first, both windows with recordings join it, and
    // only then does the group start. Window 1 adds no StartNetRecordPlay.
    QCOMPARE(operations({"CreateSysRecordPlay", "StartNetRecordPlay", "StartSysRecordPlay"}),
             (QStringList{"CreateSysRecordPlay", "StartNetRecordPlay", "StartNetRecordPlay",
                          "StartSysRecordPlay"}));
    // The group id the page holds must appear in the arguments of every member's start; that ties
    // the separate plays to one clock.
    const QString group = QStringLiteral("option 128 group %1").arg(m_page->synchronousPlayId());
    for (const QString &a : argumentsOf(QStringLiteral("StartNetRecordPlay")))
        QVERIFY2(a.contains(group), qPrintable(a));
    QVERIFY(m_page->window(0)->isSynchronous());
    QVERIFY(m_page->ruler()->isSyncMode());
    QVERIFY(!m_page->controlButton(Widget_Playback::PlayBtn)->isEnabled());

    m_page->fast();
    // The state is also the mode sent to the device: 16 here, "mode 16" in the journal and "x 2"
    // on screen. A second fast() gives "x 4", and stop() takes the state back to 2.
    QCOMPARE(m_page->speedState(), 16);
    QVERIFY(argumentsOf("SetPlayMode").last().contains(QStringLiteral("mode 16 selector 1 "
                                                                      "window 0x2 extra 0")));
    QCOMPARE(m_page->speedText(), QStringLiteral("x 2"));
    m_page->fast();
    QCOMPARE(m_page->speedText(), QStringLiteral("x 4"));
    // A ruler click seeks every member (stop, reposition each, start).
    KVSimFleet::instance()->clearJournal();
    // Window -1 stands for the whole group; the ruler sends the same value for a click in
    // synchronous mode.
    m_page->changePlayPos(QTime(2, 10), -1);
    QCOMPARE(operations({"StopSysRecordPlay", "ReposRecordData", "StartSysRecordPlay"}),
             (QStringList{"StopSysRecordPlay", "ReposRecordData", "ReposRecordData",
                          "StartSysRecordPlay"}));
    // The pointer follows the group's clock.
    QTRY_VERIFY(m_page->ruler()->syncTime() >= QTime(2, 0));

    m_page->stop();
    QVERIFY(!m_page->isSynchronousRunning());
    QVERIFY(!m_page->isPlaying());
    QCOMPARE(m_page->speedState(), 2);
    QCOMPARE(m_page->masterWindow(), -1);
    QVERIFY(!m_page->ruler()->isSyncMode());
    // The journal was last cleared before the seek, so the first StopSysRecordPlay belongs to the
    // seek and the second to stop(), which then destroys the group.
    QCOMPARE(operations({"StopSysRecordPlay", "DestroySysRecordPlay"}),
             (QStringList{"StopSysRecordPlay", "StopSysRecordPlay", "DestroySysRecordPlay"}));
}

void tst_PlaybackSync::synchronousNeedsOneDevice()
{
    // Both windows must hold recordings, or the refusal below could have another cause than the
    // two different devices.
    search({channel(m_devices.at(0), 2), channel(m_devices.at(1), 1)});
    QVERIFY(m_page->window(0)->recordsFound());
    QVERIFY(m_page->window(1)->recordsFound());
    m_page->synchronousBox()->setChecked(true);
    m_toasts.clear();
    m_page->play();
    QCOMPARE(toasts(), QStringList{QStringLiteral("#1114")});
    QVERIFY(!m_page->isPlaying());
    // The refusal comes before a group is created, so nothing has to be undone on the device.
    QCOMPARE(argumentsOf(QStringLiteral("CreateSysRecordPlay")).size(), 0);
}

void tst_PlaybackSync::dropSearchesAndPlays()
{
    KVGroupChannel *r = channel(m_devices.at(0), 2);
    // A drop does not go through search(), so the test itself picks the day that has recordings.
    m_page->calendar()->setSelectedDate(recordDay());
    Widget_Playback_Video *target = m_page->window(3);
    m_page->searchResponse(r, target->surface());
    QCOMPARE(target->channel(), r);
    QVERIFY(target->playHandle());
    // value(0) yields an empty string when nothing was journalled, so a missing start fails the
    // check instead of reading past the list's end.
    QVERIFY(argumentsOf(QStringLiteral("StartNetRecordPlay")).value(0).contains(
        QStringLiteral("window 3")));
    QCOMPARE(m_page->selectedWindow(), target);
    // A refused channel: 1482 alone.
    m_toasts.clear();
    m_page->searchResponse(channel(m_devices.at(0), 0), m_page->window(1)->surface());
    QCOMPARE(toasts(), QStringList{QStringLiteral("#1482")});
    // Nothing recorded: 1095.
    m_toasts.clear();
    m_page->searchResponse(channel(m_devices.at(0), 3), m_page->window(1)->surface());
    QCOMPARE(toasts(), QStringList{QStringLiteral("#1095")});
    // Ends window 3's own play, so that the drop below starts from a stopped page.
    target->stop();

    // During synchronous playback a drop changes nothing.
    m_page->synchronousBox()->setChecked(true);
    // With the box checked, a drop on a stopped page starts a synchronous group, even for a single
    // window.
    m_page->searchResponse(r, target->surface());
    QVERIFY(m_page->isSynchronousRunning());
    m_toasts.clear();
    m_page->searchResponse(channel(m_devices.at(0), 1), m_page->window(0)->surface());
    QCOMPARE(toasts(), QStringList{QStringLiteral("#1094")});
    // Window 0 had no channel before this drop, so null shows that the refusal came before the
    // channel was assigned.
    QVERIFY(!m_page->window(0)->channel());
}

void tst_PlaybackSync::defaultPasswordDevice()
{
    KVDevice *dvr = m_devices.at(0);
    dvr->m_needChangePassword = 1;
    QList<KVDevice *> asked;
    QList<int> titles;
    // Returning null means the user declined. The lambda refers to local lists, so it must not
    // outlive this test; it is replaced below and finally reset.
    PlaybackPasswordChange::setHandler([&](KVDevice *device, int titleId) -> KVDevice * {
        asked.append(device);
        titles.append(titleId);
        return nullptr;
    });
    search({channel(dvr, 2)});
    // Once for the month search the check starts, once for the day search.
    QCOMPARE(asked, (QList<KVDevice *>{dvr, dvr}));
    QCOMPARE(titles, (QList<int>{1108, 1108}));
    QCOMPARE(toasts().last(), QStringLiteral("#1110"));
    // Declining ends the search before any day search reaches the device, and the search button
    // becomes usable again.
    QCOMPARE(daySearches(), 0);
    QVERIFY(m_page->searchButton()->isEnabled());
    // An accepted change is stored through the registry and reported with 1109.
    PlaybackPasswordChange::setHandler([](KVDevice *device, int) {
        // A non-null result counts as accepted. The changed state is set on a copy, leaving the
        // registered device for run() to update.
        auto *copy = new KVDevice;
        *copy = *device;
        copy->m_needChangePassword = 3;
        return copy;
    });
    QVERIFY(PlaybackPasswordChange::run(dvr));
    QCOMPARE(toasts().last(), QStringLiteral("#1109"));
    // The flag was set directly on the device, so it is put back by hand; otherwise its next use
    // could ask again.
    dvr->m_needChangePassword = 0;
    PlaybackPasswordChange::setHandler(nullptr);
}

void tst_PlaybackSync::devicePlaybackNoticeStopsThePage()
{
    search({channel(m_devices.at(0), 2)});
    m_page->window(0)->play(0);
    QVERIFY(m_page->isPlaying());
    KVSimFleet::instance()->postPlaybackNotice(kPlaybackDvr, 307);
    QTRY_VERIFY(!m_page->isPlaying());
    // This message is looked up in m_env->toasts, not in m_toasts, and must be there by the time
    // the play has ended.
    QVERIFY(m_env->toasts.contains(QStringLiteral("#1765")));
}

namespace {
// Unscoped, so the int read back from the data table compares directly with these names.
enum PlayCause { PlayDrops, PlayLossToldFirst, PlayRefused, PlayReturnsMidWay };
}

// Two modes times four causes give eight rows, such as "synchronous group, device drops". Values
// must be streamed in column order and with the column's exact type, hence the int() around the
// enum.
void tst_PlaybackSync::connectionCausesEndThePlay_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<int>("cause");
    for (bool sync : {false, true}) {
        const char *mode = sync ? "synchronous group" : "window alone";
        QTest::addRow("%s, device drops", mode) << sync << int(PlayDrops);
        QTest::addRow("%s, loss told before the play's end", mode) << sync
                                                                    << int(PlayLossToldFirst);
        QTest::addRow("%s, device refuses", mode) << sync << int(PlayRefused);
        QTest::addRow("%s, device returns mid-way", mode) << sync << int(PlayReturnsMidWay);
    }
}

void tst_PlaybackSync::connectionCausesEndThePlay()
{
    QFETCH(bool, synchronous);
    QFETCH(int, cause);
    KVSimFleet *fleet = KVSimFleet::instance();
    KVDevice *dvr = m_devices.at(0);
    KVGroupChannel *played = channel(dvr, 2);
    // The channel under test sits in window 1 for the group and in window 0 when alone.
    search(synchronous ? QList<KVGroupChannel *>{channel(dvr, 1), played}
                       : QList<KVGroupChannel *>{played});
    m_page->synchronousBox()->setChecked(synchronous);
    auto start = [&] {
        if (synchronous)
            m_page->play();
        else
            m_page->window(0)->play(0);
    };
    // Counts on the fleet's side, so a play the page has forgotten but the device still runs is
    // noticed.
    auto runningPlays = [fleet] {
        int n = 0;
        for (const KVSimFleet::PlayInfo &p : fleet->plays())
            n += p.kind == QStringLiteral("net") && p.running ? 1 : 0;
        return n;
    };
    if (cause == PlayRefused) {
        fleet->failOperation(QStringLiteral("StartNetRecordPlay"), 1, kPlaybackDvr);
        start();
        QVERIFY(!m_page->window(0)->playHandle());
        QVERIFY(m_toasts.contains(getText(5073).arg(m_page->window(0)->channel()->Name)));
        // Holds for the group too: no second member may be left running after a refusal.
        QCOMPARE(runningPlays(), 0);
        m_page->stop();
        QVERIFY(!m_page->isPlaying());
        return;
    }
    start();
    QVERIFY(m_page->isPlaying());
    QCOMPARE(runningPlays(), synchronous ? 2 : 1);
    if (cause == PlayLossToldFirst) {
        // Only the loss is reported here; the fleet's device goes down further below, after the
        // play has ended.
        fleet->postConnectionEvent(kPlaybackDvr, 103);
    } else {
        fleet->deviceDown(kPlaybackDvr, 103);
        // The device is back before the test runs the event loop again, yet the play must still
        // end.
        if (cause == PlayReturnsMidWay)
            fleet->deviceUp(kPlaybackDvr);
    }
    QTRY_VERIFY(!m_page->isPlaying());
    for (int i = 0; i < (synchronous ? 2 : 1); ++i)
        QVERIFY(!m_page->window(i)->playHandle());
    QVERIFY(!m_page->isSynchronousRunning());
    QVERIFY(played->playbackState() != int(KVGroupChannel::Playing));
    // Its reason on screen, in the device's words: for the window, or once for the group.
    const QString reason = kPlaybackDvr + getText(439);
    const QString told = getText(5071).arg(played->Name, reason);
    // Matches the reason as part of a message, so it counts the window's wording and the group's
    // alike.
    auto toldCount = [&] {
        int n = 0;
        for (const QString &t : std::as_const(m_toasts))
            n += t.contains(reason) ? 1 : 0;
        return n;
    };
    // This passes as soon as the count reaches 1; a duplicate that comes later is caught by the
    // second count after the reconnection.
    QTRY_COMPARE(toldCount(), 1);
    if (!synchronous)
        QVERIFY2(m_toasts.contains(told), qPrintable(m_toasts.join(QLatin1Char('\n'))));
    QTRY_COMPARE(runningPlays(), 0);

    // The real drop follows the one already told, and must not produce a second message.
    if (cause == PlayLossToldFirst)
        fleet->deviceDown(kPlaybackDvr, 103);
    if (cause != PlayReturnsMidWay)
        fleet->deviceUp(kPlaybackDvr);
    // Playing again needs a logged-in device; the events processed next let a late report arrive
    // before the messages are checked.
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    QCoreApplication::processEvents();
    // The device's failure report, should it come late, tells nothing more.
    QVERIFY(!m_toasts.contains(getText(1171)));
    QCOMPARE(toldCount(), 1);
    // Back, Play plays again.
    start();
    QVERIFY(m_page->isPlaying());
    QCOMPARE(runningPlays(), synchronous ? 2 : 1);
    m_page->stop();
}

void tst_PlaybackSync::layoutsAndSelection()
{
    QCOMPARE(m_page->layout(), 4);
    // The first press goes from four windows to the selected one. Further presses step to the next
    // window and wrap after 3, which gives 1, 2, 3, 0, 1.
    m_page->layout1Response();
    QCOMPARE(m_page->layout(), 1);
    QCOMPARE(m_page->selectedWindow(), m_page->window(0));
    QList<int> shown;
    for (int i = 0; i < 5; ++i) {
        m_page->layout1Response();
        shown << m_page->singleWindow();
    }
    QCOMPARE(shown, (QList<int>{1, 2, 3, 0, 1}));
    QVERIFY(m_page->window(1)->isVisible());
    QVERIFY(!m_page->window(0)->isVisible());
    m_page->mouseDoubleRes();
    QCOMPARE(m_page->layout(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY(m_page->window(i)->isVisible());
    // Full screen: the grid becomes a window of its own; Escape brings it back.
    m_page->FullScreen();
    QVERIFY(m_page->isGridFullScreen());
    QVERIFY(m_page->grid()->isWindow());
    QVERIFY(!m_page->isAncestorOf(m_page->grid()));
    QVERIFY(!m_page->isVisible());
    // The menu text is brought up to date by prepareMenu(), so it is called before each reading:
    // #1147 in full screen, #1148 otherwise.
    m_page->window(0)->prepareMenu();
    QCOMPARE(m_page->window(0)->fullScreenAction()->text(), QStringLiteral("#1147"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the grid, so the test does not depend on keyboard focus, and handled before
    // the call returns.
    QCoreApplication::sendEvent(m_page->grid(), &escape);
    QVERIFY(!m_page->isGridFullScreen());
    QVERIFY(m_page->isAncestorOf(m_page->grid()));
    QVERIFY(m_page->isVisible());
    m_page->window(0)->prepareMenu();
    QCOMPARE(m_page->window(0)->fullScreenAction()->text(), QStringLiteral("#1148"));
    // Unchecking synchronous enables all six buttons even while stopped.
    m_page->synchronousBox()->setChecked(true);
    QVERIFY(!m_page->controlButton(Widget_Playback::PauseBtn)->isEnabled());
    m_page->synchronousBox()->setChecked(false);
    QVERIFY(m_page->controlButton(Widget_Playback::PauseBtn)->isEnabled());
    QVERIFY(m_page->controlButton(Widget_Playback::SoundBtn)->isEnabled());
}

REGISTRY_TEST_MAIN(tst_PlaybackSync)
#include "tst_playbacksync.moc"
