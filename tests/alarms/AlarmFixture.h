#pragma once

#include "NumberedLanguage.h"
#include "RegistryFleet.h"

#include "ALARM_PROCESS_S.h"
#include "Dialog_Base.h"
#include "DevMsgDistributor.h"
#include "KVAlarmConfig.h"
#include "KVAlarmConfigModelMng.h"
#include "KVAlarmConfigStrategy.h"
#include "KVAlarmRecord.h"
#include "KVAlarmSoundPlayer.h"
#include "KVAlarmTableModel.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLogWriter.h"
#include "KVSimFleet.h"
#include "KVTreeServices.h"
#include "Model_Alarm.h"
#include "Model_Alarms.h"
#include "QKVAdapter.h"

#include <QStandardItemModel>
#include <QtTest>

// Plays nothing; remembers what it was asked to play.
class RecordingSoundPlayer : public KVAlarmSoundPlayer
{
public:
    explicit RecordingSoundPlayer(QStringList *played) : m_played(played) {}
    bool available() const override { return true; }
    void play(int kind, const QString &path) override
    {
        m_played->append(QStringLiteral("%1 %2").arg(kind).arg(path));
    }
    void stop(int) override {}
    void stopAll() override {}

private:
    QStringList *m_played;
};

// The registry's devices logged in, the alarm model installed as the tree's alarm service, and
// a strategy manager on the scratch database.
struct AlarmFixture : RegistryFleet
{
    explicit AlarmFixture(const QList<Spec> &specs = {{KVSimDevice::Dvr4, "Shop", 7401}},
                          bool numbered = true)
    {
        if (numbered)
            NumberedLanguage::load();
        distributor.setSoundPlayer(new RecordingSoundPlayer(&played));
        addDevices(specs);
        // The alarm model finds channels again by their names: a numbered language names
        // every channel alike.
        for (KVGroupDevice *gd : groups.groups().at(0)->groupDevices()) {
            for (KVGroupChannel *ch : gd->groupChannels())
                ch->Name = QStringLiteral("%1 CH%2").arg(gd->Name).arg(ch->NO + 1);
        }
        KVTreeServices::setAlarms(&alarms);
        // The log rows of alarms go to the writer, which must exist to take them.
        KVLogWriter::instance();
        RegistryTestEnv::exec("INSERT OR IGNORE INTO TUser (ID, Name, Type) VALUES (1, 'admin', 0)");
        fleet->clearJournal();
    }

    ~AlarmFixture()
    {
        alarms.stopAllLinkage();
        KVTreeServices::setAlarms(nullptr);
        KVAlarmConfigModelMng::destroyInstance();
    }

    // An alarm record as the distributor drains it: channel word counted from 1.
    static KVAlarmRecord record(int channelWord, int state)
    {
        const quint32 words[5] = {quint32(channelWord), quint32(state), 0, 0, 0};
        return KVAlarmRecord(QByteArray(reinterpret_cast<const char *>(words), 20));
    }
    void raise(int no, int kind, int state = 1, int device = 0)
    {
        alarms.addAlarm(groupDevice(device), record(no + 1, state), kind);
    }

    void raiseOn(KVGroupChannel *ch, int kind, int state = 1)
    {
        alarms.addAlarm(ch->groupDevice(), record(ch->NO + 1, state), kind);
    }
    // The ordinary channels of every group device (no zero channel), in tree order.
    QList<KVGroupChannel *> ordinaryChannels() const
    {
        QList<KVGroupChannel *> result;
        for (KVGroupDevice *gd : groups.groups().at(0)->groupDevices()) {
            for (KVGroupChannel *ch : gd->groupChannels()) {
                if (ch->NO != KVGroupChannel::ZeroChannelNo)
                    result.append(ch);
            }
        }
        return result;
    }

    // A strategy whose configuration of the kind has the given triggers, assigned to the
    // channels.
    KVAlarmConfig *strategyFor(const QList<KVGroupChannel *> &channels, int kind,
                               const std::function<void(KVAlarmConfig *)> &set)
    {
        KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
        KVAlarmConfigStrategy *s =
            manager->addStrategy(QStringLiteral("S%1").arg(manager->strategies().size()));
        KVAlarmConfig *config = nullptr;
        for (KVAlarmConfig *c : manager->configsOfStrategyAt(manager->strategies().size() - 1)) {
            if (c->AlarmType == kind)
                config = c;
        }
        set(config);
        for (KVGroupChannel *ch : channels) {
            ch->m_alarmConfigID = s->ID;
            ch->m_alarmConfigMark = 1;
        }
        return config;
    }

    Model_Alarms alarms;
    QStringList played;
};

#define ALARM_TEST_MAIN(TestClass) REGISTRY_TEST_MAIN(TestClass)
