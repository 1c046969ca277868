#pragma once

// The red time labels of the local playback ruler as they come out on screen: the ruler is
// rendered and its red words are found column by column, so a label counts where it is
// drawn, whatever the ruler believes about it.

#include "LocalTimeRuler_label.h"

#include <QImage>
#include <QList>

struct SeenRulerLabel
{
    int left = 0;
    int right = 0;
    // In the band above the ticks' labels (the centre or play time), else in the ticks'
    // labels' band (the time under the mouse).
    bool upper = true;
    int centre() const { return (left + right) / 2; }
};

inline QList<SeenRulerLabel> redLabelsOf(LocalTimeRuler_label &ruler)
{
    QImage image(ruler.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    ruler.render(&image);
    const int bottom = ruler.height() - 1;
    const auto isRed = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; };
    // Wider than any gap between the characters of "hh:mm:ss", narrower than two labels apart.
    const int kGapPx = 6;
    QList<SeenRulerLabel> out;
    for (const bool upper : {true, false}) {
        const int top = upper ? 0 : bottom - 18;
        const int last = upper ? bottom - 19 : bottom - 9;
        int runLeft = -1;
        int runRight = -1;
        for (int x = 0; x <= image.width(); ++x) {
            bool red = false;
            for (int y = top; x < image.width() && y <= last && !red; ++y)
                red = isRed(image.pixel(x, y));
            if (red && runLeft >= 0 && x - runRight > kGapPx) {
                out << SeenRulerLabel{runLeft, runRight, upper};
                runLeft = -1;
            }
            if (red) {
                runLeft = runLeft < 0 ? x : runLeft;
                runRight = x;
            }
        }
        if (runLeft >= 0)
            out << SeenRulerLabel{runLeft, runRight, upper};
    }
    return out;
}
