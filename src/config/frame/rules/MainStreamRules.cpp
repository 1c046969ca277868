/*
 * Holds the rules that tie the main-stream lists to the codes in a device's records: what a device
 * offers, and how a chosen position becomes a code and back. Facts condenses the device block and
 * Selection carries the state of the page; the functions take these and return values or refill
 * orders. Set-up lists come first, the change rules then refill them, and the load and store rules
 * translate positions by the same order of entries. A change to a list therefore needs its load
 * and store rules changed with it. The last functions work out capacity and encoding demand.
 */
#include "MainStreamRules.h"

#include "VexaLog.h"

#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QDebug>

namespace MainStreamRules {

// The index is the stored bit-rate code, so the order is fixed by the records: code 17 stands for
// 1024 and code 21, the last one, for 2048.
const int bitRateKbps[22] = {32,  48,  64,  80,  96,  128,  160,  192,  224,  256,  320,
                             384, 448, 512, 640, 768, 896, 1024, 1280, 1536, 1792, 2048};
const int frameRateValues[13] = {1, 2, 4, 6, 8, 10, 12, 15, 16, 18, 20, 22, 25};

namespace {

struct Range
{
    int lo;
    int hi;
};

// Lowest and highest bit-rate code by frame rate, with row 0 for one frame per second. At 25
// frames row 24 holds {15, 21}, which offers 768 to 2048.
const Range rateRangePal0[25] = {
    {0, 6},   {2, 10},  {3, 13},  {5, 14},  {6, 16},  {6, 17},  {7, 18},  {8, 18},  {9, 19},
    {10, 20}, {10, 20}, {10, 21}, {11, 21}, {11, 21}, {11, 21}, {12, 21}, {13, 21}, {13, 21},
    {13, 21}, {14, 21}, {14, 21}, {14, 21}, {14, 21}, {14, 21}, {15, 21}};
const Range rateRangePal1[25] = {
    {0, 0}, {0, 3}, {0, 5}, {0, 6},  {1, 8},  {1, 9},  {1, 10}, {2, 10}, {2, 11},
    {3, 12}, {3, 12}, {3, 13}, {4, 13}, {4, 14}, {5, 14}, {5, 14}, {5, 15}, {5, 15},
    {5, 15}, {6, 16}, {6, 16}, {6, 16}, {6, 16}, {6, 17}, {7, 17}};
const Range rateRangePalOther[25] = {
    {0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7},  {2, 7},
    {3, 7}, {3, 8}, {3, 9}, {3, 9}, {4, 9}, {4, 10}, {4, 10}, {5, 11}, {5, 12},
    {5, 12}, {6, 12}, {6, 13}, {6, 13}, {7, 14}, {7, 15}, {8, 15}};
const Range rateRangeNtsc0[30] = {
    {0, 6},   {2, 10},  {3, 13},  {5, 14},  {6, 16},  {6, 17},  {7, 18},  {7, 18},
    {8, 18},  {8, 18},  {9, 19},  {9, 19},  {10, 20}, {10, 20}, {10, 21}, {11, 21},
    {11, 21}, {11, 21}, {12, 21}, {12, 21}, {12, 21}, {13, 21}, {13, 21}, {13, 21},
    {14, 21}, {14, 21}, {14, 21}, {14, 21}, {14, 21}, {15, 21}};
const Range rateRangeNtsc1[30] = {
    {0, 0},  {0, 3},  {0, 5},  {0, 6},  {1, 8},  {1, 8},  {1, 9},  {1, 9},  {1, 10},
    {2, 10}, {2, 11}, {2, 11}, {2, 11}, {3, 12}, {3, 12}, {3, 12}, {3, 13}, {4, 13},
    {4, 14}, {5, 14}, {5, 14}, {5, 15}, {5, 15}, {5, 15}, {6, 16}, {6, 16}, {6, 16},
    {6, 16}, {6, 17}, {7, 17}};
const Range rateRangeNtscOther[30] = {
    {0, 0}, {0, 1}, {0, 2}, {1, 3},  {1, 3},  {1, 4},  {1, 5},  {2, 5},  {2, 6},  {2, 7},
    {2, 7}, {3, 7}, {3, 8}, {3, 8},  {3, 9},  {3, 9},  {4, 9},  {4, 9},  {4, 10}, {4, 10},
    {5, 10}, {5, 11}, {5, 12}, {6, 12}, {6, 13}, {6, 13}, {7, 13}, {7, 14}, {7, 15},
    {8, 15}};

// Single-rate tables of the Jorn and Havisk editions, by the rates of frameRateValues.
const int singleRatePal0[13] = {2, 5, 8, 10, 12, 13, 14, 15, 16, 17, 18, 19, 21};
const int singleRatePal1[13] = {1, 3, 6, 9, 10, 12, 13, 14, 14, 15, 16, 16, 17};
const int singleRatePalOther[13] = {0, 1, 3, 5, 6, 8, 9, 10, 10, 11, 12, 12, 13};

// These maps give the bit-rate code for a list position. mapIndex() searches them when loading and
// mapStore() reads them when storing, so their order must follow the entries shown.
const int mapA[3] = {25, 26, 27};
const int mapB[3] = {21, 25, 26};
const int mapC[5] = {17, 21, 25, 26, 27};

// The code a single-rate table holds for a frame rate; rows of rates outside frameRateValues
// hold 0.
int singleRate(const int *table, int frameRate)
{
    // The table shares its positions with frameRateValues: rate 12 is found at position 6, where
    // singleRatePal0 holds code 14, or 640.
    for (int k = 0; k < 13; ++k) {
        if (frameRateValues[k] == frameRate)
            return table[k];
    }
    return 0;
}

Entry text(int id, int code)
{
    Entry e;
    e.textId = id;
    e.code = code;
    return e;
}

Entry literal(const QString &s, int code, bool numeric = false)
{
    Entry e;
    e.literal = s;
    e.code = code;
    e.numeric = numeric;
    return e;
}

// The code indexes bitRateKbps directly and must lie between 0 and 21. The numeric mark lets
// storeBitRate() and loadBitRateEntry() tell such an entry from a text one.
Entry rate(int code)
{
    return literal(QString::number(bitRateKbps[code]), code, true);
}

QVector<Entry> rates(int lo, int hi)
{
    QVector<Entry> out;
    // The limits are clamped to the table, so rate() gets a valid index. rates(8, 13) gives six
    // entries, from 224 to 512.
    for (int c = qMax(0, lo); c <= qMin(21, hi); ++c)
        out.append(rate(c));
    return out;
}

QVector<Entry> texts(std::initializer_list<int> ids, std::initializer_list<int> codes)
{
    QVector<Entry> out;
    auto c = codes.begin();
    // Ids and codes are paired by position; when the codes run out first, the remaining entries
    // get -1.
    for (int id : ids)
        out.append(text(id, c != codes.end() ? *c++ : -1));
    return out;
}

// "1024" and texts 267 to 270 by the extended list kind.
QVector<Entry> extendedList(int p)
{
    QVector<Entry> out;
    if (p < 1 || p > 3)
        return out;
    // The codes follow the order of mapC, so a shorter list for p of 1 or 2 still matches its
    // first three or four positions.
    out << literal(QStringLiteral("1024"), 17, true) << text(267, 21) << text(268, 25);
    if (p >= 2)
        out << text(269, 26);
    if (p >= 3)
        out << text(270, 27);
    return out;
}

// Returns -1 for a code the map lacks, which callers pass on as no selection. Code 25 is position
// 1 in mapB.
int mapIndex(const int *map, int size, quint32 code)
{
    for (int k = 0; k < size; ++k) {
        if (quint32(map[k]) == code)
            return k;
    }
    return -1;
}

// False means that *code was left untouched. With mapB, position 1 stores 25; position 3 lies past
// the map and stores 3 itself if indexAbove is set, otherwise nothing.
bool mapStore(const int *map, int size, int q, bool indexAbove, quint32 *code)
{
    if (q < 0)
        return false;
    if (q < size) {
        *code = quint32(map[q]);
        return true;
    }
    if (indexAbove) {
        *code = quint32(q);
        return true;
    }
    return false;
}

bool family(const Facts &f, std::initializer_list<int> list)
{
    for (int v : list) {
        if (f.family == v)
            return true;
    }
    return false;
}

bool extendedLast(const Facts &f, const Selection &s)
{
    return f.p != 0 && s.resolutionLast();
}

// Unlike frameRateMaximum(), this looks at the video standard alone and ignores the device type
// and the stream limit.
QVector<int> fullRates(const Facts &f)
{
    return rangeOfRates(1, f.standard == 1 ? 30 : 25);
}

} // namespace

Editions Editions::current()
{
    Editions e;
    // Without a configuration object the flags stay as a default-constructed Editions has them.
    if (KVConfig *c = Model_ServiceLocator::getConfig()) {
        e.castrow = c->isCastrow();
        e.brenlow = c->isBrenlow();
        e.mordane = c->isMordane();
        e.jorn = c->isJorn();
        e.havisk = c->isHavisk();
    }
    return e;
}

Facts Facts::fromBlock(const KVDeviceInfo &block, const Editions &editions)
{
    auto at = [&block](int offset) { return int(block.byteAt(offset)); };
    Facts f;
    f.type = int((block.classWord >> 40) & 0xF);
    // Type 6 is folded into type 0 here, so the rules below have no case of their own for it.
    if (f.type == 6)
        f.type = 0;
    f.low = quint32(block.classWord & 0xFFFFFFFFu);
    f.high = quint32(block.classWord >> 32);
    f.standard = at(167);
    f.family = at(222);
    f.streamLimit = at(184);
    f.q = at(241);
    f.p = at(246);
    // Two bytes with the low one first: 0x90 followed by 0x01 gives 400.
    f.capacity = at(164) | (at(165) << 8);
    f.capacityMode1 = at(226) | (at(227) << 8);
    f.channelCount = at(166);
    f.switchCount = at(174);
    f.levelShown = (at(231) & 0x20) != 0;
    f.hybridKind = at(244) & 0x0F;
    f.analogCount = at(245);
    f.ed = editions;
    return f;
}

bool Facts::classA() const
{
    return low == 0x10300u && high == 0x4B560000u;
}

bool Facts::classB() const
{
    return (low == 0x20300u || low == 0x20301u || low == 0x1020300u) && high == 0x4B560000u;
}

bool Facts::highHalf25() const
{
    return high == 0x4B560002u || high == 0x4B560005u;
}

// A literal takes precedence over the text table, so an entry built by text() must leave its
// literal empty for the id to be looked up.
QString Entry::text() const
{
    return literal.isEmpty() ? getText(textId) : literal;
}

// Compares the code because the position varies: 22 is second in the two-entry list of family 8
// but fourth in the list of family 9.
bool Selection::is720P() const
{
    const int c = resolutionCode();
    return c == 22;
}

bool Selection::is1080P() const
{
    // The "1080PCIF" entry shares code 3 but is not the 1080P entry.
    return r >= 0 && r < resolutions.size() && resolutions[r].code == 3
        && resolutions[r].literal.isEmpty();
}

int Selection::chosenFrameRate() const
{
    // No selection gives 0, which bitRates() turns into row -1 and its row checks then reject.
    if (frameRateIndex < 0 || frameRateIndex >= frameRates.size())
        return 0;
    // The special list has gaps, so its rate must be looked up: position 6 is 12 frames. Otherwise
    // the rate is the position plus one.
    return specialFrameRates ? frameRates[frameRateIndex] : frameRateIndex + 1;
}

QVector<int> rangeOfRates(int first, int last)
{
    QVector<int> out;
    for (int v = first; v <= last; ++v)
        out.append(v);
    return out;
}

// ---- set-up

QVector<Entry> resolutionList(const Facts &f)
{
    // The first matching branch wins, and the position of each entry matters: storeResolution()
    // and loadResolution() translate positions in this same order.
    QVector<Entry> list;
    if (f.type == 3 || f.type == 4)
        list = texts({271}, {3});
    else if (f.classA() || family(f, {2, 3}))
        list = texts({274}, {2});
    else if (!family(f, {5, 8, 10}) && f.highHalf25())
        list = texts({272}, {22});
    else if (f.type == 0 && family(f, {8, 10, 12})) {
        if (f.family == 8 && f.high5()) {
            list = texts({271, 272}, {3, 22});
        } else {
            list = texts({278, 279, 277, 271}, {10, 9, 7, 3});
            if (f.family == 12)
                list.append(literal(QStringLiteral("1080PCIF"), 3));
        }
    } else {
        list = texts({275, 276, 274}, {0, 1, 2});
    }
    // Replaces whatever the chain above chose. The five codes stand in the same order as the table
    // in storeResolution().
    if (f.type == 0 && f.family == 9)
        list = texts({278, 279, 277, 272, 271}, {10, 9, 7, 22, 3});
    return list;
}

ModeList modeList(const Facts &f)
{
    ModeList m;
    if (f.type == 3)
        return m;
    // The entry codes are the mode numbers modeChanged() switches on: 2 leads to the resolution
    // with text 271, 3 to the one with text 272.
    switch (f.family) {
    case 1:
        m.shown = true;
        if (f.high5()) {
            m.entries = texts({271, 272}, {2, 3});
        } else {
            m.labelId = 256;
            m.entries = texts({275, 273}, {0, 1});
        }
        break;
    case 5:
        m.shown = true;
        m.entries = texts({273, 271}, {1, 2});
        break;
    // There is just one mode to offer, so the entry is filled in but the list is not marked as
    // shown.
    case 6:
        m.entries = texts({272}, {3});
        break;
    case 7:
        m.shown = true;
        m.entries = texts({271, 272}, {2, 3});
        break;
    default:
        break;
    }
    return m;
}

QVector<Entry> setupBitRates(const Facts &f)
{
    // bitRates() later answers with keep for these editions, unless an earlier device rule there
    // supplies another list.
    if (f.ed.quality()) {
        const bool a = f.classA();
        return texts({280, 281, 282}, {a ? 11 : 22, a ? 12 : 23, a ? 13 : 24});
    }
    if (f.ed.mordane)
        return texts({681, 280, 281, 282}, {22, 23, 24, 25});
    return {};
}

int frameRateMaximum(const Facts &f)
{
    int max = 25;
    if (f.standard == 1 || f.type == 3 || f.type == 4)
        max = 30;
    // Comes last because it overrides the limit set by standard or type: a device allowed 30
    // frames drops to 15, except in families 2 and 5.
    if (f.streamLimit == 2 && f.family != 2 && f.family != 5)
        max = 15;
    return max;
}

FrameRateList setupFrameRates(const Facts &f)
{
    FrameRateList l;
    const int max = frameRateMaximum(f);
    if (f.classA()) {
        // A single entry, which is why loadFrameRateEntry() returns 0 for this class and
        // storeFrameRate() ignores the selection.
        l.values = {max};
    } else if (f.classB()) {
        l.values = rangeOfRates(1, max);
    } else if (f.ed.singleRate() && f.standard == 0 && f.high >= 0x4B560000u
               && f.high <= 0x4B560003u) {
        for (int v : frameRateValues)
            l.values.append(v);
        // Marks that a position no longer equals the rate minus one, so the rate has to be read
        // from the values.
        l.special = true;
    } else if (f.ed.singleRate() && f.standard == 1) {
        l.values = rangeOfRates(1, max);
    } else {
        // Jorn and Havisk PAL devices outside the listed high halves get the default list:
        // the single-rate tables have no row for them.
        l.values = rangeOfRates(f.type == 3 || f.type == 4 ? 15 : 1, max);
    }
    return l;
}

// ---- change rules

FrameRateRefill resolutionChanged(const Facts &f, const Selection &s, int b13)
{
    FrameRateRefill out;
    if (family(f, {8, 10, 12})) {
        // Position 3 is the entry with code 3 in the four-entry list 10, 9, 7, 3 of these
        // families.
        if (s.r == 3) {
            if (f.q == 1) {
                out.refill = true;
                out.blocked = true;
                out.values = rangeOfRates(1, 15);
                // A recorded rate of 25 becomes 15 to fit the shortened list, while a rate of 14
                // or less stays as it is.
                if (b13 > 14) {
                    out.setB13 = true;
                    out.b13 = 15;
                }
            } else if (s.specialFrameRates) {
                // The list with gaps gives way to a consecutive one, so the recorded rate is now
                // found at its value minus one.
                out.refill = true;
                out.values = fullRates(f);
                out.select = b13 - 1;
            }
        } else if (!s.specialFrameRates) {
            out.refill = true;
            out.values = fullRates(f);
        } else {
            out.refill = true;
            for (int v : frameRateValues)
                out.values.append(v);
            // A rate missing from the special list, such as 3, gives -1 and leaves nothing
            // selected.
            out.select = out.values.indexOf(b13);
        }
    } else if (f.family == 9) {
        // Asks for the entry itself because in this family position 3 is code 22 and the 1080P
        // entry comes after it.
        if (s.is1080P()) {
            if (f.q == 2) {
                out.refill = true;
                out.values = rangeOfRates(1, 15);
                // Position 14 is 15 frames, the last entry of the shortened list.
                if (b13 > 15)
                    out.select = 14;
            }
        } else {
            out.refill = true;
            out.values = fullRates(f);
        }
    }
    return out;
}

int recordFrameRateEntry(const Selection &s, int frameRateCount, int b13)
{
    // The list must be consecutive and long enough: a recorded rate of 20 with 15 entries gives
    // -1, not a position past the end.
    if (s.hasRecords && !s.specialFrameRates && b13 >= 1 && frameRateCount >= b13)
        return b13 - 1;
    return -1;
}

bool clearsBitRates(const Facts &f)
{
    // The mordane list is made once by setupBitRates() and bitRates() answers keep for it, so
    // clearing it here would leave nothing to keep.
    return !(f.ed.castrow || f.ed.brenlow || f.ed.mordane);
}

ModeChange modeChanged(const Facts &f, int mode, const Codes &c)
{
    ModeChange out;
    switch (mode) {
    case -1:
    case 0:
        out.resolutions = texts({275, 276, 274}, {0, 1, 2});
        // Codes 0, 1 and 2 equal their positions in this list, so the recorded code serves as the
        // selection.
        out.select = c.b12;
        break;
    case 1:
        if (f.ed.quality()) {
            const bool ntsc = f.standard == 1;
            out.resolutions
                = {literal(ntsc ? QStringLiteral("960*480") : QStringLiteral("960*576"), 10),
                   literal(ntsc ? QStringLiteral("960*240") : QStringLiteral("960*288"), 9),
                   literal(ntsc ? QStringLiteral("480*240") : QStringLiteral("480*288"), 7)};
        } else {
            out.resolutions = texts({278, 279, 277}, {10, 9, 7});
        }
        // The inverse of the mode 1 rule in storeResolution(): 9 is position 1, 7 is position 2,
        // and 10 or an unknown code falls to the first entry.
        out.select = c.b15 == 9 ? 1 : (c.b15 == 7 ? 2 : 0);
        break;
    case 2:
        out.resolutions = texts({271}, {3});
        out.select = 0;
        break;
    case 3:
        out.resolutions = texts({272}, {22});
        out.select = 0;
        break;
    default:
        break;
    }
    if ((f.family == 7 || (f.family == 1 && f.high5())) && mode != -1) {
        out.frameRates.refill = true;
        out.frameRates.values = mode == 3 ? rangeOfRates(1, 15) : fullRates(f);
        // Mode 3 lists 15 rates, so the recorded rate is limited first: 25 becomes 15 and selects
        // position 14. Without this the selection would lie past the end.
        const int b13 = mode == 3 ? qMin(c.b13, 15) : c.b13;
        out.frameRates.select = b13 - 1;
    }
    return out;
}

// The order of the tests is the rule: device type and extended list come before the editions, and
// those before the family lists and the tables by frame rate. Moving a test changes which devices
// it reaches.
BitRateFill bitRates(const Facts &f, const Selection &s, quint32 b8)
{
    BitRateFill out;
    const int k = s.modePosition;
    // By the order in modeList(), x holds where the mode with text 271 is chosen: first in family
    // 7, second in family 5. In the same way y covers text 272.
    const bool x = (f.family == 7 && k == 0) || (f.family == 5 && k == 1);
    const bool y = f.family == 6 || (f.family == 7 && k == 1);
    const bool z = f.family == 5 && k == 0;
    auto byMap = [&](const int *map, int size) {
        // Without records there is no stored code to look for, so nothing is selected.
        if (!s.hasRecords)
            return -1;
        return mapIndex(map, size, b8);
    };
    if (f.type == 3 || f.type == 4 || x) {
        out.entries = texts({267, 268, 269}, {21, 25, 26});
        if (f.type == 3 || f.type == 4) {
            // For types 3 and 4 the record holds 21, 22 or 24, not the codes of the entries;
            // storeBitRate() writes the same three back.
            out.select = b8 == 21 ? 0 : (b8 == 22 ? 1 : (b8 == 24 ? 2 : -1));
        } else {
            // An unknown code falls back to the middle entry here, whereas types 3 and 4 select
            // nothing.
            out.select = b8 == 21 ? 0 : (b8 == 25 ? 1 : (b8 == 26 ? 2 : 1));
        }
        return out;
    }
    if (f.p != 0 && s.resolutionLast()) {
        out.entries = extendedList(f.p);
        out.select = byMap(mapC, 5);
        return out;
    }
    if (f.ed.mordane) {
        out.keep = true;
        // The fixed list starts at code 22, so code 24 selects position 2 and a code outside 22 to
        // 25 selects nothing.
        out.select = b8 >= 22 && b8 <= 25 ? int(b8) - 22 : -1;
        return out;
    }
    if (y || (f.highHalf25() && !family(f, {1, 5, 8, 9, 10}))) {
        out.entries = texts({268, 269, 270}, {25, 26, 27});
        out.select = byMap(mapA, 3);
        return out;
    }
    if (f.family == 1 && f.high5()) {
        out.entries = texts({267, 268, 269}, {21, 25, 26});
        out.select = byMap(mapB, 3);
        return out;
    }
    if (family(f, {10, 12}) && s.is720P()) {
        out.entries = texts({267, 268, 269}, {21, 25, 26});
        out.select = byMap(mapB, 3);
        return out;
    }
    if (f.family == 8 && f.high5()) {
        if (s.is720P()) {
            out.entries = texts({267, 268, 269}, {21, 25, 26});
            out.select = byMap(mapB, 3);
        } else if (s.is1080P()) {
            out.entries = texts({268, 269, 270}, {25, 26, 27});
            out.select = byMap(mapA, 3);
        } else {
            out.keep = true;
        }
        return out;
    }
    // Rate lists by frame rate and resolution.
    const int row = s.chosenFrameRate() - 1;
    // These devices have a one-entry resolution list whose code is 2. Its position is 0, which
    // would pick the tables meant for code 0, so the selector is forced.
    const int selector = f.classA() || family(f, {2, 3}) ? 2 : s.r;
    if (f.ed.quality()) {
        out.keep = true;
        return out;
    }
    if (f.standard == 1) {
        const Range *table = selector == 0 ? rateRangeNtsc0
            : (selector == 1 ? rateRangeNtsc1 : rateRangeNtscOther);
        const bool rowOk = row >= 0 && row < 30;
        if (f.ed.singleRate()) {
            // Single-rate editions get the upper end of the range alone: 30 frames at selector 1
            // reads {7, 17} and offers just 1024.
            if (rowOk)
                out.entries.append(rate(table[row].hi));
        } else if (selector == 3) {
            out.entries = f.p >= 1 && f.p <= 3 ? extendedList(f.p)
                                               : texts({267, 268, 269}, {21, 25, 26});
        } else if (selector != 0 && selector != 1 && f.classA()) {
            out.entries = rates(8, 13);
        } else if (rowOk) {
            // For example, 30 frames at selector 0 reads {15, 21} and offers seven rates, from 768
            // to 2048.
            out.entries = rates(table[row].lo, table[row].hi);
        }
    } else if (f.standard == 0) {
        const bool rowOk = row >= 0 && row < 25;
        if (f.ed.singleRate()) {
            const int *table = selector == 0 ? singleRatePal0
                : (selector == 1 ? singleRatePal1 : singleRatePalOther);
            if (rowOk) {
                const int code = singleRate(table, row + 1);
                if (selector == 0)
                    qCDebug(lcConfig) << "Jorn_D1_PAL_BITRATE[n][1]" << code;
                out.entries.append(rate(code));
            }
        } else {
            const Range *table = selector == 0 ? rateRangePal0
                : (selector == 1 ? rateRangePal1 : rateRangePalOther);
            if (selector == 3) {
                out.entries = f.p >= 1 && f.p <= 3 ? extendedList(f.p)
                                                   : texts({267, 268, 269}, {21, 25, 26});
            } else if (selector != 0 && selector != 1 && f.classA()) {
                out.entries = rates(8, 13);
            } else if (rowOk) {
                out.entries = rates(table[row].lo, table[row].hi);
            }
        }
    }
    // In family 5 with its first mode the last entry is preselected, otherwise the first. A
    // standard other than 0 or 1 leaves the list empty, and the next test then turns the selection
    // into -1.
    out.select = z ? int(out.entries.size()) - 1 : 0;
    if (out.entries.isEmpty())
        out.select = -1;
    return out;
}

// ---- store rules

int storeFrameRate(const Facts &f, const Selection &s)
{
    if (f.classA())
        return f.standard == 0 ? 25 : 30;
    // Position 3 is left out because resolutionChanged() puts a consecutive list in place of the
    // special one there, so position plus one is right again.
    if (s.specialFrameRates && s.r != 3)
        return s.frameRateIndex >= 0 && s.frameRateIndex < s.frameRates.size()
            ? s.frameRates[s.frameRateIndex]
            : 0;
    // With no selection the position is -1 and the stored rate becomes 0.
    return s.frameRateIndex + 1;
}

// Returns false when no code results, and *code is then unchanged. The tests mirror the lists made
// by bitRates(), since a position means nothing without knowing which list was shown.
bool storeBitRate(const Facts &f, const Selection &s, quint32 *code)
{
    const int q = s.q;
    if (q < 0)
        return false;
    if (f.ed.mordane) {
        *code = quint32(q + 22);
        return true;
    }
    if (f.ed.quality()) {
        if (q > 2 || q >= s.bitRates.size())
            *code = quint32(q);
        else
            *code = quint32(s.bitRates[q].code);
        return true;
    }
    if (f.type == 3 || f.type == 4) {
        // The inverse of their load rule: entries 0, 1, 2 stand for codes 21, 22, 24.
        static const int fixed[3] = {21, 22, 24};
        if (q > 2)
            return false;
        *code = quint32(fixed[q]);
        return true;
    }
    const bool ext = extendedLast(f, s);
    if (f.family == 7 && !ext)
        return mapStore(mapB, 3, q, true, code);
    // The extended list has no entries beyond mapC, so a position above 4 stores nothing instead
    // of being taken as a code.
    if (ext)
        return mapStore(mapC, 5, q, false, code);
    if (f.family == 6 || (f.highHalf25() && !family(f, {1, 5, 8, 9, 10})))
        return mapStore(mapA, 3, q, true, code);
    if (f.family == 1 && f.high5())
        return mapStore(mapB, 3, q, true, code);
    if (family(f, {8, 10, 12}) && s.r == 3)
        return mapStore(mapB, 3, q, true, code);
    if (f.family == 8 && f.high5()) {
        if (s.is720P())
            return mapStore(mapB, 3, q, true, code);
        if (s.is1080P())
            return mapStore(mapA, 3, q, true, code);
        *code = quint32(q);
        return true;
    }
    if (f.family == 9 && s.r > 2)
        return mapStore(mapC, 5, q, false, code);
    // The entry's rate read back to its code; entries that show no rate keep the code.
    if (q >= s.bitRates.size() || !s.bitRates[q].numeric)
        return false;
    *code = quint32(s.bitRates[q].code);
    qCDebug(lcConfig) << "Save bitrate is " << *code;
    return true;
}

ResolutionStore storeResolution(const Facts &f, const Selection &s)
{
    const int r = s.r;
    const int m = s.mode;
    // The first value names the record code to write: 12 for b12, 15 for b15, which mode 1 uses.
    auto at12 = [](int v) { return ResolutionStore{12, v}; };
    if (f.type == 3 || f.type == 4 || m == 2)
        return at12(3);
    if (m == 3)
        return at12(22);
    if (!family(f, {5, 8, 9, 10}) && f.highHalf25())
        return at12(22);
    // Position 1 becomes 9 and position 2 becomes 7; position 0, and also no selection, becomes
    // 10.
    if (m == 1)
        return ResolutionStore{15, r == 1 ? 9 : (r == 2 ? 7 : 10)};
    if (f.family == 8) {
        if (f.high5())
            return at12(r == 0 ? 3 : 22);
        return at12(r == 0 ? 10 : (r == 1 ? 9 : (r == 2 ? 7 : 3)));
    }
    if (family(f, {10, 12}))
        return at12(r == 0 ? 10 : (r == 1 ? 9 : (r == 2 ? 7 : 3)));
    if (f.family == 9) {
        static const int codes[5] = {10, 9, 7, 22, 3};
        if (r >= 0 && r < 5)
            return at12(codes[r]);
        return ResolutionStore{};
    }
    if (f.classA() || family(f, {2, 3}))
        return at12(2);
    // The remaining lists hold codes 0, 1 and 2 in order, so the position is the code. With no
    // selection an empty result is returned.
    return r >= 0 ? at12(r) : ResolutionStore{};
}

// ---- load rules

int loadFrameRateEntry(const Facts &f, const Selection &s, int b13)
{
    if (f.classA())
        return 0;
    // Must use the same condition as storeFrameRate(), or a rate would be read by one list and
    // written by the other. A rate the list lacks gives -1.
    if (s.specialFrameRates && s.r != 3)
        return s.frameRates.indexOf(b13);
    return b13 - 1;
}

ResolutionLoad loadResolution(const Facts &f, const Selection &s, int b12)
{
    ResolutionLoad out;
    // For these families the resolutions depend on the mode, so no entry is worked out here and
    // modeChanged() supplies both list and selection. Type 3 is excepted because modeList() gives
    // it no modes.
    if (family(f, {1, 5, 6, 7}) && f.type != 3) {
        out.modeRule = true;
        return out;
    }
    if (f.type == 3 || f.type == 4 || s.mode == 2 || s.mode == 3)
        out.entry = 0;
    else if (!family(f, {8, 10}) && f.highHalf25())
        out.entry = 0;
    else if (f.classA() || family(f, {2, 3}))
        out.entry = 0;
    else if (!family(f, {8, 10, 12}))
        out.entry = b12;
    else if (f.family == 8 && f.high5())
        out.entry = b12 == 22 ? 1 : 0;
    else
        out.entry = b12 == 10 ? 0 : (b12 == 9 ? 1 : (b12 == 7 ? 2 : 3));
    // Runs after the general chain and overrides it, since five entries need their own positions.
    // A code not named here keeps what the chain chose.
    if (f.family == 9) {
        switch (b12) {
        case 10: out.entry = 0; break;
        case 9: out.entry = 1; break;
        case 7: out.entry = 2; break;
        case 22: out.entry = 3; break;
        case 3: out.entry = 4; break;
        default: break;
        }
    }
    return out;
}

int loadBitRateEntry(const Facts &f, const Selection &s, quint32 b8)
{
    const bool ext = extendedLast(f, s);
    if (f.ed.quality()) {
        for (int k = 0; k < s.bitRates.size(); ++k) {
            // Compares codes, not positions, because setupBitRates() gives the same three texts
            // different codes by device class.
            if (quint32(s.bitRates[k].code) == b8)
                return k;
        }
        return -1;
    }
    if (f.ed.mordane)
        return int(b8) - 22;
    if (f.family == 7 && !ext)
        return mapIndex(mapB, 3, b8);
    if (f.family == 6)
        return mapIndex(mapA, 3, b8);
    if (!ext && f.highHalf25() && !family(f, {1, 5, 8, 9, 10}))
        return mapIndex(mapA, 3, b8);
    if (f.family == 1 && f.high5())
        return mapIndex(mapB, 3, b8);
    if (family(f, {8, 10, 12}) && s.r == 3 && !ext)
        return mapIndex(mapB, 3, b8);
    if (f.family == 8 && f.high5()) {
        if (s.is720P())
            return mapIndex(mapB, 3, b8);
        if (s.is1080P())
            return mapIndex(mapA, 3, b8);
        return -1;
    }
    if (f.family == 9 && s.r > 2)
        return mapIndex(mapC, 5, b8);
    if (ext)
        return -1;
    // Codes above 21 have no place in bitRateKbps, so they fall to the first entry.
    if (b8 > 21)
        return 0;
    for (int k = 0; k < s.bitRates.size(); ++k) {
        // Text entries are passed over even when their code matches, because the codes sought here
        // stand for numeric rates.
        if (s.bitRates[k].numeric && quint32(s.bitRates[k].code) == b8)
            return k;
    }
    return 0;
}

// ---- capacity

bool capacityApplies(const Facts &f, int mode)
{
    if (f.type == 3 || f.type == 4 || mode == 2 || mode == 3)
        return false;
    return f.standard == 0 || f.standard == 1;
}

int capacityFor(const Facts &f, int mode)
{
    // Mode 1 has its own capacity, just as encodingDemand() weighs b15 instead of b12 in that
    // mode.
    return mode == 1 ? f.capacityMode1 : f.capacity;
}

int resolutionWeight(int code)
{
    // Codes 0, 1, 9 and 10 count four times per frame, the others once.
    return code == 0 || code == 1 || code == 9 || code == 10 ? 4 : 1;
}

int encodingDemand(const QVector<Codes> &records, int channelCount, int mode)
{
    int demand = 0;
    // Stops at the shorter of channel count and records, so a device reporting more channels than
    // were read causes no access past the end.
    for (int ch = 0; ch < qMin(channelCount, int(records.size())); ++ch) {
        const Codes &c = records[ch];
        // Rate times weight, summed: one channel with 25 frames at code 0 adds 100 and another
        // with 25 frames at code 2 adds 25, together 125.
        demand += c.b13 * resolutionWeight(mode == 1 ? c.b15 : c.b12);
    }
    return demand;
}

} // namespace MainStreamRules
