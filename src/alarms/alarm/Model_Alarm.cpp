#include "Model_Alarm.h"

#include "KVAlarmLog.h"
#include "KVAlarmRecord.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLogEntries.h"
#include "KVLogTables.h"
#include "LanguageTable.h"
#include "ShownTime.h"

#include <QFileInfo>

namespace {
qint64 g_sequence = 0;

// Each kind's name, and its code in the alarm log (whose words for a start and an end the
// table's state column shares).
struct KindFacts
{
    int kindText;
    uint8_t logCode;
};
const KindFacts Kinds[] = {{330, KVAlarmLog::Motion},
                           {331, KVAlarmLog::AlarmInput},
                           {328, KVAlarmLog::VideoLoss}};

// The local time now. Each reading costs a time-zone lookup, and the alarms of one drain often
// fall in the same millisecond: those share one reading, which is the same value.
QDateTime localNow()
{
    thread_local qint64 lastMs = -1;
    thread_local QDateTime lastTime;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms != lastMs) {
        lastTime = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        lastMs = ms;
    }
    return lastTime;
}

// The file's name without its folder, or the text that says there is none.
QString fileCell(const QString &path, int emptyText)
{
    return path.isEmpty() ? getText(emptyText) : QFileInfo(path).fileName();
}
} // namespace

Model_Alarm::Model_Alarm(KVGroupDevice *groupDevice, const KVAlarmRecord &record, int kind,
                         QObject *parent)
    : QObject(parent)
    , m_type(kind)
{
    m_sequence = ++g_sequence;
    fill(groupDevice, record);
}

qint64 Model_Alarm::sequence()
{
    return g_sequence;
}

void Model_Alarm::resetSequence()
{
    g_sequence = 0;
}

void Model_Alarm::fill(KVGroupDevice *groupDevice, const KVAlarmRecord &record)
{
    if (groupDevice) {
        if (const KVGroup *group = groupDevice->group())
            m_groupName = group->Name;
        m_deviceName = groupDevice->Name;
        if (m_type >= Motion && m_type <= VideoLoss) {
            // The record's channel word counts from 1, the tree's channel numbers from 0.
            const int no = record.channelNo() - 1;
            for (KVGroupChannel *ch : groupDevice->groupChannels()) {
                if (int(ch->NO) == no) {
                    m_channel = ch;
                    break;
                }
            }
        }
    }
    if (!m_channel) {
        m_valid = false;
        --g_sequence;
        return;
    }
    m_time = localNow();
    m_channelName = m_channel->Name;
    const int state = record.state();
    if (state == 1 || state == 0) {
        m_state = state;
        const uint8_t code = Kinds[m_type].logCode;
        m_stateText = alarmLogRowText(code, KVAlarmLog::contentOf(code, state));
    }
}

void Model_Alarm::writeLog() const
{
    if (!m_channel)
        return;
    // The row says whether the alarm started or ended, as the dock's row does.
    const int state = m_stateText.isEmpty() ? KVAlarmLog::StateUnknown : m_state;
    if (m_type == Motion)
        logMotionAlarm(m_channel, m_time, state);
    else if (m_type == VideoLoss)
        logVideoLossAlarm(m_channel, m_time, state);
    else if (m_type == AlarmInput)
        logAlarmInputAlarm(m_channel, m_time, state);
}

QString Model_Alarm::kindText(int kind)
{
    if (kind >= Motion && kind <= VideoLoss)
        return getText(Kinds[kind].kindText);
    return getText(332);
}

QString Model_Alarm::alarmTypeText() const
{
    return kindText(m_type);
}

QString Model_Alarm::cellText(int column) const
{
    switch (column) {
    case 0:
        return ShownTime::text(m_time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case 1:
        return m_groupName;
    case 2:
        return m_deviceName;
    case 3:
        return m_channelName;
    case 4:
        return alarmTypeText();
    case 5:
        return m_stateText;
    case 6:
        return fileCell(m_capturePath, 333);
    case 7:
        return fileCell(m_recordPath, 334);
    default:
        return QString();
    }
}

bool Model_Alarm::cellIsFile(int column) const
{
    return (column == 6 && !m_capturePath.isEmpty()) || (column == 7 && !m_recordPath.isEmpty());
}
