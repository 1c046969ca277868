/*
 * Keeps the table of recording channels in step with the recorder's reports and with the clock.
 * instance() builds the one table and gives scheduled channels their rows; later reports come in
 * by channel ID and end in applyReport(), which updates a row or inserts one at its sorted place.
 * A timer works the schedule states out again between reports. The row list, m_results and m_byId
 * describe the same channels, so a row is added to or taken from all three between the model's
 * begin and end calls. The check boxes live in the channels themselves, while the header's state
 * is kept here.
 */
#include "KVLocalRecordRunningInfoModel.h"

#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordFileMng.h"
#include "KVLocalRecordStrategy.h"
#include "KVRecordClock.h"
#include "KVRecordScheModelManager.h"
#include "KVRegistryNotices.h"
#include "KVTreeServices.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QBrush>
#include <QIcon>
#include <QMutexLocker>
#include <QSet>
#include <QTimer>

namespace {
KVLocalRecordRunningInfoModel *g_model = nullptr;

// Null at either step, for the channel or its group device, gives null, so callers need no checks
// of their own.
KVGroup *groupOf(const KVGroupChannel *ch)
{
    const KVGroupDevice *gd = ch ? ch->groupDevice() : nullptr;
    return gd ? gd->group() : nullptr;
}

// Walks the whole tree and is therefore the slow way: reports try m_byId first and come here only
// for a channel that has no row yet.
KVGroupChannel *findChannel(qint64 id)
{
    KVGroupsModel *groups = KVGroupsModel::current();
    if (!groups)
        return nullptr;
    for (KVGroup *g : groups->groups())
        for (KVGroupDevice *gd : g->groupDevices())
            for (KVGroupChannel *ch : gd->groupChannels())
                if (ch->ID == id)
                    return ch;
    return nullptr;
}

int scheduleText(int state)
{
    switch (state) {
    case -1: return 505;
    case 0: return 506;
    case 1: return 507;
    default: return 508;
    }
}

// The text ids do not run in step with the status (1 gives 510, 2 gives 512, 7 gives 4994), so
// they cannot be had by adding an offset. A status outside 0 to 8 gets 517.
int statusText(int status)
{
    switch (status) {
    case 0: return 509;
    case 1: return 510;
    case 2: return 512;
    case 3: return 513;
    case 4: return 514;
    case 5: return 515;
    case 6: return 516;
    case 7: return 4994;
    case 8: return 4995;
    default: return 517;
    }
}
} // namespace

QString KVLocalRecordRunningInfoModel::statusWords(int status, const QString &reason)
{
    // A wait says why, with the drive's own reason.
    if (!reason.isEmpty()) {
        // Only the statuses 5 to 7 have a text with room for a reason; with another status the
        // reason is left out and the plain words below are used.
        switch (status) {
        case 5: return getText(5511).arg(reason);
        case 6: return getText(5512).arg(reason);
        case 7: return getText(5510).arg(reason);
        default: break;
        }
    }
    return getText(statusText(status));
}

KVLocalRecordRunningInfoModel *KVLocalRecordRunningInfoModel::instance()
{
    if (!g_model) {
        // The pointer is set before the steps below, so a call of instance() made during them gets
        // this table instead of building a second one.
        g_model = new KVLocalRecordRunningInfoModel;
        // Asked for before the rows are added, because addScheduledChannels() only takes a manager
        // that exists already and otherwise adds nothing.
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        g_model->addScheduledChannels();
        // A schedule read only later (another program held the database at start) brings its
        // channels as the start would have.
        connect(manager, &KVRecordScheModelManager::scheduleReadAgain, g_model,
                &KVLocalRecordRunningInfoModel::addScheduledChannels);
        KVLocalRecordFileMng::instance()->initialCheck();
    }
    return g_model;
}

