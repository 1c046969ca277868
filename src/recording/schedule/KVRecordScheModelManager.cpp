/*
 * Keeps the recording schedule in memory in step with the database: strategies, their week rows
 * and the channels' assignments. instance() loads the three tables; if one fails, the edits that
 * ask refuseUnreadSchedule are turned down until a later read gets all three and takeRead swaps
 * them in. deleteStrategy and replaceStrategyTimes change the lists in memory only after their
 * transaction commits. Once loaded, changes to the strategy list are made under the
 * local-recording mutex, and changes to the week-row list under a mutex of its own.
 */
#include "KVRecordScheModelManager.h"

#include "RecordingLog.h"

#include "KVGroupsModel.h"
#include "KVLocalRecordOperator.h"
#include "KVLocalRecordScheduleTable.h"
#include "KVLocalRecordStrategyTable.h"
#include "KVLocalRecordStrategyTime.h"
#include "KVLocalRecordStrategyTimeTable.h"
#include "KVRegistryNotices.h"
#include "KVTreeServices.h"
#include "LanguageTable.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QListWidget>
#include <QMutexLocker>

namespace {
KVRecordScheModelManager *g_manager = nullptr;
constexpr int kSaveFailedText = 532;
constexpr int kDeleteQuestionText = 533;
constexpr int kNamePatternText = 862;
constexpr int kNamePrefixText = 863;
constexpr int kScheduleNotReadText = 4644;
constexpr int kScheduleUnchangeableText = 4645;
constexpr int kScheduleReadAgainText = 4804;
} // namespace

KVRecordScheModelManager *KVRecordScheModelManager::instance()
{
    if (!g_manager) {
        // The pointer is set before load() runs, so anything load() calls that asks for the
        // manager finds this one and does not build a second.
        g_manager = new KVRecordScheModelManager;
        g_manager->load();
    }
    return g_manager;
}

KVRecordScheModelManager *KVRecordScheModelManager::existing()
{
    return g_manager;
}

void KVRecordScheModelManager::destroyInstance()
{
    delete g_manager;
    g_manager = nullptr;
}

// The result of one repeated read. It owns the strategies and week rows until takeRead moves the
// lists out; after that its destructor finds them empty and frees nothing.
struct KVRecordScheModelManager::ScheduleRows
{
    QList<KVLocalRecordStrategy *> strategies;
    QList<KVLocalRecordSchedule> schedules;
    QList<KVLocalRecordStrategyTime *> times;

    // Rows never handed over (the manager went first) go with the read.
    ~ScheduleRows()
    {
        qDeleteAll(strategies);
        qDeleteAll(times);
    }
};

// The retry gets a function that reads the tables and returns a second function, the hand-over,
// which puts the rows in place. An empty hand-over reports a failed read.
KVRecordScheModelManager::KVRecordScheModelManager()
    : m_localRecordMutex(KVTreeServices::scheduleMutex())
    , m_retry(this, [this](QString *error, const KVReadRetry::Stop &) -> KVReadRetry::HandOver {
        // Runs on the asking thread: only the tables, nothing of this object.
        std::shared_ptr<ScheduleRows> rows = readScheduleRows(error);
        if (!rows)
            return {};
        // The shared pointer is copied into the hand-over, so the rows live as long as it does,
        // whether or not it is ever run.
        return [this, rows] { takeRead(*rows); };
    })
{
}

KVRecordScheModelManager::~KVRecordScheModelManager()
{
    // Clears the channels' pointers before the strategies are freed, and releases the
    // local-recording mutex before the week-row mutex is taken below.
    deleteStrategies();
    QMutexLocker lock(&m_strategyTimeMutex);
    qDeleteAll(m_strategyTimes);
    m_strategyTimes.clear();
}

