#pragma once

#include "RemoteDeviceInfo.h"

#include <QString>
#include <QVector>

// What the main stream page may offer a recorder, derived from its information block, the
// customer edition and fixed tables: the set-up of the resolution, mode, frame-rate and
// bit-rate lists, the rules that rebuild them when a choice changes, and the two mappings
// between a chosen entry and the code stored in a channel record. The rules compare entries by
// their codes, never by their shown texts, so a translated language file cannot change them.
namespace MainStreamRules {

struct Editions
{
    bool castrow = false;
    bool brenlow = false;
    bool mordane = false;
    bool jorn = false;
    bool havisk = false;
    bool quality() const { return castrow || brenlow; }
    bool singleRate() const { return jorn || havisk; }
    static Editions current();
};

struct Facts
{
    int type = 0;               // 0 recorder, 1 mobile, 3 network recorder, 4 camera
    quint32 low = 0;
    quint32 high = 0;
    int standard = 0;           // 0 PAL, 1 NTSC
    int family = 0;             // 222
    int streamLimit = 0;        // 184
    int q = 0;                  // 241
    int p = 0;                  // 246
    int capacity = 0;           // 164
    int capacityMode1 = 0;      // 226
    int channelCount = 0;       // 166
    int switchCount = 0;        // 174
    bool levelShown = false;    // 231 & 0x20
    int hybridKind = 0;         // 244 low nibble
    int analogCount = 0;        // 245
    Editions ed;

    static Facts fromBlock(const KVDeviceInfo &block, const Editions &editions);
    bool classA() const;
    bool classB() const;
    // The class word's high half is 0x4B560002 or 0x4B560005.
    bool highHalf25() const;
    bool high5() const { return high == 0x4B560005u; }
};

// One list entry: a language text or a literal, and the code it stands for (resolution code,
// mode value, frame rate or bit-rate code).
struct Entry
{
    int textId = 0;
    QString literal;
    int code = -1;
    bool numeric = false;       // a bit rate shown as its rate in decimal
    QString text() const;
    bool operator==(const Entry &o) const
    {
        return textId == o.textId && literal == o.literal && code == o.code;
    }
};

// The choices the rules read, as the lists hold them.
struct Selection
{
    QVector<Entry> resolutions;
    int r = -1;
    int modePosition = -1;      // k
    int mode = -1;              // M: the chosen mode entry's value, -1 without one
    QVector<int> frameRates;    // the frame-rate entries' values
    int frameRateIndex = -1;
    bool specialFrameRates = false;
    QVector<Entry> bitRates;
    int q = -1;
    bool hasRecords = false;

    bool resolutionLast() const { return r >= 0 && r == resolutions.size() - 1; }
    int resolutionCode() const
    {
        return r >= 0 && r < resolutions.size() ? resolutions[r].code : -1;
    }
    bool is720P() const;
    bool is1080P() const;
    // The frame rate chosen: the entry's value with the special list, else its index + 1.
    int chosenFrameRate() const;
};

// The channel record bytes the rules read and write.
struct Codes
{
    quint32 b8 = 0;
    int b12 = 0;
    int b13 = 0;
    int b15 = 0;
};

extern const int bitRateKbps[22];
extern const int frameRateValues[13];

// ---- set-up
QVector<Entry> resolutionList(const Facts &f);
struct ModeList
{
    QVector<Entry> entries;     // code = mode value
    bool shown = false;
    int labelId = 265;
};
ModeList modeList(const Facts &f);
QVector<Entry> setupBitRates(const Facts &f);
int frameRateMaximum(const Facts &f);
struct FrameRateList
{
    QVector<int> values;
    bool special = false;
};
FrameRateList setupFrameRates(const Facts &f);
QVector<int> rangeOfRates(int first, int last);

// ---- rules run when a choice changes
struct FrameRateRefill
{
    bool refill = false;
    bool blocked = false;       // refilled with the list's signals blocked
    QVector<int> values;
    int select = -1;            // entry to select after the refill, -1 none
    bool setB13 = false;
    int b13 = 0;
};
// The resolution-changed rule's frame-rate part (steps 1 and 2); step 3 is recordSelect.
FrameRateRefill resolutionChanged(const Facts &f, const Selection &s, int b13);
// Step 3: the entry the record's frame rate selects, -1 for none.
int recordFrameRateEntry(const Selection &s, int frameRateCount, int b13);
// Step 4: whether the bit-rate list is cleared before the frame-rate rule runs.
bool clearsBitRates(const Facts &f);

struct ModeChange
{
    QVector<Entry> resolutions;
    int select = -1;
    FrameRateRefill frameRates;
};
ModeChange modeChanged(const Facts &f, int mode, const Codes &c);

struct BitRateFill
{
    bool keep = false;          // the list stays as it is
    QVector<Entry> entries;
    int select = -1;            // -1: leave the selection where the list puts it
};
// The frame-rate rule: the bit-rate list for the current choices.
BitRateFill bitRates(const Facts &f, const Selection &s, quint32 b8);

// ---- store rules
int storeFrameRate(const Facts &f, const Selection &s);
// False when the code stays as it was.
bool storeBitRate(const Facts &f, const Selection &s, quint32 *code);
struct ResolutionStore
{
    int offset = -1;            // 12, 15 or -1 (unchanged)
    int value = 0;
};
ResolutionStore storeResolution(const Facts &f, const Selection &s);

// ---- load rules
// -1 leaves the entry unchanged.
int loadFrameRateEntry(const Facts &f, const Selection &s, int b13);
struct ResolutionLoad
{
    bool modeRule = false;      // rebuild the list through the mode-changed rule
    int entry = 0;
};
ResolutionLoad loadResolution(const Facts &f, const Selection &s, int b12);
int loadBitRateEntry(const Facts &f, const Selection &s, quint32 b8);

// ---- capacity
// Whether the capacity check applies at all for the chosen mode value.
bool capacityApplies(const Facts &f, int mode);
int capacityFor(const Facts &f, int mode);
// Sum of frame rate x weight; weight 4 for resolution codes 0, 1, 9 and 10.
int encodingDemand(const QVector<Codes> &records, int channelCount, int mode);
int resolutionWeight(int code);

} // namespace MainStreamRules
