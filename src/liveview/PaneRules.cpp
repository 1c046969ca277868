/*
 * Pure calculations for a live pane: the functions work from their arguments alone and share no
 * state. They pick the stream to request, turn mouse drags into a zoomed view area, rescale
 * overlay shapes, and map a press on the zero channel's picture to a window and from there to a
 * command. Drags must have ordered corners, as normalised() returns them, before nextViewArea()
 * sees them.
 */
#include "PaneRules.h"

#include <cstdlib>

namespace PaneRules {

StreamRequest streamRequest(const StreamFacts &f)
{
    StreamRequest r;
    r.channel = f.channelNo;
    r.code = f.streamType == 0 ? 0 : (f.streamType == 1 ? 1 : 2);
    if (f.channelNo == 200 && f.zeroChannel) {
        r.code = 4;
        r.channel = 0;
    }
    // Only these devices have their stream bits consulted, and the substitute is not tested in
    // turn: streamBits 0x2 with code 0 gives code 1 and mode 8. Code 4 matches no case and gets
    // mode 8.
    if (f.deviceKind == 3 || (f.hybridBits & 0x0F) != 0) {
        if (f.channelNo < f.channelCount && f.hasStreamBits) {
            if (r.code == 0 && !(f.streamBits & 0x1))
                r.code = 1;
            else if (r.code == 1 && !(f.streamBits & 0x2))
                r.code = 0;
            else if (r.code == 2 && !(f.streamBits & 0x4))
                r.code = 1;
        }
        r.mode = r.code == 0 ? 7 : 8;
    } else {
        r.mode = 3;
    }
    return r;
}

quint32 colourChannelWord(int channelNo)
{
    // Channel 5 gives 0x20, channel 40 gives 0xFFFF0028. Negative numbers take the second form,
    // since shifting by them is undefined.
    if (channelNo >= 0 && channelNo < 32)
        return 1u << channelNo;
    return 0xFFFF0000u | (quint32(channelNo) & 0xFFFFu);
}

bool dragMoved(int startX, int startY, int x, int y)
{
    return std::abs(x - startX) > 3 || std::abs(y - startY) > 3;
}

Area normalised(const Area &d)
{
    Area a;
    a.x1 = qMin(d.x1, d.x2);
    a.x2 = qMax(d.x1, d.x2);
    a.y1 = qMin(d.y1, d.y2);
    a.y2 = qMax(d.y1, d.y2);
    return a;
}

bool nextViewArea(const Area &view, const Area &drag, int width, int height, Area *result)
{
    if (view.isReset()) {
        *result = drag;
        return true;
    }
    if (width <= 0 || height <= 0)
        return false;
    // With a view from x 100 to 452 on a 704 px screen, fx is 0.5; a drag from 200 to 299 gives
    // left 200, w 50 and x2 250.
    const float fx = float(view.x2 - view.x1) / float(width);
    const float fy = float(view.y2 - view.y1) / float(height);
    const int left = view.x1 + int(float(drag.x1) * fx);
    const int top = view.y1 + int(float(drag.y1) * fy);
    const int w = int(float(drag.x2 - drag.x1 + 1) * fx);
    const int h = int(float(drag.y2 - drag.y1 + 1) * fy);
    if (w < 10 || h < 10)
        return false;
    result->x1 = left;
    result->y1 = top;
    result->x2 = left + w;
    result->y2 = top + h;
    return true;
}

void scaleOverlay(QVector<AnalysisLine> &lines, QVector<AnalysisPerimeter> &regions,
                  QVector<AnalysisArea> &rects, int width, int height, int left, int top)
{
    const double w = width - 2 * left;
    const double h = height - 2 * top;
    auto sx = [w](qint16 x) { return qint16(int(double(x) * w / 704.0)); };
    auto sy = [h](qint16 y) { return qint16(int(double(y) * h / 576.0)); };
    for (AnalysisLine &l : lines) {
        for (int p = 0; p < 4; ++p) {
            l.v[2 * p] = sx(l.v[2 * p]);
            l.v[2 * p + 1] = sy(l.v[2 * p + 1]);
        }
        // In a draw area narrower than 704, scaling would truncate -1 to 0 and lose the marker.
        if (l.v[8] != -1) {
            l.v[8] = sx(l.v[8]);
            l.v[9] = sy(l.v[9]);
        }
    }
    for (AnalysisPerimeter &r : regions) {
        for (int p = 0; p < 8; ++p) {
            r.v[2 * p] = sx(r.v[2 * p]);
            r.v[2 * p + 1] = sy(r.v[2 * p + 1]);
        }
    }
    for (AnalysisArea &r : rects) {
        r.v[0] = sx(r.v[0]);
        r.v[1] = sy(r.v[1]);
        r.v[2] = sx(r.v[2]);
        r.v[3] = sy(r.v[3]);
    }
}

int zeroChannelWindowAt(int n, int paneWidth, int paneHeight, int x, int y)
{
    int k = 0;
    if (n == 4)
        k = 2;
    else if (n == 6 || n == 9)
        k = 3;
    else if (n == 8 || n == 16)
        k = 4;
    else
        return -1;
    const int cellW = paneWidth / k;
    const int cellH = paneHeight / k;
    if (cellW <= 0 || cellH <= 0 || x < 0 || y < 0)
        return -1;
    // The last pixels of a size that k does not divide belong to the last column or row.
    const int col = qMin(x / cellW, k - 1);
    const int row = qMin(y / cellH, k - 1);
    // One big window fills the top left (k - 1) x (k - 1) cells. The right column is numbered
    // downwards from 1, then the bottom row from the left: for n = 6 these are 1, 2 and then 3, 4,
    // 5.
    if (n == 6 || n == 8) {
        if (col < k - 1 && row < k - 1)
            return 0;
        if (row < k - 1)
            return col + row - k + 2;
        return col + k;
    }
    return col + k * row;
}

ZeroChannelStep zeroChannelStep(const QByteArray &reply, bool maximised, int paneWidth,
                                int paneHeight, int pressX, int pressY)
{
    ZeroChannelStep step;
    if (reply.size() < 6)
        return step;
    const int n = quint8(reply.at(4));
    const int s = quint8(reply.at(5));
    if (n == 1) {
        step.maximise = s == 1;
        return step;
    }
    if (s == 1) {
        if (maximised) {
            step.send = true;
            step.alone = 0;
            step.channel = 200;
        }
        step.maximise = true;
        return step;
    }
    const int i = zeroChannelWindowAt(n, paneWidth, paneHeight, pressX, pressY);
    // Window i has its channel in byte 8 + i, so all n bytes must be present. With n = 4 in a 400
    // x 400 pane, a press at (250, 50) hits window 1 and reads byte 9.
    if (i < 0 || i >= n || 8 + n > reply.size())
        return step;
    const quint8 ch = quint8(reply.at(8 + i));
    if (ch == 32)
        return step;
    step.send = true;
    step.alone = 1;
    step.channel = ch;
    step.maximise = maximised || (s != 0 && s != 1);
    return step;
}

} // namespace PaneRules
