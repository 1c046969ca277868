// Long work at the limits the README names for files from outside, and how long the GUI thread
// goes without its event loop meanwhile (target: under 100 ms at a time):
// - a device list of 4,096 devices read and registered from the import page, sessions started
//   against the simulated fleet (which has none of them: every login fails, is told and is
//   retried), watched until a round of retries has come back;
// - a log backup of 8,000,000 elements (the README's limit, within its 256 MB) viewed on the
//   log page;
// - a PNG of 16000 x 16000 pixels opened in the picture viewer and added as a map, each after
//   a map has been shown on the E-map page;
// - a map of 5792 x 5792 pixels (at the decode budget) added and opened again, the window's
//   longest stop split into the time its thread ran, waited for a core and slept;
// - Open Video with a record file of 1 GB without an index (a recording cut off by a crash: its
//   end is found by reading it through), and local playback with one in a channel's day list;
// - the log viewer with a file of one line of 1 MB, and with a file of 16 MB of short lines.
// Each part runs in a process of its own, so that the memory figure of one is not the other's.
#include "BenchFigure.h"
#include "BenchHome.h"
#include "BenchResident.h"
#include "Dialog_Base.h"
#include "EmapDialogRunner.h"
#include "GuiBlockWatch.h"
#include "KVDevice.h"
#include "KVDeviceListFile.h"
#include "KVDevicesModel.h"
#include "KVEMapsModel.h"
#include "KVEmap.h"
#include "KVEmapPreview.h"
#include "KVEditEmapWidget.h"
#include "KVEmapShowWidget.h"
#include "KVLogBackup.h"
#include "KVLogsModel.h"
#include "KVPicLable.h"
#include "KVRegistryNotices.h"
#include "KVSimFleet.h"
#include "KVUser.h"
#include "Model_ServiceLocator.h"
#include "PictureFiles.h"
#include "QKVAdapter.h"
#include "Widget_AddEmap.h"
#include "Widget_Log.h"
#include "Widget_Menu_OpenPicture.h"
#include "KvFileComboBox.h"
#include "LocalDayListFixture.h"
#include "LogLinesModel.h"
#include "LogLinesView.h"
#include "RecordFileWriter.h"
#include "ThreadTimesWatch.h"
#include "Widget_Menu_OpenLog.h"
#include "Widget_Menu_OpenVideo.h"
#include "Widget_Wizard_ImportGroup.h"
#include "widget_Emap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>
#include <memory>

namespace {

constexpr int kDevices = 4096;
// A little over the simulated fleet's login retry interval.
constexpr int kRetryRoundMs = 4000;
// The root and seven elements a row: the README's 8,000,000 elements.
constexpr qint64 kBackupRows = (KVLogBackup::kMaxElements - 1) / 7;

// A page shown, then watched: the memory before, the GUI thread's blocks and the time.
struct Watch
{
    explicit Watch(QWidget *page, QSize size)
    {
        page->resize(size);
        page->show();
        QCoreApplication::processEvents();
        before = BenchResident::megabytes();
        timer.start();
        block.start();
    }
    double seconds() const { return timer.nsecsElapsed() / 1e9; }

    double before = 0;
    GuiBlockWatch block;
    QElapsedTimer timer;
};

struct Session
{
    QTemporaryDir home;
    std::unique_ptr<Model_ServiceLocator> registry;

