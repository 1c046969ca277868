// The pop-up live video against the simulated fleet: what it asks of the adapter (read from
// the fleet's journal), the operation log it leaves, its bar's rights and PTZ commands, and
// the mouse rules of its frame.
#include "DevMsgDistributor.h"
#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLogWriter.h"
#include "KVPreviewVideoForEmap.h"
#include "KVRegistryNotices.h"
#include "KVSimFleet.h"
#include "KVUser.h"
#include "KVVideoControlBar.h"
#include "LanguageTable.h"
#include "ModelTestEnv.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideoFrame.h"
#include "PreviewRgbPanel.h"
#include "PreviewVideo.h"
#include "QKVAdapter.h"
#include "VideoScreen.h"
#include "Widget_MainView_PTZ.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using ModelTestEnv::query;

namespace {

// The simulated recorder and the KVDevice that logs in to it share this name, and editDevice looks
// the recorder up by it.
const QString kDvr = QStringLiteral("Popup DVR");

// Runs a query whose first column is a number. A query that yields no row gives -1, which keeps it
// apart from a real count of zero.
int count(const QString &sql)
{
    QSqlQuery q = query(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

// Makes a fresh user current, with nothing but the ID and type set. IDs 1 and 2 match the TUser
// rows that initTestCase inserts, so log rows written for these users have a user to point at.
void loginAs(qint64 id, quint8 type)
{
    auto *user = new KVUser;
    user->ID = id;
    user->Type = type;
    Model_ServiceLocator::setCurrentUser(user);
}

// Sends one left-button event straight to the widget, and the handlers have run when it returns.
// As Qt reports them, a move carries no changed button but has the left one held, and a release
// names the left button with none held any more.
void popupMouse(QWidget *w, QEvent::Type type, QPoint pos)
{
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// Qt Test runs the slots in the order declared, with init before each test. The login, both
// devices, the channels made so far and the log table last for the whole run, while journal,
// faults, toasts and current user start afresh, so a test must not count on an empty log.
class tst_EmapPopup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void offlineChannelStaysBlackAndLogsNothing();
    void onlineChannelPlaysAndStopsOnce();
    void barShowsThreeButtonsByRights();
    void ptzCommands();
    void ptzPanelChecks();
    void colourPanelReadsAndWrites();
    void clickWithoutMovementResetsTheMagnifier();
    void panelsOpenBesideTheFrame_data();
    void panelsOpenBesideTheFrame();

private:
    // Finds the node's channel by number or makes it on first use. Later tests get the same object
    // back, with whatever an earlier test set on it.
    KVGroupChannel *channel(KVGroupDevice *node, int no);
    int stoppedLogRows();

    std::unique_ptr<DevMsgDistributor> m_distributor;
    KVGroup *m_group = nullptr;
    KVDevice *m_online = nullptr;
    KVGroupDevice *m_onlineNode = nullptr;
    KVDevice *m_offline = nullptr;
    KVGroupDevice *m_offlineNode = nullptr;
    // Texts of the notices shown since init last cleared the list, gathered by the connection made
    // in initTestCase.
    QStringList m_toasts;
    QTemporaryDir m_media;
};

KVGroupChannel *tst_EmapPopup::channel(KVGroupDevice *node, int no)
{
    for (KVGroupChannel *c : node->groupChannels()) {
        if (c->NO == no)
            return c;
    }
    // The visible name counts from one while the number counts from zero: number 2 is named CH3.
    auto *c = new KVGroupChannel(QStringLiteral("CH%1").arg(no + 1), quint16(no), node->ID,
                                 quint16(no), node);
    // Must stay the same formula as the TGroupChannel rows in initTestCase: channel 2 of node 1 is
    // 102 in both places.
    c->ID = node->ID * 100 + no;
    c->m_device = node->device();
    c->StreamType = 1;
    // Without this the search above would miss the channel next time and a second object would
    // stand for the same row.
    node->groupChannels().append(c);
    return c;
}

// Counts the rows a closed live view leaves. Rows pile up over the run, so callers take the count
// beforehand and compare the difference.
int tst_EmapPopup::stoppedLogRows()
{
    KVLogWriter::instance()->wmQuit(); // writes what is queued
    return count("SELECT COUNT(*) FROM TOperationLog WHERE LogType = 3 AND Content = '4'");
}

void tst_EmapPopup::initTestCase()
{
    QVERIFY(ModelTestEnv::freshDatabase());
    QVERIFY(m_media.isValid());
    // Pictures and recordings are pointed into the temporary directory, which goes away with the
    // test object.
    KVConfig::instance()->m_picturePath.setString(m_media.filePath(QStringLiteral("pictures")));
    KVConfig::instance()->m_videoPath.setString(m_media.filePath(QStringLiteral("video")));
    // Rows the log's keys point at: the users, a group, its two devices and their channels.
    bool ok = true;
    // Parents come before the rows that refer to them: user 1 before the operator whose
    // ParentUserID is 1, the group before its two devices.
    for (const char *sql :
         {"INSERT INTO TUser (ID, Name, Type) VALUES (1, 'admin', 0)",
          "INSERT INTO TUser (ID, Name, Type, ParentUserID) VALUES (2, 'op', 2, 1)",
          "INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'Hall', 0)",
          "INSERT INTO TGroupDevice (ID, Name, GroupID, OrderNum) VALUES (1, 'On', 1, 0)",
          "INSERT INTO TGroupDevice (ID, Name, GroupID, OrderNum) VALUES (2, 'Off', 1, 1)"}) {
        query(QString::fromLatin1(sql), {}, &ok);
        QVERIFY(ok);
    }
    // Gives IDs 100 to 103 for the first device and 200 to 203 for the second.
    for (int gd : {1, 2}) {
        for (int no = 0; no < 4; ++no) {
            query("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\", OrderNum) "
                  "VALUES (?, 'CH', ?, ?, ?)",
                  {gd * 100 + no, gd, no, no}, &ok);
            QVERIFY(ok);
        }
    }
    loginAs(1, KVUser::SuperUser);
    connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown, this,
            [this](const QString &text) { m_toasts << text; });
    m_distributor = std::make_unique<DevMsgDistributor>();

    KVSimFleet *fleet = KVSimFleet::instance();
    // The fleet is rebuilt while the adapter is released. Devices, controls and delays are set
    // before QKVAdapterInit starts it again.
    QKVAdapterRelease();
    fleet->clearDevices();
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, kDvr, QStringLiteral("127.0.0.1"),
                                        7611, QStringLiteral("00:1A:7E:00:06:11")));
    // Channel 3 is the one the recorder grants no PTZ on.
    fleet->editDevice(kDvr, [](KVSimDevice &d) { d.info.ability[16] &= quint8(~0x08); });
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    QKVAdapterInit();

