/*
 * Holds the bitrate tables of each stream kind and the lookups over them. The functions keep no
 * state between calls; offeredBitrates filters the list from bitrateValues, while the others stand
 * alone. A position in a table carries meaning, as a mask bit, a frame-rate row or a size column,
 * so entries cannot be sorted, merged or inserted without changing what an index selects.
 */
#include "StreamTables.h"

namespace StreamTables {

QList<int> bitrateValues(Kind kind)
{
    switch (kind) {
    case Main:
        // Not in ascending order: 3072 sits at index 28, behind 12288, so a search must not assume
        // sorted values.
        return {32,  48,  64,  80,  96,   128,  160,  192,  224,  256,
                320, 384, 448, 512, 640,  768,  896,  1024, 1280, 1536,
                1792, 2048, 4096, 5120, 6144, 8192, 10240, 12288, 3072, 16384};
    case Sub:
        return {8,   16,  24,  32,  48,  64,  80,   96,   128,  160,  192,  224,
                256, 320, 384, 448, 512, 768, 1024, 1536, 2048, 3072, 4096, 5120};
    case Mobile:
        return {8,   16,  24,  32,  48,  64,  80,  96,  128,  160,
                192, 224, 256, 320, 384, 448, 512, 768, 1024, 1536};
    }
    return {};
}

QList<int> mode2Bitrates(Kind kind)
{
    switch (kind) {
    case Main:
        return {96,   192,  256,  384,  512,  640,  640,  768,  768,  896,  1024, 1024, 1024,
                1280, 1280, 1280, 1536, 1536, 1536, 1792, 1792, 1792, 2048, 2048, 2048};
    case Sub:
        return {48,  96,  128, 194, 256, 320, 320, 384, 384, 448,  512,  512, 512,
                640, 640, 640, 768, 768, 768, 896, 896, 896, 1024, 1024, 1024};
    case Mobile:
        return {24,  48,  64,  96,  128, 160, 160, 192, 192, 224, 256, 256, 256,
                320, 320, 320, 384, 384, 384, 448, 448, 448, 512, 512, 512};
    }
    return {};
}

QPair<int, int> mode2Bounds(Kind kind)
{
    switch (kind) {
    case Main: return {32, 6144};
    case Sub: return {8, 3072};
    case Mobile: return {8, 768};
    }
    return {0, 0};
}

QList<QPair<int, int>> offeredBitrates(Kind kind, quint32 mask)
{
    const QList<int> values = bitrateValues(kind);
    QList<QPair<int, int>> out;
    // The bound of 32 keeps the shift inside the 32-bit mask, since a shift by 32 or more is
    // undefined.
    for (int i = 0; i < values.size() && i < 32; ++i) {
        if (!(mask & (1u << i)))
            continue;
        if (kind == Main && i == 28)
            continue;
        // With bits 21, 22 and 28 set the result is 2048, 3072, 4096, paired with indexes 21, 28
        // and 22.
        if (kind == Main && i == 22 && (mask & (1u << 28)))
            out.append({values.at(28), 28});
        out.append({values.at(i), i});
    }
    return out;
}

int defaultBitrate(quint16 width, quint16 height, quint8 frameRate)
{
    // Tested before the size, so rate 0 gives 0 even for a size that has no column.
    if (frameRate == 0)
        return 0;
    static const int table[12][4] = {
        {1024, 512, 512, 160},   {1792, 767, 896, 320},   {2048, 1280, 1280, 512},
        {3072, 1536, 1536, 640}, {3072, 1536, 1792, 640}, {4096, 1536, 2048, 768},
        {4096, 1792, 2048, 896}, {4096, 1792, 2048, 1024}, {5120, 2048, 3072, 1280},
        {5120, 2048, 3072, 1280}, {6144, 3072, 3072, 1536}, {8192, 6144, 6144, 2048}};
    int column = -1;
    if (width == 1920 && height == 1080)
        column = 0;
    else if (width == 1280 && height == 720)
        column = 1;
    else if (width == 1280 && height == 960)
        column = 2;
    else if (width == 720 && height == 576)
        column = 3;
    if (column < 0)
        return -1;
    static const int bandStarts[12] = {1, 2, 4, 6, 8, 10, 12, 15, 18, 20, 22, 25};
    int band = 0;
    // The starts ascend, so the last one not above the rate wins: at 16 that is 15, row 7, and
    // 1280x720 gives 1792. Rates above 25 stay in the last row.
    for (int k = 0; k < 12; ++k) {
        if (frameRate >= bandStarts[k])
            band = k;
    }
    return table[band][column];
}

QString rangeText(int lower, int upper)
{
    return QStringLiteral("%1~%2Kbps").arg(lower).arg(upper);
}

} // namespace StreamTables
