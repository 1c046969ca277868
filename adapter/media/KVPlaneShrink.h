#pragma once

#include <QSize>

#include <cstdint>
#include <vector>

// Shrinks one 8-bit picture plane (a Y, U or V plane) for a grid cell: 2 x 2 box averages
// while the plane is still at least twice the size wanted, then a two-tap filter each way.
// It stands in for libswscale's shrink, whose horizontal pass gathers every sample through a
// filter padded to four taps: after decoding that was the largest cost of a painted frame.
class KVPlaneShrink
{
public:
    // For planes of `from` shrunk to `to`: no wider, no taller, both at least 1 x 1.
    void prepare(const QSize& from, const QSize& to);
    QSize from() const { return m_from; }
    QSize to() const { return m_to; }
    void run(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride);

private:
    // Up to eight output samples of a row computed from one 16-byte window of the source row.
    struct Span
    {
        int source = 0;          // the window's first byte
        int output = 0;          // the first output sample
        int count = 0;
        uint8_t pick[16] = {};   // per output, its left and right sample in the window
        int8_t weight[16] = {};  // and their weights, of 64
    };
    // One 2 x 2 (or 2 x 1, 1 x 2) box pass from `src` into `out` of size `to`.
    static void halve(const uint8_t* src, int stride, const QSize& to, bool inX, bool inY,
                      uint8_t* out);
    // Row r0 and the one below it, the lower weighing `weight` of 64.
    static void blendRows(const uint8_t* r0, const uint8_t* r1, int weight, int width,
                          uint8_t* out);
    void filterRow(const uint8_t* line, uint8_t* out) const;
    // The same with SSSE3, for x86 processors that have it.
    void filterRowVector(const uint8_t* line, uint8_t* out) const;

    QSize m_from;
    QSize m_to;
    // A box pass: whether it halves across, down, and the plane it leaves.
    struct Pass
    {
        bool inX = false;
        bool inY = false;
        QSize size;
    };
    std::vector<Pass> m_passes;
    QSize m_reduced;                     // the plane after them
    std::vector<uint8_t> m_halved[2];
    std::vector<int> m_row;              // per output row, the upper source row
    std::vector<uint8_t> m_rowWeight;    // and the lower one's weight, of 64
    std::vector<int> m_col;
    std::vector<uint8_t> m_colWeight;
    std::vector<Span> m_spans;
    std::vector<uint8_t> m_line;         // a source row blended, with room for a window read
};
