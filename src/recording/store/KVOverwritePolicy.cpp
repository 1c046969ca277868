/*
 * Picks the oldest recording that loop overwrite may delete, removes its index entry and its file
 * in that order, and judges from free-space figures whether deleting more would help. A caller
 * runs choose under the record store lock, passes the resulting Choice to remove, then feeds the
 * measured gain to afterDeletion. Failures in remove are remembered in two path-keyed members that
 * skipped consults, so the next choose passes over those files. The path states returned here are
 * only values; the caller stores them.
 */
#include "KVOverwritePolicy.h"

#include "RecordingLog.h"

#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVRecordStoreLock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

bool KVOverwritePolicy::mayFree(const SavePathInfo &path)
{
    return path.flag == 0 && path.online && path.reclaimStop == SavePathInfo::NotStopped;
}

int KVOverwritePolicy::pathRowOf(const QList<SavePathInfo> &paths, const QString &filePath)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(filePath));
    for (int i = 0; i < paths.size(); ++i) {
        if (path.startsWith(paths.at(i).path))
            return i;
    }
    return -1;
}

// Times come from the caller's clock: a row refused at 10000 ms is skipped through 39999 and tried
// again at 40000.
bool KVOverwritePolicy::skipped(const QString &path, qint64 nowMs) const
{
    if (m_undeletable.contains(path))
        return true;
    const auto it = m_rowRefusedUntil.constFind(path);
    return it != m_rowRefusedUntil.cend() && nowMs < it.value();
}

KVOverwritePolicy::Choice KVOverwritePolicy::choose(const QList<KVLocalRecordFileInfo *> &records,
                                                    const QList<SavePathInfo> &paths,
                                                    qint64 nowMs) const
{
    Choice choice;
    for (KVLocalRecordFileInfo *r : records) {
        // A file the adapter writes and a drive that is away lose nothing.
        if (r->writing || !r->available)
            continue;
        const int row = pathRowOf(paths, r->filePath);
        if (row < 0 || !mayFree(paths.at(row)))
            continue;
        const QString path = QDir::fromNativeSeparators(r->filePath);
        if (skipped(path, nowMs)) {
            // Only a refused row counts as waiting, since its delay runs out; an undeletable file
            // gives no reason to wait.
            choice.waiting = choice.waiting || !m_undeletable.contains(path);
            continue;
        }
        // With equal save times the record listed first stays chosen.
        if (choice.record && r->SaveTime >= choice.record->SaveTime)
            continue;
        choice.record = r;
        choice.row = row;
        choice.path = path;
    }
    if (choice.record)
        choice.waiting = false;
    return choice;
}

KVOverwritePolicy::Outcome KVOverwritePolicy::remove(KVLocalRecordFileInfosMng *index,
                                                     const Choice &choice, qint64 nowMs)
{
    KVLocalRecordFileInfo *record = choice.record;
    // Out of the index: the tree lets go of it on its own thread and destroys it then.
    const auto drop = [record] {
        if (KVTreeModel *tree = KVTreeModel::existing())
            tree->dropRecordFile(record);
        else
            delete record;
    };
    if (!QFileInfo::exists(choice.path)) {
        // Gone already: its row goes only when the drive it was written on says so.
        if (!index->fileGoneFromItsDrive(record)) {
            // choose reads this flag under the same lock, and passes over the record while it is
            // false.
            QMutexLocker lock(&KVRecordStoreLock::mutex());
            record->available = false;
            return Outcome::Away;
        }
        if (!index->take(record)) {
            m_rowRefusedUntil.insert(choice.path, nowMs + kRowRetryMs);
            return Outcome::RowRefused;
        }
        drop();
        return Outcome::RowGone;
    }
    if (!index->take(record)) {
        qCDebug(lcRecording) << "loop overwrite: the row of" << choice.path
                             << "was refused; its file stays, the next recording goes";
        m_rowRefusedUntil.insert(choice.path, nowMs + kRowRetryMs);
        return Outcome::RowRefused;
    }
    m_rowRefusedUntil.remove(choice.path);
    // A failed remove still counts as deleted when the file has vanished in the meantime.
    if (!QFile::remove(choice.path) && QFileInfo::exists(choice.path)) {
        qCDebug(lcRecording) << "delete file failure" << choice.path;
        // Its row comes back (written now, or kept and written later like any refused row).
        record->ID = -1;
        index->add(record);
        // No drop on this path: the record was just handed back to the index.
        m_undeletable.insert(choice.path);
        return Outcome::FileRefused;
    }
    drop();
    return Outcome::Deleted;
}

bool KVOverwritePolicy::takenByAnother(bool measured, qint64 reclaimedBytes,
                                       qint64 regainedBytes)
{
    // With 4 MiB deleted, 1.5 MiB back means taken (3 < 4), while exactly 2 MiB back does not.
    return measured && reclaimedBytes >= kJudgeBytes && 2 * regainedBytes < reclaimedBytes;
}

SavePathReclaim KVOverwritePolicy::afterDeletion(const SavePathInfo &path, qint64 deletedBytes,
                                                 bool measured, qint64 cameBackBytes)
{
    SavePathReclaim state;
    // Totals run across deletions, so several small files together reach the judging threshold.
    state.reclaimedBytes = path.reclaimedBytes + deletedBytes;
    // Free room can shrink while the recorder writes; a negative gain counts as zero and does not
    // eat into earlier gains.
    state.regainedBytes = path.regainedBytes + qMax<qint64>(0, cameBackBytes);
    const bool taken = takenByAnother(measured, state.reclaimedBytes, state.regainedBytes);
    state.reclaiming = !taken;
    state.stop = taken ? SavePathInfo::TakenByAnother : SavePathInfo::NotStopped;
    return state;
}

SavePathReclaim KVOverwritePolicy::stopped(const SavePathInfo &path,
                                           SavePathInfo::ReclaimStop why)
{
    SavePathReclaim state;
    state.reclaimedBytes = path.reclaimedBytes;
    state.regainedBytes = path.regainedBytes;
    state.stop = why;
    return state;
}
