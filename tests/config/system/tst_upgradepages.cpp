#include "AutoUpgrade.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "DevMsgDistributor.h"
#include "Dialog_Base.h"
#include "FirmwareUpdatePage.h"
#include "FtpTestServer.h"
#include "GuardedFileReader.h"
#include "LanguageTable.h"
#include "KVSessionServices.h"
#include "SystemPagesTestEnv.h"
#include "UpgradeListSetup.h"
#include "Widget_Ftp_Upgrade.h"
#include "../../support/PopupChecks.h"

#include <QDialog>
#include <QProgressBar>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>

#include <sys/stat.h>

using namespace ConfigTestEnv;
using namespace SystemPagesTestEnv;

namespace {

const QString kDvrA = QStringLiteral("Upgrade DVR A");
const QString kDvrB = QStringLiteral("Upgrade DVR B");

int ftpStarts(const QString &device = QString())
{
    int n = 0;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->calls(
             QStringLiteral("SimpleCmd"))) {
        n += e.arguments.contains(QStringLiteral("command 0 value 320"))
            && (device.isEmpty() || e.device == device);
    }
    return n;
}

// The device answers the upgrade check with this status from now on, and says so at once.
void announce(const QString &device, quint8 status)
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->editDevice(device, [status](KVSimDevice &d) { d.alarmStatus.upgradeStatus = status; });
    const KVAlarmStatusRecord record = fleet->device(device).alarmStatus;
    fleet->postNotification(device, 610,
                            QByteArray(reinterpret_cast<const char *>(&record), sizeof(record)));
}

QString statusCell(Widget_Ftp_Upgrade *list, int row)
{
    QTableWidgetItem *item = list->table()->item(row, Widget_Ftp_Upgrade::StatusColumn);
    return item ? item->text() : QString();
}

void tick(Widget_Ftp_Upgrade *list, int row, bool on = true)
{
    list->table()->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Firmware upgrade from a file, the FTP upgrade list and the auto-upgrade page, over the
// simulated fleet, with the list plugged into the device sessions as the client does it.
class tst_UpgradePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void firmwareStartAndOutcome();
    void firmwareRefusedStart();
    void firmwareFileTheDeviceCannotTake();
    void firmwareGrownPastLimitSaysWhy();
    void firmwareDestroyedMidUpgrade();
    void firmwareSentIsTheFileLookedAt();
    void connectionCausesEndTheUpgrade_data();
    void connectionCausesEndTheUpgrade();
    void closingDuringUpgradeAsks_data();
    void closingDuringUpgradeAsks();

    void listStartsTickedDevicesOnce();
    void listRowsFollowTheirDevices();
    void upgradeNowWaitsForThePopup();
    void popupWaitsForAModalDialog();
    void listFetchesOverFtp();

    void autoUpgradeRecord();
    void detectAnswers();

private:
    Frame m_frame;
    QMap<QString, KVDevice *> m_devices;
    std::unique_ptr<DevMsgDistributor> m_distributor;
    QTemporaryDir m_dir;
    QString m_firmware;
};

void tst_UpgradePages::initTestCase()
{
    QVERIFY(freshDatabase());
    // The device reads the file it is sent: a real one, in four chunks.
    m_firmware = m_dir.filePath(QStringLiteral("fw.sw"));
    QVERIFY(writeBytes(m_firmware, QByteArray(4000, 'f')));
    setEdition(QStringLiteral("tarvelon"));
    m_frame.setUp();
    m_distributor.reset(new DevMsgDistributor);
    UpgradeListSetup::install();
    KVSimFleet *fleet = KVSimFleet::instance();
    QKVAdapterRelease();
    fleet->clearDevices();
    quint16 port = 7601;
    for (const QString &name : {kDvrA, kDvrB}) {
        KVSimDevice d = fleetDevice(KVSimDevice::Dvr16, name, port++);
        d.info.changePassword = 1; // with 231 bit 6: the device takes part in FTP upgrades
        fleet->addDevice(d);
    }
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    QKVAdapterInit();
    for (const QString &name : {kDvrA, kDvrB}) {
        KVDevice *device = loginDevice(fleet->device(name));
        QVERIFY2(device, qPrintable(name));
        m_devices.insert(name, device);
    }
}

