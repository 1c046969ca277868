// Maps and their objects in the database, the maps model with its channel index, and the map
// history, against a fresh copy of the shipped database.
#include "../EmapTestEnv.h"

#include "EmapFiles.h"
#include "EmapSetup.h"
#include "KVActionHooks.h"
#include "KVEMapsModel.h"
#include "KVEmap.h"
#include "KVEmapForwordAndBackup.h"
#include "KVEmapObject.h"
#include "KVEmapObjectTable.h"
#include "KVEmapTable.h"
#include "KVGroupChannel.h"
#include "KVGroupsModel.h"
#include "KVRegistryNotices.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "ModelTestEnv.h"
#include "Model_ServiceLocator.h"
#include "PageRegistrations.h"
#include "SqlConnection.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using EmapTestEnv::exec;
using EmapTestEnv::scalar;
using ModelTestEnv::insertRow;
using ModelTestEnv::query;

namespace {

// Stores a map through the map table and gives back its ID, or -1 when the insert fails. The path
// is built as "/maps/" plus the name; no such file has to exist, but aMapKeepsTheNameItShares()
// expects exactly "/maps/Lobby" for "Lobby".
qint64 addMap(const QString &name)
{
    KVEmapTable table;
    // insert() takes the record over: on failure it destroys it and returns null, so just the
    // returned pointer may be deleted here, and deleting null does nothing.
    KVEmap *m = table.insert(new KVEmap(name, QStringLiteral("/maps/") + name));
    const qint64 id = m ? m->ID : -1;
    delete m;
    return id;
}

// Builds an unsaved object record that the caller owns. The link lands in ChannelID for a hot spot
// and in LinkMapID for any other type, also the unknown type 2; the other field keeps its default
// of -1.
KVEmapObject *object(quint8 type, qint64 emapId, qint64 link, const QString &name = {})
{
    auto *o = new KVEmapObject;
    o->Type = type;
    o->EmapID = emapId;
    if (type == KVEmapObject::HotSpot)
        o->ChannelID = link;
    else
        o->LinkMapID = link;
    o->Name = name;
    return o;
}

// Stores one object and tells whether the table accepted it. Unlike the map table, the object
// table leaves the record with the caller, so the unique_ptr frees it whatever insert() returns.
bool place(quint8 type, qint64 emapId, qint64 link)
{
    std::unique_ptr<KVEmapObject> o(object(type, emapId, link));
    KVEmapObjectTable table;
    return table.insert(o.get());
}

// Takes the list over: the names are copied out first, then the maps are deleted, so callers must
// not touch them again. Sorting makes the comparison independent of the order the query returns.
QStringList names(const QList<KVEmap *> &maps)
{
    QStringList out;
    for (const KVEmap *m : maps)
        out << m->Name;
    qDeleteAll(maps);
    out.sort();
    return out;
}

} // namespace

// The tests share nothing but the signed-in user and the notice list: init() gives each one a
// fresh database and an empty list. A test that needs a model stores its rows first, since the
// model reads the database when it is constructed.
class tst_EmapStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void textsRoundTrip();
    void linkableMaps();
    void objectRecords();
    void deletingAMapTakesItsObjectsAndTheRegionsToIt();
    void failedInsertDestroysTheRecord();
    void loadIndexesHotSpotsAndMarksTheirChannels();
    void channelRemoval_data();
    void channelRemoval();
    void deletingAMapReportsItsOnlyChannels();
    void modelLookupsAndModify();
    void theModelKeepsMapNamesApart();
    void aMapKeepsTheNameItShares_data();
    void aMapKeepsTheNameItShares();
    void history_data();
    void history();
    void startUpInstallsThePopupAndTheAction();
    void busyDatabaseIsReportedAndReadAgain();
    void exportKeepsWhatIsInTheFolder_data();
    void exportKeepsWhatIsInTheFolder();

private:
    // Notice texts shown since init() last cleared the list. Tests compare the whole list, so an
    // unexpected extra notice fails them as well as a missing one.
    QStringList m_toasts;
};

// Runs once, before the first init(). The notice connection belongs here because repeating it for
// each test would append every text several times.
void tst_EmapStore::initTestCase()
{
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(user);
    connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown, this,
            [this](const QString &text) { m_toasts << text; });
}

// QtTest runs this before each test function and each data row. Rows are inserted parent first:
// group 1, its device 1, then the channels that name that device.
void tst_EmapStore::init()
{
    QVERIFY(ModelTestEnv::freshDatabase());
    m_toasts.clear();
    // One group device with channels 5, 7 and 9 for the hot spots to point at.
    QVERIFY(insertRow("INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'Hall', 0)") > 0);
    QVERIFY(insertRow("INSERT INTO TGroupDevice (ID, Name, GroupID, OrderNum) "
                      "VALUES (1, 'Gate', 1, 0)") > 0);
    // The channel's ID, its NO and its order are one and the same number, so the tests can speak
    // of channel 5 without telling the three apart.
    for (int id : {5, 7, 9}) {
        QVERIFY(insertRow("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\", OrderNum) "
                          "VALUES (?, ?, 1, ?, ?)",
                          {id, QStringLiteral("CH%1").arg(id), id, id})
                > 0);
    }
}

