#pragma once

#include <QObject>
#include <QString>

// A hot spot (Type 0, a channel on a map) or a hot region (Type 1, a link to another map).
// A new record carries -1 in both link fields; one read back carries 0 in the field that does
// not apply to its type.
class KVEmapObject : public QObject
{
public:
    enum Kind : quint8 { HotSpot = 0, HotRegion = 1 };

    explicit KVEmapObject(QObject *parent = nullptr);
    KVEmapObject &operator=(const KVEmapObject &other);

    qint64 ID = 0;
    double CoordinateX = 0;
    double CoordinateY = 0;
    quint8 Type = HotSpot;
    qint64 EmapID = 0;
    qint64 ChannelID = -1;
    qint64 LinkMapID = -1;
    QString Name;
    QString ColorName = QStringLiteral("Black");
};
