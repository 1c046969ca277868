#include "KVDeviceLimits.h"

#include "KVLogRecordMakers.h"
#include "KVRegistryNotices.h"
#include "KVSystemLog.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

namespace {
// A new text: a device refused for its channel count.
constexpr int kChannelCountRefusedText = 4301;
} // namespace

bool KVDeviceLimits::channelCountAccepted(qint64 count)
{
    return count >= 1 && count <= MaxChannels;
}

int KVDeviceLimits::channelsKept(qint64 count)
{
    return int(qBound(qint64(0), count, qint64(MaxChannels)));
}

void KVDeviceLimits::refuseChannelCount(const QString &device, qint64 count)
{
    const QString text =
        getText(kChannelCountRefusedText).arg(device).arg(count).arg(int(MaxChannels));
    KVRegistryNotices::showText(text);
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    // The row names the device alone, so the log shows it in its device column; the toast
    // said why.
    KVLogRecordMakers::queueSystemLog(user ? user->ID : 0, uint8_t(KVSystemLog::DeviceRefused),
                                      false, device);
}