void tst_UpgradePages::cleanupTestCase()
{
    m_frame.tearDown();
    Widget_Ftp_Upgrade::destroy();
    QKVAdapterRelease();
    qDeleteAll(m_devices);
    m_distributor.reset();
    KVSessionServices::reset();
    SqlConnection::closeThreadConnection();
}

void tst_UpgradePages::init()
{
    setEdition(QStringLiteral("tarvelon"));
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearFaults();
    fleet->setUpgradeSteps(4, 60000); // no progress unless a test asks for it
    for (const QString &name : {kDvrA, kDvrB})
        fleet->editDevice(name, [](KVSimDevice &d) { d.alarmStatus.upgradeStatus = 0; });
    fleet->clearJournal();
    m_frame.clear();
}

void tst_UpgradePages::cleanup()
{
    m_frame.dialog.reset();
    Widget_Ftp_Upgrade::destroy();
}

void tst_UpgradePages::firmwareStartAndOutcome()
{
    auto *page = m_frame.open<FirmwareUpdatePage>(m_devices.value(kDvrA),
                                                  FirmwareUpdatePage::CatalogueIndex);
    QVERIFY(page);
    page->startButton()->click();
    QCOMPARE(callCount(QStringLiteral("StartRemoteUpgrade")), 0);
    QVERIFY(!page->stopButton()->isEnabled());
    page->stopButton()->click();
    QCOMPARE(callCount(QStringLiteral("StopRemoteUpgrade")), 0);

    page->setChosenPath(m_firmware);
    page->startButton()->click();
    page->startButton()->click();
    QCOMPARE(callCount(QStringLiteral("StartRemoteUpgrade")), 1);
    QCOMPARE(callCount(QStringLiteral("StartRemoteUpgrade"), QStringLiteral("mode 1")), 1);
    QVERIFY(page->upgradeRunning());
    QVERIFY(page->stopButton()->isEnabled());

    KVSdkEvent progress(KVSdkEvent::RemoteUpgrade, 394, page);
    progress.value = 55;
    QCoreApplication::sendEvent(page, &progress);
    QCOMPARE(page->statusEdit()->text(), QStringLiteral("t124"));
    QVERIFY(page->progressBar()->isVisible());
    QCOMPARE(page->progressBar()->value(), 55);

    KVSdkEvent final(KVSdkEvent::RemoteUpgrade, 392, page);
    QCoreApplication::sendEvent(page, &final);
    QCOMPARE(page->statusEdit()->text(), QStringLiteral("t122"));
    QVERIFY(!page->progressBar()->isVisible());
    QCOMPARE(callCount(QStringLiteral("StopRemoteUpgrade")), 1);
    QVERIFY(!page->upgradeRunning());
    page->startButton()->click();
    QCOMPARE(callCount(QStringLiteral("StartRemoteUpgrade")), 2);

    // Done after its progress: the whole outcome in sight from its start, and nothing to stop.
    QCoreApplication::sendEvent(page, &progress);
    KVSdkEvent done(KVSdkEvent::RemoteUpgrade, 390, page);
    QCoreApplication::sendEvent(page, &done);
    QCOMPARE(page->statusEdit()->text(), QStringLiteral("t120"));
    QVERIFY(!page->stopButton()->isEnabled());
    QCOMPARE(page->statusEdit()->cursorPosition(), 0);
    const QFontMetrics metrics(page->statusEdit()->font());
    QVERIFY2(page->statusEdit()->width()
                 > metrics.horizontalAdvance(QStringLiteral("Upgrade succeeded")) + 12,
             qPrintable(QString::number(page->statusEdit()->width())));
}

void tst_UpgradePages::firmwareRefusedStart()
{
    KVSimFleet::instance()->failOperation(QStringLiteral("StartRemoteUpgrade"), 0, kDvrA);
    auto *page = m_frame.open<FirmwareUpdatePage>(m_devices.value(kDvrA),
                                                  FirmwareUpdatePage::CatalogueIndex);
    QVERIFY(page);
    page->setChosenPath(m_firmware);
    page->startButton()->click();
    QVERIFY(!page->upgradeRunning());
    QVERIFY(!page->progressBar()->isVisible());
    QVERIFY(page->statusEdit()->isVisible());
    QCOMPARE(page->statusEdit()->text(), QStringLiteral("t650"));
    QVERIFY(!page->stopButton()->isEnabled());
}

