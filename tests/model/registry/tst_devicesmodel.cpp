/*
 * Exercises the device registry against a test database. KVDevicesModel holds the devices in
 * memory and stores them in TDevice through KVDeviceTable, KVGroupsModel shows them with their
 * channels under groups, and KVOnlineDevicesModel lists what a network search found. The models
 * are never passed to each other, yet a change in the registry must reach the tree and its tables.
 * Each test creates a RegistryTestEnv before any model, and that object also answers the questions
 * and collects the messages meant for the user.
 */
#include "RegistryTestEnv.h"

#include "DevMsgDistributor.h"
#include "KVAdapterRecords.h"
#include "KVDevice.h"
#include "KVDeviceTable.h"
#include "KVDevicesModel.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroup.h"
#include "KVGroupsModel.h"
#include "KVOnlineDevicesModel.h"
#include "KVSecretBox.h"
#include "KVSimFleet.h"
#include "KVTreeServices.h"
#include "QKVAdapter.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <cstring>

// The caller owns the result until a model accepts it with 0; a refused device has to be deleted
// by the test. Real devices get 2 channels, the number behind the row counts further down.
static KVDevice *makeDevice(const QString &name, const QString &address, quint16 port,
                            const QString &p2p = QString(), bool isVirtual = false)
{
    auto *d = new KVDevice;
    d->Name = name;
    d->Address = address;
    d->Port = port;
    d->DeviceID = p2p;
    d->IsVirtualDevice = isVirtual;
    d->ChannelNum = isVirtual ? 0 : 2;
    d->User = "admin";
    d->Password = "secret";
    d->setHasZeroChannel(false); // as its login would have reported
    return d;
}

// Records what the registry asks of the local recorder and the alarm model for a device.
class DeviceProbe : public KVRecorderService, public KVAlarmService
{
public:
    void reportDeviceLoggedIn(KVDevice *) override {}
    void stopDeviceLoginFailed(KVDevice *) override {}
    void stopChannel(KVGroupChannel *) override {}
    // Counts over all devices, so removing one device with two channels adds 2.
    void stopChannelAndClear(KVGroupChannel *) override { ++channelsCleared; }
    void reportStatus(KVGroupChannel *, int) override {}
    void stopDeviceRecords(KVDevice *d) override { recordsStopped << d->Name; }
    void dropDeviceRecords(KVDevice *d) override { recordsDropped << d->Name; }
    void stopLinkedDeviceRecords(qint64) override {}
    void deleteStrategies() override {}
    void addAlarm(KVGroupDevice *, const void *, int) override {}
    void stopDeviceLinkage(KVDevice *d) override { linkageStopped << d->Name; }
    void stopSourceDeviceLinkage(qint64) override {}
    void stopChannelLinkage(KVGroupChannel *) override {}
    // Names are kept instead of pointers, because a removed device may be gone by the time the
    // lists are compared.
    QStringList recordsStopped;
    QStringList recordsDropped;
    QStringList linkageStopped;
    int channelsCleared = 0;
};

