#pragma once

#include <QList>
#include <QObject>

class KVDevice;

// The builder's result object: the edited virtual devices. Whoever takes it owns the list and
// every device still in it.
class KVVirtualDeviceList : public QObject
{
    Q_OBJECT
public:
    explicit KVVirtualDeviceList(const QList<KVDevice *> &devices) : devices(devices) {}

    QList<KVDevice *> devices;
};