void tst_UpgradePages::firmwareFileTheDeviceCannotTake()
{
    // An empty file is refused as the device would: no progress, text 650.
    const QString empty = m_dir.filePath(QStringLiteral("empty.sw"));
    QVERIFY(writeBytes(empty, QByteArray()));
    auto *page = m_frame.open<FirmwareUpdatePage>(m_devices.value(kDvrA),
                                                  FirmwareUpdatePage::CatalogueIndex);
    QVERIFY(page);
    page->setChosenPath(empty);
    page->startButton()->click();
    QVERIFY(!page->upgradeRunning());
    QCOMPARE(page->statusEdit()->text(), QStringLiteral("t650"));
    QVERIFY(!page->progressBar()->isVisible());
    QCOMPARE(callCount(QStringLiteral("StartRemoteUpgrade")), 1);
    // A file that is gone, a folder, a FIFO and a sparse file of 4 GB are refused by the page
    // with their reason and never sent: the device would read a giant whole.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.sw"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString giant = m_dir.filePath(QStringLiteral("giant.sw"));
    {
        QFile file(giant);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(4LL << 30));
    }
    for (const QString &path :
         {m_dir.filePath(QStringLiteral("gone.sw")), m_dir.path(), fifo, giant}) {
        page->setChosenPath(path);
        page->startButton()->click();
        QVERIFY2(!page->upgradeRunning(), qPrintable(path));
        QVERIFY2(page->statusEdit()->text().startsWith(QStringLiteral("t5275")),
                 qPrintable(path + QLatin1Char(' ') + page->statusEdit()->text()));
        QVERIFY(!page->progressBar()->isVisible());
    }
    QCOMPARE(callCount(QStringLiteral("StartRemoteUpgrade")), 1);
    QFile::remove(giant);

    // The real file: the bar follows the chunks the device reads, up to the outcome.
    KVSimFleet::instance()->setUpgradeSteps(4, 1);
    page->setChosenPath(m_firmware);
    QSignalSpy bar(page->progressBar(), &QProgressBar::valueChanged);
    page->startButton()->click();
    QVERIFY(page->upgradeRunning());
    QTRY_COMPARE(page->statusEdit()->text(), QStringLiteral("t120"));
    // 1000 of 4000 bytes per chunk; the outcome's stop puts the bar back to 0.
    QList<int> values;
    for (const QList<QVariant> &v : std::as_const(bar))
        values.append(v.at(0).toInt());
    QCOMPARE(values, QList<int>({25, 50, 75, 100, 0}));
}

namespace {
QString g_giant;
// Another program puts a giant under the chosen name once the page has looked at the file.
void putGiantInPlace(const QString &path)
{
    QVERIFY(::rename(QFile::encodeName(g_giant).constData(), QFile::encodeName(path).constData())
            == 0);
}
} // namespace

// The limit holds for what the device is sent: a 3 GiB file put in the chosen file's place after
// the look is never read; the device reads the 4000 bytes that were looked at.
void tst_UpgradePages::firmwareSentIsTheFileLookedAt()
{
    const QString chosen = m_dir.filePath(QStringLiteral("swapped.sw"));
    QVERIFY(writeBytes(chosen, QByteArray(4000, 'f')));
    g_giant = m_dir.filePath(QStringLiteral("giant3.sw"));
    {
        QFile file(g_giant);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(3LL << 30));
    }
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->setUpgradeSteps(4, 1);
    const qint64 before = fleet->upgradeBytesRead();
    auto *page = m_frame.open<FirmwareUpdatePage>(m_devices.value(kDvrA),
                                                  FirmwareUpdatePage::CatalogueIndex);
    QVERIFY(page);
    FirmwareUpdatePage::setAfterLook(&putGiantInPlace);
    page->setChosenPath(chosen);
    page->startButton()->click();
    FirmwareUpdatePage::setAfterLook(nullptr);
    QCOMPARE(QFileInfo(chosen).size(), 3LL << 30);
    QVERIFY(page->upgradeRunning());
    QTRY_COMPARE_WITH_TIMEOUT(page->statusEdit()->text(), QStringLiteral("t120"), 60000);
    QCOMPARE(fleet->upgradeBytesRead() - before, 4000);
    QVERIFY(fleet->upgradeBytesRead() - before <= FirmwareUpdatePage::MaxFirmwareBytes);
    QFile::remove(chosen);
}

