// The analytics pages paint their rules over every video frame of the page preview; reports
// the median time of one overlay paint of four rules (two lines, two perimeters, one of each
// selected) on the 375 x 300 video panel.
#include "BenchFigure.h"
#include "BenchPixels.h"
#include "RuleGeometry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

void benchDeviceLogTable();

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMap<int, AnalysisLine> lines;
    lines.insert(0, AnalysisLine::fromEnds(10, 10, 200, 120, true));
    lines.insert(2, AnalysisLine::fromEnds(40, 250, 330, 200, false));
    QMap<int, AnalysisPerimeter> perimeters;
    for (int rule : {1, 3}) {
        AnalysisPerimeter p;
        for (int k = 0; k < 8; ++k) {
            p.v[2 * k] = qint16(60 + 30 * k + rule);
            p.v[2 * k + 1] = qint16(k % 2 ? 80 : 160);
        }
        perimeters.insert(rule, p);
    }
    QImage frame(375, 300, QImage::Format_RGB32);
    frame.fill(Qt::darkGray);
    std::vector<double> us;
    for (int round = 0; round < 2000; ++round) {
        QPainter painter(&frame);
        QElapsedTimer timer;
        timer.start();
        RuleGeometry::paintRules(painter, lines, perimeters, 0x05, 0x01, -1);
        us.push_back(timer.nsecsElapsed() / 1000.0);
    }
    // The rules were drawn: the frame is no longer the plain grey it was filled with.
    const int drawn = BenchPixels::changedFrom(frame, Qt::darkGray);
    BenchFigure::require(drawn > 1000, "the rules drew %d pixels", drawn);
    std::sort(us.begin(), us.end());
    BenchFigure::print(QStringLiteral("rule overlay paint 4 rules"), us[us.size() / 2], "us",
                       BenchFigure::Kind::Other);
    benchDeviceLogTable();
    return 0;
}
