// The local playback page and its windows over the local record tree, playing record files the
// media engine wrote: what they ask of the adapter (read back from the fleet's journal), the
// toasts (by text id) and the files they leave.
#include "DevMsgDistributor.h"
#include "KVChannelRight.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordFileInfo.h"
#include "RecordFileWriter.h"
#include "RulerLabelsSeen.h"
#include "KVSdkEvent.h"
#include "KVSimFleet.h"
#include "KVTreeModelPlaybackStore.h"
#include "KvCalendar.h"
#include "LocalPlaybackNotices.h"
#include "LocalRecordDay.h"
#include "MediaFileNames.h"
#include "NumberedLanguage.h"
#include "QKVAdapter.h"
#include "../recording/RecordingTestSupport.h"
#include "RegistryTestEnv.h"
#include "Widget_Local_Playback_Videos.h"
#include "Widget_Video.h"
#include "Widget_local_Playback_Video.h"
#include "LocalRecTimeLabel.h"
#include "LocalTimeRuler_label.h"
#include "widget_Localplayback_AllBars.h"
#include "widget_Localplayback_ProgressBar.h"
#include "widget_Localplayback_TimeRuler.h"
#include "widget_Localplayback_timectrl.h"
#include "widget_local_playback.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// A moment of the test day on the local clock, as the ruler and the day lists show it.
QDateTime localMoment(QTime time)
{
    // Built on the local clock and then converted, so the result names the same instant in UTC
    // whatever time zone the test runs in.
    return QDateTime(kDay, time, Qt::LocalTime).toUTC();
}

// The same moment as the adapter is given it: the device's wall clock.
qint64 deviceTime(QTime time)
{
    // The result is compared directly with the play's firstUs and lastUs and with the seek
    // argument, so it has to stay in their unit.
    return MediaFileNames::instantToDeviceTime(localMoment(time));
}

// The argument strings of one operation, one entry per call. It shows how a call was made, while
// operations() shows the order between different calls.
QStringList calls(const QString &operation)
{
    QStringList out;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->calls(operation))
        out << e.arguments;
    return out;
}

// Names of the wanted operations in journal order, repeats included. Other operations are skipped,
// so a test can check an order without listing everything that happened in between.
QStringList operations(const QStringList &wanted)
{
    QStringList out;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->journal()) {
        if (wanted.contains(e.operation))
            out << e.operation;
    }
    return out;
}

// Video packets of a file as a foreign player reads it; -1 when it does not open as a video.
int videoPacketCount(const QString &path, QSize *size)
{
    // Must start as null, so that avformat_open_input allocates the context. On failure that call
    // leaves nothing to close, which is why the early return is enough.
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    // Stays -1 when the stream info cannot be read or there is no video stream. A video stream
    // without packets gives 0 instead. In the -1 cases *size is left as the caller set it.
    int count = -1;
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
        : -1;
    if (stream >= 0) {
        const AVCodecParameters *codec = format->streams[stream]->codecpar;
        *size = QSize(codec->width, codec->height);
        count = 0;
        AVPacket *packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            // Packets of other streams and empty ones are passed over, but they are unreferenced
            // below all the same, since av_read_frame hands over a new reference each time.
            if (packet->stream_index == stream && packet->size > 0)
                ++count;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return count;
}

// Writes a pointer the way the journal prints a surface: lower-case hex without padding, so an
// address of 255 gives 0xff.
QString hexOf(const void *p)
{
    return QStringLiteral("0x%1").arg(quintptr(p), 0, 16);
}

// Searches subfolders too, because pictures are filed in a folder per day. The order is not
// defined, so callers check the count before they look at an entry.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}
} // namespace

// One record tree of three channels serves the whole run, while the page is built anew for each
// test. What a test leaves in the tree, the rights list or the static span source is therefore
// undone in cleanup(), and a test that swaps m_env puts the default one back itself.
class TestLocalPlaybackPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryTestEnv> m_env;
    // Created before the adapter is initialised and released after it, so it is there for the
    // adapter's whole lifetime.
    std::unique_ptr<DevMsgDistributor> m_distributor;
    std::unique_ptr<KVDevicesModel> m_devices;
    std::unique_ptr<KVGroupsModel> m_groups;
    // Shared with the record tree, which is given it as its drive provider.
    std::shared_ptr<FakeDrives> m_drives;
    // Receives the pictures and clips, and is removed with everything in it when the test object
    // goes.
    QTemporaryDir m_media;
    // The shared instance, not owned here.
    KVTreeModel *m_tree = nullptr;
    // Owned here: the tree is given the bare pointers, and cleanupTestCase() deletes the entries.
    QList<KVLocalRecordFileInfo *> m_files;
    std::unique_ptr<widget_local_playback> m_page;
    // Texts of the page's notices in the order shown, emptied by init(). With the numbered
    // language a text is an id such as T1400.
    QStringList m_toasts;

    // The single device of the single group set up in initTestCase(). Its ids tie the record files
    // to the tree's rows.
    KVGroupDevice *modelDevice() const { return m_groups->groups().at(0)->groupDevices().at(0); }
    // The record tree's row of channel n (rows follow the channels' first files).
    QModelIndex channelRow(int n) const
    {
        // Three levels: the first group, its first device, then row n below it.
        return m_tree->index(n, 0, m_tree->index(0, 0, m_tree->index(0, 0)));
    }
    KVGroupChannel *treeChannel(int n) const
    {
        // Neither cast is checked at run time, so n has to be an existing channel row, 0 to 2
        // here.
        return static_cast<KVGroupChannel *>(
            static_cast<QObject *>(channelRow(n).internalPointer()));
    }
    // 2 is the checked value of Qt's check states. A failing QVERIFY leaves this helper but not
    // the test that called it, which runs on with the failure recorded.
    void tick(int n) { QVERIFY(m_tree->setData(channelRow(n), 2, KVTreeModel::kCheckRole)); }
    // Does what an operator does: choose the day, tick the channels, press the button. The ticks
    // are added to any already set, and a search that goes through clears them.
    void search(const QList<int> &channels)
    {
        m_page->calendar()->setSelectedDate(kDay);
        for (int n : channels)
            tick(n);
        m_page->searchButton()->click();
    }
    // Looks a window up by its present position. After two windows are exchanged the same position
    // gives the other object, so a test that follows one window keeps the pointer.
    Widget_local_Playback_Video *window(int position) const { return m_page->windowAt(position); }
    // Delivers the end-of-play event through the window's event queue. The queue takes ownership,
    // so the event must be on the heap, and sendPostedEvents() handles it before returning, so
    // callers can check the result on the next line.
    void postPlayEnd(Widget_local_Playback_Video *w)
    {
        QCoreApplication::postEvent(w, new KVSdkEvent(KVSdkEvent::PlayInfo, 11, w));
        QCoreApplication::sendPostedEvents(w);
    }

