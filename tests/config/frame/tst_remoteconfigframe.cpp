/*
 * Opens the remote configuration dialog on simulated devices and checks what its frame shows,
 * sends and remembers when an operator picks pages, edits, saves, runs remote tests, closes or
 * loses the device. The devices log in once, before the first test, and are shared by all of them,
 * so a test that takes one down has to bring it up again. Scripted pages stand in for the real
 * ones, and the fleet's journal tells which calls reached a device. Faults, journal, toasts and
 * page log start empty for each test, and the dialog is destroyed after it. Expected texts read
 * "t" and the text's number, as in "t613".
 */
#include "ConfigTestEnv.h"
#include "Dialog_TitleBar.h"
#include "LanguageTable.h"
#include "ListTreeWidget.h"
#include "Model_ServiceLocator.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteSetWidget.h"

#include <QStackedWidget>
#include <QtEndian>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace ConfigTestEnv;

namespace {

// These names are the keys of both the fleet and m_devices, and a dropped session's status text
// begins with one, so the tests use the constants in their expected strings too.
const QString kFrameDvr = QStringLiteral("Frame DVR");
const QString kDvr6 = QStringLiteral("Frame DVR type 6");
const QString kFrameHybrid = QStringLiteral("Frame Hybrid");
const QString kFrameNvr = QStringLiteral("Frame NVR");
const QString kLocked = QStringLiteral("Frame DVR locked");

// Changes the description in place, so it has to run before the device is added to the fleet.
void plainRecorder(KVSimDevice &d)
{
    // No ability bytes beyond the configuration right: the menu's default recorder.
    d.info.flags228 = d.info.flags229 = d.info.flags230 = 0;
    d.info.networkFlags = 0;
    // The byte is reached by its offset in the structure, so a change to the layout of info would
    // make this clear another field without any compile error.
    reinterpret_cast<quint8 *>(&d.info)[286] = 0;
}

} // namespace

// The remote configuration dialog and frame over the simulated fleet, with scripted pages
// registered for every catalogue index.
class tst_RemoteConfigFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recorderMenuAndFirstPage_data();
    void recorderMenuAndFirstPage();
    void hybridStartsOnIpCameraPage();
    void nvrPageNeedsAConnectedChannelWithTheAbility();
    void saveOutcomes_data();
    void saveOutcomes();
    void failedSaveSaysWhy_data();
    void failedSaveSaysWhy();
    void saveAllInCatalogueOrder();
    void saveRefusedWithoutConfigurationRight();
    void kitEditMarksItsPage();
    void closeStopsPreviewsThenTests();
    void testOutcomesInStatusLine();
    void droppedDeviceEndsTheDialogsWork_data();
    void droppedDeviceEndsTheDialogsWork();
    void resultWaitsForItsPage_data();
    void resultWaitsForItsPage();
    void openerOneAtATimeAndMissingInformation();

private:
    // The dialog stays owned by m_dialog; callers must not delete the pointer they get.
    RemoteConfigDialogBase *openDialog(const QString &device);
    FakePage *fake(RemoteSetWidget *frame, int index) const;
    FakePage *createPage(RemoteSetWidget *frame, int index);

    // Has to outlive every dialog, since the service locator also holds its bare address until
    // cleanupTestCase().
    std::unique_ptr<RemoteConfigPages> m_pages;
    QStringList m_toasts;
    QMap<QString, KVDevice *> m_devices;
    // Page index to parameter id, read at the moment a page is created. A test fills it before it
    // opens the page; an index left out gives that page id 0.
    QMap<int, quint32> m_paramIds;
    // Every scripted page gets the address of this list, so it must live longer than the pages.
    QStringList m_log;
    // Declared last and so destroyed first: the dialog and its pages go while m_log and m_pages
    // still exist.
    std::unique_ptr<RemoteConfigDialogBase> m_dialog;
};

