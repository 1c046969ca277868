/*
 * Computes pictures purely from time, so the same index and rate give the same frame. draw() turns
 * a frame index into seconds and paints one scene or four tiles through drawScene(). movingBlock()
 * repeats the block's path as fractions, while sceneSeconds() and firstSecond() map a device clock
 * to a place in the loop.
 */
#include "KVSceneGenerator.h"
#include "KVMediaLoop.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QtGlobal>

#include <cmath>
#include <cstdint>

namespace {

// A triangle wave keeps the block bouncing between the edges.
double bounce(double v)
{
    // Period 2: 0.7 stays 0.7 and 1.3 comes back as 0.7. Expects v of 0 or more.
    v = std::fmod(v, 2.0);
    return v < 1.0 ? v : 2.0 - v;
}

// One scene in the rectangle (x0, y0, w, h) of the frame, at time t seconds.
void drawScene(AVFrame* f, int x0, int y0, int w, int h, double t, int tint)
{
    // Clearing the lowest bit keeps sizes and positions even, so the block's edges fall on whole
    // chroma samples, which cover 2 by 2 pixels.
    const int boxW = qMax(8, w / 6) & ~1;
    const int boxH = qMax(8, h / 5) & ~1;
    const int bx = int(bounce(t * 0.45) * (w - boxW)) & ~1;
    const int by = int(bounce(t * 0.31 + 0.3) * (h - boxH)) & ~1;
    const int sweep = int(std::fmod(t, 1.0) * w);
    const int drift = int(t * 40.0);

    for (int y = 0; y < h; ++y) {
        uint8_t* row = f->data[0] + (y0 + y) * f->linesize[0] + x0;
        const bool inBoxRows = y >= by && y < by + boxH;
        for (int x = 0; x < w; ++x) {
            // The gradient spans 40 to 167, darker than the bar (200) and the block (230).
            int v = 40 + ((x + y + drift) & 127);
            if (inBoxRows && x >= bx && x < bx + boxW)
                v = 230;
            else if (y < h / 16 && x < sweep)
                v = 200;
            row[x] = uint8_t(v);
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* u = f->data[1] + (y0 / 2 + y) * f->linesize[1] + x0 / 2;
        uint8_t* v = f->data[2] + (y0 / 2 + y) * f->linesize[2] + x0 / 2;
        const bool inBoxRows = y * 2 >= by && y * 2 < by + boxH;
        for (int x = 0; x < w / 2; ++x) {
            const bool inBox = inBoxRows && x * 2 >= bx && x * 2 < bx + boxW;
            // The background chroma stays within 112 to 143, near neutral; tint shifts the pattern
            // between tiles.
            u[x] = uint8_t(inBox ? 90 : 128 + ((tint * 37 + x) & 31) - 16);
            v[x] = uint8_t(inBox ? 200 : 128 + ((tint * 53 + y) & 31) - 16);
        }
    }
}

} // namespace

// The factors must match drawScene(); the drawn block differs slightly through rounding to even
// pixels.
QRectF KVSceneGenerator::movingBlock(double t)
{
    const double w = 1.0 / 6;
    const double h = 1.0 / 5;
    return QRectF(bounce(t * 0.45) * (1 - w), bounce(t * 0.31 + 0.3) * (1 - h), w, h);
}

double KVSceneGenerator::sceneSeconds(qint64 deviceUs, int channel)
{
    const qint64 loopUs = qint64(KVMediaLoop::kLoopSeconds) * 1000000;
    const qint64 shifted = deviceUs + qint64(channel % KVMediaLoop::kLoopSeconds) * 3 * 1000000;
    // The second modulo brings negative times into the loop.
    return double((shifted % loopUs + loopUs) % loopUs) / 1e6;
}

int KVSceneGenerator::firstSecond(qint64 deviceUs, int channel)
{
    const int loop = KVMediaLoop::kLoopSeconds;
    // Rounds down: -1 us belongs to second -1, where plain division would give 0.
    const qint64 second = deviceUs >= 0 ? deviceUs / 1000000 : (deviceUs + 1) / 1000000 - 1;
    return int(((second + qint64(channel % loop) * 3) % loop + loop) % loop);
}

void KVSceneGenerator::draw(AVFrame* frame, int scene, int index, int fps)
{
    const double t = double(index) / fps;
    if (scene != 1) {
        drawScene(frame, 0, 0, frame->width, frame->height, t, 0);
        return;
    }
    const int w = (frame->width / 2) & ~1;
    const int h = (frame->height / 2) & ~1;
    // Each tile runs 0.7 s ahead of the one before, the last 2.1 s ahead of the first.
    for (int k = 0; k < 4; ++k)
        drawScene(frame, (k % 2) * w, (k / 2) * h, w, h, t + k * 0.7, k + 1);
}
