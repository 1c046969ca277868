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
#include "WholeIniFormat.h"

#include <QDirIterator>
#include <QImage>
#include <QSettings>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

namespace {

enum Fault { NoFault, SizeLimit, SizeLimitLastByte, FullDisk };

// What the caller of a writer was told: whether the file is written, and the reason it gives
// when it is not (empty where the caller's interface has no words for it).
struct Told
{
    bool written = false;
    QString why;
    bool hasWords = true;
};

// One writer of the client: it writes its file in `folder` (the throw-away home, so writers
// that find their folder through the settings write there too); `spare` lies outside the full
// file system and holds what a copy reads. `prepare` puts the file it replaces in place first.
struct Writer
{
    const char *name;
    std::function<void(const QString &folder, const QString &spare)> prepare;
    std::function<Told(const QString &folder, const QString &spare)> write;
};

QList<KVLogStruct *> logRows(int count, const QString &text)
{
    QList<KVLogStruct *> rows;
    for (int n = 0; n < count; ++n) {
        auto *row = new KVSystemLog(uint8_t(KVSystemLog::Login));
        row->m_nUserID = 1;
        row->m_strHappenTime = QStringLiteral("2026-12-01 10:00:00");
        row->m_strComment = text + QString::number(n);
        row->m_strTypeText = QStringLiteral("Login");
        row->m_strUserName = QStringLiteral("admin");
        rows.append(row);
    }
    return rows;
}

Told byBool(bool written)
{
    return Told{written, QString(), false};
}

Told byError(bool written, const QString &why)
{
    return Told{written, why, true};
}

QByteArray bulk(const char *what, int bytes)
{
    QByteArray out;
    while (out.size() < bytes)
        out += what;
    return out;
}

QImage picture(int side, QRgb colour)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A session of `entries` windows, the more the longer its file.
void putWindows(SessionIniWriter &ini, int entries)
{
    ini.beginArray("window_status", entries);
    for (int i = 0; i < entries; ++i) {
        ini.setArrayIndex(i);
        ini.put("geometry", QRect(i, i, 800, 600));
        ini.put("isMaximized", i % 2 == 0);
    }
    ini.endArray();
}

// Writes what the settings object holds and says how it went, as the client's callers ask.
Told syncSettings()
{
    QString why;
    const bool written = syncUserSettings(&why);
    return byError(written, why);
}

// The operator's settings of a few kilobytes, as a client that has run a while has them.
void putSettings(const char *group, int keys, const QString &text)
{
    UserSettingsLocker lock;
    QSettings *s = getUserSettings();
    for (int i = 0; i < keys; ++i)
        s->setValue(QStringLiteral("%1/key%2").arg(QLatin1String(group)).arg(i),
                    text + QString::number(i));
}

void prepareSettings()
{
    putSettings("function-customize", 300, QStringLiteral("the operator's value "));
    if (!syncSettings().written)
        qFatal("no earlier settings file");
}

QList<Writer> writers()
{
    QList<Writer> all;
    all.append({"user settings",
                [](const QString &, const QString &) { prepareSettings(); },
                [](const QString &, const QString &) {
                    putSettings("operator", 300, QStringLiteral("a later value "));
                    return syncSettings();
                }});
    all.append({"KVSaveDriveIdentity::storeKnown",
                [](const QString &, const QString &) { prepareSettings(); },
                [](const QString &, const QString &) {
                    QString why;
                    const bool written = KVSaveDriveIdentity::storeKnown(
                        QStringLiteral("/media/operator/drive"),
                        KVSaveDriveIdentity{KVSaveDriveIdentity::newMark(),
                                            QStringLiteral("ext4 %1").arg(QString(2000, 'u'))},
                        &why);
                    return byError(written, why);
                }});
    all.append({"mergeIni (restore)",
                [](const QString &folder, const QString &spare) {
                    writeTestFile(folder + "/restored.ini",
                                  bulk("[function-customize]\nLanguageMask=1\n", 1));
                    QSettings old(spare + "/old.ini", QSettings::IniFormat);
                    for (int i = 0; i < 300; ++i)
                        old.setValue(QStringLiteral("kept/key%1").arg(i),
                                     QStringLiteral("an older value %1").arg(i));
                },
                [](const QString &folder, const QString &spare) {
                    const IniMerge merge = mergeIni(folder + "/restored.ini", spare + "/old.ini");
                    return byBool(merge == IniMerge::Merged);
                }});
    all.append({"KVSaveDriveIdentity::leaveMark",
                [](const QString &folder, const QString &) {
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
                    qDeleteAll(rows);
                },
                [](const QString &folder, const QString &) {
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
                    const QString sealed = KVSecretBox::seal(QStringLiteral("camera password"));
                    KVSecretBox::setKeyFile(QString());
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
                    const bool ok = KVDeviceListFile::write(folder + "/Device.xml", devices, &why);
                    qDeleteAll(devices);
                    return byError(ok, why);
                }});
    all.append({"KVLogBackup",
                [](const QString &folder, const QString &) {
                    writeTestFile(folder + "/logs.xml", bulk("<Logs/>\n", 400));
                },
                [](const QString &folder, const QString &) {
                    KVLogsModel model;
                    model.setLogs(logRows(300, QStringLiteral("row ")));
                    QString why;
                    const bool ok = KVLogBackup::write(model, folder + "/logs.xml", &why);
                    return byError(ok, why);
                }});
    all.append({"EmapThumbnailCache",
                [](const QString &folder, const QString &) {
                    writeTestFile(folder + "/plan.png", "a picture");
                    if (!EmapThumbnailCache::store(folder + "/plan.png", QSize(40, 30), "v1",
                                                   picture(40, qRgb(1, 2, 3)).copy(0, 0, 40, 30)))
                        qFatal("no earlier thumbnail");
                },
                [](const QString &folder, const QString &) {
                    return byBool(EmapThumbnailCache::store(
                        folder + "/plan.png", QSize(40, 30), "v2",
                        picture(40, qRgb(200, 100, 50)).copy(0, 0, 40, 30)));
                }});
    // A map picture is copied as it is, or scaled down and written anew when over the bounds.
    for (const int side : {64, EmapFiles::MaxPictureSide + 1}) {
        all.append({side == 64 ? "EmapFiles::copyPicture" : "EmapFiles::copyPicture, scaled",
                    [side](const QString &, const QString &spare) {
                        QImage plan(side, 64, QImage::Format_RGB32);
                        plan.fill(qRgb(30, 60, 90));
                        if (!plan.save(spare + "/plan.png"))
                            qFatal("no picture to copy");
                    },
                    [](const QString &, const QString &spare) {
                        const EmapFiles::CopyResult result = EmapFiles::copyPicture(
                            spare + "/plan.png", EmapFiles::folder() + "plan.png");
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
                    for (int y = 0; y < noise.height(); ++y)
                        for (int x = 0; x < noise.width(); ++x)
                            noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
                    return byBool(MediaFileNames::saveOwnerOnly(noise, folder + "/shot.png",
                                                                "PNG", 100));
                }});
    all.append({"FileCopyWorker",
                [](const QString &folder, const QString &spare) {
                    writeTestFile(folder + "/clip.mp4", bulk("old clip ", 500));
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
                    return byBool(saveBackupCopies({spare + "/vexa.ini"}, folder + "/saved",
                                                   QString()));
                }});
    all.append({"keepDatabaseCopy",
                [](const QString &folder, const QString &) {
                    writeTestFile(folder + "/damaged.db", bulk("a damaged database ", 3000));
                },
                [](const QString &folder, const QString &) {
                    return byBool(!keepDatabaseCopy(folder + "/damaged.db", ".damaged-").isEmpty());
                }});
    return all;
}

// Every file under the folder with its bytes, the full file system's filler left out.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() == QLatin1String(".filler"))
            continue;
        QFile f(path);
        files.insert(path.mid(folder.size()), f.open(QIODevice::ReadOnly)
                                                  ? f.readAll()
                                                  : QByteArrayLiteral("<unreadable>"));
    }
    return files;
}

