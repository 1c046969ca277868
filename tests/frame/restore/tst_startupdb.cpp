#include "AppNames.h"
#include "AppTestHome.h"
#include "Ext4LoopImage.h"
#include "FifoGuard.h"
#include "LanguageTable.h"
#include "SqlFileRows.h"
#include "UserDatabaseCheck.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// What start-up does with the user files it finds: a database that is busy, unreadable, damaged
// or missing parts, and restores from a backup that fail or were cut off by a crash.
namespace {

const QString kProg = QStringLiteral(VEXA_PROGRAM_DIR);

// The structure of a database: every table, index and trigger, and every column.
QStringList structure(const QString &path)
{
    QStringList out = sqlRows(path, {"SELECT type || ' ' || name FROM sqlite_master "
                                     "WHERE name NOT LIKE 'sqlite_%' ORDER BY 1"});
    for (const QString &table : sqlRows(path, {"SELECT name FROM sqlite_master "
                                               "WHERE type = 'table' "
                                               "AND name NOT LIKE 'sqlite_%' ORDER BY 1"})) {
        for (const QString &c :
             sqlRows(path, {QString("SELECT name FROM pragma_table_info('%1') "
                                    "ORDER BY name").arg(table)}))
            out << table + "." + c;
    }
    return out;
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

const QStringList kOperatorBasics = {
    "INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'super', 'x', 0)",
    "INSERT INTO TUser (ID, Name, Password, Type, ParentUserID) VALUES (2, 'adm', 'y', 1, 1)",
    "INSERT INTO TDevice (ID, Name, Address, Port) VALUES (1, 'gate', '10.0.0.1', 6036)",
    "INSERT INTO TEmap (ID, Name, Path, ZoomRate) VALUES (1, 'floor', '/m/1.png', 1.5)",
};

// An operator's settings file of `keys` keys, automatic login among them, as bytes on the drive
// (written past the settings library, which would keep what it wrote for the name).
QByteArray writeOperatorSettings(const QString &ini, int keys)
{
    QByteArray text = "[autoLogin]\nenabled=true\nusername=adm\n[operator]\n";
    for (int i = 0; i < keys - 2; ++i)
        text += "key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\n";
    QDir().mkpath(QFileInfo(ini).absolutePath());
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.flush()
        || ::fsync(f.handle()) != 0)
        return QByteArray();
    return text;
}

// Files beside the settings that start-up put aside.
QStringList keptAsideBeside(const QString &ini)
{
    return QDir(QFileInfo(ini).absolutePath())
        .entryList({QFileInfo(ini).fileName() + QStringLiteral(".*-*")}, QDir::Files);
}

// The keys a later start reads from the file (under a name no settings object of this
// process had).
int keysOnDrive(const QString &ini, const QString &scratch)
{
    QFile::remove(scratch);
    if (!QFile::copy(ini, scratch))
        return -1;
    return int(QSettings(scratch, QSettings::IniFormat).allKeys().size());
}

QStringList kinds(const ProvisioningResult &r)
{
    QStringList out;
    for (const StartupNotice &n : r.notices)
        out << QString::number(n.kind);
    return out;
}

} // namespace

class tst_StartupDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockedDatabaseIsLeftAlone_data();
    void lockedDatabaseIsLeftAlone();
    void lockTakenDuringTheCheckIsWaitedFor_data();
    void lockTakenDuringTheCheckIsWaitedFor();
    void unreadableDatabaseIsLeftAlone_data();
    void unreadableDatabaseIsLeftAlone();
    void missingStructureIsRepaired_data();
    void missingStructureIsRepaired();
    void missingCoreTableIsAsked_data();
    void missingCoreTableIsAsked();
    void newTableIsAdded();
    void corruptPagesAreSetAside();
    void damagedDatabaseGoesAsideWithItsCompanions();
    void failedRestoreIsReportedAndRetried();
    void interruptedRestoreResumes_data();
    void interruptedRestoreResumes();
    void interruptedSettingsMergeResumes();
    void unusableSettingsAreKeptAside_data();
    void unusableSettingsAreKeptAside();
    void unreadSettingsStayWhereTheyAre_data();
    void unreadSettingsStayWhereTheyAre();
    void operatorFilesBesideTheSettingsStay_data();
    void operatorFilesBesideTheSettingsStay();
    void fullDriveKeepsTheSettings();
    void untrustedFilesAreSaid_data();
    void untrustedFilesAreSaid();
    void aLinkAtTheNameIsKeptAside_data();
    void aLinkAtTheNameIsKeptAside();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString db() const { return userDatabaseFileName(); }
    QString backupDb() const { return path("backup/") + QFileInfo(db()).fileName(); }
    ProvisioningResult provision(int busyLimitMs = 30000, QStringList *progress = nullptr,
                                 std::function<bool(const QString &)> ask = {})
    {
        ProvisioningOptions options;
        options.ask = std::move(ask);
        options.busyLimitMs = busyLimitMs;
        options.progress = [progress](const QString &t) {
            if (progress)
                *progress << t;
        };
        return provisionUserDatabaseFile(kProg, path("backup"), options);
    }
    // A provisioned database holding the operator's data.
    void makeDatabase()
    {
        QVERIFY(QDir().mkpath(QFileInfo(db()).absolutePath()));
        QVERIFY(copyTemplate(kTemplateDatabase, db()));
        QVERIFY(sqlRows(db(), kOperatorBasics).filter("error").isEmpty());
    }
    QTemporaryDir m_tmp;
    QDir m_dir;
    int m_round = 0;
};

