/*
 * Holds one user's rights on one device; a fresh object carries -1 for both IDs and no rights, and
 * grantAll() or denyAll() sets IDs and flags together.
 */
#include "KVDeviceRight.h"

KVDeviceRight::KVDeviceRight(QObject *parent)
    : QObject(parent)
{
}

KVDeviceRight::KVDeviceRight(const KVDeviceRight &other)
    : QObject(nullptr),
      UserID(other.UserID),
      DeviceID(other.DeviceID),
      DeviceConfig(other.DeviceConfig),
      Dualtalk(other.Dualtalk)
{
}

void KVDeviceRight::grantAll(qint64 userId, qint64 deviceId)
{
    UserID = userId;
    DeviceID = deviceId;
    DeviceConfig = Dualtalk = true;
}

void KVDeviceRight::denyAll(qint64 userId, qint64 deviceId)
{
    UserID = userId;
    DeviceID = deviceId;
    DeviceConfig = Dualtalk = false;
}
