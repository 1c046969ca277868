#pragma once

#include <QList>
#include <QString>

class KVDevice;

// The device list file: a "tree" root with one empty "NO" element per device carrying its name,
// address, media port, user name and password. The passwords are needed to log in again after
// an import, so the file is written readable by its owner only.
class KVDeviceListFile
{
public:
    // False when the file cannot be written.
    static bool write(const QString &path, const QList<KVDevice *> &devices);
    // New devices (caller owns them) for every child of the root that names an "IP"; false
    // (and no device) when the file cannot be read or is no XML.
    static bool read(const QString &path, QList<KVDevice *> *devices);
};
