// The client's memory while its devices keep dropping off the network and coming back: the
// whole client started as a user starts it, the default fleet's eleven devices registered, a
// grid of 16 live cells, 11 channels recording, and every device dropping every 30 to 60 s for
// 3 to 15 s (the default fleet's own alarms and notices on top). Resident memory and the heap are
// sampled every second on a thread of the benchmark's own (HeapSampler); the figures are the
// memory at the start and the end of the run's second half and the slope over that half, which
// should be flat once the first minutes are over. A timer on the
// window's thread, due every 2 ms, notes each gap between its runs over the whole run: the
// longest time the window's thread did not turn over, and the 99th percentile of the gaps.
// VEXA_BENCH_CHURN_MINUTES sets the length of the run (default 4); VEXA_BENCH_CHURN_STALLS names a
// file for what the window's thread did in its stops (StallSampler).
#include "AppStartup.h"
#include "BenchFigure.h"
#include "BenchResident.h"
#include "BenchScratchDrive.h"
#include "Dialog_Base.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPageRegistry.h"
#include "KVSimFleet.h"
#include "KVSimScript.h"
#include "KVTreeModel.h"
#include "KVVideoScreen.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "StartupHeap.h"
#include "HeapSampler.h"
#include "KVWindowThread.h"
#include "StallSampler.h"
#include "Widget_Account_NewPassword.h"
#include "Widget_MainView.h"
#include "Window_Main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <malloc.h>

namespace {

// Often enough that the slope averages over the heap's give-back cycles.
constexpr int kSampleMs = 1000;
constexpr int kGridCells = 16;

struct FleetDevice
{
    const char *name;
    const char *address;
    int channels;
    int recorded;     // channels recorded, from the first
    int shown;        // channels shown in the grid, from the first
    int factory = 0;  // as the add dialog registers it: 1 for the TQ-DVR
};

// The default fleet (KVSimFleet::loadDefaultFleet): 11 recorded channels, 16 shown ones. The
// recorders whose channels may have no camera, the one on its factory password and the vehicle
// recorder are registered and drop like the others but are neither shown nor recorded.
const FleetDevice kFleet[] = {
    {"Shop DVR 4", "192.168.77.11", 4, 2, 4},
    {"Warehouse DVR 16", "192.168.77.12", 16, 3, 6},
    {"Campus NVR 32", "192.168.77.13", 32, 0, 0},
    {"Office Hybrid 16", "192.168.77.14", 16, 0, 0},
    {"Gate Camera", "192.168.77.21", 1, 1, 1},
    {"Yard Camera", "192.168.77.22", 1, 1, 1},
    {"Branch TQ-DVR 8", "192.168.77.15", 8, 2, 2, 1},
    {"Lobby DVR 8", "192.168.77.16", 8, 0, 0},
    {"Bus Recorder 4", "192.168.77.17", 4, 0, 0},
    {"Dock Camera", "192.168.77.23", 1, 1, 1},
    {"Depot Camera", "127.0.0.24", 1, 1, 1},
};

// The registered tree, the all-day strategy and its channels, written into the database
// start-up made, before the main window loads them.
bool seedDatabase()
{
    SqlConnection c;
    QSqlQuery &q = c.query();
    bool ok = q.exec(
        QStringLiteral("INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'Site', 0)"));
    ok = ok && q.exec(QStringLiteral("INSERT INTO TLocalRecordStrategy (ID, Name, "
                                     "LocalRecordStreamType, SwitchFileTime) VALUES (1, "
                                     "'All day', 0, 30)"));
    q.prepare(QStringLiteral("INSERT INTO TLocalRecordStrategyTime (weekDay, NomalRecord, "
                             "MotionRecord, AlarmRecord, StrategyID) VALUES (0, ?, 0, 0, 1)"));
    q.addBindValue(qint64((quint64(1) << 48) - 1));
    ok = ok && q.exec();
    qint64 channelId = 1;
    int d = 0;
    for (const FleetDevice &device : kFleet) {
        ++d;
        q.prepare(QStringLiteral("INSERT INTO TDevice (ID, Name, Address, DeviceID, IDType, Port, "
                                 "User, Password, ChannelNum, IsVirtualDevice, FactoryType) "
                                 "VALUES (?, ?, ?, '', 0, 7070, 'admin', 'admin123', ?, 0, ?)"));
        q.addBindValue(d);
        q.addBindValue(QString::fromLatin1(device.name));
        q.addBindValue(QString::fromLatin1(device.address));
        q.addBindValue(device.channels);
        q.addBindValue(device.factory);
        ok = ok && q.exec();
        q.prepare(QStringLiteral("INSERT INTO TGroupDevice (ID, Name, DeviceID, GroupID, "
                                 "OrderNum) VALUES (?, ?, ?, 1, ?)"));
        q.addBindValue(d);
        q.addBindValue(QString::fromLatin1(device.name));
        q.addBindValue(d);
        q.addBindValue(d);
        ok = ok && q.exec();
        for (int no = 0; no < device.channels; ++no) {
            q.prepare(QStringLiteral("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, NO, "
                                     "StreamType, StreamContent, StreamProtocol, OrderNum, "
                                     "VirtualChID) VALUES (?, ?, ?, ?, 1, 1, 1, ?, 0)"));
            q.addBindValue(channelId);
            q.addBindValue(QStringLiteral("CH%1").arg(no + 1));
            q.addBindValue(d);
            q.addBindValue(no);
            q.addBindValue(no);
            ok = ok && q.exec();
            if (no < device.recorded) {
                q.prepare(QStringLiteral("INSERT INTO TLocalRecordSchedule (ChannelID, "
                                         "StrategyID, IsChecked, IsStart) VALUES (?, 1, 0, 1)"));
                q.addBindValue(channelId);
                ok = ok && q.exec();
            }
            ++channelId;
        }
    }
    return ok;
}

// The new installation's super user chooses a password (the tree is seeded meanwhile); any
// other dialog of start-up is refused.
int answerStartup(Dialog_Base &dialog, bool *seeded)
{
    auto *content = dialog.findChild<Widget_Account_NewPassword *>();
    if (!content || Window_Main::instance())
        return -1;
    *seeded = seedDatabase();
    content->passwordEdit()->setText(QStringLiteral("churn-bench-1"));
    content->confirmEdit()->setText(QStringLiteral("churn-bench-1"));
    content->okButton()->click();
    return dialog.result();
}

bool makeProgramDir(const QString &prog)
{
    QDir().mkpath(prog + QStringLiteral("/Language"));
    bool ok = QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"),
                          prog + QStringLiteral("/default.db"));
    ok = ok && QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"),
                           prog + QStringLiteral("/Language/ENU.xml"));
    QFile ini(prog + QStringLiteral("/default.ini"));
    const QByteArray text = "[function-customize]\ncompany_name=tarvelon\nLanguageCurrent=1\n"
                            "auto_create_super=true\n"
                            "[installation]\ndefault_super_password=pivra\n";
    return ok && ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size();
}

