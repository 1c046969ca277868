// The live grid's cell against the simulated fleet: binding with its log rows (read back from
// the database after the log writer's pass), rights, alarm letters (from the fleet's journal and
// on the painted picture) and the cell swap by drag.
#include "AlarmLetters.h"
#include "DevMsgDistributor.h"
#include "HashLanguage.h"
#include "KVChannelRight.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLogWriter.h"
#include "KVPaneNotices.h"
#include "KVSessionServices.h"
#include "KVSimFleet.h"
#include "KVUser.h"
#include "LogDbFixture.h"
#include "MimeData.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "PreviewVideoRegistry.h"
#include "QKVAdapter.h"

#include <QDrag>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString kCellDvr = QStringLiteral("Cell DVR");
constexpr quint16 kCellPort = 7611;

// The journal entries whose operation is wanted, in journal order. The first two words of the
// arguments are dropped, so arguments "x y slot 3" of RemoveOsdstring come out as "RemoveOsdstring
// slot 3" and the expected texts need not know x and y.
QStringList cellJournal(const QStringList &wanted)
{
    QStringList out;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->journal()) {
        if (wanted.contains(e.operation))
            out << e.operation + QLatin1Char(' ') + e.arguments.section(QLatin1Char(' '), 2);
    }
    return out;
}

// "LogType|Content|GroupID|GroupDeviceID|GroupChannelID" of every operation row, oldest first.
QStringList operationRows()
{
    // Has the log writer finish its pass first, so that rows logged just before the call are in
    // the table when the query reads it. Some tests call this for that effect alone and drop the
    // result.
    KVLogWriter::instance()->wmQuit();
    SqlConnection conn;
    QSqlQuery q(conn.database());
    // A failed query gives one row of text, so a comparison with expected rows fails visibly and
    // the failure can't pass for an empty table.
    if (!q.exec(QStringLiteral("SELECT LogType, Content, GroupID, GroupDeviceID, GroupChannelID"
                               " FROM TOperationLog ORDER BY ID")))
        return {QStringLiteral("query failed")};
    QStringList rows;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < 5; ++i)
            cols << q.value(i).toString();
        rows << cols.join(QLatin1Char('|'));
    }
    return rows;
}

// Sends one mouse event straight to the widget and returns when it has been handled, so a test can
// check the effect on its next line.
void cellMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               bool *accepted = nullptr)
{
    // Built as Qt reports real events: a press has its button both as cause and as held, a move
    // has it held but no cause, a release has it as cause and nothing held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                     : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // Starts out accepted, so false afterwards means that the handler ignored the event.
    e.setAccepted(true);
    QCoreApplication::sendEvent(w, &e);
    if (accepted)
        *accepted = e.isAccepted();
}

// Sees the drag a cell starts instead of running the drag loop.
class WatchedCell : public PreviewVideoFrame
{
public:
    using PreviewVideoFrame::PreviewVideoFrame;

    int drags = 0;
    QStringList formats;
    // Borrowed from the drag's data; null when that data isn't the typed in-process kind.
    PreviewVideo *carried = nullptr;
    QSize pixmapSize;
    QPoint hotSpot;

protected:
    void runDrag(QDrag *drag) override
    {
        ++drags;
        formats = drag->mimeData()->formats();
        const auto *data = dynamic_cast<MimeData<PreviewVideo *> *>(drag->mimeData());
        carried = data ? data->value(QString::fromLatin1(DragFormat)) : nullptr;
        pixmapSize = drag->pixmap().size();
        hotSpot = drag->hotSpot();
        // With no drag loop run, the drag is disposed of here. The deletion is deferred because
        // the caller that passed the pointer is still running.
        drag->deleteLater();
    }
};

// Red letter pixels inside a box of a grabbed cell.
int redPixels(const QImage &image, const QRect &box)
{
    // QRect's right and bottom are the last pixels inside, so both loops include them: a box 30
    // wide and 22 high is 660 pixels. The limits leave room for blended edges: 230/60/60 counts,
    // 255/90/90 does not.
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    }
    return n;
}

} // namespace

