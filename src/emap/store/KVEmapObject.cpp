/*
 * Copies a map object's fields one by one, as QObject has no assignment; the target keeps its own
 * parent and children.
 */
#include "KVEmapObject.h"

KVEmapObject::KVEmapObject(QObject *parent)
    : QObject(parent)
{
}

KVEmapObject &KVEmapObject::operator=(const KVEmapObject &other)
{
    if (this == &other)
        return *this;
    ID = other.ID;
    CoordinateX = other.CoordinateX;
    CoordinateY = other.CoordinateY;
    Type = other.Type;
    EmapID = other.EmapID;
    ChannelID = other.ChannelID;
    LinkMapID = other.LinkMapID;
    Name = other.Name;
    ColorName = other.ColorName;
    return *this;
}
