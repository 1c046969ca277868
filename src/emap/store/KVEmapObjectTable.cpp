/*
 * Stores and reads the objects placed on maps, one row each in TEmapObject. The object's type
 * picks its link column, ChannelID for a hot spot and LinkMapID for a hot region, and a write
 * names only that one. Reads go through readObjects() for whole records or readIds() for one
 * column, and a failed read is returned as such instead of as an empty list.
 */
#include "KVEmapObjectTable.h"

#include "EmapLog.h"
#include "EmapStatements.h"
#include "KVEmapObject.h"

#include <QVariant>

namespace {
// readObjects() takes these by position, 0 for ID up to 8 for ColorName, so the two must change
// together.
const char *const kObjectColumns =
    "ID, CoordinateX, CoordinateY, Type, EmapID, ChannelID, LinkMapID, Name, ColorName";

// Keeps out null and unknown types, because the two helpers below treat everything that is not a
// hot spot as a hot region.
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
    // A column name cannot be bound as a value, so it is put into the text; it is one of two fixed
    // words. A hot region thus writes LinkMapID and does not mention ChannelID.
    const QString sql = QStringLiteral("INSERT INTO TEmapObject (CoordinateX, CoordinateY, Type, "
                                       "EmapID, %1, Name, ColorName) VALUES (?, ?, ?, ?, ?, ?, ?)")
                            .arg(linkColumn(object));
    QSqlQuery &q = query();
    if (!EmapStatements::run(q, sql,
                             {object->CoordinateX, object->CoordinateY, int(object->Type),
                              object->EmapID, linkValue(object), object->Name, object->ColorName},
                             "map object insert"))
        return false;
    // The caller's object learns its new row ID only after success; a failed insert leaves it
    // unchanged.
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
    // True means that the statement ran, even if no row had this ID.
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

// The objects in the list have no parent, so the caller has to delete them.
SqlRead<QList<KVEmapObject *>> KVEmapObjectTable::selectByEmap(qint64 emapId)
{
    return readObjects(QStringLiteral("SELECT %1 FROM TEmapObject WHERE EmapID = ?")
                           .arg(QLatin1String(kObjectColumns)),
                       {emapId}, "map object read");
}

SqlRead<QList<KVEmapObject *>> KVEmapObjectTable::selectHotSpots()
{
    return readObjects(QStringLiteral("SELECT %1 FROM TEmapObject WHERE ChannelID IS NOT NULL")
                           .arg(QLatin1String(kObjectColumns)),
                       {}, "hot spot read");
}

SqlRead<QList<QPair<int, int>>> KVEmapObjectTable::hotSpotChannelMaps()
{
    const QString sql = QStringLiteral("SELECT ChannelID, EmapID FROM TEmapObject "
                                       "WHERE ChannelID IS NOT NULL AND Type = 0");
    return EmapStatements::read(query(), sql, {}, "hot spot read", [](const QSqlQuery &row) {
        // Channel first, then map: channel 12 on maps 3 and 5 gives (12, 3) and (12, 5).
        return qMakePair(int(row.value(0).toLongLong()), int(row.value(1).toLongLong()));
    });
}

SqlRead<QList<int>> KVEmapObjectTable::emapIdsOfChannel(int channelId)
{
    // A channel placed twice on one map returns that map twice.
    return readIds(QStringLiteral("SELECT EmapID FROM TEmapObject WHERE ChannelID = ?"),
                   {channelId}, "maps of a channel read");
}

SqlRead<QList<int>> KVEmapObjectTable::channelIds()
{
    // NULL reads as 0.
    return readIds(QStringLiteral("SELECT ChannelID FROM TEmapObject"), {}, "channel list read");
}

SqlRead<QList<int>> KVEmapObjectTable::readIds(const QString &sql, const QVariantList &values,
                                               const char *what)
{
    // Only the first column of the statement is read.
    return EmapStatements::read(query(), sql, values, what,
                                [](const QSqlQuery &row) { return row.value(0).toInt(); });
}

SqlRead<QList<KVEmapObject *>> KVEmapObjectTable::readObjects(const QString &sql,
                                                              const QVariantList &values,
                                                              const char *what)
{
    return EmapStatements::read(
        query(), sql, values, what, [](const QSqlQuery &row) {
            auto *o = new KVEmapObject;
            o->ID = row.value(0).toLongLong();
            o->CoordinateX = row.value(1).toDouble();
            o->CoordinateY = row.value(2).toDouble();
            o->Type = quint8(row.value(3).toUInt());
            o->EmapID = row.value(4).toLongLong();
            // The link that does not apply becomes 0 whatever the column holds: a row of type 1
            // with LinkMapID 4 gives ChannelID 0 and LinkMapID 4.
            o->ChannelID = o->Type == KVEmapObject::HotSpot ? row.value(5).toLongLong() : 0;
            o->LinkMapID = o->Type == KVEmapObject::HotRegion ? row.value(6).toLongLong() : 0;
            o->Name = row.value(7).toString();
            o->ColorName = row.value(8).toString();
            return o;
        });
}