// Builds the page catalogue, then the fleet, then logs in. The adapter is released before the
// device list is replaced and started again only when the new fleet is complete.
void tst_RemoteConfigFrame::initTestCase()
{
    QVERIFY(freshDatabase());
    setEdition(QStringLiteral("tarvelon"));
    m_pages.reset(new RemoteConfigPages);
    Model_ServiceLocator::setRemoteConfigPages(m_pages.get());
    connect(m_pages.get(), &RemoteConfigPages::toastShown, this,
            [this](const QString &text) { m_toasts << text; });
    for (int k = 0; k < RemoteConfig::PageCount; ++k) {
        // The lambda runs when the frame first needs the page, not here, which is why it can take
        // the parameter id from the test that is running then.
        m_pages->registerPage(k, [this](const PageContext &c) {
            auto *page = new FakePage(c.frame, c.index, &m_log);
            page->paramId = m_paramIds.value(c.index);
            // Only these four pages get test buttons. Tests find a button by its kind in the
            // page's buttons, so a kind must be listed here before a test may click it.
            if (c.index == 10)
                page->runTests({RemoteTestKind::Email});
            else if (c.index == 12)
                page->runTests({RemoteTestKind::DdnsTest, RemoteTestKind::DdnsGetId});
            else if (c.index == 14)
                page->runTests({RemoteTestKind::Ftp});
            else if (c.index == 19)
                page->runTests({RemoteTestKind::CloudActivate, RemoteTestKind::CloudEmail});
            return page;
        });
    }

    KVSimFleet *fleet = KVSimFleet::instance();
    QKVAdapterRelease();
    fleet->clearDevices();
    KVSimDevice dvr = fleetDevice(KVSimDevice::Dvr4, kFrameDvr, 7301);
    plainRecorder(dvr);
    KVSimDevice dvr6 = fleetDevice(KVSimDevice::Dvr4, kDvr6, 7302);
    plainRecorder(dvr6);
    setDeviceType(dvr6, 6);
    KVSimDevice hybrid = fleetDevice(KVSimDevice::Hybrid, kFrameHybrid, 7303);
    KVSimDevice nvr = fleetDevice(KVSimDevice::Nvr32, kFrameNvr, 7304);
    // Clears bit 6 and keeps the rest, so an ability of 0xFF becomes 0xBF. It is done on every
    // channel because one channel with the bit would be enough to let page 2 open.
    for (KVChannelStatus &s : nvr.channels)
        s.ability &= ~(1u << 6);
    KVSimDevice locked = fleetDevice(KVSimDevice::Dvr4, kLocked, 7305);
    plainRecorder(locked);
    // Takes away the configuration right alone: bit 0 of the first ability byte goes, and 0x03
    // would become 0x02. saveRefusedWithoutConfigurationRight() depends on it.
    locked.info.ability[0] &= ~0x01;
    // The braces copy the descriptions, so changes made to the local variables after this loop
    // would not reach the fleet.
    for (const KVSimDevice &d : {dvr, dvr6, hybrid, nvr, locked})
        fleet->addDevice(d);
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    QKVAdapterInit();
    for (const QString &name : {kFrameDvr, kDvr6, kFrameHybrid, kFrameNvr, kLocked}) {
        KVDevice *device = loginDevice(fleet->device(name));
        QVERIFY2(device, qPrintable(name));
        m_devices.insert(name, device);
    }
    // The channel status comes some time after the login. The page check of the NVR looks at
    // connected channels, so its test needs the status to be there already.
    QTRY_VERIFY(m_devices.value(kFrameNvr)->hasChannelStatus());
}

// The adapter is released first, so it is down before the device objects it served are deleted.
// The locator's pointer is cleared before m_pages is freed, or it would dangle in between.
void tst_RemoteConfigFrame::cleanupTestCase()
{
    QKVAdapterRelease();
    qDeleteAll(m_devices);
    Model_ServiceLocator::setRemoteConfigPages(nullptr);
    m_pages.reset();
    SqlConnection::closeThreadConnection();
}

// An injected fault or a scripted test answer would otherwise carry over to the next test. The
// empty journal also lets a test compare call counts with absolute numbers, such as one GetDevInfo
// for one opened dialog.
void tst_RemoteConfigFrame::init()
{
    KVSimFleet::instance()->clearFaults();
    KVSimFleet::instance()->clearTestScripts();
    KVSimFleet::instance()->clearJournal();
    m_paramIds.clear();
    m_log.clear();
    m_toasts.clear();
}

// Qt Test calls this after a failed check as well, so a test that stops half way leaves no dialog
// open for the next one.
void tst_RemoteConfigFrame::cleanup()
{
    m_dialog.reset();
}

// Shows the dialog without a nested event loop, so the test goes on at once. The name must be one
// logged in by initTestCase(), as an unknown one yields a null device.
RemoteConfigDialogBase *tst_RemoteConfigFrame::openDialog(const QString &device)
{
    m_dialog.reset(new RemoteConfigDialogBase(m_devices.value(device)));
    m_dialog->show();
    return m_dialog.get();
}

