#pragma once

#include "SqlConnection.h"
#include "VexaLog.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <functional>

class SqlConnection;

// Shared reader and writer of the per-object right tables (TDeviceRight, TChannelRight): one row
// per user and object, updated in place or inserted; an update restricts the same object's row
// of every direct child of the user to the AND of its flags and the new ones.
class KVRightRows
{
public:
    struct Table
    {
        QString name;          // table
        QString objectColumn;  // DeviceID or GroupChannelID
        QStringList flagColumns;
    };

    // A right record's flags in column order, named once by its list of members so that
    // reading and writing cannot disagree on the order.
    template<class Right, std::size_t N>
    static QList<bool> flagsOf(const Right &right, bool Right::*const (&members)[N])
    {
        QList<bool> flags;
        for (bool Right::*member : members)
            flags.append(right.*member);
        return flags;
    }
    // Fills the members from the row's columns from first on; any non-zero value is on.
    template<class Right, std::size_t N>
    static void readFlags(const QSqlQuery &row, int first, Right &right,
                          bool Right::*const (&members)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            right.*members[i] = flagAt(row, first + int(i));
    }
    static bool flagAt(const QSqlQuery &row, int column);

    // Every row of the user in row order, as new records the caller owns.
    template<class Right, std::size_t N>
    static SqlRead<QList<Right *>> load(SqlConnection &conn, const Table &table, qint64 userId,
                                        qint64 Right::*objectId,
                                        bool Right::*const (&members)[N])
    {
        QSqlQuery q = selectOfUser(conn, table, userId);
        return readRows(
            q,
            [objectId, &members](const QSqlQuery &row) {
                auto *r = new Right;
                r->UserID = row.value(0).toLongLong();
                r->*objectId = row.value(1).toLongLong();
                readFlags(row, 2, *r, members);
                return r;
            },
            lcModel, "right rows read:");
    }
    // Writes each record of the list in order (the user given decides, not the records'
    // UserID); stops at the first failure.
    template<class Right, std::size_t N>
    static bool saveEach(SqlConnection &conn, const Table &table, qint64 userId,
                         const QList<Right *> &rights, qint64 Right::*objectId,
                         bool Right::*const (&members)[N])
    {
        RowWriter writer(conn, table, userId);
        for (const Right *r : rights) {
            if (r && !writer.write(r->*objectId, flagsOf(*r, members)))
                return false;
        }
        return true;
    }

    // One user's rows of one table: each object's row updated in place or inserted. The
    // statements are prepared once and the user's direct children read once, so a list of
    // thousands of rights costs a few statement runs per right, not a parse of each statement.
    class RowWriter
    {
    public:
        RowWriter(SqlConnection &conn, const Table &table, qint64 userId);
        bool write(qint64 objectId, const QList<bool> &flags);

    private:
        bool restrictChildren(qint64 objectId, const QList<bool> &flags);

        const Table &m_table;
        const qint64 m_userId;
        QSqlDatabase m_db;
        QSqlQuery m_update;
        QSqlQuery m_insert;
        QSqlQuery m_childRow;
        QList<qint64> m_children;
        bool m_childrenRead = false;
        bool m_failed = false;
    };

    // A child never holds more than its parent: its stored flags (the row's columns from first
    // on) ANDed with the parent's. True when any flag changes.
    static bool restrictToParent(const QSqlQuery &row, int first, const QList<bool> &parentFlags,
                                 QList<bool> *restricted);
    // The prepared statement of the user's rows: UserID, the object column and the flag
    // columns, forward only.
    static QSqlQuery selectOfUser(SqlConnection &conn, const Table &table, qint64 userId);
    // Runs body inside BEGIN IMMEDIATE / END, rolling back when it fails.
    static bool inTransaction(SqlConnection &conn, const std::function<bool()> &body,
                              const char *what);
};
