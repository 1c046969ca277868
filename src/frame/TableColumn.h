#pragma once

#include <QLoggingCategory>
#include <QString>

class SqlConnection;

// What ensureColumn found or did.
enum class ColumnCheck { Present, Added, Failed };

// Adds a column to a table of a database made before the column existed: probes for it and, when
// the probe fails, runs "ALTER TABLE table ADD COLUMN column declaration". A failed ALTER goes to
// the debug log of `category`, after `context` when one is given. `table`, `column` and
// `declaration` are program constants. The caller decides whether to remember the result and
// what a failure means.
ColumnCheck ensureColumn(SqlConnection &conn, const QString &table, const QString &column,
                         const QString &declaration, const QLoggingCategory &(*category)(),
                         const char *context = nullptr);