    m_online = new KVDevice;
    m_online->ID = 1;
    m_online->Name = kDvr;
    // Address and port have to match those given to the simulated recorder above, or the login
    // below does not reach it.
    m_online->Address = QStringLiteral("127.0.0.1");
    m_online->Port = 7611;
    m_online->User = QStringLiteral("admin");
    m_online->Password = QStringLiteral("admin123");
    m_online->ChannelNum = 4;
    m_group = new KVGroup(this);
    m_group->ID = 1;
    m_onlineNode = new KVGroupDevice(m_online, 0, m_group);
    m_onlineNode->ID = 1;
    m_online->login();
    // The login finishes later, so this keeps the event loop turning until the status changes or
    // the wait runs out. The tests on m_onlineNode need this login.
    QTRY_COMPARE(m_online->status(), int(KVDevice::LoggedIn));

    // Never logged in: nothing answers on its port.
    m_offline = new KVDevice;
    m_offline->ID = 2;
    m_offline->Name = QStringLiteral("Nobody");
    m_offline->ChannelNum = 4;
    m_offlineNode = new KVGroupDevice(m_offline, 1, m_group);
    m_offlineNode->ID = 2;
}

void tst_EmapPopup::init()
{
    KVSimFleet::instance()->clearJournal();
    KVSimFleet::instance()->clearFaults();
    m_toasts.clear();
    // Some tests switch to the operator, so full rights are restored here for the next one.
    loginAs(1, KVUser::SuperUser);
}

void tst_EmapPopup::cleanupTestCase()
{
    // The nodes were built on the two devices, so they go first. Deleting the group by hand also
    // takes it off this object's child list, so it is not deleted a second time later.
    delete m_group; // with its group devices and their channels
    delete m_online;
    delete m_offline;
    m_distributor.reset();
    QKVAdapterRelease();
}