// Sends texts with quotes, percent signs and SQL fragments through insert, update and select, and
// expects them back unchanged. They would break a statement that had the text pasted into it or
// was filled by placeholder substitution.
void tst_EmapStore::textsRoundTrip()
{
    const QString name = QStringLiteral("Floor's 1 %");
    const qint64 id = addMap(name);
    QVERIFY(id > 0);
    std::unique_ptr<KVEmapObject> spot(object(KVEmapObject::HotSpot, id, 5, name));
    spot->ColorName = QStringLiteral("it's 100%");
    {
        KVEmapObjectTable table;
        QVERIFY(table.insert(spot.get()));
    }
    KVEmapTable maps;
    // take() hands over the list with its records, so the test deletes them itself, here and after
    // the second reading.
    QList<KVEmap *> all = maps.selectAll().take();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first()->Name, name);
    QCOMPARE(all.first()->ID, id);
    // Pasted between quotes, this text would close the literal and start a second statement.
    // Reading the table again below shows that the text was stored as data and that TEmap still
    // exists.
    all.first()->Name = QStringLiteral("it's '; DROP TABLE TEmap; --");
    all.first()->ZoomRate = 1.5;
    all.first()->Height = 42;
    QVERIFY(maps.update(all.first()));
    qDeleteAll(all);
    all = maps.selectAll().take();
    QCOMPARE(all.first()->Name, QStringLiteral("it's '; DROP TABLE TEmap; --"));
    QCOMPARE(all.first()->ZoomRate, 1.5);
    QCOMPARE(all.first()->Height, 42.0);
    QVERIFY(!all.first()->IsOpen);
    qDeleteAll(all);

    KVEmapObjectTable objects;
    const QList<KVEmapObject *> read = objects.selectByEmap(id).take();
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first()->Name, name);
    QCOMPARE(read.first()->ColorName, QStringLiteral("it's 100%"));
    qDeleteAll(read);
}

// A map may link to any other map that none of its own hot regions leads to yet. With A to B, C to
// A and C to D stored, A is offered C and D, C is offered just B, and D, which has no region, is
// offered the other three.
void tst_EmapStore::linkableMaps()
{
    const qint64 a = addMap("A");
    const qint64 b = addMap("B");
    const qint64 c = addMap("C");
    const qint64 d = addMap("D");
    QVERIFY(place(KVEmapObject::HotRegion, a, b)); // A already leads to B
    QVERIFY(place(KVEmapObject::HotRegion, c, a)); // only another map leads to A
    QVERIFY(place(KVEmapObject::HotRegion, c, d));
    QVERIFY(place(KVEmapObject::HotSpot, a, 5)); // a hot spot is no link
    KVEmapTable table;
    QCOMPARE(names(table.selectLinkable(int(a)).value()), QStringList({"C", "D"}));
    QCOMPARE(names(table.selectLinkable(int(c)).value()), QStringList({"B"}));
    QCOMPARE(names(table.selectLinkable(int(d)).value()), QStringList({"A", "B", "C"}));
}

