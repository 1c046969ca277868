/*
 * Checks the naming and lookup of media files on disk: a stamp is drawn for a moment, stemPath
 * puts it with device, channel, type and IDs under a day folder, and the read-back and search
 * functions take the same fields out of the name again. The stamp generator keeps its state for
 * the whole process, so it is reset before each test and the order of calls inside a test decides
 * which counter is expected. Tests that touch the disk work in a temporary folder of their own.
 * The rest covers suffixes, the adapter's time units, fixed-size text fields and file permissions.
 */
#include "MediaFileNames.h"

#include <QDirIterator>
#include <QImage>
#include <QSet>
#include <QtTest>

#include <thread>

using namespace MediaFileNames;

class TstMediaNames : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. Without it the counter left
    // by an earlier test would turn an expected bare stamp into one with a suffix.
    void init() { resetTimestampGenerator(); }
    void stampsWithinOneSecond();
    void stampsRollOverAfter999();
    void namesOnDiskAreNotTakenAgain();
    void stampsFollowAClockSetBackAndCrossMidnight();
    void stampsAreUniqueAcrossThreads();
    void hostileNamesStayInTheirFolder_data();
    void hostileNamesStayInTheirFolder();
    void stemLayoutAndReadBack();
    void recordSuffixes_data();
    void recordSuffixes();
    void pictureForRecordFile();
    void adapterTimes();
    void copyUtf8Field();
    void searchByDate();
    void searchOutsideTree();
    void emptyBaseFolderGivesNoName();
    void longNamesFitTheLimits_data();
    void longNamesFitTheLimits();
    void mediaFoldersAndPicturesAreOwnerOnly();
};

// The 250 ms matter: a stamp holds whole seconds only, so adding 100 ms stays in the same second
// and must raise the counter.
static const QDateTime kSecond(QDate(2015, 12, 1), QTime(8, 30, 5, 250));

void TstMediaNames::stampsWithinOneSecond()
{
    QCOMPARE(uniqueTimestamp(kSecond), QStringLiteral("20151201083005"));
    QCOMPARE(uniqueTimestamp(kSecond.addMSecs(100)), QStringLiteral("20151201083005_001"));
    // The time passed in is 100 ms earlier than in the call before, yet the counter goes on from
    // _001 to _002 because the second is the same.
    QCOMPARE(uniqueTimestamp(kSecond), QStringLiteral("20151201083005_002"));
    QCOMPARE(uniqueTimestamp(kSecond.addSecs(1)), QStringLiteral("20151201083006"));
}

void TstMediaNames::stampsRollOverAfter999()
{
    // Takes 1000 stamps: the bare one and _001 to _999. The next request finds the second used up
    // and borrows the following one, 083006.
    for (int i = 0; i <= 999; ++i)
        uniqueTimestamp(kSecond);
    QCOMPARE(uniqueTimestamp(kSecond), QStringLiteral("20151201083006"));
    QCOMPARE(uniqueTimestamp(kSecond), QStringLiteral("20151201083006_001"));
    // The real next second now collides with the borrowed one and continues its counter.
    QCOMPARE(uniqueTimestamp(kSecond.addSecs(1)), QStringLiteral("20151201083006_002"));
}

void TstMediaNames::stampsFollowAClockSetBackAndCrossMidnight()
{
    QCOMPARE(uniqueTimestamp(kSecond), QStringLiteral("20151201083005"));
    // Set back an hour: the names go by the clock, not by a stamp an hour ahead of it.
    QCOMPARE(uniqueTimestamp(kSecond.addSecs(-3600)), QStringLiteral("20151201073005"));
    // The second gone back to has a counter of its own, which starts from the bare stamp and then
    // gives _001.
    QCOMPARE(uniqueTimestamp(kSecond.addSecs(-3600)), QStringLiteral("20151201073005_001"));
    // An hour on, the clock meets the second it named before: no stamp is repeated.
    QCOMPARE(uniqueTimestamp(kSecond), QStringLiteral("20151201083005_001"));
    const QDateTime lateEvening(QDate(2015, 12, 1), QTime(23, 59, 59));
    QCOMPARE(uniqueTimestamp(lateEvening), QStringLiteral("20151201235959"));
    // Two seconds after the previous stamp: the date part must move on with the time, from
    // 20151201 to 20151202.
    const QDateTime afterMidnight(QDate(2015, 12, 2), QTime(0, 0, 1));
    QCOMPARE(uniqueTimestamp(afterMidnight), QStringLiteral("20151202000001"));
}