void KVRecordScheModelManager::load()
{
    m_strategies = KVLocalRecordStrategyTable::loadAll().take(&m_readError);
    m_schedules = KVLocalRecordScheduleTable::selectAll().take(&m_readError);
    // Needs m_strategies filled already, since strategyById searches it; an assignment whose
    // strategy was not read gets null.
    for (KVLocalRecordSchedule &s : m_schedules)
        s.strategy = strategyById(s.StrategyID);
    if (KVGroupsModel *groups = KVGroupsModel::current()) {
        QMutexLocker lock(&m_localRecordMutex);
        groups->loadRecordScheduleAssignments(m_schedules);
        // Channels of a tree read in part come in later, and record as they would have.
        connect(groups, &KVGroupsModel::channelsReadAgain, this,
                [this, groups](const QList<KVGroupChannel *> &channels) {
                    {
                        QMutexLocker lock(&m_localRecordMutex);
                        groups->loadRecordScheduleAssignments(m_schedules, &channels);
                    }
                    // The inner block has released the mutex by now, so directly connected slots
                    // do not run under this lock.
                    emit scheduleReadAgain();
                });
    }
    m_strategyTimes = KVLocalRecordStrategyTimeTable::loadAll().take(&m_readError);
    // One failed table is enough: what was read stays visible, but scheduleRead() is now false and
    // edits are refused until the retry succeeds.
    if (!m_readError.isEmpty()) {
        m_retry.start();
        qCWarning(lcRecording) << "the recording schedule could not be read:" << m_readError;
        KVRegistryNotices::showText(getText(kScheduleNotReadText).arg(m_readError));
    }
}

// Editing methods such as newStrategy and replaceStrategyTimes ask this before they touch the
// database or the lists; on true they must give up.
bool KVRecordScheModelManager::refuseUnreadSchedule() const
{
    if (scheduleRead())
        return false;
    KVRegistryNotices::showTextId(kScheduleUnchangeableText);
    return true;
}

// Static, so it can run on another thread without reaching the manager. `error` must be empty on
// entry, because each further table is read only while it stays empty.
std::shared_ptr<KVRecordScheModelManager::ScheduleRows>
KVRecordScheModelManager::readScheduleRows(QString *error)
{
    // The first refusal ends the read: under a lasting lock each further table would only wait
    // the whole busy timeout again.
    auto rows = std::make_shared<ScheduleRows>();
    rows->strategies = KVLocalRecordStrategyTable::loadAll().take(error);
    if (error->isEmpty())
        rows->schedules = KVLocalRecordScheduleTable::selectAll().take(error);
    if (error->isEmpty())
        rows->times = KVLocalRecordStrategyTimeTable::loadAll().take(error);
    if (!error->isEmpty()) {
        qCDebug(lcRecording) << "the recording schedule is still not read:" << *error;
        // Dropping `rows` here also frees the tables that were read before the refusal.
        return nullptr;
    }
    return rows;
}