void tst_EmapPopup::offlineChannelStaysBlackAndLogsNothing()
{
    const int before = stoppedLogRows();
    {
        // The inner block destroys the popup before the last two checks, so they cover both
        // closeVideo and the destructor.
        KVPreviewVideoForEmap popup(channel(m_offlineNode, 2));
        QVERIFY(!popup.pane()->isPlaying());
        QVERIFY(KVSimFleet::instance()->calls("StartPreview").isEmpty());
        popup.closeVideo();
        QVERIFY(!popup.pane() && !popup.bar());
    }
    QVERIFY(KVSimFleet::instance()->calls("StopPreview").isEmpty());
    QCOMPARE(stoppedLogRows(), before);
}

void tst_EmapPopup::onlineChannelPlaysAndStopsOnce()
{
    const int before = stoppedLogRows();
    KVGroupChannel *ch = channel(m_onlineNode, 2);
    // The channel object is shared between tests, so the stream the journal must show is set here
    // explicitly.
    ch->StreamType = 1;
    // Made on the heap so that the test decides when the destructor runs, apart from closeVideo.
    auto *popup = new KVPreviewVideoForEmap(ch);
    QCOMPARE(popup->size(), QSize(400, 300));
    QCOMPARE(popup->objectName(), QStringLiteral("KVPreviewVideoForEmap"));
    const QList<KVSimFleet::JournalEntry> starts = KVSimFleet::instance()->calls("StartPreview");
    // The constructor alone starts the stream: the popup has not been shown yet.
    QCOMPARE(starts.size(), 1);
    QVERIFY2(starts.first().arguments.contains("channel 2 stream 1"),
             qPrintable(starts.first().arguments));
    QVERIFY(popup->pane()->isPlaying());
    QVERIFY(!popup->bar()->isVisible());
    // The bar lies along the bottom edge at full width: 300 high less 30 for the bar puts its top
    // at 270.
    QCOMPARE(popup->bar()->geometry(), QRect(0, 270, 400, 30));

    // Called by name, so closeVideo must remain a slot or otherwise invokable.
    QMetaObject::invokeMethod(popup, "closeVideo", Qt::DirectConnection);
    QCOMPARE(KVSimFleet::instance()->calls("StopPreview").size(), 1);
    QVERIFY(popup->isClosed());
    delete popup; // a closed frame does not stop again
    QCOMPARE(KVSimFleet::instance()->calls("StopPreview").size(), 1);
    QCOMPARE(stoppedLogRows(), before + 1);

    // Deleting an open frame closes it once.
    KVSimFleet::instance()->clearJournal();
    delete new KVPreviewVideoForEmap(ch);
    QCOMPARE(KVSimFleet::instance()->calls("StopPreview").size(), 1);
    QCOMPARE(stoppedLogRows(), before + 2);
}

void tst_EmapPopup::barShowsThreeButtonsByRights()
{
    KVPreviewVideoForEmap popup(channel(m_onlineNode, 1));
    // isVisible is false for a child of a hidden window, so the popup has to be shown before the
    // buttons can be checked.
    popup.show();
    KVVideoControlBar *bar = popup.bar();
    QCOMPARE(bar->objectName(), QStringLiteral("EMappreviewBar"));
    // Six buttons exist, but three of them stay hidden in this popup.
    QCOMPARE(bar->findChildren<QToolButton *>(QStringLiteral("emapPreviewButton")).size(), 6);
    bar->show();
    QVERIFY(bar->captureButton()->isVisible());
    QVERIFY(bar->recordButton()->isVisible());
    QVERIFY(bar->magnifierButton()->isVisible());
    QVERIFY(!bar->ptzButton()->isVisible());
    QVERIFY(!bar->colourButton()->isVisible());
    QVERIFY(!bar->soundButton()->isVisible());
    QVERIFY(bar->captureButton()->isEnabled());
    QVERIFY(bar->recordButton()->isEnabled());
    QCOMPARE(bar->captureButton()->toolTip(), getText(547));

    // An operator without rows on the channel may neither capture nor record.
    loginAs(2, KVUser::Operator);
    // A new popup is made after the change of user, so its bar is built under the operator's
    // rights.
    KVPreviewVideoForEmap limited(channel(m_onlineNode, 1));
    QVERIFY(!limited.bar()->captureButton()->isEnabled());
    QVERIFY(!limited.bar()->recordButton()->isEnabled());
    QVERIFY(!limited.bar()->ptzButton()->isEnabled());
    // Invoking the slots goes past the disabled buttons and shows that each slot checks the right
    // itself: two calls, two notices of text 1482.
    QMetaObject::invokeMethod(limited.bar(), "doStartCapture");
    QMetaObject::invokeMethod(limited.bar(), "doStartOrStopRecord");
    QCOMPARE(m_toasts, QStringList({getText(1482), getText(1482)}));
    QVERIFY(KVSimFleet::instance()->calls("Capture").isEmpty());
    QVERIFY(!limited.pane()->isRecording());
}

