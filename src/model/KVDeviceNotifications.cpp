// What a logged-in device reports on its own: alarms, channel states and lists, upgrade
// progress, and the analytics rules whose shapes the live view draws over the picture.
#include "KVDevice.h"
#include "KVDeviceLimits.h"

#include "VexaLog.h"

#include "DevMsgDistributor.h"
#include "KVConfig.h"
#include "KVDevicePayload.h"
#include "KVUpgradeCheckPage.h"

#include <QMutexLocker>

#include <cstring>

namespace {

// The editions that ask for the alarm status after an alarm and show the reply over the picture.
bool alarmStatusEdition()
{
    const KVConfig *config = KVConfig::instance();
    return config->isCastrow() || config->isBrenlow() || config->isFellspar();
}

} // namespace

// Sorts the device's notifications by code; a code without a case is dropped. The distributor may
// be null, so each use tests it, while the device's own state is updated regardless.
void KVDevice::handleNotification(int code, const QByteArray &payload)
{
    switch (code) {
    case 189:
    case 191:
    case 192:
        onAlarm(code, payload);
        break;
    case 190:
        onChannelState(payload);
        break;
    case 203:
        onUpgradeProgress(payload);
        break;
    case 205:
        qCDebug(lcModel) << "MsgIntelPeaAlarm";
        // Stored first, so the new shapes are in place when the distributor is told.
        storePeaAnalysis(payload);
        if (DevMsgDistributor *d = distributor())
            d->markAnalyticsChannels(this, 566);
        break;
    case 206:
        qCDebug(lcModel) << "MsgOscRuleAlarm";
        storeOscAnalysis(payload);
        if (DevMsgDistributor *d = distributor())
            d->markAnalyticsChannels(this, 568);
        break;
    case 610:
    case 614:
        onAlarmStatus(payload);
        // Both status replies are handled alike, but only 614 also counts as a report reply.
        if (code == 614) {
            if (DevMsgDistributor *d = distributor())
                d->collectReportReply(this, code, payload);
        }
        break;
    case 616:
        if (DevMsgDistributor *d = distributor())
            d->collectReportReply(this, code, payload);
        break;
    case 611:
        onChannelList(payload);
        break;
    default:
        break;
    }
}

void KVDevice::onAlarm(int code, const QByteArray &payload)
{
    // Bit 1 of flags240 picks the command: 0x03 sends 614, 0x01 sends 610. The reply comes back
    // later through onAlarmStatus. Code 192 asks for nothing and is only cached.
    if ((code == 189 || code == 191) && alarmStatusEdition())
        sendCommand((m_deviceInfo.flags240 & 0x02) ? CmdAlarmStatusNew : CmdAlarmStatus);
    if (DevMsgDistributor *d = distributor())
        d->cacheAlarm(this, code, payload);
}

void KVDevice::onChannelState(const QByteArray &payload)
{
    const bool kind3 = m_deviceKind == 3;
    // Kind 3 always passes; another kind needs a nonzero low nibble, so hybridFlags 0x10 is
    // ignored and 0x12 is taken.
    if (!kind3 && (m_deviceInfo.hybridFlags & 0x0F) == 0)
        return;
    KVDevicePayload::ChannelState report;
    if (!KVDevicePayload::channelState(payload, kind3, report))
        return;
    // The index counts from 0: with 16 channels, 15 is the last one accepted.
    if (report.index < 0 || quint32(report.index) >= ChannelNum) {
        qCDebug(lcModel) << "channel state for channel" << report.index << "outside" << ChannelNum
                 << "channels dropped";
        return;
    }
    // The records can be fewer than ChannelNum, or none at all; the report then changes no record
    // but still reaches the distributor.
    if (report.index < m_channelStatus.size()) {
        KVChannelStatus &s = m_channelStatus[report.index];
        s.state = report.state;
        s.value190 = report.value;
        s.ability = report.ability;
    }
    if (DevMsgDistributor *d = distributor()) {
        d->applyChannelState(this, report.index, report.state);
        d->refreshDevice(this, false);
    }
}

