/*
 * Runs KVConfig, its keys and the user settings beneath them against real ini files in a temporary
 * folder. The home folder and the names are set once for the whole run, while each test function
 * gets a settings root of its own, so a value saved by one is not read by the next. Tests put
 * bytes in the ini or set values through the keys, then sync, reset and read again, so that the
 * answer has to come from disk. The KVConfig object itself is shared by the run, so the edition
 * set last stays in it.
 */
#include "AppNames.h"
#include "KVConfig.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Puts the given bytes in the user's settings file and drops what was read before.
bool writeUserIni(const QByteArray &content)
{
    // The path is asked for on each call because init() moves the settings root. In a new root the
    // folder does not exist yet, and QFile would not create it, so mkpath comes first.
    const QString ini = userSettingsFileName();
    QDir().mkpath(QFileInfo(ini).absolutePath());
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return false;
    // QFile buffers what it writes, so the file is closed before the reset; a read after the reset
    // then finds all the bytes.
    f.close();
    resetUserSettings();
    return true;
}

} // namespace

class tst_Config : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstUseFromManyThreads(); // must run first: nothing may have created the objects yet
    void editionFlags_data();
    void editionFlags();
    void stellwickWritesBeforeTheIniExists();
    void freshIniReadsEveryDefault();
    void presentButUnconvertibleReadsEmpty();
    void iniValueOverridesDefault();
    void corruptIniReadsDefaults();
    void listRoundTrip_data();
    void listRoundTrip();
    void dataFolders();
    void concurrentAccess();

private:
    QTemporaryDir m_tmp;
    // Counted up before each use, so the first root is cfg1.
    int m_root = 0;
    QString settingsRoot() const { return m_tmp.filePath(QStringLiteral("cfg%1").arg(m_root)); }
};

// The company name is assigned after initAppNames(), so the test's value stands whatever that call
// put there.
void tst_Config::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QDir(m_tmp.path()).mkdir(QStringLiteral("home"));
    homeDirOverride() = m_tmp.filePath(QStringLiteral("home"));
    initAppNames(QStringLiteral("/opt/x/vexa"), QStringLiteral(VEXA_PROGRAM_DIR));
    companyName() = QStringLiteral("tarvelon");
}

// QtTest calls this before each data row too, so the twelve rows of editionFlags() use twelve
// roots.
void tst_Config::init()
{
    // Every test starts with its own, not yet existing settings file.
    ++m_root;
    setUserSettingsRoot(settingsRoot());
}

void tst_Config::firstUseFromManyThreads()
{
    // Worker threads may be the first to ask; every thread must end up with the same objects.
    constexpr int n = 8;
    // Each thread writes only the slot of its own index, so the arrays need no lock; they are read
    // after the threads have been waited for.
    KVConfig *configs[n] = {};
    SettingsFile *settings[n] = {};
    QSemaphore go;
    QList<QThread *> threads;
    for (int i = 0; i < n; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.append(QThread::create([&, i] {
            go.acquire();
            configs[i] = KVConfig::instance();
            settings[i] = getUserSettings();
        }));
        threads.last()->start();
    }
    // The threads block on the semaphore until all eight are started, then get their permits in
    // one go, so that their first calls overlap as closely as possible.
    go.release(n);
    for (QThread *t : threads) {
        // The limit of 60 seconds turns a deadlock in the first use into a failed test instead of
        // a run that hangs.
        QVERIFY(t->wait(60000));
        delete t;
    }
    for (int i = 0; i < n; ++i) {
        QVERIFY(configs[i]);
        QCOMPARE(configs[i], KVConfig::instance());
        QCOMPARE(settings[i], getUserSettings());
    }
}