// Null when the page has not been created yet, which lets a test tell a page that was never opened
// from one that was.
FakePage *tst_RemoteConfigFrame::fake(RemoteSetWidget *frame, int index) const
{
    return dynamic_cast<FakePage *>(frame->page(index));
}

// Goes through the button as an operator would, so the frame may refuse and the result may be
// null. On success the page is also the shown one, which matters to tests that create several
// pages in a row.
FakePage *tst_RemoteConfigFrame::createPage(RemoteSetWidget *frame, int index)
{
    frame->pageButton(index)->click();
    return fake(frame, index);
}

void tst_RemoteConfigFrame::recorderMenuAndFirstPage_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("type 0") << kFrameDvr;
    QTest::newRow("type 6") << kDvr6;
}

// Both rows expect device type 0 and the same menu, so a recorder of type 6 has to be treated
// exactly like one of type 0.
void tst_RemoteConfigFrame::recorderMenuAndFirstPage()
{
    QFETCH(QString, device);
    RemoteConfigDialogBase *dialog = openDialog(device);
    RemoteSetWidget *frame = dialog->frame();
    QCOMPARE(dialog->titleBar()->title(), QStringLiteral("t611"));
    QCOMPARE(frame->objectName(), QStringLiteral("remotesetWidget"));
    QCOMPARE(frame->size(), QSize(866, 630));
    QCOMPARE(frame->deviceType(), 0);
    QCOMPARE(callCount(QStringLiteral("GetDevInfo")), 1);
    // With the total above also being 1, the single query is proved to be the one of this size.
    QCOMPARE(callCount(QStringLiteral("GetDevInfo"), QStringLiteral("size 424")), 1);

    FakePage *live = fake(frame, 0);
    QVERIFY(live);
    // Opening the dialog must query the first page once. The count is compared again further down,
    // after the button is pressed a second time.
    QCOMPARE(live->queries, 1);
    QCOMPARE(live->inits, 1);
    QCOMPARE(frame->pageStack()->currentWidget(), static_cast<QWidget *>(live));
    QCOMPARE(frame->statusText(), QStringLiteral("t648 t615 t649"));

    QList<int> listed;
    for (int k = 0; k < RemoteConfig::PageCount; ++k) {
        if (frame->isButtonListed(k))
            listed << k;
    }
    QCOMPARE(listed, (QList<int>{0, 2, 3, 4, 5, 6, 8, 10, 11, 12, 15, 16, 17, 18, 22, 23, 24,
                                 26, 27, 28, 29}));
    const QVector<int> network = frame->sectionButtons(3);
    // Checks position, not number: if 6 stands third in the section, 8 has to stand fourth.
    QCOMPARE(network.indexOf(8), network.indexOf(6) + 1);
    // The alarm panel keeps the room of the hidden alarm-kit button.
    QCOMPARE(frame->listTree()->panel(4)->height(), 30 * int(frame->sectionButtons(4).size()));
    // 43 belongs to the section although the list of shown buttons above lacks it, so the panel
    // height, 30 for each button of the section, counts it.
    QVERIFY(frame->sectionButtons(4).contains(43));
    QVERIFY(!frame->listTree()->isSectionVisible(2));
    // Nothing has been edited, so there is nothing to save.
    QVERIFY(!frame->saveButton()->isEnabled());

    // Pressing the shown page's button again re-activates it: no query, status cleared.
    frame->pageButton(0)->click();
    QCOMPARE(live->queries, 1);
    QCOMPARE(frame->statusText(), QString());
}

// The first page depends on the device: here index 1 is created and queried, and page 0 must not
// have been created on the way.
void tst_RemoteConfigFrame::hybridStartsOnIpCameraPage()
{
    RemoteSetWidget *frame = openDialog(kFrameHybrid)->frame();
    QVERIFY(!frame->page(0));
    FakePage *cameras = fake(frame, 1);
    QVERIFY(cameras);
    QCOMPARE(cameras->queries, 1);
    QCOMPARE(frame->shownIndex(), 1);
    QVERIFY(frame->listTree()->isSectionVisible(2));
    QCOMPARE(frame->sectionButtons(2), (QVector<int>{49, 50}));
    QVERIFY(frame->isButtonListed(49) && frame->isButtonListed(50));
    // The IP-camera page offers no Save of its own.
    QVERIFY(frame->saveContainer()->isHidden());
}