void TstMediaNames::namesOnDiskAreNotTakenAgain()
{
    QTemporaryDir dir;
    // The extension is passed so that a clash can be looked for on disk, but the returned stem
    // ends at the stamp and the caller appends the extension itself.
    const QString first = stemPath(dir.path(), kSecond, "Gate", "CH1", Download, 12, 40, ".rf");
    QVERIFY(first.endsWith(QStringLiteral("_20151201083005")));
    QFile file(first + QStringLiteral(".rf"));
    // QFile::open makes no folders, so this succeeds only if stemPath has already created the day
    // folder.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A later run names the same second afresh: the file of the earlier run stays.
    resetTimestampGenerator();
    // The generator was just reset and would offer the bare stamp again; only the file on disk can
    // push this name to _001.
    const QString second = stemPath(dir.path(), kSecond, "Gate", "CH1", Download, 12, 40, ".rf");
    QVERIFY2(second.endsWith(QStringLiteral("_20151201083005_001")), qPrintable(second));
}

void TstMediaNames::stampsAreUniqueAcrossThreads()
{
    // Each thread fills its own list and the lists are read after both joins, so the generator is
    // the only thing the threads share.
    QStringList a, b;
    auto run = [](QStringList *out) {
        // Two threads of 400 make 800 stamps, which fit in the 1000 a single second can hold.
        for (int i = 0; i < 400; ++i)
            out->append(uniqueTimestamp(kSecond));
    };
    std::thread t1(run, &a);
    std::thread t2(run, &b);
    t1.join();
    t2.join();
    // A set drops duplicates, so a size of 800 proves that no stamp was handed out twice, within a
    // thread or between them.
    QSet<QString> all(a.begin(), a.end());
    all.unite(QSet<QString>(b.begin(), b.end()));
    QCOMPARE(all.size(), 800);
}

void TstMediaNames::hostileNamesStayInTheirFolder_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("expectedField");
    QTest::newRow("slash and colon") << "Gate/North:1" << "Gate_North_1";
    QTest::newRow("question mark stays") << "Who?" << "Who?";
    // Each refused character becomes one underscore, dots of a parent step included: the six
    // characters of "../../" give six underscores.
    QTest::newRow("parent folder") << "../../etc" << "______etc";
    QTest::newRow("back slashes") << "..\\..\\x" << "______x";
    QTest::newRow("control characters") << QString("a\nb\tc\x01") << "a_b_c_";
    QTest::newRow("refused characters") << "a*b<c>d|e\"f" << "a_b_c_d_e_f";
}

void TstMediaNames::hostileNamesStayInTheirFolder()
{
    QFETCH(QString, device);
    QFETCH(QString, expectedField);
    QTemporaryDir dir;
    const QString path =
        stemPath(dir.path(), kSecond, device, channelField(0), LiveSnapshot, 12, 40);
    QVERIFY(!path.isEmpty());
    const QFileInfo info(path + ".png");
    // The file must lie directly in the day folder. A separator left in the device name would add
    // a folder level or climb out of it.
    QCOMPARE(info.absolutePath(), QDir(dir.path()).filePath("20151201"));
    QVERIFY(info.fileName().startsWith(expectedField + "_CH1_2_12_40_"));
}

void TstMediaNames::stemLayoutAndReadBack()
{
    QTemporaryDir dir;
    const QString first =
        stemPath(dir.path(), kSecond, "Gate", channelField(0), LiveSnapshot, 12, 40);
    QCOMPARE(first, dir.path() + "/20151201/Gate_CH1_2_12_40_20151201083005");
    // Channel index 3 shows as CH4, and the ID 5000000000 is above the 32-bit limit of 4294967295,
    // so it must pass through in 64 bits. The name ends in _001 although every field before the
    // stamp but the device differs: the counter belongs to the second, not to the channel.
    const QString second = stemPath(dir.path(), kSecond, "Gate", channelField(3), AlarmRecording,
                                    12, 5000000000LL);
    QCOMPARE(QFileInfo(second).fileName(),
             QStringLiteral("Gate_CH4_129_12_5000000000_20151201083005_001"));
    QCOMPARE(mediaTypeOf(second + ".rf"), 129);
    QCOMPARE(mediaFileTypeBit(second + ".rf"), 1);
    QCOMPARE(mediaFileTypeBit(first + ".png"), 0);
    // The counter _001 is left out and the 250 ms of kSecond are gone, so the stamp reads back as
    // a whole second.
    QCOMPARE(stampOf(second + ".rf"), QDateTime(QDate(2015, 12, 1), QTime(8, 30, 5)));
    // A type field that is not a number gives 0 instead of an error.
    QCOMPARE(mediaTypeOf("Gate_CH1_xyz_12_40_20151201083005.png"), 0);
}

