/*
 * Shrinks an 8-bit plane in two stages: repeated halving by box averages until less than a factor
 * of two remains each way, then a two-tap blend of neighbouring rows and columns. The preparation
 * step works out the passes, buffers, positions and weights for a pair of sizes, and must come
 * before the run that uses them. Vector and plain loops use the same rounding, so they give the
 * same bytes. Running writes to buffers held in the object, so one object must not run on two
 * threads at once.
 */
#include "KVPlaneShrink.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_SHRINK_SSSE3 1
#endif

namespace {

// One SSE register's worth of bytes, so positions within a window run from 0 to 15.
const int kWindow = 16;

// Output sample `i` of `to` over `from` samples, centres aligned: the first source sample and
// the weight (of 64) of the one after it. The pair never reaches past the last sample.
void place(int i, int from, int to, int* first, uint8_t* weight)
{
    if (from < 2) {
        *first = 0;
        *weight = 0;
        return;
    }
    // ((i + 0.5) * from / to - 0.5) * 64, rounded, never before the first sample.
    const int64_t pos =
        std::max<int64_t>(0, ((2 * int64_t(i) + 1) * from * 64 / to - 64 + 1) / 2);
    int x = int(pos >> 6);
    int w = int(pos & 63);
    // The last sample has no right neighbour, so it is expressed as the right half of the previous
    // pair with full weight. Weights therefore run from 0 to 64 inclusive.
    if (x >= from - 1) {
        x = from - 2;
        w = 64;
    }
    *first = x;
    *weight = uint8_t(w);
}

#ifdef KV_SHRINK_SSSE3
bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

// Repeated calls with the same sizes return at once and keep the tables. Both target sides must be
// at least 1, since a zero side would keep the halving loop from ending.
void KVPlaneShrink::prepare(const QSize& from, const QSize& to)
{
    if (from == m_from && to == m_to)
        return;
    m_from = from;
    m_to = to;
    m_passes.clear();
    // The passes write into the two buffers by turns.
    size_t needed[2] = {0, 0};
    QSize reduced = from;
    // Each axis halves only while the result still covers the target. 1920 x 1080 to 400 x 300
    // goes to 960 x 540, then across only to 480 x 540, and stops. An odd last column or row is
    // dropped by the integer division.
    for (;;) {
        const bool inX = reduced.width() / 2 >= to.width();
        const bool inY = reduced.height() / 2 >= to.height();
        if (!inX && !inY)
            break;
        reduced = QSize(inX ? reduced.width() / 2 : reduced.width(),
                        inY ? reduced.height() / 2 : reduced.height());
        // Even passes write buffer 0 and odd ones buffer 1, matching run(), so a pass never
        // overwrites the plane it reads. Each buffer is sized for its largest pass.
        const size_t k = m_passes.size() % 2;
        needed[k] = std::max(needed[k], size_t(reduced.width()) * size_t(reduced.height()));
        m_passes.push_back({inX, inY, reduced});
    }
    m_reduced = reduced;
    for (int k = 0; k < 2; ++k)
        m_halved[k].assign(needed[k], 0);

    const int rw = reduced.width();
    m_row.resize(size_t(to.height()));
    m_rowWeight.resize(size_t(to.height()));
    for (int y = 0; y < to.height(); ++y)
        place(y, reduced.height(), to.height(), &m_row[size_t(y)], &m_rowWeight[size_t(y)]);
    m_col.resize(size_t(to.width()));
    m_colWeight.resize(size_t(to.width()));
    for (int x = 0; x < to.width(); ++x)
        place(x, rw, to.width(), &m_col[size_t(x)], &m_colWeight[size_t(x)]);
    // After the halvings the outputs are less than two samples apart: the pairs of eight
    // outputs nearly always fit in one window.
    m_spans.clear();
    // Groups outputs whose sample pairs share a window. Going from 12 samples to 8, the first
    // pairs start at 0, 1, 3 and 4, so pick begins 0, 1, 1, 2, 3, 4, 4, 5 and weight 48, 16, 16,
    // 48. The first output of a span always fits, so the loop always advances.
    for (int x = 0; x < to.width();) {
        Span s;
        s.source = m_col[size_t(x)];
        s.output = x;
        std::fill(std::begin(s.pick), std::end(s.pick), uint8_t(0x80));   // reads as zero
        while (s.count < 8 && x < to.width() && m_col[size_t(x)] + 1 - s.source < kWindow) {
            const int at = m_col[size_t(x)] - s.source;
            const int w = m_colWeight[size_t(x)];
            s.pick[2 * s.count] = uint8_t(at);
            s.pick[2 * s.count + 1] = uint8_t(at + 1);
            s.weight[2 * s.count] = int8_t(64 - w);
            s.weight[2 * s.count + 1] = int8_t(w);
            ++s.count;
            ++x;
        }
        m_spans.push_back(s);
    }
    // A window read from the last pair's sample on stays inside.
    m_line.assign(size_t(rw) + kWindow + 1, 0);
}

// When only the width halves, b is the same row as a and each sample counts twice: 10 and 13 give
// (46 + 2) >> 2 = 12, the same as their rounded average. `out` is packed with no padding between
// rows.
void KVPlaneShrink::halve(const uint8_t* src, int stride, const QSize& to, bool inX, bool inY,
                          uint8_t* out)
{
    const int w = to.width();
    for (int y = 0; y < to.height(); ++y) {
        const uint8_t* a = src + ptrdiff_t(inY ? 2 * y : y) * stride;
        const uint8_t* b = inY ? a + stride : a;
        uint8_t* o = out + ptrdiff_t(y) * w;
        int x = 0;
#ifdef __SSE2__
        // Sixteen outputs a step; the samples of each pair are the low and high bytes of a
        // 16-bit lane. Only one row of a 1 x 2 pass is read twice: the sums stay the same.
        const __m128i low = _mm_set1_epi16(0x00ff);
        const __m128i two = _mm_set1_epi16(2);
        // Reads 32 source bytes per step, which end within the 2 * w samples in use. Four bytes
        // plus the rounding term reach at most 1022, well within a 16-bit lane.
        for (; inX && x + 16 <= w; x += 16) {
            __m128i sums[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x)
                                                   + h);
                const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x)
                                                   + h);
                const __m128i rowA = _mm_add_epi16(_mm_and_si128(va, low), _mm_srli_epi16(va, 8));
                const __m128i rowB = _mm_add_epi16(_mm_and_si128(vb, low), _mm_srli_epi16(vb, 8));
                sums[h] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rowA, rowB), two), 2);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x),
                             _mm_packus_epi16(sums[0], sums[1]));
        }
        for (; !inX && x + 16 <= w; x += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_avg_epu8(va, vb));
        }
