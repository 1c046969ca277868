// Local playback's figures: a day search with Play until the first window shows its picture
// (what the user waits for) and until all 16 windows show theirs (they start one per pass of
// the event loop, and the longest pass says how long input waited meanwhile), and turning the
// page of windows while 32 of them play.
#include "BenchFigure.h"
#include "BenchHome.h"
#include "BenchScratchDrive.h"
#include "KVLocalPlaybackStore.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVSimFleet.h"
#include "KVTreeModel.h"
#include "KVTreeModelPlaybackStore.h"
#include "KVUser.h"
#include "KvCalendar.h"
#include "LocalTimeZone.h"
#include "MediaFileNames.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"
#include "RecordFileWriter.h"
#include "Widget_local_Playback_Video.h"
#include "widget_local_playback.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Puts one minute of video on a scratch drive as 32 channels' files, then drives the playback page
// over them and prints four times. Setup runs once: drive provider, tree, playback store, index
// entries, then a tree rebuild. After that, each measuring pass makes a fresh page, ticks channels
// in the shared tree, searches, plays, and keeps the event loop turning until the simulated fleet
// reports frames shown. The pages live in inner scopes, so they are gone before the store, the
// tree and the adapter are torn down.
const QDate kDay(2026, 3, 9);

// The record tree's channel rows (under the tree's group for devices it does not know).
QList<QModelIndex> channelRows(KVTreeModel *tree)
{
    QList<QModelIndex> rows;
    // Walks three levels, group, device and channel, so the rows come out in tree order. They are
    // plain QModelIndex values, good only until the tree's rows change.
    for (int g = 0; g < tree->rowCount(); ++g) {
        const QModelIndex group = tree->index(g, 0);
        for (int d = 0; d < tree->rowCount(group); ++d) {
            const QModelIndex device = tree->index(d, 0, group);
            for (int c = 0; c < tree->rowCount(device); ++c)
                rows << tree->index(c, 0, device);
        }
    }
    return rows;
}

bool allShowing(widget_local_playback &page, int windows)
{
    for (int i = 0; i < windows; ++i) {
        const quint32 id = page.windowAt(i)->playId();
        // An id of 0 means the window has no play yet; testing it first keeps 0 from being looked
        // up in the fleet.
        if (id == 0 || KVSimFleet::instance()->play(id).shown == 0)
            return false;
    }
    return true;
}

// longestPassMs: the longest single pass of the event loop meanwhile, when asked for.
bool waitFor(const std::function<bool()> &done, int ms, double *longestPassMs = nullptr)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The limit is looked at between passes and after done(), so one long pass can overrun it,
        // and a condition met during that pass still counts as success.
        if (t.elapsed() > ms)
            return false;
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Keeps the larger of the old and the new value, so the caller has to start it at 0.
        if (longestPassMs)
            *longestPassMs = qMax(*longestPassMs, pass.nsecsElapsed() / 1e6);
    }
    return true;
}

bool showing(widget_local_playback &page, int window)
{
    const quint32 id = page.windowAt(window)->playId();
    return id != 0 && KVSimFleet::instance()->play(id).shown > 0;
}

void searchAndPlay(widget_local_playback &page, KVTreeModel *tree, int channels)
{
    const QList<QModelIndex> rows = channelRows(tree);
    // Stops quietly at the end of the tree. A shortfall shows in the failure message of the
    // 16-window wait, which prints the row count.
    for (int i = 0; i < channels && i < rows.size(); ++i)
        tree->setData(rows.at(i), 2, KVTreeModel::kCheckRole);
    page.searchButton()->click();
    page.play();
}
} // namespace