void KVDevice::onUpgradeProgress(const QByteArray &payload)
{
    if (!m_upgradeCapable)
        return;
    KVDevicePayload::UpgradeProgress progress;
    if (!KVDevicePayload::upgradeProgress(payload, progress))
        return;
    DevMsgDistributor *d = distributor();
    if (progress.state == 1) {
        // A running upgrade repeats its percentage, so only a change updates the row. States 0, 2
        // and 3 are passed on every time.
        if (progress.percent != m_lastUpgradePercent) {
            if (d)
                d->updateUpgradeRow(this, 1, progress.percent, false);
            m_lastUpgradePercent = progress.percent;
        }
    } else if (progress.state == 0 || progress.state == 2 || progress.state == 3) {
        if (d)
            d->updateUpgradeRow(this, progress.state, progress.percent, false);
    }
}

// One payload serves two readers: the upgrade status, for devices that take part in upgrades, and
// the alarm display of certain editions. A negative upgrade status means there is none to act on.
void KVDevice::onAlarmStatus(const QByteArray &payload)
{
    DevMsgDistributor *d = distributor();
    if (m_upgradeCapable) {
        const int status = KVDevicePayload::upgradeStatus(payload);
        if (status >= 0) {
            // This edition hands every status to the open upgrade page and starts nothing itself;
            // without a page the status is dropped.
            if (KVConfig::instance()->isStellwick()) {
                if (m_upgradePage)
                    m_upgradePage->onUpgradeCheckResult(quint8(status));
            } else if (status == 1) {
                // No real percentage equals -1, so the first progress report of the next upgrade
                // is shown, even if it repeats the last figure of the previous one.
                m_lastUpgradePercent = -1;
                if (d)
                    d->forwardUpgradeStatus(this);
            } else if (status == 5) {
                m_lastUpgradePercent = -1;
                if (d)
                    d->startUpgradeNow(this);
            }
        }
    }
    if (alarmStatusEdition() && d)
        d->showAlarmStatusOsd(payload, this);
}

void KVDevice::onChannelList(const QByteArray &payload)
{
    // Stricter than onChannelState: the low nibble must be exactly 1, so hybridFlags 0x02 passes
    // there but not here.
    if (m_deviceKind != 3 && (m_deviceInfo.hybridFlags & 0x0F) != 1)
        return;
    KVChannelStatus zero;
    std::memset(&zero, 0, sizeof(zero));
    // Devices that keep no state records still report the list; it then only feeds the tree.
    QVector<KVChannelStatus> scratch;
    // A reference, so writes below reach the member when it has records. Otherwise they go to the
    // scratch list and the member stays empty, which keeps hasChannelStatus() false.
    QVector<KVChannelStatus> &records = m_channelStatus.isEmpty() ? scratch : m_channelStatus;
    // Capped at 256, which bounds the allocation and matches the 8 x 32 bits of the mask: a
    // ChannelNum of 300 gives 256.
    const int kept = KVDeviceLimits::channelsKept(ChannelNum);
    if (records.isEmpty())
        records = QVector<KVChannelStatus>(kept, zero);
    const int count = qMin(int(records.size()), kept);
    // Decoded into a copy, and only the filled part is taken over. After a short list the
    // remaining channels keep their earlier state, and that state still counts in the mask.
    QVector<KVChannelStatus> delivered = records.mid(0, count);
    const int filled = KVDevicePayload::channelList(payload, delivered);
    quint32 mask[8] = {};
    for (int i = 0; i < count; ++i) {
        if (i < filled) {
            records[i] = delivered.at(i);
            qCDebug(lcModel) << "channel" << i + 1 << "ability" << records.at(i).ability << "state"
                     << records.at(i).state;
        }
        // One bit per connected channel, counted from 0: index 37 sets bit 5 of mask[1].
        if (i < 256 && records.at(i).state == 2)
            mask[i / 32] |= 1u << (i % 32);
    }
    if (DevMsgDistributor *d = distributor()) {
        d->applyChannelStates(this, mask);
        d->refreshDevice(this, false);
    }
}

void KVDevice::handlePlaybackNotice(int code)
{
    qCDebug(lcModel) << "device playback notice" << code << Name;
    DevMsgDistributor *d = distributor();
    if (!d)
        return;
    // 306 concerns this device alone; the call for 307 names no device.
    if (code == 306)
        d->stopLiveAndPlayback(this);
    else if (code == 307)
        d->stopDownloadsAndPlayback();
}

// ---------------------------------------------------------------------------------------------
// Analytics overlay shapes

