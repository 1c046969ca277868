/*
 * Holds the constant table of parameter shapes and looks ids up in it. Each row is built by make,
 * and the small wrappers around it switch one flag away from its default, so a row shows only its
 * exceptions. The table has static storage, so the pointers handed out stay valid while the
 * program runs.
 */
#include "KVSimParamTable.h"

namespace {

using S = KVSimParamShape;

// Sizes are in bytes, and 0 leaves that record out. The fixed argument matters only with S::Fixed.
KVSimParamShape make(quint32 id, quint32 header, quint32 item, S::Count count,
                     quint32 fixed = 0)
{
    KVSimParamShape s;
    s.id = id;
    s.headerSize = header;
    s.itemSize = item;
    s.count = count;
    s.fixedCount = fixed;
    // Derived from the count kind, so disks, accounts, sensors and analog inputs are not picked by
    // channel bits.
    s.perChannel = count == S::Channels;
    return s;
}

// Like the other wrappers, works on a copy and returns it, so wrappers can be nested around one
// make call.
KVSimParamShape itemSized(KVSimParamShape s)
{
    s.itemSizeWord = true;
    return s;
}

KVSimParamShape noHeaderSize(KVSimParamShape s)
{
    s.headerSizeWord = false;
    return s;
}

KVSimParamShape writeOnly(KVSimParamShape s)
{
    s.readable = false;
    return s;
}

KVSimParamShape readOnly(KVSimParamShape s)
{
    s.writable = false;
    return s;
}

// Row 503, for example, has a 528-byte header and 48 bytes for each disk, so two disks need 96
// item bytes. The sizes must cover the offsets kvSimFillPageImage writes: in row 586 its last text
// field starts at 268 and is 128 long, ending exactly at 396. A size made smaller would cut such
// fields off.
const KVSimParamShape kShapes[] = {
    readOnly(make(324, 19208, 0, S::None)),
    make(501, 8, 104, S::Channels),
    itemSized(make(502, 0, 476, S::Fixed, 1)),
    make(503, 528, 48, S::Disks),
    make(505, 48, 272, S::Accounts),
    make(507, 8, 24, S::Channels),
    itemSized(make(508, 0, 16, S::Channels)),
    make(509, 0, 108, S::Channels),
    make(510, 0, 276, S::Channels),
    make(511, 272, 0, S::None),
    make(512, 176, 0, S::None),
    make(514, 228, 0, S::None),
    make(516, 0, 344, S::Channels),
    make(517, 0, 32, S::Fixed, 3),
    itemSized(make(518, 0, 72, S::Channels)),
    make(519, 8, 12, S::Channels),
    make(520, 0, 732, S::Channels),
    writeOnly(make(521, 12, 0, S::None)),
    make(524, 152, 0, S::None),
    make(525, 272, 0, S::None),
    make(526, 0, 24, S::Channels),
    make(527, 84, 0, S::None),
    noHeaderSize(make(528, 3112, 0, S::None)),
    make(529, 88, 0, S::None),
    itemSized(make(530, 0, 416, S::Channels)),
    itemSized(make(531, 0, 72, S::Fixed, 1)),
    readOnly(make(533, 56, 0, S::None)),
    make(538, 60, 0, S::None),
    make(545, 0, 24, S::Channels),
    itemSized(make(547, 8, 16, S::IpFilter)),
    make(548, 84, 0, S::None),
    itemSized(make(549, 256, 12, S::Fixed, 1)),
    make(551, 140, 0, S::None),
    make(552, 228, 0, S::None),
    make(556, 88, 0, S::None),
    make(558, 24, 0, S::None),
    make(563, 496, 0, S::None),
    make(564, 240, 0, S::None),
    make(566, 0, 288, S::Channels),
    make(567, 0, 40, S::Channels),
    make(568, 0, 296, S::Channels),
    make(570, 0, 124, S::Channels),
    make(571, 0, 124, S::Channels),
    make(572, 0, 124, S::Channels),
    make(573, 0, 76, S::Channels),
    make(578, 388, 392, S::Channels),
    make(580, 56, 0, S::None),
    make(581, 24, 0, S::None),
    make(582, 60, 0, S::None),
    make(583, 104, 0, S::None),
    make(584, 136, 0, S::None),
    make(585, 0, 392, S::Channels),
    make(586, 396, 0, S::None),
    make(587, 0, 104, S::Channels),
    make(591, 0, 200, S::Fixed, 3),
    itemSized(make(592, 0, 72, S::Fixed, 1)),
    make(595, 0, 424, S::Sensors),
    make(597, 0, 32, S::Analog),
    make(598, 0, 16, S::Channels),
    make(599, 0, 392, S::Channels),
    make(601, 96, 0, S::None),
    readOnly(make(701, 0, 96, S::Channels)),
    readOnly(make(702, 0, 32, S::Channels)),
    make(1003, 19552, 0, S::None),
};

} // namespace

// A linear scan that returns the first match, so row order does not matter, but a second row with
// the same id would never be found.
const KVSimParamShape* KVSimParamTable::find(quint32 id)
{
    for (const KVSimParamShape& s : kShapes) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

// The count pointer is written unconditionally and must not be null.
const KVSimParamShape* KVSimParamTable::all(int* count)
{
    *count = int(sizeof(kShapes) / sizeof(kShapes[0]));
    return kShapes;
}