// Qt Test runs initTestCase once, init and cleanup around each test and each data row, and
// cleanupTestCase last. The tests share one simulated device, one group with two channels, the log
// database and process-wide singletons, so each has to leave both channels unbound and the super
// user logged in.
class tst_PreviewCell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void bindingMovesTheChannelWithOneRowEach();
    void rightsGuardSnapshotAndRecording();
    void distributorStopsTheCellShowingAChannel();
    void letterBoxes_data();
    void letterBoxes();
    void alarmLettersReachTheDevice();
    void letterShowsOnThePicture();
    void fellsparResizePutsTheLettersAgain();
    void dragStartsOnlyFromAPlayingUnzoomedCell();
    void dropsSwapOnlyCellsOfThisProcess();

private:
    void loginAs(qint64 id, quint8 type);

    LogDbFixture m_db;
    QTemporaryDir m_media;
    std::unique_ptr<KVDevice> m_device;
    std::unique_ptr<KVGroup> m_group;
    // Set in initTestCase with the group's device node as parent and not deleted here; they are
    // for use while m_group lives.
    KVGroupChannel *m_a = nullptr;
    KVGroupChannel *m_b = nullptr;
    QStringList m_toasts;
};

// Makes a new user with just an ID and a type current. The pointer is handed to the locator and
// not deleted here.
void tst_PreviewCell::loginAs(qint64 id, quint8 type)
{
    auto *user = new KVUser;
    user->ID = id;
    user->Type = type;
    Model_ServiceLocator::setCurrentUser(user);
}

void tst_PreviewCell::initTestCase()
{
    QVERIFY(m_db.setUp());
    // Has the same ID, name, group device and number as m_b below, so that a log row for that
    // channel names one the database holds.
    QVERIFY(LogDbFixture::exec("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\","
                               " OrderNum) VALUES (31, 'Yard', 20, 1, 1)"));
    HashLanguage::load();
    QVERIFY(m_media.isValid());
    KVConfig::instance()->m_picturePath.setString(m_media.filePath(QStringLiteral("pictures")));
    loginAs(1, KVUser::SuperUser);
    connect(KVPaneNotices::instance(), &KVPaneNotices::shown, this,
            [this](const QString &text) { m_toasts << text; });

    KVSimFleet *fleet = KVSimFleet::instance();
    // The adapter is down while the device list is replaced and comes up again with the test's one
    // device already in place.
    QKVAdapterRelease();
    fleet->clearDevices();
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, kCellDvr, QStringLiteral("127.0.0.1"),
                                        kCellPort, QStringLiteral("00:1A:7E:00:06:11")));
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();

    m_device = std::make_unique<KVDevice>();
    m_device->ID = 1;
    m_device->Name = kCellDvr;
    m_device->Address = QStringLiteral("127.0.0.1");
    m_device->Port = kCellPort;
    m_device->User = QStringLiteral("admin");
    m_device->Password = QStringLiteral("admin123");
    m_device->ChannelNum = 4;
    m_device->login();
    // The login may finish after login() has returned, so the status is polled with the event loop
    // running until it changes or the wait times out.
    QTRY_COMPARE(m_device->status(), int(KVDevice::LoggedIn));

    m_group = std::make_unique<KVGroup>();
    // The IDs set from here on are the last three columns of the expected operation rows: 10|20|30
    // is Door, 10|20|31 is Yard.
    m_group->ID = 10;
    auto *node = new KVGroupDevice(m_device.get(), 0, m_group.get());
    node->ID = 20;
    m_a = new KVGroupChannel(QStringLiteral("Door"), 0, 20, 0, node);
    m_a->ID = 30;
    m_a->m_device = m_device.get();
    m_b = new KVGroupChannel(QStringLiteral("Yard"), 1, 20, 1, node);
    m_b->ID = 31;
    m_b->m_device = m_device.get();
    node->groupChannels() << m_a << m_b;
}

