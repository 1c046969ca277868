#pragma once

#include "SqlRead.h"

#include <QList>

class KVAlarmConfig;
class SqlConnection;

// TAlarmConfig on the caller's connection. SQL errors go to the debug output.
class KVAlarmConfigTable
{
public:
    // Sets the configuration's ID from the new row.
    static bool insert(SqlConnection &conn, KVAlarmConfig *config);
    // Writes the editable columns of the row of the config's strategy and kind.
    static bool update(SqlConnection &conn, const KVAlarmConfig *config);
    // One new configuration per row; the caller owns them.
    static SqlRead<QList<KVAlarmConfig *>> selectAll(SqlConnection &conn);
};