void tst_StartupDb::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    initAppNames(QStringLiteral("/opt/x/vexa"), kProg);
    companyName() = QStringLiteral("tarvelon");
    loadLanguage(kProg + QStringLiteral("/Language/ENU.xml"));
}

void tst_StartupDb::init()
{
    // What a settings object made by an earlier case's end kept aside is that case's.
    takeSettingsKeptAside();
    m_dir = QDir(m_tmp.filePath(QString::number(++m_round)));
    QVERIFY(QDir().mkpath(m_dir.filePath("backup")));
    setUserSettingsRoot(path("config"));
}

void tst_StartupDb::cleanup()
{
    QFile::setPermissions(db(), QFile::ReadOwner | QFile::WriteOwner);
}

void tst_StartupDb::lockedDatabaseIsLeftAlone_data()
{
    QTest::addColumn<int>("limitMs");
    QTest::newRow("several attempts") << 300;
    // As on a loaded machine, where one attempt outlasts the whole wait.
    QTest::newRow("one attempt uses up the limit") << 1;
}

void tst_StartupDb::lockedDatabaseIsLeftAlone()
{
    QFETCH(int, limitMs);
    makeDatabase();
    const QByteArray before = bytes(db());
    QStringList progress;
    ProvisioningResult result;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "holder");
        other.setDatabaseName(db());
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY2(q.exec("BEGIN EXCLUSIVE"), qPrintable(q.lastError().text()));
        result = provision(limitMs, &progress);
        q.exec("ROLLBACK");
    }
    QSqlDatabase::removeDatabase("holder");

    QVERIFY(!result.ok);
    QCOMPARE(kinds(result), QStringList{QString::number(StartupNotice::DatabaseBusy)});
    const QString text = startupNoticeText(result.notices.first());
    QVERIFY2(text.contains(db()) && text.contains("another program"), qPrintable(text));
    // The wait was told on the splash screen before it was reported.
    QVERIFY(!progress.isEmpty());
    QCOMPARE(bytes(db()), before);
    QCOMPARE(QFileInfo(db()).dir().entryList({"*.damaged-*"}), QStringList());
}

// Another program takes the database at the moment the check reads it (after the quick check
// passed, say): whichever read meets the lock, it is waited for and, held past the limit,
// reported as busy. A read that failed under a lock never makes a healthy file "damaged" (set
// aside for an empty one) nor passes for a check that found nothing to repair.
void tst_StartupDb::lockTakenDuringTheCheckIsWaitedFor_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("released");
    for (const char *step : {"quick_check", "tables", "catalogue", "columns"}) {
        QTest::addRow("%s, released while waited for", step) << QString(step) << true;
        QTest::addRow("%s, held past the limit", step) << QString(step) << false;
    }
}

void tst_StartupDb::lockTakenDuringTheCheckIsWaitedFor()
{
    QFETCH(QString, step);
    QFETCH(bool, released);
    makeDatabase();
    const QByteArray before = bytes(db());
    ProvisioningResult result;
    bool taken = false;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "holder");
        other.setDatabaseName(db());
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(other.open());
        QSqlQuery q(other);
        setDatabaseCheckStepHook([&](const char *name) {
            if (taken || step != QLatin1String(name))
                return;
            taken = q.exec("BEGIN EXCLUSIVE");
        });
        ProvisioningOptions options;
        options.busyLimitMs = 600;
        // The first word of waiting is the moment the other program lets go.
        options.progress = [&](const QString &) {
            if (released)
                q.exec("ROLLBACK");
        };
        result = provisionUserDatabaseFile(kProg, path("backup"), options);
        setDatabaseCheckStepHook({});
        q.exec("ROLLBACK");
    }
    QSqlDatabase::removeDatabase("holder");

    QVERIFY2(taken, "the lock was never taken at that step");
    QCOMPARE(QFileInfo(db()).dir().entryList({"*.damaged-*"}), QStringList());
    if (released) {
        QVERIFY(result.ok);
        QCOMPARE(kinds(result), QStringList());
    } else {
        QVERIFY(!result.ok);
        QCOMPARE(kinds(result), QStringList{QString::number(StartupNotice::DatabaseBusy)});
    }
    QCOMPARE(bytes(db()), before);
    QCOMPARE(sqlValue(db(), "SELECT group_concat(Name) FROM TUser"), QStringLiteral("super,adm"));
}