void tst_PreviewCell::init()
{
    KVSimFleet::instance()->clearJournal();
    // The flags live in the shared configuration and one test sets one without putting it back, so
    // each test starts with them cleared.
    for (unsigned char &flag : KVConfig::instance()->m_editionFlags)
        flag = 0;
    m_toasts.clear();
    // Called for its flush: rows still waiting from the test before reach the table here and go
    // with the delete below, instead of turning up among the next test's rows.
    operationRows();
    QVERIFY(LogDbFixture::exec("DELETE FROM TOperationLog"));
}

// Runs after the test function has returned and its local cells are destroyed, so no pane may be
// left in the registry, where a later test would find it by channel.
void tst_PreviewCell::cleanup()
{
    QCOMPARE(previewVideoCount(), 0);
}

// Goes from the users to the used: first the group, whose nodes and channels point at the device,
// then the device, logged out while the adapter still runs, then the adapter.
void tst_PreviewCell::cleanupTestCase()
{
    m_group.reset();
    m_device->logout(true);
    m_device.reset();
    QKVAdapterRelease();
    Model_ServiceLocator::setCurrentUser(nullptr);
}

void tst_PreviewCell::bindingMovesTheChannelWithOneRowEach()
{
    PreviewVideoFrame first;
    PreviewVideoFrame second;
    second.resize(400, 300);
    QSignalSpy firstStopped(&first, &PreviewVideoFrame::previewStoped);
    QSignalSpy secondStopped(&second, &PreviewVideoFrame::previewStoped);

    // An empty cell asked to stop says nothing.
    first.setChannel(nullptr);
    QCOMPARE(firstStopped.count(), 0);

    first.setChannel(m_a);
    QVERIFY(first.pane()->isPlaying());
    QCOMPARE(findPreviewVideo(m_a), first.pane());
    // The first binding only prepares the scene. Its row is flushed and deleted and its calls are
    // cleared from the journal, so the counts below start with the move.
    operationRows();
    QVERIFY(LogDbFixture::exec("DELETE FROM TOperationLog"));
    KVSimFleet::instance()->clearJournal();

    second.setChannel(m_a);
    // Content 4 is the stop and 3 the start. Moving the channel logs the stop in the old cell
    // before the start in the new one.
    QCOMPARE(operationRows(), QStringList({"3|4|10|20|30", "3|3|10|20|30"}));
    QVERIFY(!first.channel());
    QVERIFY(!first.pane()->channel());
    QCOMPARE(firstStopped.count(), 1);
    QCOMPARE(firstStopped.at(0).at(0).value<PreviewVideoFrame *>(), &first);
    QCOMPARE(second.channel(), m_a);
    QCOMPARE(findPreviewVideo(m_a), second.pane());
    // The pane leaves a border of one pixel on each side: 400 - 2 = 398 and 300 - 2 = 298.
    QCOMPARE(second.pane()->geometry(), QRect(1, 1, 398, 298));
    QCOMPARE(cellJournal({"StopPreview", "StartPreview"}).size(), 2);
    // The second cell was empty before, so it had nothing to report as stopped.
    QCOMPARE(secondStopped.count(), 0);

    // The same channel again: no row, no restart.
    second.setChannel(m_a);
    // The table holds everything since the delete above, so still two rows means that nothing was
    // added.
    QCOMPARE(operationRows().size(), 2);
    QCOMPARE(KVSimFleet::instance()->calls("StartPreview").size(), 1);

    // Another channel replaces it: its stop row first.
    second.setChannel(m_b);
    // Skips the two rows of the move that were checked before.
    QCOMPARE(operationRows().mid(2), QStringList({"3|4|10|20|30", "3|3|10|20|31"}));
    QCOMPARE(secondStopped.count(), 1);
    QCOMPARE(m_a->previewState(), int(KVGroupChannel::Idle));

    second.stop();
    QVERIFY(!second.channel());
    QVERIFY(!findPreviewVideo(m_b));
    QCOMPARE(operationRows().last(), QStringLiteral("3|4|10|20|31"));
    QCOMPARE(secondStopped.count(), 2);
    second.setChannel(nullptr);
    // Emptying a cell that stop() has already emptied gives no second signal.
    QCOMPARE(secondStopped.count(), 2);
}

