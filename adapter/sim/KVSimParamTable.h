#pragma once

#include <QtGlobal>

// Shape of one device parameter id of the simulated devices: header record, item record
// and how many items a device holds.
struct KVSimParamShape
{
    enum Count { None, Channels, Fixed, Disks, Accounts, Sensors, Analog, IpFilter };

    quint32 id = 0;
    quint32 headerSize = 0;        // 0 = no header record
    quint32 itemSize = 0;          // 0 = no items
    Count count = None;
    quint32 fixedCount = 0;        // for Fixed
    bool headerSizeWord = true;    // the header starts with its own size
    bool itemSizeWord = false;     // every item starts with its own size
    bool perChannel = false;       // the selector's channel bits pick the items
    bool writable = true;
    bool readable = true;

    // One record and no items: it may travel in either slot of a request.
    bool singleRecord() const { return headerSize && !itemSize; }
    // No header and exactly one item: a header slot of a request fills that item.
    bool singleItem() const { return !headerSize && count == Fixed && fixedCount == 1; }
};

class KVSimParamTable
{
public:
    // Null for an id the simulated devices do not know.
    static const KVSimParamShape* find(quint32 id);
    static const KVSimParamShape* all(int* count);
};
