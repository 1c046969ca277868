/*
 * Puts each file writer behind the same pair of calls, so that one test body can run them all in
 * turn and judge them alike. A test picks an entry of writers(), calls its prepare step if it has
 * one, then its write step with the same two folders, and reads the outcome from the Told it gets
 * back. What really happened on the disk comes from snapshot(), taken before and after the write
 * and compared, by changedSizes() for instance. Some entries find their place through the user
 * settings and not through the folder argument, so the home must be set up before prepare runs.
 */
#pragma once

// The client's writers, each of its files written in a throw-away home, for the tests of how
// they write: whole or not at all, and only through the file door.
#include "AppTestHome.h"
#include "BackupRestore.h"
#include "EmapFiles.h"
#include "EmapThumbnailCache.h"
#include "FileCopyWorker.h"
#include "FileSizeLimit.h"
#include "KVDevice.h"
#include "KVDeviceListFile.h"
#include "KVLogBackup.h"
#include "KVLogsModel.h"
#include "KVSaveDriveIdentity.h"
#include "KVSecretBox.h"
#include "KVSystemLog.h"
#include "LogSpillFile.h"
#include "MediaFileNames.h"
#include "ScratchMount.h"
#include "SessionIniWriter.h"
#include "ShutdownSequence.h"
#include "UserDatabaseCheck.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"
#include "WholeFileWriter.h"
#include "SettingsFile.h"

#include <QDirIterator>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