namespace {
// The chosen file grows past the limit once the page has looked at it.
void growPastLimit(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite)
            && file.resize(FirmwareUpdatePage::MaxFirmwareBytes + 1));
}
} // namespace

// A file grown past the limit after the look is refused at the start with that reason.
void tst_UpgradePages::firmwareGrownPastLimitSaysWhy()
{
    const QString chosen = m_dir.filePath(QStringLiteral("growing.sw"));
    QVERIFY(writeBytes(chosen, QByteArray(4000, 'f')));
    auto *page = m_frame.open<FirmwareUpdatePage>(m_devices.value(kDvrA),
                                                  FirmwareUpdatePage::CatalogueIndex);
    QVERIFY(page);
    FirmwareUpdatePage::setAfterLook(&growPastLimit);
    page->setChosenPath(chosen);
    page->startButton()->click();
    FirmwareUpdatePage::setAfterLook(nullptr);
    QVERIFY(!page->upgradeRunning());
    // The words of a file over the limit at the look, the limit in them.
    constexpr int kFirmwareRefusedText = 5275;
    QCOMPARE(page->statusEdit()->text(),
             getText(kFirmwareRefusedText)
                 .arg(QDir::toNativeSeparators(chosen),
                      GuardedFileReader::refusalText(GuardedFileReader::Refusal::TooLarge,
                                                     FirmwareUpdatePage::MaxFirmwareBytes)));
    QFile::remove(chosen);
}

void tst_UpgradePages::firmwareDestroyedMidUpgrade()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->setUpgradeSteps(3, 5);
    auto *page = m_frame.open<FirmwareUpdatePage>(m_devices.value(kDvrA),
                                                  FirmwareUpdatePage::CatalogueIndex);
    QVERIFY(page);
    page->setChosenPath(m_firmware);
    page->startButton()->click();
    QVERIFY(page->upgradeRunning());
    m_frame.dialog.reset();
    // The device goes on reporting; a second page's upgrade, started later on the same
    // timing, ends after the first one's events were due.
    page = m_frame.open<FirmwareUpdatePage>(m_devices.value(kDvrB),
                                            FirmwareUpdatePage::CatalogueIndex);
    QVERIFY(page);
    page->setChosenPath(m_firmware);
    page->startButton()->click();
    QTRY_COMPARE(page->statusEdit()->text(), QStringLiteral("t120"));
    QCOMPARE(callCount(QStringLiteral("StopRemoteUpgrade")), 1);
}

void tst_UpgradePages::connectionCausesEndTheUpgrade_data()
{
    QTest::addColumn<int>("cause");
    QTest::newRow("device drops") << 0;
    QTest::newRow("loss told before the upgrade's end") << 1;
    QTest::newRow("device refuses") << 2;
    QTest::newRow("device returns mid-way") << 3;
}

// The device's connection drops under an upgrade from a file: the upgrade ends at once, its
// reason in the page's status and the dialog's status line, and nothing stays "upgrading".
void tst_UpgradePages::connectionCausesEndTheUpgrade()
{
    QFETCH(int, cause);
    enum { Drops, LossToldFirst, Refuses, ReturnsMidWay };
    KVSimFleet *fleet = KVSimFleet::instance();
    KVDevice *device = m_devices.value(kDvrA);
    auto *page = m_frame.open<FirmwareUpdatePage>(device, FirmwareUpdatePage::CatalogueIndex);
    QVERIFY(page);
    page->setChosenPath(m_firmware);
    if (cause == Refuses) {
        fleet->failOperation(QStringLiteral("StartRemoteUpgrade"), 0, kDvrA);
        page->startButton()->click();
        QVERIFY(!page->upgradeRunning());
        QCOMPARE(page->statusEdit()->text(), getText(650));
        QVERIFY(!page->stopButton()->isEnabled());
        return;
    }
    page->startButton()->click();
    QVERIFY(page->upgradeRunning());
    if (cause == LossToldFirst) {
        fleet->postConnectionEvent(kDvrA, 103);
    } else {
        fleet->deviceDown(kDvrA, 103);
        if (cause == ReturnsMidWay)
            fleet->deviceUp(kDvrA);
    }
    QTRY_VERIFY(!page->upgradeRunning());
    const QString reason = kDvrA + getText(439);
    const QString told = getText(5072).arg(reason);
    QCOMPARE(page->statusEdit()->text(), told);
    QVERIFY(!page->progressBar()->isVisible());
    QVERIFY(!page->stopButton()->isEnabled());
    QCOMPARE(m_frame.frame()->statusText(), reason);
    QCOMPARE(callCount(QStringLiteral("StopRemoteUpgrade")), 1);
    // Nothing left that would report as the operator's close: the dialog closes unasked.
    QVERIFY(m_frame.frame()->closingNotice().isEmpty());

    if (cause == LossToldFirst)
        fleet->deviceDown(kDvrA, 103);
    if (cause != ReturnsMidWay)
        fleet->deviceUp(kDvrA);
    QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
    QCoreApplication::processEvents();
    // The device's own failure, should it come late, changes nothing.
    QCOMPARE(page->statusEdit()->text(), told);
    // Back, the upgrade starts again and runs to its outcome.
    fleet->setUpgradeSteps(4, 1);
    page->startButton()->click();
    QVERIFY(page->upgradeRunning());
    QTRY_COMPARE(page->statusEdit()->text(), getText(120));
}

