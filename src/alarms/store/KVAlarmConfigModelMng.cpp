/*
 * Holds the alarm strategies, their configurations and the channel assignments in memory, and
 * writes changes to the database before the lists follow. When the first load fails, a retry reads
 * all three tables again into a LinkageRows and hands them to takeRead(). Until then adding,
 * deleting and saving are refused, so that incomplete lists are not taken for the real settings.
 * Configurations that leave the active list move to m_retired and live as long as the manager,
 * because a running linkage may still point to them.
 */
#include "KVAlarmConfigModelMng.h"

#include "KVAlarmConfig.h"
#include "KVAlarmConfigStrategy.h"
#include "KVAlarmConfigStrategyTable.h"
#include "KVAlarmConfigTable.h"
#include "KVGroupChannel.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordScheduleTable.h"
#include "KVRegistryNotices.h"
#include "KVTreeServices.h"
#include "LanguageTable.h"
#include "SqlConnection.h"
#include "VexaLog.h"

#include <QListWidget>

namespace {
// The single manager. It is created by the first instance() call and freed only by
// destroyInstance().
KVAlarmConfigModelMng *g_manager = nullptr;
constexpr int kLinkageNotReadText = 4646;
constexpr int kLinkageUnchangeableText = 4647;
constexpr int kLinkageReadAgainText = 4805;
}

KVAlarmConfigModelMng *KVAlarmConfigModelMng::instance()
{
    if (!g_manager) {
        // The pointer is set before load() runs, so code reached from the load finds this manager
        // and does not create a second one.
        g_manager = new KVAlarmConfigModelMng;
        g_manager->load();
    }
    return g_manager;
}

// Never creates or loads anything: null before the first instance() call and after
// destroyInstance().
KVAlarmConfigModelMng *KVAlarmConfigModelMng::existing()
{
    return g_manager;
}

void KVAlarmConfigModelMng::destroyInstance()
{
    delete g_manager;
    g_manager = nullptr;
}

// Owns the strategies and configurations of one retry read until takeRead() moves them out. That
// leaves empty lists here, so the destructor then has nothing to delete.
struct KVAlarmConfigModelMng::LinkageRows
{
    QList<KVAlarmConfigStrategy *> strategies;
    QList<KVAlarmConfig *> configs;
    QList<KVChannelAlarmStrategy> assignments;

    // Rows never handed over (the manager went first) go with the read.
    ~LinkageRows()
    {
        qDeleteAll(strategies);
        qDeleteAll(configs);
    }
};

KVAlarmConfigModelMng::KVAlarmConfigModelMng()
    : m_retry(this, [this](QString *error, const KVReadRetry::Stop &) -> KVReadRetry::HandOver {
        // Runs on the asking thread: only the tables, nothing of this object.
        std::shared_ptr<LinkageRows> rows = readLinkageRows(error);
        // An empty hand-over reports that this attempt brought nothing.
        if (!rows)
            return {};
        // The closure shares ownership of the rows, which keeps them alive between the read and
        // the hand-over.
        return [this, rows] { takeRead(*rows); };
    })
{
}

KVAlarmConfigModelMng::~KVAlarmConfigModelMng()
{
    qDeleteAll(m_strategies);
    qDeleteAll(m_configs);
    qDeleteAll(m_retired);
}

// All three tables are tried even when an earlier one fails, unlike in readLinkageRows(), so
// whatever can be read is used from the start.
void KVAlarmConfigModelMng::load()
{
    SqlConnection conn;
    m_strategies = KVAlarmConfigStrategyTable::selectAll(conn).take(&m_readError);
    m_configs = KVAlarmConfigTable::selectAll(conn).take(&m_readError);
    m_assignments = KVChannelAlarmStrategyTable::selectAll().take(&m_readError);
    if (KVGroupsModel *groups = KVGroupsModel::current()) {
        groups->loadAlarmConfigAssignments(m_assignments);
        // Channels of a tree read in part come in later, and follow their strategies then.
        connect(groups, &KVGroupsModel::channelsReadAgain, this,
                [this, groups](const QList<KVGroupChannel *> &channels) {
                    // Reads m_assignments when the signal comes, so channels arriving after a
                    // successful retry get the newer assignments.
                    groups->loadAlarmConfigAssignments(m_assignments, &channels);
                });
    }
    if (!m_readError.isEmpty()) {
        m_retry.start();
        qCWarning(lcAlarms) << "the alarm linkage settings could not be read:" << m_readError;
        KVRegistryNotices::showText(getText(kLinkageNotReadText).arg(m_readError));
    }
}

