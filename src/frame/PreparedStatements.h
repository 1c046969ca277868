#pragma once

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

class SqlConnection;

// Statements of one connection, each prepared the first time it is asked for: a batch that runs
// one statement per row parses its SQL once.
class PreparedStatements
{
public:
    explicit PreparedStatements(SqlConnection &conn) : m_conn(conn) {}
    // A copy would prepare on the connection of the object it was copied from.
    PreparedStatements(const PreparedStatements &) = delete;
    PreparedStatements &operator=(const PreparedStatements &) = delete;

    // The statement, prepared. A prepare that failed (another connection held the schema, the
    // file went) is not kept: the next call prepares again. `error`, when given, receives the
    // failure of this call's prepare, or no error.
    QSqlQuery &prepared(const QString &sql, QSqlError *error = nullptr);

private:
    SqlConnection &m_conn;
    QHash<QString, QSqlQuery> m_statements;
    QSqlQuery m_failed;
};