void tst_EmapPopup::ptzCommands()
{
    KVPreviewVideoForEmap popup(channel(m_onlineNode, 2));
    Widget_MainView_PTZ *panel = popup.bar()->ptzPanel();
    // The requests are emitted from the panel itself, so what is tested is the bar's translation
    // of them into adapter commands.
    emit panel->ptzNormalCtrlReq(21, 0, 5);
    emit panel->ptzPresetCtrlReq(4, 8);
    emit panel->ptzCruiseCtrlReq(1, 0);
    QStringList sent;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->calls("PTZControl"))
        sent << e.arguments.mid(e.arguments.indexOf("command"));
    // A normal request passes its numbers through: 21, 0, 5. The preset request (4, 8) becomes
    // command 8 with word1 5, one more than the 4 it was given. The cruise request (1, 0) goes out
    // as command 51.
    QCOMPARE(sent, QStringList({"command 21 channel 2 word1 0 word2 5",
                                "command 8 channel 2 word1 5 word2 0",
                                "command 51 channel 2 word1 1 word2 0"}));
    QVERIFY(m_toasts.isEmpty());
    KVSimFleet::instance()->failOperation(QStringLiteral("PTZControl"), 1);
    emit panel->ptzNormalCtrlReq(21, 1, 5);
    QCOMPARE(m_toasts, QStringList({getText(560)}));
}

void tst_EmapPopup::ptzPanelChecks()
{
    // A frame whose pane lost its channel: 561.
    KVPreviewVideoForEmap empty(nullptr);
    QMetaObject::invokeMethod(empty.bar(), "openPtzPanel");
    QCOMPARE(m_toasts, QStringList({getText(561)}));

    // The recorder reports channel 3's PTZ bit clear.
    m_toasts.clear();
    KVGroupChannel *far = channel(m_onlineNode, 3);
    KVPreviewVideoForEmap beyond(far);
    // Confirms that the refusal comes from the device's own ability, since the current user here
    // is the super user.
    QVERIFY(!m_onlineNode->channelAlarmState(KVGroupDevice::PtzControl, far));
    QMetaObject::invokeMethod(beyond.bar(), "openPtzPanel");
    QCOMPARE(m_toasts, QStringList({getText(562)}));
    QVERIFY(!beyond.bar()->ptzDialog()->isVisible());

    m_toasts.clear();
    loginAs(2, KVUser::Operator);
    // Channel 0 has PTZ granted by the recorder, as the last part of this test verifies, so here
    // the refusal comes from the operator's missing right. Both cases give text 562.
    KVPreviewVideoForEmap refused(channel(m_onlineNode, 0));
    QMetaObject::invokeMethod(refused.bar(), "openPtzPanel");
    QCOMPARE(m_toasts, QStringList({getText(562)}));

    // A channel the device grants PTZ on opens the panel (titled 553).
    loginAs(1, KVUser::SuperUser);
    m_toasts.clear();
    KVGroupChannel *ch = channel(m_onlineNode, 0);
    QVERIFY(m_onlineNode->channelAlarmState(KVGroupDevice::PtzControl, ch));
    KVPreviewVideoForEmap granted(ch);
    QMetaObject::invokeMethod(granted.bar(), "openPtzPanel");
    QVERIFY(m_toasts.isEmpty());
    QVERIFY(granted.bar()->ptzDialog()->isVisible());
    QCOMPARE(granted.bar()->ptzDialog()->windowTitle(), getText(553));
}