// Every device of the fleet drops every 30 to 60 s for 3 to 15 s, each on a rhythm of its own.
QList<KVSimScript::Event> dropOuts()
{
    QList<KVSimScript::Event> events;
    int i = 0;
    for (const FleetDevice &device : kFleet) {
        KVSimScript::Event e;
        e.device = QString::fromLatin1(device.name);
        e.kind = KVSimScript::Loss;
        e.atMs = 5000 + 2700 * i;
        e.everyMs = 30000 + (i * 7919) % 30001;
        e.forMs = 3000 + (i * 4447) % 12001;
        events << e;
        ++i;
    }
    return events;
}

// The kinds of resident memory, and what the allocator holds, for a run that prints its
// samples.
QByteArray memoryDetail()
{
    QByteArray out;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("RssAnon") || line.startsWith("RssFile")
                || line.startsWith("Threads"))
                out += line.simplified() + ' ';
        }
    }
    const struct mallinfo2 info = mallinfo2();
    out += QByteArray("arena ") + QByteArray::number(qulonglong(info.arena >> 20))
           + " MB, free in arenas " + QByteArray::number(qulonglong(info.fordblks >> 20))
           + " MB, mapped " + QByteArray::number(qulonglong(info.hblkhd >> 20)) + " MB";
    // The simulated fleet's own records (bounded), which fill while the run goes on.
    const KVSimFleet *fleet = KVSimFleet::instance();
    out += ", fleet journal " + QByteArray::number(fleet->journal().size()) + " posted "
           + QByteArray::number(fleet->postedEvents().size()) + " streams "
           + QByteArray::number(fleet->streams().size());
    return out;
}

double heapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Least-squares slope of (minute, MB) pairs, in MB per hour.
double slopePerHour(const QList<QPair<double, double>> &samples)
{
    const double n = samples.size();
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto &s : samples) {
        sx += s.first;
        sy += s.second;
        sxx += s.first * s.first;
        sxy += s.first * s.second;
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d * 60.0;
}

QList<KVGroupChannel *> channelsToShow()
{
    QList<KVGroupChannel *> shown;
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    if (!groups || groups->groups().isEmpty())
        return shown;
    int d = 0;
    for (KVGroupDevice *node : groups->groups().first()->groupDevices()) {
        const int wanted = d < int(std::size(kFleet)) ? kFleet[d].shown : 0;
        for (int no = 0; no < wanted && no < node->groupChannels().size(); ++no)
            shown << node->groupChannels().at(no);
        ++d;
    }
    return shown;
}

