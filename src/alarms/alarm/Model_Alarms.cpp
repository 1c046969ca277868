#include "Model_Alarms.h"

#include "ALARM_PROCESS_S.h"
#include "KVAlarmRecord.h"
#include "KVAlarmTableModel.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "Model_Alarm.h"

#include <QWidget>

Model_Alarms::Model_Alarms(QObject *parent)
    : QObject(parent)
    , m_pTable(new KVAlarmTableModel(this))
    , m_shownTypes{Model_Alarm::Motion, Model_Alarm::AlarmInput, Model_Alarm::VideoLoss}
{
    qRegisterMetaType<Model_Alarm *>();
    qRegisterMetaType<KVGroupChannel *>();
    qRegisterMetaType<ALARM_PROCESS_S *>();
    refreshTable();
    // Same thread: the picture is taken before the emit returns.
    connect(this, &Model_Alarms::processAlarmCaptureSignal, this,
            &Model_Alarms::processAlarmCapture, Qt::DirectConnection);
}

Model_Alarms::~Model_Alarms()
{
    if (KVTreeServices::alarms() == this)
        KVTreeServices::setAlarms(nullptr);
    stopAllLinkage();
}

void Model_Alarms::setMainWindow(QWidget *window)
{
    m_mainWindow = window;
}

void Model_Alarms::refreshTable()
{
    m_pTable->clear();
    m_inTable.clear();
    // Row by row, newest ending on top: the dock counts each row the table reports.
    for (Model_Alarm *alarm : std::as_const(m_alarms)) {
        if (m_shownTypes.contains(alarm->m_type)) {
            m_pTable->insertOnTop(alarm);
            m_inTable.insert(alarm);
        }
    }
}

void Model_Alarms::setShownAlarmTypes(const QVector<int> &types)
{
    m_shownTypes = types;
    refreshTable();
    // Alarms pushed out of the list live only as long as a row shows them.
    const QList<Model_Alarm *> children = findChildren<Model_Alarm *>(Qt::FindDirectChildrenOnly);
    for (Model_Alarm *alarm : children)
        dropIfUnused(alarm);
}

void Model_Alarms::clearAllAlarms()
{
    m_pTable->clear();
    m_inTable.clear();
    qDeleteAll(findChildren<Model_Alarm *>(Qt::FindDirectChildrenOnly));
    m_alarms.clear();
    Model_Alarm::resetSequence();
    refreshTable();
    emit clearAllAlarmForEmap();
}

void Model_Alarms::dropIfUnused(Model_Alarm *alarm)
{
    if (alarm && !m_inTable.contains(alarm) && !m_alarms.contains(alarm))
        delete alarm;
}

void Model_Alarms::removeLastRow()
{
    Model_Alarm *alarm = m_pTable->takeLast();
    m_inTable.remove(alarm);
    dropIfUnused(alarm);
}

void Model_Alarms::insertRow(Model_Alarm *alarm)
{
    m_pTable->insertOnTop(alarm);
    m_inTable.insert(alarm);
    emit alarmRowInserted(alarm->m_type);
}

void Model_Alarms::addAlarm(KVGroupDevice *groupDevice, const void *alarmRecord, int alarmType)
{
    if (!alarmRecord)
        return;
    addAlarm(groupDevice, *static_cast<const KVAlarmRecord *>(alarmRecord), alarmType);
}

void Model_Alarms::addAlarm(KVGroupDevice *groupDevice, const KVAlarmRecord &record,
                            int alarmType)
{
    auto *alarm = new Model_Alarm(groupDevice, record, alarmType);
    if (!alarm->isValid()) {
        delete alarm;
        return;
    }
    // The channel is looked up before anything is trimmed: an alarm that is dropped must not
    // push an older one out.
    // Two channels may carry the same names: the one the record names wins while the tree
    // still holds it.
    KVGroupsModel *groups = KVGroupsModel::current();
    KVGroupChannel *channel = nullptr;
    if (groups && groupDevice && groups->indexForNode(groupDevice).isValid())
        channel = alarm->channel();
    else if (groups)
        channel = groups->findChannelByNames(alarm->m_groupName, alarm->m_deviceName,
                                             alarm->m_channelName);
    if (!channel) {
        delete alarm;
        return;
    }
    alarm->writeLog();
    alarm->setParent(this);
    if (m_pTable->rowCount() >= MaxAlarms)
        removeLastRow();
    if (m_alarms.size() >= MaxAlarms)
        dropIfUnused(m_alarms.takeFirst());
    KVAlarmConfig *config = runLinkage(alarm, channel);
    m_alarms.append(alarm);
    if (m_shownTypes.contains(alarm->m_type)) {
        insertRow(alarm);
        if (config)
            playAlarmSound(config, alarm);
    }
    emit sendAlarmInfoForEmap(alarm, channel);
}
