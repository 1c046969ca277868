#include "KVTreeModel.h"

#include "RecordingLog.h"

#include "KVDriveWriteProbe.h"
#include "KVRecordStoreLock.h"
#include "LanguageTable.h"
#include "UserSettings.h"

#include <QDebug>
#include <QDir>
#include <QMutexLocker>
#include <QTableWidget>

#include <cerrno>

// Why a save path takes no recordings, what the disk table shows of it, and the count of the
// record files started on each drive.

namespace {
QString gigabytes(qint64 mb)
{
    return QString::number(double(mb) / 1024.0, 'f', 2);
}
} // namespace

QString KVTreeModel::waitReason(const SavePathInfo &info)
{
    if (info.flag == 2 || info.usable())
        return QString();
    if (info.otherDrive)
        return getText(info.olderCopy ? 5519 : 5515);
    if (!info.online)
        return getText(info.mountedOver ? 5514 : 5513);
    if (!info.writable)
        return KVDriveWriteProbe::reasonText(info.refusal != 0 ? info.refusal : EIO);
    return getText(5516).arg(info.freeMB);
}

int KVTreeModel::waitCause(const SavePathInfo &info)
{
    if (info.flag == 2 || info.usable())
        return 0;
    if (info.otherDrive)
        return info.olderCopy ? 5 : 1;
    if (!info.online)
        return info.mountedOver ? 2 : 3;
    if (!info.writable)
        return 16 + (info.refusal != 0 ? info.refusal : EIO);
    return 4;
}

QString KVTreeModel::waitReasons() const
{
    const QList<SavePathInfo> list = savePaths();
    QStringList reasons;
    for (const SavePathInfo &info : list) {
        if (info.usable())
            return QString();
        const QString why = waitReason(info);
        if (!why.isEmpty() && !reasons.contains(why))
            reasons << why;
    }
    return reasons.join(QStringLiteral("; "));
}

void KVTreeModel::setToldCause(int row, int cause)
{
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    if (row >= 0 && row < m_savePathInfos.size())
        m_savePathInfos[row].toldCause = cause;
}

void KVTreeModel::showDiskFigures(QTableWidget *table) const
{
    const QList<SavePathInfo> list = savePaths();
    for (int r = 0; r < list.size() && r < table->rowCount(); ++r) {
        const SavePathInfo &info = list.at(r);
        // The figures of what is mounted there now; a drive away has none.
        const bool sized = info.online || info.totalMB > 0;
        table->setItem(r, 2, new QTableWidgetItem(sized ? gigabytes(info.totalMB) : QString()));
        table->setItem(r, 3, new QTableWidgetItem(sized ? gigabytes(info.freeMB) : QString()));
        const QString why = waitReason(info);
        if (QTableWidgetItem *path = table->item(r, 1))
            path->setToolTip(why.isEmpty() ? info.path : info.path + QStringLiteral("\n") + why);
    }
}

void KVTreeModel::recordFileStarted(const QString &filePath)
{
    const QString file = QDir::cleanPath(QDir::fromNativeSeparators(filePath));
    QMutexLocker lock(&KVRecordStoreLock::mutex());
    for (SavePathInfo &info : m_savePathInfos) {
        if (file.startsWith(QDir::cleanPath(info.path) + QLatin1Char('/'))) {
            info.started = true;
            return;
        }
    }
}

void KVTreeModel::countStartedFiles()
{
    QList<int> rows;
    QList<SavePathInfo> paths;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        for (int i = 0; i < m_savePathInfos.size(); ++i) {
            if (!m_savePathInfos.at(i).started)
                continue;
            m_savePathInfos[i].started = false;
            rows << i;
            paths << m_savePathInfos.at(i);
        }
    }
    bool counted = false;
    for (int k = 0; k < rows.size(); ++k) {
        SavePathInfo info = paths.at(k);
        // First on the drive, then in the settings: a drive ahead of the settings is learnt
        // at its next look; one behind them is an older copy.
        if (!info.online || info.otherDrive
            || !KVSaveDriveIdentity::advance(info.path, &info.identity))
            continue;
        KVSaveDriveIdentity::storeKnown(info.drive, info.identity, nullptr, false);
        counted = true;
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        if (rows.at(k) < m_savePathInfos.size()
            && m_savePathInfos.at(rows.at(k)).identity.mark == info.identity.mark)
            m_savePathInfos[rows.at(k)].identity.generation = info.identity.generation;
    }
    // Written now, one write for every file started since the last tick (files start together
    // at the length's end): a count the drive alone held when the client was killed would be
    // learnt back from whatever drive stands there next, and a copy of the drive made before
    // those files would pass for the drive itself, hiding their rows without a word.
    QString why;
    if (counted && !syncUserSettings(&why))
        qCWarning(lcRecording) << "the count of record files started on the save drives is"
                               << "kept for the settings' next write:" << why;
}
