#pragma once

#include "KVGroupChannel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// A local-record strategy and the group channels assigned to it. The group tree keeps a
// pointer to it on each assigned channel; the schedule manager owns the strategies.
class KVLocalRecordStrategy : public QObject
{
    Q_OBJECT
public:
    explicit KVLocalRecordStrategy(QObject *parent = nullptr);
    ~KVLocalRecordStrategy() override;

    void addChannel(KVGroupChannel *channel);
    void removeChannel(KVGroupChannel *channel);
    // The assigned channels that still exist; one already destroyed is left out (the recorder
    // walks this list and must never reach a freed channel).
    QList<KVGroupChannel *> channels() const;

    // Takes a channel that leaves the tree out of every strategy alive, not only the one the
    // channel names; callers hold the recorder's mutex.
    static void forgetChannelEverywhere(KVGroupChannel *channel);
    static QList<KVLocalRecordStrategy *> allStrategies();

    qint64 ID = -1;
    QString Name;
    quint16 LocalRecordStreamType = 0;
    quint16 SwitchFileTime = 30;

private:
    QList<QPointer<KVGroupChannel>> m_channels;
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
