#pragma once

#include "SqlRead.h"

#include <QList>

class KVLocalRecordStrategy;

// TLocalRecordStrategy on the calling thread's connection. Failures go to the debug output and
// are reported as false or a failed read; nothing opens a transaction here.
class KVLocalRecordStrategyTable
{
public:
    // Sets the strategy's ID from the new row.
    static bool insert(KVLocalRecordStrategy *strategy);
    static bool remove(qint64 id);
    static bool update(const KVLocalRecordStrategy *strategy);
    // Every row in the order the database returns them; the channel lists stay empty.
    static SqlRead<QList<KVLocalRecordStrategy *>> loadAll();
};
