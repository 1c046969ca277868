// The record download dialog of a playback window against the simulated fleet: what it asks
// of the adapter (the fleet's journal), the statuses it keeps in the ruler row, the toasts and
// the files it leaves.
#include "../PlaybackDevices.h"
#include "../RecordDay.h"

#include "DateTimeSections.h"
#include "DevMsgDistributor.h"
#include "DownloadSpans.h"
#include "HashLanguage.h"
#include "KVConfig.h"
#include "KVFileDoor.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVMediaFiles.h"
#include "KVRecordFile.h"
#include "KVSdkEvent.h"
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

#include "Dialog_Base.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

// The recorder is known to the simulated fleet by this name. Segments, info bytes, injected faults
// and playback notices are all addressed with it, so the device inserted into the database must
// carry the same name for them to reach it.
const QString kDownloadDvr = QStringLiteral("Download DVR");
// The code of the download event that reports a failure. The tests post it by hand as well, to
// check that a failure with no download held, or a second one for the same download, adds no
// toast.
constexpr int kDownloadFailed = 291;
// The failure texts, worded so that the test reads which download each one names.
constexpr int kFileFailedText = 4781;
// The two texts differ in their first word and in the number of places: the file text takes four
// arguments, the span text three. A toast such as "span cam 1|..." therefore shows both which kind
// of download failed and on which channel.
constexpr int kSpanFailedText = 4782;
constexpr quint16 kDownloadPort = 7621;
// 100 * 1024 * 1024 bytes, so that fractions of a recording give round sizes: 30 of 60 minutes is
// 52428800 bytes (50M) and 15 of 60 minutes is 26214400 bytes (25M).
constexpr quint32 kHundredMb = 104857600;

// Builds a recording on the shared record day, with its times in microseconds. The default of 4096
// bytes suits the short recordings whose files are really written; the long ones pass kHundredMb,
// so that parts of them have sizes worth comparing.
KVSimRecordSegment sizedSegment(int channel, QTime from, QTime to, quint32 bytes = 4096)
{
    KVSimRecordSegment s;
    s.channel = channel;
    s.startUs = usAt(recordDay(), from);
    s.endUs = usAt(recordDay(), to);
    s.type = 1;
    s.bytes = bytes;
    return s;
}

// Counts the calls in the fleet's journal since it was last cleared. init clears it before each
// test and each data row, so the numbers compared are those of the running case alone. Within one
// case they add up, which is why tests with two downloads expect 2 or pass + 1.
int callCount(const QString &operation)
{
    return int(KVSimFleet::instance()->calls(operation).size());
}

// Gives an empty string when the operation was not called, so a check for "parts 3" then fails as
// a comparison instead of reading the last entry of an empty list.
QString lastArguments(const QString &operation)
{
    const auto calls = KVSimFleet::instance()->calls(operation);
    return calls.isEmpty() ? QString() : calls.last().arguments;
}

// Plays the device's part by handing the dialog a download event. sendEvent delivers it before
// returning, so the event can live on the stack and the caller can compare labels and statuses on
// the next line without waiting. The index counts pieces from 0.
void post(QObject *dialog, int code, quint32 value = 0, int index = 0)
{
    KVSdkEvent e(KVSdkEvent::Download, code, dialog);
    e.value = value;
    e.index = index;
    QCoreApplication::sendEvent(dialog, &e);
}

// A moment on the record day, or on a day beside it: an offset of -1 gives the day before, which
// spanErrors uses for a span that begins on another day.
QDateTime at(const QTime &t, int dayOffset = 0)
{
    return QDateTime(recordDay().addDays(dayOffset), t);
}

// As an operator types a value: a click into the section'th part of the field's text, then
// the digits.
void typeSection(KvDateTimeEdit *edit, int section, const QString &digits)
{
    // The click has to come first: it chooses the section that the digits then go into.
    DateTimeSections::click(edit, section);
    QTest::keyClicks(edit, digits);
}

// Types every section of the "yyyy-M-d H:mm:ss" field.
void typeDateTime(KvDateTimeEdit *edit, const QDateTime &t)
{
    // One entry for each section, in the order the field shows them. Month, day and hour go
    // without a leading zero as the format does, while minutes and seconds have two digits, so
    // 10:00:00 is typed as "10", "00", "00".
    const QStringList parts = {QString::number(t.date().year()),
                               QString::number(t.date().month()),
                               QString::number(t.date().day()),
                               QString::number(t.time().hour()),
                               t.time().toString(QStringLiteral("mm")),
                               t.time().toString(QStringLiteral("ss"))};
    // The place in the list is also the section number, so the list must keep the order of the
    // field from left to right.
    for (int i = 0; i < parts.size(); ++i)
        typeSection(edit, i, parts.at(i));
}

} // namespace

// One recorder is added and logged in once for the whole class, and each test gets a fresh page
// over it. A test usually gets its window from searchAndOpen and the dialog from dialogOf, drives
// the dialog's widgets by object name, and then reads the fleet's journal for the calls, row() for
// the statuses and the media folder for the files. init clears the journal, the faults and the
// toasts but not the folder, so tests that count files call clearRecordFiles first.
class tst_FileDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void spanArithmetic_data();
    void spanArithmetic();
    void byTimePageFollowsTheDevice();
    void byFilesDownloadsTheWaitingRows_data();
    void byFilesDownloadsTheWaitingRows();
    void stopCloseAndReopen();
    void byTimeSendsTheOverlappingPieces();
    void byTimeWritesTheSpan();
    void partFetchedStaysDownloadable_data();
    void partFetchedStaysDownloadable();
    void spanFetchedBeforeIsRefused_data();
    void spanFetchedBeforeIsRefused();
    void byTimeFormTakesTypedSpans();
    void spanErrors_data();
    void spanErrors();
    void refusedMultiSpanStart();
    void failedDownloadIsTold_data();
    void failedDownloadIsTold();
    void devicePlaybackNoticeStopsDownloads();
    void rowTimesShowNoZeroOrEpoch_data();
    void rowTimesShowNoZeroOrEpoch();

private:
    KVGroupChannel *channel(int no) const;
    Widget_Playback_Video *searchAndOpen(int channelNo);
    Widget_Playback_FileDownload *dialogOf(Widget_Playback_Video *window) const;
    QList<RulerRecord> &row(Widget_Playback_Video *window) const;
    QTableWidget *table(Widget_Playback_FileDownload *d) const;
    QPushButton *pushButton(Widget_Playback_FileDownload *d, const char *name) const;
    void setSpan(Widget_Playback_FileDownload *d, const QDateTime &s, const QDateTime &e);
    QStringList recordFiles(const QString &suffix = QString()) const;
    // The files of the media folder this process holds open to write, named or unnamed.
    int filesBeingWritten() const;
    void clearRecordFiles() const;
    QString lastToast() const { return m_toasts.isEmpty() ? QString() : m_toasts.last(); }

    // Lives for the whole class and is released last, after the model, the device and the
    // distributor.
    std::unique_ptr<RegistryTestEnv> m_env;
    std::unique_ptr<DevMsgDistributor> m_distributor;
    std::unique_ptr<KVGroupsModel> m_model;
    // Owned by this class although it is a plain pointer. cleanupTestCase deletes it after the
    // model is gone and the distributor has been told to forget it.
    KVDevice *m_device = nullptr;
    // Holds the picture and video folders for the run and is removed with the test object, so
    // downloads don't land in the folders of a real installation.
    QTemporaryDir m_media;
    // Made anew in init and destroyed in cleanup, so windows, dialogs and ruler rows don't pass
    // from one test to the next.
    std::unique_ptr<Widget_Playback> m_page;
    // Filled by the connection made in initTestCase, which stays for the whole run. init empties
    // it, so a comparison with an exact list covers the current test only.
    QStringList m_toasts;
};