private slots:
    void initTestCase()
    {
        resetLocalRecording();
        m_env = std::make_unique<RegistryTestEnv>();
        // Makes the notices come out as text ids, which the toast checks compare. It is loaded
        // again after each later change of m_env.
        QVERIFY(NumberedLanguage::load());
        QVERIFY(m_media.isValid());
        // Pictures and clips go to separate folders of the temporary directory, so a test can
        // count the pictures without meeting the clips.
        KVConfig::instance()->m_picturePath.setString(m_media.filePath(QStringLiteral("picture")));
        KVConfig::instance()->m_videoPath.setString(m_media.filePath(QStringLiteral("video")));
        m_distributor = std::make_unique<DevMsgDistributor>();
        // Connected once for the whole run, so it hears the notices of each test's page. The
        // second argument is not needed.
        connect(LocalPlaybackNotices::instance(), &LocalPlaybackNotices::shown, this,
                [this](const QString &text, int) { m_toasts << text; });
        QKVAdapterInit();

        m_devices = std::make_unique<KVDevicesModel>();
        m_groups = std::make_unique<KVGroupsModel>();
        auto *d = new KVDevice;
        d->Name = QStringLiteral("D1");
        d->Address = QStringLiteral("10.0.0.1");
        d->Port = 80;
        // Gives the three channels that the loop below and channelRow() count on.
        d->ChannelNum = 3;
        d->User = QStringLiteral("admin");
        m_devices->addDevice(d, false);
        // The group has to exist before the device is added, since index(0, 0) refers to it.
        m_groups->addGroup(QStringLiteral("G1"));
        m_groups->addDeviceAtIndex(d, m_groups->index(0, 0));
        m_drives = std::make_shared<FakeDrives>();
        const QString root = m_drives->addDrive(QStringLiteral("d"), 100000);
        // Set before the tree instance is fetched, so the tree looks at the fake drive rather than
        // the machine's own.
        KVTreeModel::setDriveProvider(m_drives);
        m_tree = KVTreeModel::instance();
        KVLocalPlaybackStore::install(KVTreeModelPlaybackStore::instance());
        // Two files of 8 s per channel: 10:00:00 and 10:00:10 of the day on the local clock
        // the page shows; the index holds them in UTC.
        for (int n = 0; n < 3; ++n) {
            // Files are named by channel and number, c0_0.rf to c2_1.rf, and later tests recognise
            // a channel's list by this name. They cover 10:00:00 to 10:00:08 and 10:00:10 to
            // 10:00:18, which leaves a gap of two seconds.
            for (int k = 0; k < 2; ++k) {
                const QDateTime first = localMoment(QTime(10, 0, 10 * k));
                const QString path = root + QStringLiteral("/c%1_%2.rf").arg(n).arg(k);
                // The file itself carries the device's wall clock, while the index entry below
                // carries the same instant in UTC. Mixing the two up would shift the file by the
                // zone offset.
                QVERIFY(writeRecord(path, MediaFileNames::instantToDeviceTime(first), 8));
                auto *f = new KVLocalRecordFileInfo;
                f->GroupDevId = modelDevice()->ID;
                f->ChannelId = modelDevice()->groupChannels().at(n)->ID;
                f->filePath = path;
                f->StartTime = first;
                f->EndTime = first.addSecs(8);
                f->timesKnown = true;
                m_files << f;
                m_tree->addRecordFile(f);
            }
        }
        // Two files of one channel share a row: six files, three rows.
        QCOMPARE(m_tree->rowCount(m_tree->index(0, 0, m_tree->index(0, 0))), 3);
    }
    void init()
    {
        // Sound starts closed, which the volume check relies on: no volume may be sent until a
        // test opens the sound.
        KVConfig::instance()->m_autoOpenSound.setBool(false);
        KVConfig::instance()->m_enableMultiSound.setBool(false);
        m_page = std::make_unique<widget_local_playback>();
        m_page->setObjectName(QStringLiteral("localplayback"));
        m_page->resize(1280, 800);
        m_page->show();
        // Cleared after the page is up, so that calls made while building it do not count in a
        // test.
        KVSimFleet::instance()->clearJournal();
        m_toasts.clear();
        m_env->toasts.clear();
    }
    void cleanup()
    {
        // The source is static and may hold a lambda that uses this object's tree. It would
        // otherwise carry over into the next test and change how its ruler is fitted.
        LocalTimeRuler_label::setSpanSource(nullptr);
        // Harmless when a test has already destroyed the page itself.
        m_page.reset();
        // The tree outlives the page, so ticks and file lists left over would be part of the next
        // test's search.
        m_tree->clearChecks();
        m_tree->clearFileLists();
        Model_ServiceLocator::getCurUserRight()->channelRightList().clear();
    }
    void cleanupTestCase()
    {
        // The store is withdrawn first, while the tree and the models are still there.
        KVLocalPlaybackStore::install(nullptr);
        resetLocalRecording();
        qDeleteAll(m_files);
        // Groups go before the devices they refer to.
        m_groups.reset();
        m_devices.reset();
        // Released while the distributor still exists, the reverse of the order in initTestCase().
        QKVAdapterRelease();
        m_distributor.reset();
        m_env.reset();
    }

    // Follows one independent window through start, speed steps, volume and the end of its list,
    // checking the calls that reach the adapter at each stage.
    void windowPlaysItsFilesAndSteps()
    {
        search({0, 1});
        Widget_local_Playback_Video *w = window(0);
        QCOMPARE(w->channel(), treeChannel(0));
        QVERIFY(w->isPlayable());
        QSignalSpy status(w, &Widget_local_Playback_Video::playStatusChanged);
        w->play();
        // The window record (surface, no group, 64, index) and both 296-byte entries, read
        // at their stride: the play spans the first file's start into the second file. The
        // engine opened the list before the start, off the window's thread.
        QCOMPARE(calls(QStringLiteral("OpenLocalFileList")).size(), 1);
        // value(0) gives an empty string when nothing was started, so the comparison below fails
        // plainly instead of reading past the list.
        const QString started = calls(QStringLiteral("StartLocalFileListPlay")).value(0);
        // Cut before the play id, which differs from run to run. The fixed part says two files, no
        // group and window 0.
        QCOMPARE(started.section(" id", 0, 0),
                 QStringLiteral("files 2 option 64 group 0 window 0 opened"));
        const QString record = QStringLiteral(" surface %1 entry 296").arg(hexOf(w->surface()));
        QVERIFY2(started.endsWith(record), qPrintable(started));
        const KVSimFleet::PlayInfo info = KVSimFleet::instance()->play(w->playId());
        QCOMPARE(info.firstUs, deviceTime(QTime(10, 0, 0)));
        // The second file begins at 10:00:10 and ends at 10:00:18, so a last time between these
        // shows that both entries were read and not just the first.
        QVERIFY(info.lastUs > deviceTime(QTime(10, 0, 10)));
        QVERIFY(info.lastUs <= deviceTime(QTime(10, 0, 18)));
        QCOMPARE(status.count(), 1);
        QVERIFY(status.at(0).at(0).toBool());
        QVERIFY(w->playId() != 0);
        // Frames are shown some time after the start, hence the wait.
        QTRY_VERIFY(KVSimFleet::instance()->play(w->playId()).shown > 0);
        // Playing alone and playing in a group exclude each other: the box is locked while a
        // window plays and freed when its list ends.
        QVERIFY(!m_page->synchronousBox()->isEnabled());

        KVSimFleet::instance()->clearJournal();
        // The fifth fast() meets the upper end and sends 19 again. The five slow() calls then go
        // down through 18, 17, 16 and 4 to 5, which gives ten entries in all.
        for (int i = 0; i < 5; ++i)
            w->fast();
        w->slow();
        for (int i = 0; i < 4; ++i)
            w->slow();
        QStringList modes;
        // Keeps the word that follows "mode " in the argument string.
        for (const QString &a : calls(QStringLiteral("SetPlayMode")))
            modes << a.section(QStringLiteral("mode "), 1).section(' ', 0, 0);
        QCOMPARE(modes, QStringList({"16", "17", "18", "19", "19", "18", "17", "16", "4", "5"}));
        QVERIFY(calls(QStringLiteral("SetPlayMode")).first().contains("selector 256"));

        KVSimFleet::instance()->clearJournal();
        // With the sound closed neither value is sent. After openSound() the value 100 goes out,
        // and opening and setting together make exactly one call.
        w->setSoundValue(101);
        w->setSoundValue(100);
        QVERIFY(calls(QStringLiteral("SetPlayVolume")).isEmpty());
        w->openSound();
        w->setSoundValue(100);
        QCOMPARE(calls(QStringLiteral("SetPlayVolume")).size(), 1);

        // The end of the list stops an independent window.
        postPlayEnd(w);
        // A play id of 0 means the window is not playing. The tests use it that way throughout.
        QCOMPARE(w->playId(), 0u);
        QCOMPARE(calls(QStringLiteral("StopLocalPlayHandle")).size(), 1);
        QVERIFY(m_page->synchronousBox()->isEnabled());
        KVSimFleet::instance()->clearJournal();
        // Without a play these must not reach the adapter, which would have no play to apply them
        // to.
        w->pause();
        w->slow();
        w->fast();
        QVERIFY(calls(QStringLiteral("SetPlayMode")).isEmpty());
    }

    // The selected window's play time shows beside the speed and in the ruler's red label,
    // and the ruler comes back to it when the operator has moved it elsewhere.
    // Play right after a search, with no window chosen: the time shows all the same, as the
    // first window that can play is the selected one; a window the operator chose stays so.
    void aSearchSelectsTheFirstWindowThatCanPlay()
    {
        // A new page may already have a current window, as long as that window has no channel.
        QVERIFY(!m_page->currentWindow() || !m_page->currentWindow()->channel());
        search({1, 2});
        QCOMPARE(m_page->currentWindow(), window(0));
        m_page->play();
        QTRY_VERIFY(!m_page->playTimeLabel()->text().isEmpty());
        // Nothing runs the event loop between the two reads, so the ruler and the text label show
        // the same report.
        LocalTimeRuler_label *ruler = m_page->timeControl()->rulerStrip()->ruler();
        QCOMPARE(ruler->labelTime().toString("hh:mm:ss"), m_page->playTimeLabel()->text());
        m_page->stop();

        // The operator's choice is window 1. The second search fills window 0 as well, yet must
        // not move the selection there.
        window(1)->setSelected(true);
        search({0, 1});
        QCOMPARE(m_page->currentWindow(), window(1));
    }

    void playTimeShowsAndTheRulerFollowsIt()
    {
        search({0, 1});
        Widget_local_Playback_Video *w = window(0);
        w->setSelected(true);
        LocalTimeRuler_label *ruler = m_page->timeControl()->rulerStrip()->ruler();
        // The bar that belongs to window 0. Its play time is the reference for both the text and
        // the ruler's label.
        const LocalRecTimeLabel *bar = m_page->timeControl()->bars()->bar(0)->timeLabel();
        QVERIFY(m_page->playTimeLabel()->text().isEmpty());
        // An invalid time stands for no label on the ruler.
        QVERIFY(!ruler->labelTime().isValid());
        w->play();
        QTRY_VERIFY(!m_page->playTimeLabel()->text().isEmpty());
        QVERIFY(bar->playTime().isValid());
        // The text has whole seconds, so it is compared as formatted. The ruler keeps the time
        // itself and is compared directly below.
        QCOMPARE(m_page->playTimeLabel()->text(), bar->playTime().toString("hh:mm:ss"));
        QCOMPARE(ruler->labelTime(), bar->playTime());

        // Moved two hours away by the operator: the next report brings the scale back.
        for (int i = 0; i < 24; ++i)
            ruler->forward();
        // True when the label's x lies on the scale, from the left margin to the margin plus all
        // divisions at their present width. 24 steps make two hours, so one forward() is five
        // minutes.
        const auto shown = [ruler] {
            const int x = ruler->xForTime(ruler->labelTime());
            return x >= LocalTimeRuler_label::kLeftMarginPx
                   && x <= LocalTimeRuler_label::kLeftMarginPx
                               + LocalTimeRuler_label::kDivisions * ruler->divisionWidthPx();
        };
        QVERIFY(!shown());
        // Created after the scale was moved, so the wait ends on a report that comes later and not
        // on one already counted.
        QSignalSpy reported(w, &Widget_local_Playback_Video::updateTimeposForPlay);
        QVERIFY(reported.wait(kTestWaitMs));
        QVERIFY(shown());
        QCOMPARE(ruler->labelTime(), bar->playTime());

        // Another window selected that does not play: no time.
        window(2)->setSelected(true);
        // Window 0 still plays here. The label follows the selection and not whichever window
        // happens to play.
        QVERIFY(m_page->playTimeLabel()->text().isEmpty());
        // Selecting the window again brings the time back at once, without waiting for its next
        // report.
        w->setSelected(true);
        QCOMPARE(m_page->playTimeLabel()->text(), bar->playTime().toString("hh:mm:ss"));
        m_page->stop();
        QVERIFY(m_page->playTimeLabel()->text().isEmpty());
        QVERIFY(!ruler->labelTime().isValid());
    }

    // As the operator does it: the mouse on the window's bar, a double-click there, then off
    // to the controls and play. The ruler then shows one red label, over the play time's x,
    // with the play time on the visible scale and the bar's white pointer under it.
    void playLabelStandsOverThePlayTimeOnTheRuler()
    {
        // The search fits the ruler to the day lists, as the application has it do.
        LocalTimeRuler_label::setSpanSource([this](QTime *start, QTime *end) {
            // The span has to be worked out again first, since the two reads below return what the
            // last refresh found.
            m_tree->refreshPlaySpan();
            *start = m_tree->spanStart();
            *end = m_tree->spanEnd();
        });
        // Comes after the span source is set, because the ruler is fitted during the search.
        search({0});
        Widget_local_Playback_Video *w = window(0);
        w->setSelected(true);
        LocalTimeRuler_label *ruler = m_page->timeControl()->rulerStrip()->ruler();
        LocalRecTimeLabel *bar = m_page->timeControl()->bars()->bar(0)->timeLabel();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        // 10:00:05 lies inside the first file, which ends at 10:00:08.
        const QPoint onBar(bar->xForTime(QTime(10, 0, 5)), 12);
        QTest::mouseMove(bar, onBar);
        QTRY_VERIFY(ruler->hoverTime().isValid());
        QTest::mouseDClick(bar, Qt::LeftButton, {}, onBar);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, onBar);
        // The pointer has to leave the bar before the labels are counted. While it rests there the
        // ruler has a hover time, and the test is about the play time's label alone.
        QTest::mouseMove(m_page->playTimeLabel());
        QTRY_VERIFY(!ruler->hoverTime().isValid());

        w->play();
        QSignalSpy reported(w, &Widget_local_Playback_Video::updateTimeposForPlay);
        QVERIFY(reported.wait(kTestWaitMs));
        // Read once and used for all the checks below, so they speak of the same moment.
        const QTime play = bar->playTime();
        QVERIFY(play.isValid());
        QCOMPARE(ruler->labelTime(), play);
        const int m = LocalTimeRuler_label::kLeftMarginPx;
        const int x = ruler->xForTime(play);
        // The right end is excluded here: x has to fall inside the last division and not on its
        // closing edge.
        QVERIFY(x >= m && x < m + LocalTimeRuler_label::kDivisions * ruler->divisionWidthPx());
        // Looks at what the ruler actually paints. A second label, such as one left from the
        // hover, would make the count 2.
        const QList<SeenRulerLabel> seen = redLabelsOf(*ruler);
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.at(0).upper);
        QVERIFY2(seen.at(0).left <= x && x <= seen.at(0).right,
                 qPrintable(QStringLiteral("label %1-%2, play time at %3")
                                .arg(seen.at(0).left).arg(seen.at(0).right).arg(x)));
        // The y of 0 matters little: the check is that the pointer's x falls on the bar.
        QVERIFY(bar->barArea().contains(QPoint(bar->playX(), 0)));
        // The ruler and the bar measure their scale from the same time at their left ends.
        QCOMPARE(bar->playX() - LocalRecTimeLabel::kLeftMarginPx, x - m);
        m_page->stop();
    }

    void snapshotClipAndZoom()
    {
        search({0});
        Widget_local_Playback_Video *w = window(0);
        w->play();
        // Both waits are needed before a picture is taken: one for a frame on the surface, one for
        // a played time other than 0.
        QTRY_VERIFY(KVSimFleet::instance()->play(w->playId()).shown > 0);
        QTRY_VERIFY(QKVAdapterGetCurPlayedTime(w->playHandle(), w->playId(), 256, nullptr) != 0);
        w->capture();
        const QStringList pictures = filesUnder(m_media.filePath(QStringLiteral("picture")));
        QCOMPARE(pictures.size(), 1);
        QVERIFY(pictures.first().contains(QStringLiteral("/20260309/")));
        QVERIFY(pictures.first().contains(QStringLiteral("_8192_")));
        QVERIFY(pictures.first().endsWith(QStringLiteral(".png")));
        // The notice for a picture is its full path, where other notices are text ids.
        QCOMPARE(m_toasts, QStringList{pictures.first()});

        m_toasts.clear();
        // record() is a switch: this call begins the clip and the next one ends it.
        w->record();
        QVERIFY(w->isRecording());
        QCOMPARE(m_toasts, QStringList{QStringLiteral("T1255")});
        // Two seconds of frames into the clip.
        const qint64 shown = KVSimFleet::instance()->play(w->playId()).shown;
        // 50 more frames stand for the two seconds, at 25 a second. The count is taken from the
        // moment the clip began, so frames shown earlier do not shorten it.
        QTRY_VERIFY(KVSimFleet::instance()->play(w->playId()).shown > shown + 50);
        w->record();
        QVERIFY(!w->isRecording());
        QCOMPARE(m_toasts.last(), w->clipPath());
        QVERIFY(w->clipPath().startsWith(m_media.filePath(QStringLiteral("video"))));
        // The file may be filled after record() returns, so its size is waited for.
        QTRY_VERIFY(QFileInfo(w->clipPath()).size() > 0);
        QVERIFY(QFileInfo::exists(MediaFileNames::pictureNameForFile(w->clipPath())));
        QSize clipSize;
        // The clip is read back with libavformat and not with the program's own reader, which
        // shows that other players can open it. More than one packet rules out a file with a lone
        // picture.
        QVERIFY(videoPacketCount(w->clipPath(), &clipSize) > 1);
        QCOMPARE(clipSize, QSize(352, 288));

        // A stop ends a running clip before the play.
        w->record();
        // Cleared once the third clip is running, so the list below holds just what stop() does.
        KVSimFleet::instance()->clearJournal();
        w->stop();
        // The clip is closed while the play it takes its frames from still exists.
        QCOMPARE(operations({"Stoplocalrecord", "StopLocalPlayHandle"}),
                 QStringList({"Stoplocalrecord", "StopLocalPlayHandle"}));
        QVERIFY(!w->isRecording());

        // A band under 4 pixels resets the view.
        w->play();
        w->zoom();
        QVERIFY(w->isZooming());
        KVSimFleet::instance()->clearJournal();
        // From (20, 20) to (22, 22) the band is far below 4 pixels each way. It still sends one
        // view area, the reset, and leaves no selection behind.
        QTest::mousePress(w->surface(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(w->surface(), QPoint(22, 22));
        QTest::mouseRelease(w->surface(), Qt::LeftButton, {}, QPoint(22, 22));
        QCOMPARE(calls(QStringLiteral("SetViewArea")).size(), 1);
        QVERIFY(w->selection().isNull());
    }

    // The window starts playing under the default user, and the user changes while it plays. The
    // tools must ask for the right when they are used and not rely on what held at the start.
    void rightsRefuseTools()
    {
        search({0});
        Widget_local_Playback_Video *w = window(0);
        w->play();
        // Released before the new one is made. Assigning directly would build the second
        // environment while the first still existed.
        m_env.reset();
        m_env = std::make_unique<RegistryTestEnv>(KVUser::Operator);
        QVERIFY(NumberedLanguage::load());
        auto *denied = new KVChannelRight;
        denied->GroupChannelID = treeChannel(0)->ID;
        // Playback itself is allowed, so the refusal below comes from the picture right, which
        // this entry does not grant.
        denied->LocalPlayBack = true;
        Model_ServiceLocator::getCurUserRight()->channelRightList().append(denied);
        KVSimFleet::instance()->clearJournal();
        m_toasts.clear();
        w->capture();
        QCOMPARE(m_toasts, QStringList{QStringLiteral("T1489") + "1" + QStringLiteral("T1250")});
        QVERIFY(calls(QStringLiteral("Capture")).isEmpty());
        // Not even the played time is asked for: the right is checked before the adapter is called
        // at all.
        QVERIFY(calls(QStringLiteral("GetCurPlayedTime")).isEmpty());
        w->stop();
        // The default environment is restored before the test ends, since init() does not build a
        // new one for the next test.
        m_env.reset();
        m_env = std::make_unique<RegistryTestEnv>();
        QVERIFY(NumberedLanguage::load());
    }

    void searchNeedsChannelsAndRights()
    {
        m_page->calendar()->setSelectedDate(kDay);
        // A day but no ticked channel: the search ends with a notice, the button stays usable and
        // the windows stay empty.
        m_page->searchButton()->click();
        QCOMPARE(m_toasts, QStringList{QStringLiteral("T1400")});
        QVERIFY(m_page->searchButton()->isEnabled());
        QVERIFY(!window(0)->channel());

        m_env.reset();
        m_env = std::make_unique<RegistryTestEnv>(KVUser::Operator);
        QVERIFY(NumberedLanguage::load());
        // An operator needs an entry for each channel. All three allow playback at first, so that
        // the ticks below are accepted.
        for (int n = 0; n < 3; ++n) {
            auto *r = new KVChannelRight;
            r->GroupChannelID = treeChannel(n)->ID;
            r->LocalPlayBack = true;
            Model_ServiceLocator::getCurUserRight()->channelRightList().append(r);
        }
        tick(0);
        tick(1);
        tick(2);
        // The right of the second is taken after it was ticked.
        Model_ServiceLocator::getCurUserRight()->channelRightList().at(1)->LocalPlayBack = false;
        m_toasts.clear();
        m_page->searchButton()->click();
        QCOMPARE(m_toasts, QStringList{QStringLiteral("T1402")});
        // The refused channel leaves its place empty: channel 2 stays in window 2 and does not
        // move up to window 1. The bars follow the same positions, with 2, 0 and 2 files.
        QCOMPARE(window(0)->channel(), treeChannel(0));
        QVERIFY(!window(1)->channel());
        QCOMPARE(window(2)->channel(), treeChannel(2));
        QCOMPARE(m_page->timeControl()->recordFileCount(0), 2);
        QCOMPARE(m_page->timeControl()->recordFileCount(1), 0);
        QCOMPARE(m_page->timeControl()->recordFileCount(2), 2);
        // A search that goes through uses up the ticks, the refused channel's included.
        QVERIFY(m_tree->checkedChannels().isEmpty());
        for (int n = 0; n < 3; ++n)
            QCOMPARE(channelRow(n).data(KVTreeModel::kCheckRole).toInt(), 0);

        // While a window plays, a search changes nothing: no window loses its channel, its
        // list or its bar.
        window(0)->play();
        // One channel is ticked again, so a search that ignored the playing window would have
        // something to place.
        tick(2);
        KVSimFleet::instance()->clearJournal();
        m_page->searchButton()->click();
        QVERIFY(window(0)->playId() != 0);
        QVERIFY(m_page->searchButton()->isEnabled());
        for (int n : {0, 2}) {
            QCOMPARE(window(n)->channel(), treeChannel(n));
            QCOMPARE(m_page->timeControl()->recordFileCount(n), 2);
            QVERIFY(KVLocalPlaybackStore::current()->fileSpansOfWindow(n));
        }
        // The tick survives because the search did not go through, unlike the one above that
        // cleared them all.
        QVERIFY(m_tree->checkedChannels().contains(treeChannel(2)));
        m_page->stop();
        m_env.reset();
        m_env = std::make_unique<RegistryTestEnv>();
        QVERIFY(NumberedLanguage::load());
    }

    void dropAfterASearchGetsItsOwnList()
    {
        search({0, 1});
        // The surface tells the page which window the channel was dropped on.
        m_page->searchResponse(treeChannel(2), window(3)->surface());
        Widget_local_Playback_Video *w = window(3);
        QCOMPARE(w->channel(), treeChannel(2));
        // A drop starts playing at once, whereas a search only fills the windows.
        QVERIFY(w->playId() != 0);
        KVLocalPlaybackStore *store = KVLocalPlaybackStore::current();
        // Each window keeps its own list: the drop brings channel 2's files to window 3 and leaves
        // window 0 with those of channel 0.
        QVERIFY(store->fileSpansOfWindow(3)->first()->path.contains(QStringLiteral("/c2_")));
        QVERIFY(store->fileSpansOfWindow(0)->first()->path.contains(QStringLiteral("/c0_")));
        QCOMPARE(m_page->timeControl()->recordFileCount(3), 2);
        QCOMPARE(m_page->currentWindow(), w);
        m_page->stop();
        // A drop while a group plays is refused.
        m_page->synchronousBox()->setChecked(true);
        m_page->play();
        // Makes sure a group exists, as otherwise the refusal below would have another cause.
        QVERIFY(m_page->hasGroup());
        m_toasts.clear();
        m_page->searchResponse(treeChannel(1), window(5)->surface());
        QCOMPARE(m_toasts, QStringList{QStringLiteral("T1391")});
        // The refused drop must not leave a channel behind in the window.
        QVERIFY(!window(5)->channel());
        m_page->stop();
        m_page->synchronousBox()->setChecked(false);
    }

    void pagesMaximiseAndExchange()
    {
        search({0, 1});
        // Windows up to 31 in use: 6-window pages start at 0, 6 ... 30, then 0 again.
        for (int i = 2; i < 32; ++i)
            window(i)->setChannel(treeChannel(i % 3));
        // This layout shows six windows, as the page starts below confirm.
        m_page->switchVideoLayout(2);
        QList<int> firsts;
        for (int k = 0; k < 6; ++k) {
            m_page->OnNextScreen();
            firsts << m_page->firstWindowOfPage();
        }
        QCOMPARE(firsts, QList<int>({6, 12, 18, 24, 30, 0}));
        // Stepping back from the first page wraps round to the last. With 32 windows in use and 5
        // x 6 before it, that page holds windows 30 and 31 alone.
        m_page->OnPreScreen();
        QCOMPARE(m_page->placedWindows(), QList<Widget_local_Playback_Video *>(
                                              {window(30), window(31)}));

        // Double-click on window 5 of 16 and back.
        m_page->switchVideoLayout(7);
        // Emits the window's signal by name. Sender and receiver share the thread, so the call
        // runs directly and the layout can be checked on the next line.
        QMetaObject::invokeMethod(window(5), "mouseDoubleClickSignal");
        QCOMPARE(m_page->placedWindows(), QList<Widget_local_Playback_Video *>{window(5)});
        QMetaObject::invokeMethod(window(5), "mouseDoubleClickSignal");
        QCOMPARE(m_page->placedWindows().size(), 16);
        QCOMPARE(m_page->placedWindows().first(), window(0));
        // Gives the extra channels back, so that play() below concerns windows 0 and 1 and no
        // others.
        for (int i = 2; i < 32; ++i)
            window(i)->releaseChannel();

        // Exchanging two playing windows keeps each channel with its list and seek.
        m_page->play();
        // Kept as pointers, since window(0) and window(1) return the other one after the exchange.
        Widget_local_Playback_Video *a = window(0);
        Widget_local_Playback_Video *b = window(1);
        emit a->switchVideoFrame(a, b);
        QCOMPARE(window(1), a);
        QCOMPARE(window(0), b);
        QCOMPARE(m_page->timeControl()->recordFileCount(1), 2);
        KVSimFleet::instance()->clearJournal();
        // Position 1 now belongs to a. The single seek must therefore carry a's play id, and its
        // time, 10:00:11, lies in that channel's second file.
        m_page->changePlayPos(QTime(10, 0, 11), 1);
        const QStringList seeks = calls(QStringLiteral("SetPlayTimePosEx"));
        QCOMPARE(seeks.size(), 1);
        QVERIFY(seeks.first().startsWith(QStringLiteral("id %1 ").arg(a->playId())));
        QVERIFY(seeks.first().endsWith(QString::number(deviceTime(QTime(10, 0, 11)))));
        m_page->stop();
    }

    void synchronousGroup()
    {
        // With no channel in any window there is nothing to group, so play() must not create one.
        m_page->synchronousBox()->setChecked(true);
        m_page->play();
        QVERIFY(calls(QStringLiteral("CreateSysRecordPlay")).isEmpty());

        search({0, 1});
        KVSimFleet::instance()->clearJournal();
        m_page->play();
        QVERIFY(m_page->hasGroup());
        // All windows join before the group starts. Both starts are there as soon as play()
        // returns, unlike independent windows, where the second waits for the event loop.
        QCOMPARE(operations({"CreateSysRecordPlay", "StartLocalFileListPlay",
                             "StartSysRecordPlay"}),
                 QStringList({"CreateSysRecordPlay", "StartLocalFileListPlay",
                              "StartLocalFileListPlay", "StartSysRecordPlay"}));
        // Window k is expected in start k, with the group option 128 in place of the 64 an
        // independent window uses, and with its own surface.
        const QStringList starts = calls(QStringLiteral("StartLocalFileListPlay"));
        for (int k = 0; k < starts.size(); ++k) {
            QVERIFY(starts.at(k).contains(QStringLiteral("option 128 group ")));
            QVERIFY(starts.at(k).contains(QStringLiteral(" window %1 ").arg(k)));
            QVERIFY(starts.at(k).endsWith(
                QStringLiteral(" surface %1 entry 296").arg(hexOf(window(k)->surface()))));
        }
        // Both windows must name the same group, and one other than 0, which would mean none.
        const quint32 groupPlay = KVSimFleet::instance()->play(window(0)->playId()).groupPlayId;
        QVERIFY(groupPlay != 0);
        QCOMPARE(KVSimFleet::instance()->play(window(1)->playId()).groupPlayId, groupPlay);
        QVERIFY(m_page->isPlaying());

        KVSimFleet::instance()->clearJournal();
        // A second play() on a running group does nothing at all, so the whole journal is checked
        // and not one operation.
        m_page->play();
        QVERIFY(KVSimFleet::instance()->journal().isEmpty());
        m_page->fast();
        m_page->fast();
        QCOMPARE(m_page->speedLabel()->text(), QStringLiteral("x 4"));

        // A double-click on bar 1 moves both windows.
        KVSimFleet::instance()->clearJournal();
        m_page->changePlayPos(QTime(10, 0, 12), 1);
        // The seeks happen while the group is halted. One stop and one start enclose both, so the
        // windows resume together from the new time.
        QCOMPARE(operations({"StopSysRecordPlay", "SetPlayTimePosEx", "StartSysRecordPlay"}),
                 QStringList({"StopSysRecordPlay", "SetPlayTimePosEx", "SetPlayTimePosEx",
                              "StartSysRecordPlay"}));

        // The end of one window's list ends the group; the box stays checked.
        KVSimFleet::instance()->clearJournal();
        // Sent to window 1 alone, yet window 0 has to stop with it.
        postPlayEnd(window(1));
        QVERIFY(!m_page->hasGroup());
        QVERIFY(!m_page->isPlaying());
        QCOMPARE(window(0)->playId(), 0u);
        QCOMPARE(window(1)->playId(), 0u);
        // The group is stopped and destroyed first, and the two window plays are closed after
        // that.
        QCOMPARE(operations({"StopSysRecordPlay", "DestroySysRecordPlay", "StopLocalPlayHandle"}),
                 QStringList({"StopSysRecordPlay", "DestroySysRecordPlay", "StopLocalPlayHandle",
                              "StopLocalPlayHandle"}));
        QVERIFY(m_page->synchronousBox()->isChecked());
        m_page->synchronousBox()->setChecked(false);
    }

    void fullScreenAndBack()
    {
        search({0});
        window(0)->play();
        Widget_Local_Playback_Videos *area = m_page->videoArea();
        // Remembered because full screen takes the area out of this parent, and it must return to
        // the same one.
        QWidget *stack = area->parentWidget();
        // The area opens on the screen that holds the cursor, so the cursor is put at a known
        // place first.
        QCursor::setPos(QPoint(100, 100));
        m_page->FullScreen();
        QVERIFY(m_page->isVideoAreaFullScreen());
        QVERIFY(area->isWindow());
        QVERIFY(!m_page->isVisible());
        QCOMPARE(area->screen(), QGuiApplication::screenAt(QCursor::pos()));
        // The playing window moves along with the area, so its top-level window is now the area
        // and no longer the page.
        QCOMPARE(window(0)->window(), area);
        QVERIFY(window(0)->playId() != 0);
        // Escape brings the area back into the page, the window still playing.
        QTest::keyClick(area, Qt::Key_Escape);
        QVERIFY(!m_page->isVideoAreaFullScreen());
        QCOMPARE(area->parentWidget(), stack);
        QVERIFY(m_page->isVisible());
        QCOMPARE(window(0)->window(), m_page.get());
        QVERIFY(window(0)->playId() != 0);

        // A page closed in full screen takes its windows and shows its window again.
        m_page->FullScreen();
        // In full screen the area is a window of its own, so the page's child widgets no longer
        // include it and the page has to see to its deletion. The QPointer turns null once that
        // has happened.
        QPointer<Widget_Local_Playback_Videos> gone(area);
        m_page.reset();
        QVERIFY(gone.isNull());
    }

    // Play starts the first window at once and each other one from a later pass of the event
    // loop; a command on the windows meanwhile starts those still waiting first, and Stop
    // drops them.
    void playStartsTheFirstWindowAtOnceAndTheRestFromTheEventLoop()
    {
        search({0, 1, 2});
        // Positions of the windows that have a play id, in ascending order. An empty list means
        // nothing plays.
        auto playing = [this]() {
            QList<int> on;
            for (int i = 0; i < 3; ++i) {
                if (window(i)->playId() != 0)
                    on << i;
            }
            return on;
        };
        m_page->play();
        // No event has been handled since play(), so the other two must still be waiting.
        QCOMPARE(playing(), QList<int>{0});
        QCOMPARE(m_page->waitingWindowCount(), 2);
        // The waiting itself runs the event loop, which lets the remaining windows start.
        QTRY_COMPARE(playing(), QList<int>({0, 1, 2}));
        QCOMPARE(m_page->waitingWindowCount(), 0);
        QStringList windows;
        for (const QString &start : calls(QStringLiteral("StartLocalFileListPlay")))
            windows << start.section(QStringLiteral(" window "), 1).section(u' ', 0, 0);
        // The windows start one after another by position, the first one included.
        QCOMPARE(windows, QStringList({"0", "1", "2"}));
        m_page->stop();

        m_page->play();
        QCOMPARE(m_page->waitingWindowCount(), 2);
        // pause() applies to all the windows, so the two still waiting are started first.
        // Otherwise they would begin playing later, after the pause.
        m_page->pause();
        QCOMPARE(playing(), QList<int>({0, 1, 2}));
        QCOMPARE(m_page->waitingWindowCount(), 0);
        m_page->stop();

        m_page->play();
        m_page->stop();
        QCOMPARE(m_page->waitingWindowCount(), 0);
        // Cleared after stop(), so that a start left behind would be the sole entry of its kind.
        KVSimFleet::instance()->clearJournal();
        // Two passes give a forgotten start the chance to run. The checks below would prove
        // nothing without them.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(playing().isEmpty());
        QVERIFY(calls(QStringLiteral("StartLocalFileListPlay")).isEmpty());
    }

    void openChannelFromAnotherPage()
    {
        // Nothing recorded today: the channel's newest day with recordings is chosen.
        m_page->calendar()->setSelectedDate(QDate::currentDate());
        // Search and play in one step: the channel is placed in the first free window and starts
        // without a press of any button.
        m_page->openChannel(treeChannel(2));
        QCOMPARE(m_page->calendar()->firstSelectedDate(), kDay);
        QCOMPARE(window(0)->channel(), treeChannel(2));
        QVERIFY(window(0)->playId() != 0);
        QCOMPARE(m_page->timeControl()->recordFileCount(0), 2);
        // The next channel takes the next free window; the first keeps playing.
        m_page->openChannel(treeChannel(1));
        QCOMPARE(window(1)->channel(), treeChannel(1));
        QVERIFY(window(1)->playId() != 0);
        QVERIFY(window(0)->playId() != 0);
        QCOMPARE(m_page->timeControl()->recordFileCount(1), 2);
        // The newest start has to be the one for window 1, which shows that window 0 was not
        // started afresh.
        QVERIFY(calls(QStringLiteral("StartLocalFileListPlay")).last().contains(" window 1 "));
        m_page->stop();

        m_env.reset();
        m_env = std::make_unique<RegistryTestEnv>(KVUser::Operator);
        QVERIFY(NumberedLanguage::load());
        // An entry with playback switched off, so openChannel() has to refuse the channel although
        // it played a moment ago under the default user.
        auto *denied = new KVChannelRight;
        denied->GroupChannelID = treeChannel(1)->ID;
        denied->LocalPlayBack = false;
        Model_ServiceLocator::getCurUserRight()->channelRightList().append(denied);
        KVSimFleet::instance()->clearJournal();
        m_page->openChannel(treeChannel(1));
        // The list was last emptied in init(), so this also shows that the two successful openings
        // gave no notice.
        QCOMPARE(m_toasts, QStringList{QStringLiteral("T1482")});
        QVERIFY(calls(QStringLiteral("StartLocalFileListPlay")).isEmpty());
        m_env.reset();
        m_env = std::make_unique<RegistryTestEnv>();
        QVERIFY(NumberedLanguage::load());
    }
};

REGISTRY_TEST_MAIN(TestLocalPlaybackPage)
#include "tst_localplaybackpage.moc"
