/*
 * Feeds the log table from one of three sources: a database search read a page at a time, records
 * handed over as a list, or a backup kept in a file. m_backup tells the last from the others, and
 * m_searched tells a search from a list. Each source is set inside a model reset that first
 * empties the table; fetchMore() then extends what is shown as the view scrolls. The records in
 * m_rows and m_pages belong to the model and are deleted in clearRows().
 */
#include "KVLogsModel.h"

#include "KVLogBackupRows.h"
#include "KVLogKinds.h"
#include "KVLogStruct.h"
#include "LanguageTable.h"
#include "SqlConnection.h"

KVLogsModel::KVLogsModel(QObject *parent) : KvTableModel(parent)
{
    // Seven titles, one for each of the columns 0 to 6 that data() fills.
    for (int id = 518; id <= 524; ++id)
        m_titles << getText(id);
}

KVLogsModel::~KVLogsModel()
{
    clearRows();
}

// Tells the views nothing, so outside the destructor it must run between beginResetModel() and
// endResetModel().
void KVLogsModel::clearRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const QList<KVLogStruct *> &page : std::as_const(m_pages))
        qDeleteAll(page);
    m_pages.clear();
    m_pageUse.clear();
    m_backup.reset();
    m_hoverRow = -1;
}

void KVLogsModel::setBackupRows(std::unique_ptr<KVLogBackupRows> rows)
{
    beginResetModel();
    clearRows();
    m_backup = std::move(rows);
    // Only the first page counts as shown at first. fetchMore() raises this number without reading
    // anything; the records are read in logAt().
    m_backupShown = m_backup ? int(qMin<qint64>(PageRows, m_backup->rowCount())) : 0;
    m_searched = false;
    m_more = false;
    endResetModel();
}

int KVLogsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_backup ? m_backupShown : KvTableModel::rowCount(parent);
}

LogRows KVLogsModel::readPage(KVLogCursor *cursor) const
{
    SqlConnection conn;
    LogRows page = selectLogPage(conn, m_filter, m_log, cursor, PageRows);
    conn.release();
    return page;
}

// True also for a log or index that does not exist: the table is then empty and there is no error
// text. False means the first page could not be read.
bool KVLogsModel::search(const KVUser *user, const KVGroup *group,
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
    m_readError.clear();
    if (m_searched) {
        LogRows read = readPage(&m_cursor);
        if (read.ok()) {
            const QList<KVLogStruct *> page = read.take();
            for (KVLogStruct *r : page)
                m_rows.append(r);
            // A full page may have more behind it. When the result ends exactly at a page's end,
            // the next fetch comes back empty and clears the flag.
            m_more = page.size() == PageRows;
        } else {
            m_readError = read.error();
            m_searched = false;
        }
    }
    endResetModel();
    return m_readError.isEmpty();
}

void KVLogsModel::setLogs(const QList<KVLogStruct *> &list)
{
    beginResetModel();
    clearRows();
    for (KVLogStruct *r : list)
        m_rows.append(r);
    m_searched = false;
    m_more = false;
    m_readError.clear();
    endResetModel();
}

bool KVLogsModel::canFetchMore(const QModelIndex &parent) const
{
    if (m_backup)
        return !parent.isValid() && m_backupShown < m_backup->rowCount();
    return !parent.isValid() && m_more;
}

void KVLogsModel::fetchMore(const QModelIndex &parent)
{
    if (m_backup) {
        if (!canFetchMore(parent))
            return;
        const int more = int(qMin<qint64>(PageRows, m_backup->rowCount() - m_backupShown));
        // Both ends are inclusive, hence the - 1: with 200 rows shown and 50 more, the range is
        // 200 to 249.
        beginInsertRows(QModelIndex(), m_backupShown, m_backupShown + more - 1);
        m_backupShown += more;
        endInsertRows();
        return;
    }
    if (parent.isValid() || !m_more)
        return;
    LogRows read = readPage(&m_cursor);
    if (!read.ok()) {
        // The rows shown stay; the view asks again when it scrolls there next.
        m_readError = read.error();
        return;
    }
    const QList<KVLogStruct *> page = read.take();
    m_more = page.size() == PageRows;
    // beginInsertRows() needs a last row no smaller than the first, so an empty page must not
    // reach it.
    if (page.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + page.size() - 1));
    for (KVLogStruct *r : page)
        m_rows.append(r);
    endInsertRows();
}

QModelIndex KVLogsModel::index(int row, int column, const QModelIndex &parent) const
{
    // A backup's rows have no object of their own until their page is read.
    if (!m_backup)
        return KvTableModel::index(row, column, parent);
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    // Carries no pointer; logAt() finds the record by the row number.
    return createIndex(row, column);
}

// For a backup the record lives only while its page is cached, so a caller must not keep the
// pointer across further calls. m_pageUse lists the cached pages from least to most recently used,
// and the one in front goes when room is needed.
const KVLogStruct *KVLogsModel::logAt(int row) const
{
    if (!m_backup)
        return static_cast<const KVLogStruct *>(rowObject(row));
    if (row < 0 || row >= m_backupShown)
        return nullptr;
    // Row 450 is record 50 of page 2: 450 / 200 and 450 % 200.
    const int index = row / KVLogBackupRows::PageRows;
    auto page = m_pages.find(index);
    if (page == m_pages.end()) {
        if (m_pageUse.size() >= CachedPages)
            qDeleteAll(m_pages.take(m_pageUse.takeFirst()));
        page = m_pages.insert(index, m_backup->page(index));
    } else {
        m_pageUse.removeOne(index);
    }
    m_pageUse.append(index);
    return page->value(row % KVLogBackupRows::PageRows);
}

// True also when the visitor ends the walk itself. The visitor must not keep the record it is
// given, since those read for the walk are deleted right after the visit.
bool KVLogsModel::forEachRow(const std::function<bool(const KVLogStruct &)> &visit,
                             QString *error) const
{
    if (m_backup) {
        // Read again page by page: the pages held for the view stay as they are.
        for (int index = 0; index < m_backup->pageCount(); ++index) {
            const QList<KVLogStruct *> page = m_backup->page(index);
            bool go = true;
            // The loop runs on after a stop, because the remaining records still have to be
            // deleted.
            for (KVLogStruct *r : page) {
                if (go)
                    go = visit(*r);
                delete r;
            }
            if (!go)
                return true;
        }
        return true;
    }
    if (!m_searched) {
        // These records are the model's own, so they are visited but not deleted.
        for (QObject *o : m_rows) {
            if (!visit(*static_cast<KVLogStruct *>(o)))
                return true;
        }
        return true;
    }
    // A cursor of its own: the pages the view fetched stay as they are.
    KVLogCursor cursor;
    // Runs the search again from its start, so rows the view has not fetched yet are visited too.
    // A page shorter than PageRows is the last.
    for (;;) {
        LogRows read = readPage(&cursor);
        if (!read.ok()) {
            if (error)
                *error = read.error();
            return false;
        }
        const QList<KVLogStruct *> page = read.take();
        bool go = true;
        for (KVLogStruct *r : page) {
            if (go)
                go = visit(*r);
            delete r;
        }
        if (!go || page.size() < PageRows)
            return true;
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
    // The position in the table counted from 1, not a number stored with the entry.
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