void TstMediaNames::recordSuffixes_data()
{
    QTest::addColumn<int>("factoryType");
    QTest::addColumn<int>("recordType");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("rf") << 0 << 0 << ".rf";
    QTest::newRow("avi") << 0 << 1 << ".avi";
    // The two arguments add up: factory type 1 puts ".rm" in front of whatever the record type
    // gives, so record type 2, which gives nothing, leaves ".rm" alone.
    QTest::newRow("marker avi") << 1 << 1 << ".rm.avi";
    QTest::newRow("no extension") << 0 << 2 << "";
    QTest::newRow("marker only") << 1 << 2 << ".rm";
}

void TstMediaNames::recordSuffixes()
{
    QFETCH(int, factoryType);
    QFETCH(int, recordType);
    QFETCH(QString, suffix);
    QCOMPARE(recordSuffix(factoryType, recordType), suffix);
}

void TstMediaNames::pictureForRecordFile()
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2016, 1, 2), QTime(3, 4, 5));
    // Names and IDs come from the recording's file name, while the type becomes 512 and both day
    // folder and stamp come from now; the old counter _007 is dropped. The recording itself need
    // not exist.
    const QString pic = pictureFileNameForRecordFile(
        "/rec/20151201/Gate_Cam 1_131073_12_40_20151201083005_007.rf", dir.path(), now);
    QCOMPARE(pic, dir.path() + "/20160102/Gate_Cam 1_512_12_40_20160102030405.png");
    // Only what follows the last dot is replaced, so the dot in the folder name stays. With no dot
    // at all, the whole text is replaced.
    QCOMPARE(pictureNameForFile("/a.b/c.rf"), QStringLiteral("/a.b/c.png"));
    QCOMPARE(pictureNameForFile("noext"), QStringLiteral("png"));
}

void TstMediaNames::adapterTimes()
{
    const QDateTime oneSecond(QDate(1970, 1, 1), QTime(0, 0, 1), Qt::UTC);
    // One second is 500000 units, so a unit lasts two microseconds whatever the function names
    // say.
    QCOMPARE(dateTimeToMicroseconds(oneSecond), uint64_t(500000));
    QCOMPARE(microsecondsToDateTime(500000), oneSecond);
    // 499999 units are just short of a second, and the fraction is cut off, not rounded up.
    QCOMPARE(microsecondsToDateTime(499999),
             QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0), Qt::UTC));
    // Local fields go over as they are, and come back as the same fields.
    const QDateTime local(QDate(2020, 6, 30), QTime(23, 59, 59));
    const QDateTime back = microsecondsToDateTime(dateTimeToMicroseconds(local));
    // QDateTime's own comparison goes by the instant, so date and time are compared separately to
    // leave the time zone out.
    QCOMPARE(back.date(), local.date());
    QCOMPARE(back.time(), local.time());
}

void TstMediaNames::copyUtf8Field()
{
    char field[260];
    std::memset(field, 'x', sizeof field);
    // The size counts the terminator: of 300 characters 259 are kept and byte 259 is the zero. The
    // fill with 'x' would show a missing one.
    copyUtf8(field, QString(300, QLatin1Char('a')), 260);
    QCOMPARE(int(std::strlen(field)), 259);
    std::memset(field, 'x', sizeof field);
    copyUtf8(field, QString(), 260);
    // A null string leaves the buffer untouched, without even a terminator, so a caller must have
    // initialised it beforehand.
    QCOMPARE(field[0], 'x');
    copyUtf8(nullptr, "abc", 10);  // must not crash
    char small[4];
    copyUtf8(small, QStringLiteral("\u00e9\u00e9"), 4);  // cut inside the second character
    // Each é is two bytes, C3 A9. Four bytes leave room for three and the zero, so the limit is
    // kept in bytes even where that splits a character.
    QCOMPARE(QByteArray(small), QByteArray("\xc3\xa9\xc3"));

    char request[kPictureRequestSize];
    fillPictureRequest(request, "/r/a.rf", "/r/a.png");
    // The two paths start at 16 and 276, 260 bytes apart. The buffer was not initialised here, so
    // the zero checked at byte 0 has to come from fillPictureRequest.
    QCOMPARE(QByteArray(request + 16), QByteArray("/r/a.rf"));
    QCOMPARE(QByteArray(request + 276), QByteArray("/r/a.png"));
    QCOMPARE(request[0], '\0');
}