// The sizes of the files a write added or changed, in order: what a whole write leaves.
QList<qsizetype> changedSizes(const QMap<QString, QByteArray> &before,
                              const QMap<QString, QByteArray> &after)
{
    QList<qsizetype> sizes;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            sizes.append(it.value().size());
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// One write of one writer in `folder`, under the fault: what the caller was told and the folder
// before and after.
struct Outcome
{
    Told told;
    QMap<QString, QByteArray> before;
    QMap<QString, QByteArray> after;
};

Outcome runWriter(const Writer &writer, const QString &folder, const QString &spare,
                  ScratchMount *mount, qint64 leftBytes, rlim_t sizeLimit)
{
    Outcome out;
    useThrowAwayHome(folder);
    QDir().mkpath(userSettingsDir());
    if (writer.prepare)
        writer.prepare(folder, spare);
    out.before = snapshot(folder);
    if (mount) {
        if (leftBytes <= 0 ? !mount->fill() : !mount->fillLeaving(leftBytes))
            qFatal("the scratch file system cannot be filled");
        out.told = writer.write(folder, spare);
        mount->unfill();
    } else if (sizeLimit > 0) {
        FileSizeLimit limit(sizeLimit);
        if (!limit.ok())
            qFatal("no file size limit");
        out.told = writer.write(folder, spare);
    } else {
        out.told = writer.write(folder, spare);
    }
    out.after = snapshot(folder);
    // The settings object must not carry this write's pending keys into the next case.
    resetUserSettings();
    return out;
}

// Why a refused write is not what it must be (empty: it is): refused, told, the folder as it
// was byte for byte with nothing left beside.
QString refusalFault(const Outcome &o)
{
    if (o.told.written)
        return QStringLiteral("the caller was told the file is written");
    if (o.told.hasWords
        && (o.told.why.isEmpty() || o.told.why == QLatin1String("Unknown error")))
        return QStringLiteral("the caller was given no reason");
    if (o.after.keys() != o.before.keys())
        return QStringLiteral("files before: %1, after: %2")
            .arg(QStringList(o.before.keys()).join(u' '), QStringList(o.after.keys()).join(u' '));
    for (auto it = o.before.cbegin(); it != o.before.cend(); ++it)
        if (o.after.value(it.key()) != it.value())
            return QStringLiteral("%1 changed: %2 bytes, was %3")
                .arg(it.key())
                .arg(o.after.value(it.key()).size())
                .arg(it.value().size());
    return QString();
}

// The size of the largest file the writer writes with nothing in its way.
qsizetype writtenSize(const Writer &writer)
{
    QTemporaryDir spare;
    QTemporaryDir home;
    const Outcome o = runWriter(writer, home.path(), spare.path(), nullptr, 0, 0);
    const QList<qsizetype> sizes = changedSizes(o.before, o.after);
    return sizes.isEmpty() ? 0 : sizes.last();
}

} // namespace