    bool start()
    {
        BenchHome::prepare(home);
        BenchHome::freshUserDatabase();
        KVSimFleet::instance()->clearDevices();
        QKVAdapterInit();
        auto *user = new KVUser;
        user->ID = 1;
        user->Type = KVUser::SuperUser;
        Model_ServiceLocator::setCurrentUser(user);
        registry = std::make_unique<Model_ServiceLocator>();
        registry->initBaseModels();
        registry->initModels();
        return Model_ServiceLocator::getDevicesModel() != nullptr;
    }
    ~Session()
    {
        registry.reset();
        QKVAdapterRelease();
        Model_ServiceLocator::setCurrentUser(nullptr);
    }
};

int registration()
{
    Session session;
    if (!session.start())
        return 1;
    QList<KVDevice *> list;
    for (int d = 0; d < kDevices; ++d) {
        auto *o = new KVDevice;
        o->Name = QStringLiteral("Imported recorder %1").arg(d + 1);
        o->Address = QStringLiteral("10.%1.%2.%3").arg(20 + d / 62500).arg(d / 250 % 250)
                         .arg(d % 250 + 1);
        o->Port = 9000;
        o->User = QStringLiteral("admin");
        o->Password = QStringLiteral("secret");
        o->ChannelNum = 16;
        list.append(o);
    }
    const QString path = session.home.filePath(QStringLiteral("Device.xml"));
    const bool written = KVDeviceListFile::write(path, list);
    qDeleteAll(list);
    if (!written)
        return 1;
    Widget_Wizard_ImportGroup page;
    Watch watch(&page, QSize(985, 700));
    const bool read = page.importDevicesFrom(path);
    const double seconds = watch.seconds();
    // The refused logins of the new devices come back while and after they are registered,
    // and again at each retry (every 3 s): the window is watched over one more round.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < kRetryRoundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double longest = watch.block.stop();
    const double grown = BenchResident::megabytes();
    KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel();
    if (!read || devices->rowCount() != kDevices)
        BenchFigure::fail("registered %d devices", devices->rowCount());
    BenchFigure::waitMs(QStringLiteral("device list of %1 devices, longest GUI block (with "
                                       "the refused logins that follow)")
                            .arg(kDevices), longest);
    BenchFigure::print(QStringLiteral("device list of %1 devices, read and registered")
                           .arg(kDevices), seconds, "s", BenchFigure::Kind::Other, 2);
    BenchFigure::print(QStringLiteral("device list of %1 devices, memory").arg(kDevices),
                       grown - watch.before, "MB", BenchFigure::Kind::Other, 1);
    return 0;
}

// Short values, as a backup of a busy installation's system log holds them; the whole file
// stays within the README's size limit.
bool writeBackup(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    f.write("<?xml version = '1.0' encoding='UTF-8'?>\n<Logs>\n");
    for (qint64 r = 0; r < kBackupRows; ++r) {
        chunk += "<Log><HappenTime>2026-03-" + QByteArray::number(1 + r % 28).rightJustified(2, '0')
                 + " 10:" + QByteArray::number(r % 60).rightJustified(2, '0')
                 + ":00</HappenTime><Content>Login</Content><UserName>op"
                 + QByteArray::number(r % 20) + "</UserName><GroupName>G"
                 + QByteArray::number(r % 16) + "</GroupName><GroupDeviceName>D"
                 + QByteArray::number(r % 4096) + "</GroupDeviceName><GroupChannelName>C"
                 + QByteArray::number(r % 16) + "</GroupChannelName></Log>\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    chunk += "</Logs>\n";
    return f.write(chunk) == chunk.size() && f.size() <= KVLogBackup::kMaxFileBytes;
}

int backup()
{
    Session session;
    if (!session.start())
        return 1;
    const QString path = session.home.filePath(QStringLiteral("backup.xml"));
    if (!writeBackup(path))
        BenchFigure::fail("could not write the backup");
    Widget_Log page;
    Watch watch(&page, QSize(1200, 700));
    const bool read = page.viewBackup(path);
    QCoreApplication::processEvents();
    const double longest = watch.block.stop();
    const double seconds = watch.seconds();
    const double after = BenchResident::megabytes();
    if (!read || page.model()->rowCount() < 1)
        BenchFigure::fail("the backup showed %d rows", page.model()->rowCount());
    const QString size = QStringLiteral("%1 MB").arg(QFile(path).size() / (1024 * 1024));
    BenchFigure::waitMs(QStringLiteral("log backup of 8,000,000 elements (%1), longest GUI block")
                            .arg(size), longest);
    BenchFigure::print(QStringLiteral("log backup of 8,000,000 elements, read"), seconds, "s",
                       BenchFigure::Kind::Other, 2);
    BenchFigure::print(QStringLiteral("log backup of 8,000,000 elements, memory"),
                       after - watch.before, "MB", BenchFigure::Kind::Other, 1);
    return 0;
}

// The E-map page with one small map shown: before the client kept its pictures' limits to each
// reading, showing a map lifted the toolkit's decode limit for the whole process.
struct ShownMap
{
    explicit ShownMap(const QString &folder)
    {
        QImage plan(800, 600, QImage::Format_RGB32);
        plan.fill(Qt::darkCyan);
        const QString path = folder + QStringLiteral("/shown.png");
        plan.save(path);
        auto *emap = new KVEmap(QStringLiteral("shown"), path);
        if (!Model_ServiceLocator::getEMapsModel()->addEmap(emap))
            BenchFigure::fail("the shown map could not be stored");
        page = std::make_unique<widget_Emap>(nullptr);
        page->resize(1200, 800);
        page->show();
        page->openMap(int(emap->ID));
        QCoreApplication::processEvents();
        if (page->currentMapId() != int(emap->ID))
            BenchFigure::fail("the shown map did not open");
    }
    std::unique_ptr<widget_Emap> page;
};

// Runs the event loop until `done` says so (at most ten minutes).
template<typename Done>
bool loopUntil(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

QString writeLargePicture(const QTemporaryDir &home)
{
    const QString path = home.filePath(QStringLiteral("plan16000.png"));
    if (!PictureFiles::writeLargePng(path, 16000, 16000))
        BenchFigure::fail("could not write the 16000 x 16000 picture");
    return path;
}

int openPictureLarge()
{
    Session session;
    if (!session.start())
        return 1;
    ShownMap shown(session.home.path());
    const QString path = writeLargePicture(session.home);
    Widget_Menu_OpenPicture viewer(nullptr, nullptr);
    Watch watch(&viewer, QSize(630, 570));
    viewer.setPictureFile(path);
    QCoreApplication::processEvents();
    const double longest = watch.block.stop();
    // Shown or refused with its words: either way the viewer has said something.
    if (viewer.pictureLabel()->pixmap().isNull() && viewer.pictureLabel()->text().isEmpty())
        BenchFigure::fail("the viewer neither showed the picture nor said why");
    BenchFigure::waitMs(QStringLiteral("longest window stop, Open Picture, 16000 x 16000 PNG"),
                        longest);
    return 0;
}

// Adds the picture at `path` as a map named `name` by the page's Add button and its dialog, and
// serves the window until the copy, its store, the thumbnail and the map opened are over,
// whatever of them happens. False when the grid still loads after ten minutes.
bool addMapByDialog(ShownMap &shown, const QString &name, const QString &path)
{
    EmapDialogRunner::setRunner([&](Dialog_Base *dialog) {
        auto *form = dialog->findChild<Widget_AddEmap *>();
        if (!form)
            BenchFigure::fail("Add map opened no map dialog");
        form->nameEdit()->setText(name);
        form->chooseFiles({path});
        form->okButton()->click();
        return dialog->result();
    });
    KVEmapPreview *grid = shown.page->grid();
    shown.page->toolButton("m_pAddMap")->click();
    const bool settled = loopUntil([grid] {
        for (KVEmapShowWidget *w : grid->thumbnails())
            if (w->picLable()->isLoading())
                return false;
        return true;
    });
    QCoreApplication::processEvents();
    EmapDialogRunner::setRunner(nullptr);
    return settled;
}

// The longest window stop of `what` and, where the kernel counts them, its parts: the time the
// window's thread ran, waited for a core and slept in it.
void printSplit(const QString &what, const ThreadTimesWatch &times,
                const ThreadTimesWatch::Stop &stop)
{
    if (!times.supported())
        return;
    const QString name =
        QStringLiteral("%1, longest window stop (%2 ms): ").arg(what).arg(stop.wallMs, 0, 'f', 1);
    BenchFigure::print(name + QStringLiteral("ran"), stop.ranMs, "ms", BenchFigure::Kind::Other,
                       1);
    BenchFigure::print(name + QStringLiteral("waited for a core"), stop.waitedMs, "ms",
                       BenchFigure::Kind::Other, 1);
    BenchFigure::print(name + QStringLiteral("slept"), stop.sleptMs(), "ms",
                       BenchFigure::Kind::Other, 1);
}

int emapPictureLarge()
{
    Session session;
    if (!session.start())
        return 1;
    ShownMap shown(session.home.path());
    const QString path = writeLargePicture(session.home);
    QStringList notices;
    QObject::connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown,
                     [&notices](const QString &text) { notices << text; });
    KVEmapPreview *grid = shown.page->grid();
    const int before = grid->thumbnails().size();
    Watch watch(shown.page.get(), QSize(1200, 800));
    const bool settled = addMapByDialog(shown, QStringLiteral("large plan"), path);
    const double longest = watch.block.stop();
    const bool added = grid->thumbnails().size() == before + 1;
    if (!settled || (!added && notices.isEmpty()))
        BenchFigure::fail("the map was neither added nor refused with a notice");
    BenchFigure::waitMs(QStringLiteral("longest window stop, E-map, 16000 x 16000 PNG"), longest);
    return 0;
}

// A map at the decode budget, 5792 x 5792 pixels (128 MiB decoded), added on the E-map page
// and opened again from another map: the window's thread only paints what its readings made.
int emapAtBudget()
{
    Session session;
    if (!session.start())
        return 1;
    ShownMap shown(session.home.path());
    const QString path = session.home.filePath(QStringLiteral("plan5792.png"));
    if (!PictureFiles::writeLargePng(path, 5792, 5792))
        BenchFigure::fail("could not write the 5792 x 5792 picture");
    KVEmapPreview *grid = shown.page->grid();
    const int shownId = shown.page->currentMapId();
    const int before = grid->thumbnails().size();
    const auto opened = [&shown] { return shown.page->mapEditor()->picture().width() == 5792; };
    ThreadTimesWatch times;
    times.start();
    const bool settled = addMapByDialog(shown, QStringLiteral("plan at the budget"), path);
    const ThreadTimesWatch::Stop added = times.stop();
    if (!settled || grid->thumbnails().size() != before + 1)
        BenchFigure::fail("the map at the budget was not added");
    const int addedId = shown.page->currentMapId();
    if (addedId == shownId || !opened())
        BenchFigure::fail("the map at the budget did not open");
    shown.page->openMap(shownId);
    QCoreApplication::processEvents();
    if (opened())
        BenchFigure::fail("the map shown before did not open again");
    times.start();
    shown.page->openMap(addedId);
    shown.page->repaint();
    QCoreApplication::processEvents();
    const ThreadTimesWatch::Stop reopened = times.stop();
    if (shown.page->currentMapId() != addedId || !opened())
        BenchFigure::fail("the map at the budget did not open again");
    const QString plan = QStringLiteral("E-map at the budget (5792 x 5792 PNG)");
    BenchFigure::waitMs(QStringLiteral("longest window stop, %1, added").arg(plan), added.wallMs);
    printSplit(plan + QStringLiteral(", added"), times, added);
    BenchFigure::waitMs(QStringLiteral("longest window stop, %1, opened again").arg(plan),
                        reopened.wallMs);
    printSplit(plan + QStringLiteral(", opened again"), times, reopened);
    return 0;
}

// Open Video with a recording cut off by a crash: its head, a few seconds of video and no index,
// then a hole up to 1 GB.
int openVideo()
{
    Session session;
    if (!session.start())
        return 1;
    const QString path = session.home.filePath(QStringLiteral("Gate_CH1_5_1_2_20261201083005.rf"));
    constexpr qint64 firstUs = 1764578000LL * 1000000;
    if (!writeRecordWithoutIndex(path, firstUs, 4, qint64(1) << 30))
        BenchFigure::fail("could not write the record file");
    Widget_Menu_OpenVideo player(nullptr, nullptr);
    Watch watch(&player, QSize(900, 600));
    player.openFile(path, 0);
    QElapsedTimer after;
    after.start();
    while (player.durationUs() == 0 && after.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = watch.seconds();
    const double longest = watch.block.stop();
    if (!player.isOpen() || player.durationUs() < quint64(3000000))
        BenchFigure::fail("the file plays %d with a length of %lld us", int(player.isOpen()),
                          qint64(player.durationUs()));
    BenchFigure::waitMs(QStringLiteral("longest window stop, Open Video, 1 GB without an index"),
                        longest);
    BenchFigure::print(QStringLiteral("Open Video, 1 GB without an index, until it plays with "
                                      "its length"), seconds, "s", BenchFigure::Kind::Other, 2);
    player.stop();
    return 0;
}

// Local playback with a recording cut off by a crash in the day list, its row without the end:
// the channel dropped on a window, listed with the end read from the file, and played.
int localDayList()
{
    Session session;
    if (!session.start())
        return 1;
    LocalDayListFixture fixture;
    if (!fixture.prepare(false))
        BenchFigure::fail("could not write the record file");
    widget_local_playback page;
    Watch watch(&page, QSize(1280, 800));
    ThreadTimesWatch times;
    times.start();
    fixture.drop(page);
    Widget_local_Playback_Video *window = page.windowAt(0);
    loopUntil([window] { return window->playId() != 0; });
    const double seconds = watch.seconds();
    const double longest = watch.block.stop();
    const ThreadTimesWatch::Stop split = times.stop();
    const QList<LocalFileSpan *> *spans =
        KVLocalPlaybackStore::current()->fileSpansOfWindow(0);
    const qint64 listed = spans && spans->size() == 1
                              ? spans->at(0)->start.msecsTo(spans->at(0)->end)
                              : -1;
    if (window->playId() == 0 || listed < (LocalDayListFixture::kSeconds - 1) * 1000)
        BenchFigure::fail("the day list plays %d with a file of %lld ms", int(window->playId()),
                          listed);
    BenchFigure::waitMs(QStringLiteral("longest window stop, local playback day list, 1 GB "
                                       "without an index"), longest);
    const QString dayList = QStringLiteral("local playback day list, 1 GB without an index");
    printSplit(dayList, times, split);
    if (times.supported()) {
        const ThreadTimesWatch::Stop ran = times.mostRan();
        BenchFigure::print(QStringLiteral("%1, the window stop it ran longest in (%2 ms), ran")
                               .arg(dayList)
                               .arg(ran.wallMs, 0, 'f', 1),
                           ran.ranMs, "ms", BenchFigure::Kind::Other, 1);
    }
    BenchFigure::print(QStringLiteral("local playback day list, 1 GB without an index, until it "
                                      "plays"), seconds, "s", BenchFigure::Kind::Other, 2);
    window->stop();
    return 0;
}

// The log viewer with a file of `lines` lines making `bytes` bytes in all; `size` names the file
// in the memory figures: the process's resident memory before the viewer opens, with the file
// shown, and what it still holds once the viewer closed.
int logViewer(qint64 bytes, int lines, const QString &kind, const QString &size)
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("client.log"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        BenchFigure::fail("could not write the log");
    const qint64 lineBytes = bytes / lines;
    QByteArray line;
    for (qint64 k = 0; k < lineBytes - 1; ++k)
        line += char('A' + k % 26);
    line += '\n';
    for (int k = 0; k < lines; ++k)
        file.write(line);
    file.close();
    const qint64 characters = (lineBytes - 1) * lines;
    QCoreApplication::processEvents();
    const double beforeOpen = BenchResident::megabytes();
    double open = 0;
    {
        Widget_Menu_OpenLog viewer;
        Watch watch(&viewer, QSize(788, 560));
        bool shown = false;
        QObject::connect(&viewer, &Widget_Menu_OpenLog::textShown, [&shown] { shown = true; });
        viewer.fileCombo()->addItem(path);
        loopUntil([&shown] { return shown; });
        // Drawn on screen at the top and at the end.
        QCoreApplication::processEvents();
        QScrollBar *rows = viewer.textView()->verticalScrollBar();
        rows->setValue(rows->maximum());
        QCoreApplication::processEvents();
        const double seconds = watch.seconds();
        const double longest = watch.block.stop();
        open = BenchResident::megabytes();
        // Counted in place: a copy would stay in the figures.
        const QString &text = viewer.linesModel()->text();
        const qint64 held = text.size() - text.count(QLatin1Char('\n'));
        if (held != characters || !text.startsWith(QLatin1String("abcdef"))
            || viewer.textView()->firstVisibleRow() == 0)
            BenchFigure::fail("the viewer shows %lld of %lld characters", held, characters);
        BenchFigure::waitMs(QStringLiteral("longest window stop, log viewer, %1").arg(kind),
                            longest);
        BenchFigure::print(QStringLiteral("log viewer, %1, until all is shown").arg(kind),
                           seconds, "s", BenchFigure::Kind::Other, 2);
    }
    const double closed = BenchResident::megabytes();
    BenchFigure::print(QStringLiteral("log viewer, %1, before opening").arg(size), beforeOpen,
                       "MB", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("log viewer, %1, open").arg(size), open, "MB",
                       BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("log viewer, %1, held after close").arg(size),
                       closed - beforeOpen, "MB", BenchFigure::Kind::Other, 1);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--registration"))
        return registration();
    if (args.value(1) == QLatin1String("--backup"))
        return backup();
    if (args.value(1) == QLatin1String("--open-picture"))
        return openPictureLarge();
    if (args.value(1) == QLatin1String("--emap-picture"))
        return emapPictureLarge();
    if (args.value(1) == QLatin1String("--emap-atbudget"))
        return emapAtBudget();
    if (args.value(1) == QLatin1String("--openvideo"))
        return openVideo();
    if (args.value(1) == QLatin1String("--localdaylist"))
        return localDayList();
    if (args.value(1) == QLatin1String("--logline"))
        return logViewer(1 << 20, 1, QStringLiteral("1 MB line"), QStringLiteral("1 MB"));
    if (args.value(1) == QLatin1String("--loglines"))
        return logViewer(16 << 20, 160000, QStringLiteral("16 MB of short lines"),
                         QStringLiteral("16 MB"));
    int failures = 0;
    for (const char *part : {"--registration", "--backup", "--open-picture", "--emap-picture",
                             "--emap-atbudget", "--openvideo", "--localdaylist", "--logline",
                             "--loglines"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(app.applicationFilePath(), {QString::fromLatin1(part)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0)
            ++failures;
        std::fputs(child.readAllStandardOutput().constData(), stdout);
    }
    return failures == 0 ? 0 : 1;
}
