// The motion page paints its cell grid over every video frame of the page preview; reports the
// median time of one overlay paint of a 44 x 36 grid with every cell chosen on the 375 x 300
// video area.
#include "MotionOverlay.h"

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
    std::vector<double> us;
    for (int round = 0; round < 2000; ++round) {
        frame.fill(Qt::darkGray);
        QPainter painter(&frame);
        QElapsedTimer timer;
        timer.start();
        MotionOverlay::paintGrid(painter, 375, 300, 0, 0, 36, 44, mask);
        us.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(us.begin(), us.end());
    std::printf("motion overlay draw: %.1f us\n", us[us.size() / 2]);
    return 0;
}