void tst_StartupDb::unreadableDatabaseIsLeftAlone_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("no permissions") << false;
    QTest::newRow("a folder in its place") << true;
}

void tst_StartupDb::unreadableDatabaseIsLeftAlone()
{
    QFETCH(bool, folder);
    QByteArray before;
    if (folder) {
        QVERIFY(QDir().mkpath(db()));
    } else {
        makeDatabase();
        before = bytes(db());
        QVERIFY(QFile::setPermissions(db(), {}));
    }
    const ProvisioningResult result = provision();
    QVERIFY(!result.ok);
    QCOMPARE(kinds(result), QStringList{QString::number(StartupNotice::DatabaseUnreadable)});
    QVERIFY(startupNoticeText(result.notices.first()).contains(db()));
    if (folder) {
        QVERIFY(QFileInfo(db()).isDir());
    } else {
        QVERIFY(!QFileInfo(db()).permission(QFile::ReadOwner));
        QVERIFY(!QFileInfo(db()).permission(QFile::WriteOwner));
        QFile::setPermissions(db(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(bytes(db()), before);
    }
    QCOMPARE(QFileInfo(db()).dir().entryList({"*.damaged-*"}), QStringList());
}

void tst_StartupDb::missingStructureIsRepaired_data()
{
    QTest::addColumn<QStringList>("damage");
    QTest::newRow("column") << QStringList{"ALTER TABLE TDevice DROP COLUMN FactoryType"};
    QTest::newRow("index and trigger")
        << QStringList{"DROP INDEX IX_TUser_Parent",
                       "SELECT 'DROP TRIGGER ' || name FROM sqlite_master "
                       "WHERE type = 'trigger' LIMIT 1"};
}

void tst_StartupDb::missingStructureIsRepaired()
{
    QFETCH(QStringList, damage);
    makeDatabase();
    const QStringList wanted = structure(kTemplateDatabase);
    for (const QString &s : damage) {
        const QStringList rows = sqlRows(db(), {s});
        QVERIFY2(rows.filter("error").isEmpty(), qPrintable(rows.join(';')));
        if (!rows.isEmpty()) // a statement that names what to drop
            QVERIFY(sqlRows(db(), rows).filter("error").isEmpty());
    }
    QVERIFY(structure(db()) != wanted);

    const ProvisioningResult result = provision();
    QVERIFY(result.ok);
    QVERIFY(result.notices.isEmpty());
    QCOMPARE(structure(db()), wanted);
    QCOMPARE(sqlValue(db(), "SELECT group_concat(Name) FROM TUser"), QStringLiteral("super,adm"));
    QCOMPARE(sqlValue(db(), "SELECT Name FROM TDevice"), QStringLiteral("gate"));
    QCOMPARE(sqlValue(db(), "PRAGMA integrity_check"), QStringLiteral("ok"));
}

void tst_StartupDb::missingCoreTableIsAsked_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("goOn");
    QTest::newRow("renamed TUser, quit")
        << "ALTER TABLE TUser RENAME TO TUserRenamed" << "TUser" << false;
    QTest::newRow("renamed TUser, continue")
        << "ALTER TABLE TUser RENAME TO TUserRenamed" << "TUser" << true;
    QTest::newRow("dropped TGroupChannel, quit") << "DROP TABLE TGroupChannel"
                                                 << "TGroupChannel" << false;
}

void tst_StartupDb::missingCoreTableIsAsked()
{
    QFETCH(QString, damage);
    QFETCH(QString, table);
    QFETCH(bool, goOn);
    makeDatabase();
    QVERIFY(sqlRows(db(), {damage}).isEmpty());
    const QByteArray damaged = bytes(db());

    QStringList questions;
    const ProvisioningResult result = provision(30000, nullptr, [&](const QString &q) {
        questions << q;
        return goOn;
    });
    // The operator is asked by name, and told where the copy is.
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().contains(table), qPrintable(questions.first()));
    const QStringList copies = QFileInfo(db()).dir().entryList({"*.missing-tables-*"});
    QCOMPARE(copies.size(), 1);
    const QString kept = QFileInfo(db()).dir().filePath(copies.first());
    QVERIFY2(questions.first().contains(kept), qPrintable(questions.first()));
    QCOMPARE(bytes(kept), damaged);
    QVERIFY(result.notices.isEmpty());
    QCOMPARE(result.ok, goOn);
    if (!goOn) {
        // Nothing recreated behind the operator's back.
        QCOMPARE(bytes(db()), damaged);
    } else {
        QCOMPARE(sqlValue(db(), "SELECT count(*) FROM " + table), QStringLiteral("0"));
        QCOMPARE(sqlValue(db(), "SELECT group_concat(Name) FROM TUserRenamed"),
                 QStringLiteral("super,adm"));
    }
    if (damage.contains("RENAME"))
        QCOMPARE(sqlValue(kept, "SELECT group_concat(Name) FROM TUserRenamed"),
                 QStringLiteral("super,adm"));

    // Without anyone to ask, the answer is no.
    if (!goOn) {
        const ProvisioningResult unattended = provision();
        QVERIFY(!unattended.ok);
        QCOMPARE(bytes(db()), damaged);
    }
}