// Puts a complete read in place of the partial one. Stopping the recorder, detaching channels and
// swapping the strategies happen under one hold of the local-recording mutex, so a recorder
// calling strategies() under it sees either the old set or the new one, never a mixture.
void KVRecordScheModelManager::takeRead(ScheduleRows &rows)
{
    // A hand-over arriving when the schedule already counts as read changes nothing; its rows are
    // freed with ScheduleRows.
    if (scheduleRead())
        return;
    // Moving the lists out keeps the destructor of ScheduleRows from deleting objects the manager
    // now owns.
    QList<KVLocalRecordStrategy *> strategies = std::exchange(rows.strategies, {});
    QList<KVLocalRecordSchedule> schedules = std::exchange(rows.schedules, {});
    QList<KVLocalRecordStrategyTime *> times = std::exchange(rows.times, {});
    QList<KVLocalRecordStrategy *> partial;
    QListWidget *list = nullptr;
    {
        QMutexLocker lock(&m_localRecordMutex);
        // What was read in part goes: nothing could be changed on it meanwhile, and channels
        // assigned to it record on the strategies read now.
        partial = std::exchange(m_strategies, strategies);
        for (KVLocalRecordStrategy *s : std::as_const(partial)) {
            if (KVLocalRecordOperator *recorder = KVLocalRecordOperator::existing())
                recorder->stopStrategyChannels(s);
            for (KVGroupChannel *ch : s->channels()) {
                // Only a pointer that still names this strategy is cleared; a channel that has
                // since been given another one keeps it.
                if (ch->m_recordStrategy == s)
                    ch->m_recordStrategy = nullptr;
            }
            // Deleting a QListWidgetItem also removes it from its widget, so the widget is
            // remembered first and the new strategies can be listed in it below.
            if (QListWidgetItem *item = m_items.take(s)) {
                list = item->listWidget();
                delete item;
            }
        }
        m_schedules = schedules;
        for (KVLocalRecordSchedule &s : m_schedules)
            s.strategy = strategyById(s.StrategyID);
        if (KVGroupsModel *groups = KVGroupsModel::current())
            groups->loadRecordScheduleAssignments(m_schedules);
        // Freed last: the list items are gone, the assignments are replaced and the channels'
        // pointers to these strategies were cleared above.
        qDeleteAll(partial);
    }
    QList<KVLocalRecordStrategyTime *> gone;
    {
        QMutexLocker lock(&m_strategyTimeMutex);
        // Only the exchange happens under the mutex; the old rows are freed after it, so readers
        // of the masks wait briefly.
        gone = std::exchange(m_strategyTimes, times);
    }
    qDeleteAll(gone);
    // Makes scheduleRead() true and so lets edits through again, which is why it waits until all
    // three lists are in place.
    m_readError.clear();
    if (list) {
        for (KVLocalRecordStrategy *s : std::as_const(m_strategies))
            listStrategy(list, s, 25);
    }
    qCInfo(lcRecording) << "the recording schedule is read now:" << m_strategies.size()
                        << "strategies," << m_schedules.size() << "channels";
    KVRegistryNotices::showTextId(kScheduleReadAgainText);
    emit scheduleReadAgain();
}

KVLocalRecordStrategy *KVRecordScheModelManager::strategyById(qint64 id) const
{
    for (KVLocalRecordStrategy *s : m_strategies) {
        if (s->ID == id)
            return s;
    }
    return nullptr;
}

// Proposes a name numbered one above the highest number in the list. Listed numbers 0, 1 and 4
// give 5, so gaps are not filled; an empty list starts at 0, and a list without any numbered name
// gives 1.
QString KVRecordScheModelManager::newStrategyName(const QListWidget *list) const
{
    if (!list)
        return QString();
    const QString pattern = getText(kNamePatternText);
    if (list->count() == 0)
        return pattern.arg(0);
    const int prefix = int(getText(kNamePrefixText).size());
    int max = 0;
    for (int i = 0; i < list->count(); ++i) {
        bool ok = false;
        // The prefix is cut off by length and not compared. A remainder that is not a whole number
        // leaves ok false, and the name is passed over.
        const int n = list->item(i)->text().mid(prefix).toInt(&ok);
        if (ok && n > max)
            max = n;
    }
    return pattern.arg(max + 1);
}

void KVRecordScheModelManager::listStrategy(QListWidget *list, KVLocalRecordStrategy *strategy,
                                            int height)
{
    auto *item = new QListWidgetItem(strategy->Name);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setSizeHint(QSize(0, height));
    list->addItem(item);
    // The widget owns the item from addItem on. This entry only refers to it, so it has to be
    // dropped whenever the item or the strategy goes.
    m_items.insert(strategy, item);
}

KVLocalRecordStrategy *KVRecordScheModelManager::newStrategy(QListWidget *list)
{
    if (refuseUnreadSchedule())
        return nullptr;
    auto *strategy = new KVLocalRecordStrategy;
    strategy->Name = newStrategyName(list);
    if (!KVLocalRecordStrategyTable::insert(strategy))
        qCDebug(lcRecording) << "new strategy" << strategy->Name << "was not stored";
    {
        // The recorder walks the strategies under this mutex, so the list may only grow under it.
        QMutexLocker lock(&m_localRecordMutex);
        m_strategies.append(strategy);
    }
    if (list) {
        listStrategy(list, strategy, 20);
        list->setCurrentItem(m_items.value(strategy));
    }
    return strategy;
}