namespace ClientWriters {


enum Fault { NoFault, SizeLimit, SizeLimitLastByte, FullDisk };

// What the caller of a writer was told: whether the file is written, and the reason it gives
// when it is not (empty where the caller's interface has no words for it).
struct Told
{
    // Starts as false, so a Told that nobody filled in counts as a refused write.
    bool written = false;
    QString why;
    // False tells a test that an empty `why` is no omission: the reason then has to be looked for
    // elsewhere, as the file door test does in the log.
    bool hasWords = true;
};

// One writer of the client: it writes its file in `folder` (the throw-away home, so writers
// that find their folder through the settings write there too); `spare` lies outside the full
// file system and holds what a copy reads. `prepare` puts the file it replaces in place first.
struct Writer
{
    // Also a key: the file door test compares it to leave out one entry and to treat another
    // apart, so a changed name must be changed there too. Only the pointer is kept, so it has to
    // be a string literal or live as long.
    const char *name;
    // May be null, for a writer that starts with no file of its own; check it before the call.
    std::function<void(const QString &folder, const QString &spare)> prepare;
    // Runs after `prepare` with the same two folders, since it reads the sources and replaces the
    // files put there.
    std::function<Told(const QString &folder, const QString &spare)> write;
};

// The rows are allocated here and the list does not own them. A caller that only lends them to a
// writer deletes them after the write, as the LogSpillFile entry does.
inline QList<KVLogStruct *> logRows(int count, const QString &text)
{
    QList<KVLogStruct *> rows;
    for (int n = 0; n < count; ++n) {
        auto *row = new KVSystemLog(uint8_t(KVSystemLog::Login));
        row->m_nUserID = 1;
        row->m_strHappenTime = QStringLiteral("2026-12-01 10:00:00");
        // The number makes each row's text its own: 40 rows of "earlier " run from "earlier 0" to
        // "earlier 39".
        row->m_strComment = text + QString::number(n);
        row->m_strTypeText = QStringLiteral("Login");
        row->m_strUserName = QStringLiteral("admin");
        rows.append(row);
    }
    return rows;
}

// For a writer that returns only success or failure: `hasWords` is false, so the empty reason is
// not held against it.
inline Told byBool(bool written)
{
    return Told{written, QString(), false};
}

// The reason is passed on as it came, also when the write succeeded; an empty one after a failure
// therefore shows as a missing reason.
inline Told byError(bool written, const QString &why)
{
    return Told{written, why, true};
}

// Appends whole pieces until the size is reached, so the result can be a little longer than asked:
// "new" for 20000 bytes gives 6667 pieces, 20001 bytes. A size of 1 gives the text exactly once.
// `what` must not be empty, or the loop would not end.
inline QByteArray bulk(const char *what, int bytes)
{
    QByteArray out;
    while (out.size() < bytes)
        out += what;
    return out;
}

inline QImage picture(int side, QRgb colour)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A session of `entries` windows, the more the longer its file.
inline void putWindows(SessionIniWriter &ini, int entries)
{
    // The array calls depend on their order: the index must be set before an entry's values, and
    // the array closed after the last one. The geometry shifts with the index and even entries are
    // maximized, so of 3 windows 0 and 2 are.
    ini.beginArray("window_status", entries);
    for (int i = 0; i < entries; ++i) {
        ini.setArrayIndex(i);
        ini.put("geometry", QRect(i, i, 800, 600));
        ini.put("isMaximized", i % 2 == 0);
    }
    ini.endArray();
}

// Writes what the settings object holds and says how it went, as the client's callers ask.
inline Told syncSettings()
{
    QString why;
    const bool written = syncUserSettings(&why);
    return byError(written, why);
}

// The operator's settings of a few kilobytes, as a client that has run a while has them.
inline void putSettings(const char *group, int keys, const QString &text)
{
    // Held over all the keys, so that another thread taking the same lock does not meet half a
    // group. It is released on return, before syncSettings() is called.
    UserSettingsLocker lock;
    SettingsFile *s = getUserSettings();
    for (int i = 0; i < keys; ++i)
        s->setValue(QStringLiteral("%1/key%2").arg(QLatin1String(group)).arg(i),
                    text + QString::number(i));
}

// Without an earlier file on the disk, a later write would replace nothing and the test would
// prove little, so a failure here ends the whole run.
inline void prepareSettings()
{
    putSettings("function-customize", 300, QStringLiteral("the operator's value "));
    if (!syncSettings().written)
        qFatal("no earlier settings file");
}

// The table is built anew at each call. Tests may pick an entry by its index in one call and fetch
// it in another, so the order must not vary between calls. The closures capture nothing by
// reference, so an entry can be copied and used after the list is gone.
inline QList<Writer> writers()
{
    QList<Writer> all;
    all.append({"user settings",
                [](const QString &, const QString &) { prepareSettings(); },
                [](const QString &, const QString &) {
                    // Another group than the prepared one: the earlier 300 keys stay, and the
                    // settings now hold 600.
                    putSettings("operator", 300, QStringLiteral("a later value "));
                    return syncSettings();
                }});
    all.append({"KVSaveDriveIdentity::storeKnown",
                [](const QString &, const QString &) { prepareSettings(); },
                [](const QString &, const QString &) {
                    QString why;
                    // The 2000 letters of filler make the stored value large, so that the new
                    // settings are clearly longer than the old ones.
                    const bool written = KVSaveDriveIdentity::storeKnown(
                        QStringLiteral("/media/operator/drive"),
                        KVSaveDriveIdentity{KVSaveDriveIdentity::newMark(),
                                            QStringLiteral("ext4 %1").arg(QString(2000, 'u'))},
                        &why);
                    return byError(written, why);
                }});
    all.append({"mergeIni (restore)",
                [](const QString &folder, const QString &spare) {
                    // The size of 1 puts the two lines in the file once.
                    writeTestFile(folder + "/restored.ini",
                                  bulk("[function-customize]\nLanguageMask=1\n", 1));
                    // QSettings writes its pending values when it is destroyed, at the end of this
                    // step, so old.ini is on the disk before the merge reads it.
                    QSettings old(spare + "/old.ini", QSettings::IniFormat);
                    for (int i = 0; i < 300; ++i)
                        old.setValue(QStringLiteral("kept/key%1").arg(i),
                                     QStringLiteral("an older value %1").arg(i));
                },
                [](const QString &folder, const QString &spare) {
                    const IniMerge merge = mergeIni(folder + "/restored.ini", spare + "/old.ini");
                    // Each other outcome of the merge counts as not written.
                    return byBool(merge == IniMerge::Merged);
                }});
    all.append({"KVSaveDriveIdentity::leaveMark",
                [](const QString &folder, const QString &) {
                    // The write step leaves a second, newly made mark over this one, so a test can
                    // tell the earlier file from the later.
                    if (!KVSaveDriveIdentity::leaveMark(folder, KVSaveDriveIdentity::newMark()))
                        qFatal("no earlier mark");
                },
                [](const QString &folder, const QString &) {
                    return byBool(
                        KVSaveDriveIdentity::leaveMark(folder, KVSaveDriveIdentity::newMark()));
                }});
    all.append({"WholeFileWriter::writeFile",
                [](const QString &folder, const QString &) {
                    writeTestFile(folder + "/plain.bin", bulk("old plain ", 300));
                },
                [](const QString &folder, const QString &) {
                    QString why;
                    // 20001 bytes of new text over 300 of old: the two differ in both size and
                    // content, so a mixture of them would show.
                    const bool ok = WholeFileWriter::writeFile(folder + "/plain.bin",
                                                               bulk("new", 20000), &why);
                    return byError(ok, why);
                }});
    all.append({"LogSpillFile",
                [](const QString &folder, const QString &) {
                    // An earlier run's 40 waiting rows: a later failed write must not lose them.
                    const QList<KVLogStruct *> rows = logRows(40, QStringLiteral("earlier "));
                    QString why;
                    if (!LogSpillFile::write(folder + "/vexa.db.unwritten-logs",
                                             QUuid::createUuid(), rows, &why))
                        qFatal("no earlier spill file: %s", qPrintable(why));
                    // The rows are needed until the write has returned; only then may they go.
                    qDeleteAll(rows);
                },
                [](const QString &folder, const QString &) {
                    // 106 rows with another text than the 40 prepared ones, so the file left
                    // behind shows which of the two writes it came from.
                    const QList<KVLogStruct *> rows = logRows(106, QStringLiteral("later "));
                    QString why;
                    const bool ok = LogSpillFile::write(folder + "/vexa.db.unwritten-logs",
                                                        QUuid::createUuid(), rows, &why);
                    qDeleteAll(rows);
                    return byError(ok, why);
                }});
    all.append({"SessionIniWriter",
                [](const QString &folder, const QString &) {
                    SessionIniWriter ini;
                    putWindows(ini, 3);
                    if (!ini.save(folder + "/statusConfig.ini"))
                        qFatal("no earlier session file");
                },
                [](const QString &folder, const QString &) {
                    SessionIniWriter ini;
                    // Far more windows than the 3 prepared, so the new file is much longer than
                    // the one it replaces.
                    putWindows(ini, 200);
                    QString why;
                    const bool ok = ini.save(folder + "/statusConfig.ini", &why);
                    return byError(ok, why);
                }});
    all.append({"KVSecretBox key",
                nullptr,
                [](const QString &folder, const QString &) {
                    // A password sealed under a key that is not on the disk would be lost.
                    KVSecretBox::setKeyFile(folder + "/devicekey");
                    // Sealing needs the key, and this is the step that brings the key file into
                    // being, so the path must be set before it.
                    const QString sealed = KVSecretBox::seal(QStringLiteral("camera password"));
                    // Takes the path into this home back, since the setting would otherwise
                    // outlast the entry.
                    KVSecretBox::setKeyFile(QString());
                    // An empty result is the only sign of failure here, and it carries no reason.
                    return byBool(!sealed.isEmpty());
                }});
    all.append({"copyTemplate",
                nullptr,
                [](const QString &folder, const QString &) {
                    return byBool(copyTemplate(kTemplateDatabase, folder + "/vexa.db"));
                }});
    all.append({"KVDeviceListFile",
                [](const QString &folder, const QString &) {
                    writeTestFile(folder + "/Device.xml", bulk("<tree/>\n", 400));
                },
                [](const QString &folder, const QString &) {
                    QList<KVDevice *> devices;
                    for (int i = 0; i < 50; ++i) {
                        auto *d = new KVDevice;
                        d->Name = QStringLiteral("Front door %1").arg(i);
                        d->Address = QStringLiteral("10.0.0.%1").arg(i);
                        d->Port = 9000;
                        d->User = QStringLiteral("admin");
                        d->Password = QStringLiteral("secret");
                        devices.append(d);
                    }
                    QString why;
                    // The list holds plain pointers, so the devices are deleted here once the
                    // write is done, whether it succeeded or not.
                    const bool ok = KVDeviceListFile::write(folder + "/Device.xml", devices, &why);
                    qDeleteAll(devices);
                    return byError(ok, why);
                }});
    all.append({"KVLogBackup",
                [](const QString &folder, const QString &) {
                    writeTestFile(folder + "/logs.xml", bulk("<Logs/>\n", 400));
                },
                [](const QString &folder, const QString &) {
                    // The backup takes its rows from the model and not from a list, so the model
                    // is filled first and stays alive during the write.
                    KVLogsModel model;
                    model.setLogs(logRows(300, QStringLiteral("row ")));
                    QString why;
                    const bool ok = KVLogBackup::write(model, folder + "/logs.xml", &why);
                    return byError(ok, why);
                }});
    all.append({"EmapThumbnailCache",
                [](const QString &folder, const QString &) {
                    // These few bytes are no real image: the thumbnail's pixels are handed over
                    // separately below.
                    writeTestFile(folder + "/plan.png", "a picture");
                    // picture() makes squares, so the 40 by 40 image is cut to 40 by 30 to match
                    // the size given beside it.
                    if (!EmapThumbnailCache::store(folder + "/plan.png", QSize(40, 30), "v1",
                                                   picture(40, qRgb(1, 2, 3)).copy(0, 0, 40, 30)))
                        qFatal("no earlier thumbnail");
                },
                [](const QString &folder, const QString &) {
                    // The same picture and size, but "v2" for "v1" and another colour, so a stored
                    // thumbnail differs from the prepared one.
                    return byBool(EmapThumbnailCache::store(
                        folder + "/plan.png", QSize(40, 30), "v2",
                        picture(40, qRgb(200, 100, 50)).copy(0, 0, 40, 30)));
                }});
    // A map picture is copied as it is, or scaled down and written anew when over the bounds.
    for (const int side : {64, EmapFiles::MaxPictureSide + 1}) {
        all.append({side == 64 ? "EmapFiles::copyPicture" : "EmapFiles::copyPicture, scaled",
                    [side](const QString &, const QString &spare) {
                        // Only the width varies, the height stays 64: the second picture is over
                        // the bound by a single pixel on one side.
                        QImage plan(side, 64, QImage::Format_RGB32);
                        plan.fill(qRgb(30, 60, 90));
                        if (!plan.save(spare + "/plan.png"))
                            qFatal("no picture to copy");
                    },
                    [](const QString &, const QString &spare) {
                        // The target comes from EmapFiles::folder(), not from the folder argument,
                        // so it lies in the throw-away home only if the settings already point
                        // there.
                        const EmapFiles::CopyResult result = EmapFiles::copyPicture(
                            spare + "/plan.png", EmapFiles::folder() + "plan.png");
                        // The narrow and the over-wide picture are expected to end differently, so
                        // both results count as written.
                        return byBool(result == EmapFiles::CopyResult::Copied
                                      || result == EmapFiles::CopyResult::ScaledDown);
                    }});
    }
    all.append({"MediaFileNames::saveOwnerOnly",
                [](const QString &folder, const QString &) {
                    if (!MediaFileNames::saveOwnerOnly(picture(16, qRgb(9, 9, 9)),
                                                       folder + "/shot.png", "PNG", 100))
                        qFatal("no earlier picture");
                },
                [](const QString &folder, const QString &) {
                    QImage noise(256, 256, QImage::Format_RGB32);
                    // A varied pattern, because PNG shrinks a single colour to very little. The
                    // pixel at x 40, y 20 gets red 280 % 256 = 24, green 260 % 256 = 4 and blue 40
                    // ^ 20 = 60.
                    for (int y = 0; y < noise.height(); ++y)
                        for (int x = 0; x < noise.width(); ++x)
                            noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
                    return byBool(MediaFileNames::saveOwnerOnly(noise, folder + "/shot.png",
                                                                "PNG", 100));
                }});
    all.append({"FileCopyWorker",
                [](const QString &folder, const QString &spare) {
                    writeTestFile(folder + "/clip.mp4", bulk("old clip ", 500));
                    // 40005 bytes of new clip against 504 of old, so a copy that stopped midway
                    // matches neither.
                    writeTestFile(spare + "/clip.mp4", bulk("new clip ", 40000));
                },
                [](const QString &folder, const QString &spare) {
                    return byBool(FileCopyWorker::copyFile(spare + "/clip.mp4",
                                                           folder + "/clip.mp4", true));
                }});
    all.append({"ShutdownSequence::backupUserFiles",
                [](const QString &folder, const QString &spare) {
                    writeTestFile(folder + "/backup/vexa.ini", bulk("old backup ", 300));
                    writeTestFile(spare + "/vexa.ini", bulk("new settings ", 4000));
                },
                [](const QString &folder, const QString &spare) {
                    // Nothing prepares none.db or none.key, so vexa.ini is the only source there
                    // is to copy.
                    return byBool(ShutdownSequence::backupUserFiles(
                        spare + "/vexa.ini", spare + "/none.db", folder + "/backup",
                        spare + "/none.key"));
                }});
    all.append({"saveBackupCopies",
                [](const QString &folder, const QString &spare) {
                    writeTestFile(folder + "/saved/vexa.ini", bulk("old saved ", 300));
                    writeTestFile(spare + "/vexa.ini", bulk("new settings ", 4000));
                },
                [](const QString &folder, const QString &spare) {
                    // The sources are a list; with one file in it, the old vexa.ini under "saved"
                    // is the one at stake.
                    return byBool(saveBackupCopies({spare + "/vexa.ini"}, folder + "/saved",
                                                   QString()));
                }});
    all.append({"keepDatabaseCopy",
                [](const QString &folder, const QString &) {
                    writeTestFile(folder + "/damaged.db", bulk("a damaged database ", 3000));
                },
                [](const QString &folder, const QString &) {
                    // The call answers with the name of the copy, so an empty name means that
                    // nothing was kept.
                    return byBool(!keepDatabaseCopy(folder + "/damaged.db", ".damaged-").isEmpty());
                }});
    return all;
}

// Every file under the folder with its bytes, the full file system's filler left out.
inline QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden entries are asked for so that a temporary file with a leading dot is seen, and system
    // ones so that a dangling link is. Folders are not listed, so an added empty folder does not
    // show. Linked folders below the start are not entered.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() == QLatin1String(".filler"))
            continue;
        QFile f(path);
        // The key is the path with the folder cut off, leading slash kept:
        // "/tmp/h/backup/vexa.ini" under "/tmp/h" becomes "/backup/vexa.ini", which can be
        // appended to a folder again. The folder must come without a slash at its end. A file that
        // cannot be opened gets a marker, so it still counts as present.
        files.insert(path.mid(folder.size()), f.open(QIODevice::ReadOnly)
                                                  ? f.readAll()
                                                  : QByteArrayLiteral("<unreadable>"));
    }
    return files;
}

// The sizes of the files a write added or changed, in order: what a whole write leaves.
inline QList<qsizetype> changedSizes(const QMap<QString, QByteArray> &before,
                              const QMap<QString, QByteArray> &after)
{
    QList<qsizetype> sizes;
    // Walks `after` only, so a removed file adds no size, nor does one rewritten with the same
    // bytes. The contains() test is needed because value() gives an empty array for an unknown
    // name, which would hide a new empty file. With "/a" grown from 3 to 5 bytes and a new empty
    // "/b" the result is 0, 5.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            sizes.append(it.value().size());
    // The map is ordered by name, and names may differ from one run to the next; sorted sizes can
    // be compared all the same.
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

} // namespace ClientWriters