void tst_UpgradePages::closingDuringUpgradeAsks_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Escape") << 0;
    QTest::newRow("close button") << 1;
    QTest::newRow("window manager") << 2;
}

// The operator closes the dialog while an upgrade runs: asked first, told that the device goes
// on with it; No keeps the dialog and its progress, Yes closes it and leaves the upgrade running.
void tst_UpgradePages::closingDuringUpgradeAsks()
{
    QFETCH(int, way);
    auto *page = m_frame.open<FirmwareUpdatePage>(m_devices.value(kDvrA),
                                                  FirmwareUpdatePage::CatalogueIndex);
    QVERIFY(page);
    page->setChosenPath(m_firmware);
    page->startButton()->click();
    QVERIFY(page->upgradeRunning());
    RemoteConfigDialogBase *dialog = m_frame.dialog.get();
    const auto close = [dialog, way] {
        if (way == 0) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (way == 1) {
            dialog->doCloseDialog();
        } else {
            // As the window manager's close button: a spontaneous close event.
            dialog->windowHandle()->close();
        }
    };
    m_frame.answer = -1;
    close();
    QCOMPARE(m_frame.questions.size(), 1);
    QCOMPARE(m_frame.questions.at(0).message, QStringLiteral("t4572"));
    QVERIFY(dialog->isVisible());
    QVERIFY(page->upgradeRunning());

    m_frame.answer = 0;
    close();
    QCOMPARE(m_frame.questions.size(), 2);
    QVERIFY(!dialog->isVisible());
    // The device goes on with it: nothing stopped the upgrade.
    QCOMPARE(callCount(QStringLiteral("StopRemoteUpgrade")), 0);
}

void tst_UpgradePages::listStartsTickedDevicesOnce()
{
    announce(kDvrA, 1);
    announce(kDvrB, 1);
    QTRY_VERIFY(Widget_Ftp_Upgrade::exists());
    Widget_Ftp_Upgrade *list = Widget_Ftp_Upgrade::instance();
    QTRY_COMPARE(list->rowCount(), 2);
    // Announcing again adds nothing.
    announce(kDvrA, 1);
    QTRY_COMPARE(std::count_if(KVSimFleet::instance()->postedEvents().cbegin(),
                               KVSimFleet::instance()->postedEvents().cend(),
                               [](const KVSimFleet::PostedEvent &e) {
                                   return e.type == KVSdkEvent::DeviceNotify && e.code == 610;
                               }),
                 3);
    QCoreApplication::processEvents();
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(statusCell(list, 0), QStringLiteral("t1479"));

    list->startButton()->click();
    QCOMPARE(ftpStarts(), 0);
    tick(list, 0);
    tick(list, 1);
    QVERIFY(list->isChecked(m_devices.value(kDvrB)->ID));
    list->startButton()->click();
    QCOMPARE(ftpStarts(kDvrA), 1);
    QCOMPARE(ftpStarts(kDvrB), 1);
    QVERIFY(list->isStarted(m_devices.value(kDvrA)->ID));
    // These devices have no firmware on offer: their upgrades fail.
    QTRY_COMPARE(statusCell(list, 0), QStringLiteral("t650"));
    QTRY_COMPARE(statusCell(list, 1), QStringLiteral("t650"));
    list->startButton()->click();
    QCOMPARE(ftpStarts(), 2);
    // A started row stays ticked.
    tick(list, 1, false);
    QCOMPARE(list->table()->item(1, 0)->checkState(), Qt::Checked);

    // Progress updates of the device's messages: percent, done, failed.
    KVUpgradeList *asList = list;
    asList->updateDevice(m_devices.value(kDvrB), 1, 100, false);
    QCOMPARE(statusCell(list, 1), QStringLiteral("100%"));
    asList->updateDevice(m_devices.value(kDvrB), 3, 0, false);
    QCOMPARE(statusCell(list, 1), QStringLiteral("t650"));
}

