#pragma once

#include <QString>

struct KVSaveDriveIdentity;
struct SavePathInfo;

// What the local record tree asks of a save folder on the drive, and what it tells of the drive
// found there: the first scan, the drives found later and every measure share them.
namespace SavePathChecks {

QString withSlash(const QString &path);
// The record folder is a folder that takes files: made again when it went missing on a drive
// that holds it (the caller asked the mount table first). With `probe`, judged by a real write
// (access() says writable on a drive the kernel made read-only); else the folder's presence
// alone. The error number of a refused write in *refused (0 for a folder that is not there).
bool folderTakesFiles(const QString &path, bool probe, int *refused);
// Another drive where a known one was (or an older copy of it): said once, on screen and in
// the log.
void tellOtherDrive(const QString &folder, bool olderCopy = false);
// Without writing anything: another drive carries its own mark where the known one was.
bool otherDriveThere(const QString &folder, const KVSaveDriveIdentity &identity);
void applyMeasure(SavePathInfo &info, qint64 totalMB, qint64 freeMB);

} // namespace SavePathChecks