void tst_EmapPopup::colourPanelReadsAndWrites()
{
    KVPreviewVideoForEmap popup(channel(m_onlineNode, 1));
    PreviewRgbPanel *panel = popup.bar()->colourPanel();
    QCOMPARE(panel->objectName(), QStringLiteral("rgbPanel"));
    QCOMPARE(panel->size(), QSize(230, 170));
    QMetaObject::invokeMethod(popup.bar(), "showRgbPanel");
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->infoText(), getText(555));
    // The notice tells the steps apart: 555 after opening, 557 after a refresh, 559 after a reset.
    emit panel->refreshRgbRequest();
    QCOMPARE(panel->infoText(), getText(557));
    emit panel->resetRgbRequest();
    QCOMPARE(panel->infoText(), getText(559));
    // A write may go out through either call, so the two counts are added together.
    QVERIFY(KVSimFleet::instance()->calls("SetParam").size()
                + KVSimFleet::instance()->calls("SetParamEx").size()
            >= 2);
}

void tst_EmapPopup::clickWithoutMovementResetsTheMagnifier()
{
    KVPreviewVideoForEmap popup(channel(m_onlineNode, 2));
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    PreviewVideo *pane = popup.pane();
    // The mouse events go to the pane's video screen, not to the popup.
    QWidget *screen = pane->videoScreen();
    QMetaObject::invokeMethod(popup.bar(), "doSwitchMagnifierMode");
    QVERIFY(pane->isZoomed());
    // A drag picks a rectangle and leaves the magnifier alone.
    popupMouse(screen, QEvent::MouseButtonPress, QPoint(20, 20));
    popupMouse(screen, QEvent::MouseMove, QPoint(120, 100));
    popupMouse(screen, QEvent::MouseButtonRelease, QPoint(120, 100));
    QVERIFY(pane->isZoomed());
    // The drag from (20, 20) to (120, 100) has left a chosen part of the picture, which the click
    // below must undo.
    QVERIFY(!pane->viewArea().isReset());
    // A click without movement: off and on again, so the whole picture shows once more.
    popupMouse(screen, QEvent::MouseButtonPress, QPoint(50, 50));
    popupMouse(screen, QEvent::MouseButtonRelease, QPoint(50, 50));
    QVERIFY(pane->isZoomed());
    QVERIFY(pane->viewArea().isReset());
    // With the magnifier off a click changes nothing.
    QMetaObject::invokeMethod(popup.bar(), "doSwitchMagnifierMode");
    QVERIFY(!pane->isZoomed());
    popupMouse(screen, QEvent::MouseButtonPress, QPoint(50, 50));
    popupMouse(screen, QEvent::MouseButtonRelease, QPoint(50, 50));
    QVERIFY(!pane->isZoomed());

    // The bar shows while the mouse is over the frame.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // Enter and leave are sent directly, so the result does not hang on where the real pointer is.
    QCoreApplication::sendEvent(&popup, &enter);
    QVERIFY(popup.bar()->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&popup, &leave);
    QVERIFY(!popup.bar()->isVisible());
}

void tst_EmapPopup::panelsOpenBesideTheFrame_data()
{
    QTest::addColumn<int>("frameX");
    QTest::addColumn<int>("windowX");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("screenRight");
    QTest::addColumn<int>("x");

    // Expected x is windowX plus the popup's width of 400: 90 + 400 = 490.
    QTest::newRow("room on the right") << 100 << 90 << 230 << 1920 << 490;
    // The fit goes by frameX: 1290 + 400 + 230 is exactly 1920, which still counts as room, so x
    // is 1280 + 400 = 1680.
    QTest::newRow("exactly fits") << 1290 << 1280 << 230 << 1920 << 1680;
    // Ten pixels further 1300 + 400 + 230 = 1930 passes the edge, so the panel goes to the left of
    // the window: 1290 - 230 = 1060.
    QTest::newRow("near the right edge") << 1300 << 1290 << 230 << 1920 << 1060;
}

void tst_EmapPopup::panelsOpenBesideTheFrame()
{
    QFETCH(int, frameX);
    QFETCH(int, windowX);
    QFETCH(int, width);
    QFETCH(int, screenRight);
    QFETCH(int, x);
    // sideX is static and gets the screen's edge as an argument, so the rows hold on a screen of
    // any size.
    QCOMPARE(KVVideoControlBar::sideX(frameX, windowX, width, screenRight), x);
}

int main(int argc, char **argv)
{
    // The home is prepared before the application object and the test exist, so both start with it
    // in place.
    ModelTestEnv::prepareHome(QStringLiteral("emappopup"));
    QApplication app(argc, argv);
    tst_EmapPopup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emappopup.moc"
