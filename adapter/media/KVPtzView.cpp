/*
 * Integrates pan, tilt and zoom speeds over elapsed time on demand, so no timer runs. Public calls
 * take the mutex, then let settle() bring the position up to now before they read it or change the
 * speeds. Presets copy the settled view out and back.
 */
#include "KVPtzView.h"

#include <cmath>

KVPtzView::KVPtzView()
{
    m_clock.start();
}

void KVPtzView::settle()
{
    const qint64 now = m_clock.elapsed();
    const double s = (now - m_sinceMs) / 1000.0;
    m_sinceMs = now;
    // The centre moves before the zoom changes, so it uses the old zoom: at zoom 4 the same speed
    // covers a quarter of the scene.
    m_centre.rx() = qBound(0.0, m_centre.x() + m_vx * s / m_zoom, 1.0);
    m_centre.ry() = qBound(0.0, m_centre.y() + m_vy * s / m_zoom, 1.0);
    m_zoom = qBound(1.0, m_zoom * std::pow(2.0, m_vz * s), 8.0);
}

void KVPtzView::press(int dx, int dy, int dz, int speed)
{
    QMutexLocker lock(&m_mutex);
    // Time already spent must count at the old speeds, before they change.
    settle();
    // Full speed crosses half the scene in a second.
    const double v = 0.5 * qBound(10, speed <= 0 ? 50 : speed, 100) / 100.0;
    m_vx = dx * v;
    m_vy = dy * v;
    m_vz = dz * 2.0 * v;
}

void KVPtzView::release()
{
    QMutexLocker lock(&m_mutex);
    settle();
    m_vx = m_vy = m_vz = 0;
}

void KVPtzView::setPreset(int index)
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index > 255)
        return;
    settle();
    m_presetCentre[index] = m_centre;
    m_presetZoom[index] = m_zoom;
}

void KVPtzView::clearPreset(int index)
{
    QMutexLocker lock(&m_mutex);
    if (index >= 0 && index <= 255)
        m_presetZoom[index] = 0;
}

bool KVPtzView::callPreset(int index)
{
    QMutexLocker lock(&m_mutex);
    // Stored zooms are at least 1, so 0 marks an empty slot.
    if (index < 0 || index > 255 || m_presetZoom[index] < 1.0)
        return false;
    settle();
    m_vx = m_vy = m_vz = 0;
    m_centre = m_presetCentre[index];
    m_zoom = m_presetZoom[index];
    return true;
}

void KVPtzView::current(QPointF* centre, double* zoom) const
{
    QMutexLocker lock(&m_mutex);
    const_cast<KVPtzView*>(this)->settle();
    *centre = m_centre;
    *zoom = m_zoom;
}