void KVRecordScheModelManager::fillStrategyList(QListWidget *list)
{
    // Forgets the items of an earlier fill without deleting them, since they belong to their
    // widget.
    m_items.clear();
    if (!list)
        return;
    for (KVLocalRecordStrategy *s : std::as_const(m_strategies)) {
        listStrategy(list, s, 25);
        // True only right after the first strategy was listed: that one becomes the selected row
        // and the group tree's current schedule.
        if (m_items.size() == 1) {
            list->setCurrentItem(m_items.value(s));
            if (KVGroupsModel *groups = KVGroupsModel::current())
                groups->setCurrentRecordSchedule(s);
        }
    }
}

// deleteStrategy does not ask by itself, so a caller that wants the question puts it first, before
// any mutex is taken.
bool KVRecordScheModelManager::confirmDeleteStrategy()
{
    return KVRegistryNotices::ask(getText(kDeleteQuestionText));
}

bool KVRecordScheModelManager::deleteStrategy(QListWidget *list)
{
    if (!list || !list->currentItem())
        return false;
    const int row = list->currentRow();
    KVLocalRecordStrategy *strategy = strategyOfItem(list->currentItem());
    // An item without an entry in m_items has no strategy behind it: the item alone is removed,
    // and the result is false because no strategy was deleted.
    if (!strategy) {
        delete list->takeItem(row);
        return false;
    }
    // The item leaves the list only with its strategy: a refused delete keeps it where it was.
    if (!deleteStrategy(strategy))
        return false;
    delete list->takeItem(row);
    return true;
}

// Works on the database first and on memory only after the commit, so a refusal leaves the
// strategy, its channels and its week rows as they were.
bool KVRecordScheModelManager::deleteStrategy(KVLocalRecordStrategy *strategy)
{
    // contains() compares addresses without reading the strategy, so a pointer this manager does
    // not hold is turned away before it is used.
    if (!strategy || !m_strategies.contains(strategy))
        return false;
    if (refuseUnreadSchedule())
        return false;
    // The strategy and its week rows go together or not at all.
    SqlConnection conn;
    bool ok = conn.beginTransaction();
    ok = ok && KVLocalRecordStrategyTable::remove(strategy->ID);
    ok = ok && KVLocalRecordStrategyTimeTable::removeOfStrategy(strategy->ID);
    if (ok)
        ok = conn.commit();
    else
        conn.rollback();
    if (!ok) {
        qCDebug(lcRecording) << "strategy" << strategy->ID << "could not be deleted";
        KVRegistryNotices::showTextId(kSaveFailedText);
        return false;
    }
    // Kept because the strategy is freed below, while its week rows still have to be found by ID.
    const qint64 id = strategy->ID;
    {
        QMutexLocker lock(&m_localRecordMutex);
        // The order matters: the recorder stops while the strategy is still whole, then the tree
        // and the channels let go of it, and the delete comes last.
        if (KVLocalRecordOperator *recorder = KVLocalRecordOperator::existing())
            recorder->stopStrategyChannels(strategy);
        if (KVGroupsModel *groups = KVGroupsModel::current())
            groups->detachRecordSchedule(strategy);
        for (KVGroupChannel *ch : strategy->channels()) {
            if (ch->m_recordStrategy == strategy)
                ch->m_recordStrategy = nullptr;
        }
        m_strategies.removeAll(strategy);
        m_items.remove(strategy);
        // The assignments loaded at start name it too; the state table reads them when it is
        // built again, and must never meet the freed strategy there.
        m_schedules.removeIf(
            [strategy](const KVLocalRecordSchedule &s) { return s.strategy == strategy; });
        delete strategy;
    }
    QList<KVLocalRecordStrategyTime *> gone;
    {
        QMutexLocker lock(&m_strategyTimeMutex);
        // Runs backwards because takeAt moves the later rows down by one; a forward loop would
        // skip the row after each match.
        for (int i = m_strategyTimes.size() - 1; i >= 0; --i) {
            if (m_strategyTimes.at(i)->StrategyID == id)
                gone.append(m_strategyTimes.takeAt(i));
        }
    }
    qDeleteAll(gone);
    return true;
}