void tst_StartupDb::newTableIsAdded()
{
    // A table the template has and no core list names is new in this version: it is added
    // from the template without a question.
    makeDatabase();
    const QString templ = path("newer.db");
    QVERIFY(copyTemplate(kTemplateDatabase, templ));
    QVERIFY(sqlRows(templ, {"CREATE TABLE TNewThing (ID INTEGER PRIMARY KEY, Name TEXT)"})
                .isEmpty());
    const DatabaseCheck check = checkUserDatabase(db(), templ, 1000);
    QCOMPARE(int(check.state), int(DatabaseState::Repaired));
    QCOMPARE(check.repaired, QStringList{"table TNewThing"});
    QCOMPARE(sqlValue(db(), "SELECT count(*) FROM TNewThing"), QStringLiteral("0"));
    QCOMPARE(sqlValue(db(), "SELECT group_concat(Name) FROM TUser"), QStringLiteral("super,adm"));
}

void tst_StartupDb::corruptPagesAreSetAside()
{
    makeDatabase();
    // Pages of the catalogue's tables overwritten behind a valid header, as a disk fault would.
    {
        QFile f(db());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 3 * 4096);
        f.seek(4096);
        f.write(QByteArray(2 * 4096, '\x5a'));
    }
    const QByteArray damaged = bytes(db());

    const ProvisioningResult result = provision();
    QVERIFY(result.ok);
    QCOMPARE(kinds(result), QStringList{QString::number(StartupNotice::DatabaseSetAside)});
    const QString kept = result.notices.first().args.value(1);
    QVERIFY(startupNoticeText(result.notices.first()).contains(kept));
    QCOMPARE(bytes(kept), damaged);
    QVERIFY(!QFile::exists(db() + "-journal"));
    QCOMPARE(sqlValue(db(), "SELECT count(*) FROM TUser"), QStringLiteral("0"));
    QCOMPARE(structure(db()), structure(kTemplateDatabase));
}

void tst_StartupDb::damagedDatabaseGoesAsideWithItsCompanions()
{
    makeDatabase();
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        QFile f(db() + suffix);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(suffix);
    }
    const QString kept = setDamagedDatabaseAside(db());
    QVERIFY(!kept.isEmpty());
    QVERIFY(QFile::exists(kept));
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        QVERIFY(!QFile::exists(db() + suffix));
        QCOMPARE(bytes(kept + suffix), QByteArray(suffix));
    }
}

void tst_StartupDb::failedRestoreIsReportedAndRetried()
{
    // A backup from a newer version, whose TUser has a column this version lacks.
    QVERIFY(copyTemplate(kTemplateDatabase, backupDb()));
    QVERIFY(sqlRows(backupDb(), kOperatorBasics + QStringList{
                                "ALTER TABLE TUser ADD COLUMN Badge TEXT DEFAULT ''"})
                .filter("error").isEmpty());

    for (int start = 0; start < 2; ++start) {
        const ProvisioningResult result = provision();
        QVERIFY(result.ok);
        QCOMPARE(kinds(result), QStringList{QString::number(StartupNotice::RestoreFailed)});
        const QString text = startupNoticeText(result.notices.first());
        QVERIFY2(text.contains(backupDb()) && text.contains("TUser"), qPrintable(text));
        QVERIFY(QFile::exists(backupDb()));
        QVERIFY(isRestorePending(db()));
        QCOMPARE(sqlValue(db(), "SELECT count(*) FROM TDevice"), QStringLiteral("0"));
        if (start == 0) // the operator works on the empty database meanwhile
            sqlRows(db(), {"INSERT INTO TUser (Name, Password, Type) VALUES ('interim', 'p', 0)"});
    }

    // The restore succeeds once the backup fits (here: the column is gone).
    QVERIFY(sqlRows(backupDb(), {"ALTER TABLE TUser DROP COLUMN Badge"})
                .filter("error")
                .isEmpty());
    const ProvisioningResult result = provision();
    QVERIFY(result.ok);
    QVERIFY(result.notices.isEmpty());
    QCOMPARE(sqlValue(db(), "SELECT group_concat(Name) FROM TUser"), QStringLiteral("super,adm"));
    QVERIFY(!QFile::exists(backupDb()));
    QVERIFY(!isRestorePending(db()));
    QVERIFY(!QFile::exists(restoreMarkerFileName()));
    const QStringList interim =
        QFileInfo(db()).dir().entryList({QFileInfo(db()).fileName() + ".before-restore-*"});
    QCOMPARE(interim.size(), 1);
    QCOMPARE(sqlValue(QFileInfo(db()).dir().filePath(interim.first()), "SELECT Name FROM TUser"),
             QStringLiteral("interim"));
}