// Creates an empty file and its folders. QVERIFY returns only from this helper: on failure the
// test is marked failed but the caller runs on.
static void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

void TstMediaNames::searchByDate()
{
    QTemporaryDir dir;
    const QString d1 = dir.path() + "/20151201/";
    const QString d2 = dir.path() + "/20151202/";
    touch(d1 + "Gate_CH1_2_12_40_20151201083005.png");      // before the window
    touch(d1 + "Gate_CH1_2_12_40_20151201100000_001.png");  // in
    touch(d1 + "Gate_CH2_5_12_41_20151201110000.rf");       // in, other channel, recording
    touch(d1 + "Gate_CH1_2_12_40_20151201250000.png");      // hour 25: skipped
    touch(d1 + "Gate_CH1_5_12_40_20151201120000.rm.rf");    // marker: stamp not digits
    touch(d1 + "short.png");
    touch(d2 + "Gate_CH1_2_12_40_20151202090000.png");      // in (first hour of last day)
    touch(d2 + "Gate_CH1_2_12_40_20151202090001.png");      // after the end

    // Both ends belong to the window: the files stamped exactly 10:00:00 and 09:00:00 are found,
    // the one at 09:00:01 is not.
    const QDateTime start(QDate(2015, 12, 1), QTime(10, 0, 0));
    const QDateTime end(QDate(2015, 12, 2), QTime(9, 0, 0));
    QStringList all;
    // Here -1 means any device or channel, 0 any type, and an empty pattern list any file name.
    listMediaFilesByDate(all, -1, -1, 0, {dir.path()}, start, end, {});
    // Sorted so that the checks by index do not depend on the order in which folders are read.
    std::sort(all.begin(), all.end());
    QCOMPARE(all.size(), 3);
    QVERIFY(all.at(0).endsWith("20151201100000_001.png"));
    QVERIFY(all.at(1).endsWith("20151201110000.rf"));
    QVERIFY(all.at(2).endsWith("20151202090000.png"));

    QStringList channel;
    listMediaFilesByDate(channel, 12, 41, 0, {dir.path()}, start, end, {});
    QCOMPARE(channel.size(), 1);

    QStringList recordings;  // type 5 less bit 0 is 4
    listMediaFilesByDate(recordings, -1, -1, 4, {dir.path()}, start, end, {"*.rf"});
    QCOMPARE(recordings.size(), 1);

    QStringList backwards;
    // A start after the end finds nothing; the two are not swapped.
    listMediaFilesByDate(backwards, -1, -1, 0, {dir.path()}, end, start, {});
    QVERIFY(backwards.isEmpty());
}

void TstMediaNames::searchOutsideTree()
{
    QTemporaryDir dir;
    const QString d1 = dir.path() + "/20151201/";
    touch(d1 + "Gate_CH1_2_12_40_20151201100000.png");
    touch(d1 + "Gate_CH2_2_12_99_20151201100000.png");  // channel gone
    touch(d1 + "Yard_CH1_2_77_40_20151201100000.png");  // device gone
    QStringList out;
    // The last two lists hold the device and channel IDs still known. A file is listed when either
    // of its IDs is missing from them: 99 is an unknown channel, and 77 an unknown device even
    // though its channel 40 is known. The file with 12 and 40 is left out.
    listMediaFilesByTime(out, {dir.path()}, QDateTime(QDate(2015, 12, 1), QTime(0, 0)),
                         QDateTime(QDate(2015, 12, 1), QTime(23, 59, 59)), {}, {12}, {40});
    QCOMPARE(out.size(), 2);
}

void TstMediaNames::emptyBaseFolderGivesNoName()
{
    QVERIFY(stemPath(QString(), kSecond, "Gate", "CH1", 2, 1, 1).isEmpty());
    QTemporaryDir dir;
    touch(dir.path() + "/file");  // a file where the day folder would go
    // The base path is itself a file, so the day folder cannot be created and the result is empty,
    // just as for an empty base.
    QVERIFY(stemPath(dir.path() + "/file", kSecond, "Gate", "CH1", 2, 1, 1).isEmpty());
}


