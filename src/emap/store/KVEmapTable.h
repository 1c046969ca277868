#pragma once

#include "SqlConnection.h"

#include <QList>

class KVEmap;

// Every statement on TEmap. Values are always bound; lists come back in the database's order.
class KVEmapTable : public SqlConnection
{
public:
    // Stores Name and Path and the new ID in the record and returns it. On failure the record
    // is deleted and null is returned: the caller must not touch it again.
    KVEmap *insert(KVEmap *emap);
    bool update(const KVEmap *emap);
    // The map's objects go with the row (foreign keys).
    bool remove(const KVEmap *emap);
    // New records without parent, owned by the caller.
    SqlRead<QList<KVEmap *>> selectAll();
    // The maps a new hot region on map emapId may still lead to: every other map that no hot
    // region of emapId leads to yet.
    SqlRead<QList<KVEmap *>> selectLinkable(int emapId);

private:
    SqlRead<QList<KVEmap *>> readMaps(const QString &sql, const QVariantList &values,
                                      const char *what);
};
