#pragma once

#include "KVLogTables.h"
#include "KvTableModel.h"

#include <functional>

class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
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

    void search(const KVUser *user, const KVGroup *group, const KVGroupDevice *groupDevice,
                const KVGroupChannel *channel, int index, const QDateTime &from,
                const QDateTime &to, int log);
    // Shows these records (a backup read back) and takes them over; empty clears the table.
    void setLogs(const QList<KVLogStruct *> &list);

    const KVLogStruct *logAt(int row) const;
    // Every record of the last search, page by page from the start (not only the pages fetched),
    // or the records shown when they came from setLogs. Stops when `visit` returns false.
    void forEachRow(const std::function<bool(const KVLogStruct &)> &visit) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void clearRows();
    QList<KVLogStruct *> readPage(KVLogCursor *cursor) const;

    KVLogFilter m_filter;
    int m_log = -1;
    bool m_searched = false;
    bool m_more = false;
    KVLogCursor m_cursor;
};
