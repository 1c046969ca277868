/*
 * Holds one fixed list of entry kinds per log and turns an index in that list into a text, a
 * filter mask, a type code or a complete search filter. The lists are built together on first use
 * and do not change afterwards. Texts and entries share one order, so the index a text was chosen
 * by finds its entry. For an unknown log or index queryLogs() gives an empty result rather than an
 * error.
 */
#include "KVLogKinds.h"

#include "KVLogQueries.h"
#include "KVLogTables.h"
#include "KVSystemLog.h"
#include "LanguageTable.h"
#include "SqlConnection.h"

#include <vector>

namespace {

// An entry's position is the index callers pass, which need not equal its code: in the operation
// log index 11 selects code 12, since no entry there has code 11. Mask 3 leaves the channel out, 7
// takes all three places.
struct KindEntry
{
    int code;
    int textId;
    uint8_t mask;
};

struct KindList
{
    std::vector<KindEntry> entries;
    QStringList texts;
};

const std::vector<KindList> &kindLists()
{
    // Built once, even if several threads come here first, as C++ guarantees for a local static.
    // entryAt() can hand out pointers into the vectors because nothing resizes them later.
    static const std::vector<KindList> lists = [] {
        std::vector<KindList> l(3);
        l[0].entries = {{12, 1634, 1}, {2, 1635, 3}, {3, 1636, 7}, {4, 1637, 7},
                        {5, 1638, 3},  {6, 1639, 3}, {7, 1640, 7}, {8, 1641, 3},
                        {9, 1642, 7},  {10, 1643, 7}, {11, 1644, 7}};
        l[1].entries = {{18, 1634, 1}, {1, 1645, 3},  {2, 1646, 1},  {3, 1647, 7},
                        {4, 1648, 7},  {5, 1649, 3},  {6, 1650, 3},  {7, 1651, 7},
                        {8, 1652, 7},  {9, 1653, 7},  {10, 1654, 7}, {12, 1655, 3},
                        {13, 1656, 3}, {14, 1657, 0}, {15, 1658, 0}, {16, 1659, 0},
                        {17, 1660, 0}};
        // The codes after 4 are the client's own: each can be searched for like the others.
        l[2].entries = {{5, 1634, 0}, {1, 1661, 0}, {2, 1662, 0}, {3, 1663, 0}, {4, 1664, 0}};
        // Takes in every code from the first constant to the last, so a value added between them
        // needs a text from systemLogTypeTextId() too.
        for (int code = KVSystemLog::LoginFailed; code <= KVSystemLog::RetentionSkipped; ++code)
            l[2].entries.push_back({code, systemLogTypeTextId(code), 0});
        l[2].entries.push_back({KVSystemLog::LocalRecordingResumed,
                                systemLogTypeTextId(KVSystemLog::LocalRecordingResumed), 0});
        l[2].entries.push_back({KVSystemLog::SaveDriveRefused,
                                systemLogTypeTextId(KVSystemLog::SaveDriveRefused), 0});
        for (KindList &list : l) {
            for (const KindEntry &e : list.entries)
                list.texts << getText(e.textId);
        }
        return l;
    }();
    return lists;
}

const KindEntry *entryAt(int log, int index)
{
    if (log < 0 || log > 2)
        return nullptr;
    const KindList &list = kindLists()[size_t(log)];
    if (index < 0 || index >= int(list.entries.size()))
        return nullptr;
    return &list.entries[size_t(index)];
}

} // namespace

QStringList logKindTexts(int log)
{
    if (log < 0 || log > 2)
        return {};
    return kindLists()[size_t(log)].texts;
}

uint8_t logKindFilterMask(int log, int index)
{
    const KindEntry *e = entryAt(log, index);
    return e ? e->mask : 0;
}

int logKindCode(int log, int index)
{
    const KindEntry *e = entryAt(log, index);
    return e ? e->code : -1;
}

// When this returns false, the caller's filter is left untouched.
bool logSearchFilter(const KVUser *user, const KVGroup *group, const KVGroupDevice *groupDevice,
                     const KVGroupChannel *channel, int index, const QDateTime &from,
                     const QDateTime &to, int log, KVLogFilter *filter)
{
    const KindEntry *e = entryAt(log, index);
    if (!e)
        return false;
    // The system log has no place in the group tree.
    if (log == 2)
        *filter = logFilterFor(user, nullptr, nullptr, nullptr, e->code, from, to);
    else
        *filter = logFilterFor(user, group, groupDevice, channel, e->code, from, to);
    return true;
}

LogRows queryLogs(const KVUser *user, const KVGroup *group, const KVGroupDevice *groupDevice,
                  const KVGroupChannel *channel, int index, const QDateTime &from,
                  const QDateTime &to, int log)
{
    KVLogFilter filter;
    if (!logSearchFilter(user, group, groupDevice, channel, index, from, to, log, &filter))
        return LogRows::rows({});
    SqlConnection conn;
    // No cursor and a limit of 0 ask for the whole result at once, where KVLogsModel passes a
    // cursor and its PageRows.
    LogRows rows = selectLogPage(conn, filter, log, nullptr, 0);
    conn.release();
    return rows;
}