// Follows object records through insert, update and the lookups: which link column a type fills,
// what the unused one reads back as, and that duplicates are kept.
void tst_EmapStore::objectRecords()
{
    const qint64 m = addMap("M");
    const qint64 n = addMap("N");
    KVEmapObject fresh;
    QCOMPARE(fresh.ChannelID, qint64(-1));
    QCOMPARE(fresh.LinkMapID, qint64(-1));
    QCOMPARE(fresh.ColorName, QStringLiteral("Black"));

    QVERIFY(place(KVEmapObject::HotSpot, m, 5));
    QVERIFY(place(KVEmapObject::HotSpot, m, 5)); // the same channel twice on one map
    QVERIFY(place(KVEmapObject::HotSpot, n, 5));
    QVERIFY(place(KVEmapObject::HotRegion, m, n));

    // Type 2 is neither stored nor written over an existing row.
    std::unique_ptr<KVEmapObject> odd(object(2, m, 7));
    KVEmapObjectTable table;
    QVERIFY(!table.insert(odd.get()));
    // The record borrows the ID of a stored row, so the update has a row to hit and can be refused
    // for its type alone.
    odd->ID = scalar("SELECT MIN(ID) FROM TEmapObject");
    QVERIFY(!table.update(odd.get()));
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject"), qint64(4));
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject WHERE Type = 2 OR ChannelID = 7"),
             qint64(0));

    const QList<KVEmapObject *> onM = table.selectByEmap(m).take();
    QCOMPARE(onM.size(), 3);
    for (const KVEmapObject *o : onM) {
        if (o->Type == KVEmapObject::HotSpot) {
            QCOMPARE(o->ChannelID, qint64(5));
            // The unused link is NULL in the database and reads back as 0, not as the -1 a new
            // record starts with.
            QCOMPARE(o->LinkMapID, qint64(0));
        } else {
            QCOMPARE(o->ChannelID, qint64(0));
            QCOMPARE(o->LinkMapID, n);
        }
    }
    // An update moves a hot region and keeps its link column.
    KVEmapObject *region = onM.last();
    QCOMPARE(region->Type, quint8(KVEmapObject::HotRegion));
    region->CoordinateX = 12.5;
    QVERIFY(table.update(region));
    QCOMPARE(scalar("SELECT LinkMapID FROM TEmapObject WHERE CoordinateX = 12.5"), n);
    // The region is the one object without a channel. Its ChannelID must still be NULL after the
    // update, although the record in memory holds 0 there.
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject WHERE ChannelID IS NULL"), qint64(1));
    qDeleteAll(onM);

    const QList<KVEmapObject *> spots = table.selectHotSpots().take();
    QCOMPARE(spots.size(), 3);
    qDeleteAll(spots);
    QList<int> ids = table.channelIds().value();
    std::sort(ids.begin(), ids.end());
    // One value comes back per object, neither merged nor filtered: 5 for each of the three hot
    // spots, and 0 for the region, whose channel is NULL.
    QCOMPARE(ids, QList<int>({0, 5, 5, 5}));
    // Map m appears twice because it holds two hot spots of channel 5; the list counts hot spots,
    // not distinct maps.
    QCOMPARE(table.emapIdsOfChannel(5).value(), QList<int>({int(m), int(m), int(n)}));
    QVERIFY(table.emapIdsOfChannel(9).value().isEmpty());
}

// Of the four objects three must go: the two on A and the region on B that leads to A. A region
// left behind would point at a map that no longer exists.
void tst_EmapStore::deletingAMapTakesItsObjectsAndTheRegionsToIt()
{
    const qint64 a = addMap("A");
    const qint64 b = addMap("B");
    QVERIFY(place(KVEmapObject::HotSpot, a, 5));
    QVERIFY(place(KVEmapObject::HotRegion, a, b));
    QVERIFY(place(KVEmapObject::HotRegion, b, a));
    QVERIFY(place(KVEmapObject::HotSpot, b, 7));
    // remove() is given a record with nothing but its ID set, and it does not destroy it: the
    // record lives on the stack.
    KVEmap doomed;
    doomed.ID = a;
    KVEmapTable table;
    QVERIFY(table.remove(&doomed));
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap"), qint64(1));
    // Left: B's hot spot; gone: A's objects and B's region leading to A.
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject"), qint64(1));
    QCOMPARE(scalar("SELECT ChannelID FROM TEmapObject"), qint64(7));
}

