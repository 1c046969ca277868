/*
 * Drives a devices model and a groups model through 200 random steps and stops at the first step
 * where they disagree with the database. The single test slot fills the simulated fleet, creates
 * the models on its own stack and lends them to the helpers through m_devices and m_groups. Each
 * step picks one operation, hands some free channels to a record strategy, lets the event loop run
 * and then calls difference(), which checks object references first and the four tables after
 * that. The helpers rely on the fleet, the models and the groups being set up before the first
 * pick.
 */
#include "RegistryTestEnv.h"

#include "DevMsgDistributor.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordStrategy.h"
#include "KVSimFleet.h"
#include "KVTreeServices.h"
#include "KVVirtualChannel.h"
#include "QKVAdapter.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTest>

// Random registry and tree operations on the simulated fleet; after every step the database and
// the models must tell the same story and no object may refer to one that is gone. Built for
// the sanitizer run, where a dangling reference fails at once.
class TestRegistryStress : public QObject
{
    Q_OBJECT

private:
    KVDevicesModel *m_devices = nullptr;
    KVGroupsModel *m_groups = nullptr;
    QRandomGenerator m_random;
    // One counter feeds the Off, R and V names as well as the offline addresses, so a generated
    // name never comes up twice in a run.
    int m_serial = 0;
    QStringList m_fleetNames;
    QString m_log;

    // Gives 0 to n - 1, or -1 for an empty range. QList::value() turns that -1 into a null
    // pointer, which the helpers test before going on, so an empty device list makes the step do
    // nothing.
    int pick(int n) { return n > 0 ? int(m_random.bounded(quint32(n))) : -1; }

    QList<KVDevice *> realDevices() const
    {
        QList<KVDevice *> list;
        for (KVDevice *d : m_devices->devices()) {
            if (!d->IsVirtualDevice)
                list << d;
        }
        return list;
    }

    QList<KVGroupDevice *> allGroupDevices() const
    {
        QList<KVGroupDevice *> list;
        for (KVGroup *g : m_groups->groups())
            list << g->groupDevices();
        return list;
    }

    void place(KVDevice *d)
    {
        const int g = pick(int(m_groups->groups().size()));
        m_groups->addDeviceAtIndex(d, m_groups->index(g, 0));
    }

    // Half the tries aim at a fleet device whose name is still free; the rest, and the tries whose
    // name is taken, fall through to an offline one. Registration may fail, in which case the
    // device still belongs to this method and is deleted before place() could see it.
    void addDevice()
    {
        auto *d = new KVDevice;
        const QString fleetName = m_fleetNames.value(pick(int(m_fleetNames.size())));
        const bool fromFleet = pick(2) == 0 && !fleetName.isEmpty()
                               && !m_devices->isNameOrDeviceIdTaken(-1, fleetName, true);
        if (fromFleet) {
            d->Name = fleetName;
            d->Address = "127.0.0.1";
            d->Port = quint16(7401 + m_fleetNames.indexOf(fleetName));
            d->ChannelNum = quint32(1 + pick(16));
        } else {
            // A device that never answers; it keeps claiming a zero channel.
            d->Name = QString("Off%1").arg(++m_serial);
            // Serials map to distinct addresses with a last number from 1 to 200: serial 199 ends
            // in 0.200 and serial 200 in 1.1.
            d->Address = QString("10.1.%1.%2").arg(m_serial / 200).arg(m_serial % 200 + 1);
            d->Port = 80;
            d->ChannelNum = quint32(1 + pick(6));
        }
        d->User = "admin";
        d->Password = "admin123";
        if (m_devices->addDevice(d, true) != 0) {
            delete d;
            return;
        }
        place(d);
    }

