#pragma once

#include "KVLogTables.h"
#include "KvTableModel.h"

#include <QHash>

#include <functional>
#include <memory>

class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
class KVLogBackupRows;
class KVLogStruct;
class KVUser;

// The rows of one log search, seven columns: row number, time, type text, user, group, group
// device, channel. A search reads one page of rows at once and the view pulls further pages as
// it scrolls (canFetchMore/fetchMore), so a log of millions of rows costs one page of memory
// and one indexed statement per page. The model owns its records.
class KVLogsModel : public KvTableModel
{
    Q_OBJECT
public:
    static constexpr int PageRows = 200;

    explicit KVLogsModel(QObject *parent = nullptr);
    ~KVLogsModel() override;

    // False when the log could not be read (readError() says why): the table then shows no
    // rows, and they are not "no logs".
    bool search(const KVUser *user, const KVGroup *group, const KVGroupDevice *groupDevice,
                const KVGroupChannel *channel, int index, const QDateTime &from,
                const QDateTime &to, int log);
    // Why the last search or page could not be read; empty when it was.
    QString readError() const { return m_readError; }
    // Shows these records (a backup read back) and takes them over; empty clears the table.
    void setLogs(const QList<KVLogStruct *> &list);
    // Shows the rows of a backup a page at a time as the view scrolls (fetchMore), read back
    // from its temporary file; at most CachedPages pages are held as records, and the view
    // never lays out more rows than it has reached.
    void setBackupRows(std::unique_ptr<KVLogBackupRows> rows);
    static constexpr int CachedPages = 8;
    // Pages held now (a backup's), for the memory bound's sake.
    int cachedPageCount() const { return int(m_pages.size()); }

    const KVLogStruct *logAt(int row) const;
    // Every record of the last search, page by page from the start (not only the pages fetched),
    // or the records shown when they came from setLogs. Stops when `visit` returns false.
    // False when a page could not be read (*error says why): the rows visited are not all.
    bool forEachRow(const std::function<bool(const KVLogStruct &)> &visit,
                    QString *error = nullptr) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void clearRows();
    LogRows readPage(KVLogCursor *cursor) const;

    KVLogFilter m_filter;
    int m_log = -1;
    bool m_searched = false;
    bool m_more = false;
    KVLogCursor m_cursor;
    QString m_readError;
    std::unique_ptr<KVLogBackupRows> m_backup;
    // The backup's rows the view has been given so far.
    int m_backupShown = 0;
    // The backup's pages read last, by index, and their order of use (the last most recent).
    mutable QHash<int, QList<KVLogStruct *>> m_pages;
    mutable QList<int> m_pageUse;
};