// Page 2 needs bit 6, which initTestCase() cleared on every channel. The refusal has to come
// before any page is made or any call is sent.
void tst_RemoteConfigFrame::nvrPageNeedsAConnectedChannelWithTheAbility()
{
    RemoteSetWidget *frame = openDialog(kFrameNvr)->frame();
    QCOMPARE(frame->deviceType(), 3);
    // Opening the dialog makes calls of its own; without this the zero counts below could not
    // hold.
    KVSimFleet::instance()->clearJournal();
    frame->pageButton(2)->click();
    QCOMPARE(m_toasts, QStringList{QStringLiteral("t1751 t1752")});
    QVERIFY(!frame->page(2));
    // The click itself would check the button, so a refused page must also have its button
    // unchecked again.
    QVERIFY(!frame->pageButton(2)->isChecked());
    for (const char *op : {"GetDevInfo", "QueryParam", "QueryParamEx", "SetParam"})
        QCOMPARE(callCount(QString::fromLatin1(op)), 0);
    // A page whose ability some connected channel has is created as usual.
    QVERIFY(createPage(frame, 5));
}

// The answer is what the page returns from its save: 0 for success, a positive code for a failure,
// -1 when the page has already told the operator and the frame adds no text.
void tst_RemoteConfigFrame::saveOutcomes_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("saveEnabled");
    QTest::newRow("saved") << 0 << QStringLiteral("t613 t1000 t651,t652") << false;
    QTest::newRow("failed") << 7 << QStringLiteral("t613 t650") << true;
    QTest::newRow("page reported itself") << -1 << QString() << false;
}

// Types one key, saves once and compares the frame with the row. A failed save keeps both buttons
// on for another try; with -1 the buttons go off but the page still counts as modified.
void tst_RemoteConfigFrame::saveOutcomes()
{
    QFETCH(int, answer);
    QFETCH(QString, status);
    QFETCH(bool, saveEnabled);
    RemoteSetWidget *frame = openDialog(kFrameDvr)->frame();
    FakePage *live = fake(frame, 0);
    live->setResult = answer;
    frame->pageButton(0)->click(); // clears the status line
    QTest::keyClick(live->edit, Qt::Key_A);
    // The edit reaches the frame through the event loop, so the button has to be waited for.
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    QVERIFY(RemoteConfig::pageModified(0));
    frame->saveButton()->click();
    QCOMPARE(live->sets, 1);
    // Compared straight after the click, because after a successful save this text is soon
    // replaced by the one waited for below.
    QCOMPARE(frame->statusText(), status);
    QCOMPARE(frame->saveButton()->isEnabled(), saveEnabled);
    QCOMPARE(frame->saveAllButton()->isEnabled(), saveEnabled);
    if (answer == 0) {
        QTRY_COMPARE(frame->statusText(), QStringLiteral("t613 t649"));
        QVERIFY(!RemoteConfig::pageModified(0));
        QVERIFY(!frame->saveButton()->isEnabled());
    } else {
        QVERIFY(RemoteConfig::pageModified(0));
    }
}

// A failure of -1 is no code of the device: it marks the row that takes the device down. Other
// rows give the code with which SetParam is made to fail.
void tst_RemoteConfigFrame::failedSaveSaysWhy_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    // The device away: the reason its session ended, shown a moment before, stays.
    QTest::newRow("device away") << -1 << kFrameDvr + QStringLiteral("t439");
    QTest::newRow("refused") << 7 << QStringLiteral("t5430");
    QTest::newRow("no answer in time") << int(KV_ERR_TIMEOUT) << QStringLiteral("t5428");
    QTest::newRow("not offered") << int(KV_ERR_NOT_SUPPORTED) << QStringLiteral("t5429");
    QTest::newRow("not logged in") << int(KV_ERR_OFFLINE) << QStringLiteral("t945");
}

