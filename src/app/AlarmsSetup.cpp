#include "AlarmsSetup.h"

#include "AlarmFlicker.h"
#include "DevMsgDistributor.h"
#include "KVAlarmDockServices.h"
#include "KVAlarmTableModel.h"
#include "KVAlarmConfigModelMng.h"
#include "KVConfig.h"
#include "KVGroup.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPageRegistry.h"
#include "KVTreeServices.h"
#include "Model_Alarm.h"
#include "Model_Alarms.h"
#include "Model_Events.h"
#include "Model_ServiceLocator.h"
#include "Widget_AlarmConfig.h"
#include "Window_Main.h"

// The alarm dock of the main window reaches the alarm model, the event model and the
// indicator through these; the models are looked up at each call, as they are built after
// the registrations.
void AlarmsSetup::installDockServices(Model_Alarms *(*alarmsOf)(),
                                      Model_Events *(*eventsOf)())
{
    KVAlarmDockServices dock;
    dock.alarmTable = [alarmsOf]() -> QAbstractItemModel * {
        Model_Alarms *alarms = alarmsOf();
        return alarms ? alarms->tableModel() : nullptr;
    };
    dock.eventTable = [eventsOf]() -> QStandardItemModel * {
        Model_Events *events = eventsOf();
        return events ? events->tableModel() : nullptr;
    };
    dock.setShownAlarmTypes = [alarmsOf](const QVector<int> &types) {
        if (Model_Alarms *alarms = alarmsOf())
            alarms->setShownAlarmTypes(types);
    };
    dock.clearAllAlarms = [alarmsOf]() {
        if (Model_Alarms *alarms = alarmsOf())
            alarms->clearAllAlarms();
    };
    dock.createIndicator = [](QWidget *parent) -> QWidget * { return new AlarmFlicker(parent); };
    dock.countAlarm = [](QWidget *indicator, int type) {
        if (auto *flicker = qobject_cast<AlarmFlicker *>(indicator))
            flicker->countAlarm(type);
    };
    dock.clearIndicator = [](QWidget *indicator) {
        if (auto *flicker = qobject_cast<AlarmFlicker *>(indicator))
            flicker->clearAll();
    };
    dock.facts = [](QObject *object) {
        KVAlarmDockServices::AlarmFacts facts;
        if (auto *alarm = qobject_cast<Model_Alarm *>(object)) {
            facts.type = alarm->m_type;
            facts.time = alarm->m_time;
            facts.picturePath = alarm->m_capturePath;
            facts.recordPath = alarm->m_recordPath;
        }
        return facts;
    };
    dock.setPicturePath = [](QObject *object, const QString &path) {
        if (auto *alarm = qobject_cast<Model_Alarm *>(object))
            alarm->m_capturePath = path;
    };
    KVAlarmDockServices::install(dock);
}

void AlarmsSetup::registerPage()
{
    installDockServices(&Model_ServiceLocator::getAlarms, &Model_ServiceLocator::getEvents);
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
    // Which group devices pass their alarms on is the session's: the main window's restore
    // sets the flags.
    if (DevMsgDistributor *distributor = Model_ServiceLocator::getDevMsgDistributor())
        distributor->setAlarmSoundEnabled(KVConfig::instance()->m_alarmSound);
    // Closing stops the linkage through the tree services.
    Q_UNUSED(window);
}