// Looks only in the first group, which is the one initTestCase inserts, and gives null when no
// channel has the number. The group must exist, since at(0) is read without a check.
KVGroupChannel *tst_FileDownload::channel(int no) const
{
    for (KVGroupDevice *g : m_model->groups().at(0)->groupDevices()) {
        for (KVGroupChannel *ch : g->groupChannels()) {
            if (ch->NO == no)
                return ch;
        }
    }
    return nullptr;
}

// Ticks the channel, runs a day search and returns the first playback window. The result is
// checked straight after the click, without waiting for events. Null means the window got another
// channel or the search found no recordings; callers test it with QVERIFY, which can't be used
// here because it returns no value.
Widget_Playback_Video *tst_FileDownload::searchAndOpen(int channelNo)
{
    m_page->calendar()->setSelectedDate(recordDay());
    KVGroupChannel *ch = channel(channelNo);
    // 2 is Qt::Checked. The tick outlives the page because the model does, so cleanup takes it
    // away again; left in place, it would join the next test's search and could claim the first
    // window.
    m_model->setData(m_model->indexForNode(ch), 2, KVGroupsModel::SelectionCheckRole);
    m_page->searchButton()->click();
    Widget_Playback_Video *w = m_page->window(0);
    if (w->channel() != ch || !w->recordsFound())
        return nullptr;
    return w;
}

// Opens the dialog and returns the visible one. A closed dialog stays a child of the window until
// it is deleted a little later, so after a cancel followed at once by a new opening there can be
// two children, and taking the first found could give the closed one.
Widget_Playback_FileDownload *tst_FileDownload::dialogOf(Widget_Playback_Video *window) const
{
    window->fileDownload();
    QList<Widget_Playback_FileDownload *> all =
        window->findChildren<Widget_Playback_FileDownload *>();
    for (Widget_Playback_FileDownload *d : all) {
        if (d->window()->isVisible())
            return d;
    }
    return nullptr;
}

// Returns the ruler's own list by reference, not a copy. Tests use this to set a status or a time
// before the dialog opens, and to see what the dialog wrote back. In the checks below 0 goes with
// a recording not downloaded, 2 with one being downloaded and 3 with one downloaded.
QList<RulerRecord> &tst_FileDownload::row(Widget_Playback_Video *window) const
{
    return window->getTimeCtrl()->recordList(window->index());
}

QTableWidget *tst_FileDownload::table(Widget_Playback_FileDownload *d) const
{
    return d->findChild<QTableWidget *>(QStringLiteral("filetable"));
}

QPushButton *tst_FileDownload::pushButton(Widget_Playback_FileDownload *d,
                                          const char *name) const
{
    return d->findChild<QPushButton *>(QLatin1String(name));
}

// Lists the files under the video folder whose path has "_257_" in it. "-unfinished" is a marker
// for partial files, not a real ending; any other suffix is compared with the end of the path, and
// without one finished and partial files both count. A folder that doesn't exist gives an empty
// list.
QStringList tst_FileDownload::recordFiles(const QString &suffix) const
{
    QStringList out;
    QDirIterator it(m_media.filePath(QStringLiteral("video")), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // "-unfinished": the download's unfinished copies, under the client's own names.
        const bool wanted = suffix == QLatin1String("-unfinished")
                                ? KVFileDoor::isPartialName(QFileInfo(path).fileName())
                                : path.endsWith(suffix);
        if (path.contains(QStringLiteral("_257_")) && wanted)
            out << path;
    }
    return out;
}

// Counts the files through the process's own descriptors in /proc, so it also sees files that have
// no name in the folder and that recordFiles can't list. Targets are gathered in a set, so two
// descriptors on one file count once.
int tst_FileDownload::filesBeingWritten() const
{
    // The links in /proc show resolved paths, so the folder must be resolved too before the two
    // are compared. For a folder that doesn't exist the result is empty, which the loop tests for;
    // otherwise the prefix would be a bare "/" and match files anywhere.
    const QString video = QFileInfo(m_media.filePath(QStringLiteral("video")))
                              .canonicalFilePath();
    QSet<QString> held;
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd"))
                                  .entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QFileInfo &fd : fds) {
        const QString target = fd.symLinkTarget();
        // An unnamed file shows as "#<inode> (deleted)" in its folder.
        if (!video.isEmpty() && target.startsWith(video + QLatin1Char('/'))
            && (target.contains(QStringLiteral("_257_"))
                || target.endsWith(QStringLiteral(" (deleted)"))))
            held.insert(target);
    }
    return int(held.size());
}

// Removes the folder itself, not just its contents. The media folder is shared by the whole run,
// and files left by an earlier test would spoil the counts and make files.first() an arbitrary
// choice.
void tst_FileDownload::clearRecordFiles() const
{
    QDir(m_media.filePath(QStringLiteral("video"))).removeRecursively();
}

// Fills the by time form without typing. The box is clicked before the fields are set, and the
// start is set before the end, so that the last call works out the selected size from both new
// values.
void tst_FileDownload::setSpan(Widget_Playback_FileDownload *d, const QDateTime &s,
                               const QDateTime &e)
{
    d->findChild<QCheckBox *>(QStringLiteral("durationBox"))->click();
    d->findChild<KvDateTimeEdit *>(QStringLiteral("m_pDateStart"))->setDateTime(s);
    auto *end = d->findChild<KvDateTimeEdit *>(QStringLiteral("m_pDateEnd"));
    end->setDateTime(e);
    // The end editor reports its value whether or not it changed.
    d->GetFileNumAndSize(e);
}