// Every file the client writes whole is written whole or not at all: when a write fails for a
// size limit or a full disk, the file there before is unchanged byte for byte, nothing is left
// beside it, and the caller is told (with the reason, where it takes one).
class TstFileWriters : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void freeSpaceSwept_data();
    void freeSpaceSwept();
    void madeOwnerOnly_data();
    void madeOwnerOnly();
    void settingsTextAsBefore();
    void copyOfReadOnlyFileStaysOwnerWritable();
    void folderSyncedAfterRename();
    void leftoversRemovedAtStart();
};

void TstFileWriters::refused_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("fault");
    const QList<Writer> all = writers();
    for (int i = 0; i < all.size(); ++i) {
        const QString name = QLatin1String(all.at(i).name);
        QTest::newRow(qPrintable(name + QStringLiteral(", no fault"))) << i << int(NoFault);
        QTest::newRow(qPrintable(name + QStringLiteral(", size limit")))
            << i << int(SizeLimit);
        QTest::newRow(qPrintable(name + QStringLiteral(", size limit at its last byte")))
            << i << int(SizeLimitLastByte);
        QTest::newRow(qPrintable(name + QStringLiteral(", full disk"))) << i << int(FullDisk);
    }
}

void TstFileWriters::refused()
{
    QFETCH(int, index);
    QFETCH(int, fault);
    const Writer writer = writers().at(index);
    QTemporaryDir spare;
    QVERIFY(spare.isValid());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    std::unique_ptr<ScratchMount> mount;
    QString folder = home.path();
    if (fault == FullDisk) {
        mount = std::make_unique<ScratchMount>(1024 * 1024);
        if (!mount->ok())
            QSKIP(qPrintable(mount->why()));
        folder = mount->path();
    }
    rlim_t limit = 0;
    if (fault == SizeLimit)
        limit = 8;
    else if (fault == SizeLimitLastByte)
        limit = rlim_t(writtenSize(writer) - 1); // inside the writer's last buffer
    const Outcome o = runWriter(writer, folder, spare.path(), mount.get(), 0, limit);
    if (fault == NoFault) {
        // The same write with nothing in its way: written, and the folder shows it.
        QVERIFY2(o.told.written, qPrintable(o.told.why));
        QVERIFY(o.after != o.before);
        return;
    }
    const QString fault2 = refusalFault(o);
    QVERIFY2(fault2.isEmpty(), qPrintable(fault2));
}