void tst_StartupDb::interruptedRestoreResumes_data()
{
    // Where a crash left the first start after an update.
    QTest::addColumn<bool>("markerWritten");
    QTest::addColumn<QString>("databaseLeft");  // "", "partial copy", "restored"
    QTest::addColumn<bool>("backupLeft");
    QTest::newRow("before the marker") << false << "" << true;
    QTest::newRow("while copying") << true << "" << true;
    QTest::newRow("renamed, backup not yet deleted") << true << "restored" << true;
    QTest::newRow("backup deleted, marker left") << true << "restored" << false;
}

void tst_StartupDb::interruptedRestoreResumes()
{
    QFETCH(bool, markerWritten);
    QFETCH(QString, databaseLeft);
    QFETCH(bool, backupLeft);
    QVERIFY(QDir().mkpath(QFileInfo(db()).absolutePath()));
    if (backupLeft) {
        QVERIFY(copyTemplate(kTemplateDatabase, backupDb()));
        QVERIFY(sqlRows(backupDb(), kOperatorBasics).filter("error").isEmpty());
    }
    if (markerWritten) {
        QFile marker(restoreMarkerFileName());
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("db\n");
        // A half-made temporary copy.
        QFile tmp(db() + ".provisioning");
        QVERIFY(tmp.open(QIODevice::WriteOnly));
        tmp.write("SQLite format 3");
    }
    if (databaseLeft == "restored")
        makeDatabase();

    const ProvisioningResult result = provision();
    QVERIFY(result.ok);
    QVERIFY(result.notices.isEmpty());
    QCOMPARE(sqlValue(db(), "SELECT group_concat(Name) FROM TUser"), QStringLiteral("super,adm"));
    QCOMPARE(sqlValue(db(), "SELECT count(*) FROM TDevice"), QStringLiteral("1"));
    QVERIFY(!QFile::exists(backupDb()));
    QVERIFY(!QFile::exists(restoreMarkerFileName()));
    QVERIFY(!QFile::exists(db() + ".provisioning"));
}

void tst_StartupDb::interruptedSettingsMergeResumes()
{
    // The template was renamed into place but the crash came before the backup was merged in
    // (an older version built the file in place): the marker makes the merge run again.
    const QString ini = userSettingsFileName();
    QVERIFY(QDir().mkpath(QFileInfo(ini).absolutePath()));
    QVERIFY(copyTemplate(kProg + "/default.ini", ini));
    {
        QSettings old(path("backup/") + QFileInfo(ini).fileName(), QSettings::IniFormat);
        old.setValue("autoLogin/username", "adm");
    }
    {
        QFile marker(restoreMarkerFileName());
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("ini\n");
    }
    QVERIFY(isRestorePending(ini));
    const ProvisioningResult result = provisionUserSettingsFile(kProg, path("backup"));
    QVERIFY(result.ok);
    QCOMPARE(getUserSettings()->value("autoLogin/username").toString(), QStringLiteral("adm"));
    QVERIFY(!QFile::exists(path("backup/") + QFileInfo(ini).fileName()));
    QVERIFY(!isRestorePending(ini));
}

void tst_StartupDb::unusableSettingsAreKeptAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("notice");
    QTest::newRow("random bytes") << "bytes" << int(StartupNotice::SettingsSetAside);
    QTest::newRow("fifo") << "fifo" << int(StartupNotice::SettingsSetAside);
    // Well-formed, but more than the client ever writes: not read at all.
    QTest::newRow("too large") << "large" << int(StartupNotice::SettingsTooLarge);
}

void tst_StartupDb::unusableSettingsAreKeptAside()
{
    QFETCH(QString, kind);
    QFETCH(int, notice);
    // Worked out as the settings library names it, without opening it.
    const QString ini = userIniFileFor(settingsAppName());
    QVERIFY(QDir().mkpath(QFileInfo(ini).absolutePath()));
    QByteArray content;
    if (kind == "bytes") {
        for (int i = 0; i < 4096; ++i)
            content.append(char((i * 7919 + 13) % 251));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    } else if (kind == "large") {
        content = "[function-customize]\ncompany_name=huge\n[filler]\n";
        for (int i = 0; content.size() <= kMaxSettingsFileBytes; ++i)
            content += "key" + QByteArray::number(i) + "=" + QByteArray(100, 'v') + "\n";
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    } else {
        QVERIFY(FifoGuard::make(ini));
    }
    resetUserSettings();

    ProvisioningResult result;
    QVERIFY(FifoGuard::finishesWithin(5000, ini, [&] {
        result = provisionUserSettingsFile(kProg, path("backup"));
    }));
    QCOMPARE(userSettingsFileName(), ini);

    QVERIFY(result.ok);
    QCOMPARE(kinds(result), QStringList{QString::number(notice)});
    const QString kept = result.notices.first().args.value(1);
    QVERIFY(startupNoticeText(result.notices.first()).contains(kept));
    if (kind != "fifo")
        QCOMPARE(bytes(kept), content);
    else
        QVERIFY(!QFileInfo(kept).isFile() && QFileInfo::exists(kept));
    // The client goes on with the installation's settings.
    QVERIFY(QFileInfo(ini).isFile());
    QCOMPARE(getUserSettings()->value("function-customize/company_name").toString(),
             QSettings(kProg + "/default.ini", QSettings::IniFormat)
                 .value("function-customize/company_name").toString());
}