void tst_FileDownload::initTestCase()
{
    // Comes first, because the steps after it load texts, write settings and insert database rows.
    m_env = std::make_unique<RegistryTestEnv>();
    HashLanguage::load({{kFileFailedText, QStringLiteral("file %1|%2|%3|%4")},
                        {kSpanFailedText, QStringLiteral("span %1|%2|%3")}});
    QVERIFY(m_media.isValid());
    KVConfig::instance()->m_picturePath.setString(m_media.filePath(QStringLiteral("pictures")));
    KVConfig::instance()->m_videoPath.setString(m_media.filePath(QStringLiteral("video")));
    m_distributor = std::make_unique<DevMsgDistributor>();
    // The lambda runs inside the emit when both sides share a thread, so a refusal is in m_toasts
    // as soon as the click that caused it returns. Tests such as spanErrors read it without
    // waiting.
    connect(PlaybackNotices::instance(), &PlaybackNotices::shown, this,
            [this](const QString &text, int) { m_toasts.append(text); });

    KVSimFleet *fleet = KVSimFleet::instance();
    // The adapter is released before the fleet's devices are replaced and started again only after
    // the recorder and its recordings are in place, so the login below meets the finished fleet.
    QKVAdapterRelease();
    fleet->clearDevices();
    addBareRecorder(kDownloadDvr, kDownloadPort, QStringLiteral("00:1A:7E:00:07:21"));
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    // Three separate recordings of four seconds on channel 1, at 1:00, 1:10 and 1:20. A span from
    // 1:00:00 to 1:20:04 takes in the three of them with the gaps between left out, which gives
    // three pieces.
    for (int minute : {0, 10, 20}) {
        fleet->addRecordSegment(kDownloadDvr,
                                sizedSegment(1, QTime(1, minute), QTime(1, minute, 4)));
    }
    // Eight seconds in 4096 bytes, or 512 bytes a second, so five seconds of it make 2560 bytes.
    // This is the recording that the tests fetch in parts and then complete.
    fleet->addRecordSegment(kDownloadDvr, sizedSegment(3, QTime(2, 0), QTime(2, 0, 8)));
    // This and the next two recordings follow one another without a gap: 60, 15 and 60 minutes of
    // 100M each. The span from 10:00 to 11:00 takes half of the first, the whole second and a
    // quarter of the third: 50 + 100 + 25 = 175M.
    fleet->addRecordSegment(kDownloadDvr,
                            sizedSegment(2, QTime(9, 30), QTime(10, 30), kHundredMb));
    fleet->addRecordSegment(kDownloadDvr,
                            sizedSegment(2, QTime(10, 30), QTime(10, 45), kHundredMb));
    fleet->addRecordSegment(kDownloadDvr,
                            sizedSegment(2, QTime(10, 45), QTime(11, 45), kHundredMb));
    QKVAdapterInit();

    // The group is inserted before the device because its row id is passed on to the device's own
    // row.
    const qint64 group =
        ModelTestEnv::insertRow("INSERT INTO TGroup (Name, OrderNum) VALUES ('site', 0)", {});
    m_device = insertPlaybackDevice(kDownloadDvr, kDownloadPort, group, 0, QStringLiteral("cam"));
    m_model = std::make_unique<KVGroupsModel>();
    bindPlaybackDevices(m_model.get(), {m_device});
    m_device->login();
    // The login is answered later, so the device must be waited for; the tests search and download
    // on this one session without logging in again.
    QTRY_COMPARE(m_device->status(), int(KVDevice::LoggedIn));
    // The playback window makes its download dialog through this factory. It is set once for the
    // run and cleared in cleanupTestCase.
    Widget_Playback_Video::setDownloadFactory(
        [](KVGroupChannel *ch, Widget_Playback_Video *w) -> QWidget * {
            return new Widget_Playback_FileDownload(ch, w);
        });
}

// Puts back whatever a test may have changed: record type, speed, faults, the failure point and
// the device's info byte. It runs before each data row too, so the rows don't depend on their
// order.
void tst_FileDownload::init()
{
    KVConfig::instance()->m_recordType.setInt(0);
    m_page = std::make_unique<Widget_Playback>();
    m_page->setObjectName(QStringLiteral("playback"));
    m_page->resize(1200, 800);
    m_page->show();
    QObject *page = m_page.get();
    // The lambda holds a plain pointer to the page, so the source belongs to this page alone and
    // cleanup removes it along with the page.
    KVSessionServices::setPageSource([page]() { return QList<QObject *>{page}; });
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearJournal();
    fleet->clearFaults();
    // With this speed the short downloads run to their end within a test. Tests that need to catch
    // a download while it runs set 0.01 or 0.001 themselves.
    fleet->setDownloadSpeed(0);
    // A percentage makes downloads fail at that point, as the 50 in failedDownloadIsTold does; -1
    // turns this off.
    fleet->failDownloads(-1);
    fleet->setInfoByte(kDownloadDvr, 284, 1);
    m_toasts.clear();
    m_env->toasts.clear();
}

// Also runs after a failed check, when a dialog may still be downloading. The wait for the fleet
// to have no running download keeps a late stop from being written to the journal after init has
// cleared it for the next test.
void tst_FileDownload::cleanup()
{
    m_page->stop();
    m_page.reset();
    KVSessionServices::setPageSource(nullptr);
    m_model->takeCheckedChannels();
    QTRY_COMPARE(KVSimFleet::instance()->runningDownloads(), 0);
}

// Takes things down from the user to the used: the adapter is released, then the model that refers
// to the device goes, then the distributor forgets the device, and only then is the device
// deleted. Deleting it earlier would leave the model and the distributor with a dangling pointer.
void tst_FileDownload::cleanupTestCase()
{
    Widget_Playback_Video::setDownloadFactory(nullptr);
    KVSessionServices::reset();
    QKVAdapterRelease();
    m_model.reset();
    m_distributor->forgetDevice(m_device);
    delete m_device;
    m_distributor.reset();
    m_env.reset();
}

// Each row is a 100M recording cut to the span from 10:00 to 11:00. The bytes follow the share of
// time inside it: for 9:00 to 12:00 that is one hour of three, 104857600 / 3 = 34952533 with the
// fraction dropped. Only the recording that lies entirely within the span counts as whole.
void tst_FileDownload::spanArithmetic_data()
{
    QTest::addColumn<QTime>("from");
    QTest::addColumn<QTime>("to");
    QTest::addColumn<QTime>("pieceFrom");
    QTest::addColumn<QTime>("pieceTo");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<bool>("whole");
    const QTime s(10, 0), e(11, 0);
    QTest::newRow("clipped at the start") << QTime(9, 30) << QTime(10, 30) << s
                                          << QTime(10, 30) << quint64(52428800) << false;
    QTest::newRow("whole") << QTime(10, 30) << QTime(10, 45) << QTime(10, 30) << QTime(10, 45)
                           << quint64(kHundredMb) << true;
    QTest::newRow("clipped at the end") << QTime(10, 45) << QTime(11, 45) << QTime(10, 45) << e
                                        << quint64(26214400) << false;
    QTest::newRow("span inside") << QTime(9, 0) << QTime(12, 0) << s << e
                                 << quint64(34952533) << false;
    QTest::newRow("same start") << s << QTime(12, 0) << s << e << quint64(52428800) << false;
}

void tst_FileDownload::spanArithmetic()
{
    QFETCH(QTime, from);
    QFETCH(QTime, to);
    QFETCH(QTime, pieceFrom);
    QFETCH(QTime, pieceTo);
    QFETCH(quint64, bytes);
    QFETCH(bool, whole);
    // Zeroed first, because only the start, the end and the size are filled in.
    RecordSegmentInfo info = {};
    info.start = DownloadSpans::toSdk(at(from));
    info.end = DownloadSpans::toSdk(at(to));
    info.size = kHundredMb;
    const DownloadSpans::Piece p =
        DownloadSpans::pieceOf(info, at(QTime(10, 0)), at(QTime(11, 0)));
    QCOMPARE(p.start, at(pieceFrom));
    QCOMPARE(p.end, at(pieceTo));
    QCOMPARE(p.bytes, bytes);
    QCOMPARE(p.whole, whole);

    // A recording that ends where the span starts is not part of it.
    QVERIFY(!DownloadSpans::overlaps(at(QTime(9, 0)), at(QTime(10, 0)), at(QTime(10, 0)),
                                     at(QTime(11, 0))));
    // The progress value is unsigned, so -5 arrives as 4294967291. Anything above 100 is shown as
    // 100, which covers such wrapped values as well.
    QCOMPARE(DownloadSpans::percentOf(150), 100);
    QCOMPARE(DownloadSpans::percentOf(quint32(-5)), 100);
    QCOMPARE(DownloadSpans::percentOf(42), 42);
    QCOMPARE(DownloadSpans::fileTypeFor(QStringLiteral("/v/a_257_.avi")), 2u);
    QCOMPARE(DownloadSpans::fileTypeFor(QStringLiteral("/v/a_257_.rf")), 1u);
    // 175 * 1048576 = 183500800: a megabyte here is 1024 * 1024 bytes, shown with two decimals.
    QCOMPARE(DownloadSpans::megabytes(183500800), QStringLiteral("175.00M"));
}

