#pragma once

// What the two record sweeps over the default fleet's pages share: the records whose write is
// an order, and the fields the device decides itself.

#include "KVSimParamTable.h"

#include <QtGlobal>

namespace RecordSweep {

// Records whose write is an order to the device (restore, log search, file install), not a
// copy of what it holds.
inline bool isOrderRecord(quint32 id)
{
    const KVSimParamShape *shape = KVSimParamTable::find(id);
    return !shape || !shape->readable || id == 580;
}

// Fields whose value the device itself decides when it is read, so that what a page wrote is
// not what it reads back.
struct DeviceOwnedField
{
    quint32 paramId;
    int offset;
    int width;
    const char *why;
};
inline const DeviceOwnedField kDeviceOwnedFields[] = {
    {511, 20, 4, "the web port: a simulated device serves its web page, and reports its port, "
                 "only on a loopback address (0 elsewhere)"},
    {524, 8, 8, "the General page's clock: the page runs on the clock the device reported "
                "and every save sets it"},
};

inline bool deviceOwned(quint32 paramId, int offset)
{
    for (const DeviceOwnedField &f : kDeviceOwnedFields) {
        if (f.paramId == paramId && offset >= f.offset && offset < f.offset + f.width)
            return true;
    }
    return false;
}

} // namespace RecordSweep
