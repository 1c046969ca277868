/*
 * Judges whether a save folder can take recordings and reports a drive that is not the expected
 * one. The folder is made if missing and, on request, tested by real writes, with the reason for a
 * refusal handed back as an errno value. A drive is recognised by comparing the mark found on it
 * with the known one. The functions keep no state, so repeated calls test, show and log again.
 */
#include "SavePathChecks.h"

#include "RecordingLog.h"

#include "KVDriveWriteProbe.h"
#include "KVFileDoor.h"
#include "KVLogRecordMakers.h"
#include "KVRecordClock.h"
#include "KVRegistryNotices.h"
#include "KVSaveDriveIdentity.h"
#include "KVSystemLog.h"
#include "KVTreeModel.h"
#include "LanguageTable.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {
constexpr int kOtherDriveText = 4806;

constexpr int kOlderCopyText = 5520;

// An older copy of the known drive in its place: said once, on screen and in the log.
void tellOlderCopy(const QString &folder)
{
    qCWarning(lcRecording) << "the drive at" << folder
                           << "is an older copy of the one the client recorded on there: nothing"
                              " is made or recorded on it and the recordings made after the copy"
                              " are kept for the drive itself";
    KVRegistryNotices::showText(getText(kOlderCopyText).arg(QDir::toNativeSeparators(folder)));
    KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::SaveDriveRefused), false,
                                      QStringLiteral("%1 (%2)").arg(
                                          QDir::toNativeSeparators(folder), getText(5519)));
}

} // namespace

namespace SavePathChecks {

QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool folderTakesFiles(const QString &path, bool probe, int *refused)
{
    *refused = 0;
    const QFileInfo info(path);
    // A failure that brings no error number is reported as EIO, so this refusal never looks like
    // success to a caller reading *refused.
    if (!info.exists() && !KVFileDoor::makeFolderPath(path, refused)) {
        if (*refused == 0)
            *refused = EIO;
        return false;
    }
    if (!QFileInfo(path).isDir()) {
        *refused = ENOTDIR;
        return false;
    }
    if (!probe)
        return true;
    *refused = KVDriveWriteProbe::probe(path);
    // The next file goes into today's day folder (by the UTC date files are filed by): one that
    // takes no files (read-only on its own, another user's) stops recording as the folder would.
    const QString day = QDir(path).filePath(
        KVRecordClock::now().toUTC().date().toString(QStringLiteral("yyyyMMdd")));
    // A day folder that does not exist yet is no obstacle and is not made here.
    if (*refused == 0 && QFileInfo(day).isDir())
        *refused = KVDriveWriteProbe::probe(day);
    return *refused == 0;
}

void tellOtherDrive(const QString &folder, bool olderCopy)
{
    if (olderCopy) {
        tellOlderCopy(folder);
        return;
    }
    qCWarning(lcRecording) << "the drive at" << folder
                           << "is not the one the client recorded on there: nothing is made or"
                              " recorded on it and the recordings of that drive are kept";
    KVRegistryNotices::showText(getText(kOtherDriveText).arg(QDir::toNativeSeparators(folder)));
    // No one logged in acted: the drive did.
    KVLogRecordMakers::queueSystemLog(0, uint8_t(KVSystemLog::SaveDriveRefused), false,
                                      QStringLiteral("%1 (%2)").arg(
                                          QDir::toNativeSeparators(folder), getText(5515)));
}

// Only a different, non-empty mark counts as another drive. No known identity, or no mark found,
// answers false.
bool otherDriveThere(const QString &folder, const KVSaveDriveIdentity &identity)
{
    if (!identity.known())
        return false;
    const QString found = KVSaveDriveIdentity::readMark(folder);
    return !found.isEmpty() && found != identity.mark;
}

void applyMeasure(SavePathInfo &info, qint64 totalMB, qint64 freeMB)
{
    info.totalMB = totalMB;
    info.freeMB = freeMB;
    // Free space at or below the reserve gives 0, never a negative figure.
    info.usableMB = freeMB > KVTreeModel::kReserveMB ? freeMB - KVTreeModel::kReserveMB : 0;
}
} // namespace SavePathChecks
