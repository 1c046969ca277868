/*
 * Holds one map's record and copies it field by field, since QObject itself cannot be copied.
 */
#include "KVEmap.h"

KVEmap::KVEmap(QObject *parent)
    : QObject(parent)
{
}

KVEmap::KVEmap(const QString &name, const QString &path, QObject *parent)
    : QObject(parent)
    , Name(name)
    , Path(path)
{
}

// The copy has no parent, so whoever makes it must delete it.
KVEmap::KVEmap(const KVEmap &other)
    : QObject(nullptr)
{
    *this = other;
}

KVEmap &KVEmap::operator=(const KVEmap &other)
{
    if (this == &other)
        return *this;
    ID = other.ID;
    Name = other.Name;
    Path = other.Path;
    ZoomRate = other.ZoomRate;
    CoordinateX = other.CoordinateX;
    CoordinateY = other.CoordinateY;
    Width = other.Width;
    Height = other.Height;
    return *this;
}