// A refused insert must destroy the record, both in the table and through the model, because
// callers pass a bare new KVEmap and keep no pointer they could free.
void tst_EmapStore::failedInsertDestroysTheRecord()
{
    // The trigger aborts each insert into TEmap while reading still works, so the model further
    // down loads normally and fails just when it adds.
    QVERIFY(exec("CREATE TRIGGER NoMaps BEFORE INSERT ON TEmap "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        // A QPointer turns null when its object is destroyed, which lets the test see the deletion
        // without touching freed memory.
        QPointer<KVEmap> record = new KVEmap(QStringLiteral("X"), QStringLiteral("/x.png"));
        KVEmapTable table;
        QVERIFY(!table.insert(record.data()));
        QVERIFY(record.isNull());
    }
    KVEMapsModel model;
    QPointer<KVEmap> record = new KVEmap(QStringLiteral("Y"), QStringLiteral("/y.png"));
    QVERIFY(!model.addEmap(record.data()));
    QVERIFY(record.isNull());
    QVERIFY(model.emaps().isEmpty());
    QCOMPARE(m_toasts, QStringList({getText(452)}));
    // Without this check a missing text 452 could go unnoticed, as the list above would then
    // compare an empty string with an empty string.
    QVERIFY(!getText(452).isEmpty());
}

void tst_EmapStore::loadIndexesHotSpotsAndMarksTheirChannels()
{
    // The rest of the test writes the map IDs as plain 1 and 2, so the fresh database has to hand
    // out exactly these.
    QCOMPARE(addMap("One"), qint64(1));
    QCOMPARE(addMap("Two"), qint64(2));
    QVERIFY(place(KVEmapObject::HotSpot, 1, 5));
    QVERIFY(place(KVEmapObject::HotSpot, 2, 5));
    QVERIFY(place(KVEmapObject::HotSpot, 1, 7));
    QVERIFY(place(KVEmapObject::HotRegion, 1, 2));

    // The maps and objects are stored before this point because the models read them while they
    // are set up. The registry becomes the parent of the maps model, so the model goes with it.
    Model_ServiceLocator registry;
    registry.initBaseModels();
    registry.initModels();
    KVEMapsModel *model = Model_ServiceLocator::getEMapsModel();
    QVERIFY(model);
    QCOMPARE(model->parent(), &registry);
    QCOMPARE(model->emaps().size(), 2);
    // The index leads from a channel to the maps that show it: 5 to maps 1 and 2, 7 to map 1. The
    // hot region adds no entry, although its channel reads as 0.
    QMap<int, QList<int>> expected;
    expected.insert(5, {1, 2});
    expected.insert(7, {1});
    QCOMPARE(model->channelIndex(), expected);

    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    QMap<int, bool> marked;
    // The tree is group, device, channel: the inner index is the group Hall, the outer one its
    // device Gate, and the device's rows are the three channels from init().
    const QModelIndex device = groups->index(0, 0, groups->index(0, 0));
    QCOMPARE(groups->rowCount(device), 3);
    for (int row = 0; row < 3; ++row) {
        const QModelIndex idx = groups->index(row, 0, device);
        auto *ch = static_cast<KVGroupChannel *>(groups->nodeFromIndex(idx));
        marked.insert(int(ch->ID), ch->m_isHotSpot);
        // The channel tree of the E-map shows the mark through its icon role.
        QVERIFY(groups->data(idx, Qt::UserRole + 4).isValid());
    }
    // Channel 9 has no hot spot and must stay unmarked; without it, a model that marked each
    // channel would pass too.
    QCOMPARE(marked, (QMap<int, bool>{{5, true}, {7, true}, {9, false}}));
}

// Rows give the channel's entry, the map to take out (-1 for the whole entry) and what is left.
// The result is true when a single removal leaves the channel without a map, and false when a map
// remains or the whole entry is dropped with -1.
void tst_EmapStore::channelRemoval_data()
{
    QTest::addColumn<QList<int>>("maps"); // the channel's entry, empty for none
    QTest::addColumn<int>("removed");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("entryLeft");
    QTest::addColumn<QList<int>>("left");

    QTest::newRow("no entry") << QList<int>() << 1 << true << false << QList<int>();
    QTest::newRow("last hot spot") << QList<int>{1} << 1 << true << false << QList<int>();
    // An entry with one map left is dropped whatever map is named: {2} without map 1 still ends as
    // no entry and true.
    QTest::newRow("single entry, other map") << QList<int>{2} << 1 << true << false
                                             << QList<int>();
    // One call takes out one occurrence, so {1, 1} becomes {1} and the channel still counts as
    // shown on map 1.
    QTest::newRow("twice on one map") << QList<int>{1, 1} << 1 << false << true
                                      << QList<int>{1};
    QTest::newRow("two maps") << QList<int>{1, 2} << 2 << false << true << QList<int>{1};
    QTest::newRow("all at once") << QList<int>{1, 2} << -1 << false << false << QList<int>();
}

// The entries are made with addChannelEmap() alone, so the map IDs need no rows in the database.
// With an empty list nothing is added and channel 5 has no entry from the start.
void tst_EmapStore::channelRemoval()
{
    QFETCH(QList<int>, maps);
    QFETCH(int, removed);
    QFETCH(bool, result);
    QFETCH(bool, entryLeft);
    QFETCH(QList<int>, left);
    KVEMapsModel model;
    for (int m : maps)
        model.addChannelEmap(5, m);
    QCOMPARE(model.removeChannelEmap(5, removed), result);
    QCOMPARE(model.channelIndex().contains(5), entryLeft);
    // value() returns an empty list for a missing key as well, so the contains() check above is
    // what tells a dropped entry from an emptied one.
    QCOMPARE(model.channelIndex().value(5), left);
}

// Taking a map out of the index reports the channels that are left with no map, which is what a
// caller needs to know before it clears their marks.
void tst_EmapStore::deletingAMapReportsItsOnlyChannels()
{
    KVEMapsModel model;
    model.addChannelEmap(9, 1); // C1: only on map 1
    model.addChannelEmap(7, 1); // C2: on maps 1 and 2
    model.addChannelEmap(7, 2);
    model.addChannelEmap(5, 1); // C3: only on map 1
    model.addChannelEmap(3, 2);
    // The result comes in ascending order although 9 was added before 5. Channel 7 is still on map
    // 2, and channel 3 was not on map 1, so neither is reported.
    QCOMPARE(model.removeEmapFromChannels(1), QList<int>({5, 9}));
    QCOMPARE(model.channelIndex().value(7), QList<int>({2}));
    QCOMPARE(model.channelIndex().value(3), QList<int>({2}));
    // Emptied entries wait for their removal with -1.
    QVERIFY(model.channelIndex().contains(9));
    QVERIFY(model.channelIndex().value(9).isEmpty());
    // Removal with -1 returns false even though it drops the entry, so the return value does not
    // tell whether something was removed.
    QVERIFY(!model.removeChannelEmap(9, -1));
    QVERIFY(!model.channelIndex().contains(9));
}

void tst_EmapStore::modelLookupsAndModify()
{
    {
        KVEMapsModel empty;
        // -1 counts as present even without maps: the history uses it for the grid, and a step
        // back to the grid must not be skipped like one to a deleted map.
        QVERIFY(empty.containsEmap(-1));
        QVERIFY(!empty.containsEmap(1));
    }
    const qint64 id = addMap("Lobby");
    KVEMapsModel model;
    QVERIFY(model.containsEmap(int(id)));
    QVERIFY(model.containsEmapName(QStringLiteral("Lobby")));
    QVERIFY(!model.containsEmapName(QStringLiteral("lobby")));

    // This pointer belongs to the model until removeEmap(). modifyEmap() is expected to change
    // this very object, so pointers held elsewhere stay valid.
    KVEmap *held = model.emaps().first();
    held->IsOpen = true;
    KVEmap changed(*held);
    // Copying a map leaves its open state behind. That is why modifyEmap() must not overwrite the
    // held record's IsOpen, checked below, or saving a map would mark it closed.
    QVERIFY(!changed.IsOpen);
    changed.Name = QStringLiteral("Lobby 2");
    changed.ZoomRate = 2;
    QVERIFY(model.modifyEmap(&changed));
    QCOMPARE(held->Name, QStringLiteral("Lobby 2"));
    QCOMPARE(held->ZoomRate, 2.0);
    QVERIFY(held->IsOpen);
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap WHERE Name = 'Lobby 2' AND ZoomRate = 2"),
             qint64(1));

    // An ID the model does not know is refused without a notice, unlike a failed write, which
    // reports text 453.
    KVEmap stranger;
    stranger.ID = id + 100;
    QVERIFY(!model.modifyEmap(&stranger));
    QVERIFY(m_toasts.isEmpty());

    QVERIFY(exec("CREATE TRIGGER NoChange BEFORE UPDATE ON TEmap "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    changed.Name = QStringLiteral("Lobby 3");
    QVERIFY(!model.modifyEmap(&changed));
    // The held record still has the old name after the refused write, so memory and database
    // agree.
    QCOMPARE(held->Name, QStringLiteral("Lobby 2"));
    QCOMPARE(m_toasts, QStringList({getText(453)}));

    // removeEmap() takes the map out of the model without destroying it, so the test owns it from
    // here on. A second removal finds nothing and returns false.
    QVERIFY(model.removeEmap(held));
    QVERIFY(!model.removeEmap(held));
    QVERIFY(!model.containsEmap(int(id)));
    delete held;
}

// The one store every door of a map's name goes through refuses a name another map holds, in
// the words of the map dialog: added or renamed, nothing of the other is stored, and the map
// keeps its own name (or another spelling of it).
void tst_EmapStore::theModelKeepsMapNamesApart()
{
    addMap(QStringLiteral("Lobby"));
    const qint64 hallId = addMap(QStringLiteral("Hall"));
    KVEMapsModel model;
    KVEmap *hall = nullptr;
    for (KVEmap *m : model.emaps())
        hall = m->ID == hallId ? m : hall;
    QVERIFY(hall);
    // The edits are made on a copy, so a change of the model's own record can come only from
    // modifyEmap().
    KVEmap renamed(*hall);
    // Spaces do not make a name different: " Lob by" is taken as "Lobby" and refused with the same
    // text.
    for (const char *taken : {"Lobby", " Lob by"}) {
        m_toasts.clear();
        renamed.Name = QString::fromLatin1(taken);
        QVERIFY(!model.modifyEmap(&renamed));
        QCOMPARE(hall->Name, QStringLiteral("Hall"));
        QCOMPARE(m_toasts, QStringList({getText(831)}));
    }
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap WHERE Name = 'Hall'"), qint64(1));
    m_toasts.clear();
    QVERIFY(!model.addEmap(new KVEmap(QStringLiteral("Hall"), QStringLiteral("/maps/x"))));
    QCOMPARE(m_toasts, QStringList({getText(831)}));
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap"), qint64(2));
    QCOMPARE(model.emaps().size(), 2);
    // Its own name, and one told apart by case, are the map's to keep.
    for (const char *own : {"Hall", "lobby"}) {
        renamed.Name = QString::fromLatin1(own);
        // "lobby" is accepted while another map is called "Lobby", since names are told apart by
        // case. The refusals before this left no lasting trace on the copy or the model.
        QVERIFY(model.modifyEmap(&renamed));
        QCOMPARE(hall->Name, renamed.Name);
    }
}

void tst_EmapStore::aMapKeepsTheNameItShares_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stored");
    QTest::newRow("its own name") << "Lobby" << true;
    QTest::newRow("its own name spelt apart") << "Lob by" << true;
    QTest::newRow("a third map's name") << "Hall" << false;
    QTest::newRow("a third map's name spelt apart") << "Ha ll" << false;
}

// Maps stored by earlier versions may share a name: one keeping its own is stored with its
// other changes, and only a changed name must be free.
void tst_EmapStore::aMapKeepsTheNameItShares()
{
    QFETCH(QString, name);
    QFETCH(bool, stored);
    // Both maps named "Lobby" go in through the table, which does not compare names; the model
    // would refuse the second.
    const qint64 lobbyId = addMap(QStringLiteral("Lobby"));
    addMap(QStringLiteral("Lobby"));
    addMap(QStringLiteral("Hall"));
    KVEMapsModel model;
    KVEmap *lobby = nullptr;
    for (KVEmap *m : model.emaps())
        lobby = m->ID == lobbyId ? m : lobby;
    QVERIFY(lobby);
    KVEmap changed(*lobby);
    changed.Name = name;
    changed.Path = QStringLiteral("/maps/new plan.png");
    QCOMPARE(model.modifyEmap(&changed), stored);
    // A refusal covers the whole record: with the name "Hall" the new path is not kept either.
    // With "Lob by" both the spelling and the path are stored.
    QCOMPARE(lobby->Path, stored ? changed.Path : QStringLiteral("/maps/Lobby"));
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap WHERE ID = ? AND Name = ? AND Path = ?",
                    {lobbyId, stored ? name : QStringLiteral("Lobby"), lobby->Path}),
             qint64(1));
    QCOMPARE(m_toasts, stored ? QStringList() : QStringList({getText(831)}));
}

