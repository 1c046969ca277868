#pragma once

#include "KVLocalRecordStrategy.h"
#include "KVReadRetry.h"

#include <QList>
#include <QObject>

#include <memory>

class KVAlarmConfig;
class KVAlarmConfigStrategy;
class KVGroupChannel;
class QListWidget;

// Every alarm linkage strategy and its three configurations (one per alarm kind), held in
// memory for the configuration page and the linkage runner. Channels carry their strategy's
// ID; the group model writes those assignments.
class KVAlarmConfigModelMng : public QObject
{
    Q_OBJECT
public:
    // Created on first use: loads the strategies, the configurations and the channel
    // assignments (handed to the group model).
    static KVAlarmConfigModelMng *instance();
    // The manager when it exists, else null.
    static KVAlarmConfigModelMng *existing();
    // Drops the manager (tests, a replaced database); the next instance() reloads.
    static void destroyInstance();

    const QList<KVAlarmConfigStrategy *> &strategies() const { return m_strategies; }
    const QList<KVAlarmConfig *> &configs() const { return m_configs; }

    QList<KVAlarmConfig *> configsOfStrategyAt(int position) const;
    QList<KVAlarmConfig *> configsOfChannel(const KVGroupChannel *channel) const;
    KVAlarmConfigStrategy *findStrategy(qint64 id) const;

    // The strategy and its three default configurations are written in one transaction: on a
    // failure nothing stays, a toast says why (431 strategy, 434 configurations) and the
    // result is null.
    KVAlarmConfigStrategy *addStrategy(const QString &name);
    // The database removes the strategy's configurations and channel assignments with it.
    bool deleteStrategyAt(int position);
    // Adds a first strategy when there is none, then one item per strategy.
    void fillStrategyList(QListWidget *list);
    bool saveConfig(const KVAlarmConfig *config);

    // Whether the strategies, configurations and assignments were all read at load. When one
    // was not, the linkage runs on what was read and nothing of it can be changed this
    // session: a change would overwrite rows that were never read.
    bool settingsRead() const { return m_readError.isEmpty(); }
    // True, with a toast, when the settings were not read whole.
    bool refuseUnreadSettings() const;
    // Settings not read whole are read again by their KVReadRetry (the recorder's tick asks it,
    // and the reads run on the recorder's thread). Once all of them are read they take the place
    // of what was read in part (configurations a running linkage holds stay alive), the channels
    // get their strategies and the operator is told.
    bool readRetryPending() const { return m_retry.pending(); }

private:
    KVAlarmConfigModelMng();
    ~KVAlarmConfigModelMng() override;
    void load();
    QList<KVAlarmConfig *> createConfigs(const KVAlarmConfigStrategy *strategy, bool *ok);
    bool removeConfigsOf(const KVAlarmConfigStrategy *strategy);
    struct LinkageRows;
    // The three tables, on the calling thread; null with `error` set at the first refusal.
    static std::shared_ptr<LinkageRows> readLinkageRows(QString *error);
    // On this object's thread: what a read again got takes the place of what was read in part.
    void takeRead(LinkageRows &rows);

    QList<KVAlarmConfigStrategy *> m_strategies;
    QList<KVAlarmConfig *> m_configs;
    // Configurations of deleted strategies: a running linkage may still read them.
    QList<KVAlarmConfig *> m_retired;
    // The database's message of the first read that failed at load; empty when all were read.
    QString m_readError;
    // The channel assignments as read, for channels a group tree read in part brings later.
    QList<KVChannelAlarmStrategy> m_assignments;
    KVReadRetry m_retry;
};