void KVLocalRecordRunningInfoModel::addScheduledChannels()
{
    KVRecordScheModelManager *manager = KVRecordScheModelManager::existing();
    if (!manager)
        return;
    // Every channel with a strategy starts as outside its schedule and stopped.
    m_loading = true;
    // Each strategy once: every assignment row names its strategy, whose list holds them all.
    QSet<KVLocalRecordStrategy *> seen;
    // Safe to run again after a later read of the schedule: a channel that has a row keeps it,
    // with its last status.
    for (const KVLocalRecordSchedule &s : manager->schedules()) {
        if (!s.strategy || seen.contains(s.strategy))
            continue;
        seen.insert(s.strategy);
        for (KVGroupChannel *ch : s.strategy->channels()) {
            if (rowOf(ch) < 0)
                applyReport(ch, LocalRecordResults{-1, 2});
        }
    }
    // While m_loading is set, applyReport() leaves the header alone. Counting the checks walks
    // every row, so doing it once per added channel would make a large load quadratic; it is done
    // once below.
    m_loading = false;
    // Channels that already had rows were passed over above, yet their strategy may have other
    // week rows by now.
    refreshScheduleStates();
    setHeaderCheckState(checkedState());
}

KVLocalRecordRunningInfoModel *KVLocalRecordRunningInfoModel::existing()
{
    return g_model;
}

void KVLocalRecordRunningInfoModel::destroyInstance()
{
    delete g_model;
    g_model = nullptr;
}

KVLocalRecordRunningInfoModel::KVLocalRecordRunningInfoModel()
{
    // Nine ids, 493 to 501, one title for each of the kColumns columns.
    for (int id = 493; id <= 501; ++id)
        m_titles << getText(id);
    // The model is the timer's parent, so the timer ends with it.
    auto *timer = new QTimer(this);
    timer->setInterval(kScheduleRefreshMs);
    connect(timer, &QTimer::timeout, this, &KVLocalRecordRunningInfoModel::refreshScheduleStates);
    timer->start();
}

// The week rows decide wherever the channel has a strategy, whatever was reported. The reported
// state stands when there is no strategy, no manager, or a strategy whose ID is -1. The manager is
// only looked up here, not created.
int KVLocalRecordRunningInfoModel::shownScheduleState(const KVGroupChannel *channel,
                                                      int reported) const
{
    const KVLocalRecordStrategy *strategy = channel ? channel->m_recordStrategy : nullptr;
    KVRecordScheModelManager *manager = KVRecordScheModelManager::existing();
    if (!strategy || !manager || strategy->ID == -1)
        return reported;
    return manager->scheduleStateAt(strategy->ID, KVRecordClock::now());
}

// Runs on the timer and after the schedule is loaded. A state that did not change sends no signal,
// so an idle table causes no repainting every 30 seconds.
void KVLocalRecordRunningInfoModel::refreshScheduleStates()
{
    for (int row = 0; row < m_rows.size(); ++row) {
        KVGroupChannel *ch = channelAt(row);
        auto it = m_results.find(ch);
        if (it == m_results.end())
            continue;
        const int state = shownScheduleState(ch, it->scheduleState);
        if (state == it->scheduleState)
            continue;
        // The new state replaces the stored one, so data() and resultsOf() both give the state as
        // worked out here, not the one the recorder sent.
        it->scheduleState = state;
        emit dataChanged(index(row, kScheduleColumn), index(row, kScheduleColumn));
    }
}

KVLocalRecordRunningInfoModel::~KVLocalRecordRunningInfoModel()
{
    // Covers a table deleted by other means than destroyInstance(), so that existing() does not
    // hand out a dead pointer.
    if (g_model == this)
        g_model = nullptr;
}

// The rows are held as QObject pointers. applyReport() puts channels in, so the cast back holds
// for as long as the channel lives; channelGone() must not use it.
KVGroupChannel *KVLocalRecordRunningInfoModel::channelAt(int row) const
{
    return static_cast<KVGroupChannel *>(rowObject(row));
}

