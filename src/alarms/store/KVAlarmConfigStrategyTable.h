#pragma once

#include "SqlRead.h"

#include <QList>

class KVAlarmConfigStrategy;
class SqlConnection;

// TAlarmConfigStrategy on the caller's connection. SQL errors go to the debug output.
class KVAlarmConfigStrategyTable
{
public:
    // Sets the strategy's ID from the new row.
    static bool insert(SqlConnection &conn, KVAlarmConfigStrategy *strategy);
    static bool remove(SqlConnection &conn, const KVAlarmConfigStrategy *strategy);
    // One new strategy per row; the caller owns them.
    static SqlRead<QList<KVAlarmConfigStrategy *>> selectAll(SqlConnection &conn);
};
