/*
 * Brings a database's indexes up to those of a template by replaying the template's own CREATE
 * INDEX statements. The statements are first collected into a list over a temporary connection
 * that is closed again, then run one by one on the caller's connection. A template that cannot be
 * opened or queried ends the work before the caller's database is touched.
 */
#include "TemplateIndexes.h"

#include "VexaLog.h"

#include "SqlConnection.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace {

// The template's CREATE INDEX statements, read through a private read-only connection.
QStringList templateIndexStatements(const QString &templatePath, bool *ok)
{
    QStringList statements;
    const QString name = QStringLiteral("template-indexes-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(templatePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        *ok = db.open();
        if (*ok) {
            // Indexes SQLite makes itself for UNIQUE and PRIMARY KEY constraints have a NULL sql
            // and come with their table, so the query leaves them out.
            QSqlQuery q(db);
            *ok = q.exec(QStringLiteral("SELECT sql FROM sqlite_master"
                                        " WHERE type = 'index' AND sql IS NOT NULL"));
            while (*ok && q.next())
                statements << q.value(0).toString();
        }
        db.close();
    }
    // Must come after the block above: the connection may be removed only once `db` and `q` are
    // destroyed.
    QSqlDatabase::removeDatabase(name);
    return statements;
}

} // namespace

int addMissingTemplateIndexes(const QString &templatePath, SqlConnection &conn)
{
    bool ok = false;
    const QStringList statements = templateIndexStatements(templatePath, &ok);
    if (!ok) {
        qCWarning(lcFrame) << "cannot read the indexes of the template" << templatePath;
        return -1;
    }
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(?!IF\\s+NOT\\s+EXISTS)"),
        QRegularExpression::CaseInsensitiveOption);
    int created = 0;
    for (QString sql : statements) {
        const QRegularExpressionMatch m = create.match(sql);
        if (!m.hasMatch())
            continue;
        // "CREATE UNIQUE INDEX a ON t(x)" becomes "CREATE UNIQUE INDEX IF NOT EXISTS a ON t(x)".
        // SQLite compares the name alone, so an index of the same name on other columns stays as
        // it is.
        sql.replace(m.capturedStart(), m.capturedLength(),
                    QStringLiteral("CREATE %1INDEX IF NOT EXISTS ").arg(m.captured(1)));
        QSqlQuery count(conn.database());
        count.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'"));
        const int before = count.next() ? count.value(0).toInt() : 0;
        QSqlQuery q(conn.database());
        if (!q.exec(sql)) {
            // A table this database does not have: nothing to index.
            qCDebug(lcFrame) << "template index skipped:" << q.lastError().text();
            continue;
        }
        // The statement also succeeds when the index was already there, so only a higher count,
        // say 13 after 12, shows that one was created.
        count.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'"));
        if (count.next() && count.value(0).toInt() > before)
            ++created;
    }
    return created;
}