void tst_UpgradePages::listRowsFollowTheirDevices()
{
    // A removal before the list exists does not create it.
    KVSessionServices::upgradeList(false);
    QVERIFY(!Widget_Ftp_Upgrade::exists());
    m_distributor->updateUpgradeRow(m_devices.value(kDvrA), 0, 0, true);
    QVERIFY(!Widget_Ftp_Upgrade::exists());

    auto offline = std::make_unique<KVDevice>();
    offline->ID = 9001;
    offline->Name = QStringLiteral("Offline DVR");
    Widget_Ftp_Upgrade *list = Widget_Ftp_Upgrade::instance();
    list->addDevice(m_devices.value(kDvrA));
    list->addDevice(offline.get());
    list->addDevice(m_devices.value(kDvrB));
    QCOMPARE(list->rowCount(), 3);

    // A device that is not logged in gets no command and can be started later.
    tick(list, 1);
    list->startButton()->click();
    QCOMPARE(ftpStarts(), 0);
    QCOMPARE(statusCell(list, 1), QStringLiteral("t650"));
    QVERIFY(!list->isStarted(offline->ID));

    // Dropping the first row moves the others up; their numbers stay as written.
    m_distributor->updateUpgradeRow(m_devices.value(kDvrA), 0, 0, true);
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->rowOf(m_devices.value(kDvrB)->ID), 1);
    QCOMPARE(list->table()->item(1, 0)->text(), QStringLiteral("3"));
    tick(list, 1);
    QVERIFY(list->isChecked(m_devices.value(kDvrB)->ID));
    m_distributor->updateUpgradeRow(m_devices.value(kDvrB), 1, 42, false);
    QCOMPARE(statusCell(list, 1), QStringLiteral("42%"));

    // A deleted device takes its row along.
    offline.reset();
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->rowOf(m_devices.value(kDvrB)->ID), 0);

    // A logout removes only its own row; the last row going hides the list.
    list->addDevice(m_devices.value(kDvrA));
    Widget_Ftp_Upgrade::hostDialog()->show();
    m_devices.value(kDvrA)->logout(false);
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->rowOf(m_devices.value(kDvrB)->ID), 0);
    m_devices.value(kDvrA)->login();
    QTRY_VERIFY(m_devices.value(kDvrA)->status() == KVDevice::LoggedIn);
    m_distributor->updateUpgradeRow(m_devices.value(kDvrB), 0, 0, true);
    QVERIFY(!Widget_Ftp_Upgrade::hostDialog()->isVisible());
    QVERIFY(Widget_Ftp_Upgrade::exists());
}

void tst_UpgradePages::upgradeNowWaitsForThePopup()
{
    // The list comes up above a full-screen client window, leaving the keyboard where the
    // operator types.
    QWidget client;
    client.showFullScreen();
    QVERIFY(QTest::qWaitForWindowActive(&client));
    Widget_Ftp_Upgrade::setPopupOnAdd(true);
    announce(kDvrA, 5);
    QTRY_VERIFY(Widget_Ftp_Upgrade::exists() && Widget_Ftp_Upgrade::hostDialog()->isVisible());
    verifyPopupOnTopLeavingFocus(Widget_Ftp_Upgrade::hostDialog(), &client);
    Widget_Ftp_Upgrade *list = Widget_Ftp_Upgrade::instance();
    QCOMPARE(list->rowCount(), 1);
    // Start waits while the pop-up is open, so the operator can still tick the device.
    QCOMPARE(ftpStarts(), 0);
    tick(list, 0);
    Widget_Ftp_Upgrade::hostDialog()->closeDialog();
    QCOMPARE(ftpStarts(kDvrA), 1);

    // With the list already on screen, an upgrade-now answer starts at once (the ticked
    // rows only: the new device is not ticked).
    Widget_Ftp_Upgrade::hostDialog()->show();
    announce(kDvrB, 5);
    QTRY_COMPARE(list->rowCount(), 2);
    QCOMPARE(ftpStarts(kDvrB), 0);
    QVERIFY(list->startButton()->isEnabled());
}

