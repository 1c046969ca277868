/*
 * Tests the decisions made at program start and end without opening a window: which language files
 * belong to a language code and an edition, in which order the end runs its steps, what is copied
 * before an installer starts, and which installer may start. The order is read from
 * RecordingShutdown, whose overridden steps only write down their names while the base class's
 * run() drives them. The signature check is not overridden, so it works on real files: the
 * installer, its .sig beside it and the public key in default.ini of the overridden program
 * folder. initTestCase moves the home folder first, before any test runs.
 */
#include "AppTestHome.h"
#include "KVConfig.h"
#include "LanguageChoice.h"
#include "ShutdownSequence.h"
#include "UpdateTestKey.h"
#include "UserSettings.h"
#include "AppNames.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened reads as empty, so a missing backup fails the comparison with its
// expected text instead of needing a check of its own.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The process ended where it stood, as the end does past a worker stuck in a call.
struct ProcessEnded
{
};

// Each overridden step adds one word to the list, so a step run twice shows twice and a step left
// out is missing. The tests compare the whole list, which pins the order as well as the set.
class RecordingShutdown : public ShutdownSequence
{
public:
    QStringList steps;
    // Left empty, it stands for an end without an installer: run() then reaches neither the backup
    // nor the installer step.
    QString url;
    QString opened;
    // Makes the main window's step throw, which leaves run() in the middle as a process end would.
    bool endsAtWindow = false;

protected:
    void saveSettings() override { steps << "settings"; }
    void destroyMainWindow() override
    {
        // Noted before the throw, so the list shows that the step was reached.
        steps << "mainwindow";
        if (endsAtWindow)
            throw ProcessEnded();
    }
    void storeExitRecord() override { steps << "exitrecord"; }
    void releaseAdapter() override { steps << "adapter"; }
    void unloadLanguageTexts() override { steps << "language"; }
    // A question and not a step: it leaves no word in the list.
    QString installerUrl() const override { return url; }
    void flushModels() override { steps << "flush"; }
    void backupForInstaller() override { steps << "backup"; }
    void openInstaller(const QString &u) override
    {
        steps << "installer";
        opened = u;
    }
    void destroyLocalObjects() override { steps << "objects"; }
};

} // namespace

class TstStartupUnits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void languageFiles_data();
    void languageFiles();


    void shutdownOrder_data();
    void shutdownOrder();
    void aProcessEndedAtTheWindowKeptTheEdits_data();
    void aProcessEndedAtTheWindowKeptTheEdits();
    void backupBeforeInstallerReplacesOlderCopies();
    void installerCheck();

private:
    // A member, so the folder lasts as long as the test object and the redirected home stays valid
    // for every test.
    QTemporaryDir m_home;
};

void TstStartupUnits::initTestCase()
{
    QVERIFY(m_home.isValid());
    useThrowAwayHome(m_home.path());
}

// The codes are single bits, each with its own language. A value with two bits set, such as 6 (2
// and 4), matches none of them and falls back to English, as 0 does. The file and the qm are
// settled separately: an edition without a language file still gets the Qt translation of its
// language.
void TstStartupUnits::languageFiles_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("qm");
    QTest::newRow("zero is English") << "tarvelon" << 0u << "/Language/ENU.xml" << "";
    QTest::newRow("two bits are English") << "tarvelon" << 6u << "/Language/ENU.xml" << "";
    QTest::newRow("English of its own") << "Wendrel" << 1u << "/Language/ENU_WENX.xml" << "";
    QTest::newRow("Chinese") << "tarvelon" << 2u << "/Language/CHS.xml" << "/qt_zh_CN.qm";
    QTest::newRow("Russian without a file") << "tarvelon" << 4u << "" << "/qt_ru.qm";
    QTest::newRow("Russian edition") << "JORN" << 4u << "/Language/RUS_JORN.xml"
                                     << "/qt_ru.qm";
    QTest::newRow("German generic") << "tarvelon" << 8u << "/Language/GER_NORMAL.xml"
                                    << "/qt_de.qm";
    // The same code as the row above with another edition: the language file is lost, the Qt
    // translation stays.
    QTest::newRow("German without generic") << "Brenlow" << 8u << "" << "/qt_de.qm";
    // CORDELIN also sets the generic flag; its own file comes first.
    QTest::newRow("German edition first") << "CORDELIN" << 8u << "/Language/GER_CDELIN.xml"
                                          << "/qt_de.qm";
    QTest::newRow("French first match") << "GARVATH" << 256u << "/Language/FRE_GARVATH.xml"
                                        << "/qt_fr.qm";
    QTest::newRow("Polish edition") << "MARQUELL" << 1024u << "/Language/POL_OSKA.xml"
                                    << "/qt_plo.qm";
    QTest::newRow("Dutch") << "tarvelon" << 32768u << "/Language/HLD_CDELIN.xml" << "";
    // 65536 is the next bit after 32768, the highest one used above; it ends at English like a
    // code without a language.
    QTest::newRow("beyond the table") << "tarvelon" << 65536u << "/Language/ENU.xml" << "";
}

