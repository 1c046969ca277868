/*
 * Checks table by table, and model by model, that a locked or read-only database is reported and
 * leaves the stored rows as they were. One database is seeded once and copied for each data row,
 * so the IDs noted while seeding hold for the copies too. A list of operations drives the test:
 * each has a run step for the time of the fault, and may have a step before it and one after it.
 * The test snapshots the rows, runs the operation under the fault, lifts the fault, then judges
 * the reported result, the messages and a second snapshot. Loads get a third snapshot after their
 * close.
 */
#include "DatabaseFaults.h"
#include "LogCapture.h"
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"

#include "KVAlarmConfig.h"
#include "KVAlarmConfigModelMng.h"
#include "KVAlarmConfigStrategy.h"
#include "KVAlarmConfigStrategyTable.h"
#include "KVAlarmConfigTable.h"
#include "KVChannelRight.h"
#include "KVChannelRightTable.h"
#include "KVDevice.h"
#include "KVDeviceRight.h"
#include "KVDeviceRightTable.h"
#include "KVDeviceTable.h"
#include "KVEmap.h"
#include "KVEmapObject.h"
#include "KVEmapObjectTable.h"
#include "KVEmapTable.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupChannelTable.h"
#include "KVGroupDevice.h"
#include "KVGroupDeviceTable.h"
#include "KVGroupTable.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfoTable.h"
#include "KVLocalRecordScheduleTable.h"
#include "KVLocalRecordStrategy.h"
#include "KVLocalRecordStrategyTable.h"
#include "KVLocalRecordStrategyTime.h"
#include "KVLocalRecordStrategyTimeTable.h"
#include "KVUser.h"
#include "KVUserBaseRight.h"
#include "KVUserRightTable.h"
#include "KVUserTable.h"
#include "KVUsersModel.h"
#include "KVVirtualChannel.h"
#include "KVVirtualChannelTable.h"

#include <QFile>
#include <QListWidget>
#include <QSqlRecord>
#include <QtTest>

#include <functional>
#include <memory>

