// The record download dialog when its device's connection goes, or the device refuses: every
// run (by files, by time) ends with its reason on screen, leaves nothing half done on disk or
// at the device, and runs whole once the device is back.
#include "../PlaybackDevices.h"
#include "../RecordDay.h"

#include "DevMsgDistributor.h"
#include "HashLanguage.h"
#include "KVConfig.h"
#include "KVFileDoor.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVSessionServices.h"
#include "KVSimFleet.h"
#include "KvCalendar.h"
#include "KvDateTimeEdit.h"
#include "LanguageTable.h"
#include "PlaybackNotices.h"
#include "QKVAdapter.h"
#include "RegistryTestEnv.h"
#include "RulerRecord.h"
#include "Widget_Playback.h"
#include "Widget_Playback_FileDownload.h"
#include "Widget_Playback_TimeCtrl.h"
#include "Widget_Playback_Video.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// The fleet's calls find the recorder by this name, and the expected notices contain it too.
const QString kDropDvr = QStringLiteral("Drop DVR");
constexpr quint16 kDropPort = 7631;
// These numbers are keys for getText, so the checks compare against the text the client itself
// would show.
constexpr int kConnectionLostText = 5070;
constexpr int kStartRefusedText = 4100;
constexpr int kOfflineText = 1784;
constexpr int kNotConnectedText = 439;

// How the connection fails. Drops and ReturnsMidWay both cut a running download, but the second
// brings the device back at once. LossToldFirst only posts the connection event, Refuses fails the
// start operation, and AwayAtStart takes the device down before the start.
enum Cause { Drops, LossToldFirst, Refuses, ReturnsMidWay, AwayAtStart };
// "The download of %1 did not start: %2"
constexpr int kStartedAwayText = 5427;

// Has no UTC spec, so Qt takes it as local time. The segments carry the same clock figures in UTC
// through usAt.
QDateTime dropAt(const QTime &t)
{
    return QDateTime(recordDay(), t);
}

} // namespace

// One environment, device and model serve all rows, while each row opens its own page and dialog.
// A row therefore has to leave the device logged in and the model bound, or the next row's search
// has nothing to work with.
class tst_DownloadDrops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectionCausesEndTheDownload_data();
    void connectionCausesEndTheDownload();

private:
    Widget_Playback_FileDownload *openDialog(Widget_Playback_Video **window);
    QStringList recordFiles(const QString &suffix = QString()) const;

    std::unique_ptr<RegistryTestEnv> m_env;
    std::unique_ptr<DevMsgDistributor> m_distributor;
    std::unique_ptr<KVGroupsModel> m_model;
    std::unique_ptr<Widget_Playback> m_page;
    // Owned here as a raw pointer: insertPlaybackDevice hands it over and cleanupTestCase deletes
    // it.
    KVDevice *m_device = nullptr;
    QTemporaryDir m_media;
    // Collects the notices of the whole run; each row empties it first so its counts are its own.
    QStringList m_toasts;
};

