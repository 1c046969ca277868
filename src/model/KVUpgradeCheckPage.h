#pragma once

#include <QtGlobal>

// An automatic-upgrade page open for one device; it registers itself on the device while open.
class KVUpgradeCheckPage
{
public:
    virtual ~KVUpgradeCheckPage() = default;
    // 1 an upgrade is offered, 2 a remote upgrade runs, other values the firmware is current.
    virtual void onUpgradeCheckResult(quint8 status) = 0;
};
