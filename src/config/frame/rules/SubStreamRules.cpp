/*
 * Turns device facts into the choices of the sub stream lists and translates between list entries
 * and stored codes. fromBlock gathers the facts, the list builders produce entries that carry a
 * text and a code, and storeBitRate and bitRateEntry take a selection to a code and back. Nothing
 * here keeps state between calls, so the caller must pass the list that is on show together with
 * the facts it was built from.
 */
#include "SubStreamRules.h"

#include "LanguageTable.h"

namespace SubStreamRules {

const int subStreamBitRates[20] = {8,   16,  24,  32,  48,  64,  80,  96,  128,  160,
                                   192, 224, 256, 320, 384, 448, 512, 768, 1024, 1526};

namespace {

struct Range
{
    int lo;
    int hi;
};

// Picks the first and last bit-rate code for a frame-rate code. PAL code 10 falls in the step up
// to 11 and gives codes 3 to 13, which are the rates 32 to 320.
Range rangeFor(bool ntsc, int frameRate)
{
    const int rows = ntsc ? 30 : 25;
    const int f = qBound(1, frameRate, rows);
    if (f == 1)
        return {0, 2};
    if (f == 2)
        return {0, 5};
    if (f <= 4)
        return {3, 8};
    if (f <= 8)
        return {3, 10};
    if (f <= 11)
        return {3, 13};
    if (f <= 16)
        return {3, 14};
    // The standards differ in this step: frame-rate code 18 ends at 512 for PAL but at 448 for
    // NTSC.
    if (f <= 19)
        return {4, ntsc ? 15 : 16};
    return {4, 16};
}

// The code indexes the table directly, so it must lie within 0 to 19.
Entry rate(int code)
{
    return Entry{QString::number(subStreamBitRates[code]), code};
}

} // namespace

Facts Facts::fromBlock(const KVDeviceInfo &block, bool mordane, bool stellwick)
{
    auto at = [&block](int offset) { return int(block.byteAt(offset)); };
    Facts f;
    f.high = quint32(block.classWord >> 32);
    f.low = quint32(block.classWord & 0xFFFFFFFFu);
    // The type is bits 8 to 11 of the high half: 0x4B560300 gives 3, 0x4B560005 gives 0. Type 6 is
    // then treated as 0.
    f.type = int((f.high >> 8) & 0xF);
    if (f.type == 6)
        f.type = 0;
    f.ntsc = at(167) != 0;
    f.switchCount = at(174);
    f.lowestCode = at(179);
    f.highestCode = at(180);
    f.mode = at(184);
    f.family = at(222);
    f.hybridKind = at(244) & 0x0F;
    f.rateByFrameRate = (at(244) & 0x10) != 0;
    f.analogCount = at(245);
    // Low byte first: bytes 0x34 and 0x12 give 0x1234.
    f.capacitySwitch = at(0x118) | (at(0x119) << 8);
    f.mordane = mordane;
    f.stellwick = stellwick;
    return f;
}

bool Facts::specialModel() const
{
    return high == 0x4B560005u && (low == 0x50206u || low == 0x70103u);
}

int maxFrameRate(const Facts &f)
{
    const int full = f.ntsc ? 30 : 25;
    if (f.high == 0x4B560000u && (f.low == 0x10300u || f.low == 0x70500u))
        return f.ntsc ? 6 : 5;
    int max = full;
    if (f.mode == 2) {
        max = 15;
        if (f.high == 0x4B560005u && (f.low == 0x70102u || f.low == 0x50202u))
            max = full;
    }
    // Runs after the mode 2 cap because it lifts that cap again for the listed models.
    if (f.stellwick) {
        if ((f.family == 1 && f.high == 0x4B560003u)
            || (f.family == 8 && f.high == 0x4B560002u
                && (f.low == 0x50200u || f.low == 0x50300u || f.low == 0x70100u)))
            max = full;
    }
    return max;
}

QVector<Entry> plainBitRates(const Facts &f)
{
    QVector<Entry> out;
    if (f.fixedRates()) {
        out = {rate(16), rate(17), rate(18)};
    } else {
        // Both ends are clamped to the table's indexes. A lowest code above the highest leaves the
        // list empty.
        const int lo = qBound(0, f.lowestCode, 19);
        const int hi = qBound(0, f.highestCode, 19);
        for (int c = lo; c <= hi; ++c)
            out.append(rate(c));
    }
    if (f.mordane) {
        out.clear();
        // Replaces whatever was built above with four language texts coded 17 to 20. Code 20 lies
        // past the rate table, so these codes must not be used to index it.
        int code = 17;
        for (int id : {681, 280, 281, 282})
            out.append(Entry{getText(id), code++});
    }
    return out;
}

QVector<Entry> rangeBitRates(bool ntsc, int frameRateCode)
{
    const Range r = rangeFor(ntsc, frameRateCode);
    QVector<Entry> out;
    for (int c = r.lo; c <= r.hi; ++c)
        out.append(rate(c));
    return out;
}

QVector<Entry> specialBitRates()
{
    return {rate(12), rate(13), rate(16), Entry{QStringLiteral("640"), 17},
            Entry{QStringLiteral("768"), 18}, Entry{QStringLiteral("896"), 19}};
}

int frameRateCode(const Facts &f, int entry)
{
    return entry + 1 + (f.fixedRates() ? 15 : 0);
}

int frameRateEntry(const Facts &f, int code)
{
    return code - (f.fixedRates() ? 15 : 1);
}

int storeBitRate(const Facts &f, const QVector<Entry> &entries, int entry, int recordCode)
{
    if (entry < 0 || entry >= entries.size())
        return recordCode;
    // Must come before the text lookup: the special list stores "768" as 18, while the table holds
    // 768 at 17.
    if (f.specialModel())
        return entries[entry].code;
    if (f.fixedRates())
        return 16 + entry;
    if (f.mordane)
        return entry + 17;
    if (f.rateByFrameRate) {
        bool ok = false;
        // Finds the code through the shown number, so "512" gives 16. A text that is no number or
        // not in the table keeps the record's code.
        const int kbps = entries[entry].text.toInt(&ok);
        for (int c = 0; ok && c < 20; ++c) {
            if (subStreamBitRates[c] == kbps)
                return c;
        }
        return recordCode;
    }
    // The plain list starts at the device's lowest code.
    return entries[entry].code;
}

int bitRateEntry(const Facts &f, const QVector<Entry> &entries, int code)
{
    if (f.specialModel()) {
        for (int k = 0; k < entries.size(); ++k) {
            if (entries[k].code == code)
                return k;
        }
        return 0;
    }
    if (f.fixedRates())
        return code >= 16 && code <= 18 ? code - 16 : -1;
    if (f.mordane)
        return code - 17;
    for (int k = 0; k < entries.size(); ++k) {
        if (entries[k].code == code)
            return k;
    }
    // A code missing from a list that depends on the frame rate leaves the selection alone; the
    // plain list falls back to its first entry.
    return f.rateByFrameRate ? -1 : 0;
}

int frameRateLimit(const Facts &f)
{
    return f.ntsc ? 6 : 5;
}

bool lowersOthers(const Facts &f, int code)
{
    return (f.mode == 0 || f.mode == 2) && code > frameRateLimit(f);
}

bool capacityPasses(const QVector<int> &codes, int channelCount)
{
    // Four channels allow a sum of 40: codes 25, 5, 5, 5 pass, while 25, 6, 5, 5 do not.
    int sum = 0;
    for (int c : codes)
        sum += c;
    return sum <= 10 * channelCount;
}

} // namespace SubStreamRules