void tst_PreviewCell::rightsGuardSnapshotAndRecording()
{
    PreviewVideoFrame cell;
    // An empty cell forwards nothing and asks no right.
    cell.capture();
    cell.record();
    QVERIFY(m_toasts.isEmpty());

    cell.setChannel(m_a);
    // The channel was bound as super user and the user changes while it plays, so the refusals
    // below come from the rights at the time of the call, not from those at binding.
    loginAs(2, KVUser::Operator);
    // The database grants an administrator everything on channels added after it: take the
    // snapshot and recording rights away.
    KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
    // A record already loaded for the channel is changed in place; one is added just where there
    // is none, so the lookup can't meet a second, older record for channel 30.
    KVChannelRight *right = rights->findChannelRightById(30);
    if (!right) {
        right = new KVChannelRight(rights);
        right->UserID = 2;
        right->GroupChannelID = 30;
        rights->channelRightList().append(right);
    }
    right->LiveView = true;
    right->Capture = false;
    right->Record = false;

    cell.capture();
    cell.record();
    // One notice for each refused call, and no call for either reaches the fleet.
    QCOMPARE(m_toasts, QStringList({"#1482", "#1482"}));
    QVERIFY(KVSimFleet::instance()->calls("Capture").isEmpty());
    QVERIFY(KVSimFleet::instance()->calls("StartlocalrecordEx").isEmpty());

    right->Capture = true;
    // A snapshot needs a played frame to name its file.
    QTRY_VERIFY(QKVAdapterGetCurPlayedTime(cell.pane()->connectionHandle(),
                                           cell.pane()->playerHandle(), 0, nullptr) != 0);
    cell.capture();
    QCOMPARE(KVSimFleet::instance()->calls("Capture").size(), 1);
    // Still the two notices from before: with the right given, the third snapshot raised none.
    QCOMPARE(m_toasts.count(QStringLiteral("#1482")), 2);

    // The current user is shared by the whole process, so the super user is put back for the tests
    // that follow.
    loginAs(1, KVUser::SuperUser);
    cell.stop();
}

// The device side finds a channel's cell the way the client installs it: the registry's pane
// and that pane's owner.
void tst_PreviewCell::distributorStopsTheCellShowingAChannel()
{
    KVSessionServices::setCellLookup([](KVGroupChannel *channel) -> KVLiveCell * {
        PreviewVideo *pane = findPreviewVideo(channel);
        return pane ? pane->ownerFrame() : nullptr;
    });
    // A failed check returns from the function at once; the guard takes the lookup away on that
    // path too.
    const auto uninstall = qScopeGuard([] { KVSessionServices::reset(); });
    DevMsgDistributor distributor;
    PreviewVideoFrame cell;
    QSignalSpy stopped(&cell, &PreviewVideoFrame::previewStoped);
    cell.setChannel(m_a);
    // The lookup returns the base type, so the cell's address is converted before comparing; a
    // base part need not start at the same address as the whole object.
    QCOMPARE(KVSessionServices::cellShowing(m_a), static_cast<KVLiveCell *>(&cell));
    distributor.closeChannel(m_a);
    QVERIFY(!cell.channel());
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!KVSessionServices::cellShowing(m_a));
    QCOMPARE(operationRows(), QStringList({"3|3|10|20|30", "3|4|10|20|30"}));
}