// The same window opens the dialog twice, with the info byte at 0 and then at 1, and only the
// second shows the by time button. The new value takes effect without another search or login,
// while the file table has its three rows both times.
void tst_FileDownload::byTimePageFollowsTheDevice()
{
    Widget_Playback_Video *w = searchAndOpen(1);
    QVERIFY(w);
    for (int ability : {0, 1}) {
        KVSimFleet::instance()->setInfoByte(kDownloadDvr, 284, quint8(ability));
        Widget_Playback_FileDownload *d = dialogOf(w);
        QVERIFY(d);
        // isHidden looks at the button's own state, so the result doesn't depend on whether its
        // parents are shown.
        QCOMPARE(pushButton(d, "downdateButton")->isHidden(), ability == 0);
        QCOMPARE(table(d)->rowCount(), 3);
        QVERIFY(!d->findChild<QLabel *>(QStringLiteral("dspacesizedisplay"))->text().isEmpty());
        d->cancel();
    }
}

// Pairs the configured record type with the type that DownloadSpans::fileTypeFor reads from the
// finished file's name: setting 0 gives an .rf file of type 1, setting 1 an .avi file of type 2.
void tst_FileDownload::byFilesDownloadsTheWaitingRows_data()
{
    QTest::addColumn<int>("recordType");
    QTest::addColumn<quint32>("fileType");
    QTest::newRow("rf") << 0 << 1u;
    QTest::newRow("avi") << 1 << 2u;
}

void tst_FileDownload::byFilesDownloadsTheWaitingRows()
{
    QFETCH(int, recordType);
    QFETCH(quint32, fileType);
    KVConfig::instance()->m_recordType.setInt(recordType);
    clearRecordFiles();
    Widget_Playback_Video *w = searchAndOpen(1);
    QVERIFY(w);
    // Two of the three rows are marked as downloaded before the dialog opens. They can still be
    // ticked, but Download passes over them, so the journal must show a single start, for the
    // third row.
    row(w)[0].downloadStatus = 3;
    row(w)[1].downloadStatus = 3;
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    QTableWidget *t = table(d);
    for (int r = 0; r < 3; ++r)
        t->item(r, 0)->setCheckState(Qt::Checked);
    // Three ticked rows of 4096 bytes make 12288 bytes, about 0.0117 of a megabyte.
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("sfsizedisplay"))->text(),
             QStringLiteral("0.01M"));
    pushButton(d, "downloadButton")->click();
    QVERIFY(!pushButton(d, "downloadButton")->isEnabled());
    // Download again while running does nothing.
    d->download();
    // Column 4 holds the status text, and the same text stands for a ruler status of 3. A download
    // that ends by itself is also stopped on the device, hence one stop for one start, and its row
    // loses the tick.
    QTRY_COMPARE(t->item(2, 4)->text(), getText(1135));
    QCOMPARE(callCount(QStringLiteral("StartDownloadRecord")), 1);
    QCOMPARE(callCount(QStringLiteral("StopDownloadRecord")), 1);
    QCOMPARE(t->item(2, 0)->checkState(), Qt::Unchecked);
    QCOMPARE(row(w).at(2).downloadStatus, 3);
    QCOMPARE(row(w).at(0).downloadStatus, 3);
    QTRY_VERIFY(!d->isDownloading());

    const KVSimRecordSegment s = sizedSegment(1, QTime(1, 20), QTime(1, 20, 4));
    const QStringList files = recordFiles();
    QCOMPARE(files.size(), 1);
    const QString path = files.first();
    // The channel's NO is 1 while the file name says CH2: the name counts channels from 1, NO from
    // 0.
    QVERIFY(path.contains(QStringLiteral("_CH2_")));
    QCOMPARE(DownloadSpans::fileTypeFor(path), fileType);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An AVI file begins with the letters RIFF. This checks that the content matches the name and
    // that the setting didn't merely change the suffix.
    const QByteArray head = file.read(12);
    QCOMPARE(head.startsWith("RIFF"), fileType == 2);
    KVRecordFile info;
    QVERIFY(KVRecordFile::probe(path, &info));
    // The first picture must carry the recording's start time, 1:20:00, which proves that the
    // third row was fetched and not one of the two marked rows.
    QCOMPARE(info.firstUs, s.startUs);
    d->cancel();
}

