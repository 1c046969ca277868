#include "KVLocalRecordFileMng.h"

#include "RecordingLog.h"

#include "KVConfig.h"
#include "KVDriveWriteProbe.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVLogRecordMakers.h"
#include "KVRecordClock.h"
#include "KVRecordStoreLock.h"
#include "KVRegistryNotices.h"
#include "KVSaveDriveProvider.h"
#include "KVSystemLog.h"
#include "KVTreeModel.h"
#include "LanguageTable.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

namespace {
constexpr int kNoSavePathText = 4800;
constexpr int kRecordingResumesText = 4801;
constexpr int kOverwriteTakenText = 4802;
constexpr int kRefusedGoesOnText = 4990;
constexpr int kRefusedWaitsText = 4991;
constexpr int kGrowRefusedText = 4992;
constexpr int kNotTakenWaitsText = 5517;
constexpr int kNotTakenGoesOnText = 5518;
constexpr int kDataFolderTakesText = 5537;
constexpr int kDriveTakesAgainText = 5538;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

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
    // Every save path both ways: one that filled is marked full, one with room again, writable
    // again or mounted again is usable again.
    KVTreeModel::instance()->remeasureAll();
    if (KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current()) {
        index->refreshUnavailable();
        // Rows the database refused are tried again on the recorder's own thread.
        index->storePending();
    }
    decide(resting);
    const bool refusalsWait = tellRefusals();
    tellOutage(refusalsWait);
    tellDataFolder();
}

int KVLocalRecordFileMng::goesOnRow() const
{
    return goesOnFrom(KVTreeModel::instance()->cachedSavePathIndex());
}

int KVLocalRecordFileMng::goesOnFrom(int current)
{
    KVTreeModel *tree = KVTreeModel::instance();
    const QList<SavePathInfo> paths = tree->savePaths();
    const int drive = tree->usableDriveRow();
    // The path in use: recording stays where it is while loop overwrite keeps it going, unless
    // that is the data folder and a drive takes files again.
    if (current >= 0 && current < paths.size() && paths.at(current).usable()
        && !(paths.at(current).dataFolder && drive >= 0))
        return current;
    return drive >= 0 ? drive : tree->usableDataFolderRow();
}

bool KVLocalRecordFileMng::inDataFolder(const QList<SavePathInfo> &paths, int goesOn)
{
    if (goesOn < 0 || goesOn >= paths.size() || !paths.at(goesOn).dataFolder)
        return false;
    // Only where a drive was chosen: on a machine with no other drive the data folder is
    // simply where recordings go.
    return std::any_of(paths.cbegin(), paths.cend(), [](const SavePathInfo &p) {
        return !p.dataFolder && p.flag != 2;
    });
}

void KVLocalRecordFileMng::tellDataFolder()
{
    KVTreeModel *tree = KVTreeModel::instance();
    const QList<SavePathInfo> paths = tree->savePaths();
    const int goesOn = goesOnRow();
    const QString told = tree->dataFolderTold();
    if (!inDataFolder(paths, goesOn)) {
        if (told.isEmpty() || goesOn < 0)
            return;
        tree->setDataFolderTold(QString());
        const QString where = native(paths.at(goesOn).path);
        qCInfo(lcRecording) << "recordings go to the drive at" << where << "again";
        KVRegistryNotices::showText(getText(kDriveTakesAgainText).arg(where));
        KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::LocalRecordingResumed), false,
                                          where);
        return;
    }
    // Each chosen drive with its own reason, as the state table shows it; told again only
    // when a reason changes (not its figures: a full drive's free room moves all the time).
    QStringList why;
    QStringList causes;
    for (const SavePathInfo &p : paths) {
        const QString reason = p.dataFolder ? QString() : KVTreeModel::waitReason(p);
        if (reason.isEmpty())
            continue;
        why << QStringLiteral("%1 (%2)").arg(native(p.path), reason);
        causes << QStringLiteral("%1 %2").arg(KVTreeModel::waitCause(p)).arg(p.path);
    }
    const QString cause = causes.join(QLatin1Char('\n'));
    if (cause.isEmpty() || cause == told)
        return;
    tree->setDataFolderTold(cause);
    const QString reasons = why.join(QStringLiteral("; "));
    const QString data = native(paths.at(goesOn).path);
    qCWarning(lcRecording) << "no save drive takes recordings:" << reasons
                           << "; they go to the data folder" << data;
    KVRegistryNotices::showText(getText(kDataFolderTakesText).arg(reasons, data));
    KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::SaveDriveRefused), false,
                                      QStringLiteral("%1 -> %2").arg(reasons, data));
}