// A step returns a map number, -1 for the grid, or -2 when there is nowhere to go. The last two
// columns tell whether a further step is possible once the whole trace has run.
void tst_EmapStore::history_data()
{
    // Steps: "v<n>" visit, "s<n>" make current, "d<n>" delete map n, "b" back, "f" forward;
    // each step's result is appended to the trace ("." for a visit, a current or a delete).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<bool>("canBack");
    QTest::addColumn<bool>("canForward");

    QTest::newRow("back to a map, forward to the grid")
        << "v1 v-1 b f" << ". . 1 -1" << true << false;
    QTest::newRow("back skips a deleted map")
        << "v1 v2 v3 v-1 d3 b" << ". . . . . 2" << true << true;
    // Three steps back give 3, 2 and 1. With map 2 deleted, forward passes over it to 3, and the
    // grid still lies ahead, so both directions stay open.
    QTest::newRow("forward skips a deleted map")
        << "v1 v2 v3 v-1 b b b d2 f" << ". . . . 3 2 1 . 3" << true << true;
    QTest::newRow("a visit empties the forward stack")
        << "v1 v2 b v3" << ". . 1 ." << true << false;
    // Maps 1 and 2 are behind map 3 and both are gone, so stepping back returns -2 and leaves
    // nothing behind, while forward is reported as possible afterwards.
    QTest::newRow("only deleted maps behind")
        << "s1 v2 v3 d1 d2 b" << ". . . . . -2" << false << true;
    QTest::newRow("nothing to step to") << "b f" << "-2 -2" << false << false;
}

