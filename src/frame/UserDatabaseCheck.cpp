#include "UserDatabaseCheck.h"

#include "DatabaseLog.h"
#include "WholeFileWriter.h"

#include "KVFileDoor.h"
#include "RegularFile.h"
#include "SqlConnection.h"
#include "VexaLog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

namespace {

// SQLite's primary result codes, as QSqlError::nativeErrorCode() reports them.
enum SqliteCode {
    SqlitePerm = 3,
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoErr = 10,
    SqliteCorrupt = 11,
    SqliteCantOpen = 14,
    SqliteAuth = 23,
    SqliteNotADb = 26
};

constexpr int kAttemptMs = 1000;
// An attempt on a database another program holds: short, so that the operator is told of the
// wait well within the first second.
constexpr int kHeldAttemptMs = 250;

std::function<void(const char *)> &checkStepHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

void checkStep(const char *name)
{
    if (checkStepHook())
        checkStepHook()(name);
}

int codeOf(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

bool isBusy(const QSqlError &e)
{
    const int code = codeOf(e);
    return code == SqliteBusy || code == SqliteLocked;
}

bool isAccessProblem(const QSqlError &e)
{
    const int code = codeOf(e);
    return code == SqlitePerm || code == SqliteReadOnly || code == SqliteCantOpen
        || code == SqliteAuth || code == SqliteIoErr;
}

bool isDamage(const QSqlError &e)
{
    const int code = codeOf(e);
    return code == SqliteCorrupt || code == SqliteNotADb;
}

// A read of the database under check that failed: a lock is waited for (`busy`); anything
// else leaves the file alone, reported as unreadable. Only the quick check's own verdict makes
// a file "damaged": a read that failed is no finding about what the file holds.
void noteReadFailure(const QSqlQuery &q, DatabaseCheck *check, bool *busy)
{
    const QSqlError e = q.lastError();
    if (isBusy(e)) {
        *busy = true;
        return;
    }
    check->state = DatabaseState::Unreadable;
    check->detail = e.text();
}

// One connection under a name of its own, closed and unregistered with the object.
class ProbeConnection
{
public:
    ProbeConnection(const QString &path, bool readOnly, int busyMs)
        : m_name(QStringLiteral("vexa_check_") + QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // Never created here: a missing file is provisioning's business, not the check's.
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
                               .toString(QUrl::FullyEncoded)
                           + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
        m_open = db.open();
        if (!m_open)
            m_openError = db.lastError();
        else if (!readOnly)
            DatabaseLog::sayIfOpenedToRead(db, path);
    }
    ~ProbeConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    QSqlError openError() const { return m_openError; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
    QSqlError m_openError;
};

struct CatalogueEntry
{
    QString type;
    QString name;
    QString table;
    QString sql;
};

QList<CatalogueEntry> readCatalogue(QSqlQuery &q, bool *ok)
{
    QList<CatalogueEntry> entries;
    *ok = q.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                "WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    while (*ok && q.next())
        entries.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString()});
    return entries;
}

struct ColumnInfo
{
    QString name;
    QString type;
    bool notNull = false;
    QVariant defaultValue;
    bool primaryKey = false;
};

QList<ColumnInfo> columnsOf(QSqlQuery &q, const QString &table, bool *ok = nullptr)
{
    QList<ColumnInfo> columns;
    const bool done = q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(sqlQuoted(table)));
    if (ok)
        *ok = done;
    if (!done)
        return columns;
    while (q.next())
        columns.append({q.value(1).toString(), q.value(2).toString(), q.value(3).toInt() != 0,
                        q.value(4), q.value(5).toInt() != 0});
    return columns;
}

// The clause that makes `column` refer to another table, as the template declares it.
QString referenceClause(QSqlQuery &q, const QString &table, const QString &column)
{
    if (!q.exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(sqlQuoted(table))))
        return QString();
    while (q.next()) {
        if (q.value(3).toString() != column)
            continue;
        QString clause = QStringLiteral(" REFERENCES %1(%2)")
                             .arg(sqlQuoted(q.value(2).toString()),
                                  sqlQuoted(q.value(4).toString()));
        const QString onDelete = q.value(6).toString();
        if (!onDelete.isEmpty() && onDelete != QLatin1String("NO ACTION"))
            clause += QStringLiteral(" ON DELETE ") + onDelete;
        return clause;
    }
    return QString();
}

