#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QPointF>

// Where a simulated PTZ camera looks inside its scene: a pan/tilt centre and a zoom that
// move while a direction or zoom command is held, and presets that jump back to a stored
// view. Thread-safe; painters read it for every picture.
class KVPtzView
{
public:
    KVPtzView();

    // dx, dy in -1..1 (right and down positive), dz +1 zoom in, -1 out; speed 0-100.
    void press(int dx, int dy, int dz, int speed);
    void release();
    void setPreset(int index);
    void clearPreset(int index);
    bool callPreset(int index);
    void current(QPointF* centre, double* zoom) const;

private:
    void settle();               // folds the movement so far into the position

    mutable QMutex m_mutex;
    QElapsedTimer m_clock;
    QPointF m_centre{0.5, 0.5};
    double m_zoom = 1.0;
    double m_vx = 0, m_vy = 0, m_vz = 0;      // per second
    qint64 m_sinceMs = 0;
    QPointF m_presetCentre[256];
    double m_presetZoom[256] = {};
};
