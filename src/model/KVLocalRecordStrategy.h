#pragma once

#include <QList>
#include <QObject>
#include <QString>

class KVGroupChannel;

// A local-record strategy and the group channels assigned to it. The group tree keeps a
// pointer to it on each assigned channel; the schedule manager owns the strategies.
class KVLocalRecordStrategy : public QObject
{
    Q_OBJECT
public:
    explicit KVLocalRecordStrategy(QObject *parent = nullptr);

    void addChannel(KVGroupChannel *channel);
    void removeChannel(KVGroupChannel *channel);
    const QList<KVGroupChannel *> &channels() const { return m_channels; }

    qint64 ID = -1;
    QString Name;
    int LocalRecordStreamType = 0;
    int SwitchFileTime = 0;

private:
    QList<KVGroupChannel *> m_channels;
};

// One row of TLocalRecordSchedule with its strategy resolved.
struct KVLocalRecordSchedule
{
    qint64 ChannelID = 0;
    qint64 StrategyID = 0;
    bool IsChecked = false;
    bool IsStart = false;
    KVLocalRecordStrategy *strategy = nullptr;
};

// One row of TChannelAlarmStrategy.
struct KVChannelAlarmStrategy
{
    qint64 ChannelID = 0;
    qint64 StrategyID = 0;
};
