// Remote playback's own costs: one repaint of the time ruler with a full day of one-minute
// recordings in each of its four rows, and the page's day search of four channels that each
// hold 1440 recordings (the adapter delivers every segment inside the search call).
#include "KVDevice.h"
#include "BenchFigure.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVSimFleet.h"
#include "KVUser.h"
#include "KvCalendar.h"
#include "KvComboBox.h"
#include "ModelTestEnv.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"
#include "Widget_Playback.h"
#include "Widget_Playback_TimeCtrl.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The simulated recorder, the client's KVDevice and its TDevice row all take this one name.
const QString kName = QStringLiteral("Bench Recorder");

// Sorts its own copy, so the caller's list keeps its order. Takes the element at size / 2: index 3
// of the 7 searches, index 10 of the 21 paints. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Polls without sleeping: each pass handles what is pending, for about 20 ms at most, then asks
// done() again. It returns the same way on success and on timeout, so the caller must test the
// condition itself afterwards.
void spinUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("vexabench"));
    QApplication app(argc, argv);
    // Searches ask the logged-in user's Playback right: the super user has every right.
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(user);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    if (!ModelTestEnv::freshDatabase())
        BenchFigure::fail("no database");
    // Yesterday in UTC, so the whole day is past and even its last segment has ended. dayUs is its
    // midnight in microseconds.
    const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
    const qint64 dayUs = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;

    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearDevices();
    KVSimDevice recorder = KVSimDevice::build(KVSimDevice::Dvr4, kName,
                                              QStringLiteral("127.0.0.1"), 7621,
                                              QStringLiteral("00:1A:7E:00:06:21"));
    recorder.recordings.segmentsPerDay = 0;
    for (int ch = 0; ch < 4; ++ch) {
        for (int m = 0; m < 1440; ++m) {
            KVSimRecordSegment s;
            s.channel = ch;
            // Minute m covers 59 s and leaves a 1 s gap, so neighbours never touch: m = 1 runs
            // from 60,000,000 to 119,000,000 µs after midnight and m = 2 starts at 120,000,000.
            // The last one, m = 1439, ends at 23:59:59, still inside the day.
            s.startUs = dayUs + qint64(m) * 60000000;
            s.endUs = s.startUs + 59000000;
            // Minutes 0, 7, 14 and so on get type 2: 206 of a channel's 1440, scattered among type
            // 1.
            s.type = m % 7 == 0 ? 2 : 1;
            s.bytes = 1024;
            recorder.recordings.added.append(s);
        }
    }
    fleet->addDevice(recorder);
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();

    // Rows are stored parent first, since each child row carries the ID its parent's insert
    // returned: group and device, then group device, then channels.
    const qint64 group =
        ModelTestEnv::insertRow("INSERT INTO TGroup (Name, OrderNum) VALUES ('bench', 0)", {});
    KVDevice device;
    device.Name = kName;
    device.Address = QStringLiteral("127.0.0.1");
    device.Port = 7621;
    device.User = QStringLiteral("admin");
    device.Password = QStringLiteral("admin123");
    device.ChannelNum = 4;
    device.ID = ModelTestEnv::insertRow(
        "INSERT INTO TDevice (Name, Address, Port, User, Password, ChannelNum) "
        "VALUES (?, '127.0.0.1', 7621, 'admin', 'admin123', 4)", {kName});
    const qint64 gd = ModelTestEnv::insertRow(
        "INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) VALUES (?, ?, ?, 0)",
        {kName, device.ID, group});
    // NO counts from 0, like the channel numbers of the segments above, while the names count from
    // CH1.
    for (int n = 0; n < 4; ++n)
        ModelTestEnv::insertRow("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", "
                                "OrderNum) VALUES (?, ?, ?, ?)",
                                {QStringLiteral("CH%1").arg(n + 1), gd, n, n});
    KVGroupsModel model;
    QList<KVGroupChannel *> channels;
    for (KVGroupDevice *g : model.groups().at(0)->groupDevices()) {
        // The nodes keep a pointer to the local device. It is declared before the model and the
        // page, so it is destroyed after both.
        g->setDevice(&device);
        for (KVGroupChannel *ch : g->groupChannels()) {
            ch->m_device = &device;
            channels.append(ch);
        }
    }
    device.login();
    spinUntil([&]() { return device.status() == KVDevice::LoggedIn; }, 10000);
    if (device.status() != KVDevice::LoggedIn || channels.size() != 4)
        BenchFigure::fail("the recorder did not log in");

    Widget_Playback page;
    page.resize(1200, 800);
    page.show();
    page.calendar()->setSelectedDate(day);
    // Every record type.
    page.fileTypeCombo()->setCurrentIndex(page.fileTypeCombo()->findData(-1));
    QList<double> searches;
    for (int run = 0; run < 7; ++run) {
        // The channels are checked again before every run, ahead of the clock, so the selection is
        // not part of the figure.
        for (KVGroupChannel *ch : std::as_const(channels))
            model.setData(model.indexForNode(ch), 2, KVGroupsModel::SelectionCheckRole);
        QElapsedTimer t;
        t.start();
        // click() emits its signal before it returns, so the work of directly connected slots
        // falls inside the measured time.
        page.searchButton()->click();
        searches << t.nsecsElapsed() / 1e6;
    }
    int found = 0;
    for (int i = 0; i < 4; ++i)
        found += page.ruler()->recordCount(i);
    // The exact total, 5760, also fails if runs pile up instead of replacing each other: two
    // searches' worth would be 11520.
    if (found != 4 * 1440)
        BenchFigure::fail("the search found %d recordings", found);

    // A separate ruler, never shown, given the found records row by row: its repaint is timed at a
    // fixed size without the rest of the page.
    Widget_Playback_TimeCtrl ruler;
    ruler.resize(1120, 130);
    for (int i = 0; i < 4; ++i) {
        for (const RulerRecord &r : page.ruler()->recordList(i))
            ruler.addRecord(i, r);
    }
    // The whole ruler painted as its paint event does it, into an image of its size.
    QImage canvas(ruler.size(), QImage::Format_ARGB32_Premultiplied);
    QList<double> paints;
    for (int run = 0; run < 21; ++run) {
        QElapsedTimer t;
        t.start();
        // render() also works on a hidden widget. One-time preparation in the first pass barely
        // matters, as the median is printed.
        ruler.render(&canvas);
        paints << t.nsecsElapsed() / 1e6;
    }
    BenchFigure::print(QStringLiteral("ruler repaint 4 x 1440 records"),
                       median(paints), "ms", BenchFigure::Kind::UserWait, 2);
    BenchFigure::print(QStringLiteral("day search 4 x 1440 segments"),
                       median(searches), "ms", BenchFigure::Kind::UserWait, 2);
    // Stopped while the adapter is still up: the page's own destructor runs only after main
    // returns, when the adapter has already been released.
    page.stop();
    QKVAdapterRelease();
    return 0;
}