void tst_RemoteConfigFrame::failedSaveSaysWhy()
{
    QFETCH(int, failure);
    QFETCH(QString, reason);
    // Set before the page is created, since the page takes its parameter id only then. The fault
    // injected below names the same id, 519.
    m_paramIds = {{3, 519}};
    KVSimFleet *fleet = KVSimFleet::instance();
    KVDevice *device = m_devices.value(kFrameDvr);
    RemoteSetWidget *frame = openDialog(kFrameDvr)->frame();
    FakePage *page = createPage(frame, 3);
    QVERIFY(page);
    QTest::keyClick(page->edit, Qt::Key_A);
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    if (failure < 0) {
        fleet->deviceDown(kFrameDvr, 103);
        // The save must come after the session's end has been shown, because its message has to
        // repeat that reason.
        QTRY_COMPARE(frame->statusText(), reason);
    } else {
        // Limited to one operation, device and parameter, so nothing else the dialog does can fail
        // with it.
        fleet->failOperation(QStringLiteral("SetParam"), failure, kFrameDvr, 519);
    }
    // Calls the slot directly, so the outcome does not depend on whether the button is enabled at
    // this moment.
    frame->paramSetSlot();
    // The reason follows the usual failure text: code 7 gives "t613 t650 t5430".
    QCOMPARE(frame->statusText(), QStringLiteral("t613 t650 ") + reason);
    QVERIFY(RemoteConfig::pageModified(3));
    if (failure < 0) {
        // Later tests use the same device, so the login has to be complete again before this one
        // ends.
        fleet->deviceUp(kFrameDvr);
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
    }
}

// The pages are created as 15, 6, 3 but must be saved as 3, 6, 15. The middle one fails, which
// shows that a failure neither stops the pages after it nor clears its own mark.
void tst_RemoteConfigFrame::saveAllInCatalogueOrder()
{
    m_paramIds = {{3, 519}, {6, 511}, {15, 516}};
    RemoteSetWidget *frame = openDialog(kFrameDvr)->frame();
    for (int k : {15, 6, 3}) {
        FakePage *page = createPage(frame, k);
        QVERIFY(page);
        QTest::keyClick(page->edit, Qt::Key_A);
        QTRY_VERIFY(RemoteConfig::pageModified(k));
    }
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->failOperation(QStringLiteral("SetParam"), 7, kFrameDvr, 511);
    // From here on the journal holds only what the save of all pages sends.
    fleet->clearJournal();
    QTRY_VERIFY(frame->saveAllButton()->isEnabled());
    frame->saveAllButton()->click();
    QCOMPARE(frame->statusText(), QStringLiteral("t614,t652"));
    QStringList params;
    // Keeps the word after "param ", so an entry with "param 519 header" gives "519".
    for (const KVSimFleet::JournalEntry &e : fleet->calls(QStringLiteral("SetParam")))
        params << e.arguments.section(QStringLiteral("param "), 1).section(QLatin1Char(' '), 0, 0);
    QCOMPARE(params, (QStringList{"519", "511", "516"}));
    QVERIFY(!RemoteConfig::pageModified(3));
    QVERIFY(RemoteConfig::pageModified(6));
    QVERIFY(!RemoteConfig::pageModified(15));
    // The first text is replaced in the end by the failure text, because one of the three pages
    // was not saved.
    QTRY_COMPARE(frame->statusText(), QStringLiteral("t614 t650"));
    QVERIFY(frame->saveAllButton()->isEnabled());
    // The shown page (3, created last) was saved: Save stays off for it.
    QVERIFY(!frame->saveButton()->isEnabled());
}

// The right is checked when saving, not when editing: the edit is accepted and turns Save on, but
// neither button gets as far as the page or the device. The edit stays marked, so it is not lost.
void tst_RemoteConfigFrame::saveRefusedWithoutConfigurationRight()
{
    RemoteSetWidget *frame = openDialog(kLocked)->frame();
    FakePage *live = fake(frame, 0);
    QTest::keyClick(live->edit, Qt::Key_A);
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    KVSimFleet::instance()->clearJournal();
    frame->saveButton()->click();
    QCOMPARE(frame->statusText(), QStringLiteral("t1482"));
    frame->saveAllButton()->click();
    QCOMPARE(frame->statusText(), QStringLiteral("t1482"));
    QCOMPARE(live->sets, 0);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QVERIFY(RemoteConfig::pageModified(0));
    QVERIFY(frame->saveButton()->isEnabled());
}