void tst_FileDownload::stopCloseAndReopen()
{
    // Slow enough for the download to be still running when Stop is pressed and, later, when the
    // frame is closed.
    KVSimFleet::instance()->setDownloadSpeed(0.01);
    clearRecordFiles();
    Widget_Playback_Video *w = searchAndOpen(1);
    QVERIFY(w);
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    QTableWidget *t = table(d);
    t->item(0, 0)->setCheckState(Qt::Checked);
    t->item(1, 0)->setCheckState(Qt::Checked);
    // Unticking a waiting row before Download returns it to not queued.
    t->item(1, 0)->setCheckState(Qt::Unchecked);
    pushButton(d, "downloadButton")->click();
    QTRY_COMPARE(row(w).at(0).downloadStatus, 2);
    QCOMPARE(row(w).at(1).downloadStatus, 0);
    // A progress of 150 is cut to 100 in the row. It is posted by hand because the slow download
    // would not get that far during the test.
    post(d, 295, 150);
    QCOMPARE(t->item(0, 4)->text(), QStringLiteral("100%"));
    // The piece being written (the engine's unfinished file, unnamed where the drive offers it).
    QTRY_COMPARE(filesBeingWritten(), 1);

    pushButton(d, "stopButton")->click();
    // Stopped, not waiting: nothing downloads it until Download, which takes it again.
    QCOMPARE(t->item(0, 4)->text(), getText(4921));
    // The status goes back to 0 but the tick stays, and that tick is what lets the next Download
    // take the row again without the operator choosing it.
    QCOMPARE(row(w).at(0).downloadStatus, 0);
    QCOMPARE(t->item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(callCount(QStringLiteral("StopDownloadRecord")), 1);
    QCOMPARE(recordFiles(), QStringList());
    QCOMPARE(filesBeingWritten(), 0);
    QVERIFY(pushButton(d, "downloadButton")->isEnabled());

    pushButton(d, "downloadButton")->click();
    QTRY_COMPARE(callCount(QStringLiteral("StartDownloadRecord")), 2);
    QTRY_COMPARE(row(w).at(0).downloadStatus, 2);
    QTRY_COMPARE(filesBeingWritten(), 1);
    // Closing the frame stops the download and drops the partial file.
    qobject_cast<Dialog_Base *>(d->window())->closeDialog();
    QCOMPARE(callCount(QStringLiteral("StopDownloadRecord")), 2);
    QCOMPARE(recordFiles(), QStringList());
    QCOMPARE(filesBeingWritten(), 0);
    QCOMPARE(row(w).at(0).downloadStatus, 0);
    // The closed dialog is deleted later, not inside closeDialog. Waiting for it here shows that
    // the next dialog is a new object.
    QTRY_VERIFY(!w->findChild<Widget_Playback_FileDownload *>());

    d = dialogOf(w);
    QVERIFY(d);
    // The ruler kept only status 0, so a new dialog shows the plain text for a recording not
    // downloaded. The "stopped" text seen above belonged to the old dialog.
    QCOMPARE(table(d)->item(0, 4)->text(), getText(1132));
    QCOMPARE(table(d)->item(1, 4)->text(), getText(1132));
    d->cancel();
}

void tst_FileDownload::byTimeSendsTheOverlappingPieces()
{
    // Far too slow to finish during the test. The end is posted by hand with code 290, so the
    // statuses can be checked at a known moment and without writing 100M files.
    KVSimFleet::instance()->setDownloadSpeed(0.001);
    Widget_Playback_Video *w = searchAndOpen(2);
    QVERIFY(w);
    for (int pass = 0; pass < 2; ++pass) {
        Widget_Playback_FileDownload *d = dialogOf(w);
        QVERIFY(d);
        pushButton(d, "downdateButton")->click();
        QCOMPARE(d->mode(), 1);
        // The second pass spans the three recordings whole: it fetches what the first left.
        if (pass == 0)
            setSpan(d, at(QTime(10, 0)), at(QTime(11, 0)));
        else
            setSpan(d, at(QTime(9, 30)), at(QTime(11, 45)));
        const QString size = d->findChild<QLabel *>(QStringLiteral("sfsizedisplay"))->text();
        // The second span covers the three recordings, but only what the first left is counted:
        // 9:30 to 10:00 is 50M and 11:00 to 11:45 is 75M, together 125M.
        QCOMPARE(size, pass == 0 ? QStringLiteral("175.00M") : QStringLiteral("125.00M"));
        QVERIFY(!pushButton(d, "downfilesButton")->isEnabled());
        pushButton(d, "downloadButton")->click();
        // The journal isn't cleared between the two passes, so the count grows by one in each.
        QCOMPARE(callCount(QStringLiteral("StartDownloadRecordEx")), pass + 1);
        const QVector<RecordSegmentInfo> spans = d->lastSpans();
        if (pass == 0) {
            QVERIFY(lastArguments(QStringLiteral("StartDownloadRecordEx"))
                        .contains(QStringLiteral("parts 3")));
            // One piece for each recording, cut at the ends of the span. Recordings that touch, as
            // at 10:30, are not joined, so progress and status can be told for each of them.
            QCOMPARE(spans.size(), 3);
            const QList<QPair<QTime, QTime>> want = {{QTime(10, 0), QTime(10, 30)},
                                                     {QTime(10, 30), QTime(10, 45)},
                                                     {QTime(10, 45), QTime(11, 0)}};
            const QList<quint32> bytes = {52428800, kHundredMb, 26214400};
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(DownloadSpans::toDateTime(spans[i].start), at(want[i].first));
                QCOMPARE(DownloadSpans::toDateTime(spans[i].end), at(want[i].second));
                QCOMPARE(spans[i].size, bytes[i]);
                QCOMPARE(spans[i].recordType, 1);
            }
            // Piece index 1 is the second of three, shown as "2 / 3".
            post(d, 295, 40, 1);
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("label_downNo"))->text(),
                     QStringLiteral("2 / 3"));
            // The first download leaves only the second record downloaded: the others were
            // fetched in part and stay downloadable.
            post(d, 290);
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("label_downNo"))->text(),
                     getText(1135));
            for (int i = 0; i < 3; ++i)
                QCOMPARE(row(w).at(i).downloadStatus, i == 1 ? 3 : 0);
            QCOMPARE(table(d)->item(0, 4)->text(), getText(4920));
            QCOMPARE(table(d)->item(1, 4)->text(), getText(1135));
        } else {
            QVERIFY(lastArguments(QStringLiteral("StartDownloadRecordEx"))
                        .contains(QStringLiteral("parts 2")));
            // The second recording is already at 3 and gives no piece, and the other two give only
            // their unfetched ends. The parts fetched are remembered outside the dialog, since the
            // first one was cancelled before this one opened.
            QCOMPARE(spans.size(), 2);
            const QList<QPair<QTime, QTime>> want = {{QTime(9, 30), QTime(10, 0)},
                                                     {QTime(11, 0), QTime(11, 45)}};
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(DownloadSpans::toDateTime(spans[i].start), at(want[i].first));
                QCOMPARE(DownloadSpans::toDateTime(spans[i].end), at(want[i].second));
            }
            // The two remaining ends complete the first and third recordings: 9:30 to 10:00 joins
            // the earlier 10:00 to 10:30, and 11:00 to 11:45 joins 10:45 to 11:00. That is what
            // raises both statuses to 3.
            post(d, 290);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(row(w).at(i).downloadStatus, 3);
            // The file table reads the statuses back.
            QCOMPARE(table(d)->item(2, 4)->text(), getText(1135));
        }
        QCOMPARE(callCount(QStringLiteral("StopDownloadRecord")), pass + 1);
        QVERIFY(!d->isDownloading());
        QVERIFY(pushButton(d, "downfilesButton")->isEnabled());
        d->cancel();
    }
}

void tst_FileDownload::byTimeWritesTheSpan()
{
    clearRecordFiles();
    Widget_Playback_Video *w = searchAndOpen(3);
    QVERIFY(w);
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    d->slot_1();
    setSpan(d, at(QTime(2, 0, 2)), at(QTime(2, 0, 6)));
    pushButton(d, "downloadButton")->click();
    QVERIFY(d->hasDownload());
    QTRY_VERIFY(!d->isDownloading());
    // Four of the recording's eight seconds: fetched in part, not downloaded.
    QCOMPARE(row(w).at(0).downloadStatus, 0);
    const QStringList files = recordFiles(QStringLiteral(".rf"));
    QCOMPARE(files.size(), 1);
    // Named after the span it holds, not after the moment the dialog opened.
    const QString stamp = at(QTime(2, 0, 2)).toString(QStringLiteral("yyyyMMddhhmmss"));
    QVERIFY2(QFileInfo(files.first()).fileName().endsWith(QLatin1Char('_') + stamp
                                                          + QStringLiteral(".rf")),
             qPrintable(files.first()));
    KVRecordFile info;
    QVERIFY(KVRecordFile::probe(files.first(), &info));
    // Times in the file are in microseconds, so four seconds are 4000000. The lower limit of
    // 3900000 leaves room for the last picture, which starts shortly before the span ends.
    const qint64 from = usAt(recordDay(), QTime(2, 0, 2));
    QCOMPARE(info.firstUs, from);
    // Four seconds of pictures, the last one a frame before the span's end at most.
    QVERIFY(info.lastUs <= from + 4000000);
    QVERIFY(info.lastUs >= from + 3900000);
    d->cancel();
}

