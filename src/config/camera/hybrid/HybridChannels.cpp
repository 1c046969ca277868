/*
 * Counts a device's analog channels and numbers channel names from a zero-based index: with 4
 * analog channels, index 3 gives number 4 and index 4 gives the prefix and number 1.
 */
#include "HybridChannels.h"

#include "LanguageTable.h"
#include "ParamDlg.h"

namespace HybridChannels {

int analogCount(const ParamDlg *page)
{
    const RemoteDeviceInfo *record = page ? page->deviceRecord() : nullptr;
    return record ? int(record->info.analogCount) : 0;
}

QString name(int index, int analogCount, const QString &ipPrefix)
{
    if (index < analogCount)
        return getText(1487) + QString::number(index + 1);
    return ipPrefix + getText(1487) + QString::number(index - analogCount + 1);
}

} // namespace HybridChannels
