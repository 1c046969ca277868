/*
 * Checks the tree that lists local recordings as group, device and channel rows, with tick boxes
 * on the channel rows. Each test starts from a freshly filled group model, and the tree comes from
 * KVTreeModel::instance() after the drives are set. Records reach it by two paths: addRecordFile
 * hands in a single record, while rebuild reads those held by a KVLocalRecordFileInfosMng. The
 * tests then read rows, names and ticks back through the item model calls and
 * KVLocalPlaybackLookup.
 */
#include "NumberedLanguage.h"
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"

#include "KVChannelRight.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordFileInfo.h"
#include "KVTreeServices.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The local record tree over a group model with one group "G1" holding device "D1".
class TestLocalRecordTree : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryTestEnv> m_env;
    std::unique_ptr<KVDevicesModel> m_devices;
    std::unique_ptr<KVGroupsModel> m_groups;
    std::shared_ptr<FakeDrives> m_drives;
    // Borrowed from KVTreeModel::instance() in init, so cleanup does not delete it.
    KVTreeModel *m_tree = nullptr;
    // Owns the records made by file() until cleanup deletes them. A record given to an index must
    // be taken out first.
    QList<KVLocalRecordFileInfo *> m_files;

    // Needs the group and device that init adds: at(0) has no answer on an empty list.
    KVGroupDevice *modelDevice() const { return m_groups->groups().at(0)->groupDevices().at(0); }
    // Here n is 0 or 1, as init gives the device two channels.
    KVGroupChannel *modelChannel(int n) const { return modelDevice()->groupChannels().at(n); }

    // Makes a record tied to the tree only by its two IDs, which need not exist in the group
    // model. The path takes its number from the current list size, so the first record of a test
    // gets /nowhere/0.rf.
    KVLocalRecordFileInfo *file(qint64 groupDevice, qint64 channel)
    {
        auto *f = new KVLocalRecordFileInfo;
        f->GroupDevId = groupDevice;
        f->ChannelId = channel;
        f->filePath = QStringLiteral("/nowhere/%1.rf").arg(m_files.size());
        m_files << f;
        return f;
    }
    // Resolves from the inside out: the group row under the root, then the device row under it,
    // then the channel row. The numbers are row positions in the tree, not channel numbers of the
    // model.
    QModelIndex channelIndex(int group, int device, int channel) const
    {
        return m_tree->index(channel, 0, m_tree->index(device, 0, m_tree->index(group, 0)));
    }