// Two ways to complete a recording of which three seconds were fetched by time. By time fetches
// the missing five seconds in two files; by files ignores the part already there and fetches the
// whole eight seconds in one.
void tst_FileDownload::partFetchedStaysDownloadable_data()
{
    QTest::addColumn<bool>("restByFiles");
    QTest::newRow("the rest by time") << false;
    QTest::newRow("the whole by files") << true;
}

void tst_FileDownload::partFetchedStaysDownloadable()
{
    // A part of a recording by time: the recording is not downloaded. A later span over the
    // whole fetches only what the first left, or By files fetches it whole; then it is.
    QFETCH(bool, restByFiles);
    clearRecordFiles();
    Widget_Playback_Video *w = searchAndOpen(3);
    QVERIFY(w);
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    pushButton(d, "downdateButton")->click();
    setSpan(d, at(QTime(2, 0, 2)), at(QTime(2, 0, 5)));
    pushButton(d, "downloadButton")->click();
    QVERIFY(d->hasDownload());
    QTRY_VERIFY(!d->isDownloading());
    QCOMPARE(row(w).at(0).downloadStatus, 0);
    QCOMPARE(table(d)->item(0, 4)->text(), getText(4920));
    QCOMPARE(recordFiles(QStringLiteral(".rf")).size(), 1);
    d->cancel();

    // A dialog opened again offers it as before.
    d = dialogOf(w);
    QVERIFY(d);
    QCOMPARE(table(d)->item(0, 4)->text(), getText(4920));
    QCOMPARE(table(d)->item(0, 0)->checkState(), Qt::Unchecked);
    // Collects the first picture time expected in each file. It starts with the part already
    // fetched, from 2:00:02, and each branch adds the files it makes, so the final comparison
    // checks their number and their starts together.
    QList<qint64> firsts = {usAt(recordDay(), QTime(2, 0, 2))};
    if (restByFiles) {
        table(d)->item(0, 0)->setCheckState(Qt::Checked);
        pushButton(d, "downloadButton")->click();
        QTRY_COMPARE(row(w).at(0).downloadStatus, 3);
        QCOMPARE(callCount(QStringLiteral("StartDownloadRecord")), 1);
        firsts << usAt(recordDay(), QTime(2, 0, 0));
    } else {
        pushButton(d, "downdateButton")->click();
        // The span reaches a minute beyond the recording on both sides and is cut to it. Without
        // the fetched 2:00:02 to 2:00:05, two seconds before and three after remain: 4096 * 5 / 8
        // = 2560 bytes.
        setSpan(d, at(QTime(1, 59)), at(QTime(2, 1)));
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("sfsizedisplay"))->text(),
                 DownloadSpans::megabytes(4096 * 5 / 8));
        pushButton(d, "downloadButton")->click();
        const QVector<RecordSegmentInfo> spans = d->lastSpans();
        QCOMPARE(spans.size(), 2);
        QCOMPARE(DownloadSpans::toDateTime(spans[0].start), at(QTime(2, 0)));
        QCOMPARE(DownloadSpans::toDateTime(spans[0].end), at(QTime(2, 0, 2)));
        QCOMPARE(DownloadSpans::toDateTime(spans[1].start), at(QTime(2, 0, 5)));
        QCOMPARE(DownloadSpans::toDateTime(spans[1].end), at(QTime(2, 0, 8)));
        QTRY_VERIFY(!d->isDownloading());
        QCOMPARE(row(w).at(0).downloadStatus, 3);
        firsts << usAt(recordDay(), QTime(2, 0, 0)) << usAt(recordDay(), QTime(2, 0, 5));
    }
    QTRY_VERIFY(!d->isDownloading());
    QCOMPARE(table(d)->item(0, 4)->text(), getText(1135));
    QList<qint64> found;
    for (const QString &path : recordFiles(QStringLiteral(".rf"))) {
        KVRecordFile info;
        QVERIFY(KVRecordFile::probe(path, &info));
        found << info.firstUs;
    }
    // The directory walk gives files in no fixed order, so both lists are sorted before they are
    // compared.
    std::sort(found.begin(), found.end());
    std::sort(firsts.begin(), firsts.end());
    QCOMPARE(found, firsts);

    // Now it is downloaded whole: a span over it has nothing left to fetch.
    pushButton(d, "downdateButton")->click();
    setSpan(d, at(QTime(1, 59)), at(QTime(2, 1)));
    // The number of earlier by time starts differs between the two rows, 1 or 2, so the refusal is
    // checked against the count just before the click.
    const int started = callCount(QStringLiteral("StartDownloadRecordEx"));
    pushButton(d, "downloadButton")->click();
    QCOMPARE(lastToast(), getText(1138));
    QCOMPARE(callCount(QStringLiteral("StartDownloadRecordEx")), started);
    d->cancel();
}

void tst_FileDownload::spanFetchedBeforeIsRefused_data()
{
    // The fields open at the current time, milliseconds included, and typing a part keeps
    // them: the device counts whole seconds.
    QTest::addColumn<int>("msec");
    QTest::newRow("whole seconds") << 0;
    QTest::newRow("fields holding milliseconds") << 437;
}

void tst_FileDownload::spanFetchedBeforeIsRefused()
{
    // The same part of a recording downloaded again by time: nothing is left to fetch, so it
    // is refused as downloaded, not started and told as failed.
    QFETCH(int, msec);
    clearRecordFiles();
    Widget_Playback_Video *w = searchAndOpen(3);
    QVERIFY(w);
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    pushButton(d, "downdateButton")->click();
    // With 437 the span runs from 2:00:02.437 to 2:00:05.437. Both downloads must be cut to whole
    // seconds in the same way; otherwise the second would find a leftover of less than a second
    // that the device can't deliver.
    const QDateTime s = at(QTime(2, 0, 2, msec));
    const QDateTime e = at(QTime(2, 0, 5, msec));
    setSpan(d, s, e);
    pushButton(d, "downloadButton")->click();
    QVERIFY(d->hasDownload());
    QTRY_VERIFY(!d->isDownloading());
    QVERIFY2(m_toasts.isEmpty(), qPrintable(m_toasts.join(QLatin1Char('\n'))));
    QCOMPARE(recordFiles(QStringLiteral(".rf")).size(), 1);
    const int started = callCount(QStringLiteral("StartDownloadRecordEx"));

    // Nothing a failure would log to stderr either (the test platform's own notes aside).
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!This plugin does not support)")));
    setSpan(d, s, e);
    // The size shows zero before Download is pressed, so the operator can see that nothing is left
    // in the span.
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("sfsizedisplay"))->text(),
             DownloadSpans::megabytes(0));
    m_toasts.clear();
    pushButton(d, "downloadButton")->click();
    // A failure would be told once the device gave up.
    QTRY_VERIFY(!d->isDownloading());
    QCOMPARE(m_toasts, QStringList{getText(1138)});
    QCOMPARE(callCount(QStringLiteral("StartDownloadRecordEx")), started);
    QVERIFY(!d->isDownloading());
    QVERIFY(pushButton(d, "downloadButton")->isEnabled());
    QCOMPARE(recordFiles(QStringLiteral(".rf")).size(), 1);
    d->cancel();
}