// Only the operator's input may mark a page. QLineEdit::setText() emits no textEdited, while a key
// press does, and the test tries both on the same field.
void tst_RemoteConfigFrame::kitEditMarksItsPage()
{
    RemoteSetWidget *frame = openDialog(kFrameDvr)->frame();
    FakePage *network = createPage(frame, 6);
    QVERIFY(network);
    QVERIFY(!frame->saveButton()->isEnabled());
    network->edit->setText(QStringLiteral("prog"));
    // Lets any queued notice arrive first; otherwise the two checks below could pass merely
    // because they came too early.
    QCoreApplication::processEvents();
    QVERIFY(!RemoteConfig::pageModified(6));
    QVERIFY(!frame->saveButton()->isEnabled());
    QTest::keyClick(network->edit, Qt::Key_X);
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    QVERIFY(RemoteConfig::pageModified(6));
    QVERIFY(!RemoteConfig::pageModified(0));
}

// Starts four tests on four pages and a preview on a fifth, then closes with Escape. The preview
// and three tests must be stopped, while the cloud activation goes on without its dialog.
void tst_RemoteConfigFrame::closeStopsPreviewsThenTests()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    for (int id : {301, 403, 323, 321})
        fleet->setTestStartAnswer(id, 3);
    // Results come late: only the cloud activation, which closing leaves running, delivers.
    for (int id : {301, 403, 323})
        fleet->setTestResult(id, resultBlock(0, "late"), 0, 60000);
    // This result has to come after the dialog is gone, yet within the five seconds QTRY_COMPARE
    // waits by default at the end.
    fleet->setTestResult(321, resultBlock(1, "late"), 0, 1500);
    RemoteConfigDialogBase *dialog = openDialog(kFrameDvr);
    RemoteSetWidget *frame = dialog->frame();
    FakePage *mail = createPage(frame, 10);
    mail->buttons.value(int(RemoteTestKind::Email))->click();
    FakePage *ddns = createPage(frame, 12);
    ddns->buttons.value(int(RemoteTestKind::DdnsGetId))->click();
    FakePage *ftp = createPage(frame, 14);
    ftp->buttons.value(int(RemoteTestKind::Ftp))->click();
    frame->initPage(19);
    fake(frame, 19)->buttons.value(int(RemoteTestKind::CloudActivate))->click();
    FakePage *privacy = createPage(frame, 2);
    QVERIFY(privacy->running);
    // Proves that all four were really started, so the three stops below mean that one was left
    // running on purpose.
    QCOMPARE(callCount(QStringLiteral("RemoteTest")), 4);

    // Whatever the pages logged while being opened is dropped, so the list compared below comes
    // from closing alone.
    m_log.clear();
    fleet->clearJournal();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_log, QStringList{QStringLiteral("stop preview 2")});
    QStringList stops;
    for (const KVSimFleet::JournalEntry &e : fleet->calls(QStringLiteral("RemoteTestStop")))
        stops << e.arguments.section(QStringLiteral("test "), 1);
    // The order is checked too: 301, 403 and 323 belong to pages 10, 12 and 14.
    QCOMPARE(stops, (QStringList{"301", "403", "323"}));
    // Closing again (or destroying) stops nothing twice.
    m_dialog.reset();
    // The journal has not been cleared since the close, so a count still at 3 means that
    // destroying the dialog sent no further stop.
    QCOMPARE(callCount(QStringLiteral("RemoteTestStop")), 3);
    // The activation left running reports to a page that is gone: the result is dropped.
    QTRY_COMPARE(callCount(QStringLiteral("RemoteTestResult")), 1);
    // Runs what the late result may have queued, so that a delivery to the destroyed page would
    // show up inside this test.
    QCoreApplication::processEvents();
}