// A walk over the rows, -1 when the channel has none. The const_cast only serves the comparison of
// addresses.
int KVLocalRecordRunningInfoModel::rowOf(const KVGroupChannel *channel) const
{
    return int(m_rows.indexOf(const_cast<KVGroupChannel *>(channel)));
}

// With a null results pointer this only tells whether the channel has a row; when it has none, the
// caller's results are left untouched.
bool KVLocalRecordRunningInfoModel::resultsOf(const KVGroupChannel *channel,
                                              LocalRecordResults *results) const
{
    auto it = m_results.constFind(const_cast<KVGroupChannel *>(channel));
    if (it == m_results.constEnd())
        return false;
    if (results)
        *results = it.value();
    return true;
}

void KVLocalRecordRunningInfoModel::localRecordStatusChanegeRes(qint64 channelId,
                                                                LocalRecordResults results)
{
    // The hash answers for channels with a row. The tree is searched for the rest, so the first
    // report of a channel is what gives it a row.
    KVGroupChannel *channel = m_byId.value(channelId, nullptr);
    if (!channel)
        channel = findChannel(channelId);
    // The channel left the tree while its report was on its way.
    if (!channel)
        return;
    applyReport(channel, results);
}

// Updates the channel's row in place, or inserts one when it has none. An update leaves the row
// where it is and the header's check state as it was; only an insertion can change the count
// behind that state.
void KVLocalRecordRunningInfoModel::applyReport(KVGroupChannel *channel,
                                                LocalRecordResults results)
{
    if (!channel)
        return;
    auto it = m_results.find(channel);
    if (it != m_results.end()) {
        // An outside-the-schedule report never hides a schedule state already known.
        if (results.scheduleState == -1)
            results.scheduleState = it->scheduleState;
        // This comes last, so for a channel with a strategy the week rows overrule both the report
        // and the state kept above.
        results.scheduleState = shownScheduleState(channel, results.scheduleState);
        *it = results;
        const int row = rowOf(channel);
        emit dataChanged(index(row, 0), index(row, kColumns - 1));
        return;
    }
    {
        results.scheduleState = shownScheduleState(channel, results.scheduleState);
        // Found before beginInsertRows(), which must be told the final position while the row list
        // is still unchanged.
        const int row = insertionRow(channel);
        beginInsertRows(QModelIndex(), row, row);
        m_rows.insert(row, channel);
        // The result must be stored before endInsertRows(): a view may read the new row at once,
        // and without an entry its schedule and status cells would be empty.
        m_results.insert(channel, results);
        m_byId.insert(channel->ID, channel);
        endInsertRows();
        // The row list and both hashes hold bare pointers, so the channel's end has to take its
        // row out.
        connect(channel, &QObject::destroyed, this, &KVLocalRecordRunningInfoModel::channelGone,
                Qt::UniqueConnection);
    }
    if (!m_loading)
        setHeaderCheckState(checkedState());
}

// Looks up the device's channels in the hash instead of walking the rows, which keeps the quick
// path of insertionRow() cheap in a long table.
bool KVLocalRecordRunningInfoModel::hasRowsOf(const KVGroupDevice *gd) const
{
    for (KVGroupChannel *ch : gd->groupChannels()) {
        if (m_results.contains(ch))
            return true;
    }
    return false;
}