void tst_UpgradePages::popupWaitsForAModalDialog()
{
    // The set-up wizard adds devices from a modal dialog; the list comes up once it closes.
    Widget_Ftp_Upgrade::setPopupOnAdd(true);
    QDialog wizard;
    QTimer::singleShot(0, &wizard, [this, &wizard] {
        announce(kDvrA, 5);
        QTRY_VERIFY(Widget_Ftp_Upgrade::exists()
                    && Widget_Ftp_Upgrade::instance()->rowCount() == 1);
        QTest::qWait(2 * Widget_Ftp_Upgrade::ModalRetryMs);
        QVERIFY(!Widget_Ftp_Upgrade::hostDialog()->isVisible());
        wizard.accept();
    });
    wizard.exec();
    QTRY_VERIFY(Widget_Ftp_Upgrade::hostDialog()->isVisible());
}

void tst_UpgradePages::listFetchesOverFtp()
{
    // 256 KB at 64 KB/s: a few seconds, so the rows show the climb.
    QTemporaryDir served;
    QVERIFY(writeBytes(served.filePath(QStringLiteral("fw.sw")), QByteArray(256 * 1024, 'f')));
    FtpTestServer server;
    QVERIFY(server.start(served.path(), 64 * 1024));
    KVSimFleet *fleet = KVSimFleet::instance();
    for (const QString &name : {kDvrA, kDvrB})
        fleet->editDevice(name, [&server](KVSimDevice &d) {
            d.firmwareUrl = server.url("fw.sw");
        });

    announce(kDvrA, 1);
    announce(kDvrB, 1);
    QTRY_VERIFY(Widget_Ftp_Upgrade::exists() && Widget_Ftp_Upgrade::instance()->rowCount() == 2);
    Widget_Ftp_Upgrade *list = Widget_Ftp_Upgrade::instance();
    const int rowA = list->rowOf(m_devices.value(kDvrA)->ID);
    const int rowB = list->rowOf(m_devices.value(kDvrB)->ID);
    tick(list, rowA);
    tick(list, rowB);
    list->startButton()->click();
    QCOMPARE(ftpStarts(kDvrA), 1);
    QCOMPARE(ftpStarts(kDvrB), 1);
    QTRY_VERIFY(statusCell(list, rowA).endsWith(QLatin1Char('%')));
    QTRY_COMPARE(statusCell(list, rowA), QStringLiteral("t649"));
    QTRY_COMPARE(statusCell(list, rowB), QStringLiteral("t649"));
    list->startButton()->click();
    QCOMPARE(ftpStarts(), 2);

    // A logout removes only its own row; back, the device offers a file the server lacks.
    m_devices.value(kDvrB)->logout(false);
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->rowOf(m_devices.value(kDvrA)->ID), 0);
    QCOMPARE(statusCell(list, 0), QStringLiteral("t649"));
    fleet->editDevice(kDvrB, [&server](KVSimDevice &d) { d.firmwareUrl = server.url("none.sw"); });
    m_devices.value(kDvrB)->login();
    QTRY_VERIFY(m_devices.value(kDvrB)->status() == KVDevice::LoggedIn);
    announce(kDvrB, 1);
    QTRY_COMPARE(list->rowCount(), 2);
    tick(list, 1);
    list->startButton()->click();
    QCOMPARE(ftpStarts(kDvrB), 2);
    QTRY_COMPARE(statusCell(list, 1), QStringLiteral("t650"));
    QCOMPARE(ftpStarts(), 3);

    for (const QString &name : {kDvrA, kDvrB})
        fleet->editDevice(name, [](KVSimDevice &d) { d.firmwareUrl.clear(); });
}

