#include "KVEmapObjectTable.h"

#include "EmapStatements.h"
#include "KVEmapObject.h"

#include <QVariant>

namespace {
const char *const kObjectColumns =
    "ID, CoordinateX, CoordinateY, Type, EmapID, ChannelID, LinkMapID, Name, ColorName";

bool writable(const KVEmapObject *object)
{
    return object
           && (object->Type == KVEmapObject::HotSpot || object->Type == KVEmapObject::HotRegion);
}

// The link column of the object's type and its value.
QString linkColumn(const KVEmapObject *object)
{
    return object->Type == KVEmapObject::HotSpot ? QStringLiteral("ChannelID")
                                                 : QStringLiteral("LinkMapID");
}

QVariant linkValue(const KVEmapObject *object)
{
    return object->Type == KVEmapObject::HotSpot ? object->ChannelID : object->LinkMapID;
}
} // namespace

bool KVEmapObjectTable::insert(KVEmapObject *object)
{
    if (!writable(object))
        return false;
    const QString sql = QStringLiteral("INSERT INTO TEmapObject (CoordinateX, CoordinateY, Type, "
                                       "EmapID, %1, Name, ColorName) VALUES (?, ?, ?, ?, ?, ?, ?)")
                            .arg(linkColumn(object));
    QSqlQuery &q = query();
    if (!EmapStatements::run(q, sql,
                             {object->CoordinateX, object->CoordinateY, int(object->Type),
                              object->EmapID, linkValue(object), object->Name, object->ColorName},
                             "map object insert"))
        return false;
    object->ID = q.lastInsertId().toLongLong();
    return true;
}

bool KVEmapObjectTable::update(const KVEmapObject *object)
{
    if (!writable(object))
        return false;
    const QString sql = QStringLiteral("UPDATE TEmapObject SET CoordinateX = ?, CoordinateY = ?, "
                                       "Type = ?, EmapID = ?, %1 = ?, Name = ?, ColorName = ? "
                                       "WHERE ID = ?")
                            .arg(linkColumn(object));
    return EmapStatements::run(query(), sql,
                               {object->CoordinateX, object->CoordinateY, int(object->Type),
                                object->EmapID, linkValue(object), object->Name,
                                object->ColorName, object->ID},
                               "map object update");
}

bool KVEmapObjectTable::remove(const KVEmapObject *object)
{
    return object
           && EmapStatements::run(query(), QStringLiteral("DELETE FROM TEmapObject WHERE ID = ?"),
                                  {object->ID}, "map object delete");
}

QList<KVEmapObject *> KVEmapObjectTable::selectByEmap(qint64 emapId)
{
    const QString sql = QStringLiteral("SELECT %1 FROM TEmapObject WHERE EmapID = ?")
                            .arg(QLatin1String(kObjectColumns));
    if (!EmapStatements::run(query(), sql, {emapId}, "map object read"))
        return {};
    return readObjects();
}

QList<KVEmapObject *> KVEmapObjectTable::selectHotSpots()
{
    const QString sql = QStringLiteral("SELECT %1 FROM TEmapObject WHERE ChannelID IS NOT NULL")
                            .arg(QLatin1String(kObjectColumns));
    if (!EmapStatements::run(query(), sql, {}, "hot spot read"))
        return {};
    return readObjects();
}

QList<QPair<int, int>> KVEmapObjectTable::hotSpotChannelMaps()
{
    QSqlQuery &q = query();
    const QString sql = QStringLiteral("SELECT ChannelID, EmapID FROM TEmapObject "
                                       "WHERE ChannelID IS NOT NULL AND Type = 0");
    if (!EmapStatements::run(q, sql, {}, "hot spot read"))
        return {};
    QList<QPair<int, int>> links;
    while (q.next())
        links.append({int(q.value(0).toLongLong()), int(q.value(1).toLongLong())});
    return links;
}

QList<int> KVEmapObjectTable::emapIdsOfChannel(int channelId)
{
    QSqlQuery &q = query();
    const QString sql = QStringLiteral("SELECT EmapID FROM TEmapObject WHERE ChannelID = ?");
    if (!EmapStatements::run(q, sql, {channelId}, "maps of a channel read"))
        return {};
    QList<int> ids;
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

QList<int> KVEmapObjectTable::channelIds()
{
    QSqlQuery &q = query();
    if (!EmapStatements::run(q, QStringLiteral("SELECT ChannelID FROM TEmapObject"), {},
                             "channel list read"))
        return {};
    QList<int> ids;
    while (q.next())
        ids.append(q.value(0).toInt()); // NULL reads as 0
    return ids;
}

QList<KVEmapObject *> KVEmapObjectTable::readObjects()
{
    QSqlQuery &q = query();
    QList<KVEmapObject *> objects;
    while (q.next()) {
        auto *o = new KVEmapObject;
        o->ID = q.value(0).toLongLong();
        o->CoordinateX = q.value(1).toDouble();
        o->CoordinateY = q.value(2).toDouble();
        o->Type = quint8(q.value(3).toUInt());
        o->EmapID = q.value(4).toLongLong();
        o->ChannelID = o->Type == KVEmapObject::HotSpot ? q.value(5).toLongLong() : 0;
        o->LinkMapID = o->Type == KVEmapObject::HotRegion ? q.value(6).toLongLong() : 0;
        o->Name = q.value(7).toString();
        o->ColorName = q.value(8).toString();
        objects.append(o);
    }
    return objects;
}
