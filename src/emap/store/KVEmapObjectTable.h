#pragma once

#include "SqlConnection.h"

#include <QList>

class KVEmapObject;

// Every statement on TEmapObject. Only types 0 (hot spot) and 1 (hot region) are ever written.
class KVEmapObjectTable : public SqlConnection
{
public:
    // True with the new ID stored in the record; false for another type or a failure (the
    // record stays the caller's either way).
    bool insert(KVEmapObject *object);
    bool update(const KVEmapObject *object);
    bool remove(const KVEmapObject *object);
    // New records without parent, owned by the caller; empty on failure.
    QList<KVEmapObject *> selectByEmap(qint64 emapId);
    QList<KVEmapObject *> selectHotSpots();
    // One entry per hot spot of the channel, so a map holding it twice is listed twice.
    QList<int> emapIdsOfChannel(int channelId);
    // One entry per row; a hot region gives 0.
    QList<int> channelIds();

private:
    QList<KVEmapObject *> readObjects();
};
