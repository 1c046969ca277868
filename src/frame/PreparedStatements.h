#pragma once

#include <QHash>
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

    QSqlQuery &prepared(const QString &sql);

private:
    SqlConnection &m_conn;
    QHash<QString, QSqlQuery> m_statements;
};