// The statement that adds a template column to an existing table, or empty when SQLite cannot
// add such a column (a key, or NOT NULL without a default).
QString addColumnStatement(QSqlQuery &templ, const QString &table, const ColumnInfo &c)
{
    if (c.primaryKey || (c.notNull && c.defaultValue.isNull()))
        return QString();
    QString def = sqlQuoted(c.name);
    if (!c.type.isEmpty())
        def += QLatin1Char(' ') + c.type;
    if (!c.defaultValue.isNull())
        def += QStringLiteral(" DEFAULT ") + c.defaultValue.toString();
    if (c.notNull)
        def += QStringLiteral(" NOT NULL");
    def += referenceClause(templ, table, c.name);
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(sqlQuoted(table), def);
}

bool contains(const QList<CatalogueEntry> &entries, const QString &type, const QString &name)
{
    for (const CatalogueEntry &e : entries) {
        if (e.type == type && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isCoreTable(const QString &name)
{
    for (const QString &core : coreTableNames()) {
        if (core.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Adds what the template has and the database lacks, inside one transaction. A busy lock is
// reported through `busy`, another failed read of the database as Unreadable, both before any
// change. Missing core tables stop it before any change unless `recreateCore`.
void repairFromTemplate(QSqlDatabase db, const QString &templatePath, DatabaseCheck *check,
                        bool *busy, bool recreateCore)
{
    *busy = false;
    ProbeConnection templ(templatePath, true, kAttemptMs);
    if (!templ.isOpen()) {
        qWarning() << "template database cannot be opened for the structure check:"
                   << templatePath << templ.openError().text();
        return;
    }
    QSqlQuery tq(templ.db());
    QSqlQuery q(db);
    bool ok = false;
    const QList<CatalogueEntry> wanted = readCatalogue(tq, &ok);
    if (!ok)
        return;
    checkStep("catalogue");
    const QList<CatalogueEntry> present = readCatalogue(q, &ok);
    if (!ok) {
        noteReadFailure(q, check, busy);
        return;
    }

    if (!recreateCore) {
        for (const CatalogueEntry &e : wanted) {
            if (e.type == QLatin1String("table") && isCoreTable(e.name)
                && !contains(present, e.type, e.name))
                check->missingCore << e.name;
        }
        if (!check->missingCore.isEmpty())
            return;
    }

    QStringList statements;
    QStringList labels;
    for (const CatalogueEntry &e : wanted) {
        if (e.type == QLatin1String("table")) {
            if (!contains(present, e.type, e.name)) {
                statements << e.sql;
                labels << QStringLiteral("table ") + e.name;
                continue;
            }
            QStringList have;
            checkStep("columns");
            const QList<ColumnInfo> columns = columnsOf(q, e.name, &ok);
            if (!ok) {
                // Taken for "no columns", it would have every column added a second time.
                noteReadFailure(q, check, busy);
                return;
            }
            for (const ColumnInfo &c : columns)
                have << c.name.toLower();
            for (const ColumnInfo &c : columnsOf(tq, e.name)) {
                if (have.contains(c.name.toLower()))
                    continue;
                const QString label = QStringLiteral("column %1.%2").arg(e.name, c.name);
                const QString add = addColumnStatement(tq, e.name, c);
                if (add.isEmpty()) {
                    check->unrepaired << label;
                    continue;
                }
                statements << add;
                labels << label;
            }
        } else if ((e.type == QLatin1String("index") || e.type == QLatin1String("trigger")
                    || e.type == QLatin1String("view"))
                   && !e.sql.isEmpty() && !contains(present, e.type, e.name)) {
            statements << e.sql;
            labels << e.type + QLatin1Char(' ') + e.name;
        }
    }
    if (statements.isEmpty())
        return;

    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *busy = isBusy(q.lastError());
        check->unrepaired << labels;
        check->detail = q.lastError().text();
        return;
    }
    QStringList done;
    for (int i = 0; i < statements.size(); ++i) {
        if (q.exec(statements.at(i))) {
            done << labels.at(i);
        } else {
            qWarning() << "database repair:" << labels.at(i) << "could not be added:"
                       << q.lastError().text();
            check->unrepaired << labels.at(i);
        }
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        *busy = isBusy(q.lastError());
        q.exec(QStringLiteral("ROLLBACK"));
        check->unrepaired << done;
        check->detail = q.lastError().text();
        return;
    }
    check->repaired = done;
}

DatabaseCheck accessProblem(const QString &detail)
{
    DatabaseCheck check;
    check.state = DatabaseState::Unreadable;
    check.detail = detail;
    return check;
}

} // namespace

const QStringList &coreTableNames()
{
    static const QStringList names = {
        QStringLiteral("TUser"),           QStringLiteral("TDevice"),
        QStringLiteral("TDeviceRight"),    QStringLiteral("TChannelRight"),
        QStringLiteral("TGroup"),          QStringLiteral("TGroupDevice"),
        QStringLiteral("TGroupChannel"),   QStringLiteral("TSystemLog"),
        QStringLiteral("TOperationLog"),   QStringLiteral("TAlarmLog"),
        QStringLiteral("TAlarmConfigStrategy"), QStringLiteral("TAlarmConfig"),
        QStringLiteral("TChannelAlarmStrategy"), QStringLiteral("TVirtualChannel"),
        QStringLiteral("TLocalRecordStrategy"), QStringLiteral("TLocalRecordStrategyTime"),
        QStringLiteral("TLocalRecordSchedule"), QStringLiteral("TLocalRecordFileInfo"),
        QStringLiteral("TEmap"),           QStringLiteral("TEmapObject")};
    return names;
}

DatabaseCheck checkUserDatabase(const QString &path, const QString &templatePath,
                                int busyLimitMs, const BusyNote &note, bool recreateCoreTables,
                                bool toRead)
{
    const QFileInfo fi(path);
    if (fi.isDir())
        return accessProblem(QStringLiteral("a folder is in the database's place"));
    // Checked by the permission bits as well as by the open, so that a file its owner locked
    // with chmod is left alone even by a process that could override it. A drive that takes no
    // writes makes no file writable: there only reading is asked.
    if (toRead && (!fi.permission(QFile::ReadOwner) || !fi.isReadable()))
        return accessProblem(QStringLiteral("the file is not readable"));
    if (!toRead
        && (!fi.permission(QFile::ReadOwner | QFile::WriteOwner) || !fi.isReadable()
            || !fi.isWritable()))
        return accessProblem(QStringLiteral("the file is not readable and writable"));

    QElapsedTimer waited;
    waited.start();
    int lastNote = -1;
    for (;;) {
        DatabaseCheck check;
        bool busy = false;
        {
            // Several attempts within the limit, so the operator sees the wait counted.
            ProbeConnection probe(path, toRead, qBound(50, busyLimitMs / 3, kHeldAttemptMs));
            if (!probe.isOpen()) {
                const QSqlError e = probe.openError();
                if (isBusy(e)) {
                    busy = true;
                } else if (isDamage(e)) {
                    check.state = DatabaseState::Corrupt;
                    check.detail = e.text();
                    return check;
                } else {
                    return accessProblem(e.text());
                }
            } else {
                QSqlQuery q(probe.db());
                checkStep("quick_check");
                if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
                    const QSqlError e = q.lastError();
                    if (isBusy(e)) {
                        busy = true;
                    } else if (isDamage(e)) {
                        check.state = DatabaseState::Corrupt;
                        check.detail = e.text();
                        return check;
                    } else if (isAccessProblem(e)) {
                        return accessProblem(e.text());
                    } else {
                        check.state = DatabaseState::Corrupt;
                        check.detail = e.text();
                        return check;
                    }
                } else {
                    QStringList findings;
                    while (q.next())
                        findings << q.value(0).toString();
                    if (findings != QStringList{QStringLiteral("ok")}) {
                        check.state = DatabaseState::Corrupt;
                        check.detail = findings.value(0);
                        return check;
                    }
                    // A file without a single table (one created empty by mistake) holds
                    // nothing to keep and nothing to repair against.
                    checkStep("tables");
                    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master "
                                               "WHERE type = 'table'"))) {
                        noteReadFailure(q, &check, &busy);
                        if (!busy)
                            return check;
                    } else if (!q.next() || q.value(0).toInt() == 0) {
                        check.state = DatabaseState::Corrupt;
                        check.detail = QStringLiteral("the file holds no tables");
                        return check;
                    } else if (!toRead) {
                        q.finish();
                        repairFromTemplate(probe.db(), templatePath, &check, &busy,
                                           recreateCoreTables);
                    }
                    if (!busy && check.state == DatabaseState::Unreadable)
                        return check;
                    if (!busy) {
                        if (!check.missingCore.isEmpty())
                            check.state = DatabaseState::MissingCoreTables;
                        else if (!check.unrepaired.isEmpty())
                            check.state = DatabaseState::Unrepairable;
                        else if (!check.repaired.isEmpty())
                            check.state = DatabaseState::Repaired;
                        return check;
                    }
                    check.unrepaired.clear();
                }
            }
        }
        if (!busy)
            return check;
        const qint64 elapsed = waited.elapsed();
        const int seconds = int(elapsed / 1000);
        // Noted before the limit is looked at: the operator learns of the wait even when a
        // slow first attempt used up all of it.
        if (note && seconds != lastNote) {
            lastNote = seconds;
            note(seconds);
        }
        // A termination signal (or the close) allows lock waits no further: the client ends
        // within its bound rather than after the whole limit.
        if (elapsed >= busyLimitMs || SqlConnection::lockWaitsOver()) {
            check.state = DatabaseState::Busy;
            check.detail = QStringLiteral("locked by another process for %1 s").arg(seconds);
            return check;
        }
    }
}