void tst_EmapStore::history()
{
    QFETCH(QString, steps);
    QFETCH(QString, trace);
    QFETCH(bool, canBack);
    QFETCH(bool, canForward);
    // Translates the map numbers of the steps to database IDs. The grid's -1 stands for itself, so
    // "v-1" needs no special case.
    QMap<int, qint64> ids;
    for (int n = 1; n <= 3; ++n)
        ids.insert(n, addMap(QString::number(n)));
    ids.insert(-1, -1);
    // The model is made after the maps are stored, as it loads them on construction. The history
    // asks this model which maps still exist, which is how it can skip deleted ones.
    KVEMapsModel model;
    KVEmapForwordAndBackup history(&model);
    QCOMPARE(history.current(), -1);
    QStringList out;
    // Turns a returned ID back into a map number for the trace. A value that is no known ID, such
    // as -2, is written as it is.
    const auto back = [&](qint64 id) {
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            if (it.value() == id)
                return QString::number(it.key());
        }
        return QString::number(id);
    };
    for (const QString &step : steps.split(' ')) {
        if (step.startsWith('v')) {
            history.visit(int(ids.value(step.mid(1).toInt())));
            out << ".";
        } else if (step.startsWith('s')) {
            history.setCurrent(int(ids.value(step.mid(1).toInt())));
            out << ".";
        } else if (step.startsWith('d')) {
            KVEmap *m = nullptr;
            for (KVEmap *e : model.emaps()) {
                if (e->ID == ids.value(step.mid(1).toInt()))
                    m = e;
            }
            // The map leaves the model before it is deleted, since the model keeps plain pointers
            // and would otherwise hold a dead one.
            QVERIFY(m && model.removeEmap(m));
            delete m;
            out << ".";
        } else {
            out << back(step == "b" ? history.goBack() : history.goForward());
        }
    }
    QCOMPARE(out.join(' '), trace);
    QCOMPARE(history.canGoBack(), canBack);
    QCOMPARE(history.canGoForward(), canForward);
}

