#pragma once

#include <QString>

class SqlConnection;

// Creates on the connection's database every index of the template database that it lacks, so
// an installation updated from an older version gets the indexes later versions rely on. Indexes
// of tables the database does not have are skipped. Returns the number of indexes created, or
// -1 when the template cannot be read.
int addMissingTemplateIndexes(const QString &templatePath, SqlConnection &conn);