void tst_FileDownload::byTimeFormTakesTypedSpans()
{
    // The span typed digit by digit into every section of both fields, the selected size
    // following it before Download; the first row's labels all show, the further rows none.
    Widget_Playback_Video *w = searchAndOpen(2);
    QVERIFY(w);
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    pushButton(d, "downdateButton")->click();
    // The sections are clicked and typed into like real input, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(d->window()));
    auto *start = d->findChild<KvDateTimeEdit *>(QStringLiteral("m_pDateStart"));
    auto *end = d->findChild<KvDateTimeEdit *>(QStringLiteral("m_pDateEnd"));
    // Each label's text is checked together with its buddy, the field its shortcut key moves to;
    // label belongs to the start and label_2 to the end.
    const QList<QPair<QString, int>> shown = {{QStringLiteral("label"), 1119},
                                              {QStringLiteral("label_2"), 1120}};
    for (const auto &l : shown) {
        auto *label = d->findChild<QLabel *>(l.first);
        QVERIFY2(label && label->isVisibleTo(d), qPrintable(l.first));
        QCOMPARE(label->text(), getText(l.second));
        QCOMPARE(label->buddy(), l.second == 1119 ? start : end);
    }
    for (const char *name : {"durationBox", "m_pDateStart", "m_pDateEnd", "durationBar",
                             "label_downNo"}) {
        // isVisibleTo asks whether the widget would show if the dialog did, so a widget hidden by
        // itself or by a container inside the dialog is found out.
        QVERIFY2(d->findChild<QWidget *>(QLatin1String(name))->isVisibleTo(d), name);
        for (int i = 2; i <= 4; ++i) {
            const QString further = QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i);
            QVERIFY2(!d->findChild<QWidget *>(further)->isVisibleTo(d), qPrintable(further));
        }
    }

    d->findChild<QCheckBox *>(QStringLiteral("durationBox"))->click();
    QVERIFY(start->isEnabled());
    // Every section differs from what is typed.
    start->setDateTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    end->setDateTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    typeDateTime(start, at(QTime(10, 0)));
    // Each field is read back before the next is typed, so a digit that went to the wrong section
    // is noticed at the field where it happened.
    QCOMPARE(start->dateTime(), at(QTime(10, 0)));
    typeDateTime(end, at(QTime(11, 0)));
    QCOMPARE(end->dateTime(), at(QTime(11, 0)));
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("sfsizedisplay"))->text(),
             QStringLiteral("175.00M"));
    // Shown only: nothing is queued before Download.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(row(w).at(i).downloadStatus, 0);
    pushButton(d, "downloadButton")->click();
    QCOMPARE(callCount(QStringLiteral("StartDownloadRecordEx")), 1);
    QCOMPARE(d->lastSpans().size(), 3);
    d->stopdownload();
    d->cancel();
}

// The text id tells which rule refused the span. The span from 8:00 to 9:30 ends exactly where the
// first recording starts, and touching isn't overlapping, so it counts as having no records. The
// last row does overlap the recordings but starts on the day before, and it is refused for that.
void tst_FileDownload::spanErrors_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<bool>("secondDownloaded");
    QTest::addColumn<int>("textId");
    QTest::newRow("start not before end") << at(QTime(11, 0)) << at(QTime(10, 0)) << false
                                          << 1136;
    QTest::newRow("after the records") << at(QTime(12, 0)) << at(QTime(13, 0)) << false << 1137;
    QTest::newRow("before the records") << at(QTime(8, 0)) << at(QTime(9, 30)) << false
                                        << 1137;
    QTest::newRow("only downloaded") << at(QTime(10, 30)) << at(QTime(10, 45)) << true << 1138;
    QTest::newRow("another day") << at(QTime(10, 0), -1) << at(QTime(11, 0)) << false << 1761;
}

void tst_FileDownload::spanErrors()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(bool, secondDownloaded);
    QFETCH(int, textId);
    Widget_Playback_Video *w = searchAndOpen(2);
    QVERIFY(w);
    // Set before the dialog opens. In the "only downloaded" row the span is exactly this
    // recording, so nothing is left to fetch; in the other rows it stays at 0.
    row(w)[1].downloadStatus = secondDownloaded ? 3 : 0;
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    d->slot_1();
    setSpan(d, from, to);
    pushButton(d, "downloadButton")->click();
    QCOMPARE(lastToast(), getText(textId));
    // The refusal comes before the device is asked: no start is in the journal, and Download stays
    // enabled for a corrected span.
    QCOMPARE(callCount(QStringLiteral("StartDownloadRecordEx")), 0);
    QVERIFY(!d->isDownloading());
    QVERIFY(pushButton(d, "downloadButton")->isEnabled());
    d->cancel();
}

// Here the span is good but the device refuses the start. The call is in the journal, the toast
// comes at once, and the dialog must be back as it was before the click, with the three statuses
// at 0 and nothing held that Stop could act on.
void tst_FileDownload::refusedMultiSpanStart()
{
    KVSimFleet::instance()->failOperation(QStringLiteral("StartDownloadRecordEx"), 0,
                                          kDownloadDvr, -1, true);
    Widget_Playback_Video *w = searchAndOpen(2);
    QVERIFY(w);
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    d->slot_1();
    setSpan(d, at(QTime(10, 0)), at(QTime(11, 0)));
    pushButton(d, "downloadButton")->click();
    QCOMPARE(callCount(QStringLiteral("StartDownloadRecordEx")), 1);
    QCOMPARE(lastToast(), getText(4100));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(row(w).at(i).downloadStatus, 0);
    QVERIFY(!d->isDownloading());
    QVERIFY(!d->hasDownload());
    QVERIFY(pushButton(d, "downloadButton")->isEnabled());
    QVERIFY(!pushButton(d, "stopButton")->isEnabled());
    d->cancel();
}

void tst_FileDownload::failedDownloadIsTold_data()
{
    QTest::addColumn<bool>("byTime");
    QTest::newRow("by files") << false;
    QTest::newRow("by time") << true;
}

