#include "AppTestHome.h"
#include "KVConfig.h"
#include "KVLocalDiskInfo.h"

#include <QtTest>

#include <limits>

namespace {

// A volume whose free space the test decides.
class FakeDisk : public KVLocalDiskInfo
{
public:
    std::optional<quint64> freeMB;
    void tick()
    {
        QTimerEvent e(1);
        timerEvent(&e);
    }

protected:
    std::optional<quint64> measure(const QString &) const override { return freeMB; }
};

} // namespace

class TstDiskInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void warning_data();
    void warning();
    void switchedOffAtTheNextTick();
    void oneWarningEachShortage();
    void measuresRealVolumes();
    void missingFolderRaisesNoWarning();
    void runsOnItsOwnThread();

private:
    QTemporaryDir m_home;
};

void TstDiskInfo::initTestCase()
{
    QVERIFY(m_home.isValid());
    useThrowAwayHome(m_home.path());
    KVConfig::instance()->m_videoPath.setString(m_home.path());
}

void TstDiskInfo::warning_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("free");  // -1: the volume can't be measured
    QTest::addColumn<bool>("warns");
    QTest::newRow("below the limit") << 600 << 599 << true;
    QTest::newRow("at the limit") << 600 << 600 << false;
    QTest::newRow("above the limit") << 600 << 601 << false;
    QTest::newRow("completely full") << 600 << 0 << true;
    QTest::newRow("measurement failed") << 600 << -1 << false;
    QTest::newRow("no limit") << 0 << 0 << false;
}

void TstDiskInfo::warning()
{
    QFETCH(int, limit);
    QFETCH(int, free);
    QFETCH(bool, warns);
    KVConfig::instance()->m_diskFree.setInt(limit);
    KVConfig::instance()->m_isSetDiskFree.setBool(true);
    FakeDisk disk;
    if (free >= 0)
        disk.freeMB = quint64(free);
    QSignalSpy spy(&disk, &KVLocalDiskInfo::showMessageRequest);
    QCOMPARE(disk.checkFreeSpace(m_home.path()), warns);
    QCOMPARE(spy.count(), warns ? 1 : 0);
    // The shortage was told: the ticks while it lasts say nothing more.
    disk.tick();
    disk.tick();
    QCOMPARE(spy.count(), warns ? 1 : 0);
    if (warns)
        QCOMPARE(spy.first().first().toString(), KVLocalDiskInfo::volumeOf(m_home.path()));
}

void TstDiskInfo::switchedOffAtTheNextTick()
{
    KVConfig::instance()->m_diskFree.setInt(600);
    FakeDisk disk;
    disk.freeMB = 10;
    QSignalSpy spy(&disk, &KVLocalDiskInfo::showMessageRequest);
    KVConfig::instance()->m_isSetDiskFree.setBool(false);
    disk.tick();
    QCOMPARE(spy.count(), 0);
    KVConfig::instance()->m_isSetDiskFree.setBool(true);
    disk.tick();
    QCOMPARE(spy.count(), 1);
}

// A full volume checked every 20 s for ten minutes warns once; hovering at the limit (as a
// drive loop overwrite keeps full does) is the same shortage; only room beyond the limit and
// its margin ends it, and the next shortage is told again. Another folder is another volume.
void TstDiskInfo::oneWarningEachShortage()
{
    KVConfig::instance()->m_diskFree.setInt(600);
    KVConfig::instance()->m_isSetDiskFree.setBool(true);
    FakeDisk disk;
    QSignalSpy spy(&disk, &KVLocalDiskInfo::showMessageRequest);
    disk.freeMB = 0;
    for (int i = 0; i < 30; ++i)
        disk.tick();
    QCOMPARE(spy.count(), 1);
    const quint64 freed = KVLocalDiskInfo::recoveredAtMB(600);
    QCOMPARE(freed, quint64(660));
    for (quint64 free : {quint64(600), quint64(601), freed - 1, quint64(599), quint64(10)}) {
        disk.freeMB = free;
        disk.tick();
    }
    // Unmeasured for a while: it neither warns nor ends the shortage.
    disk.freeMB.reset();
    disk.tick();
    disk.freeMB = 5;
    disk.tick();
    QCOMPARE(spy.count(), 1);
    disk.freeMB = freed;
    disk.tick();
    QCOMPARE(spy.count(), 1);
    disk.freeMB = 100;
    disk.tick();
    disk.tick();
    QCOMPARE(spy.count(), 2);
    QVERIFY(disk.checkFreeSpace(m_home.filePath(QStringLiteral("."))));
    QCOMPARE(spy.count(), 3);
}

void TstDiskInfo::measuresRealVolumes()
{
    quint64 total = 0, free = 0;
    QVERIFY(KVLocalDiskInfo::diskSpaceMB(m_home.path(), total, free));
    QVERIFY(total >= free);
    QCOMPARE(KVLocalDiskInfo::measureFreeMB(m_home.path()).has_value(), true);
    // A folder that is missing is not measured at all (its parent may be another disk).
    QVERIFY(!KVLocalDiskInfo::measureFreeMB(m_home.filePath("not/yet/made")).has_value());

    quint64 t = 7, f = 9;
    QVERIFY(!KVLocalDiskInfo::diskSpaceMB(QString(), t, f));
    QCOMPARE(t, quint64(7));
    QCOMPARE(f, quint64(9));
    QVERIFY(!KVLocalDiskInfo::measureFreeMB(QString()).has_value());
    QCOMPARE(KVLocalDiskInfo::freeSpaceMB(QString()), quint64(0));
    QVERIFY(!KVLocalDiskInfo::isShortOfSpace(std::nullopt, 600));
}

void TstDiskInfo::missingFolderRaisesNoWarning()
{
    // A limit no real disk meets: the existing folder warns, the missing one does not.
    KVConfig::instance()->m_diskFree.setInt(std::numeric_limits<int>::max());
    KVConfig::instance()->m_isSetDiskFree.setBool(true);
    KVLocalDiskInfo disk;
    QSignalSpy spy(&disk, &KVLocalDiskInfo::showMessageRequest);
    QVERIFY(!disk.checkFreeSpace(m_home.filePath("unplugged/video")));
    QVERIFY(!disk.checkFreeSpace(QString()));
    QCOMPARE(spy.count(), 0);
    QVERIFY(disk.checkFreeSpace(m_home.path()));
    QCOMPARE(spy.count(), 1);
}

void TstDiskInfo::runsOnItsOwnThread()
{
    QThread thread;
    auto *disk = new KVLocalDiskInfo;
    connect(&thread, &QThread::started, disk, &KVLocalDiskInfo::doWork);
    connect(&thread, &QThread::finished, disk, &QObject::deleteLater);
    disk->moveToThread(&thread);
    thread.start();
    QVERIFY(QMetaObject::invokeMethod(disk, "wmQuit", Qt::BlockingQueuedConnection));
    thread.quit();
    QVERIFY(thread.wait(10000));
}

QTEST_GUILESS_MAIN(TstDiskInfo)
#include "tst_diskinfo.moc"