void tst_PreviewCell::letterBoxes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("width");
    // "left right top bottom size r/g/b letter"
    QTest::addColumn<QString>("expected");
    // At 400 px the seven slots R M I H P A O are 30 wide and centred: the middle one, H, starts
    // at 200 - 15 = 185, and M two slots to its left at 185 - 60 = 125.
    QTest::newRow("R") << 212 << 0 << 400 << "95 125 227 249 22 255/0/0 R";
    QTest::newRow("M on") << 191 << 1 << 400 << "125 155 227 249 22 255/0/0 M";
    QTest::newRow("M state 0") << 191 << 0 << 400 << "125 155 227 249 22 0/255/0 M";
    QTest::newRow("I state 1") << 192 << 1 << 400 << "155 185 227 249 22 255/0/0 I";
    QTest::newRow("I state 2") << 192 << 2 << 400 << "155 185 227 249 22 0/255/0 I";
    QTest::newRow("H") << 213 << 0 << 400 << "185 215 227 249 22 255/0/0 H";
    QTest::newRow("P state 0") << 194 << 0 << 400 << "215 245 227 249 22 255/255/0 P";
    QTest::newRow("P state 1") << 194 << 1 << 400 << "215 245 227 249 22 255/0/0 P";
    QTest::newRow("A state 0") << 195 << 0 << 400 << "245 275 227 249 22 0/0/255 A";
    QTest::newRow("O state 0") << 204 << 0 << 400 << "275 305 227 249 22 0/255/0 O";
    // 210 px: e = 210 / 7 - 2 = 28, g = 105 - 14 = 91.
    QTest::newRow("narrow M") << 191 << 1 << 210 << "35 63 227 249 14 255/0/0 M";
    // One pixel wider than 210 and the fixed sizes are back: 211 / 2 = 105, less 15 is 90, less
    // two slots of 30 is 30.
    QTest::newRow("211 px") << 191 << 1 << 211 << "30 60 227 249 22 255/0/0 M";
    // No letter and an empty box: right and bottom lie one below left and top, as in a null QRect.
    QTest::newRow("unknown code") << 999 << 1 << 400 << "0 -1 0 -1 22 255/0/0 ";
}

void tst_PreviewCell::letterBoxes()
{
    QFETCH(int, code);
    QFETCH(int, state);
    QFETCH(int, width);
    QFETCH(QString, expected);
    // The height is 300 for every row, so top and bottom are 227 and 249 wherever there is a
    // letter.
    const OsdTextRecord r = AlarmLetters::record(code, state, width, 300);
    QCOMPARE(QString::fromLatin1(r.fontName), QStringLiteral("Arial"));
    const QString got = QStringLiteral("%1 %2 %3 %4 %5 %6/%7/%8 %9")
                            .arg(r.left)
                            .arg(r.right)
                            .arg(r.top)
                            .arg(r.bottom)
                            .arg(r.fontSize)
                            .arg(r.red)
                            .arg(r.green)
                            .arg(r.blue)
                            .arg(QString::fromLatin1(r.text));
    QCOMPARE(got, expected);
    // Nothing after the letter.
    QCOMPARE(int(r.text[1]), 0);
}

void tst_PreviewCell::alarmLettersReachTheDevice()
{
    PreviewVideoFrame cell;
    cell.resize(400, 300);
    // Empty: nothing sent.
    cell.setAlarmOsd(191, true, 3, 1);
    QVERIFY(cellJournal({"SetOsdString", "RemoveOsdstring"}).isEmpty());

    cell.setChannel(m_a);
    cell.setAlarmOsd(191, true, 3, 1);
    cell.setAlarmOsd(191, false, 3, 1);
    // Slot 7 lies past the slots 0 to 6 that hold the letters; the call leaves no entry, so the
    // journal shows two for three calls.
    cell.setAlarmOsd(212, true, 7, 1);
    QCOMPARE(cellJournal({"SetOsdString", "RemoveOsdstring"}),
             QStringList({"SetOsdString slot 3 font Arial size 22 rgb 255/0/0"
                          " box (125,227)-(155,249) text M",
                          "RemoveOsdstring slot 3"}));
    // The layout changes between these widths: 210 gives font 14 and a box of 210 / 7 - 2 = 28,
    // 211 gives 22 and 30. The letter is set again after each resize because, with the edition
    // flags clear, resizing alone sends nothing.
    cell.resize(210, 300);
    cell.setAlarmOsd(191, true, 3, 1);
    QCOMPARE(cell.osdRecord(3).fontSize, 14u);
    QCOMPARE(cell.osdRecord(3).right - cell.osdRecord(3).left, 28);
    cell.resize(211, 300);
    cell.setAlarmOsd(191, true, 3, 1);
    QCOMPARE(cell.osdRecord(3).fontSize, 22u);
    QCOMPARE(cell.osdRecord(3).right - cell.osdRecord(3).left, 30);
    cell.stop();
}

