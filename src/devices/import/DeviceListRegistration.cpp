#include "DeviceListRegistration.h"

#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "SqlConnection.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>

namespace {
// "A device with this address and port is already registered.", "the database did not store
// it."
constexpr int RefusedAddressTaken = 960;
constexpr int RefusedNotStored = 5553;
} // namespace

DeviceListRegistration::DeviceListRegistration(KVDevicesModel *model,
                                               const QList<KVDevice *> &devices, QObject *parent)
    : QObject(parent), m_model(model), m_devices(devices)
{
    // A zero timer: the next slice after everything already waiting in the loop.
    m_pass.setInterval(0);
    m_pass.setSingleShot(true);
    connect(&m_pass, &QTimer::timeout, this, &DeviceListRegistration::step);
}

DeviceListRegistration::~DeviceListRegistration()
{
    m_pass.stop();
    const QSet<KVDevice *> taken(m_taken.cbegin(), m_taken.cend());
    for (KVDevice *d : std::as_const(m_devices)) {
        if (!taken.contains(d))
            delete d;
    }
}

void DeviceListRegistration::start()
{
    if (!m_model || m_devices.isEmpty()) {
        finish();
        return;
    }
    m_pass.start();
}

void DeviceListRegistration::cancel()
{
    if (m_finished)
        return;
    m_pass.stop();
    finish();
}

void DeviceListRegistration::step()
{
    if (m_finished)
        return;
    const int count = std::min(m_sliceSize, int(m_devices.size()) - m_next);
    const QList<KVDevice *> slice = m_devices.mid(m_next, count);
    QElapsedTimer timer;
    timer.start();
    {
        // One commit for the slice instead of one per device; the database is free again
        // between slices, for the log writer and whoever else waits on it.
        SqlTransaction transaction;
        const qsizetype before = m_taken.size();
        m_model->addDevices(slice, &m_taken);
        const QList<KVDevice *> added = m_taken.mid(before);
        for (int i = 0; i < slice.size(); ++i) {
            if (!added.contains(slice.at(i)))
                m_refused.append({m_next + i, refusalOf(slice.at(i))});
        }
    }
    const qint64 ms = std::max<qint64>(1, timer.elapsed());
    m_next += count;
    // As many as fit the slice's time at the pace of this one, never more than twice as many.
    m_sliceSize = int(std::clamp<qint64>(count * SliceMs / ms, 1, qint64(count) * 2));
    emit progress(m_next, total());
    // A cancel from the progress window ends it here.
    if (m_finished)
        return;
    if (m_next >= m_devices.size())
        finish();
    else
        m_pass.start();
}

int DeviceListRegistration::refusalOf(const KVDevice *device) const
{
    // The model's duplicate check of a device of the list (its address and port), asked again
    // while the device is at hand: what it does not find, the database refused.
    if (m_model->isAddressTaken(-1, device->Address, device->Port))
        return RefusedAddressTaken;
    return RefusedNotStored;
}

void DeviceListRegistration::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}