// Gives the row at which the channel keeps its group together, its group device together within
// that, and the channel numbers ascending. It relies on the present rows being in that order
// already.
int KVLocalRecordRunningInfoModel::insertionRow(const KVGroupChannel *channel) const
{
    const KVGroup *group = groupOf(channel);
    const KVGroupDevice *gd = channel->groupDevice();
    const int n = int(m_rows.size());
    // Channels mostly come in tree order (the load at start adds thousands): a row that goes
    // last is found without walking the table. The rows of a group, and of a group device
    // within it, are kept together, so the last row tells.
    if (n > 0 && gd) {
        const KVGroupChannel *last = channelAt(n - 1);
        // Strictly less: an equal number goes through the walk below.
        if (last->groupDevice() == gd && last->NO < channel->NO)
            return n;
        // A further device of the last group may go to the end only if it has no rows yet;
        // otherwise its channels would end up in two places.
        if (last->groupDevice() != gd && groupOf(last) == group && !hasRowsOf(gd))
            return n;
    }
    // Remembered in case the group has rows but this group device has none.
    int firstOfGroup = -1;
    for (int i = 0; i < n; ++i) {
        const KVGroupChannel *c = channelAt(i);
        if (groupOf(c) != group)
            continue;
        if (firstOfGroup < 0)
            firstOfGroup = i;
        if (c->groupDevice() != gd)
            continue;
        // The first row of the channel's group device: keep the channel numbers in order.
        if (channel->NO <= c->NO)
            return i;
        // Steps over the device's lower and equal numbers. With rows numbered 0, 1 and 3 from row
        // 0 on, channel 2 passes 0 and 1, stops at 3 and gets row 2.
        int j = i + 1;
        while (j < n && channelAt(j)->groupDevice() == gd && channelAt(j)->NO <= channel->NO)
            ++j;
        return j;
    }
    // The first channel of a group opens that group at the end of the table.
    if (firstOfGroup < 0)
        return n;
    // A new device goes behind the last row of its group. With groups A, A, B in rows 0 to 2, a
    // new device of A gets row 2 and B moves down.
    for (int i = firstOfGroup + 1; i < n; ++i) {
        if (groupOf(channelAt(i)) != group)
            return i;
    }
    return n;
}

// Takes a row out for a destroyed channel and, by way of removeChannel(), for a living one.
// Because of the first case it may compare the address but not read the channel, not even its ID,
// hence the walks through both hashes.
void KVLocalRecordRunningInfoModel::channelGone(QObject *channel)
{
    const int row = int(m_rows.indexOf(channel));
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    // A destroyed channel is a QObject by now: its entries are found by address, never cast
    // back to a channel.
    for (auto it = m_results.begin(); it != m_results.end(); ++it) {
        if (static_cast<QObject *>(it.key()) == channel) {
            m_results.erase(it);
            break;
        }
    }
    for (auto it = m_byId.begin(); it != m_byId.end(); ++it) {
        if (static_cast<QObject *>(it.value()) == channel) {
            m_byId.erase(it);
            break;
        }
    }
    endRemoveRows();
}

void KVLocalRecordRunningInfoModel::removeChannel(KVGroupChannel *channel)
{
    if (!channel || rowOf(channel) < 0)
        return;
    // The channel lives on and may come back through applyReport(), which connects it anew.
    disconnect(channel, &QObject::destroyed, this, &KVLocalRecordRunningInfoModel::channelGone);
    channelGone(channel);
}

// Null stands for the whole table. An empty table then sends nothing, as it has no first and last
// row to name.
void KVLocalRecordRunningInfoModel::refreshChannel(KVGroupChannel *channel)
{
    if (!channel) {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, kColumns - 1));
        return;
    }
    const int row = rowOf(channel);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void KVLocalRecordRunningInfoModel::setStartFlags(bool start)
{
    // Relies on the kept header state, not on a fresh count, so whoever changes a check box must
    // also call setHeaderCheckState(); 0 only brings up a notice.
    if (m_headerCheckState == 0) {
        KVRegistryNotices::showTextId(502);
        return;
    }
    // Held over the whole loop, so code that takes the same mutex sees the flags of all checked
    // channels changed together.
    QMutexLocker lock(&KVTreeServices::scheduleMutex());
    for (QObject *o : std::as_const(m_rows)) {
        auto *ch = static_cast<KVGroupChannel *>(o);
        if (ch->IsChecked && ch->IsStart != start)
            ch->IsStart = start;
    }
}

void KVLocalRecordRunningInfoModel::startChecked()
{
    setStartFlags(true);
}

void KVLocalRecordRunningInfoModel::stopChecked()
{
    setStartFlags(false);
}