bool KVLocalRecordFileMng::tellRefusals()
{
    KVTreeModel *tree = KVTreeModel::instance();
    const QList<SavePathInfo> paths = tree->savePaths();
    const int goesOn = goesOnRow();
    const QString goesOnAt = goesOn >= 0 ? native(paths.at(goesOn).path) : QString();
    // Moving to the data folder is told once with every drive's reason (tellDataFolder).
    const bool toDataFolder = inDataFolder(paths, goesOn);
    bool waits = false;
    for (int i = 0; i < paths.size(); ++i) {
        const SavePathInfo &p = paths.at(i);
        // Another file system over the save folder refuses it as a drive refuses a write: told
        // once (another drive is told where it is found, a drive away by the outage).
        const int cause = KVTreeModel::waitCause(p);
        if (cause != p.toldCause)
            tree->setToldCause(i, cause);
        if (p.mountedOver && !p.otherDrive && p.flag != 2 && cause != p.toldCause) {
            const QString where = QDir::toNativeSeparators(p.path);
            const QString reason = KVTreeModel::waitReason(p);
            const QString text = goesOnAt.isEmpty()
                                     ? getText(kNotTakenWaitsText).arg(where, reason)
                                     : getText(kNotTakenGoesOnText).arg(where, reason, goesOnAt);
            waits = waits || goesOnAt.isEmpty();
            qCWarning(lcRecording) << "the save folder" << where << "takes no recording:"
                                   << reason;
            if (toDataFolder)
                continue;
            KVRegistryNotices::showText(text);
            KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::SaveDriveRefused), false,
                                              QStringLiteral("%1 (%2)").arg(where, reason));
            continue;
        }
        if (p.flag == 2 || p.refusal == 0 || p.refusalTold || !p.online)
            continue;
        tree->setRefusalTold(i);
        const QString where = QDir::toNativeSeparators(p.path);
        const QString reason = KVDriveWriteProbe::reasonText(p.refusal);
        QString text;
        if (p.writable)
            text = getText(kGrowRefusedText).arg(where, reason);
        else if (!goesOnAt.isEmpty())
            text = getText(kRefusedGoesOnText).arg(where, reason, goesOnAt);
        else
            text = getText(kRefusedWaitsText).arg(where, reason);
        waits = waits || (!p.writable && goesOnAt.isEmpty());
        qCWarning(lcRecording) << "the drive at" << where << "refused a write:" << reason
                               << (p.writable ? "; files are ended there"
                                              : "; it takes no files now");
        if (toDataFolder && !p.writable)
            continue;
        KVRegistryNotices::showText(text);
        // No one logged in acted: the drive did (and the account may change meanwhile).
        KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::SaveDriveRefused), false,
                                          QStringLiteral("%1 (%2)").arg(where, reason));
    }
    return waits;
}

void KVLocalRecordFileMng::decide(bool resting)
{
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

void KVLocalRecordFileMng::tellOutage(bool refusalToldIt)
{
    KVTreeModel *tree = KVTreeModel::instance();
    // Every save path excluded by the user is no outage: the recorder asks for a path itself.
    const bool noUsable = noUsableSavePath();
    const bool none = noUsable && tree->anySavePathChosen();
    if (none == tree->outageTold())
        return;
    tree->setOutageTold(none);
    if (!none && noUsable)
        return;
    // The refusal that made it was told with the wait: said once, not twice. The return is
    // told as any other.
    if (none && refusalToldIt)
        return;
    const QList<SavePathInfo> paths = tree->savePaths();
    QStringList where;
    bool taken = false;
    for (const SavePathInfo &p : paths) {
        if (p.flag == 2)
            continue;
        if (none) {
            taken = taken || p.reclaimStop == SavePathInfo::TakenByAnother;
            // The drive's own reason, as the state table shows it.
            const QString state = KVTreeModel::waitReason(p);
            where << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(p.path), state);
        } else if (p.usable()) {
            where << QDir::toNativeSeparators(p.path);
        }
    }
    const QString comment = where.join(QStringLiteral(", "));
    // The rows belong to no one logged in: the drives changed, not an operator's action (and
    // the account may change on the GUI thread meanwhile).
    const qint64 userId = 0;
    if (none) {
        qCWarning(lcRecording) << "no save path can be used; recording waits:" << comment;
        KVRegistryNotices::showText(getText(taken ? kOverwriteTakenText : kNoSavePathText));
        KVLogRecordMakers::queueSystemLog(userId, uint8_t(KVSystemLog::DiskSpaceLow), false,
                                          comment);
        return;
    }
    qCInfo(lcRecording) << "a save path can be used again; recording resumes:" << comment;
    KVRegistryNotices::showText(getText(kRecordingResumesText));
    KVLogRecordMakers::queueSystemLog(userId, uint8_t(KVSystemLog::LocalRecordingResumed), false,
                                      comment);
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
    // Said when it changes, not on every tick the drives stay full.
    if (next == tree->cachedSavePathIndex())
        return;
    if (next == -1)
        qCDebug(lcRecording) << "nextIndex is not valid" << -1;
    else
        qCDebug(lcRecording) << "nextIndex" << next;
    tree->setCachedSavePathIndex(next);
    emit switchLocalRecordFilepath();
}

