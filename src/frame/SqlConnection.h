#pragma once

#include "SqlRead.h"

#include <QList>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QtAlgorithms>

#include <type_traits>

// A short-lived holder of the calling thread's SQLite connection and a query on it. The first
// holder made on a thread opens the user database (the settings ini path with ".db") and caches
// the connection for that thread; every later holder on that thread shares it, so no file is
// reopened and no connection crosses threads. Foreign keys are on for every connection;
// concurrent writers wait for another's lock up to the busy timeout (and never past the closing
// deadline, limitLockWaits) instead of failing at once.
//
// Use query() with prepare() and bound values only; table and column names are program constants.
class SqlConnection
{
public:
    SqlConnection();
    ~SqlConnection();
    SqlConnection(const SqlConnection &other);
    SqlConnection &operator=(const SqlConnection &other);

    QSqlQuery &query() { return m_query; }
    QSqlDatabase &database() { return m_db; }

    // Points this thread's connection at another SQLite file until the next openFile (switch back
    // with openFile(userDatabaseFileName())). False when it cannot be opened.
    bool openFile(const QString &path);

    // Column Name of the row of `table` whose ID is `id`; empty when none. `table` must be one of
    // the program's own table names.
    QString nameById(const QString &table, qint64 id);

    bool beginTransaction();
    bool commit();
    void rollback();

    // Drops the query and the handle; the thread's cached connection stays open.
    void release();

    bool isOpen() const { return m_db.isOpen(); }

    // How long a statement waits for another connection's lock before failing (milliseconds).
    // Applies to connections opened afterwards.
    static void setBusyTimeout(int ms);
    static int busyTimeout();
    // How long closing waits in all for another program's lock: a session manager ends a client
    // that takes longer, and what the database refuses then is kept beside it (LogSpillFile).
    static constexpr int CloseLockWaitMs = 3000;
    // From now on no statement waits for another connection's lock past `ms` from now, on any
    // thread, also a wait already under way: every connection's busy handler reads the deadline
    // at each look (every few milliseconds). A termination signal and closing set it
    // (CloseLockWaitMs); a later call only ever brings the deadline nearer, a negative `ms`
    // removes it.
    static void limitLockWaits(int ms);
    // limitLockWaits for a signal handler (async-signal-safe): the thread a wait for a lock
    // holds (the GUI thread, say) could not read the signal before that wait ended.
    static void limitLockWaitsFromSignalHandler(int ms);
    // How long a statement of a connection opened now would wait for a lock at most.
    static int lockWaitLeftMs();
    // The deadline limitLockWaits set has passed: a wait of one's own for another program's
    // lock (one that retries past single statements) ends too.
    static bool lockWaitsOver();
    // How many waits for another connection's lock have begun in this process: nothing else
    // shows from outside that a statement of another thread is inside its wait (a test of a
    // deadline set during such a wait).
    static quint64 lockWaitsBegun();
    // While one lives, statements on the calling thread do not wait for another connection's
    // lock at all: they are refused at once (a read on the GUI thread that must never hold the
    // window). Scopes nest.
    class NoLockWait
    {
    public:
        NoLockWait();
        ~NoLockWait();
        NoLockWait(const NoLockWait &) = delete;
        NoLockWait &operator=(const NoLockWait &) = delete;
    };
    // Closes the calling thread's cached connection; the next holder reopens the user database.
    // Used when the database file is replaced (tests, restore).
    static void closeThreadConnection();
    // Whether the calling thread's connection still has the file its path names open. A
    // database deleted or replaced while a connection holds it would take that connection's
    // writes into a file nobody reads again: the connection is then closed, so the next holder
    // opens what the path names now. False when the path names no file.
    static bool threadConnectionInPlace();

private:
    void openDefault();
    bool openPath(const QString &path);

    QSqlDatabase m_db;
    QSqlQuery m_query;
};

// An identifier for SQL text: in double quotes, inner quotes doubled. For table and column names
// read from a database file, which a statement cannot take as bound values.
QString sqlQuoted(const QString &identifier);

// Runs a prepared statement. On failure the database's message goes to the debug log of
// `category`, after `context` when one is given, and the result is false. A statement whose
// prepare failed is not run: its error stays the prepare's (a lock, a missing table).
bool execLogged(QSqlQuery &q, const QLoggingCategory &(*category)(),
                const char *context = nullptr);

// Runs a prepared (and bound) statement unless its prepare failed: the statement's error then
// stays the prepare's (a lock, a missing table), never the driver's "Parameter count mismatch"
// for a statement it never had.
bool execPrepared(QSqlQuery &q);

// The database's message for the statement's last failure.
QString sqlErrorText(const QSqlQuery &q);

// Whether the rows of an executed statement were all stepped through. A step that failed part
// way (a read error, a lock the statement could not wait out) is logged as execLogged logs and
// gives false: the rows read before it are not the table.
bool stepsFinishedLogged(const QSqlQuery &q, const QLoggingCategory &(*category)(),
                         const char *context = nullptr);

// Runs a prepared (and bound) statement and makes one element of every row with make(q). A
// statement that failed to prepare or to run, or a step that fails, gives a failed read, logged
// to `category`, never the rows read before it; elements made before the failure are destroyed
// when they are pointers.
template <typename Make>
auto readRows(QSqlQuery &q, Make make, const QLoggingCategory &(*category)(),
              const char *context = nullptr)
    -> SqlRead<QList<std::invoke_result_t<Make &, QSqlQuery &>>>
{
    using Element = std::invoke_result_t<Make &, QSqlQuery &>;
    using Read = SqlRead<QList<Element>>;
    // A statement that could not be prepared (its schema read met a lock, say) keeps that
    // reason; running it would only say "no query".
    if (!stepsFinishedLogged(q, category, context) || !execLogged(q, category, context))
        return Read::failed(sqlErrorText(q), sqlFailureOf(q.lastError()));
    QList<Element> rows;
    while (q.next())
        rows.append(make(q));
    if (!stepsFinishedLogged(q, category, context)) {
        if constexpr (std::is_pointer_v<Element>)
            qDeleteAll(rows);
        return Read::failed(sqlErrorText(q), sqlFailureOf(q.lastError()));
    }
    return Read::rows(std::move(rows));
}

// Scope guard: begins "BEGIN IMMEDIATE" on the thread's connection and ends it with "END" when it
// began. It never rolls back: statements that succeeded inside the scope are committed. Writers
// that need all-or-nothing call beginTransaction/commit/rollback themselves.
class SqlTransaction
{
public:
    SqlTransaction();
    ~SqlTransaction();

    bool began() const { return m_began; }
    SqlConnection &connection() { return m_conn; }
    QSqlQuery &query() { return m_conn.query(); }

private:
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    SqlConnection m_conn;
    bool m_began = false;
};
