// The alarm model's figure: a burst of 4096 alarm starts, one per channel of 256 devices, each
// channel on a strategy (sound only), through the table, the log queue and the linkage lookup.
#include "AppNames.h"
#include "BenchFigure.h"
#include "BenchHome.h"
#include "DevMsgDistributor.h"
#include "KVAlarmConfig.h"
#include "KVAlarmConfigModelMng.h"
#include "KVAlarmConfigStrategy.h"
#include "KVAlarmRecord.h"
#include "KVAlarmTableModel.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "LanguageTable.h"
#include "Model_Alarms.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// The figure's label spells out 256 devices and 4096 channels, and fillTree() writes 16 as
// ChannelNum, so these constants cannot change alone.
constexpr int Devices = 256;
constexpr int ChannelsPerDevice = 16;

// One transaction holds all 1 + 256 + 256 + 4096 = 4609 inserts, which spares a commit for each
// row. A failed device or channel row returns false before COMMIT is reached.
bool fillTree()
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    q.exec(QStringLiteral("BEGIN"));
    q.exec(QStringLiteral("INSERT INTO TGroup (Name, OrderNum) VALUES ('G', 0)"));
    for (int d = 0; d < Devices; ++d) {
        q.prepare(QStringLiteral(
            "INSERT INTO TDevice (Name, Address, DeviceID, IDType, Port, User, Password, "
            "ChannelNum, IsVirtualDevice, FactoryType) VALUES (?, ?, '', 0, 80, 'admin', '', 16, "
            "0, 0)"));
        q.addBindValue(QStringLiteral("Recorder %1").arg(d + 1));
        // Keeps the last number between 1 and 250 and every address distinct: d = 249 ends in 0
        // and 250, d = 250 in 1 and 1.
        q.addBindValue(QStringLiteral("10.3.%1.%2").arg(d / 250).arg(d % 250 + 1));
        if (!q.exec())
            return false;
        // Read before the query is prepared again, as it belongs to the insert just executed. The
        // group device's ID below is taken in the same way.
        const qint64 deviceId = q.lastInsertId().toLongLong();
        q.prepare(QStringLiteral("INSERT INTO TGroupDevice (Name, DeviceID, GroupID, OrderNum) "
                                 "VALUES (?, ?, 1, ?)"));
        q.addBindValue(QStringLiteral("Recorder %1").arg(d + 1));
        q.addBindValue(deviceId);
        q.addBindValue(d);
        if (!q.exec())
            return false;
        const qint64 gd = q.lastInsertId().toLongLong();
        for (int c = 0; c < ChannelsPerDevice; ++c) {
            q.prepare(QStringLiteral(
                "INSERT INTO TGroupChannel (Name, GroupDeviceID, NO, StreamType, StreamContent, "
                "StreamProtocol, OrderNum, VirtualChID) VALUES (?, ?, ?, 1, 1, 1, ?, 0)"));
            q.addBindValue(QStringLiteral("Channel %1").arg(c + 1));
            q.addBindValue(gd);
            q.addBindValue(c);
            q.addBindValue(c);
            if (!q.exec())
                return false;
        }
    }
    return q.exec(QStringLiteral("COMMIT"));
}

// Only the channel word differs between records; the second word is 1 and the rest are 0. The byte
// array holds its own copy of the 20 bytes.
KVAlarmRecord startRecord(int channelWord)
{
    const quint32 words[5] = {quint32(channelWord), 1, 0, 0, 0};
    return KVAlarmRecord(QByteArray(reinterpret_cast<const char *>(words), 20));
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    BenchHome::prepare(home);
    BenchHome::freshUserDatabase();
    if (!fillTree())
            BenchFigure::fail("the tree could not be written");
    DevMsgDistributor distributor;
    KVDevicesModel devices;
    KVGroupsModel groups;
    Model_Alarms alarms;
    KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
    // The ID of this strategy is what ties the channels to it further down.
    KVAlarmConfigStrategy *strategy = manager->addStrategy(QStringLiteral("bench"));
    manager->configsOfStrategyAt(0).at(0)->TriggerSound = true;
    // Collected beforehand so that the timed loop does not walk the groups. The strategy is set on
    // the loaded channel objects, not in the database, so this has to come after the models are
    // built.
    QList<KVGroupDevice *> gds;
    for (KVGroup *g : groups.groups()) {
        for (KVGroupDevice *gd : g->groupDevices()) {
            gds.append(gd);
            for (KVGroupChannel *ch : gd->groupChannels())
                ch->m_alarmConfigID = strategy->ID;
        }
    }
    // With fewer devices the burst would be smaller than its label says and the figure too good.
    if (gds.size() != Devices)
        BenchFigure::fail("%d group devices loaded", int(gds.size()));
    QElapsedTimer t;
    t.start();
    // Goes device by device, channel words 1 to 16, all of kind 0: 256 x 16 = 4096 calls, no
    // channel of a device twice.
    for (KVGroupDevice *gd : gds) {
        for (int c = 1; c <= ChannelsPerDevice; ++c)
            alarms.addAlarm(gd, startRecord(c), 0);
    }
    // Taken before the row check and the printing, so neither is part of the figure.
    const qint64 ns = t.nsecsElapsed();
    // The burst is larger than the table's limit, so the table must end up exactly full; any other
    // count means that alarms were not stored or the limit was not kept.
    if (alarms.tableModel()->rowCount() != Model_Alarms::MaxAlarms)
        BenchFigure::fail("%d rows", alarms.tableModel()->rowCount());
    BenchFigure::print(QStringLiteral("alarm burst 4096 starts (256 devices / 4096 channels)"),
                       ns / 1e6, "ms", BenchFigure::Kind::UserWait, 1);
    std::fflush(stdout);
    // The manager is a singleton that no scope in main() ends, so it is destroyed explicitly,
    // while the application object still exists.
    KVAlarmConfigModelMng::destroyInstance();
    return 0;
}
