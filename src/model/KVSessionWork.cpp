#include "KVSessionWork.h"

#include "KVDevice.h"
#include "LanguageTable.h"

#include <QList>
#include <QMultiHash>

namespace {

// Keys are only compared: a device destroyed without its forgetDevice is never read.
QMultiHash<const KVDevice *, KVSessionWork *> &registry()
{
    static QMultiHash<const KVDevice *, KVSessionWork *> works;
    return works;
}

// The words a loss of the device's connection shows in its toast and status.
constexpr int kNotConnectedText = 439;

} // namespace

KVSessionWork::KVSessionWork(QObject *owner)
    : QObject(owner)
{
}

KVSessionWork::~KVSessionWork()
{
    finish();
}

bool KVSessionWork::begin(KVDevice *device, Ender ender)
{
    finish();
    if (!device)
        return false;
    if (device->status() != KVDevice::LoggedIn) {
        // Started on a session that is already gone: it ends now, as a drop would end it.
        if (ender)
            ender(device->Name + getText(kNotConnectedText));
        return false;
    }
    m_device = device;
    m_ender = std::move(ender);
    registry().insert(device, this);
    return true;
}

void KVSessionWork::finish()
{
    if (!m_device)
        return;
    registry().remove(m_device.data(), this);
    m_device = nullptr;
    m_ender = nullptr;
}

int KVSessionWork::endAll(KVDevice *device, const QString &reason)
{
    if (!device)
        return 0;
    // Taken out first: an ender may finish, start or destroy other operations of the device.
    QList<QPointer<KVSessionWork>> works;
    const auto range = registry().equal_range(device);
    for (auto it = range.first; it != range.second; ++it)
        works.append(it.value());
    int ended = 0;
    for (const QPointer<KVSessionWork> &work : std::as_const(works)) {
        // Another operation's end may have ended this one already (a synchronous group).
        if (!work || work->m_device != device)
            continue;
        Ender ender = std::move(work->m_ender);
        work->finish();
        ++ended;
        if (ender)
            ender(reason);
    }
    return ended;
}

void KVSessionWork::forgetDevice(const KVDevice *device)
{
    const QList<KVSessionWork *> works = registry().values(device);
    for (KVSessionWork *work : works) {
        work->m_device = nullptr;
        work->m_ender = nullptr;
    }
    registry().remove(device);
}