void tst_StartupDb::unreadSettingsStayWhereTheyAre_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("EIO") << EIO;
    QTest::newRow("ENOSPC") << ENOSPC;
    QTest::newRow("EFBIG") << EFBIG;
    QTest::newRow("EACCES") << EACCES;
}

// A settings file the drive would not give is not an unreadable one: start-up says why in the
// drive's words, the file stays where it is, and no save writes over it until it reads; then
// its keys are kept with the session's changes.
void tst_StartupDb::unreadSettingsStayWhereTheyAre()
{
    QFETCH(int, error);
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    const QString ini = userIniFileFor(settingsAppName());
    const QByteArray before = writeOperatorSettings(ini, 100);
    QVERIFY(!before.isEmpty());
    resetUserSettings();

    SettingsFile::setReadFaultForTests(error);
    const ProvisioningResult result = provisionUserSettingsFile(kProg, path("backup"));
    QVERIFY(result.ok);
    QCOMPARE(kinds(result), QStringList{QString::number(StartupNotice::SettingsNotRead)});
    const QString text = startupNoticeText(result.notices.first());
    QVERIFY2(text.contains(reason) && text.contains(ini), qPrintable(text));
    QCOMPARE(keptAsideBeside(ini), QStringList());
    QCOMPARE(bytes(ini), before);

    // Tried again at the write, refused while the drive refuses the read.
    getUserSettings()->setValue(QStringLiteral("operator/new"), 1);
    QString why;
    QVERIFY(!syncUserSettings(&why));
    QVERIFY2(why.contains(reason), qPrintable(why));
    QCOMPARE(bytes(ini), before);
    // Once it reads, its keys and the session's change are written.
    SettingsFile::setReadFaultForTests(0);
    QVERIFY2(syncUserSettings(&why), qPrintable(why));
    resetUserSettings();
    QCOMPARE(keysOnDrive(ini, path("later.ini")), 101);
}

void tst_StartupDb::untrustedFilesAreSaid_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("foreign");
    QTest::newRow("settings anyone may write") << "ini" << 0666 << false;
    QTest::newRow("settings others may read") << "ini" << 0644 << false;
    QTest::newRow("settings of another user") << "ini" << 0644 << true;
    QTest::newRow("settings of another user, anyone may write") << "ini" << 0666 << true;
    QTest::newRow("database anyone may write") << "db" << 0666 << false;
    QTest::newRow("database of another user") << "db" << 0600 << true;
}

// A settings file or database that others could change (or read: the login token is there)
// is said at start and closed to its owner; another user's is not used, and said. Before,
// both were used without a word and kept their modes.
void tst_StartupDb::untrustedFilesAreSaid()
{
    QFETCH(QString, file);
    QFETCH(int, mode);
    QFETCH(bool, foreign);
    if (foreign && ::geteuid() != 0)
        QSKIP("a file of another user needs root");
    const bool ini = file == QLatin1String("ini");
    const QString target = ini ? userIniFileFor(settingsAppName()) : db();
    QByteArray before;
    if (ini) {
        before = writeOperatorSettings(target, 10);
        QVERIFY(!before.isEmpty());
        resetUserSettings();
    } else {
        QVERIFY(!userSettingsFileName().isEmpty());
        makeDatabase();
        before = bytes(target);
    }
    const QByteArray name = QFile::encodeName(target);
    QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
    if (foreign)
        QVERIFY(::chown(name.constData(), 65534, 65534) == 0);

    const ProvisioningResult result =
        ini ? provisionUserSettingsFile(kProg, path("backup")) : provision();
    struct stat st;
    QVERIFY(::stat(name.constData(), &st) == 0);
    QString said;
    for (const StartupNotice &n : result.notices)
        said += startupNoticeText(n) + u'\n';
    QVERIFY2(said.contains(target) || (!foreign && (mode & 022) == 0), qPrintable(said));
    if (foreign) {
        // Not used, left as it is.
        QCOMPARE(int(st.st_uid), 65534);
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(bytes(target), before);
        if (ini) {
            QCOMPARE(kinds(result), QStringList{QString::number(StartupNotice::SettingsNotRead)});
            QVERIFY(result.ok);
            QVERIFY(!getUserSettings()->contains(QStringLiteral("autoLogin/username")));
            getUserSettings()->setValue(QStringLiteral("operator/new"), 1);
            QVERIFY(!syncUserSettings());
            QCOMPARE(bytes(target), before);
        } else {
            QVERIFY(!result.ok);
            QCOMPARE(kinds(result),
                     QStringList{QString::number(StartupNotice::DatabaseOfAnotherUser)});
        }
        QVERIFY(::chown(name.constData(), 0, 0) == 0);
        return;
    }
    // The user's own: closed to its owner, said, and used.
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QVERIFY(result.ok);
    if ((mode & 022) == 0) {
        // Others could only read it: closed, and said in the log alone.
        QCOMPARE(kinds(result), QStringList());
        return;
    }
    QCOMPARE(kinds(result),
             QStringList{QString::number(ini ? StartupNotice::SettingsModeClosed
                                             : StartupNotice::DatabaseModeClosed)});
    QVERIFY2(said.contains(QString::number(mode, 8)), qPrintable(said));
    if (ini)
        QCOMPARE(getUserSettings()->value(QStringLiteral("autoLogin/username")).toString(),
                 QStringLiteral("adm"));
}