void TstMediaNames::longNamesFitTheLimits_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("depth");  // characters of folder added under the scratch folder
    QTest::addColumn<bool>("fits");
    const QString ascii300(300, QLatin1Char('N'));
    const QString wide300(300, QChar(0x5F71));  // three bytes each in UTF-8
    QTest::newRow("300-character device") << ascii300 << "CH1" << 0 << true;
    QTest::newRow("300 three-byte characters") << wide300 << "CH1" << 0 << true;
    QTest::newRow("long channel name") << "Gate" << ascii300 << 0 << true;
    QTest::newRow("both long") << wide300 << wide300 << 0 << true;
    QTest::newRow("deep folder") << ascii300 << "CH1" << 120 << true;
    // With 230 characters of folder, shortening the names no longer helps, since the other fields
    // cannot be cut. The folder name itself is still short enough for common file systems, so the
    // refusal comes from stemPath and not from mkpath.
    QTest::newRow("folder too deep") << "Gate" << "CH1" << 230 << false;
}

// Two channels of one device, or two moments, never share a name however long its names are:
// the names give way, the type, IDs, stamp and extension stay, and the path, its name and the
// picture named after it keep to the limits.
void TstMediaNames::longNamesFitTheLimits()
{
    QFETCH(QString, device);
    QFETCH(QString, channel);
    QFETCH(int, depth);
    QFETCH(bool, fits);
    QTemporaryDir dir;
    const QString base = depth ? dir.filePath(QString(depth, QLatin1Char('f'))) : dir.path();
    QVERIFY(QDir().mkpath(base));
    const QString suffix = QStringLiteral(".rm.avi");
    // b differs from a by channel ID, while c repeats a's arguments exactly. No file is written
    // between the calls, so only the generator's counter keeps a and c apart.
    const QString a = stemPath(base, kSecond, device, channel, ScheduledRecording, 12, 40, suffix);
    const QString b = stemPath(base, kSecond, device, channel, ScheduledRecording, 12, 41, suffix);
    const QString c = stemPath(base, kSecond, device, channel, ScheduledRecording, 12, 40, suffix);
    if (!fits) {
        QVERIFY(a.isEmpty());
        return;
    }
    QCOMPARE(QSet<QString>({a, b, c}).size(), 3);
    for (const QString &stem : {a, b, c}) {
        const QString path = stem + suffix;
        QVERIFY(path.toUtf8().size() <= kMaxPathBytes);
        QVERIFY(QFileInfo(path).fileName().toUtf8().size() <= kMaxNameBytes);
        QVERIFY(pictureNameForFile(path).toUtf8().size() <= kMaxPathBytes);
        // A UTF-8 sequence cut short would decode to a replacement character and the round trip
        // would differ.
        QCOMPARE(QString::fromUtf8(path.toUtf8()), path);  // no character cut in half
        QCOMPARE(mediaTypeOf(stem + ".avi"), int(ScheduledRecording));
        QCOMPARE(stampOf(stem + ".avi"), QDateTime(QDate(2015, 12, 1), QTime(8, 30, 5)));
        QVERIFY(QFileInfo(path).fileName().startsWith(device.left(1)));
    }
    // Uses contains and not endsWith because a counter may follow the stamp, as it does for b, the
    // second name drawn in the same second.
    QVERIFY(QFileInfo(a).fileName().contains(QStringLiteral("_131073_12_40_20151201083005")));
    QVERIFY(QFileInfo(b).fileName().contains(QStringLiteral("_131073_12_41_20151201083005")));
}

void TstMediaNames::mediaFoldersAndPicturesAreOwnerOnly()
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QTemporaryDir dir;
    // None of the three folder levels exists yet, so dayFolder has to create them all; the loop
    // below checks the parents too, not just the last one.
    const QString day = dayFolder(dir.filePath(QStringLiteral("video/sub")), kSecond);
    QVERIFY(!day.isEmpty());
    for (const QString &folder : {dir.filePath("video"), dir.filePath("video/sub"), day})
        QVERIFY2(!(QFile::permissions(folder) & others), qPrintable(folder));
    const QString picture = day + QStringLiteral("/p.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(saveOwnerOnly(image, picture, "PNG", 100));
    QVERIFY(!(QFile::permissions(picture) & others));
    // Reading the picture back shows that it was written whole and that the owner can still open
    // it.
    QCOMPARE(QImage(picture).size(), QSize(4, 4));
    // A null image cannot be saved. The call must report that and leave no empty file behind.
    QVERIFY(!saveOwnerOnly(QImage(), day + QStringLiteral("/none.png"), "PNG"));
    QVERIFY(!QFileInfo::exists(day + QStringLiteral("/none.png")));
}

// Runs on QCoreApplication, so no display is needed; QImage works without a GUI application.
QTEST_GUILESS_MAIN(TstMediaNames)
#include "tst_medianames.moc"
