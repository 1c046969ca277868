#pragma once

// Faults of the database as another program or the system makes them, for the tests that check
// that a failed read or write never costs the operator a row.

#include "SqlConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// Another program holding the database: a connection of its own that takes the exclusive lock,
// under which every read and write of the client's connections waits and, past its busy time,
// fails; or only the write lock (BEGIN IMMEDIATE), under which the client still reads but every
// write waits and fails. Released (rolled back) when it goes.
class DatabaseLock
{
public:
    enum class Hold { Exclusive, Write };

    explicit DatabaseLock(const QString &path, Hold hold = Hold::Exclusive)
        : m_name(QStringLiteral("other_program_%1").arg(++counter())), m_hold(hold)
    {
        // Its own handle, not looked up by name: a client's end takes its application object
        // along, and with it the list of named connections, while the lock is still held.
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        m_db.open();
    }
    ~DatabaseLock()
    {
        release();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    // False (with the reason in error()) when the lock could not be taken. A client running
    // meanwhile may be writing just then: `waitMs` lets the take wait that long for it.
    bool take(int waitMs = 0)
    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs));
        m_held = q.exec(m_hold == Hold::Exclusive ? QStringLiteral("BEGIN EXCLUSIVE")
                                                  : QStringLiteral("BEGIN IMMEDIATE"));
        m_error = q.lastError().text();
        return m_held;
    }
    void release()
    {
        if (!m_held)
            return;
        QSqlQuery q(m_db);
        m_rolledBack = q.exec(QStringLiteral("ROLLBACK"));
        m_held = false;
    }
    // Whether the lock was still held when released: its transaction was there to roll back.
    bool heldUntilReleased() const { return m_rolledBack; }
    QString error() const { return m_error; }

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }

    QString m_name;
    QSqlDatabase m_db;
    Hold m_hold;
    QString m_error;
    bool m_held = false;
    bool m_rolledBack = false;
};

// The client's connections opened while it lives wait only this long for a lock, so a test of a
// lock is quick. The thread's connection must be opened (or reopened) after it is made.
class ShortBusyTime
{
public:
    explicit ShortBusyTime(int ms = 100) : m_was(SqlConnection::busyTimeout())
    {
        SqlConnection::setBusyTimeout(ms);
    }
    ~ShortBusyTime() { SqlConnection::setBusyTimeout(m_was); }

private:
    int m_was;
};

// A database that takes no write on the calling thread's connection, as a file made read-only
// does (also for a test run as root, whom the file's mode would not stop).
inline bool setReadOnly(bool on)
{
    SqlConnection conn;
    return conn.query().exec(on ? QStringLiteral("PRAGMA query_only = 1")
                                : QStringLiteral("PRAGMA query_only = 0"));
}

// A table whose every read fails while this lives, as when another program held the database
// just as that table was read: it is renamed away, and back when this goes. The other tables
// read and write as usual.
class UnreadableTable
{
public:
    explicit UnreadableTable(const QString &table)
        : m_table(table), m_away(table + QStringLiteral("_unreadable"))
    {
        m_moved = rename(m_table, m_away);
    }
    ~UnreadableTable() { back(); }
    UnreadableTable(const UnreadableTable &) = delete;
    UnreadableTable &operator=(const UnreadableTable &) = delete;

    bool moved() const { return m_moved; }
    // Readable again before this goes.
    void back()
    {
        if (m_moved)
            m_moved = !rename(m_away, m_table);
    }

private:
    static bool rename(const QString &from, const QString &to)
    {
        SqlConnection conn;
        return conn.query().exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
    }

    QString m_table;
    QString m_away;
    bool m_moved = false;
};
