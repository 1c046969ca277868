/*
 * Builds rule lines and hands analytics shapes between threads as copies, under one mutex for
 * lines with perimeters and another for areas. A setter replaces its whole set, so peaData()
 * returns lines and perimeters of the same update, while the areas may stem from a different one.
 */
#include "KVInAnalysis.h"

#include <QMutexLocker>

AnalysisLine AnalysisLine::fromEnds(int x1, int y1, int x2, int y2, bool twoWay)
{
    AnalysisLine l;
    const int mx = int((x1 + x2) * 0.5);
    const int my = int((y1 + y2) * 0.5);
    // A point three eighths along the line; its offset from the mid point, turned by 90 degrees,
    // gives the ticks. For (0, 0) to (80, 40) the mid point is (40, 20) and this point (30, 15),
    // so the ticks end at (45, 10) and (35, 30).
    const int px = int(x1 * 0.625 + x2 * 0.375);
    const int py = int(y1 * 0.625 + y2 * 0.375);
    const int values[10] = {x1, y1, x2, y2, mx, my, mx + my - py, my + px - mx,
                            twoWay ? mx + py - my : -1, twoWay ? mx + my - px : -1};
    for (int i = 0; i < 10; ++i)
        l.v[i] = qint16(values[i]);
    return l;
}

KVInAnalysis::KVInAnalysis(QObject *parent)
    : QObject(parent)
{
}

void KVInAnalysis::setPeaData(const QVector<AnalysisLine> &lines,
                              const QVector<AnalysisPerimeter> &perimeters)
{
    QMutexLocker lock(&m_peaMutex);
    m_lines = lines;
    m_perimeters = perimeters;
}

void KVInAnalysis::setOscData(const QVector<AnalysisArea> &areas)
{
    QMutexLocker lock(&m_oscMutex);
    m_areas = areas;
}

void KVInAnalysis::peaData(QVector<AnalysisLine> &lines,
                           QVector<AnalysisPerimeter> &perimeters) const
{
    // Emptied outside the lock: dropping the caller's old copies may free memory.
    lines.clear();
    perimeters.clear();
    QMutexLocker lock(&m_peaMutex);
    lines = m_lines;
    perimeters = m_perimeters;
}

void KVInAnalysis::oscData(QVector<AnalysisArea> &areas) const
{
    areas.clear();
    QMutexLocker lock(&m_oscMutex);
    areas = m_areas;
}

bool KVInAnalysis::hasPeaData() const
{
    QMutexLocker lock(&m_peaMutex);
    return !m_lines.isEmpty() || !m_perimeters.isEmpty();
}

bool KVInAnalysis::hasOscData() const
{
    QMutexLocker lock(&m_oscMutex);
    return !m_areas.isEmpty();
}