private slots:
    void init()
    {
        resetLocalRecording();
        m_env = std::make_unique<RegistryTestEnv>();
        QVERIFY(NumberedLanguage::load());
        m_devices = std::make_unique<KVDevicesModel>();
        m_groups = std::make_unique<KVGroupsModel>();
        auto *d = new KVDevice;
        d->Name = QStringLiteral("D1");
        d->Address = QStringLiteral("10.0.0.1");
        d->Port = 80;
        d->ChannelNum = 2;
        d->User = QStringLiteral("admin");
        m_devices->addDevice(d, false);
        m_groups->addGroup(QStringLiteral("G1"));
        m_groups->addDeviceAtIndex(d, m_groups->index(0, 0));
        m_drives = std::make_shared<FakeDrives>();
        m_drives->addDrive(QStringLiteral("d"), 100000);
        KVTreeModel::setDriveProvider(m_drives);
        m_tree = KVTreeModel::instance();
    }
    void cleanup()
    {
        // Runs before the deletes because the tree was handed raw pointers to these records. The
        // models then go in reverse order of creation, groups before the devices they refer to.
        resetLocalRecording();
        qDeleteAll(m_files);
        m_files.clear();
        m_groups.reset();
        m_devices.reset();
        m_env.reset();
    }

    void filesBuildGroupDeviceChannelRows()
    {
        const qint64 gd = modelDevice()->ID;
        m_tree->addRecordFile(file(gd, modelChannel(0)->ID));
        m_tree->addRecordFile(file(gd, modelChannel(0)->ID));
        m_tree->addRecordFile(file(gd, modelChannel(1)->ID));
        m_tree->addRecordFile(file(9999, 4242));   // a group device that is gone adds no row
        QCOMPARE(m_tree->rowCount(), 1);
        const QModelIndex g1 = m_tree->index(0, 0);
        QCOMPARE(g1.data().toString(), QStringLiteral("G1"));
        QCOMPARE(m_tree->rowCount(g1), 1);
        const QModelIndex d1 = m_tree->index(0, 0, g1);
        QCOMPARE(d1.data().toString(), QStringLiteral("D1"));
        // Three records but two rows: the two records of channel 0 share one.
        QCOMPARE(m_tree->rowCount(d1), 2);
        QCOMPARE(m_tree->index(1, 0, d1).data().toString(), modelChannel(1)->Name);
        QCOMPARE(m_tree->parent(m_tree->index(1, 0, d1)), d1);
        QCOMPARE(m_tree->parent(d1), g1);
        // Group and device rows answer the check role with a text, while a channel row answers
        // with a number, 0 when clear.
        QCOMPARE(g1.data(KVTreeModel::kCheckRole).toString(), QStringLiteral("UnShowCheckBox"));
        QCOMPARE(d1.data(KVTreeModel::kCheckRole).toString(), QStringLiteral("UnShowCheckBox"));
        QCOMPARE(m_tree->index(0, 0, d1).data(KVTreeModel::kCheckRole).toInt(), 0);
        QCOMPARE(m_tree->nodeType(d1), 2);
        QCOMPARE(m_tree->nodeType(m_tree->index(0, 0, d1)), 3);

        // Renames reach the rows.
        m_tree->modifyItemResponse(OBJECT_CHANNEL, modelChannel(1)->ID, QStringLiteral("Door"));
        QCOMPARE(m_tree->index(1, 0, d1).data().toString(), QStringLiteral("Door"));
        m_tree->modifyItemResponse(OBJECT_GROUP_DEVICE, gd, QStringLiteral("Hall"));
        QCOMPARE(d1.data().toString(), QStringLiteral("Hall"));

        // The last file of a channel takes its row; the last channel takes the device row.
        m_tree->delRecordFile(m_files.at(2));
        QVERIFY(!m_tree->hasRecordFiles(int(modelChannel(1)->ID)));
        QCOMPARE(m_tree->rowCount(d1), 1);
        // Records 0 and 1 both belong to channel 0, so the row outlives the first removal and goes
        // with the second.
        m_tree->delRecordFile(m_files.at(0));
        QCOMPARE(m_tree->rowCount(d1), 1);
        m_tree->delRecordFile(m_files.at(1));
        QCOMPARE(m_tree->rowCount(g1), 0);
        // The group row stays even with no device left under it, and the next record puts the
        // device row back there.
        QCOMPARE(m_tree->rowCount(), 1);
        m_tree->addRecordFile(file(gd, modelChannel(0)->ID));
        QCOMPARE(m_tree->rowCount(m_tree->index(0, 0)), 1);
    }

    // The groups stand in the group tree's order, as on every other page, whichever group's
    // record came first; a deleted group's records come after them all.
    void groupsKeepTheGroupTreeOrder()
    {
        m_groups->addGroup(QStringLiteral("G2"));
        m_groups->addGroup(QStringLiteral("G3"));
        KVDevice *d = m_devices->deviceAt(0);
        // The same device joins all three groups, and recordIn reads each group's own node to get
        // the IDs for its record.
        for (int g : {1, 2})
            m_groups->addDeviceAtIndex(d, m_groups->index(g, 0));
        const auto recordIn = [&](int g) {
            KVGroupDevice *node = m_groups->groups().at(g)->groupDevices().at(0);
            m_tree->addRecordFile(file(node->ID, node->groupChannels().at(0)->ID));
        };
        // Arrival order is the unknown device, G3, G1, G2, so rows kept in order of arrival would
        // fail the comparison below.
        m_tree->addRecordFile(file(9999, 4242));
        recordIn(2);
        recordIn(0);
        recordIn(1);
        QStringList shown;
        for (int row = 0; row < m_tree->rowCount(); ++row)
            shown << m_tree->index(row, 0).data().toString();
        QCOMPARE(shown.mid(0, 3), QStringList({"G1", "G2", "G3"}));
        // The record of the unknown device adds no fourth row when it comes through addRecordFile.
        QCOMPARE(shown.size(), 3);
    }

    // Unlike addRecordFile, rebuild gives a record with an unknown group device a place, under a
    // separate group after G1. Its device and channel rows are named from the IDs in the record,
    // 9999 and 4242.
    void rebuildListsFilesOfDeletedDevices()
    {
        KVLocalRecordFileInfosMng index;
        KVLocalRecordFileInfo *known = file(modelDevice()->ID, modelChannel(0)->ID);
        KVLocalRecordFileInfo *lost = file(9999, 4242);
        // Both records pass to the index, so they leave m_files and cleanup does not delete them
        // as well.
        m_files.removeAll(known);
        m_files.removeAll(lost);
        index.add(known);
        index.add(lost);
        m_tree->rebuild();
        QCOMPARE(m_tree->rowCount(), 2);
        const QModelIndex deleted = m_tree->index(1, 0);
        QCOMPARE(deleted.data().toString(), QStringLiteral("AlreadyDeletedGroup"));
        QCOMPARE(m_tree->index(0, 0, deleted).data().toString(), QStringLiteral("T541 9999"));
        QCOMPARE(m_tree->index(0, 0, m_tree->index(0, 0, deleted)).data().toString(),
                 QStringLiteral("T542 4242"));
        QVERIFY(m_tree->hasRecordFiles(4242));
        // The index is a local that ends with this function, before cleanup runs, so the tree must
        // let go of its records here.
        m_tree->forgetRecordFiles();
    }

    void ticksNeedTheRightAndStopAt32()
    {
        // These records sit in m_files and in no index, so the rebuild that follows finds none of
        // them.
        for (int n = 0; n < 33; ++n)
            m_tree->addRecordFile(file(1000 + n, 500 + n));
        m_tree->rebuild();   // nothing in the index: the tree starts empty again
        QCOMPARE(m_tree->rowCount(), 0);
        KVLocalRecordFileInfosMng index;
        for (int n = 0; n < 33; ++n)
            index.add(new KVLocalRecordFileInfo);
        // The IDs are set after the records are added but before rebuild reads them. Each record
        // gets its own device, 1000 to 1032, which makes 33 device rows with one channel each.
        const QList<KVLocalRecordFileInfo *> records = index.records();
        for (int n = 0; n < records.size(); ++n) {
            records.at(n)->GroupDevId = 1000 + n;
            records.at(n)->ChannelId = 500 + n;
        }
        m_tree->rebuild();
        const QModelIndex deleted = m_tree->index(0, 0);
        QCOMPARE(m_tree->rowCount(deleted), 33);
        QSignalSpy changed(m_tree, &KVTreeModel::LocalRecordChannleCheckBoxChange);
        // The 33rd call also returns true and emits the signal, yet its box stays clear: 33
        // signals, 32 ticked channels.
        for (int n = 0; n < 33; ++n)
            QVERIFY(m_tree->setData(channelIndex(0, n, 0), 2, KVTreeModel::kCheckRole));
        QCOMPARE(changed.count(), 33);
        QCOMPARE(m_tree->checkedChannels().size(), 32);
        QCOMPARE(channelIndex(0, 32, 0).data(KVTreeModel::kCheckRole).toInt(), 0);
        QCOMPARE(channelIndex(0, 31, 0).data(KVTreeModel::kCheckRole).toInt(), 2);
        // Clearing a box that is already clear returns false. Clearing row 0, which is ticked,
        // returns true and brings the count from 32 to 31.
        QVERIFY(!m_tree->setData(channelIndex(0, 32, 0), 0, KVTreeModel::kCheckRole));
        QVERIFY(m_tree->setData(channelIndex(0, 0, 0), 0, KVTreeModel::kCheckRole));
        QCOMPARE(m_tree->checkedChannels().size(), 31);
        QVERIFY(m_tree->setData(deleted, 2, KVTreeModel::kCheckRole));   // a group: no box

        // The settings moved the record folder: no box stays ticked.
        m_tree->recordVideoFilePathChange();
        QVERIFY(m_tree->checkedChannels().isEmpty());
        QCOMPARE(channelIndex(0, 31, 0).data(KVTreeModel::kCheckRole).toInt(), 0);
        m_tree->forgetRecordFiles();
    }

    void withoutTheRightTheBoxStaysClear()
    {
        const qint64 channelId = modelChannel(0)->ID;
        m_tree->addRecordFile(file(modelDevice()->ID, channelId));
        // Reset first, because a plain assignment would build the new environment while the old
        // one still exists. The language is loaded again afterwards, as in init, and the expected
        // toast text depends on it.
        m_env.reset();
        m_env = std::make_unique<RegistryTestEnv>(KVUser::Operator);
        QVERIFY(NumberedLanguage::load());
        auto *denied = new KVChannelRight;
        denied->GroupChannelID = channelId;
        denied->LocalPlayBack = false;
        KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
        QVERIFY(rights);
        rights->channelRightList().append(denied);
        const QModelIndex ch = channelIndex(0, 0, 0);
        // A refused tick shows in three ways: setData returns false, one toast appears, and the
        // box stays at 0.
        QVERIFY(!m_tree->setData(ch, 2, KVTreeModel::kCheckRole));
        QCOMPARE(m_env->toasts, QStringList{QStringLiteral("T1482")});
        QCOMPARE(ch.data(KVTreeModel::kCheckRole).toInt(), 0);
        QVERIFY(m_tree->checkedChannels().isEmpty());
    }

    void theGroupModelSeesTicksOfItsChannels()
    {
        m_tree->addRecordFile(file(modelDevice()->ID, modelChannel(1)->ID));
        QVERIFY(KVLocalPlaybackLookup::hasRecordFiles(int(modelChannel(1)->ID)));
        QVERIFY(!KVLocalPlaybackLookup::isChannelChecked(modelChannel(1)));
        // Only channels with records have rows, so row 0 here is model channel 1, not channel 0.
        QVERIFY(m_tree->setData(channelIndex(0, 0, 0), 2, KVTreeModel::kCheckRole));
        QVERIFY(KVLocalPlaybackLookup::isChannelChecked(modelChannel(1)));
        QVERIFY(!KVLocalPlaybackLookup::isChannelChecked(modelChannel(0)));
        m_tree->clearChecks();
        QVERIFY(!KVLocalPlaybackLookup::isChannelChecked(modelChannel(1)));
    }
};

REGISTRY_TEST_MAIN(TestLocalRecordTree)
#include "tst_localrecordtree.moc"