void tst_DownloadDrops::initTestCase()
{
    m_env = std::make_unique<RegistryTestEnv>();
    // Gives the lost-connection notice a short template with both placeholders, so a swapped or
    // missing argument is visible in the result.
    HashLanguage::load({{kConnectionLostText, QStringLiteral("lost %1|%2")}});
    QVERIFY(m_media.isValid());
    KVConfig::instance()->m_picturePath.setString(m_media.filePath(QStringLiteral("pictures")));
    KVConfig::instance()->m_videoPath.setString(m_media.filePath(QStringLiteral("video")));
    KVConfig::instance()->m_recordType.setInt(0);
    m_distributor = std::make_unique<DevMsgDistributor>();
    connect(PlaybackNotices::instance(), &PlaybackNotices::shown, this,
            [this](const QString &text, int) { m_toasts.append(text); });

    KVSimFleet *fleet = KVSimFleet::instance();
    // The adapter is released while the fleet is rebuilt and initialised again only once the
    // recorder and its segments are in place.
    QKVAdapterRelease();
    fleet->clearDevices();
    addBareRecorder(kDropDvr, kDropPort, QStringLiteral("00:1A:7E:00:07:31"));
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    fleet->setInfoByte(kDropDvr, 284, 1);
    // Three four-second recordings on channel 1, at 01:00, 01:10 and 01:20. A run by time from
    // 01:00 to 01:20:04 covers all three, a run by files ticks the first two, hence the 3 or 2
    // files expected at the end.
    for (int minute : {0, 10, 20}) {
        KVSimRecordSegment s;
        s.channel = 1;
        s.startUs = usAt(recordDay(), QTime(1, minute));
        s.endUs = usAt(recordDay(), QTime(1, minute, 4));
        s.type = 1;
        s.bytes = 4096;
        fleet->addRecordSegment(kDropDvr, s);
    }
    QKVAdapterInit();

    const qint64 group =
        ModelTestEnv::insertRow("INSERT INTO TGroup (Name, OrderNum) VALUES ('site', 0)", {});
    m_device = insertPlaybackDevice(kDropDvr, kDropPort, group, 0, QStringLiteral("cam"));
    // The model is built after the rows are inserted because it reads them from the registry; the
    // live device can be bound only once its nodes exist.
    m_model = std::make_unique<KVGroupsModel>();
    bindPlaybackDevices(m_model.get(), {m_device});
    m_device->login();
    // The login completes later through the event loop, and the rows start by assuming it has.
    QTRY_COMPARE(m_device->status(), int(KVDevice::LoggedIn));
    Widget_Playback_Video::setDownloadFactory(
        [](KVGroupChannel *ch, Widget_Playback_Video *w) -> QWidget * {
            return new Widget_Playback_FileDownload(ch, w);
        });
}

void tst_DownloadDrops::cleanupTestCase()
{
    // Teardown runs from the users to the used: the page goes before the model and device it
    // shows, and the environment goes last.
    m_page.reset();
    Widget_Playback_Video::setDownloadFactory(nullptr);
    KVSessionServices::reset();
    QKVAdapterRelease();
    m_model.reset();
    // The distributor must drop its device before the delete, or it would be left with a dangling
    // pointer.
    m_distributor->forgetDevice(m_device);
    delete m_device;
    m_distributor.reset();
    m_env.reset();
}

// Channel 1 searched on the record day, its window's download dialog open.
Widget_Playback_FileDownload *tst_DownloadDrops::openDialog(Widget_Playback_Video **window)
{
    // Returns null when the search put another channel in the first window, found no records, or
    // left no visible dialog; the row then fails at its first check.
    m_page = std::make_unique<Widget_Playback>();
    m_page->setObjectName(QStringLiteral("playback"));
    m_page->resize(1200, 800);
    m_page->show();
    QObject *page = m_page.get();
    KVSessionServices::setPageSource([page]() { return QList<QObject *>{page}; });
    m_page->calendar()->setSelectedDate(recordDay());
    // Index 1 is the channel that carries the segments, and its name "cam 1" appears in the
    // expected notices.
    KVGroupChannel *ch = m_model->groups().at(0)->groupDevices().at(0)->groupChannels().at(1);
    m_model->setData(m_model->indexForNode(ch), 2, KVGroupsModel::SelectionCheckRole);
    m_page->searchButton()->click();
    Widget_Playback_Video *w = m_page->window(0);
    if (w->channel() != ch || !w->recordsFound())
        return nullptr;
    *window = w;
    w->fileDownload();
    // The window may hold dialogs that are not on screen, so only one whose top-level window is
    // visible counts.
    for (auto *d : w->findChildren<Widget_Playback_FileDownload *>()) {
        if (d->window()->isVisible())
            return d;
    }
    return nullptr;
}

QStringList tst_DownloadDrops::recordFiles(const QString &suffix) const
{
    QStringList out;
    // Hidden files are included so that a leftover can't escape the check by being hidden.
    QDirIterator it(m_media.filePath(QStringLiteral("video")), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // "-unfinished": the download's unfinished copies, under the client's own names.
        const bool wanted = suffix == QLatin1String("-unfinished")
                                ? KVFileDoor::isPartialName(QFileInfo(path).fileName())
                                : path.endsWith(suffix);
        // Without a suffix endsWith matches every path, so the default call lists finished and
        // unfinished files alike.
        if (path.contains(QStringLiteral("_257_")) && wanted)
            out << path;
    }
    return out;
}

