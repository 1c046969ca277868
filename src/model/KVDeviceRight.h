#pragma once

#include <QObject>

// One TDeviceRight row: what a user may do with one registered device.
class KVDeviceRight : public QObject
{
    Q_OBJECT
public:
    explicit KVDeviceRight(QObject *parent = nullptr);
    // Copies the four fields; the copy has no Qt parent.
    KVDeviceRight(const KVDeviceRight &other);

    void grantAll(qint64 userId, qint64 deviceId);
    void denyAll(qint64 userId, qint64 deviceId);

    qint64 UserID = -1;
    qint64 DeviceID = -1;
    bool DeviceConfig = false;
    bool Dualtalk = false;
};
