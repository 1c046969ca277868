#include "KVInAnalysis.h"

#include <QMutexLocker>

KVInAnalysis::KVInAnalysis(QObject *parent)
    : QObject(parent)
{
}

void KVInAnalysis::setPeaData(const QVector<KVPeaLine> &lines, const QVector<KVPeaRegion> &regions)
{
    QMutexLocker lock(&m_peaMutex);
    m_lines = lines;
    m_regions = regions;
}

void KVInAnalysis::setOscData(const QVector<KVOscRect> &rects)
{
    QMutexLocker lock(&m_oscMutex);
    m_rects = rects;
}

void KVInAnalysis::peaData(QVector<KVPeaLine> &lines, QVector<KVPeaRegion> &regions) const
{
    QMutexLocker lock(&m_peaMutex);
    lines = m_lines;
    regions = m_regions;
}

void KVInAnalysis::oscData(QVector<KVOscRect> &rects) const
{
    QMutexLocker lock(&m_oscMutex);
    rects = m_rects;
}

bool KVInAnalysis::hasPeaData() const
{
    QMutexLocker lock(&m_peaMutex);
    return !m_lines.isEmpty() || !m_regions.isEmpty();
}

bool KVInAnalysis::hasOscData() const
{
    QMutexLocker lock(&m_oscMutex);
    return !m_rects.isEmpty();
}