    // Picks real and virtual devices alike, so a source can vanish under virtual channels that
    // still name it. Both removal entries are used: one takes the pointer, the other a row, which
    // relies on devices() listing the devices in row order.
    void removeDevice()
    {
        const QList<KVDevice *> list = m_devices->devices();
        KVDevice *d = list.value(pick(int(list.size())));
        if (!d)
            return;
        if (pick(2) == 0)
            m_devices->removeDevices({d}, true);
        else
            m_devices->deleteDevicesAtIndexes({m_devices->index(int(list.indexOf(d)), 0)});
    }

    void renameDevice()
    {
        const QList<KVDevice *> list = m_devices->devices();
        KVDevice *d = list.value(pick(int(list.size())));
        if (!d || d->IsVirtualDevice)
            return;
        KVDevice edited;
        edited = *d;
        edited.Name = QString("R%1").arg(++m_serial);
        m_devices->modifyDevice(&edited);
    }

    void moveGroupDevice()
    {
        const QList<KVGroupDevice *> gds = allGroupDevices();
        KVGroupDevice *gd = gds.value(pick(int(gds.size())));
        if (!gd)
            return;
        const QModelIndex source = m_groups->indexOfGroupDevice(gd);
        const QModelIndex target = m_groups->index(pick(int(m_groups->groups().size())), 0);
        m_groups->moveItem(source, target, false);
    }

    void dropChannelCount()
    {
        const QList<KVDevice *> list = realDevices();
        KVDevice *d = list.value(pick(int(list.size())));
        // A count of at least 2 leaves room to shrink: from 4 the pick is 0 to 2, giving a new
        // count of 1 to 3, so it always drops and never reaches 0.
        if (!d || d->ChannelNum < 2)
            return;
        // The zero-channel configuration's path: a smaller count stored and announced.
        d->ChannelNum = quint32(1 + pick(int(d->ChannelNum) - 1));
        d->setHasZeroChannel(false);
        d->saveChannelNum();
    }

