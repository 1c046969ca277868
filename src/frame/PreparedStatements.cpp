#include "PreparedStatements.h"

#include "VexaLog.h"
#include "SqlConnection.h"

#include <QSqlError>

QSqlQuery &PreparedStatements::prepared(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(m_conn.database());
        if (!q.prepare(sql))
            qCDebug(lcFrame) << "statement not prepared:" << q.lastError().text();
        it = m_statements.insert(sql, q);
    }
    return it.value();
}
