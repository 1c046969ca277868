#pragma once

#include "KVInAnalysis.h"

#include <QByteArray>
#include <QVector>

#include <QtGlobal>

// The rules of the live pane that need no widget and no device: which stream a start asks for,
// the colour parameter's channel word, nested zoom, the analytics overlay's scaling and the
// zero channel's windows.
namespace PaneRules {

// ---- stream start
struct StreamFacts
{
    int streamType = 0;         // the pane's: 0 main, 1 sub, 2 mobile
    int channelNo = 0;
    bool zeroChannel = false;   // the channel's device has a zero channel
    int deviceKind = 0;         // of the stream device; -1 without one
    int hybridBits = 0;         // low four bits of byte 244
    int channelCount = 0;
    bool hasStreamBits = false; // the device keeps per-channel stream bits
    quint32 streamBits = 0;     // bit 0 main, 1 sub, 2 mobile
};
struct StreamRequest
{
    int channel = 0;
    int code = 0;               // 0 main, 1 sub, 2 mobile, 4 zero channel
    int mode = 3;
};
StreamRequest streamRequest(const StreamFacts &facts);

// ---- colour parameter 508: 1 << channel below 32, else 0xFFFF0000 | channel.
quint32 colourChannelWord(int channelNo);

// ---- zoom. Rectangles as x1, y1, x2, y2; the reset value (0, 0, -1, -1) means none.
struct Area
{
    int x1 = 0;
    int y1 = 0;
    int x2 = -1;
    int y2 = -1;
    bool isReset() const { return x1 == 0 && y1 == 0 && x2 == -1 && y2 == -1; }
    bool operator==(const Area &o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};
// Whether a drag from start to the point has left the 3-px square around the start.
bool dragMoved(int startX, int startY, int x, int y);
Area normalised(const Area &drag);
// The view area after a drag (normalised) on a screen of width x height: the drag itself on
// the first zoom, else the drag mapped into the current view in single precision with
// truncation. False when the result would be narrower or lower than 10 px.
bool nextViewArea(const Area &view, const Area &drag, int width, int height, Area *result);

// ---- analytics overlay: shapes of a 704 x 576 picture scaled in place to the draw area
// (width - 2 left) x (height - 2 top), without offset; a line's P4 with x = -1 stays.
void scaleOverlay(QVector<AnalysisLine> &lines, QVector<AnalysisPerimeter> &regions,
                  QVector<AnalysisArea> &rects, int width, int height, int left, int top);

// ---- zero channel
// The window under a press in a pane of that size, for a device of n windows; -1 for another
// window count or a pane too small for the grid.
int zeroChannelWindowAt(int windowCount, int paneWidth, int paneHeight, int x, int y);
struct ZeroChannelStep
{
    bool send = false;
    quint8 alone = 0;           // 1 one window alone, 0 back to every window
    quint8 channel = 0;         // 200 = back
    bool maximise = false;      // maximise or restore the cell
};
// What a reply of test 336 asks for. The reply is read within its length.
ZeroChannelStep zeroChannelStep(const QByteArray &reply, bool maximised, int paneWidth,
                                int paneHeight, int pressX, int pressY);

} // namespace PaneRules