    // Builds a device of one to three picks from real sources; the same source, or even the same
    // channel, can be picked more than once. The channels are added before registration, because a
    // device whose count stayed at 0 is thrown away without reaching the model.
    void buildVirtualDevice()
    {
        const QList<KVDevice *> sources = realDevices();
        if (sources.isEmpty())
            return;
        auto *v = new KVDevice;
        v->Name = QString("V%1").arg(++m_serial);
        v->IsVirtualDevice = true;
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            KVDevice *src = sources.at(pick(int(sources.size())));
            quint64 used = 0;
            v->addVirtualChannel(src, pick(int(src->ChannelNum)), used);
        }
        if (v->ChannelNum == 0 || m_devices->addDevice(v, true) != 0) {
            delete v;
            return;
        }
        place(v);
    }

    void loseOrRegainLogin()
    {
        const QString name = m_fleetNames.at(pick(int(m_fleetNames.size())));
        switch (pick(3)) {
        case 0: KVSimFleet::instance()->deviceDown(name, 103); break;
        case 1: KVSimFleet::instance()->deviceUp(name); break;
        default: {
            // A status refresh reaches every tree node of a device, virtual ones included.
            const QList<KVDevice *> list = realDevices();
            if (KVDevice *d = list.value(pick(int(list.size()))))
                DevMsgDistributor::current()->refreshTreeNodes(d);
        }
        }
    }

    void removeNode()
    {
        const QList<KVGroupDevice *> gds = allGroupDevices();
        KVGroupDevice *gd = gds.value(pick(int(gds.size())));
        if (!gd)
            return;
        QModelIndex idx = m_groups->indexOfGroupDevice(gd);
        if (!gd->groupChannels().isEmpty() && pick(2) == 0)
            idx = m_groups->index(pick(int(gd->groupChannels().size())), 0, idx);
        m_groups->removeItem(idx);
    }

    // Returns each row as its cells joined by colons, the same form difference() builds from
    // memory, such as 3:Off7:4 for a device. Sorting as text makes the query order irrelevant; 10
    // comes before 2, but it does so on both sides.
    static QStringList rows(const QString &sql)
    {
        QSqlQuery q = ModelTestEnv::query(sql);
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(':');
        }
        out.sort();
        return out;
    }

    // Empty when the database, the models and every reference between them agree.
    QString difference() const
    {
        const QList<KVDevice *> devices = m_devices->devices();
        QStringList memDevices, memVirtual, memGroupDevices, memChannels;
        for (KVDevice *d : devices) {
            memDevices << QString("%1:%2:%3").arg(d->ID).arg(d->Name).arg(d->ChannelNum);
            for (KVVirtualChannel *vc : d->virtualChannels()) {
                memVirtual << QString("%1:%2:%3:%4")
                                  .arg(vc->ID).arg(d->ID).arg(vc->RealDeviceID).arg(vc->ChannelNo);
                // The membership test compares pointers only and stands before the ID is read, so
                // a stale pointer is reported instead of followed.
                if (!vc->realDevice() || !devices.contains(vc->realDevice())
                    || vc->realDevice()->ID != vc->RealDeviceID)
                    return QString("virtual channel %1 names a device that is gone").arg(vc->ID);
            }
        }
        QList<KVGroupChannel *> treeChannels;
        for (KVGroup *g : m_groups->groups()) {
            for (KVGroupDevice *gd : g->groupDevices()) {
                memGroupDevices << QString("%1:%2:%3").arg(gd->ID).arg(g->ID).arg(gd->DeviceID);
                if (!gd->device() || !devices.contains(gd->device())
                    || gd->device()->ID != gd->DeviceID)
                    return QString("group device %1 names a device that is gone").arg(gd->ID);
                for (KVGroupChannel *ch : gd->groupChannels()) {
                    treeChannels << ch;
                    memChannels << QString("%1:%2:%3").arg(ch->ID).arg(gd->ID).arg(ch->NO);
                    KVDevice *served = ch->m_device.data();
                    if (!served || !devices.contains(served))
                        return QString("channel %1 names a device that is gone").arg(ch->ID);
                    const bool zero = ch->NO == KVGroupChannel::ZeroChannelNo
                                      && served->hasZeroChannel();
                    // Channel numbers start at 0, so a count of 4 allows 0 to 3. Virtual group
                    // devices are left out, and so is the zero channel while its device has one.
                    if (!gd->m_isVirtual && !zero && ch->NO >= served->ChannelNum)
                        return QString("channel %1 lies beyond its device's count").arg(ch->ID);
                }
            }
        }
        for (KVGroupChannel *ch : m_groups->checkedChannels()) {
            if (!treeChannels.contains(ch))
                return QStringLiteral("a checked channel left the tree");
        }
        for (KVLocalRecordStrategy *s : KVLocalRecordStrategy::allStrategies()) {
            for (KVGroupChannel *ch : s->channels()) {
                if (!treeChannels.contains(ch))
                    return QStringLiteral("a strategy names a channel that left the tree");
            }
        }
        // Memory is taken by value to be sorted here; rows() has already sorted the database side.
        // An empty result means equal, so the first table that differs ends the chain and is the
        // one reported.
        const auto compare = [](QStringList mem, const QStringList &db, const char *what) {
            mem.sort();
            return mem == db ? QString()
                             : QString("%1 differ: memory %2, database %3")
                                   .arg(what, mem.join(' '), db.join(' '));
        };
        QString diff = compare(memDevices, rows("SELECT ID, Name, ChannelNum FROM TDevice"),
                               "devices");
        if (diff.isEmpty())
            diff = compare(memVirtual,
                           rows("SELECT ID, VirtualDeviceID, RealDeviceID, ChannelNo "
                                "FROM TVirtualChannel"),
                           "virtual channels");
        if (diff.isEmpty())
            diff = compare(memGroupDevices,
                           rows("SELECT ID, GroupID, DeviceID FROM TGroupDevice"),
                           "group devices");
        if (diff.isEmpty())
            diff = compare(memChannels, rows("SELECT ID, GroupDeviceID, NO FROM TGroupChannel"),
                           "channels");
        return diff;
    }