// Each row names a company and the indexes of all the flags it must set; a flag not listed must be
// clear. Names match byte for byte: "Brenlow" sets 2, while "brenlow" falls back to 6 alone, as
// does "Havisk " with its blank. Some names set 6 beside their own flag, such as "TROSK" with 13
// and 6.
void tst_Config::editionFlags_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QList<int>>("set");
    QTest::newRow("exact") << "Brenlow" << QList<int>{2};
    QTest::newRow("case differs") << "brenlow" << QList<int>{6};
    QTest::newRow("trailing blank") << "Havisk " << QList<int>{6};
    QTest::newRow("with generic") << "TROSK" << QList<int>{13, 6};
    QTest::newRow("last byte") << "ZELMORA" << QList<int>{30, 6};
    QTest::newRow("upper-case name") << "ORVANCE" << QList<int>{10};
    QTest::newRow("mixed-case near miss") << "Orvance" << QList<int>{6};
    QTest::newRow("listed generic") << "TAMSEL" << QList<int>{6};
    QTest::newRow("default") << "tarvelon" << QList<int>{6};
    QTest::newRow("empty") << "" << QList<int>{6};
    QTest::newRow("no generic") << "RUVEX" << QList<int>{15};
    QTest::newRow("zero-channel edition") << "Nolt" << QList<int>{31};
}

// Every flag is compared, not just the expected ones, because the rows share one KVConfig. After
// "TROSK" has set 13, the row "ZELMORA" passes only if setEdition() cleared it again.
void tst_Config::editionFlags()
{
    QFETCH(QString, company);
    QFETCH(QList<int>, set);
    KVConfig *cfg = KVConfig::instance();
    cfg->setEdition(company, QStringLiteral("2.0"), true);
    for (int i = 0; i < KVConfig::EditionCount; ++i)
        QCOMPARE(bool(cfg->m_editionFlags[i]), set.contains(i));
    QCOMPARE(cfg->m_customCode, 15);
    QCOMPARE(cfg->m_largeGrid, false);
    QCOMPARE(cfg->m_companyName, company);
    QCOMPARE(cfg->m_version, QStringLiteral("2.0"));
    QCOMPARE(cfg->m_alarmSound, true);
}