QString KVLocalRecordRunningInfoModel::headerCheckIconName(int state)
{
    // The icon set is numbered as Qt's check states (1 partly, 2 fully checked), while the
    // header state counts 1 for every row and 2 for some.
    switch (state) {
    case 1: return QStringLiteral("CheckBox_2");
    case 2: return QStringLiteral("CheckBox_1");
    default: return QStringLiteral("CheckBox_0");
    }
}

// Nothing checked is tested first, so an empty table gives 0 and not 1 for "every row". Two
// checked rows of three give 2.
int KVLocalRecordRunningInfoModel::checkedState() const
{
    int checked = 0;
    for (QObject *o : m_rows) {
        if (static_cast<KVGroupChannel *>(o)->IsChecked)
            ++checked;
    }
    if (checked == 0)
        return 0;
    return checked == m_rows.size() ? 1 : 2;
}

void KVLocalRecordRunningInfoModel::setHeaderCheckState(int state)
{
    m_headerCheckState = state;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

QVariant KVLocalRecordRunningInfoModel::data(const QModelIndex &index, int role) const
{
    const KVGroupChannel *ch = index.isValid() ? channelAt(index.row()) : nullptr;
    if (!ch)
        return QVariant();
    if (role == Qt::BackgroundRole)
        return KvTableModel::data(index, role);
    // The check state is given as a bool, not as a Qt::CheckState; the delegate reads it with
    // toBool().
    if (role == Qt::CheckStateRole)
        return index.column() == 0 ? QVariant(ch->IsChecked) : QVariant();
    // Group, device and channel names may be longer than their columns: whole as tool tips.
    if (role == Qt::ToolTipRole)
        return index.column() >= 1 && index.column() <= 3 ? data(index, Qt::DisplayRole)
                                                           : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    const KVGroupDevice *gd = ch->groupDevice();
    switch (index.column()) {
    case 0:
        return index.row() + 1;
    case 1: {
        const KVGroup *g = groupOf(ch);
        return g ? g->Name : QString();
    }
    case 2:
        return gd ? gd->Name : QString();
    case 3:
        return ch->Name;
    case 4:
        return ch->m_device ? ch->m_device->Address : QString();
    case 5:
        // Channel numbers count from 0 and are shown from 1: NO 0 reads "1".
        return QString::number(int(ch->NO) + 1);
    case 6: {
        // Stream type 0 shows text 503 and 1 shows 504; without a strategy, or with a higher type,
        // the cell stays empty.
        const KVLocalRecordStrategy *s = ch->m_recordStrategy;
        if (!s || s->LocalRecordStreamType > 1)
            return QString();
        return getText(s->LocalRecordStreamType == 0 ? 503 : 504);
    }
    case 7:
    case 8: {
        auto it = m_results.constFind(const_cast<KVGroupChannel *>(ch));
        if (it == m_results.constEnd())
            return QString();
        if (index.column() == 7)
            return getText(scheduleText(it->scheduleState));
        return statusWords(it->recordStatus, it->reason);
    }
    default:
        return QVariant();
    }
}

// Takes only the check state and writes it straight into the channel. The header is not touched:
// the delegate recounts it after its call.
bool KVLocalRecordRunningInfoModel::setData(const QModelIndex &index, const QVariant &value,
                                            int role)
{
    KVGroupChannel *ch = index.isValid() ? channelAt(index.row()) : nullptr;
    if (!ch || role != Qt::CheckStateRole)
        return false;
    ch->IsChecked = value.toBool();
    emit dataChanged(index, index);
    return true;
}

QVariant KVLocalRecordRunningInfoModel::headerData(int section, Qt::Orientation orientation,
                                                   int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DecorationRole && section == 0)
        return iconNamed(headerCheckIconName(m_headerCheckState));
    return KvTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags KVLocalRecordRunningInfoModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsUserCheckable is not among the flags; the boxes are toggled by the delegate's
    // editorEvent().
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
           | Qt::ItemIsEnabled;
}
