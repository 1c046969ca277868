#include "SqlConnection.h"

#include "VexaLog.h"

#include "DatabaseLog.h"
#include "SqlFailure.h"
#include "UserSettings.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>

namespace {

// QSqlDatabase's type constructor is protected; it makes a handle that no connection name
// registers, so it belongs to no global list and closes with its last copy.
class UnregisteredDatabase : public QSqlDatabase
{
public:
    UnregisteredDatabase() : QSqlDatabase(QStringLiteral("QSQLITE")) {}
};

QAtomicInt g_busyTimeoutMs = 5000;
// The moment (monotonicMs) past which no lock is waited for; 0: none. Lock-free, so a signal
// handler may set it.
std::atomic<qint64> g_lockWaitDeadline{0};
static_assert(std::atomic<qint64>::is_always_lock_free);

// Milliseconds of the monotonic clock; async-signal-safe (clock_gettime is).
qint64 monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Brings the deadline to `deadline` unless one is set nearer; async-signal-safe.
void bringDeadlineTo(qint64 deadline)
{
    qint64 was = g_lockWaitDeadline.load();
    while ((was == 0 || deadline < was)
           && !g_lockWaitDeadline.compare_exchange_weak(was, deadline)) {
    }
}

struct ThreadConnection
{
    QSqlDatabase db;
    bool valid = false;
    // The file the connection opened, as the path named it then.
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
};

// The identity of the file a path names now; false when it names none.
bool fileIdentity(const QString &path, dev_t *device, ino_t *inode)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

void remember(ThreadConnection &c, const QString &path, bool opened)
{
    c.path = path;
    c.device = 0;
    c.inode = 0;
    if (opened)
        fileIdentity(path, &c.device, &c.inode);
}

thread_local std::unique_ptr<ThreadConnection> t_connection;

void enableForeignKeys(QSqlQuery &q)
{
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
        qCDebug(lcFrame) << "foreign keys could not be enabled:" << q.lastError().text();
}

// The longest sleep between two looks at a lock: a deadline set meanwhile (closing) ends a wait
// already under way within this.
constexpr qint64 kLockLookMs = 10;

// How long a wait for a lock that began `waitedMs` ago may still go on: the connection's own
// busy timeout, cut at the closing deadline when one is set.
qint64 lockWaitLeft(qint64 timeoutMs, qint64 waitedMs)
{
    qint64 left = timeoutMs - waitedMs;
    const qint64 deadline = g_lockWaitDeadline.load();
    if (deadline != 0)
        left = qMin(left, deadline - monotonicMs());
    return left;
}

// Scopes of SqlConnection::NoLockWait open on this thread.
thread_local int t_noLockWait = 0;

// Waits for a lock begun so far, in any thread (SqlConnection::lockWaitsBegun).
std::atomic<quint64> g_lockWaitsBegun{0};

// SQLite's busy handler for every connection: it reads the deadline at each look, so a wait
// that began before the close was asked for ends with the others. A connection is used by one
// thread only, so the start of its current wait is the thread's.
int waitForLock(void *timeoutMs, int count)
{
    if (t_noLockWait > 0)
        return 0;
    thread_local qint64 t_startMs = 0;
    const qint64 now = monotonicMs();
    if (count == 0)
        t_startMs = now;
    const qint64 left =
        lockWaitLeft(qint64(reinterpret_cast<quintptr>(timeoutMs)), now - t_startMs);
    if (left <= 0)
        return 0;
    if (count == 0)
        ++g_lockWaitsBegun;
    QThread::msleep(qMin<qint64>(left, count < 4 ? count + 1 : kLockLookMs));
    return 1;
}

// The driver's SQLite handle of an open connection, or null.
// Puts the connection's waits for locks under waitForLock, with the busy timeout of now.
void installLockWait(QSqlDatabase &db)
{
    if (sqlite3 *handle = DatabaseLog::handleOf(db)) {
        const quintptr timeout = quintptr(qMax(0, g_busyTimeoutMs.loadRelaxed()));
        sqlite3_busy_handler(handle, waitForLock, reinterpret_cast<void *>(timeout));
    } else {
        qCWarning(lcFrame) << "the database driver gives no handle: locks wait as it decides";
    }
}

// Whether the statement was never prepared (its prepare failed): running it would only give
// the driver's "Parameter count mismatch" in place of the prepare's reason.
bool unprepared(const QSqlQuery &q)
{
    const QSqlResult *result = q.result();
    if (!result || !q.lastError().isValid())
        return false;
    const QVariant v = result->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3_stmt*") != 0)
        return false;
    return *static_cast<sqlite3_stmt *const *>(v.constData()) == nullptr;
}

} // namespace