void tst_UpgradePages::autoUpgradeRecord()
{
    // The frame lists the page for recorders in the Stellwick edition.
    setEdition(QStringLiteral("Stellwick"));
    KVSimFleet *fleet = KVSimFleet::instance();
    QByteArray kept;
    for (int k = 6; k < 88; ++k)
        kept += char(k);
    QVERIFY(fleet->editDevice(kDvrA, [&kept](KVSimDevice &d) {
        QByteArray &h = d.currentImage(556).header;
        h.resize(88, '\0');
        h[4] = 1;
        h[5] = 2;
        h.replace(6, 82, kept);
    }));
    auto *page = m_frame.open<AutoUpgrade>(m_devices.value(kDvrA), AutoUpgrade::CatalogueIndex);
    QVERIFY(page);
    QCOMPARE(page->modeCombo()->currentText(), QStringLiteral("Enable"));
    // A byte other than 0 and 1 shows ticked (it is not off).
    QVERIFY(page->checkBox()->isChecked());
    QVERIFY(!m_frame.frame()->saveButton()->isEnabled());
    m_frame.frame()->paramSetSlot();
    const QByteArray set = fleet->lastSet(kDvrA, 556);
    QCOMPARE(set.size(), 88);
    QCOMPARE(int(set.at(4)), 1);
    QCOMPARE(int(set.at(5)), 2); // not clicked: 2 goes back unchanged
    QCOMPARE(set.mid(6), kept);

    // A mode this client has no entry for is shown as it is and saved unchanged.
    QVERIFY(fleet->editDevice(kDvrA, [](KVSimDevice &d) { d.currentImage(556).header[4] = 2; }));
    m_frame.frame()->brush();
    QCOMPARE(page->modeCombo()->currentText(), QStringLiteral("t4341"));
    m_frame.frame()->paramSetSlot();
    QCOMPARE(int(fleet->lastSet(kDvrA, 556).at(4)), 2);

    // Defaults count as an edit.
    page->queryDefaultParam();
    QTRY_VERIFY(m_frame.frame()->saveButton()->isEnabled());
}

void tst_UpgradePages::detectAnswers()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->editDevice(kDvrA, [](KVSimDevice &d) { d.alarmStatus.upgradeStatus = 1; });
    KVDevice *device = m_devices.value(kDvrA);
    {
        // Elsewhere than in the Stellwick edition the session lists the device itself and the
        // page shows nothing.
        AutoUpgrade page(nullptr, device);
        page.setLoginHandle(device->handle());
        page.initControls();
        page.detectButton()->click();
        QCOMPARE(callCount(QStringLiteral("SimpleCmd"), QStringLiteral("command 610 value 890")),
                 1);
        QCOMPARE(device->upgradePage(), static_cast<KVUpgradeCheckPage *>(&page));
        QTRY_VERIFY(Widget_Ftp_Upgrade::exists()
                    && Widget_Ftp_Upgrade::instance()->rowCount() == 1);
        QCoreApplication::processEvents();
        QVERIFY(m_frame.questions.isEmpty());
        device->setUpgradePage(nullptr);
        Widget_Ftp_Upgrade::destroy();
    }
    setEdition(QStringLiteral("Stellwick"));
    auto *page = m_frame.open<AutoUpgrade>(device, AutoUpgrade::CatalogueIndex);
    QVERIFY(page);
    m_frame.answer = -1;
    page->detectButton()->click();
    QTRY_COMPARE(m_frame.questions.size(), 1);
    QCOMPARE(m_frame.questions.at(0).message,
             QStringLiteral("New firmware update is available ! Do you want to upgrade?"));
    QVERIFY(!Widget_Ftp_Upgrade::exists());
    m_frame.answer = 0;
    page->detectButton()->click();
    QTRY_COMPARE(m_frame.questions.size(), 2);
    QVERIFY(Widget_Ftp_Upgrade::exists());
    QCOMPARE(Widget_Ftp_Upgrade::instance()->rowOf(device->ID), 0);
    // Closing the dialog unregisters the page.
    m_frame.dialog.reset();
    QVERIFY(!device->upgradePage());
    QCOMPARE(AutoUpgrade::answerText(5), QStringLiteral("The current version is the latest."));
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgupgrade"));
    QApplication app(argc, argv);
    tst_UpgradePages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_upgradepages.moc"
