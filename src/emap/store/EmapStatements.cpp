#include "EmapStatements.h"

#include "EmapLog.h"

#include <QSqlError>
#include <QSqlQuery>

bool EmapStatements::run(QSqlQuery &q, const QString &sql, const QVariantList &values,
                         const char *what)
{
    if (!q.prepare(sql)) {
        qCWarning(lcEmap) << what << "failed:" << q.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qCWarning(lcEmap) << what << "failed:" << q.lastError().text();
        return false;
    }
    return true;
}
