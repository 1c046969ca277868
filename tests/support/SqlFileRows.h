#pragma once

// Statements run on a database file through a connection of the test's own, beside whatever
// connections the code under test holds: for fixtures that fill, damage or read a database
// file directly.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

// Every row of every statement, its columns joined by '|' (NULL as "NULL"); a statement that
// fails gives "error: <text>" in its place, a file that does not open "error: open failed".
inline QStringList sqlRows(const QString &path, const QStringList &statements)
{
    static int n = 0;
    const QString name = QStringLiteral("sql-file-rows-%1").arg(++n);
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            rows.append(QStringLiteral("error: open failed"));
        } else {
            QSqlQuery q(db);
            for (const QString &s : statements) {
                if (!q.exec(s)) {
                    rows.append(QStringLiteral("error: ") + q.lastError().text());
                    continue;
                }
                while (q.next()) {
                    QStringList columns;
                    for (int i = 0; i < q.record().count(); ++i)
                        columns.append(q.value(i).isNull() ? QStringLiteral("NULL")
                                                           : q.value(i).toString());
                    rows.append(columns.join(QLatin1Char('|')));
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The first row of one statement (empty when it has none).
inline QString sqlValue(const QString &path, const QString &statement)
{
    return sqlRows(path, {statement}).value(0);
}
