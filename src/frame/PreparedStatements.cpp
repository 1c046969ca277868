#include "PreparedStatements.h"

#include "VexaLog.h"
#include "SqlConnection.h"

#include <utility>

QSqlQuery &PreparedStatements::prepared(const QString &sql, QSqlError *error)
{
    if (error)
        *error = QSqlError();
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it.value();
    QSqlQuery q(m_conn.database());
    if (!q.prepare(sql)) {
        // Running it anyway would only say "Parameter count mismatch" and hide the real cause.
        qCDebug(lcFrame) << "statement not prepared:" << q.lastError().text();
        if (error)
            *error = q.lastError();
        m_failed = std::move(q);
        return m_failed;
    }
    return m_statements.insert(sql, std::move(q)).value();
}
