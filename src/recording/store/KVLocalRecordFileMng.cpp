#include "KVLocalRecordFileMng.h"

#include "RecordingLog.h"

#include "KVConfig.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVRecordClock.h"
#include "KVRecordStoreLock.h"
#include "KVTreeModel.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>

KVLocalRecordFileMng *KVLocalRecordFileMng::instance()
{
    static KVLocalRecordFileMng *policy = new KVLocalRecordFileMng;
    return policy;
}

bool KVLocalRecordFileMng::noUsableSavePath() const
{
    return KVTreeModel::instance()->noUsableSavePath();
}

bool KVLocalRecordFileMng::overwriteAllowed() const
{
    KVConfig *config = KVConfig::instance();
    if (!config->m_localRecordSaveIsCover.boolValue())
        return false;
    if (config->m_localRecordAutoCover.boolValue())
        return true;
    KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current();
    if (!index)
        return false;
    QDate oldestDay;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        const KVLocalRecordFileInfo *oldest = index->oldestFile();
        if (!oldest)
            return false;
        oldestDay = oldest->saveDay;
    }
    const int days = config->m_localRecordDurationDays.intValue();
    return KVRecordClock::now().date() >= oldestDay.addDays(days);
}

bool KVLocalRecordFileMng::freeSpaceMB(int row, qint64 *freeMB) const
{
    return KVTreeModel::instance()->measureFree(row, freeMB);
}

void KVLocalRecordFileMng::checkDisk(bool resting)
{
    // A drive that went away may be back: only paths found offline are asked again.
    KVTreeModel::instance()->refreshOfflinePaths();
    if (KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current()) {
        index->refreshUnavailable();
        // Rows the database refused are tried again on the recorder's own thread.
        index->storePending();
    }
    if (!resting) {
        checkCurrentPath();
        return;
    }
    if (!noUsableSavePath()) {
        // A save path is usable again (a drive ticked again, mounted again, or room made):
        // recording goes on, whatever the loop setting.
        emit DirFullSignal(true);
        return;
    }
    if (overwriteAllowed()) {
        checkCurrentPath();
        emit DirFullSignal(true);
    }
}

void KVLocalRecordFileMng::initialCheck()
{
    const bool none = noUsableSavePath();
    if (none && !overwriteAllowed())
        return;
    if (none)
        checkCurrentPath();
    emit DirFullSignal(true);
}

void KVLocalRecordFileMng::moveTo(int next)
{
    KVTreeModel *tree = KVTreeModel::instance();
    if (next == -1)
        qCDebug(lcRecording) << "nextIndex is not valid" << -1;
    if (next == tree->cachedSavePathIndex())
        return;
    qCDebug(lcRecording) << "nextIndex" << next;
    tree->setCachedSavePathIndex(next);
    emit switchLocalRecordFilepath();
}

void KVLocalRecordFileMng::checkCurrentPath()
{
    KVTreeModel *tree = KVTreeModel::instance();
    const int current = tree->currentSavePathIndex();
    if (current == -1) {
        if (noUsableSavePath() && overwriteAllowed())
            moveTo(nextUsablePathIndex());
        return;
    }
    if (tree->savePathFlag(current) == 2)
        return;
    qint64 free = 0;
    // A drive that cannot be measured is not taken for a full one: nothing is marked and
    // nothing is deleted on its account. One that is not there any more is left for the next
    // usable path.
    if (!freeSpaceMB(current, &free)) {
        const QList<SavePathInfo> paths = tree->savePaths();
        if (current < paths.size() && !paths.at(current).online)
            moveTo(nextUsablePathIndex());
        return;
    }
    if (free >= KVTreeModel::kReserveMB) {
        tree->setSavePathFlag(current, 1);
        return;
    }
    tree->setSavePathFlag(current, 0);
    if (noUsableSavePath() && !overwriteAllowed()) {
        emit DirFullSignal(false);
        return;
    }
    moveTo(nextUsablePathIndex());
}

int KVLocalRecordFileMng::nextUsablePathIndex()
{
    KVTreeModel *tree = KVTreeModel::instance();
    const QList<SavePathInfo> paths = tree->savePaths();
    bool usable = false;
    bool full = false;
    for (const SavePathInfo &p : paths) {
        usable = usable || p.usable();
        full = full || (p.flag == 0 && p.online);
    }
    if (!usable && full) {
        deleteOldestDay();
        tree->removeEmptyDayFolders();
    }
    const QList<SavePathInfo> now = tree->savePaths();
    for (int i = 0; i < now.size(); ++i) {
        if (now.at(i).usable())
            return i;
    }
    return -1;
}

bool KVLocalRecordFileMng::deleteOldestDay()
{
    KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current();
    KVTreeModel *tree = KVTreeModel::instance();
    if (!index)
        return false;
    // Only recordings on full save paths go: an excluded or unmeasured drive loses nothing.
    const QList<SavePathInfo> paths = tree->savePaths();
    QList<KVLocalRecordFileInfo *> candidates;
    QList<int> rows;
    QDate day;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        const QList<KVLocalRecordFileInfo *> records = index->records();
        for (KVLocalRecordFileInfo *r : records) {
            if (r->writing || !r->available)
                continue;
            const int row = tree->savePathIndexOf(r->filePath);
            if (row < 0 || paths.at(row).flag != 0 || !paths.at(row).online)
                continue;
            if (!day.isValid() || r->saveDay < day)
                day = r->saveDay;
        }
        if (!day.isValid())
            return false;
        for (KVLocalRecordFileInfo *r : records) {
            if (r->writing || !r->available || r->saveDay != day)
                continue;
            const int row = tree->savePathIndexOf(r->filePath);
            if (row < 0 || paths.at(row).flag != 0 || !paths.at(row).online)
                continue;
            candidates.append(r);
            if (!rows.contains(row))
                rows.append(row);
        }
    }
    bool deleted = false;
    for (KVLocalRecordFileInfo *r : std::as_const(candidates)) {
        const QString path = QDir::fromNativeSeparators(r->filePath);
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            qCDebug(lcRecording) << "delete file failure" << path;
            continue;
        }
        if (!index->take(r))
            continue;
        deleted = true;
        // The tree lets go of it on its own thread and destroys it then.
        tree->dropRecordFile(r);
    }
    for (int row : std::as_const(rows))
        tree->remeasure(row);
    return deleted;
}

void KVLocalRecordFileMng::dirFullNoRecordChanege(bool start)
{
    if (start && overwriteAllowed())
        emit doWorkReq();
}
