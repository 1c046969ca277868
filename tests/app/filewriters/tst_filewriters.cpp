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
#include "KVSecretBox.h"
#include "KVSystemLog.h"
#include "LogSpillFile.h"
#include "MediaFileNames.h"
#include "ScratchMount.h"
#include "SessionIniWriter.h"
#include "ShutdownSequence.h"
#include "UserDatabaseCheck.h"
#include "UserDataProvisioning.h"
#include "WholeFileWriter.h"

#include <QDirIterator>
#include <QImage>
#include <QtTest>

#include <functional>

namespace {

enum Fault { NoFault, SizeLimit, FullDisk };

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

QList<Writer> writers()
{
    QList<Writer> all;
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
};

void TstFileWriters::refused_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("fault");
    const QList<Writer> all = writers();
    for (int i = 0; i < all.size(); ++i) {
        QTest::newRow(qPrintable(QStringLiteral("%1, no fault").arg(all.at(i).name)))
            << i << int(NoFault);
        QTest::newRow(qPrintable(QStringLiteral("%1, size limit").arg(all.at(i).name)))
            << i << int(SizeLimit);
        QTest::newRow(qPrintable(QStringLiteral("%1, full disk").arg(all.at(i).name)))
            << i << int(FullDisk);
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
    useThrowAwayHome(folder);
    QDir().mkpath(userSettingsDir());
    if (writer.prepare)
        writer.prepare(folder, spare.path());
    const QMap<QString, QByteArray> before = snapshot(folder);

    Told told;
    if (fault == FullDisk) {
        QVERIFY(mount->fill());
        told = writer.write(folder, spare.path());
        mount->unfill();
    } else if (fault == SizeLimit) {
        FileSizeLimit limit(8);
        QVERIFY(limit.ok());
        told = writer.write(folder, spare.path());
    } else {
        // The same write with nothing in its way: written, and the folder shows it.
        told = writer.write(folder, spare.path());
        QVERIFY2(told.written, qPrintable(told.why));
        QVERIFY(snapshot(folder) != before);
        return;
    }

    QVERIFY2(!told.written, "the caller was told the file is written");
    if (told.hasWords) {
        QVERIFY2(!told.why.isEmpty(), "the caller was given no reason");
        QVERIFY2(told.why != QLatin1String("Unknown error"), "the caller was given no reason");
    }
    const QMap<QString, QByteArray> after = snapshot(folder);
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(" changed: %1 bytes, was %2")
                                           .arg(after.value(it.key()).size())
                                           .arg(it.value().size())));
}

QTEST_MAIN(TstFileWriters)
#include "tst_filewriters.moc"