// The error text has to be empty on entry, because it decides whether the next table is read and
// whether the rows count.
std::shared_ptr<KVAlarmConfigModelMng::LinkageRows>
KVAlarmConfigModelMng::readLinkageRows(QString *error)
{
    // The first refusal ends the read: under a lasting lock each further table would only wait
    // the whole busy timeout again.
    SqlConnection conn;
    auto rows = std::make_shared<LinkageRows>();
    rows->strategies = KVAlarmConfigStrategyTable::selectAll(conn).take(error);
    if (error->isEmpty())
        rows->configs = KVAlarmConfigTable::selectAll(conn).take(error);
    if (error->isEmpty())
        rows->assignments = KVChannelAlarmStrategyTable::selectAll().take(error);
    if (!error->isEmpty()) {
        qCDebug(lcAlarms) << "the alarm linkage settings are still not read:" << *error;
        // Dropping the rows here also frees what the earlier tables had delivered.
        return nullptr;
    }
    return rows;
}

void KVAlarmConfigModelMng::takeRead(LinkageRows &rows)
{
    // A hand-over that comes after the settings are already read is ignored, and its rows are
    // freed by their owner.
    if (settingsRead())
        return;
    // The inner exchange takes the new list and empties the source; the outer one puts it in place
    // and returns the old list for deletion.
    qDeleteAll(std::exchange(m_strategies, std::exchange(rows.strategies, {})));
    // A running linkage may hold configurations read in part.
    m_retired.append(std::exchange(m_configs, std::exchange(rows.configs, {})));
    m_assignments = rows.assignments;
    if (KVGroupsModel *groups = KVGroupsModel::current())
        groups->loadAlarmConfigAssignments(m_assignments);
    m_readError.clear();
    qCInfo(lcAlarms) << "the alarm linkage settings are read now:" << m_strategies.size()
                     << "strategies";
    KVRegistryNotices::showTextId(kLinkageReadAgainText);
}

// True means that the caller has to stop; the user has then already been told why.
bool KVAlarmConfigModelMng::refuseUnreadSettings() const
{
    if (settingsRead())
        return false;
    KVRegistryNotices::showTextId(kLinkageUnchangeableText);
    return true;
}

// The position is the row in the list built by fillStrategyList(), which adds one item for each
// strategy in the same order. An invalid position gives an empty result.
QList<KVAlarmConfig *> KVAlarmConfigModelMng::configsOfStrategyAt(int position) const
{
    QList<KVAlarmConfig *> result;
    if (position < 0 || position >= m_strategies.size() || !m_strategies.at(position))
        return result;
    const qint64 id = m_strategies.at(position)->ID;
    for (KVAlarmConfig *c : m_configs) {
        if (c->StrategyID == id)
            result.append(c);
    }
    return result;
}

QList<KVAlarmConfig *> KVAlarmConfigModelMng::configsOfChannel(const KVGroupChannel *channel) const
{
    QList<KVAlarmConfig *> result;
    // The id -1 marks a channel without a strategy.
    if (!channel || channel->m_alarmConfigID == -1)
        return result;
    for (KVAlarmConfig *c : m_configs) {
        if (c->StrategyID == channel->m_alarmConfigID)
            result.append(c);
    }
    return result;
}

KVAlarmConfigStrategy *KVAlarmConfigModelMng::findStrategy(qint64 id) const
{
    for (KVAlarmConfigStrategy *s : m_strategies) {
        if (s && s->ID == id)
            return s;
    }
    return nullptr;
}