void TstStartupUnits::languageFiles()
{
    QFETCH(QString, company);
    QFETCH(uint, code);
    QFETCH(QString, file);
    QFETCH(QString, qm);
    // A config of its own for each row, so the edition set here does not come from the row before.
    KVConfig config;
    config.setEdition(company, QStringLiteral("1.0.0"), false);
    const LanguageChoice choice = LanguageChoice::forCode(code, config);
    QCOMPARE(choice.languageFile, file);
    QCOMPARE(choice.translationFile, qm);
}

void TstStartupUnits::shutdownOrder_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("installer");
    QTest::addColumn<bool>("signedInstaller");
    QTest::addColumn<QStringList>("steps");
    // The tree's pending writes reach the database before the window's workers are waited for
    // and again before anything copies it. The settings
    // are written while the main window can still say a refusal, and again after the teardown
    // (before the installer's copies), never later.
    const QStringList full{"settings", "flush", "mainwindow", "exitrecord", "adapter",
                           "language", "flush", "settings", "objects"};
    QTest::newRow("normal exit") << 0 << false << false << full;
    // A code other than 0 leaves out the exit record and the adapter; both flushes and both writes
    // of the settings stay.
    QTest::newRow("failed event loop")
        << 1 << false << false
        << QStringList{"settings", "flush", "mainwindow", "language", "flush", "settings",
                       "objects"};
    // The backup follows the last flush and the last settings write, so the copies hold the final
    // state. The installer starts only after the backup is made.
    QTest::newRow("checked installer")
        << 0 << true << true
        << QStringList{"settings", "flush", "mainwindow", "exitrecord", "adapter", "language",
                       "flush", "settings", "backup", "installer", "objects"};
    // The backup is made before the check's outcome matters: it stays in the list although the
    // installer step is gone.
    QTest::newRow("installer failing its check")
        << 0 << true << false
        << QStringList{"settings", "flush", "mainwindow", "exitrecord", "adapter", "language",
                       "flush", "settings", "backup", "objects"};
}

// Builds a real installer folder only for the rows that need one; the others run with an empty
// url. The expected list comes whole from the row.
void TstStartupUnits::shutdownOrder()
{
    QFETCH(int, code);
    QFETCH(bool, installer);
    QFETCH(bool, signedInstaller);
    QFETCH(QStringList, steps);
    QTemporaryDir dir;
    RecordingShutdown s;
    if (installer) {
        const QString path = dir.filePath(QStringLiteral("setup.run"));
        writeTestFile(path, "installer");
        UpdateTestKey key;
        // The check looks for default.ini in the program folder, so that folder is pointed at the
        // one holding the installer.
        programDirOverride() = dir.path();
        writeTestFile(dir.filePath(QStringLiteral("default.ini")),
                      "[installation]\nupdate_public_key=" + key.publicBase64() + "\n");
        // The unsigned row differs from the signed one only by this missing .sig file; the key is
        // installed in both.
        if (signedInstaller)
            writeTestFile(path + ".sig", key.sign("installer"));
        s.url = QStringLiteral("file:///") + path;
    }
    // The exit code is handed through unchanged, also when an installer is started or refused.
    QCOMPARE(s.run(code), code);
    QCOMPARE(s.steps, steps);
    if (installer && signedInstaller)
        QCOMPARE(s.opened, s.url);
    // An installer failing its check is removed.
    if (installer)
        QCOMPARE(QFile::exists(ShutdownSequence::installerPath(s.url)), signedInstaller);
}

