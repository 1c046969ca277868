#pragma once

#include <QMutex>
#include <QObject>
#include <QVector>

// Analytics shapes are kept in the device's 704 x 576 grid; -1 marks an unset point.

// A line-crossing rule: x1, y1, x2, y2, the mid point, the direction tick's end and the
// opposite tick's end of a two-way rule ((-1, -1) for a one-way rule).
struct AnalysisLine
{
    qint16 v[10];

    // The rule line with its mid point and ticks, the sums taken in double precision and
    // truncated toward zero (the configuration pages' form; the session keeps its own).
    static AnalysisLine fromEnds(int x1, int y1, int x2, int y2, bool twoWay);
};

// A perimeter rule: eight points (x, y), closed from the eighth back to the first.
struct AnalysisPerimeter
{
    qint16 v[16];
};

// An object-status-change area: two opposite corners x1, y1, x2, y2.
struct AnalysisArea
{
    qint16 v[4];
};

static_assert(sizeof(AnalysisLine) == 20, "line entries are 20 bytes");
static_assert(sizeof(AnalysisPerimeter) == 32, "perimeter entries are 32 bytes");
static_assert(sizeof(AnalysisArea) == 8, "area entries are 8 bytes");

// The analytics overlay shapes of one channel. The live view's draw callback reads them while
// the session replaces them, so every access takes the lock of its kind and hands out copies.
class KVInAnalysis : public QObject
{
    Q_OBJECT
public:
    explicit KVInAnalysis(QObject *parent = nullptr);

    void setPeaData(const QVector<AnalysisLine> &lines,
                    const QVector<AnalysisPerimeter> &perimeters);
    void setOscData(const QVector<AnalysisArea> &areas);
    void peaData(QVector<AnalysisLine> &lines, QVector<AnalysisPerimeter> &perimeters) const;
    void oscData(QVector<AnalysisArea> &areas) const;
    bool hasPeaData() const;
    bool hasOscData() const;

private:
    mutable QMutex m_peaMutex;
    QVector<AnalysisLine> m_lines;
    QVector<AnalysisPerimeter> m_perimeters;
    mutable QMutex m_oscMutex;
    QVector<AnalysisArea> m_areas;
};