int loggedIn(QStringList *away = nullptr)
{
    int n = 0;
    if (KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel()) {
        for (int i = 0; i < devices->rowCount(); ++i) {
            KVDevice *device = devices->deviceAt(i);
            if (device->status() == KVDevice::LoggedIn)
                ++n;
            else if (away)
                away->append(device->Name);
        }
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    // As the client's main() does.
    StartupHeap::reserve();
    const int minutes = qEnvironmentVariableIsSet("VEXA_BENCH_CHURN_MINUTES")
                            ? qMax(2, qEnvironmentVariableIntValue("VEXA_BENCH_CHURN_MINUTES"))
                            : 4;
    QTemporaryDir home;
    qputenv("HOME", home.filePath(QStringLiteral("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("home/.config")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral("home")));
    const QString prog = home.filePath(QStringLiteral("prog"));
    if (!makeProgramDir(prog))
        BenchFigure::fail("no program folder");
    QDir().mkpath(home.filePath(QStringLiteral("drive")));
    KVTreeModel::setDriveProvider(
        std::make_shared<BenchScratchDrive>(home.filePath(QStringLiteral("drive"))));

    AppStartup startup(argc, argv, prog);
    bool seeded = false;
    startup.setDialogRunner([&seeded](Dialog_Base &dialog) {
        return answerStartup(dialog, &seeded);
    });
    startup.setNoticeRunner([](const QString &text) {
        std::fprintf(stderr, "start-up notice: %s\n", qPrintable(text)); // note, not a check
    });
    startup.setQuestionRunner([](const QString &) { return true; });
    int code = 0;
    if (!startup.startUp(&code) || !seeded)
        BenchFigure::fail("the client did not start (%d, tree seeded %d)", code, int(seeded));
    // Modal dialogs the running client opens (the set-up wizard of a first login) are closed.
    Window_Main::setDialogRunner([](Dialog_Base &) { return 0; });

    QElapsedTimer clock;
    clock.start();
    const auto waitUntil = [&clock](const std::function<bool()> &done, int ms) {
        const qint64 until = clock.elapsed() + ms;
        while (!done() && clock.elapsed() < until) {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return done();
    };
    const int devices = int(std::size(kFleet));
    if (!waitUntil([devices] { return loggedIn() == devices; }, 60000))
    {
        QStringList away;
        const int in = loggedIn(&away);
        BenchFigure::fail("%d of %d devices logged in (not: %s)", in, devices,
                          qPrintable(away.join(QStringLiteral(", "))));
    }
    Window_Main *window = Window_Main::instance();
    auto *live = window ? qobject_cast<Widget_MainView *>(window->openPage(KVPageKind::MainView))
                        : nullptr;
    const QList<KVGroupChannel *> shown = channelsToShow();
    if (!live || shown.size() != kGridCells)
        BenchFigure::fail("no live page or %d channels to show", int(shown.size()));
    live->grid()->openChannels(shown);
    if (!waitUntil([live] { return live->grid()->getOpenedVideoCount() == kGridCells; }, 30000))
        BenchFigure::fail("%d cells open", live->grid()->getOpenedVideoCount());

    // The fleet's own alarms and notices (benchmarks run it quiet) with the drop-outs.
    KVSimFleet *fleet = KVSimFleet::instance();
    QList<KVSimDevice> simDevices;
    for (const QString &name : fleet->deviceNames())
        simDevices << fleet->device(name);
    QList<KVSimScript::Event> script = dropOuts();
    for (const QString &line : KVSimScript::defaultScript()) {
        KVSimScript::Event e;
        if (KVSimScript::parse(line, simDevices, &e, nullptr) && e.kind != KVSimScript::Loss)
            script << e;
    }
    fleet->setScripts(script);

    struct Sample
    {
        double minute = 0;
        double residentMb = 0;
        double heapMb = 0;
        QByteArray detail;
    };
    const bool printSamples = qEnvironmentVariableIsSet("VEXA_BENCH_CHURN_SAMPLES");
    const qint64 runMs = qint64(minutes) * 60000;
    const qint64 start = clock.elapsed();
    int journalled = 0;
    HeapSampler<Sample> sampler(kSampleMs, [&] {
        KVWindowThread::offWindowThread(HeapSampler<Sample>::ruleName());
        // The simulated devices journal every call and event they see (up to 20,000 of each, a
        // few megabytes, for the tests that read them): theirs, not the client's, so they are
        // emptied before each sample.
        journalled += int(fleet->journal().size());
        fleet->clearJournal();
        Sample s;
        s.minute = (clock.elapsed() - start) / 60000.0;
        s.residentMb = BenchResident::megabytes();
        s.heapMb = heapMegabytes();
        if (printSamples)
            s.detail = memoryDetail();
        return s;
    });
    // The gaps between the window's timer runs, made room for once.
    std::vector<qint64> gapsNs;
    gapsNs.reserve(size_t(runMs) + 1024);
    QElapsedTimer sinceTurn;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    turn.setInterval(2);
    QObject::connect(&turn, &QTimer::timeout, &turn, [&gapsNs, &sinceTurn] {
        if (gapsNs.size() < gapsNs.capacity())
            gapsNs.push_back(sinceTurn.nsecsElapsed());
        sinceTurn.restart();
        StallSampler::turned();
    });
    const QByteArray stallFile = qgetenv("VEXA_BENCH_CHURN_STALLS");
    if (!stallFile.isEmpty())
        StallSampler::start();
    KVWindowThread::takeBreaches();
    sampler.start(size_t(runMs / kSampleMs + 16));
    sinceTurn.start();
    turn.start();
    while (clock.elapsed() - start <= runMs) {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    turn.stop();
    const std::vector<Sample> taken = sampler.stop();
    if (HeapSampler<Sample>::sampledOnWindowThread(KVWindowThread::takeBreaches()))
        BenchFigure::fail("the memory was sampled on the window's thread");
    QList<QPair<double, double>> samples;
    QList<QPair<double, double>> heap;
    for (const Sample &s : taken) {
        samples.append({s.minute, s.residentMb});
        heap.append({s.minute, s.heapMb});
    }
    if (!stallFile.isEmpty() && !StallSampler::stopAndWrite(stallFile.constData()))
        BenchFigure::fail("the stops' samples could not be written");
    if (gapsNs.size() < 100)
        BenchFigure::fail("the window's timer ran %d times", int(gapsNs.size()));
    std::sort(gapsNs.begin(), gapsNs.end());
    const double longestStopMs = gapsNs.back() / 1e6;
    const double stop99Ms = gapsNs.at(gapsNs.size() * 99 / 100) / 1e6;
    const auto from = [](const QList<QPair<double, double>> &all, double minute) {
        QList<QPair<double, double>> part;
        for (const auto &s : all) {
            if (s.first >= minute)
                part << s;
        }
        return part;
    };
    const QList<QPair<double, double>> secondHalf = from(samples, minutes / 2.0);
    const QList<QPair<double, double>> heapSecondHalf = from(heap, minutes / 2.0);
    // A heap still warming up grows less in the last quarter than over the last half; a leak
    // grows as much.
    const QList<QPair<double, double>> heapLastQuarter = from(heap, minutes * 0.75);
    if (secondHalf.size() < 2 || heapLastQuarter.size() < 2)
        BenchFigure::fail("%d samples", int(samples.size()));
    // The devices were called while the run went on (the drop-outs' logins among them).
    if (journalled == 0)
        BenchFigure::fail("the simulated devices saw no call during the run");
    BenchFigure::print(QStringLiteral("churn %1 min, resident memory at the second half's start")
                           .arg(minutes),
                       secondHalf.first().second, "MB", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("churn %1 min, resident memory at the end").arg(minutes),
                       secondHalf.last().second, "MB", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("churn %1 min, memory slope over the second half")
                           .arg(minutes),
                       slopePerHour(secondHalf), "MB/h", BenchFigure::Kind::Other, 1);
    // The heap the allocator hands out, apart from what it keeps from the system.
    BenchFigure::print(QStringLiteral("churn %1 min, heap in use, slope over the second half")
                           .arg(minutes),
                       slopePerHour(heapSecondHalf), "MB/h", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("churn %1 min, heap in use, slope over the last quarter")
                           .arg(minutes),
                       slopePerHour(heapLastQuarter), "MB/h", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("churn %1 min, heap in use at the second half's start")
                           .arg(minutes),
                       heapSecondHalf.first().second, "MB", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("churn %1 min, heap in use at the end").arg(minutes),
                       heapSecondHalf.last().second, "MB", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("churn %1 min, longest window stop").arg(minutes),
                       longestStopMs, "ms", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("churn %1 min, window stop, 99th percentile")
                           .arg(minutes),
                       stop99Ms, "ms", BenchFigure::Kind::Other, 1);
    if (printSamples) {
        malloc_info(0, stderr);
        for (int i = 0; i < samples.size(); i += 5)
            std::fprintf(stderr, // note, not a check
                         "sample %.2f min %.1f MB resident %.1f MB heap %s\n",
                         samples.at(i).first, samples.at(i).second, heap.at(i).second,
                         taken.at(size_t(i)).detail.constData());
    }

    QTimer::singleShot(0, [&startup] { startup.requestTermination(); });
    const int loop = QCoreApplication::exec();
    return startup.shutDown(loop) == 0 ? 0 : 1;
}