// Both codes are tried because the main window's step is part of either sequence, and the stores
// before it must not depend on how the event loop ended.
void TstStartupUnits::aProcessEndedAtTheWindowKeptTheEdits_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("normal exit") << 0;
    QTest::newRow("failed event loop") << 1;
}

// The wait for the window's workers ends the process without its teardown when one of them
// never comes back from a call: what the models keep only in memory (the group tree's order and
// assignments) and the settings are stored before that wait, or that end loses them.
void TstStartupUnits::aProcessEndedAtTheWindowKeptTheEdits()
{
    QFETCH(int, code);
    RecordingShutdown s;
    s.endsAtWindow = true;
    bool ended = false;
    // The exception has to come out through run(): if it were caught on the way, the steps after
    // the window would go on and ended would stay false.
    try {
        s.run(code);
    } catch (const ProcessEnded &) {
        ended = true;
    }
    QVERIFY(ended);
    // Nothing follows "mainwindow", so whatever must survive such an end has to stand before it.
    QCOMPARE(s.steps, (QStringList{"settings", "flush", "mainwindow"}));
}

void TstStartupUnits::backupBeforeInstallerReplacesOlderCopies()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("cfg/vexa.ini"));
    const QString db = dir.filePath(QStringLiteral("cfg/vexa.db"));
    writeTestFile(ini, "current ini");
    writeTestFile(db, "current db");
    const QString backup = dir.filePath(QStringLiteral("data/backup"));
    // Only the ini has an older copy, so one call covers both replacing a file and making a new
    // one. QFile::copy does not overwrite, so the old copy must give way first.
    writeTestFile(backup + QStringLiteral("/vexa.ini"), "older ini");
    QVERIFY(ShutdownSequence::backupUserFiles(ini, db, backup));
    QCOMPARE(readFile(backup + QStringLiteral("/vexa.ini")), QByteArray("current ini"));
    QCOMPARE(readFile(backup + QStringLiteral("/vexa.db")), QByteArray("current db"));
    // A missing database is skipped, the ini is still copied.
    QVERIFY(QFile::remove(db));
    writeTestFile(ini, "newer ini");
    QVERIFY(ShutdownSequence::backupUserFiles(ini, db, backup));
    QCOMPARE(readFile(backup + QStringLiteral("/vexa.ini")), QByteArray("newer ini"));
}

// Changes one thing at a time between the checks: no key, key and signature matching, signature
// gone, signature of another key, payload changed. Each refusal therefore has a single cause.
void TstStartupUnits::installerCheck()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setup.run"));
    writeTestFile(path, "payload");
    QCOMPARE(ShutdownSequence::installerPath(QStringLiteral("file:///") + path), path);
    UpdateTestKey key;
    UpdateTestKey otherKey;
    programDirOverride() = dir.path();
    // Without a key in the installation nothing is started, signed or not.
    writeTestFile(path + ".sig", key.sign("payload"));
    QVERIFY(!ShutdownSequence::verifyInstaller(path));
    // The installer and its signature stay as they were; the installed key alone turns the refusal
    // into a pass.
    writeTestFile(dir.filePath(QStringLiteral("default.ini")),
                  "[installation]\nupdate_public_key=" + key.publicBase64() + "\n");
    QVERIFY(ShutdownSequence::verifyInstaller(path));
    QFile::remove(path + ".sig");
    QVERIFY(!ShutdownSequence::verifyInstaller(path));
    // A genuine signature over the right bytes, but by a key that is not the installed one.
    writeTestFile(path + ".sig", otherKey.sign("payload"));
    QVERIFY(!ShutdownSequence::verifyInstaller(path));
    // The good signature is put back first, so that the changed payload alone explains the
    // refusal.
    writeTestFile(path + ".sig", key.sign("payload"));
    writeTestFile(path, "payload changed");
    QVERIFY(!ShutdownSequence::verifyInstaller(path));
}

QTEST_GUILESS_MAIN(TstStartupUnits)
#include "tst_startup_units.moc"
