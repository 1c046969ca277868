#pragma once

#include "SqlConnection.h"

#include <QList>
#include <QPair>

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
    // New records without parent, owned by the caller.
    SqlRead<QList<KVEmapObject *>> selectByEmap(qint64 emapId);
    SqlRead<QList<KVEmapObject *>> selectHotSpots();
    // (ChannelID, EmapID) of every hot spot (type 0 with a channel), in the order of
    // selectHotSpots: what the maps model indexes, without making object records.
    SqlRead<QList<QPair<int, int>>> hotSpotChannelMaps();
    // One entry per hot spot of the channel, so a map holding it twice is listed twice.
    SqlRead<QList<int>> emapIdsOfChannel(int channelId);
    // One entry per row; a hot region gives 0.
    SqlRead<QList<int>> channelIds();

private:
    SqlRead<QList<KVEmapObject *>> readObjects(const QString &sql, const QVariantList &values,
                                               const char *what);
    SqlRead<QList<int>> readIds(const QString &sql, const QVariantList &values,
                                const char *what);
};
