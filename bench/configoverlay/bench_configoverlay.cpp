// The motion page paints its cell grid over every video frame of the page preview; reports the
// median time of one overlay paint of a 44 x 36 grid with every cell chosen on the 375 x 300
// video area: on a frame where the grid is as it was (every frame while nobody edits) and on a
// frame right after an edit, which paints the grid again.
#include "MotionGridLayer.h"
#include "BenchFigure.h"
#include "BenchPixels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    quint8 mask[200];
    std::memset(mask, 0xFF, sizeof mask);
    QImage frame(375, 300, QImage::Format_RGB32);
    MotionGridLayer layer;
    std::vector<double> steady;
    std::vector<double> edited;
    for (int round = 0; round < 4000; ++round) {
        const bool edit = round % 2 == 1;
        if (edit)
            mask[round % 198] ^= 0x10;
        frame.fill(Qt::darkGray);
        QPainter painter(&frame);
        QElapsedTimer timer;
        timer.start();
        layer.paint(painter, 375, 300, 0, 0, 36, 44, mask);
        (edit ? edited : steady).push_back(timer.nsecsElapsed() / 1000.0);
    }
    // Every cell is chosen in the last frame: the grid covers the frame.
    const int drawn = BenchPixels::changedFrom(frame, Qt::darkGray);
    BenchFigure::require(drawn > 1000, "the grid drew %d pixels", drawn);
    std::sort(steady.begin(), steady.end());
    std::sort(edited.begin(), edited.end());
    BenchFigure::print(QStringLiteral("motion overlay draw"),
                       steady[steady.size() / 2], "us", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("motion overlay draw after an edit"),
                       edited[edited.size() / 2], "us", BenchFigure::Kind::Other, 1);
    return 0;
}