int main(int argc, char **argv)
{
    LocalTimeZone::pin();
    QApplication app(argc, argv);
    QTemporaryDir home;
    BenchHome::prepare(home);
    BenchHome::freshUserDatabase();
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = quint8(KVUser::SuperUser);
    Model_ServiceLocator::setCurrentUser(user);
    QKVAdapterInit();

    const QString root = home.filePath(QStringLiteral("drive"));
    QDir().mkpath(root);
    KVTreeModel::setDriveProvider(std::make_shared<BenchScratchDrive>(root));
    KVTreeModel *tree = KVTreeModel::instance();
    KVLocalPlaybackStore::install(KVTreeModelPlaybackStore::instance());
    KVLocalRecordFileInfosMng index;
    const QString one = root + QStringLiteral("/c.rf");
    // A record file holds device times, the index UTC.
    const QDateTime ten(kDay, QTime(10, 0), Qt::UTC);
    if (!writeRecord(one, MediaFileNames::instantToDeviceTime(ten), 60))
            BenchFigure::fail("no record file");
    for (int c = 0; c < 32; ++c) {
        // Channels 100 to 131 each get their own copy with the same start and end, so up to 32
        // windows can play the same minute from different files.
        const QString path = root + QStringLiteral("/c%1.rf").arg(c);
        QFile::copy(one, path);
        auto *f = new KVLocalRecordFileInfo;
        f->GroupDevId = 9999;
        f->ChannelId = 100 + c;
        f->filePath = path;
        f->StartTime = ten;
        f->EndTime = ten.addSecs(60);
        f->timesKnown = true;
        index.add(f);
    }
    // Has to follow the last index.add, because channelRows reads the channels from the tree from
    // here on.
    tree->rebuild();

    // Start values far above a real time in milliseconds, so the first round's qMin takes over the
    // measured value.
    double searchMs = 1e9;
    double firstMs = 1e9;
    double longestPassMs = 1e9;
    // The best of three rounds is kept for each figure on its own, so the printed values need not
    // come from the same round.
    for (int round = 0; round < 3; ++round) {
        widget_local_playback page;
        page.resize(1280, 800);
        page.show();
        page.calendar()->setSelectedDate(kDay);
        page.switchVideoLayout(7);
        QElapsedTimer timer;
        timer.start();
        searchAndPlay(page, tree, 16);
        // The result needs no check here: window 0 is also among the 16 that the next wait
        // requires.
        waitFor([&]() { return showing(page, 0); }, 10000);
        firstMs = qMin(firstMs, timer.nsecsElapsed() / 1e6);
        // Covers the passes after the first picture is up; the search itself and the first wait
        // are not in it.
        double longest = 0;
        if (!waitFor([&]() { return allShowing(page, 16); }, 10000, &longest)) {
            int playing = 0;
            // Tells windows that never got a play from windows that play but have shown no frame.
            for (int i = 0; i < 16; ++i)
                playing += page.windowAt(i)->playId() != 0 ? 1 : 0;
            BenchFigure::fail("16 windows did not all show a frame (%d rows, %d playing)",
                              int(channelRows(tree).size()), playing);
        }
        // The timer has run since before the search, so this time includes the one kept in
        // firstMs.
        searchMs = qMin(searchMs, timer.nsecsElapsed() / 1e6);
        longestPassMs = qMin(longestPassMs, longest);
        page.stop();
    }

    double switchMs = 1e9;
    {
        widget_local_playback page;
        page.resize(1280, 800);
        page.show();
        page.calendar()->setSelectedDate(kDay);
        page.switchVideoLayout(7);
        searchAndPlay(page, tree, 32);
        if (!waitFor([&]() { return allShowing(page, 32); }, 20000))
            BenchFigure::fail("32 windows did not all show a frame");
        // Each switch is timed together with one run of the event loop, so work the page posts for
        // later, such as repainting, is counted too. The best of ten is kept.
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer timer;
            timer.start();
            page.OnNextScreen();
            QCoreApplication::processEvents();
            switchMs = qMin(switchMs, timer.nsecsElapsed() / 1e6);
        }
        page.stop();
    }
    BenchFigure::print(QStringLiteral("search and the first of 16 windows' picture"),
                       firstMs, "ms", BenchFigure::Kind::UserWait, 1);
    BenchFigure::print(QStringLiteral("search and first frame in 16 windows (all of them)"),
                       searchMs, "ms", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("longest wait for input while the 16 windows start"),
                       longestPassMs, "ms", BenchFigure::Kind::UserWait, 1);
    BenchFigure::print(QStringLiteral("page switch with 32 windows playing"),
                       switchMs, "ms", BenchFigure::Kind::UserWait, 2);
    // The playback store is taken out before the tree is destroyed, and the adapter is released
    // last.
    KVLocalPlaybackStore::install(nullptr);
    KVTreeModel::destroyInstance();
    QKVAdapterRelease();
    std::fflush(stdout);
    return 0;
}
