#pragma once

#include <QRectF>

struct AVFrame;

// Draws the synthetic scene of a simulated camera straight into a YUV 4:2:0 frame: a
// drifting gradient, a bouncing block and a sweeping bar, so that motion and every part of
// the picture change from frame to frame. The composite scene (a recorder's zero channel)
// tiles four such scenes at different phases.
class KVSceneGenerator
{
public:
    static void draw(AVFrame* frame, int scene, int index, int fps);

    // Where the bouncing block is at time t of the loop, as a fraction of the picture.
    static QRectF movingBlock(double t);
    // A camera's picture follows its device's clock: the moment of the loop a channel shows at
    // a device time, and the loop second a stream starting then begins with (the stream starts
    // on a key frame, so it runs behind by less than a second).
    static double sceneSeconds(qint64 deviceUs, int channel);
    static int firstSecond(qint64 deviceUs, int channel);
};
