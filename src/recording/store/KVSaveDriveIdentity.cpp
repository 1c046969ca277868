#include "KVSaveDriveIdentity.h"

#include "KVSaveDriveProvider.h"
#include "MediaFileNames.h"
#include "UserSettings.h"
#include "WholeFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QVariantMap>
#include <QFile>
#include <QUuid>

namespace {
// Kept apart from the save path choices, which are written over as a whole.
const QString kKnownDrivesKey = QStringLiteral("LocalRecordDrives");
} // namespace

QString KVSaveDriveIdentity::readMark(const QString &folder)
{
    QFile f(QDir(folder).filePath(markFileName()));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // A mark is one short line; anything longer is not ours.
    const QByteArray text = f.read(128).trimmed();
    return QString::fromLatin1(text);
}

bool KVSaveDriveIdentity::leaveMark(const QString &folder, const QString &mark)
{
    if (mark.isEmpty())
        return false;
    QString error;
    return WholeFileWriter::writeFile(QDir(folder).filePath(markFileName()),
                                      mark.toLatin1() + '\n', &error)
        && readMark(folder) == mark;
}

QString KVSaveDriveIdentity::newMark()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

KVSaveDriveIdentity::Verdict KVSaveDriveIdentity::judge(const KVSaveDriveIdentity &knownDrive,
                                                        const QString &found,
                                                        const QString &fileSystem)
{
    if (!knownDrive.known())
        return Adopt;
    if (found == knownDrive.mark)
        return Same;
    if (!found.isEmpty())
        return Other;
    // No mark where the folder should be: the known drive only when the file system there is
    // the one it was marked on; an unknown file system id proves nothing.
    if (!fileSystem.isEmpty() && fileSystem == knownDrive.fileSystem)
        return Remark;
    return Other;
}

bool KVSaveDriveIdentity::settle(const KVSaveDriveProvider &drives, const QString &folder,
                                 KVSaveDriveIdentity *identity, bool *changed)
{
    const QString found = readMark(folder);
    const QString fileSystem = drives.fileSystemIdOf(folder);
    const Verdict verdict = judge(*identity, found, fileSystem);
    if (verdict == Other)
        return false;
    if (verdict == Same) {
        // The same drive under another file system id (copied to a new disk whole): the id
        // it has now is the one a missing folder is judged by.
        if (!fileSystem.isEmpty() && fileSystem != identity->fileSystem) {
            identity->fileSystem = fileSystem;
            *changed = true;
        }
        return true;
    }
    // A folder that cannot be made is said by the caller's check that the folder takes files.
    if (!QFileInfo(folder).isDir() && !MediaFileNames::makeOwnerOnlyPath(folder))
        return true;
    if (verdict == Remark) {
        leaveMark(folder, identity->mark);
        return true;
    }
    const QString mark = found.isEmpty() ? newMark() : found;
    if (found.isEmpty() && !leaveMark(folder, mark))
        return true;
    identity->mark = mark;
    identity->fileSystem = fileSystem;
    *changed = true;
    return true;
}

QHash<QString, KVSaveDriveIdentity> KVSaveDriveIdentity::loadKnown()
{
    QVariantMap map;
    {
        UserSettingsLocker locker;
        map = getUserSettings()->value(kKnownDrivesKey).toMap();
    }
    QHash<QString, KVSaveDriveIdentity> known;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QStringList parts = it.value().toStringList();
        if (parts.size() == 2 && !parts.at(0).isEmpty())
            known.insert(it.key(), KVSaveDriveIdentity{parts.at(0), parts.at(1)});
    }
    return known;
}

bool KVSaveDriveIdentity::storeKnown(const QString &drive, const KVSaveDriveIdentity &identity,
                                     QString *why)
{
    UserSettingsLocker locker;
    QSettings *s = getUserSettings();
    QVariantMap map = s->value(kKnownDrivesKey).toMap();
    if (identity.known())
        map.insert(drive, QStringList{identity.mark, identity.fileSystem});
    else
        map.remove(drive);
    s->setValue(kKnownDrivesKey, map);
    return syncUserSettings(why);
}
