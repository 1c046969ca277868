#include "FuzzSupport.h"
#include "KVDevicePayload.h"

// Input: one byte choosing the notification, one the channel count, then the payload. The payload
// goes through every reader the device session and the alarm model use for that notification,
// the analytics blocks cut from it the way the session cuts them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::scratch();
    static const int codes[] = {189, 190, 191, 192, 203, 205, 206, 610, 611, 614};
    if (size < 2)
        return 0;
    const int code = codes[data[0] % (sizeof codes / sizeof *codes)];
    const int channels = data[1];
    const QByteArray payload = fuzz::bytes(data + 2, size - 2);

    KVDevicePayload::ChannelAlarm alarm;
    KVDevicePayload::ordinaryAlarm(payload, code, alarm);
    const QList<KVDevicePayload::ChannelAlarm> alarms =
        KVDevicePayload::perChannelAlarms(payload, code, channels);
    for (const KVDevicePayload::ChannelAlarm &a : alarms) {
        if (a.channelNo < 1 || a.channelNo > channels)
            std::abort();
    }
    KVDevicePayload::ChannelState state;
    KVDevicePayload::channelState(payload, channels % 2, state);
    QVector<KVChannelStatus> statuses(channels);
    if (KVDevicePayload::channelList(payload, statuses) > channels)
        std::abort();
    KVDevicePayload::UpgradeProgress progress;
    KVDevicePayload::upgradeProgress(payload, progress);
    KVDevicePayload::upgradeStatus(payload);
    for (qsizetype offset = 0; offset + KVDevicePayload::PeaBlockSize <= payload.size()
         && offset / KVDevicePayload::PeaBlockSize < channels;
         offset += KVDevicePayload::PeaBlockSize) {
        QVector<AnalysisLine> lines;
        QVector<AnalysisPerimeter> regions;
        KVDevicePayload::peaBlock(payload.constData() + offset, lines, regions);
    }
    for (qsizetype offset = 0; offset + KVDevicePayload::OscBlockSize <= payload.size()
         && offset / KVDevicePayload::OscBlockSize < channels;
         offset += KVDevicePayload::OscBlockSize) {
        QVector<AnalysisArea> rects;
        KVDevicePayload::oscBlock(payload.constData() + offset, rects);
    }
    return 0;
}