bool KVDevice::peaAnalysisInfo(int channel, QVector<AnalysisLine> &lines,
                               QVector<AnalysisPerimeter> &regions)
{
    // A channel out of range returns before the lists are touched; one without a store returns
    // false with both lists emptied.
    if (channel < 0 || quint32(channel) >= ChannelNum)
        return false;
    lines.clear();
    regions.clear();
    // Held until the shapes are copied out, since an update could otherwise delete the store
    // during the read.
    QMutexLocker lock(&m_mutex);
    KVInAnalysis *store = m_analysis.value(channel);
    if (!store)
        return false;
    store->peaData(lines, regions);
    return true;
}

bool KVDevice::oscAnalysisInfo(int channel, QVector<AnalysisArea> &rects)
{
    if (channel < 0 || quint32(channel) >= ChannelNum)
        return false;
    rects.clear();
    QMutexLocker lock(&m_mutex);
    KVInAnalysis *store = m_analysis.value(channel);
    if (!store)
        return false;
    store->oscData(rects);
    return true;
}

void KVDevice::clearAnalysisInfo()
{
    QMutexLocker lock(&m_mutex);
    // This frees the stores but leaves their pointers in the hash, so the clear must follow under
    // the same lock.
    qDeleteAll(m_analysis);
    m_analysis.clear();
}

// The payload holds one fixed-size block per channel, back to back from channel 0. Each block
// replaces the channel's line and region shapes, and an empty one removes them.
void KVDevice::storePeaAnalysis(const QByteArray &payload)
{
    const int block = KVDevicePayload::PeaBlockSize;
    for (quint32 n = 0; n < ChannelNum; ++n) {
        const qsizetype offset = qsizetype(n) * block;
        // Stops at the first incomplete block. With 4 channels and two and a half blocks, channels
        // 0 and 1 are updated while 2 and 3 keep their old shapes.
        if (offset + block > payload.size()) {
            qCDebug(lcModel) << "line rules cover" << n << "of" << ChannelNum << "channels";
            break;
        }
        QVector<AnalysisLine> lines;
        QVector<AnalysisPerimeter> regions;
        KVDevicePayload::peaBlock(payload.constData() + offset, lines, regions);
        // The update runs the lambda before it returns, so capturing the local lists by reference
        // holds. hasOscData tells it whether the store is still needed once these lists are empty.
        updateAnalysisStore(
            int(n), !lines.isEmpty() || !regions.isEmpty(),
            [&](KVInAnalysis *store) { store->setPeaData(lines, regions); },
            &KVInAnalysis::hasOscData);
    }
}

// Works like storePeaAnalysis with its own block size, and asks about the other kind of shapes
// before a store is dropped.
void KVDevice::storeOscAnalysis(const QByteArray &payload)
{
    const int block = KVDevicePayload::OscBlockSize;
    for (quint32 n = 0; n < ChannelNum; ++n) {
        const qsizetype offset = qsizetype(n) * block;
        if (offset + block > payload.size()) {
            qCDebug(lcModel) << "object rules cover" << n << "of" << ChannelNum << "channels";
            break;
        }
        QVector<AnalysisArea> rects;
        KVDevicePayload::oscBlock(payload.constData() + offset, rects);
        updateAnalysisStore(
            int(n), !rects.isEmpty(), [&](KVInAnalysis *store) { store->setOscData(rects); },
            &KVInAnalysis::hasPeaData);
    }
}

// The draw callback reads the store from the adapter's thread: every change holds the mutex.
// A channel left with shapes of neither kind loses its store.
void KVDevice::updateAnalysisStore(int channel, bool yielded,
                                   const std::function<void(KVInAnalysis *)> &setShapes,
                                   bool (KVInAnalysis::*hasOtherKind)() const)
{
    QMutexLocker lock(&m_mutex);
    KVInAnalysis *store = m_analysis.value(channel);
    // A store is created only when there are shapes to put in it, so channels without rules take
    // no entry in the hash.
    if (yielded) {
        if (!store) {
            store = new KVInAnalysis;
            m_analysis.insert(channel, store);
            qCDebug(lcModel) << "Insert m_hashInAnalysisInfo" << m_analysis.size();
        }
        setShapes(store);
    } else if (store) {
        // The other kind's shapes share this store, so it must stay; only this kind is emptied.
        if ((store->*hasOtherKind)()) {
            setShapes(store); // the kind's lists are empty here
        } else {
            // Taken out of the hash before it is deleted, so no dangling pointer stays behind for
            // later lookups.
            m_analysis.remove(channel);
            delete store;
        }
    }
}
