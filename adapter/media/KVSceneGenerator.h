#pragma once

struct AVFrame;

// Draws the synthetic scene of a simulated camera straight into a YUV 4:2:0 frame: a
// drifting gradient, a bouncing block and a sweeping bar, so that motion and every part of
// the picture change from frame to frame. The composite scene (a recorder's zero channel)
// tiles four such scenes at different phases.
class KVSceneGenerator
{
public:
    static void draw(AVFrame* frame, int scene, int index, int fps);
};
