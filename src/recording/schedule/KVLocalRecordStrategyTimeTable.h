#pragma once

#include "SqlRead.h"

#include <QList>

class KVLocalRecordStrategyTime;

// TLocalRecordStrategyTime on the calling thread's connection. The masks are stored as the
// integers of their half-hour bits.
class KVLocalRecordStrategyTimeTable
{
public:
    // The row with its new ID, or null (the row then stays its owner's).
    static KVLocalRecordStrategyTime *insert(KVLocalRecordStrategyTime *row);
    static bool removeOfStrategy(qint64 strategyId);
    static SqlRead<QList<KVLocalRecordStrategyTime *>> loadAll();
};