// Covers three courses: a result that comes while its page is shown, a test that fails to start,
// and a result that comes while another page is shown.
void tst_RemoteConfigFrame::testOutcomesInStatusLine()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->setTestStartAnswer(302, 3);
    fleet->setTestResult(302, resultBlock(0, "ok"), 0, 1);
    // Unlike the answer 3 of the others, this one makes the start itself fail, so the page is
    // never disabled and no result is awaited.
    fleet->setTestStartAnswer(301, 801);
    fleet->setTestStartAnswer(323, 3);
    fleet->setTestResult(323, resultBlock(2, "refused"), 0, 1);
    RemoteSetWidget *frame = openDialog(kFrameDvr)->frame();

    FakePage *ddns = createPage(frame, 12);
    ddns->buttons.value(int(RemoteTestKind::DdnsTest))->click();
    QCOMPARE(frame->statusText(), QStringLiteral("t661"));
    // The page is locked for as long as its test runs, which prevents a second start.
    QVERIFY(!ddns->isEnabled());
    QTRY_COMPARE(frame->statusText(), QStringLiteral("t1687"));
    QVERIFY(ddns->isEnabled());

    FakePage *mail = createPage(frame, 10);
    mail->buttons.value(int(RemoteTestKind::Email))->click();
    QCOMPARE(frame->statusText(), QStringLiteral("t659"));
    QVERIFY(mail->isEnabled());
    QVERIFY(!mail->states[int(RemoteTestKind::Email)].resultPending);

    // A result that arrives while another page is shown reaches its page, which is usable
    // again at once, and shows when the page is shown again.
    FakePage *ftp = createPage(frame, 14);
    ftp->buttons.value(int(RemoteTestKind::Ftp))->click();
    frame->pageButton(0)->click();
    QTRY_VERIFY(!ftp->states[int(RemoteTestKind::Ftp)].running);
    QTRY_VERIFY(ftp->isEnabled());
    // The click on page 0 cleared the line, and the result of a page out of sight must not be
    // written over it.
    QCOMPARE(frame->statusText(), QString());
    QVERIFY(!ftp->states[int(RemoteTestKind::Ftp)].resultPending);
    frame->pageButton(14)->click();
    QCOMPARE(frame->statusText(), QStringLiteral("t1756"));
}

// In the second row the device comes back straight after the drop, with no wait in between; the
// work of the old session must end all the same.
void tst_RemoteConfigFrame::droppedDeviceEndsTheDialogsWork_data()
{
    QTest::addColumn<bool>("returns");
    QTest::newRow("device drops") << false;
    QTest::newRow("device returns mid-way") << true;
}

// The device drops while remote tests and a preview run (the cloud activation among them,
// which a close would leave running): everything the dialog ran on the session ends, the
// waiting pages are usable again and the status line says why; back, a test runs again.
void tst_RemoteConfigFrame::droppedDeviceEndsTheDialogsWork()
{
    QFETCH(bool, returns);
    KVSimFleet *fleet = KVSimFleet::instance();
    KVDevice *device = m_devices.value(kFrameDvr);
    for (int id : {302, 323, 321})
        fleet->setTestStartAnswer(id, 3);
    // Far too late to arrive during the test, so a page that becomes usable again can owe it only
    // to the drop.
    for (int id : {302, 323, 321})
        fleet->setTestResult(id, resultBlock(0, "late"), 0, 60000);
    RemoteSetWidget *frame = openDialog(kFrameDvr)->frame();
    FakePage *ddns = createPage(frame, 12);
    ddns->buttons.value(int(RemoteTestKind::DdnsTest))->click();
    QVERIFY(!ddns->isEnabled());
    FakePage *ftp = createPage(frame, 14);
    ftp->buttons.value(int(RemoteTestKind::Ftp))->click();
    frame->initPage(19);
    FakePage *cloud = fake(frame, 19);
    cloud->buttons.value(int(RemoteTestKind::CloudActivate))->click();
    FakePage *privacy = createPage(frame, 2);
    QVERIFY(privacy->running);
    fleet->clearJournal();

    fleet->deviceDown(kFrameDvr, 103);
    if (returns)
        fleet->deviceUp(kFrameDvr);
    // The drop is reported through the event loop; once the preview has ended, the checks below
    // expect the rest to be done as well.
    QTRY_VERIFY(!privacy->running);
    QCOMPARE(frame->statusText(), kFrameDvr + getText(439));
    QStringList stops;
    for (const KVSimFleet::JournalEntry &e : fleet->calls(QStringLiteral("RemoteTestStop")))
        stops << e.arguments.section(QStringLiteral("test "), 1);
    // Sorted because only the set matters here, unlike when closing. 321, the cloud activation,
    // has to be among them this time.
    stops.sort();
    QCOMPARE(stops, (QStringList{"302", "321", "323"}));
    const QList<QPair<FakePage *, RemoteTestKind>> tests = {
        {ddns, RemoteTestKind::DdnsTest},
        {ftp, RemoteTestKind::Ftp},
        {cloud, RemoteTestKind::CloudActivate}};
    for (const auto &[page, kind] : tests) {
        QVERIFY(!page->states[int(kind)].running);
        QVERIFY(!page->states[int(kind)].resultPending);
        QVERIFY(page->isEnabled());
    }

    // In the other row the device is already up. Both rows go on only after the login is complete,
    // as no test could start before.
    if (!returns)
        fleet->deviceUp(kFrameDvr);
    QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
    // Replaces the late result from above, so the repeated test can finish.
    fleet->setTestResult(302, resultBlock(0, "ok"), 0, 1);
    frame->pageButton(12)->click();
    ddns->buttons.value(int(RemoteTestKind::DdnsTest))->click();
    QTRY_COMPARE(frame->statusText(), QStringLiteral("t1687"));
    QVERIFY(ddns->isEnabled());
    // A second drop ends what runs then, as the first did.
    fleet->setTestResult(302, resultBlock(0, "late"), 0, 60000);
    ddns->buttons.value(int(RemoteTestKind::DdnsTest))->click();
    QVERIFY(!ddns->isEnabled());
    fleet->deviceDown(kFrameDvr, 103);
    QTRY_VERIFY(ddns->isEnabled());
    // Brings the shared device back for the tests that follow.
    fleet->deviceUp(kFrameDvr);
    QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
}