// Writes only the database row, with the values the object holds now. It takes no lock and does
// not ask refuseUnreadSchedule, so that check is the caller's.
bool KVRecordScheModelManager::updateStrategy(KVLocalRecordStrategy *strategy)
{
    return KVLocalRecordStrategyTable::update(strategy);
}

bool KVRecordScheModelManager::saveStrategySettings(KVLocalRecordStrategy *strategy,
                                                    quint16 switchMinutes, quint16 streamType)
{
    if (!strategy || refuseUnreadSchedule())
        return false;
    // The row first, from a copy: memory that ran ahead of a refused row would record on
    // settings the next start no longer knows.
    KVLocalRecordStrategy stored;
    // ID and name are copied too, because the UPDATE finds the row by ID and writes the name along
    // with the two settings.
    stored.ID = strategy->ID;
    stored.Name = strategy->Name;
    stored.SwitchFileTime = switchMinutes;
    stored.LocalRecordStreamType = streamType;
    if (!updateStrategy(&stored))
        return false;
    strategy->SwitchFileTime = switchMinutes;
    // An unchanged stream is not passed on, so saving a new file length alone does not have the
    // channels opened again.
    if (streamType != strategy->LocalRecordStreamType) {
        // The recorder's next pass opens the channels again on the new stream.
        QMutexLocker lock(&m_localRecordMutex);
        if (KVLocalRecordOperator *recorder = KVLocalRecordOperator::existing())
            recorder->setStrategyStreamType(strategy, streamType);
        else
            strategy->LocalRecordStreamType = streamType;
    }
    return true;
}

QListWidgetItem *KVRecordScheModelManager::listItemOf(KVLocalRecordStrategy *strategy) const
{
    return m_items.value(strategy, nullptr);
}

// The hash is keyed by strategy, so the way back from an item is a search through all entries; an
// unknown item gives null.
KVLocalRecordStrategy *KVRecordScheModelManager::strategyOfItem(QListWidgetItem *item) const
{
    if (!item)
        return nullptr;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (it.value() == item)
            return it.key();
    }
    return nullptr;
}

// Takes the row over even when the insert fails: it then stays in memory with its ID of -1, counts
// for recording, and is tried again by saveAllStrategyTimes. A caller that gets false for a row
// must therefore not delete it.
bool KVRecordScheModelManager::addStrategyTime(KVLocalRecordStrategyTime *row)
{
    if (!row)
        return false;
    {
        QMutexLocker lock(&m_strategyTimeMutex);
        m_strategyTimes.append(row);
    }
    return KVLocalRecordStrategyTimeTable::insert(row) != nullptr;
}

// Returns the manager's own rows, not copies. They stay valid only until the strategy is deleted
// or its rows are replaced; strategyMasks gives copies without that limit.
QList<KVLocalRecordStrategyTime *> KVRecordScheModelManager::strategyTimes(qint64 strategyId) const
{
    QList<KVLocalRecordStrategyTime *> list;
    QMutexLocker lock(&m_strategyTimeMutex);
    for (KVLocalRecordStrategyTime *row : m_strategyTimes) {
        if (row->StrategyID == strategyId)
            list.append(row);
    }
    return list;
}

QList<KVRecordScheModelManager::WeekMask>
KVRecordScheModelManager::strategyMasks(qint64 strategyId) const
{
    QList<WeekMask> list;
    QMutexLocker lock(&m_strategyTimeMutex);
    for (const KVLocalRecordStrategyTime *row : m_strategyTimes) {
        // Only NomalRecord goes into the copy; the motion and alarm masks play no part in the
        // schedule state.
        if (row->StrategyID == strategyId)
            list.append({row->weekDay,
                         KVLocalRecordStrategyTime::halfHourMaskToNumber(row->NomalRecord)});
    }
    return list;
}

