#include "SqlConnection.h"

#include "VexaLog.h"

#include "UserSettings.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>

#include <atomic>
#include <memory>

#include <sys/stat.h>

namespace {

// QSqlDatabase's type constructor is protected; it makes a handle that no connection name
// registers, so it belongs to no global list and closes with its last copy.
class UnregisteredDatabase : public QSqlDatabase
{
public:
    UnregisteredDatabase() : QSqlDatabase(QStringLiteral("QSQLITE")) {}
};

QAtomicInt g_busyTimeoutMs = 5000;
// The moment (QDeadlineTimer's clock, milliseconds) past which no lock is waited for; 0: none.
std::atomic<qint64> g_lockWaitDeadline{0};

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

// Shortens the connection's wait for a lock to what is left before the deadline, if one is set.
void applyLockWaitLimit(QSqlDatabase &db)
{
    const qint64 deadline = g_lockWaitDeadline.load();
    if (deadline == 0 || !db.isOpen())
        return;
    const qint64 left = deadline - QDeadlineTimer::current().deadline();
    const qint64 wait = qBound<qint64>(0, left, qint64(g_busyTimeoutMs.loadRelaxed()));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(wait)))
        qCDebug(lcFrame) << "the wait for locks could not be shortened:" << q.lastError().text();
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
        applyLockWaitLimit(m_db);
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
        enableForeignKeys(m_query);
        applyLockWaitLimit(m_db);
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
    if (!q.exec()) {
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
        qCDebug(lcFrame) << "END failed:" << m_query.lastError().text();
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
    // 0 stands for "none", so a deadline never lands on it.
    g_lockWaitDeadline.store(ms < 0 ? 0 : qMax<qint64>(1, QDeadlineTimer(ms).deadline()));
    if (!t_connection || !t_connection->valid || !t_connection->db.isOpen())
        return;
    if (ms >= 0) {
        applyLockWaitLimit(t_connection->db);
        return;
    }
    QSqlQuery q(t_connection->db);
    q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(g_busyTimeoutMs.loadRelaxed()));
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
    if (q.exec())
        return true;
    if (context)
        qCDebug(category) << context << q.lastError().text();
    else
        qCDebug(category) << q.lastError().text();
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