void tst_StartupDb::aLinkAtTheNameIsKeptAside_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("settings") << "ini";
    QTest::newRow("database") << "db";
}

// A link at the settings' or the database's name, to a file in a folder of its own that takes
// no writes: one rule for both. The link is kept aside itself (what it leads to is untouched),
// said, and the client's own file is made in its place. Before, the database was used through
// the link, and every later write into it was refused without a word at start.
void tst_StartupDb::aLinkAtTheNameIsKeptAside()
{
    QFETCH(QString, file);
    const bool ini = file == QLatin1String("ini");
    const QString target = ini ? userIniFileFor(settingsAppName()) : db();
    const QString elsewhere = path("elsewhere/") + QFileInfo(target).fileName();
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    if (ini) {
        QVERIFY(!writeOperatorSettings(elsewhere, 10).isEmpty());
    } else {
        QVERIFY(QDir().mkpath(path("elsewhere")));
        QVERIFY(copyTemplate(kTemplateDatabase, elsewhere));
    }
    const QByteArray before = bytes(elsewhere);
    QVERIFY(QFile::link(elsewhere, target));
    QVERIFY(::chmod(QFile::encodeName(path("elsewhere")).constData(), 0555) == 0);
    resetUserSettings();

    const ProvisioningResult result =
        ini ? provisionUserSettingsFile(kProg, path("backup")) : provision();
    ::chmod(QFile::encodeName(path("elsewhere")).constData(), 0755);
    QVERIFY(result.ok);
    QCOMPARE(kinds(result),
             QStringList{QString::number(ini ? StartupNotice::SettingsSetAside
                                             : StartupNotice::DatabaseLinkSetAside)});
    const QString kept = result.notices.first().args.value(1);
    QCOMPARE(result.notices.first().args.value(0), target);
    QVERIFY(QFileInfo(kept).isSymLink());
    QCOMPARE(QFileInfo(kept).symLinkTarget(), elsewhere);
    QCOMPARE(bytes(elsewhere), before);
    // The client's own file in its place, used from now on.
    QVERIFY(!QFileInfo(target).isSymLink());
    QVERIFY(QFileInfo(target).isFile());
    if (!ini)
        QVERIFY(sqlRows(target, {"SELECT COUNT(*) FROM TUser"}).filter("error").isEmpty());
}

void tst_StartupDb::operatorFilesBesideTheSettingsStay_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("error");
    for (const bool linked : {false, true}) {
        const char *how = linked ? "link to a file elsewhere" : "file";
        QTest::addRow("%s, read", how) << linked << 0;
        QTest::addRow("%s, EIO", how) << linked << EIO;
        QTest::addRow("%s, ENOSPC", how) << linked << ENOSPC;
        QTest::addRow("%s, EACCES", how) << linked << EACCES;
    }
}

