#include "AlarmsSetup.h"

#include "DevMsgDistributor.h"
#include "KVAlarmConfigModelMng.h"
#include "KVConfig.h"
#include "KVGroup.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPageRegistry.h"
#include "KVTreeServices.h"
#include "Model_Alarms.h"
#include "Model_ServiceLocator.h"
#include "Widget_AlarmConfig.h"
#include "Window_Main.h"

void AlarmsSetup::registerPage()
{
    KVPageKind kind;
    kind.viewType = KVPageKind::AlarmConfig;
    kind.objectName = QStringLiteral("alarmconfig");
    kind.textId = 1333;
    kind.iconName = QStringLiteral("alarmconfig");
    kind.create = [](QWidget *owner) -> QWidget * { return new Widget_AlarmConfig(owner); };
    KVPageRegistry::add(kind);
}

void AlarmsSetup::start(Window_Main *window)
{
    Model_Alarms *alarms = Model_ServiceLocator::getAlarms();
    if (!alarms)
        return;
    KVTreeServices::setAlarms(alarms);
    // The channels learn their strategies before the first alarm arrives.
    KVAlarmConfigModelMng::instance();
    // Every group device of the stored tree passes its device's alarms on (new ones are
    // switched on as the tree adds them).
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel()) {
        for (KVGroup *group : groups->groups()) {
            for (KVGroupDevice *gd : group->groupDevices())
                gd->setAlarmForwarding(true);
        }
    }
    if (DevMsgDistributor *distributor = Model_ServiceLocator::getDevMsgDistributor())
        distributor->setAlarmSoundEnabled(KVConfig::instance()->m_alarmSound);
    if (!window)
        return;
    QObject::connect(window, &Window_Main::recordStop, alarms, &Model_Alarms::stopAllLinkage,
                     Qt::DirectConnection);
}