SqlConnection::SqlConnection()
{
    openDefault();
}

SqlConnection::~SqlConnection()
{
    release();
}

SqlConnection::SqlConnection(const SqlConnection &other)
    : m_db(other.m_db), m_query(m_db)
{
}

SqlConnection &SqlConnection::operator=(const SqlConnection &other)
{
    if (this != &other) {
        m_query = QSqlQuery();
        m_db = other.m_db;
        m_query = QSqlQuery(m_db);
    }
    return *this;
}

void SqlConnection::openDefault()
{
    if (t_connection && t_connection->valid) {
        m_db = t_connection->db;
        m_query = QSqlQuery(m_db);
        return;
    }
    m_db = UnregisteredDatabase();
    const QString path = userDatabaseFileName();
    qCDebug(lcFrame) << "str =" << path;
    const bool opened = openPath(path);
    if (!t_connection)
        t_connection = std::make_unique<ThreadConnection>();
    t_connection->db = m_db;
    t_connection->valid = true;
    remember(*t_connection, path, opened);
}

bool SqlConnection::openPath(const QString &path)
{
    m_query = QSqlQuery();
    m_db.close();
    // Opened read-write but never created: only provisioning makes the user database, from the
    // template. An empty file made here would pass for a provisioned database without tables.
    m_db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
                             .toString(QUrl::FullyEncoded)
                         + QStringLiteral("?mode=rw"));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1")
                               .arg(g_busyTimeoutMs.loadRelaxed()));
    const bool ok = m_db.open();
    if (!ok)
        qCDebug(lcFrame) << "database cannot be opened:" << path << m_db.lastError().text();
    m_query = QSqlQuery(m_db);
    if (ok) {
        DatabaseLog::sayIfOpenedToRead(m_db, path);
        enableForeignKeys(m_query);
        installLockWait(m_db);
    }
    return ok;
}

bool SqlConnection::openFile(const QString &path)
{
    if (!m_db.isValid())
        m_db = UnregisteredDatabase();
    const bool ok = openPath(path);
    if (!t_connection)
        t_connection = std::make_unique<ThreadConnection>();
    t_connection->db = m_db;
    t_connection->valid = true;
    remember(*t_connection, path, ok);
    return ok;
}

QString SqlConnection::nameById(const QString &table, qint64 id)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(table).hasMatch()) {
        qCWarning(lcFrame) << "nameById: not a table name:" << table;
        return QString();
    }
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Name FROM \"%1\" WHERE ID = ?").arg(table));
    q.addBindValue(id);
    if (!execPrepared(q)) {
        qCDebug(lcFrame) << "nameById failed:" << table << q.lastError().text();
        return QString();
    }
    return q.next() ? q.value(0).toString() : QString();
}

bool SqlConnection::beginTransaction()
{
    if (!m_query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        qCDebug(lcFrame) << "BEGIN IMMEDIATE failed:" << m_query.lastError().text();
        return false;
    }
    return true;
}

bool SqlConnection::commit()
{
    if (!m_query.exec(QStringLiteral("END"))) {
        // Another connection's lock is waited out by the callers that try again. Any other
        // refusal has ended the transaction with everything written in it, and a caller that
        // only ends a scope (SqlTransaction) has nobody to tell: it is logged here, once for
        // every commit of the client, with the database's reason.
        if (sqlFailureOf(m_query.lastError()) == SqlFailure::Busy)
            qCDebug(lcFrame) << "END failed:" << m_query.lastError().text();
        else
            qCWarning(lcFrame).noquote() << "the database refused to store a transaction:"
                                         << sqlErrorText(m_query) << "-"
                                         << m_db.databaseName();
        return false;
    }
    return true;
}