#endif
        if (inX) {
            for (; x < w; ++x)
                o[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
        } else {
            for (; x < w; ++x)
                o[x] = uint8_t((a[x] + b[x] + 1) >> 1);
        }
    }
}

// The weights add up to 64, so a sum is at most 255 * 64 + 32 = 16352 and fits 16 bits. Samples
// 100 and 200 with weight 16 give 8032 >> 6 = 125.
void KVPlaneShrink::blendRows(const uint8_t* r0, const uint8_t* r1, int weight, int width,
                              uint8_t* out)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i w0 = _mm_set1_epi16(int16_t(64 - weight));
    const __m128i w1 = _mm_set1_epi16(int16_t(weight));
    const __m128i round = _mm_set1_epi16(32);
    for (; i + 16 <= width; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
        const __m128i lo = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w0),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w1)),
            round);
        const __m128i hi = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), w0),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), w1)),
            round);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(lo, 6), _mm_srli_epi16(hi, 6)));
    }
#endif
    for (; i < width; ++i)
        out[i] = uint8_t((r0[i] * (64 - weight) + r1[i] * weight + 32) >> 6);
}

#ifdef KV_SHRINK_SSSE3
// The target attribute allows SSSE3 instructions here without enabling them for the whole build,
// so call this only after hasSsse3() returns true.
__attribute__((target("ssse3"))) void KVPlaneShrink::filterRowVector(const uint8_t* line,
                                                                      uint8_t* out) const
{
    const int width = m_to.width();
    const __m128i round = _mm_set1_epi16(32);
    for (const Span& s : m_spans) {
        const __m128i window =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + s.source));
        const __m128i pairs =
            _mm_shuffle_epi8(window, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.pick)));
        // Multiplies unsigned samples by signed weights and adds each left and right product,
        // giving one 16-bit sum per output. The largest weight, 64, fits the signed byte.
        __m128i sums = _mm_maddubs_epi16(
            pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.weight)));
        sums = _mm_srli_epi16(_mm_add_epi16(sums, round), 6);
        const __m128i bytes = _mm_packus_epi16(sums, sums);
        // A short span writes zeros past its end: the next span writes over them, and the
        // row's last one writes only its own.
        if (s.output + 8 <= width) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + s.output), bytes);
        } else {
            alignas(16) uint8_t last[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(last), bytes);
            std::memcpy(out + s.output, last, size_t(s.count));
        }
    }
}
#endif

void KVPlaneShrink::filterRow(const uint8_t* line, uint8_t* out) const
{
#ifdef KV_SHRINK_SSSE3
    if (hasSsse3()) {
        filterRowVector(line, out);
        return;
    }
#endif
    for (int x = 0; x < m_to.width(); ++x) {
        const uint8_t* p = line + m_col[size_t(x)];
        const int w = m_colWeight[size_t(x)];
        out[x] = uint8_t((p[0] * (64 - w) + p[1] * w + 32) >> 6);
    }
}

void KVPlaneShrink::run(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride)
{
    const uint8_t* plane = src;
    int stride = srcStride;
    // With no passes, the source plane and its own stride go straight to the blend below.
    for (size_t k = 0; k < m_passes.size(); ++k) {
        const Pass& pass = m_passes[k];
        uint8_t* out = m_halved[k % 2].data();
        halve(plane, stride, pass.size, pass.inX, pass.inY, out);
        plane = out;
        stride = pass.size.width();
    }
    const int rw = m_reduced.width();
    uint8_t* line = m_line.data();
    for (int y = 0; y < m_to.height(); ++y) {
        const uint8_t* r0 = plane + ptrdiff_t(m_row[size_t(y)]) * stride;
        const int w = m_rowWeight[size_t(y)];
        // Weight 0 must not touch the row below, which does not exist for a one-row plane. The row
        // is still copied to m_line, because the 16-byte window reads may run past the row's end
        // and only m_line has the spare room.
        if (w == 0) {
            std::memcpy(line, r0, size_t(rw));
        } else {
            blendRows(r0, r0 + stride, w, rw, line);
        }
        filterRow(line, dst + ptrdiff_t(y) * dstStride);
    }
}

// Local to this file: the other sources of the library may be compiled in the same unit.
#undef KV_SHRINK_SSSE3