int KVRecordScheModelManager::scheduleStateAt(qint64 strategyId, const QDateTime &at) const
{
    // Works on copied masks, so the week-row mutex is already free when the moment is compared
    // with them.
    return scheduleStateIn(strategyMasks(strategyId), at);
}

bool KVRecordScheModelManager::replaceStrategyTimes(qint64 strategyId,
                                                    const QList<KVLocalRecordStrategyTime *> &rows)
{
    if (refuseUnreadSchedule()) {
        // The rows were taken over with the call, so every path that returns false has to free
        // them.
        qDeleteAll(rows);
        return false;
    }
    SqlConnection conn;
    bool ok = conn.beginTransaction();
    // An empty `rows` is valid: the old week rows are deleted, none follow, and the strategy is
    // left without any.
    ok = ok && KVLocalRecordStrategyTimeTable::removeOfStrategy(strategyId);
    for (KVLocalRecordStrategyTime *row : rows) {
        if (!ok)
            break;
        row->StrategyID = strategyId;
        ok = KVLocalRecordStrategyTimeTable::insert(row) != nullptr;
    }
    if (ok)
        ok = conn.commit();
    else
        conn.rollback();
    if (!ok) {
        qDeleteAll(rows);
        KVRegistryNotices::showTextId(kSaveFailedText);
        return false;
    }
    QList<KVLocalRecordStrategyTime *> gone;
    {
        // Old rows leave and new ones enter under one hold of the mutex, so strategyMasks never
        // finds the strategy between the two.
        QMutexLocker lock(&m_strategyTimeMutex);
        for (int i = m_strategyTimes.size() - 1; i >= 0; --i) {
            if (m_strategyTimes.at(i)->StrategyID == strategyId)
                gone.append(m_strategyTimes.takeAt(i));
        }
        m_strategyTimes.append(rows);
    }
    qDeleteAll(gone);
    return true;
}

bool KVRecordScheModelManager::saveAllStrategyTimes()
{
    bool ok = true;
    {
        // Held across the whole transaction, so no collected row can be replaced or freed while it
        // is being written.
        QMutexLocker lock(&m_strategyTimeMutex);
        QList<KVLocalRecordStrategyTime *> unsaved;
        for (KVLocalRecordStrategyTime *row : std::as_const(m_strategyTimes)) {
            if (row->ID < 0)
                unsaved.append(row);
        }
        // With nothing unsaved no transaction is opened and the result is true.
        if (!unsaved.isEmpty()) {
            // All or nothing, and the IDs only with rows that stay.
            SqlConnection conn;
            ok = conn.beginTransaction();
            for (KVLocalRecordStrategyTime *row : std::as_const(unsaved)) {
                if (ok)
                    ok = KVLocalRecordStrategyTimeTable::insert(row) != nullptr;
            }
            if (ok)
                ok = conn.commit();
            if (!ok) {
                conn.rollback();
                // Inserts that succeeded before the failure have already set their IDs. Left in
                // place, these would make rolled-back rows look stored, and the next call would
                // pass them over.
                for (KVLocalRecordStrategyTime *row : std::as_const(unsaved))
                    row->ID = -1;
            }
        }
    }
    // Shown after the block above has released the week-row mutex.
    if (!ok)
        KVRegistryNotices::showTextId(kSaveFailedText);
    return ok;
}

QList<KVLocalRecordStrategy *> KVRecordScheModelManager::strategies() const
{
    return m_strategies;
}

// Empties the strategy list and frees its strategies under the local-recording mutex. The
// assignments stay in m_schedules with a null strategy, so none of them refers to a freed one.
void KVRecordScheModelManager::deleteStrategies()
{
    QMutexLocker lock(&m_localRecordMutex);
    const QList<KVLocalRecordStrategy *> list = std::exchange(m_strategies, {});
    m_items.clear();
    for (KVLocalRecordSchedule &s : m_schedules)
        s.strategy = nullptr;
    for (KVLocalRecordStrategy *s : list) {
        for (KVGroupChannel *ch : s->channels()) {
            if (ch->m_recordStrategy == s)
                ch->m_recordStrategy = nullptr;
        }
        delete s;
    }
}
