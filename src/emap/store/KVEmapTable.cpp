#include "KVEmapTable.h"

#include "EmapStatements.h"
#include "KVEmap.h"

#include <QVariant>

namespace {
const char *const kMapColumns = "ID, Name, Path, ZoomRate, CoordinateX, CoordinateY, Width, Height";
}

KVEmap *KVEmapTable::insert(KVEmap *emap)
{
    if (!emap)
        return nullptr;
    QSqlQuery &q = query();
    if (!EmapStatements::run(q, QStringLiteral("INSERT INTO TEmap (Name, Path) VALUES (?, ?)"),
                             {emap->Name, emap->Path}, "map insert")) {
        delete emap;
        return nullptr;
    }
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

QList<KVEmap *> KVEmapTable::selectAll()
{
    if (!EmapStatements::run(query(),
                             QStringLiteral("SELECT %1 FROM TEmap").arg(QLatin1String(kMapColumns)),
                             {}, "map read"))
        return {};
    return readMaps();
}

QList<KVEmap *> KVEmapTable::selectLinkable(int emapId)
{
    const QString sql = QStringLiteral(
                            "SELECT %1 FROM TEmap WHERE ID <> ? AND ID NOT IN "
                            "(SELECT LinkMapID FROM TEmapObject WHERE EmapID = ? AND Type = 1 "
                            "AND LinkMapID IS NOT NULL)")
                            .arg(QLatin1String(kMapColumns));
    if (!EmapStatements::run(query(), sql, {emapId, emapId}, "linkable map read"))
        return {};
    return readMaps();
}

QList<KVEmap *> KVEmapTable::readMaps()
{
    QSqlQuery &q = query();
    QList<KVEmap *> maps;
    while (q.next()) {
        auto *m = new KVEmap;
        m->ID = q.value(0).toLongLong();
        m->Name = q.value(1).toString();
        m->Path = q.value(2).toString();
        m->ZoomRate = q.value(3).toDouble();
        m->CoordinateX = q.value(4).toDouble();
        m->CoordinateY = q.value(5).toDouble();
        m->Width = q.value(6).toDouble();
        m->Height = q.value(7).toDouble();
        maps.append(m);
    }
    return maps;
}
