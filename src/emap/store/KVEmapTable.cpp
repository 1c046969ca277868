/*
 * Reads and writes map records in TEmap through the connection's query. Each method hands its SQL,
 * the values to bind and a short label to EmapStatements, which runs the statement and reports
 * success. Both selects share readMaps, which turns every row into a new KVEmap by column
 * position, so the column list and the row reader have to change together.
 */
#include "KVEmapTable.h"

#include "EmapLog.h"
#include "EmapStatements.h"
#include "KVEmap.h"

#include <QVariant>

namespace {
// readMaps takes these by position, 0 for ID to 7 for Height. A new column goes at the end, with a
// matching line there.
const char *const kMapColumns = "ID, Name, Path, ZoomRate, CoordinateX, CoordinateY, Width, Height";
}

KVEmap *KVEmapTable::insert(KVEmap *emap)
{
    if (!emap)
        return nullptr;
    QSqlQuery &q = query();
    // Only Name and Path are stored here; zoom, position and size reach the row through update.
    if (!EmapStatements::run(q, QStringLiteral("INSERT INTO TEmap (Name, Path) VALUES (?, ?)"),
                             {emap->Name, emap->Path}, "map insert")) {
        delete emap;
        return nullptr;
    }
    // Read before the shared query runs another statement, which would replace the ID.
    emap->ID = q.lastInsertId().toLongLong();
    return emap;
}

bool KVEmapTable::update(const KVEmap *emap)
{
    if (!emap)
        return false;
    return EmapStatements::run(query(),
                               QStringLiteral("UPDATE TEmap SET Name = ?, Path = ?, ZoomRate = ?, "
                                              "CoordinateX = ?, CoordinateY = ?, Width = ?, "
                                              "Height = ? WHERE ID = ?"),
                               {emap->Name, emap->Path, emap->ZoomRate, emap->CoordinateX,
                                emap->CoordinateY, emap->Width, emap->Height, emap->ID},
                               "map update");
}

bool KVEmapTable::remove(const KVEmap *emap)
{
    return emap
           && EmapStatements::run(query(), QStringLiteral("DELETE FROM TEmap WHERE ID = ?"),
                                  {emap->ID}, "map delete");
}

SqlRead<QList<KVEmap *>> KVEmapTable::selectAll()
{
    return readMaps(QStringLiteral("SELECT %1 FROM TEmap").arg(QLatin1String(kMapColumns)), {},
                    "map read");
}

SqlRead<QList<KVEmap *>> KVEmapTable::selectLinkable(int emapId)
{
    // The first emapId excludes the map itself, the second picks its regions. The NULL test
    // matters: in SQL, 3 NOT IN (2, NULL) is not true, so a single region without a link would
    // empty the whole list.
    const QString sql = QStringLiteral(
                            "SELECT %1 FROM TEmap WHERE ID <> ? AND ID NOT IN "
                            "(SELECT LinkMapID FROM TEmapObject WHERE EmapID = ? AND Type = 1 "
                            "AND LinkMapID IS NOT NULL)")
                            .arg(QLatin1String(kMapColumns));
    return readMaps(sql, {emapId, emapId}, "linkable map read");
}

SqlRead<QList<KVEmap *>> KVEmapTable::readMaps(const QString &sql, const QVariantList &values,
                                               const char *what)
{
    return EmapStatements::read(
        query(), sql, values, what, [](const QSqlQuery &row) {
            auto *m = new KVEmap;
            m->ID = row.value(0).toLongLong();
            m->Name = row.value(1).toString();
            m->Path = row.value(2).toString();
            m->ZoomRate = row.value(3).toDouble();
            m->CoordinateX = row.value(4).toDouble();
            m->CoordinateY = row.value(5).toDouble();
            m->Width = row.value(6).toDouble();
            m->Height = row.value(7).toDouble();
            return m;
        });
}