void TstFileWriters::freeSpaceSwept_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("kind");
    const QList<Writer> all = writers();
    for (const ScratchMount::Kind kind : {ScratchMount::Tmpfs, ScratchMount::Ext4})
        for (int i = 0; i < all.size(); ++i)
            QTest::addRow("%s, %s", all.at(i).name, kind == ScratchMount::Tmpfs ? "tmpfs" : "ext4")
                << i << int(kind);
}

// The free space swept from none to past the file's size, a file system of its own for each
// step: at every step the write is whole (as with nothing in its way) or refused as above.
void TstFileWriters::freeSpaceSwept()
{
    QFETCH(int, index);
    QFETCH(int, kind);
    const Writer writer = writers().at(index);
    if (::geteuid() != 0)
        QSKIP("mounting a scratch file system needs root");
    QTemporaryDir spare;
    QTemporaryDir home;
    const Outcome whole = runWriter(writer, home.path(), spare.path(), nullptr, 0, 0);
    const QList<qsizetype> wholeSizes = changedSizes(whole.before, whole.after);
    QVERIFY(!wholeSizes.isEmpty());
    const qint64 size = wholeSizes.last();
    constexpr qint64 page = 4096;
    const qint64 step = qMax(page, (size / 6 + page - 1) / page * page);
    QStringList faults;
    int refusedSteps = 0;
    int steps = 0;
    for (qint64 left = 0; left <= size + 2 * page; left += step) {
        QTemporaryDir stepSpare;
        ScratchMount mount(8 * 1024 * 1024 + 4 * size, QString(), ScratchMount::Kind(kind));
        if (!mount.ok())
            QSKIP(qPrintable(mount.why()));
        const Outcome o = runWriter(writer, mount.path(), stepSpare.path(), &mount, left, 0);
        ++steps;
        QString why;
        if (o.told.written) {
            const QList<qsizetype> sizes = changedSizes(o.before, o.after);
            if (sizes != wholeSizes || o.after.size() != whole.after.size())
                why = QStringLiteral("told written, but not whole");
        } else {
            ++refusedSteps;
            why = refusalFault(o);
        }
        if (!why.isEmpty())
            faults.append(QStringLiteral("%1 bytes free: %2").arg(left).arg(why));
    }
    qInfo("%s: %lld bytes, %d steps, %d refused, %lld faulty", writer.name, size, steps,
          refusedSteps, qint64(faults.size()));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TstFileWriters::madeOwnerOnly_data()
{
    QTest::addColumn<int>("index");
    const QList<Writer> all = writers();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all.at(i).name) << i;
}