void tst_DownloadDrops::connectionCausesEndTheDownload_data()
{
    QTest::addColumn<bool>("byTime");
    QTest::addColumn<int>("cause");
    // Two modes times five causes give ten rows.
    for (bool byTime : {false, true}) {
        const char *mode = byTime ? "by time" : "by files";
        QTest::addRow("%s, device drops", mode) << byTime << int(Drops);
        // The session's loss reaches the client before anything the adapter says of the
        // download: the dialog must not wait for the download's own end.
        QTest::addRow("%s, loss told before the download's end", mode)
            << byTime << int(LossToldFirst);
        QTest::addRow("%s, device refuses", mode) << byTime << int(Refuses);
        QTest::addRow("%s, device returns mid-way", mode) << byTime << int(ReturnsMidWay);
        QTest::addRow("%s, device away at the start", mode) << byTime << int(AwayAtStart);
    }
}

void tst_DownloadDrops::connectionCausesEndTheDownload()
{
    QFETCH(bool, byTime);
    QFETCH(int, cause);
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearFaults();
    fleet->clearJournal();
    m_toasts.clear();
    // The number of files is checked at the end, so downloads of earlier rows must be gone.
    QDir(m_media.filePath(QStringLiteral("video"))).removeRecursively();
    // A failed check returns from the function at once; the guard still removes the page and its
    // source, so the next row starts clean.
    const auto cleanup = qScopeGuard([this] {
        m_page.reset();
        KVSessionServices::setPageSource(nullptr);
        m_model->takeCheckedChannels();
    });
    Widget_Playback_Video *w = nullptr;
    Widget_Playback_FileDownload *d = openDialog(&w);
    QVERIFY(d);
    auto *t = d->findChild<QTableWidget *>(QStringLiteral("filetable"));
    auto button = [d](const char *name) { return d->findChild<QPushButton *>(name); };
    bool firstStart = true;
    // Used for the failing run and again for the repeat in the same dialog. The switch to the
    // by-time view is clicked only the first time.
    auto start = [&] {
        if (byTime) {
            if (firstStart)
                button("downdateButton")->click();
            d->findChild<QCheckBox *>(QStringLiteral("durationBox"))->click();
            d->findChild<KvDateTimeEdit *>(QStringLiteral("m_pDateStart"))
                ->setDateTime(dropAt(QTime(1, 0)));
            d->findChild<KvDateTimeEdit *>(QStringLiteral("m_pDateEnd"))
                ->setDateTime(dropAt(QTime(1, 20, 4)));
            d->GetFileNumAndSize(dropAt(QTime(1, 20, 4)));
        } else {
            t->item(0, 0)->setCheckState(Qt::Checked);
            t->item(1, 0)->setCheckState(Qt::Checked);
        }
        firstStart = false;
        button("downloadButton")->click();
    };
    // A reference to the live list, so the later loops see the statuses as they are then. It is
    // valid only while the page exists.
    QList<RulerRecord> &row = w->getTimeCtrl()->recordList(w->index());
    if (cause == Refuses) {
        // The two modes start through different adapter operations, so the failure is planted on
        // the one this row will call.
        fleet->failOperation(byTime ? QStringLiteral("StartDownloadRecordEx")
                                    : QStringLiteral("StartDownloadRecord"),
                             1, kDropDvr);
        start();
        QTRY_VERIFY(!d->isDownloading());
        QVERIFY(!d->hasDownload());
        QVERIFY(m_toasts.contains(getText(kStartRefusedText)));
        QVERIFY(button("downloadButton")->isEnabled());
        QVERIFY(!button("stopButton")->isEnabled());
        QCOMPARE(fleet->runningDownloads(), 0);
        QVERIFY(recordFiles().isEmpty());
        d->cancel();
        return;
    }

    if (cause == AwayAtStart) {
        // Started while the device is away: the run ends at once with the device's reason,
        // the first file says "Offline", nothing is queued.
        fleet->deviceDown(kDropDvr, 103);
        // The client has to know of the loss before the start, otherwise the row would test a
        // download cut while running.
        QTRY_VERIFY(m_device->status() != int(KVDevice::LoggedIn));
        start();
        QTRY_VERIFY(!d->isDownloading());
        QVERIFY(!d->hasDownload());
        // The reason is the device name directly followed by the not-connected text, with the
        // channel name in front as the first argument.
        const QString told = getText(kStartedAwayText)
                                 .arg(QStringLiteral("cam 1"),
                                      kDropDvr + getText(kNotConnectedText));
        QVERIFY2(m_toasts.contains(told), qPrintable(m_toasts.join(QLatin1Char('\n'))));
        // One notice for the run, even though two files were ticked.
        QCOMPARE(m_toasts.count(told), 1);
        QVERIFY(!m_toasts.contains(getText(kStartRefusedText)));
        // A run by time has no table row of its own, so its state is read from the label; a run by
        // files shows it in the first file's row.
        if (byTime)
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("label_downNo"))->text(),
                     getText(kOfflineText));
        else
            QCOMPARE(t->item(0, 4)->text(), getText(kOfflineText));
        for (const RulerRecord &r : std::as_const(row))
            QCOMPARE(r.downloadStatus, 0);
        QVERIFY(button("downloadButton")->isEnabled());
        QCOMPARE(fleet->runningDownloads(), 0);
        // Brought back and logged in again for the next row.
        fleet->deviceUp(kDropDvr);
        QTRY_COMPARE(m_device->status(), int(KVDevice::LoggedIn));
        d->cancel();
        return;
    }

    // Slow enough to be cut part way.
    fleet->setDownloadSpeed(0.01);
    start();
    // Both sides must have the download running before the cut, or the row would only test a
    // failed start.
    QTRY_VERIFY(d->hasDownload());
    QTRY_COMPARE(fleet->runningDownloads(), 1);
    if (cause == LossToldFirst) {
        // Only the event is posted here; the device itself stays up, so the dialog has to act on
        // the session's loss alone.
        fleet->postConnectionEvent(kDropDvr, 103);
    } else {
        fleet->deviceDown(kDropDvr, 103);
        // Up again with no wait in between: the quick return must not let the interrupted run
        // carry on as if nothing happened.
        if (cause == ReturnsMidWay)
            fleet->deviceUp(kDropDvr);
    }
    QTRY_VERIFY(!d->isDownloading());
    // Checked without waiting: once the dialog stops downloading, its run, its download and its
    // buttons must already agree.
    QVERIFY(!d->isRunActive());
    QVERIFY(!d->hasDownload());
    QVERIFY(button("downloadButton")->isEnabled());
    QVERIFY(!button("stopButton")->isEnabled());
    // Its reason on screen: the toast in the device's words, the word on the run itself.
    const QString told = getText(kConnectionLostText)
                             .arg(QStringLiteral("cam 1"), kDropDvr + getText(kNotConnectedText));
    QTRY_VERIFY2(m_toasts.contains(told), qPrintable(m_toasts.join(QLatin1Char('\n'))));
    QCOMPARE(m_toasts.count(told), 1);
    if (byTime)
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("label_downNo"))->text(),
                 getText(kOfflineText));
    else
        QCOMPARE(t->item(0, 4)->text(), getText(kOfflineText));
    // Nothing half done: no download left at the device, no unfinished file (the device's
    // side lets go of it as its worker notices the stop), nothing queued.
    QTRY_COMPARE(fleet->runningDownloads(), 0);
    QTRY_VERIFY(recordFiles(QStringLiteral("-unfinished")).isEmpty());
    // The speed was low enough that not even the first file should have been completed.
    QVERIFY2(recordFiles().isEmpty(), qPrintable(recordFiles().join(QLatin1Char(' '))));
    for (const RulerRecord &r : std::as_const(row))
        QCOMPARE(r.downloadStatus, 0);

    if (cause == LossToldFirst) {
        // The adapter still held the session: it drops and returns for the next rows.
        fleet->deviceDown(kDropDvr, 103);
    }
    // In the mid-way case the device was already brought up right after the cut.
    if (cause != ReturnsMidWay)
        fleet->deviceUp(kDropDvr);
    QTRY_COMPARE(m_device->status(), int(KVDevice::LoggedIn));
    // The device's failure report arrives late or not at all: it changes nothing.
    QCoreApplication::processEvents();
    QCOMPARE(m_toasts.count(told), 1);
    // Back, the same run downloads whole.
    fleet->setDownloadSpeed(0);
    start();
    QTRY_VERIFY(!d->isDownloading());
    QCOMPARE(recordFiles().size(), byTime ? 3 : 2);
    QVERIFY(recordFiles(QStringLiteral("-unfinished")).isEmpty());
    d->cancel();
}

REGISTRY_TEST_MAIN(tst_DownloadDrops)
#include "tst_downloaddrops.moc"
