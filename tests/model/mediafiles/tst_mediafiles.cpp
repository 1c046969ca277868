/*
 * Checks how names for pictures and recordings are built from a channel, a time and the settings,
 * and how such names are read back. A name joins the cleaned device name, the channel, a type
 * number, the IDs and the time, below a folder for the day. The settings live in the KVConfig
 * singleton and the local save path in a global provider, so a test that changes them for its own
 * purpose puts them back or sets what it needs first.
 */
#include "AppTestHome.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVMediaFiles.h"

#include <QtTest>

using namespace KVMediaFiles;

class TstMediaFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each data row too, so rows that ask for the same second start from the same
    // generator state and get the same names.
    void init() { MediaFileNames::resetTimestampGenerator(); }
    void pictureAndRecordNames_data();
    void pictureAndRecordNames();
    void emptyFolderSettingGivesNoName();
    void localRecordNamesUseTheChannelName();
    void infoText();
    void findsPictureBesideRecording();

private:
    QTemporaryDir m_home;
    KVGroup *m_group = nullptr;
    KVGroupDevice *m_gd = nullptr;
    KVGroupChannel *m_ch = nullptr;
    KVDevice *m_device = nullptr;
};

void TstMediaFiles::initTestCase()
{
    QVERIFY(m_home.isValid());
    useThrowAwayHome(m_home.path());
    KVConfig::instance()->m_picturePath.setString(m_home.filePath("pic"));
    KVConfig::instance()->m_videoPath.setString(m_home.filePath("vid"));
    m_group = new KVGroup(this);
    m_gd = new KVGroupDevice(m_group);
    m_gd->ID = 12;
    // The slash here and the colon in the channel name cannot stand in a file name; the expected
    // names have an underscore in their place.
    m_gd->Name = "Gate/North";
    m_ch = new KVGroupChannel(m_gd);
    m_ch->ID = 40;
    m_ch->NO = 0;
    m_ch->Name = "Door: front";
    m_device = new KVDevice(this);
    m_ch->m_device = m_device;
}

void TstMediaFiles::pictureAndRecordNames_data()
{
    QTest::addColumn<int>("factoryType");
    QTest::addColumn<int>("recordType");
    QTest::addColumn<QString>("suffix");
    // Record type 1 gives avi and the other values tried give rf. Factory type 1 puts .rm in front
    // of either.
    QTest::newRow("rf") << 0 << 0 << ".rf";
    QTest::newRow("avi of a marked device") << 1 << 1 << ".rm.avi";
    QTest::newRow("avi") << 0 << 1 << ".avi";
    // A type outside the list would name files without an extension that no search finds:
    // it is refused and read as rf.
    QTest::newRow("type 2 refused") << 0 << 2 << ".rf";
    QTest::newRow("type 99 refused") << 0 << 99 << ".rf";
    QTest::newRow("type -1 refused, marked device") << 1 << -1 << ".rm.rf";
}

void TstMediaFiles::pictureAndRecordNames()
{
    QFETCH(int, factoryType);
    QFETCH(int, recordType);
    QFETCH(QString, suffix);
    m_device->FactoryType = factoryType;
    KVConfig::instance()->m_recordType.setInt(recordType);
    const QDateTime t(QDate(2015, 12, 1), QTime(8, 30, 5));
    // NO counts from 0, so channel 0 is written as CH1. Then come type 2, group device 12, channel
    // 40 and the time; a recording gets a further _001.
    QCOMPARE(pictureFileNameAt(t, m_ch, 2),
             m_home.filePath("pic/20151201/Gate_North_CH1_2_12_40_20151201083005.png"));
    QCOMPARE(recordFileNameAt(t, m_ch, 5),
             m_home.filePath("vid/20151201/Gate_North_CH1_5_12_40_20151201083005_001") + suffix);
    // Nothing but a name was asked for, yet the day folder now exists: building the name creates
    // it, ready for the recorder to open its file.
    QVERIFY(QFileInfo(m_home.filePath("vid/20151201")).isDir());
}

void TstMediaFiles::emptyFolderSettingGivesNoName()
{
    KVConfig::instance()->m_picturePath.setString(QString());
    QVERIFY(newPictureFileName(m_ch, 2).isEmpty());
    // With 0 the day folder comes from the same picture setting, so it is empty as well.
    QVERIFY(mediaDayFolder(QDateTime::currentDateTime(), 0).isEmpty());
    // The setting outlives this test, so the folder is put back for those that follow.
    KVConfig::instance()->m_picturePath.setString(m_home.filePath("pic"));
    QVERIFY(!newPictureFileName(m_ch, 2).isEmpty());
}

void TstMediaFiles::localRecordNamesUseTheChannelName()
{
    KVConfig::instance()->m_recordType.setInt(0);
    m_device->FactoryType = 0;
    const QDateTime t(QDate(2016, 2, 29), QTime(23, 59, 59));
    setLocalRecordSavePathProvider({});
    // Without a provider there is no root folder, and an empty name says so.
    QVERIFY(localRecordFileName(t, m_ch, 131073).isEmpty());
    const QString saveRoot = m_home.filePath("rec");
    setLocalRecordSavePathProvider([saveRoot] { return saveRoot; });
    // The channel name takes the place of CH1. Only its colon is replaced, the space after it
    // stays, and no counter follows the time.
    QCOMPARE(localRecordFileName(t, m_ch, 131073),
             saveRoot + "/20160229/Gate_North_Door_ front_131073_12_40_20160229235959.rf");
    setLocalRecordSavePathProvider({});
}

void TstMediaFiles::infoText()
{
    const QString path = m_home.filePath("pic/20151201/Gate_CH1_129_12_40_20151201083005_003.rf");
    // The file is never created: the text comes from the name alone, with 20151201083005 read as
    // the time although _003 follows it.
    const QStringList lines = mediaFileInfoText(path).split('\n');
    QCOMPARE(lines.size(), 4);
    // Each line starts with a label, so only its end is compared.
    QVERIFY(lines[1].endsWith(QDateTime(QDate(2015, 12, 1), QTime(8, 30, 5))
                                  .toString("yyyy/MM/dd dddd hh:mm:ss")));
    QVERIFY(lines[2].endsWith(m_home.filePath("pic/20151201")));
    QVERIFY(lines[3].endsWith("Gate_CH1_129_12_40_20151201083005_003.rf"));
    QCOMPARE(mediaTypeTextId(129), 81);
    QCOMPARE(mediaTypeTextId(262144), 85);
}

void TstMediaFiles::findsPictureBesideRecording()
{
    const QString rec = m_home.filePath("x.rf");
    // The recording itself does not exist either; the search only swaps its extension and looks
    // for a picture of the same base name.
    QVERIFY(findPictureFile(rec, false).isEmpty());
    QFile bmp(m_home.filePath("x.bmp"));
    QVERIFY(bmp.open(QIODevice::WriteOnly));
    bmp.close();
    QCOMPARE(findPictureFile(rec, false), m_home.filePath("x.bmp"));
    QFile png(m_home.filePath("x.png"));
    QVERIFY(png.open(QIODevice::WriteOnly));
    png.close();
    QCOMPARE(findPictureFile(rec, true), m_home.filePath("x.png"));  // png comes first
}

QTEST_MAIN(TstMediaFiles)
#include "tst_mediafiles.moc"
