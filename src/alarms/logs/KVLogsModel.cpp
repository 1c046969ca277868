#include "KVLogsModel.h"

#include "KVLogKinds.h"
#include "KVLogStruct.h"
#include "LanguageTable.h"
#include "SqlConnection.h"

KVLogsModel::KVLogsModel(QObject *parent) : KvTableModel(parent)
{
    for (int id = 518; id <= 524; ++id)
        m_titles << getText(id);
}

KVLogsModel::~KVLogsModel()
{
    qDeleteAll(m_rows);
}

void KVLogsModel::clearRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    m_hoverRow = -1;
}

QList<KVLogStruct *> KVLogsModel::readPage(KVLogCursor *cursor) const
{
    SqlConnection conn;
    QList<KVLogStruct *> page = selectLogPage(conn, m_filter, m_log, cursor, PageRows);
    conn.release();
    return page;
}

void KVLogsModel::search(const KVUser *user, const KVGroup *group,
                         const KVGroupDevice *groupDevice, const KVGroupChannel *channel,
                         int index, const QDateTime &from, const QDateTime &to, int log)
{
    beginResetModel();
    clearRows();
    m_searched = logSearchFilter(user, group, groupDevice, channel, index, from, to, log,
                                 &m_filter);
    m_log = log;
    m_cursor = KVLogCursor();
    m_more = false;
    if (m_searched) {
        const QList<KVLogStruct *> page = readPage(&m_cursor);
        for (KVLogStruct *r : page)
            m_rows.append(r);
        m_more = page.size() == PageRows;
    }
    endResetModel();
}

void KVLogsModel::setLogs(const QList<KVLogStruct *> &list)
{
    beginResetModel();
    clearRows();
    for (KVLogStruct *r : list)
        m_rows.append(r);
    m_searched = false;
    m_more = false;
    endResetModel();
}

bool KVLogsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void KVLogsModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_more)
        return;
    const QList<KVLogStruct *> page = readPage(&m_cursor);
    m_more = page.size() == PageRows;
    if (page.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + page.size() - 1));
    for (KVLogStruct *r : page)
        m_rows.append(r);
    endInsertRows();
}

const KVLogStruct *KVLogsModel::logAt(int row) const
{
    return static_cast<const KVLogStruct *>(rowObject(row));
}

void KVLogsModel::forEachRow(const std::function<bool(const KVLogStruct &)> &visit) const
{
    if (!m_searched) {
        for (QObject *o : m_rows) {
            if (!visit(*static_cast<KVLogStruct *>(o)))
                return;
        }
        return;
    }
    // A cursor of its own: the pages the view fetched stay as they are.
    KVLogCursor cursor;
    for (;;) {
        const QList<KVLogStruct *> page = readPage(&cursor);
        bool go = true;
        for (KVLogStruct *r : page) {
            if (go)
                go = visit(*r);
            delete r;
        }
        if (!go || page.size() < PageRows)
            return;
    }
}

QVariant KVLogsModel::data(const QModelIndex &index, int role) const
{
    const KVLogStruct *r = index.isValid() ? logAt(index.row()) : nullptr;
    if (!r || index.column() < 0 || index.column() >= m_titles.size())
        return QVariant();
    // What the columns do not name (the drive of a full disk, the times of a skipped purge).
    if (role == Qt::ToolTipRole)
        return r->m_strComment.isEmpty() ? QVariant() : QVariant(r->m_strComment);
    if (role != Qt::DisplayRole)
        return KvTableModel::data(index, role);
    switch (index.column()) {
    case 0: return index.row() + 1;
    case 1: return r->m_strHappenTime;
    case 2: return r->m_strTypeText;
    case 3: return r->m_strUserName;
    case 4: return r->m_strGroupName;
    case 5: return r->m_strGroupDeviceName;
    case 6: return r->m_strChannelName;
    }
    return QVariant();
}