// Every read and write of the tables of the model and of local recording, run once while another
// program holds the database and once while the database takes no writes (made read-only). A
// read that fails says so (never an empty result); a write that fails says so; and afterwards
// the rows on disk are exactly what they were. The loads of the group tree, the schedule, the
// alarm linkage, the file index and the accounts run under the fault as well and are then closed
// as a session closes, the fault gone: no row may go then either.
namespace faultsweep {

// The IDs of the seeded rows.
struct Seeded
{
    // The users have fixed IDs because seed() inserts them with explicit ones. The other IDs stay
    // 0 until seed() fills them in from its inserts.
    qint64 super = 1, admin = 2, op = 3;
    qint64 device = 0, virtualDevice = 0, virtualChannel = 0;
    qint64 group = 0, groupDevice = 0, channel = 0, channel2 = 0;
    qint64 alarm = 0, strategy = 0, weekRow = 0, file = 0;
    qint64 emap = 0, emap2 = 0;
    QString filePath;
};

// What an operation keeps between its steps.
struct Session
{
    // A copy of the test's seeded IDs. The database file is copied too, so these IDs name the same
    // rows in each run.
    Seeded ids;
    std::unique_ptr<KVGroupsModel> groups;
    std::unique_ptr<KVLocalRecordFileInfosMng> index;
    std::unique_ptr<KVUsersModel> users;
    // Stands in for the strategy list that the schedule and alarm managers fill. It is a widget,
    // so a QApplication must exist before a Session is made.
    QListWidget list;
};

// The kind decides how the result is judged. A Read must report success exactly when the database
// is not locked, a Write must report failure under both faults, and the result of a Load is not
// looked at: what counts there is the rows after its close.
enum class Kind { Read, Write, Load };

struct Operation
{
    // Becomes part of the data row's name, as in "TGroup, locked".
    const char *name;
    Kind kind;
    // Run under the fault: whether the call reported success.
    std::function<bool(Session &)> run;
    // Before the fault (models the operation needs) and after it (the session's close).
    std::function<void(Session &)> before = {};
    // Called for a Load alone. The models of the other kinds are simply destroyed with the
    // Session.
    std::function<void(Session &)> after = {};
};

// Chosen over the general overload below for lists of pointers, because it is the more specialized
// template. The caller gets just the flag, so the objects that were read are deleted here, whether
// or not the read succeeded.
template <typename T>
bool readOk(SqlRead<QList<T *>> read)
{
    const bool ok = read.ok();
    qDeleteAll(read.take());
    return ok;
}

// For results that hold no list of pointers, where nothing has to be deleted. A single object
// behind a pointer would leak here, which is why the super user read does its own delete.
template <typename T>
bool readOk(const SqlRead<T> &read)
{
    return read.ok();
}

// Builds a user with just an ID and a type, enough to name a seeded row. The caller owns it, and
// the callers here put it in a unique_ptr at once.
KVUser *userOf(qint64 id, quint8 type)
{
    auto *u = new KVUser;
    u->ID = id;
    u->Type = type;
    return u;
}

// For inserts whose new ID is not needed: users, with their fixed IDs, and rows found through the
// IDs they link. row() is used where the ID is kept.
bool statement(const QString &sql, const QVariantList &values = {})
{
    bool ok = false;
    ModelTestEnv::query(sql, values, &ok);
    return ok;
}

qint64 row(const QString &sql, const QVariantList &values = {})
{
    return ModelTestEnv::insertRow(sql, values);
}

// Inserts parents before children, since later rows carry the IDs of earlier ones: device, group,
// group device, channel, then what hangs on the channel. The folder must end in a slash, because
// the day folder's name is appended to it directly.
void seed(Seeded *s, const QString &recordFolder)
{
    statement("INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'super', 'x', 0)");
    statement("INSERT INTO TUser (ID, Name, Password, Type, ParentUserID) "
              "VALUES (2, 'admin', 'y', 1, 1)");
    statement("INSERT INTO TUser (ID, Name, Password, Type, ParentUserID, DeviceOP) "
              "VALUES (3, 'op', 'z', 2, 2, 1)");
    s->device = row("INSERT INTO TDevice (Name, Address, Port, ChannelNum) "
                    "VALUES ('Shop', '10.0.0.5', 8000, 2)");
    s->virtualDevice = row("INSERT INTO TDevice (Name, ChannelNum, IsVirtualDevice) "
                           "VALUES ('V', 1, 1)");
    s->virtualChannel = row("INSERT INTO TVirtualChannel (VirtualDeviceID, RealDeviceID, "
                            "ChannelNo, RowNo) VALUES (?, ?, 0, 0)",
                            {s->virtualDevice, s->device});
    // The rights rows belong to the operator, user 3. The test of writing rights saves for the
    // administrator, user 2, so a save that got through would show as new rows.
    statement("INSERT INTO TDeviceRight (UserID, DeviceID, DeviceConfig, Dualtalk) "
              "VALUES (3, ?, 1, 0)",
              {s->device});
    s->group = row("INSERT INTO TGroup (Name, OrderNum) VALUES ('G', 0)");
    s->groupDevice = row("INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) "
                         "VALUES ('Shop', ?, ?, 0)",
                         {s->device, s->group});
    s->channel = row("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", OrderNum) "
                     "VALUES ('c1', ?, 0, 0)",
                     {s->groupDevice});
    // The second channel gives the tree an order that can be changed: c1 has OrderNum 0 and c2 has
    // 1, and the group tree operation swaps them.
    s->channel2 = row("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", OrderNum) "
                      "VALUES ('c2', ?, 1, 1)",
                      {s->groupDevice});
    statement("INSERT INTO TChannelRight (UserID, GroupChannelID, LiveView, PTZControl, "
              "Capture, Record, Playback, DownloadRecord, RemoteRecord, LocalPlayBack) "
              "VALUES (3, ?, 1, 0, 1, 0, 1, 0, 1, 0)",
              {s->channel});
    s->alarm = row("INSERT INTO TAlarmConfigStrategy (Name) VALUES ('night')");
    // Three rows, with AlarmType 0, 1 and 2, all under the one alarm strategy.
    for (int kind = 0; kind < 3; ++kind)
        row("INSERT INTO TAlarmConfig (StrategyID, AlarmType, TriggerPopup) VALUES (?, ?, 1)",
            {s->alarm, kind});
    // Only the first channel gets an alarm strategy. The "set" operation then works on the second
    // channel, where it would add a row, and "clear" on the first, where it would remove one.
    statement("INSERT INTO TChannelAlarmStrategy (ChannelID, StrategyID) VALUES (?, ?)",
              {s->channel, s->alarm});
    s->strategy = row("INSERT INTO TLocalRecordStrategy (Name, SwitchFileTime) "
                      "VALUES ('always', 30)");
    s->weekRow = row("INSERT INTO TLocalRecordStrategyTime (weekDay, NomalRecord, StrategyID) "
                     "VALUES (0, 281474976710655, ?)",
                     {s->strategy});
    // Both channels get the strategy, so the group tree operation finds one on whichever channel
    // comes first.
    for (qint64 ch : {s->channel, s->channel2})
        statement("INSERT INTO TLocalRecordSchedule (ChannelID, StrategyID, IsChecked, IsStart) "
                  "VALUES (?, ?, 1, 1)",
                  {ch, s->strategy});
    // The recording is a real file on disk, so the index meets a record whose file exists. It lies
    // under the folder passed in, not beside the database, and so outlasts the environment used
    // for seeding.
    QDir().mkpath(recordFolder + QStringLiteral("20260301"));
    s->filePath = recordFolder + QStringLiteral("20260301/one.rf");
    QFile f(s->filePath);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    s->file = row("INSERT INTO TLocalRecordFileInfo (GroupDevId, ChannelId, filePath, SaveTime, "
                  "StartTime, EndTime, TimeBase) VALUES (?, ?, ?, '20260301 10:00:00', "
                  "'20260301 10:00:00', '20260301 10:30:00', 'UTC')",
                  {s->groupDevice, s->channel, s->filePath});
    s->emap = row("INSERT INTO TEmap (Name, Path) VALUES ('floor', '/m/1.png')");
    s->emap2 = row("INSERT INTO TEmap (Name, Path) VALUES ('yard', '/m/2.png')");
    // The map objects cover both uses: type 0 points at a channel, and type 1 links the first map
    // to the second.
    row("INSERT INTO TEmapObject (Type, EmapID, ChannelID, Name) VALUES (0, ?, ?, 'cam')",
        {s->emap, s->channel});
    row("INSERT INTO TEmapObject (Type, EmapID, LinkMapID, Name) VALUES (1, ?, ?, 'gate')",
        {s->emap, s->emap2});
}