// In each test the env is the first local. Locals are destroyed in reverse order, so the database
// outlives the models that use it.
class TestDevicesModel : public QObject
{
    Q_OBJECT

private slots:
    // A virtual device is identified by its name, a real one by its peer ID if it has one, and
    // otherwise by address and port together. The result is 0 for stored and -2 for a duplicate.
    void identityDecidesDuplicates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("p2p");
        QTest::addColumn<bool>("isVirtual");
        QTest::addColumn<int>("result");
        // Registered: "Gate" at 10.0.0.1:80, and "Yard" reached by peer ID P2P-1.
        QTest::newRow("same address and port") << "Other" << "10.0.0.1" << 80 << "" << false << -2;
        // Port 81 makes a new key, and the equal name does not matter for a real device.
        QTest::newRow("same address, other port, same name")
            << "Gate" << "10.0.0.1" << 81 << "" << false << 0;
        QTest::newRow("same peer ID") << "New" << "10.9.9.9" << 1 << "P2P-1" << false << -2;
        QTest::newRow("peer ID wins over a taken address")
            << "New" << "10.0.0.1" << 80 << "P2P-2" << false << 0;
        // The name is also compared with those of real devices: the registered Gate is not
        // virtual.
        QTest::newRow("virtual device with a taken name")
            << "Gate" << "" << 0 << "" << true << -2;
        QTest::newRow("virtual device with a new name") << "Mix" << "" << 0 << "" << true << 0;
    }

    void identityDecidesDuplicates()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(QString, p2p);
        QFETCH(bool, isVirtual);
        QFETCH(int, result);
        RegistryTestEnv env;
        KVDevicesModel model;
        QCOMPARE(model.addDevice(makeDevice("Gate", "10.0.0.1", 80), false), 0);
        QCOMPARE(model.addDevice(makeDevice("Yard", "10.0.0.2", 80, "P2P-1"), false), 0);
        KVDevice *d = makeDevice(name, address, quint16(port), p2p, isVirtual);
        QCOMPARE(model.addDevice(d, false), result);
        const int rows = RegistryTestEnv::scalar("SELECT COUNT(*) FROM TDevice").toInt();
        // Two devices are registered before, so an accepted one makes three rows and a refused one
        // leaves two.
        QCOMPARE(rows, result == 0 ? 3 : 2);
        QCOMPARE(model.rowCount(), rows);
        if (result != 0) {
            // A refused device is untouched: it keeps ID -1 and still belongs to the caller.
            QCOMPARE(d->ID, qint64(-1));
            delete d;
        } else {
            QVERIFY(d->ID > 0);
            // The model keeps the very object it was given, so d stays usable without a new
            // lookup.
            QCOMPARE(model.deviceById(d->ID), d);
        }
    }

    // One table writes a whole batch and reads the stored keys once: rows the model never
    // loaded, and rows the same batch stored, still refuse a device with their key.
    void oneTableRefusesStoredKeysThroughABatch()
    {
        RegistryTestEnv env;
        // Plain SQL puts these rows in behind the back of any model, so only the table's own
        // reading of the stored keys can refuse them.
        QVERIFY(RegistryTestEnv::exec(
            "INSERT INTO TDevice (Name, Address, DeviceID, Port, IsVirtualDevice) VALUES "
            "('Gate', '10.0.0.1', '', 80, 0), ('Yard', '', 'P2P-1', 80, 0), "
            "(NULL, NULL, NULL, NULL, 0)"));
        struct Case
        {
            KVDevice *device;
            int result;
        };
        // The order matters. B takes port 81 and thereby blocks C, and its name later blocks the
        // virtual B. E shares an address with Gate but passes, as its peer ID is new. The last
        // device is refused for its empty name, since a virtual device's port is not part of its
        // key.
        const QList<Case> batch = {
            {makeDevice("A", "10.0.0.1", 80), KVDeviceTable::Duplicate},
            {makeDevice("B", "10.0.0.1", 81), KVDeviceTable::Stored},
            {makeDevice("C", "10.0.0.1", 81), KVDeviceTable::Duplicate},
            {makeDevice("D", "10.0.0.9", 80, "P2P-1"), KVDeviceTable::Duplicate},
            {makeDevice("E", "10.0.0.1", 80, "P2P-2"), KVDeviceTable::Stored},
            {makeDevice("Gate", "", 0, "", true), KVDeviceTable::Duplicate},
            {makeDevice("B", "", 0, "", true), KVDeviceTable::Duplicate},
            // A NULL column is no key: an empty address or name is still free.
            {makeDevice("F", "", 0), KVDeviceTable::Stored},
            {makeDevice("", "", 0, "", true), KVDeviceTable::Stored},
            {makeDevice("", "", 5, "", true), KVDeviceTable::Duplicate},
        };
        KVDeviceTable table;
        for (const Case &c : batch) {
            QCOMPARE(table.insert(c.device), c.result);
            QCOMPARE(c.device->ID > 0, c.result == KVDeviceTable::Stored);
            // The device goes away right after its insert, so the table has to remember keys by
            // value and not through the device.
            delete c.device;
        }
        // Three rows from SQL, plus B, E, F and the virtual device without a name.
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TDevice").toInt(), 3 + 4);
    }

    void addedDevicesAreStoredAndAnnounced()
    {
        RegistryTestEnv env;
        KVDevicesModel model;
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), getText(449));
        QSignalSpy refresh(&model, &KVDevicesModel::refresh);
        KVDevice *gate = makeDevice("Gate", "10.0.0.1", 80);
        QCOMPARE(model.addDevice(gate, true), 0);
        QCOMPARE(refresh.count(), 1);
        // The second argument tells what changed: -2 after an addition here, -3 after the removal
        // in a later test.
        QCOMPARE(refresh.at(0).at(1).toInt(), -2);
        QCOMPARE(model.index(0, 1).data().toString(), QString("Gate"));
        QCOMPARE(model.index(0, 3).data().toInt(), 80);

        KVDevice *copy1 = makeDevice("Copy", "10.0.0.1", 80);
        KVDevice *copy2 = makeDevice("Copy2", "10.0.0.1", 80);
        // Every device of the list is a duplicate, so the result is -2, no further refresh is sent
        // and both objects remain the caller's.
        QCOMPARE(model.addDevices({copy1, copy2}), -2);
        QCOMPARE(refresh.count(), 1);
        delete copy1;
        delete copy2;

        // A stored row is found again by a new model.
        KVDevicesModel reloaded;
        QCOMPARE(reloaded.rowCount(), 1);
        // The row holds the password sealed; loading must give it back in clear.
        QCOMPARE(reloaded.deviceAt(0)->Password, QString("secret"));
        QCOMPARE(reloaded.deviceAt(0)->Name, QString("Gate"));
    }

    void modifyingRenamesOrReconnects()
    {
        RegistryTestEnv env;
        KVDevicesModel model;
        KVGroupsModel groups;
        QCOMPARE(model.addDevice(makeDevice("Gate", "10.0.0.1", 80), false), 0);
        KVDevice *gate = model.deviceAt(0);
        groups.addGroup("G");
        QCOMPARE(groups.addDeviceAtIndex(gate, groups.index(0, 0)), 1);

        KVDevice edited;
        // An edit works on a copy that carries the ID of the original. modifyDevice writes the
        // values into the registered object, so pointers to gate, such as those in the tree, stay
        // valid.
        edited = *gate;
        edited.Name = "Front gate";
        model.modifyDevice(&edited);
        QCOMPARE(gate->Name, QString("Front gate"));
        QCOMPARE(RegistryTestEnv::scalar("SELECT Name FROM TDevice").toString(),
                 QString("Front gate"));
        QCOMPARE(groups.index(0, 0, groups.index(0, 0)).data().toString(), QString("Front gate"));
        // A rename does not touch the connection, so nobody is asked.
        QVERIFY(env.questions.isEmpty());

        // A device in use asks before its connection changes; Cancel changes nothing.
        DevMsgDistributor distributor;
        KVGroupChannel *ch = groups.groups().at(0)->groupDevices().at(0)->groupChannels().at(0);
        // One playing channel is enough to make the whole device count as in use.
        ch->m_previewState = KVGroupChannel::Playing;
        edited = *gate;
        edited.Password = "changed";
        // The env gives this as the reply to the next question: false stands for Cancel.
        env.answer = false;
        model.modifyDevice(&edited);
        QCOMPARE(env.questions.size(), 1);
        QCOMPARE(gate->Password, QString("secret"));
        env.answer = true;
        model.modifyDevice(&edited);
        QCOMPARE(gate->Password, QString("changed"));
        const QString stored = RegistryTestEnv::scalar("SELECT Password FROM TDevice").toString();
        // The new password must not be readable in the row, only through KVSecretBox.
        QVERIFY(!stored.contains("changed"));
        QCOMPARE(KVSecretBox::open(stored), QString("changed"));

        // A key another row holds is refused by the database: memory keeps the stored values.
        QCOMPARE(model.addDevice(makeDevice("Yard", "10.0.0.2", 80), false), 0);
        // Idle again, so no question stands between the next edit and the database.
        ch->m_previewState = KVGroupChannel::Idle;
        edited = *gate;
        edited.Address = "10.0.0.2";
        model.modifyDevice(&edited);
        QCOMPARE(gate->Address, QString("10.0.0.1"));
        QCOMPARE(RegistryTestEnv::scalar(
                     QString("SELECT Address FROM TDevice WHERE ID = %1").arg(gate->ID))
                     .toString(),
                 QString("10.0.0.1"));
    }

    // A new name keeps the session; new connection settings of a device nobody is watching
    // end it and start it again without a question.
    void connectionChangesRestartTheSession_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("calls");
        const QString start = "ConnectionStartEx";
        // The single start comes from adding the device. A new password adds a stop and a second
        // start to it.
        QTest::newRow("name only") << "Front gate" << "secret" << QStringList{start};
        QTest::newRow("password") << "Gate" << "changed"
                                  << QStringList{start, "ConnectionStop", start};
    }

    void connectionChangesRestartTheSession()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QStringList, calls);
        RegistryTestEnv env;
        KVSimFleet *fleet = KVSimFleet::instance();
        // The fleet is one instance for the whole process, so what an earlier data row left there
        // is dropped before the adapter starts.
        fleet->clearDevices();
        fleet->resetControls();
        QKVAdapterInit();
        // A failing check returns from the function at once, and the guard releases the adapter
        // even then. Declared before the model, it runs after the model is destroyed.
        const auto release = qScopeGuard([] { QKVAdapterRelease(); });
        KVDevicesModel model;
        QCOMPARE(model.addDevice(makeDevice("Gate", "10.0.0.1", 80), false), 0);
        KVDevice *gate = model.deviceAt(0);
        KVDevice edited;
        edited = *gate;
        edited.Name = name;
        edited.Password = password;
        model.modifyDevice(&edited);
        QStringList seen;
        for (const KVSimFleet::JournalEntry &entry : fleet->journal()) {
            // The journal holds other operations too; only the order of connection calls matters
            // here.
            if (entry.operation.startsWith("Connection"))
                seen << entry.operation;
        }
        QCOMPARE(seen, calls);
        QVERIFY(env.questions.isEmpty());
        QCOMPARE(gate->Password, password);
        QCOMPARE(gate->Name, name);
    }

    void removalReleasesEverything()
    {
        RegistryTestEnv env;
        KVDevicesModel model;
        KVGroupsModel groups;
        DevMsgDistributor distributor;
        QCOMPARE(model.addDevice(makeDevice("Gate", "10.0.0.1", 80), false), 0);
        QCOMPARE(model.addDevice(makeDevice("Yard", "10.0.0.2", 80), false), 0);
        QCOMPARE(model.addDevice(makeDevice("Dock", "10.0.0.3", 80), false), 0);
        groups.addGroup("G");
        for (int i = 0; i < 3; ++i)
            groups.addDeviceAtIndex(model.deviceAt(i), groups.index(0, 0));
        // The nested indexes lead from the group to Gate and on to its first channel; 2 is the
        // value of Qt::Checked.
        QVERIFY(groups.setData(groups.index(0, 0, groups.index(0, 0, groups.index(0, 0))), 2,
                               KVGroupsModel::SelectionCheckRole));
        QCOMPARE(groups.checkedCount(), 1);

        DeviceProbe probe;
        KVTreeServices::setRecorder(&probe);
        KVTreeServices::setAlarms(&probe);
        QSignalSpy refresh(&model, &KVDevicesModel::refresh);
        model.removeDevices({model.deviceAt(0)}, true);
        // The recorder and the alarm service are told about the device, and its two channels are
        // cleared one by one.
        QCOMPARE(probe.recordsStopped, QStringList{"Gate"});
        QCOMPARE(probe.linkageStopped, QStringList{"Gate"});
        QCOMPARE(probe.channelsCleared, 2);
        QCOMPARE(refresh.last().at(1).toInt(), -3);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(groups.rowCount(groups.index(0, 0)), 2);
        // The checked channel belonged to Gate, so its check has to leave the count along with the
        // node.
        QCOMPARE(groups.checkedCount(), 0);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TDevice").toInt(), 2);
        // Three devices with two channels each made six rows, and Gate took two of them away.
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupChannel").toInt(), 4);

        // Yard is shown live: deleting its row asks, and Cancel keeps it.
        KVGroupDevice *yard = groups.groups().at(0)->groupDevices().at(0);
        // Gate's node is gone, so Yard has moved up to position 0 in the group.
        yard->groupChannels().at(0)->m_previewState = KVGroupChannel::Playing;
        env.answer = false;
        // Both rows are selected but only Yard is in use: one question is asked, Cancel spares
        // Yard, and Dock is deleted all the same.
        model.deleteDevicesAtIndexes({model.index(0, 0), model.index(1, 0)});
        QCOMPARE(env.questions, QStringList{getText(446)});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.deviceAt(0)->Name, QString("Yard"));
        QCOMPARE(groups.rowCount(groups.index(0, 0)), 1);
        env.answer = true;
        model.deleteDevicesAtIndexes({model.index(0, 0)});
        QCOMPARE(model.rowCount(), 0);
        // The row delete takes the same complete path: recordings stop, no node outlives it.
        QCOMPARE(probe.recordsStopped, QStringList({"Gate", "Dock", "Yard"}));
        // The services hold a plain pointer to probe, a local object, so they must let go of it
        // before the test ends.
        KVTreeServices::setRecorder(nullptr);
        KVTreeServices::setAlarms(nullptr);
        QCOMPARE(groups.rowCount(groups.index(0, 0)), 0);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupDevice").toInt(), 0);
    }

    void channelCountDropPrunesTheTree()
    {
        RegistryTestEnv env;
        KVDevicesModel model;
        KVGroupsModel groups;
        KVDevice *d = makeDevice("Gate", "10.0.0.1", 80);
        d->ChannelNum = 8;
        QCOMPARE(model.addDevice(d, false), 0);
        groups.addGroup("G");
        groups.addDeviceAtIndex(d, groups.index(0, 0));
        const QModelIndex gd = groups.index(0, 0, groups.index(0, 0));
        QCOMPARE(groups.rowCount(gd), 8);
        QSignalSpy refresh(&model, &KVDevicesModel::refresh);
        d->ChannelNum = 4;
        // The device already says 4 channels, but a negative value is only passed on to refresh.
        // The tree is cut when a real count arrives with the signal.
        emit d->updataChannelNum(-2);
        QCOMPARE(groups.rowCount(gd), 8);
        QCOMPARE(refresh.last().at(1).toInt(), -2);
        emit d->updataChannelNum(4);
        QCOMPARE(groups.rowCount(gd), 4);
        QCOMPARE(refresh.last().at(1).toInt(), 4);
        // NO counts from 0, so four remaining channels end at 3. The rows of channels 4 to 7 must
        // be deleted, not just hidden.
        QCOMPARE(RegistryTestEnv::scalar("SELECT MAX(NO) FROM TGroupChannel").toInt(), 3);
    }

    void olderDatabaseGainsFactoryType()
    {
        RegistryTestEnv env;
        QVERIFY(RegistryTestEnv::exec("DROP TABLE TDevice"));
        // This layout has every column the test needs except FactoryType.
        QVERIFY(RegistryTestEnv::exec("CREATE TABLE TDevice (ID INTEGER PRIMARY KEY, Name TEXT, "
                                      "Address TEXT, DeviceID TEXT, IDType INTEGER, Port INTEGER,"
                                      " User TEXT, Password TEXT, ChannelNum INTEGER, "
                                      "IsVirtualDevice INTEGER)"));
        QVERIFY(RegistryTestEnv::exec("INSERT INTO TDevice (Name, Address, Port, ChannelNum, "
                                      "IsVirtualDevice) VALUES ('Old', '10.1.1.1', 80, 4, 0)"));
        // The check for the column runs once per process and earlier tests have already used it
        // up, so it has to be armed again.
        KVDeviceTable::resetColumnCheck();
        {
            // Constructing the table is enough to add the column; nothing is called on it.
            KVDeviceTable table;
            QCOMPARE(RegistryTestEnv::scalar("SELECT FactoryType FROM TDevice").toInt(), 0);
            // A NULL would also turn into 0 above, so this makes sure that the old row really
            // holds a value.
            QVERIFY(!RegistryTestEnv::scalar("SELECT FactoryType FROM TDevice").isNull());
        }
        // Later writers in the process leave the table alone.
        QVERIFY(RegistryTestEnv::exec("UPDATE TDevice SET FactoryType = 1"));
        {
            KVDeviceTable table;
            const QList<KVDevice *> devices = table.selectAll().take();
            // take gives the devices to the test. The list keeps its size after they are deleted,
            // and only that is read afterwards.
            qDeleteAll(devices);
            QCOMPARE(devices.size(), 1);
        }
        // Adding the column a second time or filling it again would have turned the 1 back into 0.
        QCOMPARE(RegistryTestEnv::scalar("SELECT FactoryType FROM TDevice").toInt(), 1);
    }

    void devicePasswordsAreStoredSealed()
    {
        RegistryTestEnv env;
        const QString sealed = KVSecretBox::seal("pa55 wörd");
        QVERIFY(KVSecretBox::isSealed(sealed));
        // Sealing the same text twice gives different results, so sealed values cannot be compared
        // with each other; open them first.
        QVERIFY(sealed != KVSecretBox::seal("pa55 wörd"));
        QCOMPARE(KVSecretBox::open(sealed), QString("pa55 wörd"));
        // Rows written before sealing existed still log in.
        QCOMPARE(KVSecretBox::open("plain"), QString("plain"));
        QString damaged = sealed;
        // Choosing between A and B guarantees that the character really changes. One altered
        // character is enough for open to return an empty string instead of a wrong password.
        damaged[damaged.size() - 3] = damaged.at(damaged.size() - 3) == 'A' ? 'B' : 'A';
        QCOMPARE(KVSecretBox::open(damaged), QString());
        // Another installation's key opens nothing.
        KVSecretBox::setKeyFile(env.dir.filePath("other.key"));
        QCOMPARE(KVSecretBox::open(sealed), QString());
        KVSecretBox::setKeyFile(QString());
        // The failed attempt did no harm to the sealed text: with the first key in use again it
        // opens.
        QCOMPARE(KVSecretBox::open(sealed), QString("pa55 wörd"));
    }

    // A password an older version stored in clear is sealed once it is read (the key made on
    // the way), and the device keeps the same password.
    void clearPasswordsAreSealedOnLoad()
    {
        RegistryTestEnv env;
        const QString key = env.dir.filePath("device.key");
        KVSecretBox::setKeyFile(key);
        // The key file is a setting of the whole process, so it is put back even if a check fails
        // and leaves the function early.
        const auto restore = qScopeGuard([] { KVSecretBox::setKeyFile(QString()); });
        // Plain SQL bypasses the sealing and leaves a row as an older client wrote it.
        QVERIFY(RegistryTestEnv::exec(
            "INSERT INTO TDevice (Name, Address, DeviceID, IDType, Port, User, Password, "
            "ChannelNum, IsVirtualDevice, FactoryType) "
            "VALUES ('Old', '10.0.0.9', '', 0, 80, 'admin', 'clear pa55', 2, 0, 0)"));
        // No key may exist yet, or the later check could not tell that loading made it.
        QVERIFY(!QFile::exists(key));
        {
            // The inner scope destroys the model, so what follows is read from the database and
            // not from memory.
            KVDevicesModel model;
            QCOMPARE(model.rowCount(), 1);
            QCOMPARE(model.deviceAt(0)->Password, QString("clear pa55"));
        }
        const QString stored = RegistryTestEnv::scalar("SELECT Password FROM TDevice").toString();
        QVERIFY2(KVSecretBox::isSealed(stored), qPrintable(stored));
        QVERIFY(!stored.contains("clear"));
        QVERIFY(QFile::exists(key));
        // The mask keeps just the two read bits for group and others, and neither may be set on
        // the key.
        QCOMPARE(QFile::permissions(key) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QCOMPARE(KVSecretBox::open(stored), QString("clear pa55"));
        // The next start reads the sealed row: the same password, nothing sealed again.
        KVDevicesModel again;
        QCOMPARE(again.deviceAt(0)->Password, QString("clear pa55"));
        QVERIFY(!again.deviceAt(0)->passwordUnreadable());
        // Sealing again would give a different text, so an equal string proves that the row was
        // not rewritten.
        QCOMPARE(RegistryTestEnv::scalar("SELECT Password FROM TDevice").toString(), stored);
    }

    void foundDevicesShowTheirState()
    {
        RegistryTestEnv env;
        KVDevicesModel registry;
        KVOnlineDevicesModel found;
        QCOMPARE(registry.addDevice(makeDevice("Gate", "10.0.0.1", 80), false), 0);
        auto record = [](const char *ip, quint16 port, const char *type) {
            LanSearchResult r;
            // Zeroing the record and copying one byte less than each field holds keeps the strings
            // terminated, however long the input is.
            std::memset(&r, 0, sizeof r);
            std::strncpy(r.ip, ip, sizeof r.ip - 1);
            r.mediaPort = port;
            std::strncpy(r.typeName, type, sizeof r.typeName - 1);
            r.channelCount = 8;
            return r;
        };
        found.addSearchResult(record("10.0.0.1", 80, "TQ-DVR"));
        // The same address and port a second time is not merged: the result gets its own row.
        found.addSearchResult(record("10.0.0.1", 80, "TQ-DVR2"));
        found.addSearchResult(record("10.0.0.5", 80, "NVR"));
        // Column 0 numbers the rows from 1, and column 1 says whether address and port belong to a
        // registered device.
        QCOMPARE(found.index(1, 0).data().toInt(), 2);
        QCOMPARE(found.index(0, 1).data().toString(), QString("Yes"));
        QCOMPARE(found.index(1, 1).data().toString(), QString("Yes"));
        QCOMPARE(found.index(2, 1).data().toString(), QString("No"));
        // Only the exact type name TQ-DVR gives factory type 1; TQ-DVR2 starts the same way and
        // gives 0.
        QCOMPARE(found.devices().at(0)->FactoryType, 1);
        QCOMPARE(found.devices().at(1)->FactoryType, 0);
        QCOMPARE(found.index(2, 4).data().toInt(), 8);

        // This index outlives the row it points to. After clear it must lead to no device instead
        // of one that has been dropped.
        const QModelIndex kept = found.index(2, 0);
        QVERIFY(found.deviceAt(kept));
        found.clear();
        QCOMPARE(found.rowCount(), 0);
        QVERIFY(!found.deviceAt(kept));
        found.addSearchResult(record("10.0.0.6", 80, ""));
        // Numbering starts over after clear, and an empty type name is no reason to refuse a
        // result.
        QCOMPARE(found.index(0, 0).data().toInt(), 1);
    }

    // What a device announced before its first login makes no rows beyond the client's limit.
    void announcedChannelCountsAreBounded()
    {
        RegistryTestEnv env;
        KVDevicesModel registry;
        KVGroupsModel groups;
        KVOnlineDevicesModel found;
        LanSearchResult r;
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.ip, "10.0.0.9", sizeof r.ip - 1);
        // The limit is 256, so 257 is the first count above it; a negative count is refused as
        // well.
        for (int channels : {100000, 257, -1}) {
            r.channelCount = channels;
            QVERIFY(!found.addSearchResult(r));
        }
        QCOMPARE(found.rowCount(), 0);

        KVDevice *huge = makeDevice("Huge", "10.0.0.9", 80);
        huge->ChannelNum = 100000;
        // The registry itself accepts the device, whatever count it claims. The limit applies when
        // it is put into a group, where each channel would become a node and a row.
        QCOMPARE(registry.addDevice(huge, false), 0);
        KVGroup *group = groups.addGroup("G");
        // The return value is the number of devices added: 0 here, where a normal device gives 1.
        QCOMPARE(groups.addDeviceToGroup(huge, groups.indexOfGroup(group), group), 0);
        QVERIFY(group->groupDevices().isEmpty());
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupChannel").toInt(), 0);
        // The refusal is not silent: the message names the device, the count it claims and the
        // limit.
        QVERIFY(env.toasts.contains(getText(4301).arg("Huge").arg(100000).arg(256)));
    }
};

REGISTRY_TEST_MAIN(TestDevicesModel)
#include "tst_devicesmodel.moc"
