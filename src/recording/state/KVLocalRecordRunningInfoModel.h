#pragma once

#include "KvTableModel.h"
#include "LocalRecordResults.h"

#include <QHash>

class KVGroupChannel;
class KVGroupDevice;

// The recording state table: one row per channel that takes part in local recording, grouped
// by group and group device and ordered by channel number, with the last schedule state and
// status the recorder reported. Its check boxes pick the channels that Start Record and Stop
// Record act on. GUI thread only; the recorder's reports arrive queued and name the channel by
// its ID, so a report for a channel that is gone meanwhile is dropped.
class KVLocalRecordRunningInfoModel : public KvTableModel
{
    Q_OBJECT
public:
    static constexpr int kColumns = 9;
    static constexpr int kScheduleColumn = 7;
    // How often the schedule states are read again from the week rows.
    static constexpr int kScheduleRefreshMs = 30000;

    static KVLocalRecordRunningInfoModel *instance();
    // The Status column's words for a report: a wait with a known reason says it.
    static QString statusWords(int status, const QString &reason);
    static KVLocalRecordRunningInfoModel *existing();
    // Tests: drops the table; the next instance() builds it again.
    static void destroyInstance();

    ~KVLocalRecordRunningInfoModel() override;

    void removeChannel(KVGroupChannel *channel);
    // The schedule state of every row whose channel has a strategy, from the strategy's week
    // rows now: a saved schedule shows at once, not only once the recorder reports the channel
    // (it reports channels it starts or stops), and the state turns with the half hours.
    void refreshScheduleStates();
    void refreshChannel(KVGroupChannel *channel);
    void startChecked();
    void stopChecked();
    int checkedState() const;
    // The header box's icon for a header check state (0 none, 1 every row, 2 some rows).
    static QString headerCheckIconName(int state);
    int headerCheckState() const { return m_headerCheckState; }
    void setHeaderCheckState(int state);

    KVGroupChannel *channelAt(int row) const;
    int rowOf(const KVGroupChannel *channel) const;
    // The last report of the channel, if any.
    bool resultsOf(const KVGroupChannel *channel, LocalRecordResults *results) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void localRecordStatusChanegeRes(qint64 channelId, LocalRecordResults results);
    // The same for a channel at hand (start-up and tests).
    void applyReport(KVGroupChannel *channel, LocalRecordResults results);
    // A row, outside its schedule and stopped, for every channel of the schedule that has none.
    void addScheduledChannels();

private:
    KVLocalRecordRunningInfoModel();
    int insertionRow(const KVGroupChannel *channel) const;
    bool hasRowsOf(const KVGroupDevice *gd) const;
    void channelGone(QObject *channel);
    void setStartFlags(bool start);
    // The schedule state a row shows: its strategy's now, else the state reported.
    int shownScheduleState(const KVGroupChannel *channel, int reported) const;

    QHash<KVGroupChannel *, LocalRecordResults> m_results;
    QHash<qint64, KVGroupChannel *> m_byId;
    int m_headerCheckState = 0;
    bool m_loading = false;
};
