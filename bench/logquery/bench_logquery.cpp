// Log search figures over a large installation's logs: 1,000,000 rows in each of the operation
// and alarm logs over 30 days, 20 users, 4096 channels. Each figure is the page statement the
// log page runs (one indexed query per page of 200 rows, names joined in).
#include "AppNames.h"
#include "BenchFigure.h"
#include "KVLogBackup.h"
#include "KVLogStruct.h"
#include "KVLogTables.h"
#include "KVLogsModel.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Fills a scratch database with users, groups, devices, channels and two logs of a million rows,
// then times the log page's queries over it. The filters of the single-page figures start as
// copies of one filter over all 30 days and go through firstPageMs, which reports a median. The
// following pages, the model's memory and the backup are measured separately at the end. Filling
// runs in one transaction with a fixed random seed, so every run queries the same rows, and the
// ids it assigns are what the filters in main rely on.
constexpr int kRowsPerLog = 1000000;
constexpr int kDays = 30;
constexpr int kUsers = 20;
constexpr int kChannels = 4096;
constexpr int kChannelsPerDevice = 16;

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    // Without this file, as on systems other than Linux, the result is 0 and the memory figure
    // comes out as 0 too.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    // The second field counts resident pages, taken here as 4096 bytes each: 25600 pages make 100
    // MB.
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

