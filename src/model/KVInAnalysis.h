#pragma once

#include <QMutex>
#include <QObject>
#include <QVector>

// A line rule as drawn over the video: x1, y1, x2, y2, the midpoint, the arrow point and the
// second arrow point of a two-way line (-1, -1 for a one-way line).
struct KVPeaLine
{
    qint16 v[10];
};

// A region rule: four segments (x1, y1, x2, y2) as the device sent them.
struct KVPeaRegion
{
    qint16 v[16];
};

// An object-rule rectangle: four values as the device sent them.
struct KVOscRect
{
    qint16 v[4];
};

static_assert(sizeof(KVPeaLine) == 20, "line entries are 20 bytes");
static_assert(sizeof(KVPeaRegion) == 32, "region entries are 32 bytes");
static_assert(sizeof(KVOscRect) == 8, "rectangle entries are 8 bytes");

// The analytics overlay shapes of one channel. The live view's draw callback reads them while the
// session replaces them, so every access takes the lock of its kind and hands out copies.
class KVInAnalysis : public QObject
{
    Q_OBJECT
public:
    explicit KVInAnalysis(QObject *parent = nullptr);

    void setPeaData(const QVector<KVPeaLine> &lines, const QVector<KVPeaRegion> &regions);
    void setOscData(const QVector<KVOscRect> &rects);
    void peaData(QVector<KVPeaLine> &lines, QVector<KVPeaRegion> &regions) const;
    void oscData(QVector<KVOscRect> &rects) const;
    bool hasPeaData() const;
    bool hasOscData() const;

private:
    mutable QMutex m_peaMutex;
    QVector<KVPeaLine> m_lines;
    QVector<KVPeaRegion> m_regions;
    mutable QMutex m_oscMutex;
    QVector<KVOscRect> m_rects;
};
