#pragma once

#include "KVAdapterRecords.h"

#include <QString>
#include <QVector>

// The sub stream page's rules (parameter 526): the frame-rate ceiling, the bit-rate lists and
// the codes their entries stand for.
namespace SubStreamRules {

extern const int subStreamBitRates[20];

struct Facts
{
    int type = 0;
    quint32 low = 0;
    quint32 high = 0;
    bool ntsc = false;          // 167 non-zero
    int switchCount = 0;        // 174
    int lowestCode = 0;         // 179
    int highestCode = 0;        // 180
    int mode = 0;               // 184
    int family = 0;             // 222
    int hybridKind = 0;         // 244 low nibble
    bool rateByFrameRate = false; // 244 bit 0x10
    int analogCount = 0;        // 245
    int capacitySwitch = 0;     // 280-281
    bool mordane = false;
    bool stellwick = false;

    static Facts fromBlock(const KVDeviceInfo &block, bool mordane, bool stellwick);
    // High half 0x4B560005 with low half 0x50206 or 0x70103.
    bool specialModel() const;
    bool fixedRates() const { return type == 3 || type == 4; }
};

struct Entry
{
    QString text;
    int code = -1;
};

int maxFrameRate(const Facts &f);
// The plain list of the device (lowest to highest code), or the fixed and edition lists.
QVector<Entry> plainBitRates(const Facts &f);
// The rates a frame-rate code allows (the row is clamped to the standard's table).
QVector<Entry> rangeBitRates(bool ntsc, int frameRateCode);
QVector<Entry> specialBitRates();

int frameRateCode(const Facts &f, int entry);
int frameRateEntry(const Facts &f, int code);
// The code the chosen bit-rate entry stores; `recordCode` when the entry names none.
int storeBitRate(const Facts &f, const QVector<Entry> &entries, int entry, int recordCode);
// The entry that shows a stored code, -1 to leave the selection.
int bitRateEntry(const Facts &f, const QVector<Entry> &entries, int code);

// The highest frame-rate code of the other channels when the shown one is above it (modes 0
// and 2): 5 for PAL, 6 for NTSC.
int frameRateLimit(const Facts &f);
bool lowersOthers(const Facts &f, int code);

// Sum of frame-rate codes against 10 per channel.
bool capacityPasses(const QVector<int> &frameRateCodes, int channelCount);

} // namespace SubStreamRules