// Makes one configuration for each kind from 0 to 2 and stops at the first failed insert. If kind
// 1 fails, the list holds only the one for kind 0. The caller owns the objects returned, also when
// *ok is false.
QList<KVAlarmConfig *> KVAlarmConfigModelMng::createConfigs(const KVAlarmConfigStrategy *strategy,
                                                            bool *ok)
{
    QList<KVAlarmConfig *> made;
    SqlConnection conn;
    *ok = true;
    for (int kind = KVAlarmConfig::Motion; kind <= KVAlarmConfig::VideoLoss; ++kind) {
        auto *config = new KVAlarmConfig(strategy->ID, nullptr);
        config->AlarmType = kind;
        if (!KVAlarmConfigTable::insert(conn, config)) {
            delete config;
            *ok = false;
            break;
        }
        made.append(config);
    }
    return made;
}

KVAlarmConfigStrategy *KVAlarmConfigModelMng::addStrategy(const QString &name)
{
    if (refuseUnreadSettings())
        return nullptr;
    auto *strategy = new KVAlarmConfigStrategy;
    strategy->Name = name;
    SqlConnection conn;
    const bool inTransaction = conn.beginTransaction();
    if (!KVAlarmConfigStrategyTable::insert(conn, strategy)) {
        if (inTransaction)
            conn.rollback();
        KVRegistryNotices::showText(getText(431));
        delete strategy;
        return nullptr;
    }
    bool ok = false;
    QList<KVAlarmConfig *> made = createConfigs(strategy, &ok);
    // A failed commit is handled like a failed insert, since the rows are not stored in either
    // case.
    if (ok && inTransaction)
        ok = conn.commit();
    if (!ok) {
        // A strategy without its three configurations could not be edited: nothing of it
        // stays, neither rows nor objects.
        if (inTransaction)
            conn.rollback();
        KVRegistryNotices::showText(getText(434));
        qDeleteAll(made);
        delete strategy;
        return nullptr;
    }
    // The lists take the objects over only now, so a failure above never leaves a half-made
    // strategy in them.
    m_strategies.append(strategy);
    m_configs.append(made);
    return strategy;
}

bool KVAlarmConfigModelMng::removeConfigsOf(const KVAlarmConfigStrategy *strategy)
{
    int taken = 0;
    // Runs backwards because takeAt() shifts the later entries. After index 3 is taken, index 2 is
    // still where the loop expects it.
    for (int i = m_configs.size() - 1; i >= 0; --i) {
        if (m_configs.at(i)->StrategyID == strategy->ID) {
            m_retired.append(m_configs.takeAt(i));
            ++taken;
        }
    }
    return taken == 3;
}

bool KVAlarmConfigModelMng::deleteStrategyAt(int position)
{
    if (position < 0 || position >= m_strategies.size()) {
        KVRegistryNotices::showText(getText(432));
        return false;
    }
    KVAlarmConfigStrategy *strategy = m_strategies.at(position);
    if (!strategy || refuseUnreadSettings())
        return false;
    SqlConnection conn;
    // The row goes first: if the database refuses, the objects in memory stay as they were.
    if (!KVAlarmConfigStrategyTable::remove(conn, strategy)) {
        KVRegistryNotices::showText(getText(433));
        return false;
    }
    // Has to come before the delete below, since it matches configurations by the strategy's ID.
    if (!removeConfigsOf(strategy))
        qCDebug(lcAlarms) << "strategy" << strategy->ID << "had not three configurations";
    m_strategies.removeAt(position);
    delete strategy;
    return true;
}

void KVAlarmConfigModelMng::fillStrategyList(QListWidget *list)
{
    // A first strategy is made for a table that holds none, never for one that was not read.
    if (m_strategies.isEmpty() && settingsRead())
        addStrategy(getText(862).replace(QLatin1String("%1"), QString::number(0)));
    // Items are appended without clearing the list, so the caller passes an empty one if positions
    // are to match.
    for (const KVAlarmConfigStrategy *s : std::as_const(m_strategies)) {
        auto *item = new QListWidgetItem(s->Name);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, 25));
        list->addItem(item);
    }
}

// Refuses unread settings without a notice, and writes only the row. The object used by the
// running linkage gets the values separately, through copyValuesFrom().
bool KVAlarmConfigModelMng::saveConfig(const KVAlarmConfig *config)
{
    if (!settingsRead())
        return false;
    SqlConnection conn;
    return KVAlarmConfigTable::update(conn, config);
}
