// The running client's wiring of alarms: the registry's alarm model is the tree's alarm
// service, the stored tree forwards its devices' alarms, the sound switch follows the
// configuration, and the configuration page is a registered tab.
#include "AlarmsSetup.h"
#include "AppTestHome.h"
#include "DevMsgDistributor.h"
#include "KVAlarmConfig.h"
#include "KVAlarmConfigModelMng.h"
#include "KVAlarmConfigStrategy.h"
#include "KVAlarmSoundPlayer.h"
#include "KVAlarmTableModel.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPageRegistry.h"
#include "KVSimFleet.h"
#include "KVTreeServices.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "Model_Alarms.h"
#include "Model_Events.h"
#include "Model_ServiceLocator.h"
#include "PageRegistrations.h"
#include "QKVAdapter.h"
#include "SqlConnection.h"
#include "UserSettings.h"
#include "Widget_AlarmConfig.h"

#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Stands in for real sound output and counts each play call, whatever its arguments. The stop
// calls do nothing, so the count only ever grows and a doubled sound stays visible as 2.
class Player : public KVAlarmSoundPlayer
{
public:
    explicit Player(int *plays) : m_plays(plays) {}
    bool available() const override { return true; }
    void play(int, const QString &) override { ++*m_plays; }
    void stop(int) override {}
    void stopAll() override {}

private:
    // Borrowed, not owned: it points at a local of the test function, and only play() dereferences
    // it.
    int *m_plays;
};
} // namespace

