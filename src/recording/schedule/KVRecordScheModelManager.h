#pragma once

#include "KVLocalRecordStrategy.h"
#include "KVReadRetry.h"
#include "ScheduleState.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>

#include <memory>

class KVLocalRecordStrategyTime;
class QListWidget;
class QListWidgetItem;
class QRecursiveMutex;

// The one owner of the local record strategies, their week rows and the assignments loaded at
// start. It loads everything on first use (after the group tree is built) and hands the
// assignments to the group tree; the schedule editor creates, renames and deletes strategies
// through it, and the recorder asks it which strategies exist and what their week rows are.
//
// Locks, taken in this order where several are held: the local-recording mutex
// (`m_localRecordMutex`), the recorder's channel-list mutex, then the week-row mutex. No modal
// question is asked under the first.
class KVRecordScheModelManager : public QObject
{
    Q_OBJECT
public:
    // A week row as the recorder reads it: a copy, so a row the editor replaces meanwhile can
    // never be read half-freed.
    using WeekMask = ScheduleWeekMask;

    static KVRecordScheModelManager *instance();
    // The manager if it was made, else null; never loads.
    static KVRecordScheModelManager *existing();
    // Drops the manager with its strategies and rows; the next instance() loads again (tests,
    // and the end of a session whose database is replaced).
    static void destroyInstance();

    ~KVRecordScheModelManager() override;

    QString newStrategyName(const QListWidget *list) const;
    // Creates, stores and lists a new strategy; the new item becomes current. Returns it, or
    // null when the schedule could not be read at start (refused with a toast).
    KVLocalRecordStrategy *newStrategy(QListWidget *list);
    void fillStrategyList(QListWidget *list);
    bool confirmDeleteStrategy();
    // Deletes the strategy of the list's current row together with its week rows, in one
    // transaction. False (and a toast) when the database refused; the strategy then stays, and
    // so does its item, where it was.
    bool deleteStrategy(QListWidget *list);
    bool deleteStrategy(KVLocalRecordStrategy *strategy);
    bool updateStrategy(KVLocalRecordStrategy *strategy);
    // Stores a strategy's file length and stream and only then takes them in memory (the
    // stream through the recorder, which opens the channels again on it). False, with nothing
    // changed, when the row could not be written or the schedule was not read at start.
    bool saveStrategySettings(KVLocalRecordStrategy *strategy, quint16 switchMinutes,
                              quint16 streamType);
    QListWidgetItem *listItemOf(KVLocalRecordStrategy *strategy) const;
    KVLocalRecordStrategy *strategyOfItem(QListWidgetItem *item) const;

    bool addStrategyTime(KVLocalRecordStrategyTime *row);
    QList<KVLocalRecordStrategyTime *> strategyTimes(qint64 strategyId) const;
    QList<WeekMask> strategyMasks(qint64 strategyId) const;
    // Whether a moment (local time) lies in the strategy's week rows: 0 inside, -1 outside,
    // as the recorder decides it.
    int scheduleStateAt(qint64 strategyId, const QDateTime &at) const;
    // Replaces the strategy's week rows by these (taken over) in one transaction and swaps
    // them in memory in one step. On failure nothing changes, the rows are destroyed and a
    // toast reports it.
    bool replaceStrategyTimes(qint64 strategyId, const QList<KVLocalRecordStrategyTime *> &rows);
    // At close: stores, in one transaction, the week rows whose insert failed when they were
    // added; the rows already stored are left as they are. A failure is reported once by a
    // toast.
    bool saveAllStrategyTimes();

    // Whether the strategies, week rows and assignments were all read at start. When one was
    // not, the schedule is shown as far as it was read and cannot be changed this session:
    // any change would overwrite rows that were never read.
    bool scheduleRead() const { return m_readError.isEmpty(); }
    // True, with a toast, when the schedule was not read whole at start.
    bool refuseUnreadSchedule() const;
    // A schedule not read whole is read again by its KVReadRetry (the recorder's tick asks it,
    // and the reads run on the recorder's thread). Once all of it is read it takes the place of
    // what was read in part, the channels get their strategies as at start, the operator is told
    // and scheduleReadAgain() is emitted.
    bool readRetryPending() const { return m_retry.pending(); }

    // Every strategy, loaded ones first, then the ones created since. The recorder calls it
    // with the local-recording mutex held.
    QList<KVLocalRecordStrategy *> strategies() const;
    KVLocalRecordStrategy *strategyById(qint64 id) const;
    QList<KVLocalRecordSchedule> schedules() const { return m_schedules; }
    void deleteStrategies();

    QRecursiveMutex &m_localRecordMutex;

signals:
    // A schedule that was not read whole at start has been read since.
    void scheduleReadAgain();

private:
    KVRecordScheModelManager();
    void load();
    void listStrategy(QListWidget *list, KVLocalRecordStrategy *strategy, int height);
    struct ScheduleRows;
    // The three tables, on the calling thread; null with `error` set at the first refusal.
    static std::shared_ptr<ScheduleRows> readScheduleRows(QString *error);
    // On this object's thread: what a read again got takes the place of what was read in part.
    void takeRead(ScheduleRows &rows);

    QList<KVLocalRecordStrategy *> m_strategies;
    QList<KVLocalRecordSchedule> m_schedules;
    QHash<KVLocalRecordStrategy *, QListWidgetItem *> m_items;
    QList<KVLocalRecordStrategyTime *> m_strategyTimes;
    mutable QMutex m_strategyTimeMutex;
    // The database's message of the first read that failed at load; empty when all were read.
    QString m_readError;
    KVReadRetry m_retry;
};