void KVLocalRecordFileMng::checkCurrentPath()
{
    KVTreeModel *tree = KVTreeModel::instance();
    const int current = tree->currentSavePathIndex();
    // Recording in the data folder goes back to a drive as soon as one takes files.
    const QList<SavePathInfo> listed = tree->savePaths();
    if (current >= 0 && current < listed.size() && listed.at(current).dataFolder
        && tree->usableDriveRow() >= 0) {
        moveTo(nextUsablePathIndex(current));
        return;
    }
    if (current == -1) {
        if (!noUsableSavePath())
            return;
        if (overwriteAllowed())
            moveTo(nextUsablePathIndex());
        else if (tree->anySavePathChosen())
            emit DirFullSignal(false);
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
    const QList<SavePathInfo> paths = tree->savePaths();
    if (current < paths.size() && !paths.at(current).writable) {
        // Its folder takes no files (gone read-only, or a file in its place): the next one.
        moveTo(nextUsablePathIndex());
        return;
    }
    if (free >= KVTreeModel::kReserveMB) {
        tree->setSavePathFlag(current, 1);
        return;
    }
    tree->setSavePathFlag(current, 0);
    bool otherUsable = false;
    for (int i = 0; i < paths.size(); ++i)
        otherUsable = otherUsable || (i != current && paths.at(i).usable());
    if (!otherUsable && !overwriteAllowed()) {
        tree->setReclaim(current, SavePathReclaim());
        emit DirFullSignal(false);
        return;
    }
    moveTo(nextUsablePathIndex(current));
}

int KVLocalRecordFileMng::nextUsablePathIndex(int current)
{
    KVTreeModel *tree = KVTreeModel::instance();
    const QList<SavePathInfo> paths = tree->savePaths();
    bool full = false;
    for (const SavePathInfo &p : paths)
        full = full || (p.flag == 0 && p.online);
    // The path in use counts by its room alone: loop overwrite goes on freeing it below. A
    // full drive is freed before recordings go to the data folder, which takes them only when
    // no drive does.
    const bool driveUsable = tree->usableDriveRow(current) >= 0;
    if (!driveUsable && full
        && (tree->usableDataFolderRow() < 0 || overwriteAllowed()))
        deleteOldestFile();
    return goesOnFrom(current);
}

bool KVLocalRecordFileMng::deleteOldestFile()
{
    KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current();
    KVTreeModel *tree = KVTreeModel::instance();
    if (!index)
        return false;
    const QList<SavePathInfo> paths = tree->savePaths();
    const qint64 now = KVRecordClock::elapsedMs();
    KVOverwritePolicy::Choice choice;
    {
        QMutexLocker lock(&KVRecordStoreLock::mutex());
        choice = m_overwrite.choose(index->records(), paths, now);
    }
    if (!choice.record) {
        if (choice.waiting)
            return false;
        // Nothing closed is left to free room with: overwrite stops on those paths until they
        // have room again.
        for (int i = 0; i < paths.size(); ++i) {
            if (KVOverwritePolicy::mayFree(paths.at(i)))
                tree->setReclaim(i, KVOverwritePolicy::stopped(paths.at(i),
                                                               SavePathInfo::NothingToDelete));
        }
        return false;
    }
    const std::shared_ptr<KVSaveDriveProvider> drives = KVTreeModel::driveProvider();
    const int row = choice.row;
    const QString folder = paths.at(row).path;
    qint64 before = 0;
    const bool measured = drives->measureFreeBytes(folder, &before);
    const qint64 size = QFileInfo(choice.path).size();
    const KVOverwritePolicy::Outcome outcome = m_overwrite.remove(index, choice, now);
    if (outcome != KVOverwritePolicy::Outcome::Deleted)
        return outcome == KVOverwritePolicy::Outcome::RowGone;
    tree->removeEmptyDayFolders();
    qint64 after = before;
    if (measured)
        drives->measureFreeBytes(folder, &after);
    const SavePathReclaim state =
        KVOverwritePolicy::afterDeletion(paths.at(row), size, measured, after - before);
    tree->remeasure(row);
    if (tree->savePathFlag(row) == 1)
        return true;
    // Another program takes the room as it is freed: deleting more would only lose recordings.
    if (state.stop == SavePathInfo::TakenByAnother)
        qCWarning(lcRecording) << "loop overwrite stops on" << folder << ":"
                               << state.reclaimedBytes << "bytes deleted gave back"
                               << state.regainedBytes;
    tree->setReclaim(row, state);
    return true;
}

void KVLocalRecordFileMng::dirFullNoRecordChanege(bool start)
{
    if (start && overwriteAllowed())
        emit doWorkReq();
}