class tst_AlarmsWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The steps depend on each other: the throw-away home is set before the template database
        // is copied, and the copy must succeed before the user database is opened.
        QVERIFY(m_home.isValid());
        useThrowAwayHome(m_home.path());
        QVERIFY(copyTemplateDatabase());
        SqlConnection().openFile(userDatabaseFileName());
        // Channels are found again by name: they need their real, distinct names.
        loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    }

    void alarmsOfTheStoredTreeReachTheModel()
    {
        KVSimFleet *fleet = KVSimFleet::instance();
        // The fleet is shared by the whole process, so it is emptied first and "Gate" is its one
        // device.
        fleet->clearDevices();
        fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, QStringLiteral("Gate"),
                                            QStringLiteral("127.0.0.1"), 7431,
                                            QStringLiteral("00:1A:7E:00:0B:01")));
        fleet->resetControls();
        // Login still completes asynchronously, however short the delay, so the test polls the
        // device's status further down.
        fleet->setLoginDelay(1);
        QKVAdapterInit();
        // The current user is set before the registry builds its models.
        auto *user = new KVUser;
        user->ID = 1;
        user->Type = KVUser::SuperUser;
        Model_ServiceLocator::setCurrentUser(user);

        Model_ServiceLocator registry;
        registry.initBaseModels();
        registry.initModels();
        Model_Alarms *alarms = Model_ServiceLocator::getAlarms();
        QVERIFY(alarms);
        QVERIFY(Model_ServiceLocator::getEvents());
        // As the model's QObject parent, the registry deletes it when it goes out of scope. The
        // service pointer that refers to the model is therefore cleared at the end of this
        // function, while the registry still lives.
        QCOMPARE(alarms->parent(), &registry);
        int plays = 0;
        DevMsgDistributor *distributor = Model_ServiceLocator::getDevMsgDistributor();
        distributor->setSoundPlayer(new Player(&plays));

        auto *gate = new KVDevice;
        gate->Name = QStringLiteral("Gate");
        gate->Address = QStringLiteral("127.0.0.1");
        // Address and port match the simulated device above. The fleet itself is addressed by the
        // name "Gate" when the alarm is raised.
        gate->Port = 7431;
        gate->User = QStringLiteral("admin");
        gate->Password = QStringLiteral("admin123");
        gate->ChannelNum = 4;
        KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
        Model_ServiceLocator::getDevicesModel()->addDevice(gate, false);
        groups->addGroup(QStringLiteral("Yard"));
        // Row 0 is the group just added. The next line reads the stored device back by the same
        // position, since the group holds its own KVGroupDevice and not the plain device.
        groups->addDeviceAtIndex(gate, groups->index(0, 0));
        KVGroupDevice *gd = groups->groups().at(0)->groupDevices().at(0);
        // As the first start's restore leaves it.
        gd->setAlarmForwarding(true);

        // The shipped settings: the alarm-sound switch is off, and a strategy's Sound still plays.
        QSettings shipped(QStringLiteral(VEXA_PROGRAM_DIR "/default.ini"), QSettings::IniFormat);
        // A missing AlarmSound key falls back to false, and the check that follows pins the switch
        // as off before alarms are started.
        KVConfig::instance()->setEdition(
            shipped.value(QStringLiteral("function-customize/company_name")).toString(),
            shipped.value(QStringLiteral("function-customize/version")).toString(),
            shipped.value(QStringLiteral("function-customize/AlarmSound"), false).toBool());
        QVERIFY(!KVConfig::instance()->m_alarmSound);
        AlarmsSetup::start(nullptr);
        // The cast gives both sides the same pointer type, so the service address is compared even
        // if the service is not the model's first base.
        QCOMPARE(KVTreeServices::alarms(), static_cast<KVAlarmService *>(alarms));
        QVERIFY(!distributor->alarmSoundEnabled());

        KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
        KVAlarmConfigStrategy *s = manager->addStrategy(QStringLiteral("loud"));
        // Sound is set on the strategy's first config alone, and just the channel at index 1 is
        // bound to the strategy by ID. The play expected below rests on the raised alarm reaching
        // that pair.
        manager->configsOfStrategyAt(manager->strategies().indexOf(s)).at(0)->TriggerSound = true;
        gd->groupChannels().at(1)->m_alarmConfigID = s->ID;

        QTRY_COMPARE(gate->status(), int(KVDevice::LoggedIn));
        // Raised only after the login. The 1 is the channel's index, matching
        // groupChannels().at(1).
        fleet->raiseAlarm(QStringLiteral("Gate"), 191, 1, true);
        QTRY_COMPARE(alarms->tableModel()->rowCount(), 1);
        QCOMPARE(alarms->tableModel()->index(0, 3).data().toString(),
                 gd->groupChannels().at(1)->Name);
        // Checked without waiting, so the sound must have started by the time the row is visible.
        // Both 0 and 2 plays fail, and the message shows the strategy, the state and the
        // configured sound.
        QVERIFY2(plays == 1, qPrintable(QStringLiteral("strategy %1 state %2 sound %3")
                                             .arg(gd->groupChannels().at(1)->m_alarmConfigID)
                                             .arg(alarms->tableModel()->index(0, 5).data()
                                                      .toString())
                                             .arg(KVConfig::instance()->m_soundMotionDetection
                                                      .stringValue())));

        // Teardown runs while the registry and its models still exist: first the service pointer,
        // then the config manager, then the adapter started above.
        KVTreeServices::setAlarms(nullptr);
        KVAlarmConfigModelMng::destroyInstance();
        QKVAdapterRelease();
    }

    void configurationPageIsARegisteredTab()
    {
        registerPages();
        const KVPageKind *kind = KVPageRegistry::findByViewType(KVPageKind::AlarmConfig);
        QVERIFY(kind);
        QCOMPARE(kind->objectName, QStringLiteral("alarmconfig"));
        Model_ServiceLocator registry;
        registry.initBaseModels();
        registry.initModels();
        QWidget owner;
        QWidget *page = kind->create(&owner);
        // qobject_cast yields null for a missing page as well as for a page of another type, so
        // this one check covers both.
        QVERIFY(qobject_cast<Widget_AlarmConfig *>(page));
        KVAlarmConfigModelMng::destroyInstance();
    }

private:
    // Lives as long as the test object, so the home directory stays in place across all test
    // functions and is removed afterwards.
    QTemporaryDir m_home;
};

QTEST_MAIN(tst_AlarmsWiring)
#include "tst_alarmswiring.moc"