// Every file a writer makes or replaces is its owner's alone, whatever the process's mask and
// whatever the file it replaces or copies allowed.
void TstFileWriters::madeOwnerOnly()
{
    QFETCH(int, index);
    const Writer writer = writers().at(index);
    const mode_t mask = ::umask(022);
    QTemporaryDir spare;
    QTemporaryDir home;
    // What a copy reads is open to others, as a picture from a shared folder is.
    const Outcome o = [&] {
        Outcome out;
        useThrowAwayHome(home.path());
        QDir().mkpath(userSettingsDir());
        if (writer.prepare)
            writer.prepare(home.path(), spare.path());
        QDirIterator sources(spare.path(), QDir::Files);
        while (sources.hasNext())
            QFile::setPermissions(sources.next(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadUser | QFileDevice::WriteUser
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        out.before = snapshot(home.path());
        out.told = writer.write(home.path(), spare.path());
        out.after = snapshot(home.path());
        resetUserSettings();
        return out;
    }();
    ::umask(mask);
    QVERIFY2(o.told.written, qPrintable(o.told.why));
    QStringList open;
    for (auto it = o.after.cbegin(); it != o.after.cend(); ++it) {
        if (o.before.contains(it.key()) && o.before.value(it.key()) == it.value())
            continue;
        const QFileDevice::Permissions p = QFile::permissions(home.path() + it.key());
        if (p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                 | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther))
            open.append(QStringLiteral("%1 %2").arg(it.key()).arg(int(p), 0, 16));
    }
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

namespace {
// Values of every kind the client and the toolkit's settings keep.
void putEveryKind(QSettings &s)
{
    s.setValue("plain", "text with spaces ");
    s.setValue("General/x", 1);
    s.setValue("group/list", QStringList{"a", "b, c", ""});
    s.setValue("group/one", QVariantList{QString("only")});
    s.setValue("group/ints", QVariantList{1, 2, 3});
    s.setValue("group/rect", QRect(1, 2, 3, 4));
    s.setValue("group/size", QSize(5, 6));
    s.setValue("group/bytes", QByteArray("\x01\x02zz", 4));
    s.setValue("group/map", QVariantMap{{"k", "v"}});
    s.setValue(QStringLiteral("Ünïcode/ключ"), QStringLiteral("значение"));
    s.setValue("group/sub/deep", true);
    s.setValue("group/at", "@at");
    s.setValue("empty/list", QStringList{});
    s.setValue("t/when", QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    s.beginWriteArray("arr");
    for (int i = 0; i < 3; ++i) {
        s.setArrayIndex(i);
        s.setValue("v", i);
    }
    s.endArray();
}
} // namespace

// The settings are stored in the toolkit's ini text byte for byte, and a file it wrote reads back
// with the same values.
void TstFileWriters::settingsTextAsBefore()
{
    QTemporaryDir dir;
    const QString toolkit = dir.filePath(QStringLiteral("toolkit.ini"));
    const QString whole = dir.filePath(QStringLiteral("whole.ini"));
    {
        QSettings ini(toolkit, QSettings::IniFormat);
        putEveryKind(ini);
    }
    {
        const std::unique_ptr<QSettings> ini = WholeIniFormat::open(whole);
        putEveryKind(*ini);
        QString why;
        QVERIFY2(WholeIniFormat::sync(*ini, &why), qPrintable(why));
    }
    QFile a(toolkit);
    QFile b(whole);
    QVERIFY(a.open(QIODevice::ReadOnly));
    QVERIFY(b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
    // Read as a later start reads them: under names no settings object of this process has
    // open (the library keeps what it wrote in memory for the name it wrote).
    const QString readByToolkit = dir.filePath(QStringLiteral("read-toolkit.ini"));
    const QString readByWhole = dir.filePath(QStringLiteral("read-whole.ini"));
    QVERIFY(QFile::copy(toolkit, readByToolkit));
    QVERIFY(QFile::copy(toolkit, readByWhole));
    const QSettings read(readByToolkit, QSettings::IniFormat);
    const std::unique_ptr<QSettings> readWhole = WholeIniFormat::open(readByWhole);
    QCOMPARE(readWhole->allKeys(), read.allKeys());
    for (const QString &key : read.allKeys())
        QVERIFY2(readWhole->value(key) == read.value(key), qPrintable(key));
}

// A copy of a read-only file (a picture from read-only media) can be replaced later.
void TstFileWriters::copyOfReadOnlyFileStaysOwnerWritable()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("plan.png"));
    writeTestFile(source, "a picture");
    QVERIFY(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadUser
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString copy = dir.filePath(QStringLiteral("copy.png"));
    QString why;
    QVERIFY2(WholeFileWriter::copyFile(source, copy, &why), qPrintable(why));
    QCOMPARE(QFile::permissions(copy), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ReadUser | QFileDevice::WriteUser);
    QVERIFY2(WholeFileWriter::copyFile(source, copy, &why), qPrintable(why));
    QVERIFY2(WholeFileWriter::writeFile(copy, "replaced", &why), qPrintable(why));
}

namespace {
// The folder syncs a write asked for, each with what the target held at that moment.
QStringList g_synced;
QString g_watched;

int noteFolderSync(int fd)
{
    QFile target(g_watched);
    g_synced.append(target.open(QIODevice::ReadOnly) ? QString::fromLatin1(target.readAll())
                                                     : QStringLiteral("<none>"));
    return ::fsync(fd);
}
} // namespace

// The folder is synced once the new file is in place, before the write reports success; a
// folder that cannot be synced fails the write.
void TstFileWriters::folderSyncedAfterRename()
{
    QTemporaryDir dir;
    g_watched = dir.filePath(QStringLiteral("statusConfig.ini"));
    g_synced.clear();
    WholeFileWriter::setFolderSync(&noteFolderSync);
    QString why;
    const bool first = WholeFileWriter::writeFile(g_watched, "first", &why);
    const bool second = WholeFileWriter::writeFile(g_watched, "second", &why);
    WholeFileWriter::setFolderSync([](int) {
        errno = EIO;
        return -1;
    });
    const bool refused = !WholeFileWriter::writeFile(g_watched, "third", &why);
    WholeFileWriter::setFolderSync(nullptr);
    QVERIFY(first);
    QVERIFY(second);
    QCOMPARE(g_synced, (QStringList{"first", "second"}));
    QVERIFY(refused);
    QVERIFY2(why.contains(QStringLiteral("folder")), qPrintable(why));
}

// What a write killed between the link of its new file and the rename left beside the file is
// removed at the next start; files of other names stay.
void TstFileWriters::leftoversRemovedAtStart()
{
    QTemporaryDir home;
    useThrowAwayHome(home.path());
    // The session file's name, as start-up names it.
    const QString sessionName = std::exchange(statusConfigName(), appName() + "/statusConfig");
    const auto restoreName = qScopeGuard([&] { statusConfigName() = sessionName; });
    const QString folder = userSettingsDir();
    QVERIFY(QDir().mkpath(folder));
    const QStringList leftovers{"statusConfig.ini.Ab12Cd", "vexa.ini.x9Y8z7", "device.key.QQQQQQ",
                                "Device.xml.a1b2c3"};
    const QStringList kept{"Device.xml", "notes.txt.abcdef", "vexa.ini.unrestored-20261201",
                           "vexa.ini.lock", "statusConfig.ini.Ab12C"};
    for (const QString &name : leftovers + kept)
        writeTestFile(QDir(folder).filePath(name), "x");
    removeInterruptedWrites();
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QFileInfo(userSettingsFileName()).fileName());
    QStringList expected = kept;
    expected.sort();
    left.sort();
    QCOMPARE(left, expected);
}

QTEST_MAIN(TstFileWriters)
#include "tst_filewriters.moc"