void tst_EmapStore::startUpInstallsThePopupAndTheAction()
{
    // Both registrations are cleared first, so the checks after registerPages() cannot pass on
    // something left from before.
    KVActionHooks::reset();
    Model_ServiceLocator::setAlarmPopupFactory(nullptr);
    registerPages();
    QVERIFY(Model_ServiceLocator::hasAlarmPopupFactory());
    QVERIFY(KVActionHooks::available(KVActionHooks::Channel::OpenMapVideo));
    // Without a channel nothing opens.
    QVERIFY(!EmapSetup::openMapVideo(nullptr));
}

void tst_EmapStore::busyDatabaseIsReportedAndReadAgain()
{
    QVERIFY(addMap(QStringLiteral("floor")) > 0);
    // The thread's connection is closed before the timeout changes and again after it is put back,
    // so no connection opened under one setting lives on under the other. The guard does this also
    // when a check fails and leaves the test early.
    SqlConnection::closeThreadConnection();
    const int before = SqlConnection::busyTimeout();
    const auto restore = qScopeGuard([before] {
        SqlConnection::setBusyTimeout(before);
        SqlConnection::closeThreadConnection();
    });
    SqlConnection::setBusyTimeout(100);
    m_toasts.clear();
    std::unique_ptr<KVEMapsModel> model;
    {
        // Another program writes, past the busy timeout.
        const QString path = SqlConnection().database().databaseName();
        // The writer needs a connection name of its own; adding it under the default name would
        // replace the connection that goes by it.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        other.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery q(other);
        // The exclusive transaction takes its lock at once, without a write, and holds it while
        // the model below is constructed. The model's reading then waits out the short timeout and
        // fails.
        QVERIFY2(q.exec("BEGIN EXCLUSIVE"), qPrintable(q.lastError().text()));
        model = std::make_unique<KVEMapsModel>();
        q.exec("ROLLBACK");
        other.close();
    }
    // Qt wants the query and the database handle gone before a connection is removed, which is why
    // both live in the block above.
    QSqlDatabase::removeDatabase("writer");
    // Said on screen, not taken for a session without maps.
    QVERIFY(model->loadFailed());
    QVERIFY(model->emaps().isEmpty());
    QCOMPARE(m_toasts.size(), 1);
    QVERIFY2(m_toasts.first().contains("E-maps"), qPrintable(m_toasts.first()));
    // The lock is released by now, so the second reading succeeds and finds the one map stored at
    // the start.
    QVERIFY(model->reloadIfFailed());
    QCOMPARE(model->emaps().size(), 1);
}