// For the e-mail the status is the text from the device's own result block, "sent"; the two DDNS
// rows expect a numbered text instead.
void tst_RemoteConfigFrame::resultWaitsForItsPage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("status");
    QTest::newRow("e-mail") << 10 << int(RemoteTestKind::Email) << QStringLiteral("sent");
    QTest::newRow("DDNS") << 12 << int(RemoteTestKind::DdnsTest) << QStringLiteral("t1687");
    QTest::newRow("DDNS ID") << 12 << int(RemoteTestKind::DdnsGetId) << QStringLiteral("t1774");
}

// Whatever page the operator goes to while a test runs, its result reaches its own page: the
// page is usable again at once and shows the result when it is shown again.
void tst_RemoteConfigFrame::resultWaitsForItsPage()
{
    QFETCH(int, index);
    QFETCH(int, kind);
    QFETCH(QString, status);
    // The fleet's scripts go by the numeric test id and the page's buttons by kind, so the row's
    // kind is translated once here.
    const int testId = remoteTestId(RemoteTestKind(kind));
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->setTestStartAnswer(testId, 3);
    fleet->setTestResult(testId, resultBlock(0, "sent"), 0, 1);
    RemoteSetWidget *frame = openDialog(kFrameDvr)->frame();
    FakePage *page = createPage(frame, index);
    page->buttons.value(kind)->click();
    QVERIFY(!page->isEnabled());
    // Leaves while the test is still running. The click also empties the status line, so the text
    // found after coming back can only be the result.
    frame->pageButton(0)->click();
    QTRY_VERIFY(page->isEnabled());
    QVERIFY(!page->states[kind].resultPending);
    QCOMPARE(frame->statusText(), QString());
    frame->pageButton(index)->click();
    QCOMPARE(frame->statusText(), status);
}

// open() returns only when its dialog is closed, so the checks on the open dialog run from a timer
// that fires inside that call.
void tst_RemoteConfigFrame::openerOneAtATimeAndMissingInformation()
{
    KVDevice *dvr = m_devices.value(kFrameDvr);
    int second = 0;
    bool sawDialog = false;
    QTimer::singleShot(0, this, [&] {
        RemoteConfigDialogBase *open = m_pages->openDialog();
        sawDialog = open && open->isVisible();
        // Asked for while the first dialog is up, it must return -1 at once. As second starts at
        // 0, the later comparison also proves that this line ran.
        second = m_pages->open(dvr, nullptr);
        if (open)
            open->frame()->window()->close();
    });
    m_pages->open(dvr, nullptr);
    QVERIFY(sawDialog);
    QCOMPARE(second, -1);
    QVERIFY(!m_pages->openDialog());

    // A device that never logged in has no information at all: a toast, no dialog.
    KVDevice offline;
    offline.Name = QStringLiteral("never seen");
    KVSimFleet::instance()->clearJournal();
    QCOMPARE(m_pages->open(&offline, nullptr), -1);
    QVERIFY(!m_pages->openDialog());
    // The list holds this toast alone, so the refused second opening above must have shown none.
    QCOMPARE(m_toasts, QStringList{QStringLiteral("t1043")});
}

// The home is prepared before the QApplication and the test object exist, so whatever they read at
// start already comes from it.
int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgframe"));
    QApplication app(argc, argv);
    tst_RemoteConfigFrame tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_remoteconfigframe.moc"