void SqlConnection::rollback()
{
    m_query.exec(QStringLiteral("ROLLBACK"));
}

void SqlConnection::release()
{
    m_query = QSqlQuery();
    m_db = QSqlDatabase();
}

void SqlConnection::setBusyTimeout(int ms)
{
    g_busyTimeoutMs.storeRelaxed(ms);
}

int SqlConnection::busyTimeout()
{
    return g_busyTimeoutMs.loadRelaxed();
}

void SqlConnection::limitLockWaits(int ms)
{
    // 0 stands for "none", so a deadline never lands on it. Every connection's busy handler
    // reads it at its next look, also in a wait already under way.
    if (ms < 0) {
        g_lockWaitDeadline.store(0);
        return;
    }
    // A close after a termination signal keeps the signal's deadline.
    bringDeadlineTo(qMax<qint64>(1, monotonicMs() + ms));
}

void SqlConnection::limitLockWaitsFromSignalHandler(int ms)
{
    bringDeadlineTo(monotonicMs() + (ms < 0 ? 0 : ms));
}

SqlConnection::NoLockWait::NoLockWait()
{
    ++t_noLockWait;
}

SqlConnection::NoLockWait::~NoLockWait()
{
    --t_noLockWait;
}

int SqlConnection::lockWaitLeftMs()
{
    return int(qMax<qint64>(0, lockWaitLeft(g_busyTimeoutMs.loadRelaxed(), 0)));
}

bool SqlConnection::lockWaitsOver()
{
    const qint64 deadline = g_lockWaitDeadline.load();
    return deadline != 0 && deadline <= monotonicMs();
}

quint64 SqlConnection::lockWaitsBegun()
{
    return g_lockWaitsBegun.load();
}

void SqlConnection::closeThreadConnection()
{
    if (t_connection) {
        t_connection->db.close();
        t_connection.reset();
    }
}

bool SqlConnection::threadConnectionInPlace()
{
    if (!t_connection || !t_connection->valid)
        return QFileInfo::exists(userDatabaseFileName());
    dev_t device = 0;
    ino_t inode = 0;
    const bool exists = fileIdentity(t_connection->path, &device, &inode);
    if (exists && t_connection->db.isOpen() && device == t_connection->device
        && inode == t_connection->inode)
        return true;
    // Gone, replaced, or never opened: the next holder opens what the path names now.
    qCDebug(lcFrame) << "database file no longer the one opened:" << t_connection->path;
    closeThreadConnection();
    return exists;
}

SqlTransaction::SqlTransaction()
{
    m_began = m_conn.beginTransaction();
}

SqlTransaction::~SqlTransaction()
{
    if (m_began)
        m_conn.commit();
}

QString sqlQuoted(const QString &identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool execLogged(QSqlQuery &q, const QLoggingCategory &(*category)(), const char *context)
{
    if (execPrepared(q))
        return true;
    if (context)
        qCDebug(category) << context << q.lastError().text();
    else
        qCDebug(category) << q.lastError().text();
    return false;
}

bool execPrepared(QSqlQuery &q)
{
    // A statement whose prepare failed (a lock on the schema, say) keeps that reason.
    if (unprepared(q))
        return false;
    if (q.exec())
        return true;
    DatabaseLog::sayIfDriveRefused(q.lastError(), q.lastQuery());
    return false;
}

QString sqlErrorText(const QSqlQuery &q)
{
    const QString text = q.lastError().text();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

bool stepsFinishedLogged(const QSqlQuery &q, const QLoggingCategory &(*category)(),
                         const char *context)
{
    if (!q.lastError().isValid())
        return true;
    if (context)
        qCDebug(category) << context << "reading stopped:" << q.lastError().text();
    else
        qCDebug(category) << "reading stopped:" << q.lastError().text();
    return false;
}
