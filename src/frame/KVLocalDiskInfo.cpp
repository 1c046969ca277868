#include "KVLocalDiskInfo.h"

#include "VexaLog.h"

#include "KVConfig.h"
#include "PublishOnce.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

QAtomicPointer<KVLocalDiskInfo> s_pMonitor;

// Only the configured folder itself is measured: the nearest existing parent of a folder
// that is missing (or whose disk is not mounted) usually lies on another disk, which would be
// watched in its place.
QString measurableFolder(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : QString();
}

bool measureVolume(const QString &path, quint64 &totalMB, quint64 &freeMB)
{
    const QString existing = measurableFolder(path);
    if (existing.isEmpty()) {
        qCDebug(lcFrame) << "free space unknown: no such folder" << path;
        return false;
    }
    QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady() || storage.bytesTotal() < 0
        || storage.bytesFree() < 0) {
        qCDebug(lcFrame) << "free space unknown: the volume of" << path << "cannot be measured";
        return false;
    }
    // The volume's free bytes, not the caller's quota. The outputs are written only here, so a
    // failure leaves them as they were.
    totalMB = quint64(storage.bytesTotal()) >> 20;
    freeMB = quint64(storage.bytesFree()) >> 20;
    return true;
}

} // namespace

KVLocalDiskInfo *KVLocalDiskInfo::instance()
{
    return publishOnce(s_pMonitor, [] { return new KVLocalDiskInfo; });
}

KVLocalDiskInfo::KVLocalDiskInfo(QObject *parent) : QObject(parent)
{
}

std::optional<quint64> KVLocalDiskInfo::measureFreeMB(const QString &path)
{
    quint64 total = 0;
    quint64 free = 0;
    if (!measureVolume(path, total, free))
        return std::nullopt;
    return free;
}

quint64 KVLocalDiskInfo::freeSpaceMB(const QString &path)
{
    return measureFreeMB(path).value_or(0);
}

bool KVLocalDiskInfo::diskSpaceMB(const QString &path, quint64 &totalMB, quint64 &freeMB)
{
    return measureVolume(path, totalMB, freeMB);
}

bool KVLocalDiskInfo::isShortOfSpace(std::optional<quint64> freeMB, quint64 limitMB)
{
    return freeMB.has_value() && *freeMB < limitMB;
}

QString KVLocalDiskInfo::volumeOf(const QString &path)
{
    const QString existing = measurableFolder(path);
    if (existing.isEmpty())
        return path;
    const QStorageInfo storage(existing);
    return storage.isValid() ? storage.rootPath() : path;
}

std::optional<quint64> KVLocalDiskInfo::measure(const QString &path) const
{
    return measureFreeMB(path);
}

quint64 KVLocalDiskInfo::recoveredAtMB(quint64 limitMB)
{
    return limitMB + qMax(kRecoveredMarginMB, limitMB / 10);
}

bool KVLocalDiskInfo::checkFreeSpace(const QString &path)
{
    const std::optional<quint64> free = measure(path);
    const quint64 limit = quint64(qMax(0, KVConfig::instance()->m_diskFree.intValue()));
    if (!isShortOfSpace(free, limit)) {
        if (free.has_value() && (limit == 0 || *free >= recoveredAtMB(limit)))
            m_shortageTold.clear();
        return false;
    }
    // Once a shortage: told again only after the volume had room, or for another folder.
    if (m_shortageTold == path)
        return true;
    m_shortageTold = path;
    emit showMessageRequest(volumeOf(path));
    return true;
}

void KVLocalDiskInfo::doWork()
{
    if (m_timerId == 0)
        m_timerId = startTimer(kCheckIntervalMs);
}

void KVLocalDiskInfo::wmQuit()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void KVLocalDiskInfo::timerEvent(QTimerEvent *)
{
    // Read on every tick, so a change in the settings counts from the next check on.
    KVConfig *config = KVConfig::instance();
    if (!config->m_isSetDiskFree.boolValue())
        return;
    checkFreeSpace(config->m_videoPath.stringValue());
}