bool exec(SqlConnection &conn, const QString &sql)
{
    QSqlQuery q(conn.database());
    if (!q.exec(sql))
        BenchFigure::fail("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return true;
}

bool fill(SqlConnection &conn)
{
    if (!conn.beginTransaction())
        return false;
    for (int u = 1; u <= kUsers; ++u) {
        // User 2 administers users 3 to 6: the non-super viewer of the figures below.
        exec(conn, QStringLiteral("INSERT INTO TUser (ID, Name, Type, ParentUserID)"
                                  " VALUES (%1, 'user%1', %2, %3)")
                       .arg(u).arg(u == 1 ? 0 : 1).arg(u >= 3 && u <= 6 ? 2 : 1));
    }
    const int devices = kChannels / kChannelsPerDevice;
    for (int g = 1; g <= 16; ++g)
        exec(conn, QStringLiteral("INSERT INTO TGroup (ID, Name, OrderNum) VALUES (%1, 'g%1', %1)")
                       .arg(g));
    for (int d = 1; d <= devices; ++d) {
        // Device d goes into group 1 + d % 16, so device 16 is in group 1 and each group gets 16
        // devices. The log rows and the channel filter in main repeat this formula and have to
        // change with it.
        exec(conn, QStringLiteral("INSERT INTO TGroupDevice (ID, Name, GroupID, OrderNum)"
                                  " VALUES (%1, 'dev%1', %2, %1)").arg(d).arg(1 + d % 16));
    }
    QSqlQuery ch(conn.database());
    ch.prepare(QStringLiteral("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\","
                              " OrderNum) VALUES (?, ?, ?, ?, ?)"));
    // Channels count from 1 and fill the devices in blocks of 16: channel 16 is the last of device
    // 1, channel 17 the first of device 2.
    for (int c = 1; c <= kChannels; ++c) {
        // The statement is prepared once. Each exec starts the bind positions over, so every round
        // has to add its values in the order of the placeholders.
        ch.addBindValue(c);
        ch.addBindValue(QStringLiteral("ch%1").arg(c));
        ch.addBindValue(1 + (c - 1) / kChannelsPerDevice);
        ch.addBindValue((c - 1) % kChannelsPerDevice);
        ch.addBindValue((c - 1) % kChannelsPerDevice);
        ch.exec();
    }
    const QDateTime start(QDate(2026, 11, 1), QTime(0, 0));
    // One generator with a fixed seed serves both logs, the operation log first, so changing the
    // draws for that one also changes the alarm log's rows.
    QRandomGenerator random(7);
    for (const char *table : {"TOperationLog", "TAlarmLog"}) {
        QSqlQuery q(conn.database());
        q.prepare(QStringLiteral("INSERT INTO %1 (UserID, GroupID, GroupDeviceID, GroupChannelID,"
                                 " HappenTime, LogType, Content) VALUES (?, ?, ?, ?, ?, ?, ?)")
                      .arg(QLatin1String(table)));
        const bool alarm = QLatin1String(table) == QLatin1String("TAlarmLog");
        for (int i = 0; i < kRowsPerLog; ++i) {
            const int channel = 1 + int(random.bounded(kChannels));
            const int device = 1 + (channel - 1) / kChannelsPerDevice;
            q.addBindValue(1 + int(random.bounded(kUsers)));
            q.addBindValue(1 + device % 16);
            q.addBindValue(device);
            q.addBindValue(channel);
            // Rows lie 2.592 seconds apart, so they are in time order and the last falls just
            // before the end of day 30. The product reaches about 2.6 * 10^12, too large for an
            // int, hence qint64.
            q.addBindValue(KVLogStruct::happenTimeText(
                start.addSecs(qint64(i) * kDays * 86400 / kRowsPerLog)));
            // Types 1 to 10 only: type 11 has no rows, for the empty-kind figure.
            q.addBindValue(alarm ? 2 + int(random.bounded(9)) : 1 + int(random.bounded(10)));
            q.addBindValue(alarm ? QVariant(4) : QVariant(QStringLiteral("0")));
            if (!q.exec())
                return false;
        }
    }
    return conn.commit();
}

// Returns the median of several runs, so a single slow one, such as the first on a cold cache,
// does not set the figure. With five runs that is the third fastest. repeat has to be at least 1,
// as the result is read from the list of times.
double firstPageMs(SqlConnection &conn, const KVLogFilter &filter, int log, int repeat = 5)
{
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        // A new cursor for every run, so each starts at the first page and does not continue from
        // the run before.
        KVLogCursor cursor;
        QElapsedTimer t;
        t.start();
        const QList<KVLogStruct *> page = selectLogPage(conn, filter, log, &cursor,
                                                        KVLogsModel::PageRows)
                                              .take();
        // The time is taken before the rows are freed; take() leaves them to the caller to delete.
        times.push_back(t.nsecsElapsed() / 1e6);
        qDeleteAll(page);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Names and settings root are set before the database path is asked for, as they decide where
    // user files go.
    companyName() = QStringLiteral("benchco");
    settingsAppName() = QStringLiteral("vexa/vexa");
    setUserSettingsRoot(dir.path());
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    const QString db = userDatabaseFileName();
    QDir().mkpath(QFileInfo(db).absolutePath());
    if (!copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db))
        BenchFigure::fail("no template database");
    SqlConnection conn;
    if (!fill(conn))
        BenchFigure::fail("filling the logs failed");
    // Collects the statistics the query planner picks its indexes by, so it has to come after the
    // rows are in.
    exec(conn, QStringLiteral("ANALYZE"));

    const QDateTime from(QDate(2026, 11, 1), QTime(0, 0));
    const QDateTime to(QDate(2026, 12, 1), QTime(0, 0));
    KVLogFilter all;
    all.from = from;
    all.to = to;
    all.code = 18;
    BenchFigure::print(QStringLiteral("log first page all kinds"),
                       firstPageMs(conn, all, 1), "ms", BenchFigure::Kind::UserWait, 2);
    KVLogFilter kind = all;
    kind.code = 4;
    BenchFigure::print(QStringLiteral("log first page one kind"),
                       firstPageMs(conn, kind, 1), "ms", BenchFigure::Kind::UserWait, 2);
    KVLogFilter viewer = all;
    viewer.viewerId = 2;
    viewer.viewerIsSuper = false;
    BenchFigure::print(QStringLiteral("log first page non-super viewer"),
                       firstPageMs(conn, viewer, 1), "ms", BenchFigure::Kind::UserWait, 2);
    KVLogFilter oneUser = all;
    // User 5 is one of 20 drawn evenly, so about 50000 of the million rows are his.
    oneUser.userId = 5;
    BenchFigure::print(QStringLiteral("log first page one user"),
                       firstPageMs(conn, oneUser, 1), "ms", BenchFigure::Kind::UserWait, 2);
    KVLogFilter channel = all;
    // These repeat the ids fill gave channel 1000: device 1 + 999 / 16 = 63 and group 1 + 63 % 16
    // = 16. Ids that disagreed would describe a channel that has no rows.
    channel.groupId = 1 + (1000 / kChannelsPerDevice + 1) % 16;
    channel.groupDeviceId = 1 + 999 / kChannelsPerDevice;
    channel.channelId = 1000;
    channel.code = 12;
    BenchFigure::print(QStringLiteral("log first page one channel"),
                       firstPageMs(conn, channel, 0), "ms", BenchFigure::Kind::UserWait, 2);
    KVLogFilter empty = all;
    empty.code = 11;
    BenchFigure::print(QStringLiteral("log first page empty kind"),
                       firstPageMs(conn, empty, 1), "ms", BenchFigure::Kind::UserWait, 2);

    // Next pages: the keyset continuation of the all-kinds search.
    {
        KVLogCursor cursor;
        // The first page is fetched untimed, just to set the cursor. Each timed call then moves
        // the same cursor one page on, so the 20 times belong to pages 2 to 21.
        qDeleteAll(selectLogPage(conn, all, 1, &cursor, KVLogsModel::PageRows).take());
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            const QList<KVLogStruct *> page = selectLogPage(conn, all, 1, &cursor,
                                                            KVLogsModel::PageRows)
                                                  .take();
            times.push_back(t.nsecsElapsed() / 1e6);
            qDeleteAll(page);
        }
        std::sort(times.begin(), times.end());
        // With 20 times, index 10 is the upper of the two middle values.
        BenchFigure::print(QStringLiteral("log next page"),
                           times[times.size() / 2], "ms", BenchFigure::Kind::UserWait, 2);
    }

    auto *super = new KVUser;
    super->ID = 1;
    super->Type = KVUser::SuperUser;
    // search() takes no viewer argument, so the current user is set before the model is used.
    Model_ServiceLocator::setCurrentUser(super);
    {
        // Read before the model exists. The figure is the growth of the whole process, not an
        // exact size of the model.
        const double before = residentMB();
        KVLogsModel model;
        model.search(nullptr, nullptr, nullptr, nullptr, 0, from, to, 1);
        // The search and nine fetches make the ten pages of the figure.
        for (int i = 0; i < 9; ++i)
            model.fetchMore(QModelIndex());
        BenchFigure::print(QStringLiteral("log model memory after 10 pages"),
                           residentMB() - before, "MB", BenchFigure::Kind::Other, 2);

        // The backup of one day of the alarm log.
        model.search(nullptr, nullptr, nullptr, nullptr, 0, from, from.addDays(3), 0);
        int rows = 0;
        // Counts the rows before the timer starts; the callback returns true for each one, as the
        // count is above 0 from the first. The rate below divides this count by the time of the
        // write alone.
        model.forEachRow([&](const KVLogStruct &) { return ++rows > 0; });
        QElapsedTimer t;
        t.start();
        if (!KVLogBackup::write(model, dir.filePath(QStringLiteral("backup.xml"))))
            BenchFigure::fail("backup failed");
        BenchFigure::print(QStringLiteral("log backup"),
                           rows / (t.nsecsElapsed() / 1e9), "rows/s", BenchFigure::Kind::Other, 0);
    }
    Model_ServiceLocator::setCurrentUser(nullptr);
    return 0;
}