void tst_FileDownload::failedDownloadIsTold()
{
    QFETCH(bool, byTime);
    KVSimFleet *fleet = KVSimFleet::instance();
    clearRecordFiles();
    Widget_Playback_Video *w = searchAndOpen(1);
    QVERIFY(w);
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    QTableWidget *t = table(d);
    // A failure while nothing is held is not this dialog's.
    post(d, kDownloadFailed);
    QVERIFY(m_toasts.isEmpty());

    // As a full disk half way: through the first file, or through the second of three pieces.
    fleet->failDownloads(50);
    // The disk is freed once the failure is told, so a file queued after it downloads.
    const QMetaObject::Connection freed = connect(
        PlaybackNotices::instance(), &PlaybackNotices::shown, this,
        [fleet](const QString &, int) { fleet->failDownloads(-1); });
    // The span covers the three recordings, twelve seconds of pictures. Failing at 50 percent
    // falls at the sixth second, inside the second piece, so the first piece is already finished.
    const QDateTime s = at(QTime(1, 0));
    const QDateTime e = at(QTime(1, 20, 4));
    QString told;
    if (byTime) {
        pushButton(d, "downdateButton")->click();
        setSpan(d, s, e);
        pushButton(d, "downloadButton")->click();
        told = QStringLiteral("span cam 1|%1|%2")
                   .arg(DownloadSpans::timeText(s), DownloadSpans::timeText(e));
    } else {
        t->item(0, 0)->setCheckState(Qt::Checked);
        t->item(1, 0)->setCheckState(Qt::Checked);
        pushButton(d, "downloadButton")->click();
        // The text gives the row as the operator counts it, so row 0 is file 1, followed by the
        // channel's name and the recording's own times.
        told = QStringLiteral("file 1|cam 1|%1|%2")
                   .arg(DownloadSpans::timeText(row(w).at(0).segment.start),
                        DownloadSpans::timeText(row(w).at(0).segment.end));
    }
    QTRY_VERIFY(!d->isDownloading());
    // Cut off before the second failure is posted, so the lambda that turns the failure off has
    // only answered the real one.
    disconnect(freed);
    QVERIFY(!d->isRunActive());
    QVERIFY(!d->hasDownload());
    QVERIFY(pushButton(d, "downloadButton")->isEnabled());
    QVERIFY(!pushButton(d, "stopButton")->isEnabled());
    QVERIFY(pushButton(d, "downfilesButton")->isEnabled());
    QVERIFY(pushButton(d, "downdateButton")->isEnabled());
    // A second failure event for the same download is not told again.
    post(d, kDownloadFailed);
    // The whole list is compared, not just the last toast, so a repeated or additional message
    // would fail here.
    QCOMPARE(m_toasts, QStringList{told});
    const QStringList parts = recordFiles(QStringLiteral("-unfinished"));
    QVERIFY2(parts.isEmpty(), qPrintable(parts.join(QLatin1Char(' '))));
    // What was finished before the failure stays: the second file, or the first piece.
    const QStringList files = recordFiles();
    QCOMPARE(files.size(), 1);
    KVRecordFile info;
    QVERIFY(KVRecordFile::probe(files.first(), &info));
    // By time the first piece, from 1:00, was finished before the failure. By files the first file
    // failed and the second, from 1:10, was fetched after it.
    QCOMPARE(info.firstUs, usAt(recordDay(), byTime ? QTime(1, 0) : QTime(1, 10)));

    if (byTime) {
        QCOMPARE(callCount(QStringLiteral("StartDownloadRecordEx")), 1);
        QCOMPARE(callCount(QStringLiteral("StopDownloadRecord")), 1);
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("label_downNo"))->text(),
                 QStringLiteral("0/0"));
        // A failed span marks no recording as downloaded, not even the first one, whose piece was
        // written in full. The statuses are raised only when the whole span has ended well.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(row(w).at(i).downloadStatus, 0);
    } else {
        // The queue went on with the next ticked file after the failed one.
        QCOMPARE(callCount(QStringLiteral("StartDownloadRecord")), 2);
        // The failed download is stopped on the device just like the finished one, so two starts
        // need two stops.
        QCOMPARE(callCount(QStringLiteral("StopDownloadRecord")), 2);
        QCOMPARE(row(w).at(1).downloadStatus, 3);
        QCOMPARE(row(w).at(2).downloadStatus, 0);
    }
    QCOMPARE(row(w).at(0).downloadStatus, 0);
    QCOMPARE(t->item(0, 4)->text(), getText(1132));

    // Tried again with room on the disk, the failed recording downloads.
    if (!byTime)
        QCOMPARE(t->item(0, 0)->checkState(), Qt::Checked);
    // Nothing is ticked or typed again: the kept tick, or the span still in the fields, is enough
    // for a second try.
    pushButton(d, "downloadButton")->click();
    QTRY_COMPARE(row(w).at(0).downloadStatus, 3);
    QTRY_VERIFY(!d->isDownloading());
    QCOMPARE(m_toasts.size(), 1);
    d->cancel();
}

// Playback and a download run on the same device when it sends a playback notice. The notice must
// end both: the page stops playing, and the dialog stops its download once on the device and gives
// it up.
void tst_FileDownload::devicePlaybackNoticeStopsDownloads()
{
    KVSimFleet::instance()->setDownloadSpeed(0.01);
    Widget_Playback_Video *w = searchAndOpen(1);
    QVERIFY(w);
    w->play(0);
    QVERIFY(m_page->isPlaying());
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    table(d)->item(0, 0)->setCheckState(Qt::Checked);
    d->download();
    QTRY_VERIFY(d->hasDownload());
    KVSimFleet::instance()->postPlaybackNotice(kDownloadDvr, 307);
    QTRY_VERIFY(!m_page->isPlaying());
    // This is the test environment's own toast list, filled apart from m_toasts, and it holds this
    // message by its number.
    QVERIFY(m_env->toasts.contains(QStringLiteral("#1765")));
    QVERIFY(!d->isDownloading());
    QVERIFY(!d->hasDownload());
    QCOMPARE(callCount(QStringLiteral("StopDownloadRecord")), 1);
    d->cancel();
}

// The limit lies at the first second of 1970: that moment and earlier ones give an empty text, one
// second later is shown. A date that doesn't exist, such as 30 February, is also left empty, while
// 29 February 2024 is a real day and is shown.
void tst_FileDownload::rowTimesShowNoZeroOrEpoch_data()
{
    QTest::addColumn<QVector<int>>("fields"); // year, month, day, hour, minute, second
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << QVector<int>{0, 0, 0, 0, 0, 0} << QString();
    QTest::newRow("first second of 1970")
        << QVector<int>{1970, 1, 1, 0, 0, 0} << QString();
    QTest::newRow("before 1970") << QVector<int>{1969, 12, 31, 23, 59, 59} << QString();
    QTest::newRow("no such day") << QVector<int>{2024, 2, 30, 1, 2, 3} << QString();
    QTest::newRow("second second of 1970")
        << QVector<int>{1970, 1, 1, 0, 0, 1} << QStringLiteral("1970-01-01 00:00:01");
    QTest::newRow("a day") << QVector<int>{2024, 2, 29, 23, 5, 9}
                           << QStringLiteral("2024-02-29 23:05:09");
}

void tst_FileDownload::rowTimesShowNoZeroOrEpoch()
{
    QFETCH(QVector<int>, fields);
    QFETCH(QString, shown);
    // The fields are written one by one with no check of the date, so an impossible day reaches
    // timeText just as a device could send it.
    SdkDateTime t = {};
    t.year = quint16(fields[0]);
    t.month = quint8(fields[1]);
    t.day = quint8(fields[2]);
    t.hour = quint8(fields[3]);
    t.minute = quint8(fields[4]);
    t.second = quint8(fields[5]);
    QCOMPARE(DownloadSpans::timeText(t), shown);

    // What the operator reads in the dialog's rows, for a record that starts and ends so.
    Widget_Playback_Video *w = searchAndOpen(1);
    QVERIFY(w);
    // The row is changed in the ruler before the dialog opens, because the dialog fills its table
    // from there. Columns 1 and 2 show the start and the end.
    row(w)[0].segment.start = t;
    row(w)[0].segment.end = t;
    Widget_Playback_FileDownload *d = dialogOf(w);
    QVERIFY(d);
    QCOMPARE(table(d)->item(0, 1)->text(), shown);
    QCOMPARE(table(d)->item(0, 2)->text(), shown);
    d->cancel();
}

REGISTRY_TEST_MAIN(tst_FileDownload)
#include "tst_filedownload.moc"
