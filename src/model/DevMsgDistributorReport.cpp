/*
 * Collects the replies to a device status report and turns them into a tab-separated text file. A
 * collection opens with the number of devices asked, takes in 614 and 616 replies as they arrive,
 * and ends when the file is written, whether or not that succeeds. The two codes are counted
 * separately, each with its own flag and signal. Only the 616 payloads reach the file; a 614 reply
 * counts just towards completion.
 */
#include "DevMsgDistributor.h"

#include "OwnerOnlyFolder.h"

#include "KVAdapterRecords.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "VexaLog.h"
#include "WholeFileWriter.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <cstring>

void DevMsgDistributor::setReportDeviceCount(int count)
{
    // A negative count becomes 0. Totals are compared only when a reply arrives, so nothing is
    // emitted from here.
    m_reportDeviceCount = qMax(0, count);
    m_reportPending = true;
    m_statusReplies.clear();
    m_lastReplies.clear();
    m_statusReportAll = false;
    m_lastReportAll = false;
}

void DevMsgDistributor::collectReportReply(KVDevice *device, int code, const QByteArray &payload)
{
    // 614 also answers the sessions' own alarm-status queries: only a pending report collects.
    if (!m_reportPending || !device)
        return;
    if (code == 614) {
        // A device that answers twice counts once, so with a count of 3 the signal waits for three
        // different devices.
        if (!m_statusReplies.contains(device))
            m_statusReplies.append(device);
        if (!m_statusReportAll && m_statusReplies.size() >= m_reportDeviceCount) {
            // Set before the emit, so a directly connected slot already reads the report as
            // complete; it also keeps later replies from signalling again.
            m_statusReportAll = true;
            emit StatusReportAllGet();
        }
    } else if (code == 616) {
        // A repeated 616 replaces the device's earlier payload without raising the count.
        m_lastReplies.insert(device, payload);
        if (!m_lastReportAll && m_lastReplies.size() >= m_reportDeviceCount) {
            m_lastReportAll = true;
            emit LastReportAllGet();
        }
    }
}

QString DevMsgDistributor::writeStatusReport(const QList<KVDevice *> &listed)
{
    if (!m_reportPending)
        return QString();
    // Closes the collection first: later replies are ignored, and another call returns an empty
    // path until a new count is set.
    m_reportPending = false;
    m_statusReportAll = false;
    m_lastReportAll = false;
    const QString folder = KVConfig::instance()->reportDir();
    const QString path = folder + QStringLiteral("/Drisk_")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))
                         + QStringLiteral(".txt");
    // Whole or not at all: a report cut short by a full disk would pass for a smaller fleet.
    WholeFileWriter file(path);
    if (!ownerOnlyFolder(folder) || !file.open()) {
        qCWarning(lcModel) << "the status report could not be written:" << path
                           << file.errorString();
        m_statusReplies.clear();
        m_lastReplies.clear();
        return QString();
    }
    QTextStream out(&file);
    out << "Name\tAddress\tPort\tOnline\tChannels\tOnline channels\tRecording channels\n";
    for (const KVDevice *d : listed) {
        if (!d)
            continue;
        KVStatusReport r = {};
        const QByteArray reply = m_lastReplies.value(d);
        // A reply shorter than the struct counts as no answer, which leaves r zeroed and takes the
        // channel count from the device itself.
        const bool answered = reply.size() >= int(sizeof(KVStatusReport));
        if (answered)
            std::memcpy(&r, reply.constData(), sizeof(r));
        // A device that answered but has since left LoggedIn is listed offline with 0 online and
        // recording channels, yet keeps the channel count it reported.
        const bool online = answered && d->status() == KVDevice::LoggedIn;
        out << d->Name << '\t' << d->Address << '\t' << d->Port << '\t'
            << (online ? "online" : "offline") << '\t'
            << (answered ? r.channelCount : d->ChannelNum) << '\t'
            << (online ? qPopulationCount(r.onlineMask) : 0) << '\t'
            << (online ? qPopulationCount(r.recordingMask) : 0) << '\n';
    }
    // The stream buffers its text, so it must reach the file before commit().
    out.flush();
    m_statusReplies.clear();
    m_lastReplies.clear();
    if (!file.commit()) {
        qCWarning(lcModel) << "the status report could not be written:" << path
                           << file.errorString();
        return QString();
    }
    return path;
}