void setDatabaseCheckStepHook(std::function<void(const char *step)> hook)
{
    checkStepHook() = std::move(hook);
}

QString keepDatabaseCopy(const QString &path, const char *why)
{
    const QString kept = stampedName(path, why);
    // No connection is open: the check closed its own, so the file and its write-ahead log are
    // the whole database.
    for (const char *suffix : {"-wal", ""}) {
        const QString from = path + QLatin1String(suffix);
        QString error;
        if (QFileInfo::exists(from)
            && !WholeFileWriter::copyFile(from, kept + QLatin1String(suffix), &error)) {
            qCWarning(lcFrame) << "could not copy" << from << "to"
                               << kept + QLatin1String(suffix) << error;
            QFile::remove(kept + QLatin1String("-wal"));
            QFile::remove(kept);
            return QString();
        }
    }
    return kept;
}

QString setDamagedDatabaseAside(const QString &path)
{
    static const char *const companions[] = {"-journal", "-wal", "-shm"};
    const QString stamped = stampedName(path, ".damaged-");
    // One free name for the database and each companion: an earlier kept copy stays whole.
    QString kept = stamped;
    for (int n = 1;; ++n) {
        bool free = !QFileInfo(kept).exists() && !QFileInfo(kept).isSymLink();
        for (const char *suffix : companions)
            free = free && !QFileInfo(kept + QLatin1String(suffix)).exists()
                   && !QFileInfo(kept + QLatin1String(suffix)).isSymLink();
        if (free)
            break;
        kept = stamped + QLatin1Char('-') + QString::number(n);
    }
    int error = 0;
    // The companions first: a database renamed without its hot journal could be left corrupt,
    // and a journal left behind would be rolled into the next file of that name.
    for (const char *suffix : companions) {
        const QString companion = path + QLatin1String(suffix);
        if ((QFileInfo::exists(companion) || QFileInfo(companion).isSymLink())
            && !KVFileDoor::setAside(companion, kept + QLatin1String(suffix), &error))
            qWarning() << "could not move aside" << companion << KVFileDoor::reasonText(error);
    }
    if (!KVFileDoor::setAside(path, kept, &error)) {
        qWarning() << "damaged database could not be moved aside:" << path
                   << KVFileDoor::reasonText(error);
        return QString();
    }
    return kept;
}