// The settings file does not parse, in a folder that also holds the operator's own copy of it,
// a FIFO of theirs, and (linked) the file itself elsewhere behind a link: only the settings
// file's own name is set aside (the link, never what it points at), and only when its bytes
// were read. A read the drive refused sets nothing aside and writes over nothing.
void tst_StartupDb::operatorFilesBesideTheSettingsStay()
{
    QFETCH(bool, linked);
    QFETCH(int, error);
    const QString ini = userIniFileFor(settingsAppName());
    const QString elsewhere = path("elsewhere/mine.ini");
    QVERIFY(QDir().mkpath(QFileInfo(ini).absolutePath()));
    QVERIFY(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
    QByteArray damaged = writeOperatorSettings(linked ? elsewhere : ini, 100);
    QVERIFY(!damaged.isEmpty());
    damaged += "a line that is no key\n";
    {
        QFile f(linked ? elsewhere : ini);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(damaged) == damaged.size());
    }
    if (linked)
        QVERIFY(QFile::link(elsewhere, ini));
    const QString copy = ini + QStringLiteral(".before");
    QVERIFY(QFile::copy(linked ? elsewhere : ini, copy));
    const QString fifo = ini + QStringLiteral(".pipe");
    QVERIFY(FifoGuard::make(fifo));
    resetUserSettings();

    SettingsFile::setReadFaultForTests(error);
    ProvisioningResult result;
    QVERIFY(FifoGuard::finishesWithin(5000, fifo, [&] {
        result = provisionUserSettingsFile(kProg, path("backup"));
    }));
    SettingsFile::setReadFaultForTests(0);
    QVERIFY(result.ok);
    getUserSettings()->setValue(QStringLiteral("operator/new"), 1);
    const bool saved = syncUserSettings();
    resetUserSettings();

    // The operator's own files, whatever happened to the settings file.
    QCOMPARE(bytes(copy), damaged);
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    if (linked)
        QCOMPARE(bytes(elsewhere), damaged);
    QCOMPARE(QDir(QFileInfo(elsewhere).absolutePath()).entryList(QDir::AllEntries
                                                                 | QDir::NoDotAndDotDot
                                                                 | QDir::Hidden),
             linked ? QStringList{"mine.ini"} : QStringList());
    const QStringList kept = keptAsideBeside(ini);
    // A link at the name is never read through: it is kept aside whatever the drive gives.
    if (error != 0 && !linked) {
        QCOMPARE(kinds(result), QStringList{QString::number(StartupNotice::SettingsNotRead)});
        QVERIFY(!saved);
        QCOMPARE(kept, QStringList());
        QCOMPARE(QFileInfo(ini).isSymLink(), linked);
        QCOMPARE(bytes(ini), damaged);
        return;
    }
    QCOMPARE(kinds(result), QStringList{QString::number(StartupNotice::SettingsSetAside)});
    // The new file, unread while the drive refused, is read again at the save, which comes
    // once the drive gives it, and written.
    QVERIFY(saved);
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().contains(QStringLiteral(".unreadable-")));
    const QString keptPath = QFileInfo(ini).absolutePath() + u'/' + kept.first();
    QCOMPARE(QFileInfo(keptPath).isSymLink(), linked);
    QCOMPARE(bytes(keptPath), damaged);
    // The client's new file in the name's place, not written through the link.
    QVERIFY(QFileInfo(ini).isFile() && !QFileInfo(ini).isSymLink());
}

// The settings folder and the temporary folder on one full drive: the settings are read as
// they are (no scratch copy is needed), a save is refused with the drive's reason and leaves
// the file whole, and once there is room again the next save keeps every key.
void tst_StartupDb::fullDriveKeepsTheSettings()
{
    QVERIFY(QDir().mkpath(path("drive")));
    Ext4LoopImage drive(8 * 1024 * 1024, path("drive"));
    if (!drive.ok())
        QSKIP(qPrintable(drive.why()));
    const QString root = path("drive/config");
    setUserSettingsRoot(root);
    const QString ini = userIniFileFor(settingsAppName());
    const QByteArray before = writeOperatorSettings(ini, 100);
    QVERIFY(!before.isEmpty());
    QVERIFY(QDir().mkpath(path("drive/tmp")));
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(path("drive/tmp")));
    // Filled to its last block: big writes, then small ones, then empty files.
    {
        QFile filler(path("drive/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (qsizetype chunk : {qsizetype(64 * 1024), qsizetype(1024), qsizetype(1)}) {
            const QByteArray block(chunk, 'f');
            while (filler.write(block) == block.size()) {
            }
            filler.unsetError();
        }
    }
    for (int i = 0; QFile(path("drive/tmp/%1").arg(i)).open(QIODevice::WriteOnly); ++i) {
    }
    ::sync();
    resetUserSettings();

    const ProvisioningResult result = provisionUserSettingsFile(kProg, path("backup"));
    const int keysRead = int(getUserSettings()->allKeys().size());
    getUserSettings()->setValue(QStringLiteral("operator/new"), 1);
    QString why;
    const bool saved = syncUserSettings(&why);
    resetUserSettings();
    const QByteArray after = bytes(ini);
    const QStringList kept = keptAsideBeside(ini);
    qputenv("TMPDIR", savedTmp);
    qInfo("full drive: %d of 100 keys read, save: %s", keysRead,
          saved ? "done" : qPrintable(why));
    QVERIFY(result.ok);
    QCOMPARE(kinds(result), QStringList());
    QCOMPARE(kept, QStringList());
    QCOMPARE(keysRead, 100);
    QVERIFY(!saved);
    QCOMPARE(after, before);

    // Room again: the same start's next save keeps every key and adds the new one.
    QVERIFY(QFile::remove(path("drive/filler")));
    getUserSettings()->setValue(QStringLiteral("operator/new"), 1);
    QVERIFY2(syncUserSettings(&why), qPrintable(why));
    resetUserSettings();
    QCOMPARE(keysOnDrive(ini, path("later.ini")), 101);
    setUserSettingsRoot(path("config"));
}

QTEST_GUILESS_MAIN(tst_StartupDb)
#include "tst_startupdb.moc"