private slots:
    void randomOperationsKeepDatabaseAndModelsInStep()
    {
        // The seed is printed so that a failing run's random numbers can be drawn again through
        // the variable. A value that does not parse as an int gives seed 0.
        const quint32 seed = qEnvironmentVariableIsSet("VEXA_STRESS_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("VEXA_STRESS_SEED"))
                                 : 20261214u;
        qInfo() << "seed" << seed;
        m_random.seed(seed);
        RegistryTestEnv env;
        KVSimFleet *fleet = KVSimFleet::instance();
        // The adapter is released before the fleet is rebuilt and started again only after the
        // devices and delays are set.
        QKVAdapterRelease();
        fleet->clearDevices();
        const QList<KVSimDevice::Model> models{KVSimDevice::Dvr4, KVSimDevice::Dvr16,
                                               KVSimDevice::Nvr32, KVSimDevice::Hybrid,
                                               KVSimDevice::IpCamera};
        for (int i = 0; i < models.size(); ++i) {
            const QString name = QString("S%1").arg(i);
            m_fleetNames << name;
            fleet->addDevice(KVSimDevice::build(models.at(i), name, "127.0.0.1",
                                                quint16(7401 + i),
                                                QString("00:1A:7E:00:0A:%1").arg(i + 10)));
        }
        fleet->resetControls();
        fleet->setLoginDelay(1);
        fleet->setRetryInterval(40);
        fleet->setReplyDelay(1);
        QKVAdapterInit();
        // Declared before the models, so it runs after they are destroyed, also when QFAIL returns
        // early.
        const auto release = qScopeGuard([] { QKVAdapterRelease(); });

        DevMsgDistributor distributor;
        KVDevicesModel devices;
        KVGroupsModel groups;
        m_devices = &devices;
        m_groups = &groups;
        for (const char *g : {"North", "South", "East"})
            groups.addGroup(g);
        // A recorder strategy that takes every channel it meets, as a busy schedule would.
        KVLocalRecordStrategy strategy;

        for (int step = 0; step < 200; ++step) {
            const int op = pick(9);
            switch (op) {
            case 0:
            case 1: addDevice(); break;
            case 2: removeDevice(); break;
            case 3: renameDevice(); break;
            case 4: moveGroupDevice(); break;
            case 5: dropChannelCount(); break;
            case 6: buildVirtualDevice(); break;
            case 7: loseOrRegainLogin(); break;
            default: removeNode(); break;
            }
            for (KVGroupDevice *gd : allGroupDevices()) {
                for (KVGroupChannel *ch : gd->groupChannels()) {
                    // A channel without a strategy has a one in three chance per step. Both
                    // directions are set here, so later removals have a list entry to take out,
                    // which difference() and the final check look for.
                    if (!ch->m_recordStrategy && pick(3) == 0) {
                        strategy.addChannel(ch);
                        ch->m_recordStrategy = &strategy;
                    }
                }
            }
            // Runs the event loop so that queued logins and replies can arrive between operations,
            // not only at the end.
            QTest::qWait(2);
            const QString diff = difference();
            if (!diff.isEmpty())
                QFAIL(qPrintable(QString("step %1 (operation %2): %3").arg(step).arg(op).arg(diff)));
        }
        // Everything goes at the end, through the same removal paths.
        devices.removeDevices(devices.devices(), true);
        QCOMPARE(difference(), QString());
        // The test itself never clears the strategy, so an empty list proves that removing the
        // devices took their channels out of it.
        QVERIFY(strategy.channels().isEmpty());
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupChannel").toInt(), 0);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TVirtualChannel").toInt(), 0);
        m_devices = nullptr;
        m_groups = nullptr;
    }
};

REGISTRY_TEST_MAIN(TestRegistryStress)
#include "tst_registrystress.moc"