void tst_PreviewCell::letterShowsOnThePicture()
{
    PreviewVideoFrame cell;
    cell.resize(400, 300);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    cell.setChannel(m_a);
    const quint32 id = cell.pane()->playerHandle();
    KVSimFleet *fleet = KVSimFleet::instance();
    // Waits for a painted frame, so that the first grab shows the picture and not an empty pane.
    QTRY_VERIFY(fleet->stream(id).painted > 0);
    // The letter box of M in the cell, shifted by the pane's border.
    const QRect box(125 + 1, 227 + 1, 30, 22);
    // The picture may have red of its own in the box, so the letter is judged by the increase.
    const int before = redPixels(cell.grab().toImage(), box);
    cell.setAlarmOsd(191, true, 3, 1);
    const qint64 painted = fleet->stream(id).painted;
    // Waits for two more frames, from 10 to 12 for instance: the first may have been under way
    // when the letter was set.
    QTRY_VERIFY(fleet->stream(id).painted > painted + 1);
    const int after = redPixels(cell.grab().toImage(), box);
    QVERIFY2(after > before + 10, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    cell.stop();
}

void tst_PreviewCell::fellsparResizePutsTheLettersAgain()
{
    PreviewVideoFrame cell;
    cell.resize(400, 300);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    cell.setChannel(m_a);
    cell.setAlarmOsd(191, true, 3, 1);
    cell.setAlarmOsd(195, true, 5, 0);
    KVSimFleet::instance()->clearJournal();
    cell.resize(380, 300);
    // Without the edition flag a resize sends nothing, although two letters are on.
    QVERIFY(cellJournal({"SetOsdString", "RemoveOsdstring"}).isEmpty());

    KVConfig::instance()->m_editionFlags[KVConfig::Fellspar] = 1;
    // At 300 px the middle slot starts at 150 - 15 = 135, which puts M at 135 - 60 = 75 and A at
    // 135 + 60 = 195. Letters that are off are removed explicitly, so one resize makes seven
    // calls, one for each slot.
    cell.resize(300, 300);
    // M (its stored state), I, R, H, P, then A (still on, now with state 0), O.
    QCOMPARE(cellJournal({"SetOsdString", "RemoveOsdstring"}),
             QStringList({"SetOsdString slot 3 font Arial size 22 rgb 255/0/0"
                          " box (75,227)-(105,249) text M",
                          "RemoveOsdstring slot 2", "RemoveOsdstring slot 1",
                          "RemoveOsdstring slot 0", "RemoveOsdstring slot 4",
                          "SetOsdString slot 5 font Arial size 22 rgb 0/0/255"
                          " box (195,227)-(225,249) text A",
                          "RemoveOsdstring slot 6"}));
    cell.stop();
}

void tst_PreviewCell::dragStartsOnlyFromAPlayingUnzoomedCell()
{
    WatchedCell cell;
    cell.resize(200, 150);
    // 50 px from the press point in both directions, well past the start distance, where the short
    // move below is a single pixel.
    const QPoint far(60, 60);
    bool accepted = true;

    // Empty: no drag; the move stays with the cell.
    cellMouse(&cell, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    cellMouse(&cell, QEvent::MouseMove, far, Qt::LeftButton, &accepted);
    QCOMPARE(cell.drags, 0);
    QVERIFY(accepted);

    cell.setChannel(m_a);
    // Other buttons pass to the grid.
    cellMouse(&cell, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, &accepted);
    QVERIFY(!accepted);
    cellMouse(&cell, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, &accepted);
    QVERIFY(accepted);
    // Below the start distance: nothing yet.
    cellMouse(&cell, QEvent::MouseMove, QPoint(11, 10), Qt::LeftButton);
    QCOMPARE(cell.drags, 0);
    cellMouse(&cell, QEvent::MouseMove, far, Qt::LeftButton, &accepted);
    QCOMPARE(cell.drags, 1);
    // The move that started the drag comes back ignored, unlike the moves of the empty and the
    // zoomed cell, which start none.
    QVERIFY(!accepted);
    QCOMPARE(cell.formats, QStringList({"preview-video-drag"}));
    // The drag carries the cell's pane, not the cell; the drop test below finds the cell through
    // the drag's source.
    QCOMPARE(cell.carried, cell.pane());
    QCOMPARE(cell.pixmapSize.height(), 30);
    QCOMPARE(cell.hotSpot, QPoint(20, 13));

    cell.pane()->zoom();
    QVERIFY(cell.pane()->isZoomed());
    cellMouse(&cell, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    cellMouse(&cell, QEvent::MouseMove, far, Qt::LeftButton, &accepted);
    // The counter runs through the whole test, so still 1 means that the zoomed cell started no
    // drag.
    QCOMPARE(cell.drags, 1);
    QVERIFY(accepted);
    cell.stop();
}

void tst_PreviewCell::dropsSwapOnlyCellsOfThisProcess()
{
    PreviewVideoFrame source;
    PreviewVideoFrame target;
    QSignalSpy switched(&target, &PreviewVideoFrame::switchVideoFrame);
    QSignalSpy selfSwitched(&source, &PreviewVideoFrame::switchVideoFrame);
    const QString format = QString::fromLatin1(PreviewVideoFrame::DragFormat);
    MimeData<PreviewVideo *> own;
    own.setValue(format, source.pane());
    // The data is the bare pointer, 8 bytes on a 64-bit system, which means something only inside
    // this process.
    QCOMPARE(own.data(format).size(), int(sizeof(PreviewVideo *)));

    // Dropping a cell on itself counts as handled but swaps nothing: the result is true and no
    // signal follows.
    QVERIFY(source.dropFrom(&own, &source));
    QCOMPARE(selfSwitched.count(), 0);
    QVERIFY(target.dropFrom(&own, &source));
    QCOMPARE(switched.count(), 1);
    // The signal comes from the cell dropped on and names the source first, then the target.
    QCOMPARE(switched.at(0).at(0).value<PreviewVideoFrame *>(), &source);
    QCOMPARE(switched.at(0).at(1).value<PreviewVideoFrame *>(), &target);

    // Bytes naming a pane that is not the source's own, a source that is no cell, plain data
    // with the right bytes, and no format at all: all ignored.
    MimeData<PreviewVideo *> forged;
    forged.setValue(format, target.pane());
    QWidget stranger;
    QMimeData plain;
    plain.setData(format, own.data(format));
    QMimeData none;
    QVERIFY(!target.dropFrom(&forged, &source));
    QVERIFY(!target.dropFrom(&own, &stranger));
    QVERIFY(!target.dropFrom(&own, nullptr));
    QVERIFY(!target.dropFrom(&plain, &source));
    QVERIFY(!target.dropFrom(&none, &source));
    // Still the one signal of the valid drop, so none of the five refused calls gave another.
    QCOMPARE(switched.count(), 1);

    // A drop event outside a drag of this process has no source cell.
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &own, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(switched.count(), 1);
}

// Makes the QApplication that widgets need before any can be created. The moc file is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(tst_PreviewCell)
#include "tst_previewcell.moc"
