#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class KVAlarmRecord;
class KVGroupChannel;
class KVGroupDevice;

// One device alarm as the alarm table shows it: where, when, which kind, start or end, and the
// picture and file its linkage made.
class Model_Alarm : public QObject
{
    Q_OBJECT
public:
    enum Kind { Motion = 0, AlarmInput = 1, VideoLoss = 2 };
    static constexpr int AlarmRole = Qt::UserRole + 1; // the alarm behind a row

    // Finds the alarmed channel of the group device (the one whose number is the record's
    // channel word minus 1); an unknown kind or channel leaves the alarm invalid.
    Model_Alarm(KVGroupDevice *groupDevice, const KVAlarmRecord &record, int kind,
                QObject *parent = nullptr);

    bool isValid() const { return m_valid; }
    KVGroupChannel *channel() const { return m_channel; }
    // The texts of the alarm's eight table cells; the picture and file cells name the file
    // without its folder (in blue: cellIsFile) or say that there is none.
    QString cellText(int column) const;
    bool cellIsFile(int column) const;
    QString alarmTypeText() const;
    static QString kindText(int kind);
    // Queues the alarm-log row of a motion or video-loss alarm.
    void writeLog() const;

    // The process-wide sequence, 0 after clearAllAlarms.
    static qint64 sequence();
    static void resetSequence();

    qint64 m_sequence = 0;
    QString m_groupName;
    QString m_deviceName;
    QString m_channelName;
    QDateTime m_time;
    qint32 m_type = 0;
    QString m_stateText;
    bool m_valid = true;
    qint32 m_state = 0;
    QString m_capturePath;
    QString m_recordPath;

private:
    void fill(KVGroupDevice *groupDevice, const KVAlarmRecord &record);
    KVGroupChannel *m_channel = nullptr;
};