// Every row of every table but the logs (which another thread writes), one text a row.
QStringList allRows(const QString &path)
{
    const QString name = QStringLiteral("sweep_reader");
    QStringList rows;
    {
        // The inner scope ends the lives of the database handle and its queries before
        // removeDatabase() is called. Qt warns that a connection is still in use if any of them is
        // left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // A failed open gives a single line of text rather than an empty list, and the test's
        // lower bound on the row count turns that down.
        if (!db.open())
            return {QStringLiteral("not opened")};
        QSqlQuery tables(db);
        tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                   "name NOT LIKE 'sqlite_%' AND name NOT LIKE '%Log' "
                                   "ORDER BY name"));
        QStringList names;
        while (tables.next())
            names << tables.value(0).toString();
        for (const QString &table : std::as_const(names)) {
            QSqlQuery q(db);
            // Sorts by the first two columns by position, since the column names differ from table
            // to table. The table name can go straight into the text because it comes from
            // sqlite_master.
            q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
            while (q.next()) {
                QStringList columns;
                for (int i = 0; i < q.record().count(); ++i)
                    columns << q.value(i).toString();
                // For example, the seeded group begins "TGroup:", followed by its column values
                // with a bar between them. The table name in front keeps equal rows of two tables
                // apart.
                rows << table + QLatin1Char(':') + columns.join(QLatin1Char('|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Builds the list anew at each call. A data row stores just a position in it, so the order must be
// the same from call to call. Where one operation joins several calls with ||, a call that reports
// false lets the next one run: refused writes are all tried, and under a lock so are the reads,
// while the first success ends the chain.
QList<Operation> operations()
{
    QList<Operation> ops;
    // The three helpers fill in the kind and leave out the steps it does not use: a read has
    // neither a before nor an after step, a write may have a before step, and a load names both,
    // possibly empty.
    const auto read = [&ops](const char *name, std::function<bool(Session &)> run) {
        ops.append({name, Kind::Read, std::move(run)});
    };
    const auto write = [&ops](const char *name, std::function<bool(Session &)> run,
                              std::function<void(Session &)> before = {}) {
        ops.append({name, Kind::Write, std::move(run), std::move(before)});
    };
    const auto load = [&ops](const char *name, std::function<bool(Session &)> run,
                             std::function<void(Session &)> before,
                             std::function<void(Session &)> after) {
        ops.append({name, Kind::Load, std::move(run), std::move(before), std::move(after)});
    };
    const auto withGroups = [](Session &s) { s.groups = std::make_unique<KVGroupsModel>(); };

    // ---- reads
    read("TGroup", [](Session &) { return readOk(KVGroupTable().selectGroups()); });
    // Reading children needs no more of the parent than its ID, so a bare object on the stack will
    // do. readOk() has deleted the rows by the time the parent goes out of scope.
    read("TGroupDevice", [](Session &s) {
        KVGroup g;
        g.ID = s.ids.group;
        return readOk(KVGroupDeviceTable().selectGroupDevices(&g));
    });
    read("TGroupChannel", [](Session &s) {
        KVGroupDevice gd;
        gd.ID = s.ids.groupDevice;
        return readOk(KVGroupChannelTable().selectChannels(&gd));
    });
    read("TDevice", [](Session &) { return readOk(KVDeviceTable().selectAll()); });
    read("TVirtualChannel", [](Session &s) {
        KVDevice d;
        d.ID = s.ids.virtualDevice;
        return readOk(KVVirtualChannelTable::selectOfDevice(&d));
    });
    // Returns one user rather than a list, so the object is deleted here. Deleting a null pointer
    // does nothing, so no check is needed.
    read("TUser super user", [](Session &) {
        SqlConnection conn;
        SqlRead<KVUser *> r = KVUserTable::getSuperUser(conn);
        delete r.value();
        return r.ok();
    });
    read("TUser children", [](Session &s) {
        SqlConnection conn;
        std::unique_ptr<KVUser> super(userOf(s.ids.super, KVUser::SuperUser));
        return readOk(KVUserTable::getChildUsers(conn, super.get()));
    });
    // Under a lock all three reads must fail for the result to be false. A single one that claimed
    // success would fail the test.
    read("TUser names", [](Session &) {
        SqlConnection conn;
        return readOk(KVUserTable::userNamesByLastLogin(conn))
            || readOk(KVUserTable::allUserNames(conn)) || readOk(KVUserTable::userCount(conn));
    });
    // This read gives back a bare pointer instead of a SqlRead, so null is its way of reporting
    // failure.
    read("TUser rights", [](Session &s) {
        SqlConnection conn;
        std::unique_ptr<KVUser> op(userOf(s.ids.op, KVUser::Operator));
        std::unique_ptr<KVUserBaseRight> r(KVUserRightTable::baseRight(conn, op.get()));
        return r != nullptr;
    });
    read("TChannelRight", [](Session &s) {
        SqlConnection conn;
        std::unique_ptr<KVUser> op(userOf(s.ids.op, KVUser::Operator));
        return readOk(KVChannelRightTable::channelRights(conn, op.get()));
    });
    read("TDeviceRight", [](Session &s) {
        SqlConnection conn;
        std::unique_ptr<KVUser> op(userOf(s.ids.op, KVUser::Operator));
        return readOk(KVDeviceRightTable::deviceRights(conn, op.get()));
    });
    read("TLocalRecordSchedule",
         [](Session &) { return readOk(KVLocalRecordScheduleTable::selectAll()); });
    read("TChannelAlarmStrategy",
         [](Session &) { return readOk(KVChannelAlarmStrategyTable::selectAll()); });
    read("TLocalRecordStrategy",
         [](Session &) { return readOk(KVLocalRecordStrategyTable::loadAll()); });
    read("TLocalRecordStrategyTime",
         [](Session &) { return readOk(KVLocalRecordStrategyTimeTable::loadAll()); });
    read("TLocalRecordFileInfo",
         [](Session &) { return readOk(KVLocalRecordFileInfoTable::loadAll()); });
    read("TAlarmConfigStrategy", [](Session &) {
        SqlConnection conn;
        return readOk(KVAlarmConfigStrategyTable::selectAll(conn));
    });
    read("TAlarmConfig", [](Session &) {
        SqlConnection conn;
        return readOk(KVAlarmConfigTable::selectAll(conn));
    });
    read("TEmap", [](Session &s) {
        KVEmapTable t;
        return readOk(t.selectAll()) || readOk(t.selectLinkable(int(s.ids.emap2)));
    });
    read("TEmapObject", [](Session &s) {
        KVEmapObjectTable t;
        return readOk(t.selectByEmap(s.ids.emap)) || readOk(t.selectHotSpots())
            || readOk(t.hotSpotChannelMaps()) || readOk(t.emapIdsOfChannel(int(s.ids.channel)))
            || readOk(t.channelIds());
    });

    // ---- writes of the tables
    write("TLocalRecordSchedule set", [](Session &s) {
        return KVLocalRecordScheduleTable::setChannel(s.ids.channel, s.ids.strategy, false, true);
    });
    // A strategy ID of -1 stands for none, here and in the clearing of the alarm strategy below.
    write("TLocalRecordSchedule clear",
          [](Session &s) { return KVLocalRecordScheduleTable::setChannel(s.ids.channel, -1,
                                                                          false, false); });
    write("TChannelAlarmStrategy set",
          [](Session &s) { return KVChannelAlarmStrategyTable::setChannel(s.ids.channel2,
                                                                           s.ids.alarm); });
    write("TChannelAlarmStrategy clear",
          [](Session &s) { return KVChannelAlarmStrategyTable::setChannel(s.ids.channel, -1); });
    write("TLocalRecordStrategy insert", [](Session &) {
        KVLocalRecordStrategy st;
        return KVLocalRecordStrategyTable::insert(&st);
    });
    write("TLocalRecordStrategy update", [](Session &s) {
        KVLocalRecordStrategy st;
        st.ID = s.ids.strategy;
        // Differs from the seeded 30, so an update that reached the disk would change the
        // snapshot.
        st.SwitchFileTime = 10;
        return KVLocalRecordStrategyTable::update(&st);
    });
    write("TLocalRecordStrategy remove",
          [](Session &s) { return KVLocalRecordStrategyTable::remove(s.ids.strategy); });
    // The insert returns a pointer, so null counts as the refusal that is expected.
    write("TLocalRecordStrategyTime insert", [](Session &s) {
        KVLocalRecordStrategyTime t;
        t.StrategyID = s.ids.strategy;
        return KVLocalRecordStrategyTimeTable::insert(&t) != nullptr;
    });
    write("TLocalRecordStrategyTime remove",
          [](Session &s) { return KVLocalRecordStrategyTimeTable::removeOfStrategy(
                               s.ids.strategy); });
    write("TLocalRecordFileInfo insert", [](Session &) {
        KVLocalRecordFileInfo r;
        return KVLocalRecordFileInfoTable::insert(&r);
    });
    write("TLocalRecordFileInfo times", [](Session &s) {
        KVLocalRecordFileInfo r;
        r.ID = s.ids.file;
        r.EndTime = QDateTime::currentDateTimeUtc();
        return KVLocalRecordFileInfoTable::updateTimes(&r);
    });
    write("TLocalRecordFileInfo remove", [](Session &s) {
        KVLocalRecordFileInfo r;
        r.ID = s.ids.file;
        return KVLocalRecordFileInfoTable::remove(&r);
    });
    // The new group is for the insert, while the seeded one is renamed and then deleted. Since
    // each call should be refused, the delete is reached as well.
    write("TGroup insert, update, delete", [](Session &s) {
        KVGroup g(QStringLiteral("H"), 1);
        KVGroup old;
        old.ID = s.ids.group;
        old.Name = QStringLiteral("renamed");
        return KVGroupTable().insertGroup(&g) || KVGroupTable().updateGroup(&old)
            || KVGroupTable().deleteGroup(&old);
    });
    write("TGroupDevice insert, update, delete", [](Session &s) {
        KVGroupDevice gd;
        gd.GroupID = s.ids.group;
        gd.DeviceID = s.ids.device;
        KVGroupDevice old;
        old.ID = s.ids.groupDevice;
        old.GroupID = s.ids.group;
        KVGroupDeviceTable t;
        return t.insertGroupDevice(&gd) || t.updateGroupDevice(&old) || t.deleteGroupDevice(&old);
    });
    write("TGroupChannel insert, updates, delete", [](Session &s) {
        KVGroupChannel ch;
        ch.GroupDeviceID = s.ids.groupDevice;
        KVGroupChannel old;
        old.ID = s.ids.channel;
        KVGroupChannelTable t;
        return t.insertChannel(&ch) || t.updateChannel(&old) || t.updateChannelNo(&old)
            || t.deleteChannel(&old);
    });
    // insert() and update() return a status, so they are compared with Stored rather than used as
    // a bool. The new device has an address that no seeded device has, which rules out a clash
    // with one of them as the cause of a refusal.
    write("TDevice insert, update, remove", [](Session &s) {
        KVDevice d;
        d.Name = QStringLiteral("New");
        d.Address = QStringLiteral("10.0.0.6");
        d.Port = 8000;
        KVDevice old;
        old.ID = s.ids.device;
        old.Name = QStringLiteral("Shop");
        old.Address = QStringLiteral("10.0.0.5");
        old.Port = 8000;
        KVDeviceTable t;
        return t.insert(&d) == KVDeviceTable::Stored || t.update(&old) == KVDeviceTable::Stored
            || t.remove(&old);
    });
    write("TVirtualChannel insert, update, removes", [](Session &s) {
        KVVirtualChannel vc;
        vc.VirtualDeviceID = s.ids.virtualDevice;
        KVVirtualChannel old;
        old.ID = s.ids.virtualChannel;
        old.RowNo = 3;
        KVDevice v;
        v.ID = s.ids.virtualDevice;
        return KVVirtualChannelTable::insert(&vc) || KVVirtualChannelTable::updateRowNo(&old)
            || KVVirtualChannelTable::remove(&old) || KVVirtualChannelTable::removeAllOfDevice(&v);
    });
    write("TUser add, update, delete, tokens", [](Session &s) {
        SqlConnection conn;
        // The ID of -1 marks a user who has no row yet. Its parent is the seeded administrator, so
        // the new row would refer to a user who exists.
        std::unique_ptr<KVUser> fresh(userOf(-1, KVUser::Operator));
        fresh->Name = QStringLiteral("new");
        fresh->ParentUserID = s.ids.admin;
        std::unique_ptr<KVUser> op(userOf(s.ids.op, KVUser::Operator));
        op->Name = QStringLiteral("op");
        op->ParentUserID = s.ids.admin;
        return KVUserTable::addUser(conn, fresh.get()) == KVUserTable::Added
            || KVUserTable::updateUser(conn, op.get()) || KVUserTable::deleteUser(conn, op.get())
            || KVUserTable::setAutoLoginTokenDigest(conn, s.ids.op, QStringLiteral("d"))
            || KVUserTable::clearAutoLoginTokens(conn);
    });
    write("TChannelRight, TDeviceRight and the function rights", [](Session &s) {
        SqlConnection conn;
        std::unique_ptr<KVUser> admin(userOf(s.ids.admin, KVUser::Administrator));
        KVChannelRight ch;
        ch.grantAll(s.ids.admin, s.ids.channel);
        KVDeviceRight dev;
        dev.grantAll(s.ids.admin, s.ids.device);
        KVUserBaseRight base;
        base.setAll(false);
        return KVChannelRightTable::saveRights(conn, admin.get(), {&ch})
            || KVDeviceRightTable::saveRights(conn, admin.get(), {&dev})
            || KVUserRightTable::saveRights(conn, admin.get(), &base);
    });

    // ---- writes of the models, as the operator's saves and the close make them
    const auto withSchedule = [](Session &s) {
        // Loads the tree before the schedule manager, so the manager finds the channels that its
        // strategies belong to. A row is then selected, because deleteStrategy() is given the list
        // and not an ID.
        s.groups = std::make_unique<KVGroupsModel>();
        KVRecordScheModelManager::instance()->fillStrategyList(&s.list);
        s.list.setCurrentRow(0);
    };
    write(
        "schedule: strategy deleted",
        [](Session &s) { return KVRecordScheModelManager::instance()->deleteStrategy(&s.list); },
        withSchedule);
    write(
        "schedule: settings saved",
        [](Session &s) {
            // The strategy is looked up in the manager by its seeded ID, which works because the
            // before step loaded the schedule while the database could still be read.
            KVRecordScheModelManager *m = KVRecordScheModelManager::instance();
            return m->saveStrategySettings(m->strategyById(s.ids.strategy), 10, 1);
        },
        withSchedule);
    write(
        "schedule: week replaced",
        [](Session &s) {
            return KVRecordScheModelManager::instance()->replaceStrategyTimes(
                s.ids.strategy, {new KVLocalRecordStrategyTime});
        },
        withSchedule);
    write(
        "schedule: week row added and saved at close",
        [](Session &s) {
            // Two chances to write are tried: the add itself and, once that is refused, the save
            // made at close. Both must report failure.
            auto *t = new KVLocalRecordStrategyTime;
            t->StrategyID = s.ids.strategy;
            KVRecordScheModelManager *m = KVRecordScheModelManager::instance();
            return m->addStrategyTime(t) || m->saveAllStrategyTimes();
        },
        withSchedule);
    write(
        "group tree: assignments and order saved",
        [](Session &s) {
            // The fixed positions rely on the seed: one group holding one group device with two
            // channels. An empty tree would make at(0) fail.
            KVGroup *g = s.groups->groups().at(0);
            KVGroupChannel *first = g->groupDevices().at(0)->groupChannels().at(0);
            // The strategy lets go of the channel before the pointer is cleared, since the pointer
            // is needed to reach it. It is set here because both channels were seeded with a
            // strategy and the before step loaded the schedule.
            first->m_recordStrategy->removeChannel(first);
            first->m_recordStrategy = nullptr;
            first->m_alarmConfigID = -1;
            // Turns c1, c2 into c2, c1, so flush() has a changed order to save. With the strategy
            // and the alarm cleared above, each of the three saves has something to write.
            g->groupDevices().at(0)->groupChannels().swapItemsAt(0, 1);
            return s.groups->saveRecordScheduleAssignments()
                || s.groups->saveAlarmConfigAssignments() || s.groups->flush();
        },
        [withSchedule](Session &s) {
            withSchedule(s);
            KVAlarmConfigModelMng::instance();
        });
    write(
        "file index: record added and removed",
        [](Session &s) {
            // The index was loaded before the fault, so records().first() has the seeded record to
            // return. On an empty list first() would be undefined.
            auto *r = new KVLocalRecordFileInfo;
            r->filePath = s.ids.filePath;
            const bool added = s.index->add(r);
            return added || s.index->remove(s.index->records().first());
        },
        [](Session &s) { s.index = std::make_unique<KVLocalRecordFileInfosMng>(); });

    // ---- loads under the fault, closed afterwards as a session closes
    load(
        "group tree", [&withGroups](Session &s) { withGroups(s); return true; }, {},
        [](Session &s) {
            // Flushes while the tree still exists, then drops it. If a tree left empty by a failed
            // load were taken for the operator's wish, this is where the groups would be deleted
            // from disk.
            s.groups->flush();
            s.groups.reset();
        });
    load(
        "schedule",
        [](Session &) {
            KVRecordScheModelManager::instance();
            return true;
        },
        withGroups,
        [](Session &s) {
            // Closes the schedule in steps: fill the list, save the week rows, flush the tree,
            // then drop it. The tree was read before the fault, so any row that goes missing here
            // is down to the schedule load.
            KVRecordScheModelManager *m = KVRecordScheModelManager::instance();
            m->fillStrategyList(&s.list);
            m->saveAllStrategyTimes();
            s.groups->flush();
            s.groups.reset();
        });
    load(
        "alarm linkage",
        [](Session &) {
            KVAlarmConfigModelMng::instance();
            return true;
        },
        withGroups,
        [](Session &s) {
            KVAlarmConfigModelMng::instance()->fillStrategyList(&s.list);
            s.groups->flush();
            s.groups.reset();
        });
    load(
        "file index",
        [](Session &s) {
            s.index = std::make_unique<KVLocalRecordFileInfosMng>();
            return true;
        },
        {},
        [](Session &s) {
            // Writes what is pending before the index is destroyed. The seeded file record must
            // survive even when the load could not read it.
            s.index->storePending(true);
            s.index.reset();
        });
    load(
        "accounts",
        [](Session &s) {
            s.users = std::make_unique<KVUsersModel>();
            return true;
        },
        {}, [](Session &s) { s.users.reset(); });
    return ops;
}

} // namespace faultsweep

// Qt Test calls initTestCase() once, and init() and cleanup() around each data row. The _data slot
// supplies the rows, two for each operation.
class TestDbFaultSweep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // This environment lives just for the seeding. What the data rows need from it is carried
        // over in the seed file and in m_ids.
        RegistryTestEnv env;
        m_seedPath = m_dir.filePath(QStringLiteral("seed.db"));
        faultsweep::seed(&m_ids, m_dir.filePath(QStringLiteral("rec/")));
        // The thread's connection is closed before the file is copied, so the copy is taken with
        // no connection of this thread still open on it.
        SqlConnection::closeThreadConnection();
        QVERIFY(QFile::copy(env.dbPath, m_seedPath));
    }

    void init()
    {
        // Resets first, so that a row does not start with models loaded from an earlier row's
        // database. The fake drives are set before the row builds any model.
        resetLocalRecording();
        KVTreeModel::setDriveProvider(std::make_shared<FakeDrives>());
    }
    void cleanup()
    {
        // Qt Test calls this after a failed row too. Without it the alarm manager, a single
        // instance, would carry its loaded strategies into the next row.
        KVAlarmConfigModelMng::destroyInstance();
        resetLocalRecording();
    }

    void everyReadAndWriteLeavesEveryRow_data()
    {
        // Carries the position in operations(), not the operation itself. Position 0 gives
        // "TGroup, locked" with (0, true) and "TGroup, read-only" with (0, false).
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("locked");
        const QList<faultsweep::Operation> ops = faultsweep::operations();
        for (int i = 0; i < ops.size(); ++i) {
            QTest::addRow("%s, locked", ops.at(i).name) << i << true;
            QTest::addRow("%s, read-only", ops.at(i).name) << i << false;
        }
    }

    void everyReadAndWriteLeavesEveryRow()
    {
        using namespace faultsweep;
        QFETCH(int, op);
        QFETCH(bool, locked);
        const Operation operation = operations().at(op);
        ShortBusyTime shortWait;
        RegistryTestEnv env;
        // The connection must be closed before its file is replaced. Otherwise the thread could go
        // on using the old file, and on Windows the removal could fail.
        SqlConnection::closeThreadConnection();
        QVERIFY(QFile::remove(env.dbPath));
        QVERIFY(QFile::copy(m_seedPath, env.dbPath));
        QVERIFY(SqlConnection().openFile(env.dbPath));
        const QStringList before = allRows(env.dbPath);
        // Guards against a comparison that proves nothing, such as two empty snapshots or two that
        // could not be opened. seed() inserts 26 rows itself, so the bound also counts on at least
        // four that come from elsewhere.
        QVERIFY(before.size() >= 30);

        // Declared after env, so the models it holds are destroyed while the environment still
        // exists. The before step below runs with the database working normally.
        Session s;
        s.ids = m_ids;
        if (operation.before)
            operation.before(s);
        bool reported = false;
        // Every refusal the client logs or shows names what refused: never the driver's word
        // for a statement run although its prepare had failed.
        QStringList said;
        // Every message of the client's own categories, traces included.
        const LogCapture reasons(QByteArrayLiteral("vexa."), &said);
        {
            DatabaseLock other(env.dbPath);
            if (locked)
                QVERIFY2(other.take(), qPrintable(other.error()));
            else
                QVERIFY(setReadOnly(true));
            reported = operation.run(s);
            // Both faults are lifted whichever was set, and before the next snapshot, which could
            // not be read under the lock.
            other.release();
            QVERIFY(setReadOnly(false));
        }
        // The result is judged after the fault is lifted, because a failed check returns from the
        // method at once and would leave the fault in place.
        if (operation.kind == Kind::Read) {
            // A read made read-only still reads; one under a lock says it could not.
            QCOMPARE(reported, !locked);
        } else if (operation.kind == Kind::Write) {
            QVERIFY2(!reported, "a refused write reported success");
        }
        // Adds the notices shown to the user, so they are held to the same rule as the log
        // messages.
        said << env.toasts;
        for (const QString &text : std::as_const(said))
            QVERIFY2(!text.contains(QStringLiteral("Parameter count mismatch")), qPrintable(text));
        // Applies to all three kinds: reads and loads may not write anything either.
        QCOMPARE(allRows(env.dbPath), before);
        // A load is closed as a session closes, with the database back: it writes nothing it
        // did not read. (A refused write of the operator is written then, as saved.)
        if (operation.kind == Kind::Load) {
            operation.after(s);
            QCOMPARE(allRows(env.dbPath), before);
        }
    }

private:
    // Holds the seed database and the recording for the whole run, and is deleted along with the
    // test object. The file path stored in the seeded row stays valid until then.
    QTemporaryDir m_dir;
    QString m_seedPath;
    faultsweep::Seeded m_ids;
};

REGISTRY_TEST_MAIN(TestDbFaultSweep)
#include "tst_dbfaultsweep.moc"