namespace {

// What is at a name in the export folder, to compare before and after: the kind, a link's
// target, a file's bytes.
QString whatIsAt(const QString &path)
{
    // The order of the questions matters: isDir() follows links, so a link to a folder has to be
    // recognised as a link first.
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link to ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("folder");
    // A FIFO has to be found before the open below, because opening one for reading blocks until a
    // writer appears. lstat() looks at the name itself, not at what a link leads to.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    // Hex keeps bytes that are not text comparable as a string. An empty file gives an empty
    // string, which differs from "nothing" for a name that cannot be opened.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex())
                                          : QStringLiteral("nothing");
}

// A missing file and an empty one both give no bytes, so callers compare with contents that are
// not empty.
QByteArray bytesAt(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each planted entry is written in a small notation: "name:bytes" is a file, "name->target" a
// link, "name/" a folder and "name|" a FIFO.
void tst_EmapStore::exportKeepsWhatIsInTheFolder_data()
{
    // What the operator has in the chosen folder, by name; "=" is the picture's own bytes.
    QTest::addColumn<QStringList>("planted");
    // The name the picture floor.png ends up under ("" when the folder held it already).
    QTest::addColumn<QString>("copiedAs");
    QTest::newRow("operator's file of the same name")
        << QStringList{"floor.png:plan of the operator"} << "floor (1).png";
    QTest::newRow("names taken up to (2)")
        << QStringList{"floor.png:one", "floor (1).png:two"} << "floor (2).png";
    // Expects a file system that tells upper from lower case; there floor.png is free and the
    // picture keeps its name.
    QTest::newRow("upper case is another name")
        << QStringList{"FLOOR.PNG:three"} << "floor.png";
    QTest::newRow("an earlier export's copy") << QStringList{"floor.png:="} << "";
    // The comparison goes on through the numbered names: floor.png differs, floor (1).png has the
    // picture's bytes, so no further copy is made.
    QTest::newRow("earlier copy under a number")
        << QStringList{"floor.png:mine", "floor (1).png:="} << "";
    QTest::newRow("link to an operator's file")
        << QStringList{"floor.png->plan.png"} << "floor (1).png";
    // A test that follows links would call this name free, as its target does not exist, and the
    // copy would then be written through the link.
    QTest::newRow("dangling link") << QStringList{"floor.png->nowhere.png"} << "floor (1).png";
    QTest::newRow("folder of the same name") << QStringList{"floor.png/"} << "floor (1).png";
    QTest::newRow("fifo of the same name") << QStringList{"floor.png|"} << "floor (1).png";
}

// The export puts every map picture into the operator's folder and never writes over a file
// that is there: the operator's file, a link (or what it points to), a folder or a FIFO of the
// same name stays byte for byte, and the copy takes a free name.
void tst_EmapStore::exportKeepsWhatIsInTheFolder()
{
    QFETCH(QStringList, planted);
    QFETCH(QString, copiedAs);
    // Three separate folders: the pictures to export, a place that the planted links lead to, and
    // the parent of the export folder.
    QTemporaryDir source;
    QTemporaryDir outside;
    QTemporaryDir chosen;
    const QByteArray floor("\x89PNG floor plan bytes", 21);
    const QByteArray hall("hall picture bytes");
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write(source.filePath("floor.png"), floor));
    QVERIFY(write(source.filePath("hall.jpg"), hall));
    // The subfolder checks that just the files of the source are exported; it must not turn up in
    // the target.
    QVERIFY(QDir(source.path()).mkdir("sub"));
    const QString target = chosen.filePath("export");
    QVERIFY(QDir().mkpath(target));
    const QString plan = outside.filePath("plan.png");
    QVERIFY(write(plan, "the operator's plan"));
    const QDir folder(target);
    for (const QString &plant : std::as_const(planted)) {
        if (plant.endsWith('/')) {
            QVERIFY(folder.mkdir(plant.chopped(1)));
        } else if (plant.endsWith('|')) {
            QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(plant.chopped(1))), 0600), 0);
        } else if (plant.contains("->")) {
            const QStringList parts = plant.split("->");
            // QFile::link() takes the target first and the link's name second. nowhere.png is not
            // created, which makes its link a dangling one.
            QVERIFY(QFile::link(outside.filePath(parts.at(1)), folder.filePath(parts.at(0))));
        } else {
            const QString name = plant.section(':', 0, 0);
            const QString bytes = plant.section(':', 1);
            QVERIFY(write(folder.filePath(name), bytes == "=" ? floor : bytes.toUtf8()));
        }
    }
    // The System and Hidden filters are needed because a plain listing leaves out FIFOs, dangling
    // links and dot files, and such entries would then go unchecked.
    QMap<QString, QString> before;
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                | QDir::System | QDir::Hidden))
        before.insert(name, whatIsAt(folder.filePath(name)));
    const QString planBefore = whatIsAt(plan);

    const EmapFiles::Export done = EmapFiles::exportPictures(source.path(), target);
    QVERIFY2(done.ok, qPrintable(done.why));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(whatIsAt(folder.filePath(it.key())), it.value());
    QCOMPARE(whatIsAt(plan), planBefore);
    // Writing through the dangling link would have created this file.
    QVERIFY(!QFileInfo::exists(outside.filePath("nowhere.png")));
    QCOMPARE(bytesAt(folder.filePath("hall.jpg")), hall);
    if (!copiedAs.isEmpty())
        QCOMPARE(bytesAt(folder.filePath(copiedAs)), floor);
    // renamed lists just the copies that had to take a numbered name. It stays empty when the
    // picture kept its own name or was in the folder already.
    QCOMPARE(done.renamed, copiedAs.isEmpty() || copiedAs == "floor.png" ? QStringList()
                                                                          : QStringList{copiedAs});
    QVERIFY(!QFileInfo::exists(folder.filePath("sub")));

    // A second export finds every picture there and adds nothing.
    const QStringList after = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                               | QDir::System | QDir::Hidden);
    // The copies from the first run are recognised by their bytes, also under a number, so
    // repeating an export does not pile up floor (2).png and so on.
    const EmapFiles::Export again = EmapFiles::exportPictures(source.path(), target);
    QVERIFY(again.ok);
    QVERIFY(again.renamed.isEmpty());
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System
                              | QDir::Hidden),
             after);
}

// The home is prepared before the application object exists, so what QApplication and the tests
// look up there is already in place. The exit code is that of qExec(), which is not zero when a
// test fails.
int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("emapstore"));
    QApplication app(argc, argv);
    tst_EmapStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emapstore.moc"