// The edition's sound setting is made while there is no ini to hold it, so it has to wait in
// memory until the sync. QFile::copy refuses to overwrite, so its success also shows that
// setEdition() did not create the file.
void tst_Config::stellwickWritesBeforeTheIniExists()
{
    KVConfig *cfg = KVConfig::instance();
    const QString ini = userSettingsFileName();
    QVERIFY(!QFile::exists(ini));
    cfg->setEdition(QStringLiteral("Stellwick"), QStringLiteral("1.0.0"), false);
    QVERIFY(cfg->isStellwick());
    QVERIFY(!cfg->isGeneric());
    QVERIFY(cfg->m_enableMultiSound.boolValue());

    // Start-up then copies "default.ini" into place and syncs: both must end up in the file.
    QVERIFY(QDir().mkpath(QFileInfo(ini).absolutePath()));
    QVERIFY(QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.ini"), ini));
    syncUserSettings();
    // One value comes from memory and the other from default.ini; finding both shows that the sync
    // merged them and neither replaced the other.
    QSettings file(ini, QSettings::IniFormat);
    QCOMPARE(file.value("gen/enablemultisound").toBool(), true);
    QCOMPARE(file.value("function-customize/company_name").toString(),
             QStringLiteral("tarvelon"));
}

void tst_Config::freshIniReadsEveryDefault()
{
    const KVConfig *cfg = KVConfig::instance();
    // A key added to or taken from KVConfig changes this count, and the number here has to follow.
    QCOMPARE(cfg->allKeys().size(), 31);
    QCOMPARE(cfg->m_mainWindowSize.sizeValue(), QSize(1024, 768));
    QCOMPARE(cfg->m_diskFree.intValue(), 600);
    QCOMPARE(cfg->m_localRecordDurationDays.intValue(), 30);
    QCOMPARE(cfg->m_screenAutoSwitchInterval.intValue(), 1);
    QCOMPARE(cfg->m_languageMask.uintValue(), 0u);
    QCOMPARE(cfg->m_liveViewStatus.boolValue(), true);
    QCOMPARE(cfg->m_isSetDiskFree.boolValue(), true);
    QCOMPARE(cfg->m_localRecordSaveIsCover.boolValue(), true);
    QCOMPARE(cfg->m_autoLogin.boolValue(), false);
    QCOMPARE(cfg->m_autoLoginUserName.stringValue(), QString());
    QCOMPARE(cfg->m_alarmSubscribedDevices.listValue(), QVariantList());
    const QString wav = QDir(QStringLiteral(VEXA_PROGRAM_DIR)).absoluteFilePath("Alarm.WAV");
    for (const ConfigKey *k : {&cfg->m_soundMotionDetection, &cfg->m_soundVideoException,
                               &cfg->m_soundAlarmInput, &cfg->m_soundDeviceException})
        QCOMPARE(k->stringValue(), wav);
    const QString data = homeDirOverride() + QStringLiteral("/vexa");
    QCOMPARE(cfg->m_picturePath.stringValue(), data + "/picture");
    QCOMPARE(cfg->m_videoPath.stringValue(), data + "/video");
    QCOMPARE(cfg->m_reportPath.stringValue(), data + "/report");
    QCOMPARE(cfg->m_logPath.stringValue(), data + "/log");
    // Reading never writes a default into the file.
    syncUserSettings();
    // init() gave this test a root without a file, so a file found here could only come from
    // reading.
    QVERIFY(!QFile::exists(userSettingsFileName()));
}

// A default stands in for a missing key, not for a bad value. "DiskFree=lots" reads 0 and not 600,
// and "size=big" gives an invalid QSize and not 1024 x 768.
void tst_Config::presentButUnconvertibleReadsEmpty()
{
    QVERIFY(writeUserIni("[file]\nDiskFree=lots\n[mainwindow]\nsize=big\n[function-customize]\n"
                         "LanguageCurrent=-3x\n[alarmSubscribedDevice]\nvalues=\n"));
    const KVConfig *cfg = KVConfig::instance();
    QCOMPARE(cfg->m_diskFree.intValue(), 0);
    QVERIFY(!cfg->m_mainWindowSize.sizeValue().isValid());
    QCOMPARE(cfg->m_languageCurrent.uintValue(), 0u);
    QCOMPARE(cfg->m_alarmSubscribedDevices.listValue(), QVariantList());
    // Untouched keys still read their defaults.
    QCOMPARE(cfg->m_recordType.intValue(), 0);
    QCOMPARE(cfg->m_localRecordDurationDays.intValue(), 30);
}

void tst_Config::iniValueOverridesDefault()
{
    // @Size(...) is the text form in which QSettings stores a QSize.
    QVERIFY(writeUserIni("[file]\nDiskFree=900\n[mainwindow]\nsize=@Size(1280 1024)\n"
                         "[gen]\nliveviewstatus=false\n"));
    const KVConfig *cfg = KVConfig::instance();
    QCOMPARE(cfg->m_diskFree.intValue(), 900);
    QCOMPARE(cfg->m_mainWindowSize.sizeValue(), QSize(1280, 1024));
    QCOMPARE(cfg->m_liveViewStatus.boolValue(), false);

    cfg->m_diskFree.setInt(750);
    cfg->m_autoLoginUserName.setString(QStringLiteral("anna"));
    // The sync must come before the reset: it puts 750 in the file in place of 900, and the reset
    // then forces the next read to fetch it from there.
    syncUserSettings();
    resetUserSettings();
    QCOMPARE(cfg->m_diskFree.intValue(), 750);
    QCOMPARE(cfg->m_autoLoginUserName.stringValue(), QStringLiteral("anna"));
}

void tst_Config::corruptIniReadsDefaults()
{
    // The length is passed because the first byte is zero; without it QByteArray would stop there
    // and the file would be empty.
    QVERIFY(writeUserIni(QByteArray("\x00\xff\xfe[[file\n=\x01\x02\n\xc3(DiskFree\n[", 22)));
    const KVConfig *cfg = KVConfig::instance();
    // A file that cannot be parsed counts as one without values, so the defaults apply: 600 here,
    // where a readable but bad entry gives 0.
    QCOMPARE(cfg->m_diskFree.intValue(), 600);
    QCOMPARE(cfg->m_mainWindowSize.sizeValue(), QSize(1024, 768));
    // Writes still work and make the file readable again.
    cfg->m_diskFree.setInt(800);
    syncUserSettings();
    resetUserSettings();
    QCOMPARE(cfg->m_diskFree.intValue(), 800);
}

void tst_Config::listRoundTrip_data()
{
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("empty") << QList<qint64>{};
    // The large ids do not fit in 32 bits, so a list that passed through int anywhere would come
    // back changed.
    QTest::newRow("one") << QList<qint64>{5000000000LL};
    QTest::newRow("two") << QList<qint64>{3, 5000000001LL};
}

void tst_Config::listRoundTrip()
{
    QFETCH(QList<qint64>, ids);
    const KVConfig *cfg = KVConfig::instance();
    QVariantList values;
    for (qint64 id : ids)
        values.append(id);
    cfg->m_alarmSubscribedDevices.setList(values);
    syncUserSettings();
    resetUserSettings(); // read back from the file, not from memory
    const QVariantList back = cfg->m_alarmSubscribedDevices.listValue();
    // An ini file holds text, so a variant read back need not have the type it was saved with; the
    // ids are compared as numbers.
    QList<qint64> got;
    for (const QVariant &v : back)
        got.append(v.toLongLong());
    QCOMPARE(got, ids);
}

void tst_Config::dataFolders()
{
    const KVConfig *cfg = KVConfig::instance();
    const QString data = homeDirOverride() + QStringLiteral("/vexa");
    QCOMPARE(cfg->dataDir(), data);
    for (const char *sub : {"picture", "video", "config", "log", "alarmConfig"})
        QVERIFY2(QFileInfo(data + "/" + sub).isDir(), sub);
    // The report folder is only named: reportDir() returns its path without creating it, unlike
    // the five folders above.
    QCOMPARE(cfg->reportDir(), data + "/report");
    QVERIFY(!QFileInfo::exists(cfg->reportDir()));
    QCOMPARE(cfg->backupDir(), data + "/backup");
}

void tst_Config::concurrentAccess()
{
    // Worker threads and the GUI thread share one settings object; the lock must keep it whole.
    const KVConfig *cfg = KVConfig::instance();
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads.append(QThread::create([t] {
            for (int i = 0; i < 300; ++i) {
                // The thread's number is part of the key, so no thread overwrites another's
                // values. The read goes back to a key this thread has already written, such as
                // number 3 when i is 7, to mix reads with the writes.
                ConfigKey(QStringLiteral("stress/t%1_%2").arg(t).arg(i), 0).setInt(i);
                ConfigKey(QStringLiteral("stress/t%1_%2").arg(t).arg(i / 2), 0).intValue();
            }
        }));
        threads.last()->start();
    }
    for (int i = 0; i < 300; ++i)
        cfg->m_diskFree.setInt(i);
    for (QThread *t : threads) {
        QVERIFY(t->wait(60000));
        delete t;
    }
    // The default is 0, so a last write that was lost would show as 0 and not 299.
    for (int t = 0; t < 4; ++t)
        QCOMPARE(ConfigKey(QStringLiteral("stress/t%1_299").arg(t), 0).intValue(), 299);
    QCOMPARE(cfg->m_diskFree.intValue(), 299);
}

QTEST_GUILESS_MAIN(tst_Config)
#include "tst_config.moc"
