/*
 * Tests how an operator's settings and database are carried over from a backup into freshly
 * installed files. The first group calls the merge and restore functions directly on file pairs,
 * the second goes through the provisioning functions that choose the files themselves. Each case
 * builds its files from the program's templates or by hand, runs the restore, and then looks at
 * three things: the content of the new file, the triggers of the new database, and what became of
 * the backup, which may be removed, left in place or set aside under another name.
 */
#include "AppNames.h"
#include "AppTestHome.h"
#include "BackupRestore.h"
#include "SqlFileRows.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The template has the tables and the triggers but no users or devices, so a count of zero after a
// restore means that nothing was copied.
bool copyFromTemplate(const QString &path)
{
    return copyTemplate(kTemplateDatabase, path);
}

// Finds backups set aside beside their original place. The result holds bare file names, so a
// caller that wants to open one has to add the directory again.
QStringList keptCopies(const QString &path)
{
    const QFileInfo fi(path);
    return fi.dir().entryList({fi.fileName() + QStringLiteral(".unrestored-*")});
}

// What an operator's database looks like after some use: users, a device whose rights the super
// user reduced for the administrator, a deleted device (ID 7) that must never come back, quoted
// texts and NULLs.
const QStringList kOperatorHistory = {
    "PRAGMA foreign_keys = ON",
    "INSERT INTO TUser (ID, Name, Password, Type) VALUES (1, 'super', 'x', 0)",
    "INSERT INTO TUser (ID, Name, Password, Type, ParentUserID) VALUES (2, 'adm', 'y', 1, 1)",
    "INSERT INTO TUser (ID, Name, Password, Type, ParentUserID) VALUES (3, 'op', 'z', 2, 2)",
    "INSERT INTO TDevice (ID, Name, Address, Port, User, Password) "
    "VALUES (1, 'It''s \"the\" gate', '10.0.0.1', 6036, 'admin', 'p''w')",
    "INSERT INTO TDevice (ID, Name) VALUES (7, 'removed later')",
    "DELETE FROM TDevice WHERE ID = 7",
    "INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'yard', 0)",
    "INSERT INTO TGroupDevice (ID, Name, DeviceID, GroupID, OrderNum) VALUES (1, 'gate', 1, 1, 0)",
    "INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\", OrderNum) "
    "VALUES (1, 'c1', 1, 0, 0)",
    "INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\", OrderNum) "
    "VALUES (2, 'c2', 1, 1, 1)",
    "UPDATE TDeviceRight SET DeviceConfig = 0 WHERE UserID = 2 AND DeviceID = 1",
    "UPDATE TChannelRight SET LiveView = 0 WHERE UserID = 2 AND GroupChannelID = 1",
    "INSERT INTO TSystemLog (UserID, HappenTime, LogType, Content, Comment) "
    "VALUES (3, '2026-12-01 10:00:00', 1, '1', NULL)",
    "INSERT INTO TEmap (ID, Name, Path, ZoomRate) VALUES (1, 'floor', '/m/1.png', 1.5)",
};

} // namespace

class tst_Restore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void mergeIni_data();
    void mergeIni();
    void mergeWithoutOrWithCorruptBackup();

    void fullRestoreKeepsRightsAndIds();
    void rightsTriggersDoNotFireForCopiedRows();
    void newColumnTakesItsDefault();
    void incompatibleBackupRollsBackAndIsKept_data();
    void incompatibleBackupRollsBackAndIsKept();
    void tablesNamedOldAreSkipped();
    void unreadableBackups_data();
    void unreadableBackups();

    void provisionFromTemplatesAndBackup();
    void provisionAfterFailedRestore();
    void provisionReplacesUnreadableDatabase_data();
    void provisionReplacesUnreadableDatabase();

private:
    // Valid only after init() has chosen the directory of the current round.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Removes itself with all rounds when the test object is destroyed.
    QTemporaryDir m_tmp;
    QDir m_dir;
    int m_round = 0;
};

void tst_Restore::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // The names are process-wide and must be set before a test asks for the paths of the user's
    // files.
    initAppNames(QStringLiteral("/opt/x/vexa"), QStringLiteral(VEXA_PROGRAM_DIR));
    companyName() = QStringLiteral("tarvelon");
}

// Qt Test calls this for every data row too. A new numbered directory per call keeps leftovers
// such as set-aside copies out of the counts of the next case.
void tst_Restore::init()
{
    m_dir = QDir(m_tmp.filePath(QString::number(++m_round)));
    QVERIFY(QDir().mkpath(m_dir.path()));
}

// The rule behind the rows: a key found in both files keeps the installation's value, a key found
// only in the backup is added. The current language is the exception, where the operator's choice
// wins if the installation offers it.
void tst_Restore::mergeIni_data()
{
    QTest::addColumn<QByteArray>("oldIni");
    QTest::addColumn<QByteArray>("newIni");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "-" = absent

    const QByteArray fc = "[function-customize]\n";
    const QString lang = QStringLiteral("function-customize/LanguageCurrent");
    // A language is offered when its value is a bit of the mask: 4 is contained in 5 (4 + 1).
    QTest::newRow("language offered") << fc + "LanguageCurrent=4\n"
        << fc + "LanguageCurrent=1\nLanguageMask=5\n" << lang << "4";
    // 3 is 2 + 1 and lacks the 4, so the installation's language stays.
    QTest::newRow("language not offered") << fc + "LanguageCurrent=4\n"
        << fc + "LanguageCurrent=1\nLanguageMask=3\n" << lang << "1";
    QTest::newRow("old has no language") << fc + "version=0.9\n"
        << fc + "LanguageCurrent=2\nLanguageMask=7\n" << lang << "2";
    // The mask does not offer 4, but there is no installed value to fall back on, so the
    // operator's choice is taken over.
    QTest::newRow("new has no language") << fc + "LanguageCurrent=4\n"
        << fc + "LanguageMask=1\n" << "function-customize/LanguageCurrent" << "4";
    // Without a mask the merge falls back on a default, which admits 1 here and refuses 4 in the
    // next row.
    QTest::newRow("no mask lets 1 through") << fc + "LanguageCurrent=1\n"
        << fc + "LanguageCurrent=2\n" << "function-customize/LanguageCurrent" << "1";
    QTest::newRow("no mask stops 4") << fc + "LanguageCurrent=4\n"
        << fc + "LanguageCurrent=2\n" << "function-customize/LanguageCurrent" << "2";
    QTest::newRow("operator key survives") << QByteArray("[gen]\nautologin=true\n")
        << fc + "version=2.0\n" << "gen/autologin" << "true";
    QTest::newRow("installation key wins") << QByteArray("[gen]\nautologin=true\n")
        << QByteArray("[gen]\nautologin=false\n") << "gen/autologin" << "false";
    // A damaged backup spelling the section with extra separators is still the same key.
    QTest::newRow("installation key wins, odd spellings")
        << QByteArray("[/function-customize/\nversion=1.0\n[gen//]\nautologin=true\n")
        << fc + "version=2.0\n[gen]\nautologin=false\n" << "function-customize/version"
        << "2.0";
    QTest::newRow("new key stays") << QByteArray("[gen]\nautologin=true\n")
        << fc + "version=2.0\n" << "function-customize/version" << "2.0";
    // In an INI file QSettings separates nested groups with a backslash, while the key is asked
    // for with slashes.
    QTest::newRow("nested operator key")
        << QByteArray("[LocalRecordSaveMng]\n1\\Filepath=/mnt/a\n")
        << fc << "LocalRecordSaveMng/1/Filepath" << "/mnt/a";
}

void tst_Restore::mergeIni()
{
    QFETCH(QByteArray, oldIni);
    QFETCH(QByteArray, newIni);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString oldPath = path("old.ini");
    const QString newPath = path("new.ini");
    // Each file object ends with its turn of the loop, which closes the file and writes out its
    // buffer before the merge reads it.
    for (const auto &[p, content] : {std::pair{oldPath, oldIni}, std::pair{newPath, newIni}}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The last argument asks for the backup to be removed after use, as the next check confirms.
    QVERIFY(mergeIniFromBackup(newPath, oldPath, true));
    QVERIFY(!QFile::exists(oldPath));
    QSettings merged(newPath, QSettings::IniFormat);
    QCOMPARE(merged.contains(key) ? merged.value(key).toString() : QStringLiteral("-"), expected);
}

void tst_Restore::mergeWithoutOrWithCorruptBackup()
{
    const QString newPath = path("new.ini");
    const QString oldPath = path("old.ini");
    QVERIFY(copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.ini"), newPath));
    // There is no old.ini yet. A backup that does not exist counts as success and leaves the
    // installed file as it was.
    QVERIFY(mergeIniFromBackup(newPath, oldPath, true));
    QSettings untouched(newPath, QSettings::IniFormat);
    QCOMPARE(untouched.value("function-customize/company_name").toString(),
             QStringLiteral("tarvelon"));

    QFile f(oldPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The length is given explicitly because the data begins with a zero byte, at which a plain C
    // string would end.
    f.write(QByteArray("\x00\xff[[[=\n\x01garbage=\xfe\n[gen\nautoopensound=true\n[", 40));
    // The object stays in scope until the end of the test, so it has to be closed here for the
    // bytes to be on disk when the merge reads them.
    f.close();
    QVERIFY(mergeIniFromBackup(newPath, oldPath, true));
    // Only partly readable: the operator's copy is kept aside instead of deleted.
    QVERIFY(!QFile::exists(oldPath));
    // The merge still reports success: the installed settings are usable, and the damaged copy
    // remains for a closer look.
    QCOMPARE(keptCopies(oldPath).size(), 1);
    QSettings merged(newPath, QSettings::IniFormat);
    QCOMPARE(merged.value("function-customize/company_name").toString(),
             QStringLiteral("tarvelon"));
}

void tst_Restore::fullRestoreKeepsRightsAndIds()
{
    const QString oldDb = path("old.db");
    const QString newDb = path("new.db");
    QVERIFY(copyFromTemplate(oldDb));
    QVERIFY(copyFromTemplate(newDb));
    // sqlRows() reports a failed statement as a line containing "error". Without this check a
    // broken setup would look like a restore that lost data.
    const QStringList errors = sqlRows(oldDb, kOperatorHistory).filter("error");
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

    QVERIFY(restoreDatabaseFromBackup(newDb, oldDb, true));
    QVERIFY(!QFile::exists(oldDb));
    // Everything arrived, so there is no reason to set a copy aside.
    QVERIFY(keptCopies(oldDb).isEmpty());

    // NULL stays NULL, in INTEGER columns as in text ones: the super user has no parent, and
    // the restored file holds no reference to a row that does not exist.
    QCOMPARE(sqlRows(newDb, {"SELECT Name, ParentUserID FROM TUser ORDER BY rowid"}),
             (QStringList{"super|NULL", "adm|1", "op|2"}));
    QCOMPARE(sqlRows(newDb, {"PRAGMA foreign_key_check"}), QStringList());
    // The history writes both quotes doubled, as SQL demands; the stored text must come back with
    // single ones.
    QCOMPARE(sqlValue(newDb, "SELECT Name || '/' || Password FROM TDevice"),
             QStringLiteral("It's \"the\" gate/p'w"));
    // One row only, with the reduced DeviceConfig. Had the trigger fired for the copied device, a
    // second row with full rights would stand beside it.
    QCOMPARE(sqlRows(newDb, {"SELECT UserID, DeviceID, DeviceConfig, Dualtalk "
                                  "FROM TDeviceRight"}),
             QStringList{"2|1|0|1"});
    // Channel 1 keeps the LiveView taken from the administrator, channel 2 keeps its full rights.
    QCOMPARE(sqlRows(newDb, {"SELECT GroupChannelID, LiveView, PTZControl FROM TChannelRight "
                                  "ORDER BY GroupChannelID"}),
             (QStringList{"1|0|1", "2|1|1"}));
    // sqlRows() prints NULL as a word, so the first column is needed to tell a real NULL from that
    // text.
    QCOMPARE(sqlValue(newDb, "SELECT Comment IS NULL, Comment FROM TSystemLog"),
             QStringLiteral("1|NULL"));
    QCOMPARE(sqlValue(newDb, "SELECT ZoomRate * 2 FROM TEmap"), QStringLiteral("3"));

    // The triggers are back, and the deleted device's ID stays used.
    sqlRows(newDb, {"INSERT INTO TDevice (Name) VALUES ('new one')"});
    // Device 1 is the only one left, yet the next ID is 8: the backup's AUTOINCREMENT counter,
    // which had reached 7, must have been carried over too. Otherwise a new device could take the
    // ID of the deleted one.
    QCOMPARE(sqlValue(newDb, "SELECT ID FROM TDevice WHERE Name = 'new one'"),
             QStringLiteral("8"));
    // This insert is an ordinary one, so the trigger has to give the administrator a right for the
    // new device.
    QCOMPARE(sqlValue(newDb, "SELECT count(*) FROM TDeviceRight "
                                "WHERE DeviceID = 8 AND UserID = 2"),
             QStringLiteral("1"));
}

void tst_Restore::rightsTriggersDoNotFireForCopiedRows()
{
    // An older file listing its users before its devices: copied in that order, the new file's
    // trigger would hand the administrator a second, full-rights row for every device.
    const QString oldDb = path("old.db");
    const QString newDb = path("new.db");
    QVERIFY(copyFromTemplate(newDb));
    // No template is copied to this path; the first statement creates the file. Tables are
    // therefore listed in the order written here, with TUser first.
    const QStringList errors = sqlRows(oldDb, {
        "CREATE TABLE TUser (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Password TEXT, "
        "Type INTEGER, ParentUserID INTEGER)",
        "CREATE TABLE TDevice (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Address TEXT, "
        "DeviceID TEXT, IDType INTEGER, Port INTEGER, User TEXT, Password TEXT, "
        "ChannelNum INTEGER, IsVirtualDevice INTEGER)",
        "CREATE TABLE TDeviceRight (UserID INTEGER, DeviceID INTEGER, DeviceConfig INTEGER, "
        "Dualtalk INTEGER)",
        "INSERT INTO TUser VALUES (1, 'super', '', 0, NULL), (2, 'adm', '', 1, 1)",
        "INSERT INTO TDevice (ID, Name) VALUES (1, 'd1'), (2, 'd2')",
        "INSERT INTO TDeviceRight VALUES (2, 1, 0, 0), (2, 2, 1, 0)",
    }).filter("error");
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

    QVERIFY(restoreDatabaseFromBackup(newDb, oldDb, true));
    // Two devices and one administrator make two rows, with the values of the backup. If the
    // trigger fired during the copy there would be four.
    QCOMPARE(sqlRows(newDb, {"SELECT UserID, DeviceID, DeviceConfig, Dualtalk "
                                  "FROM TDeviceRight ORDER BY DeviceID"}),
             (QStringList{"2|1|0|0", "2|2|1|0"}));
    // The old TDevice has no FactoryType column, so the value must come from the new table.
    QCOMPARE(sqlValue(newDb, "SELECT FactoryType FROM TDevice WHERE ID = 1"),
             QStringLiteral("0"));
    // Both triggers must exist again after the copy, or devices and channels added later would get
    // no rights.
    QCOMPARE(sqlValue(newDb, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"),
             QStringLiteral("2"));
}

void tst_Restore::newColumnTakesItsDefault()
{
    const QString oldDb = path("old.db");
    const QString newDb = path("new.db");
    QVERIFY(copyFromTemplate(oldDb));
    QVERIFY(copyFromTemplate(newDb));
    // The IDs run against OrderNum on purpose, so that rows numbered afresh during the copy would
    // be noticed.
    sqlRows(oldDb,
                 {"INSERT INTO TGroup (ID, Name, OrderNum) VALUES (4, 'a', 0), (2, 'b', 1)"});
    sqlRows(newDb, {"ALTER TABLE TGroup ADD COLUMN Colour INTEGER DEFAULT 7"});
    // With false as the last argument a successful restore leaves the backup where it is.
    QVERIFY(restoreDatabaseFromBackup(newDb, oldDb, false));
    QVERIFY(QFile::exists(oldDb));
    QCOMPARE(sqlRows(newDb, {"SELECT ID, Name, Colour FROM TGroup ORDER BY OrderNum"}),
             (QStringList{"4|a|7", "2|b|7"}));
}

// Three ways in which a backup cannot be copied completely: it has a column unknown to the new
// table, in one case added and in the other renamed, or a row whose key is already taken.
void tst_Restore::incompatibleBackupRollsBackAndIsKept_data()
{
    QTest::addColumn<QStringList>("oldChange");
    QTest::newRow("column dropped in the new version")
        << QStringList{"ALTER TABLE TEmap ADD COLUMN Legacy TEXT"};
    QTest::newRow("column renamed") << QStringList{"ALTER TABLE TEmap RENAME COLUMN Path TO File"};
    QTest::newRow("key already present")
        << QStringList{"CREATE TABLE TClash (ID INTEGER PRIMARY KEY, N TEXT)",
                       "INSERT INTO TClash VALUES (1, 'x')"};
}

void tst_Restore::incompatibleBackupRollsBackAndIsKept()
{
    QFETCH(QStringList, oldChange);
    const QString oldDb = path("old.db");
    const QString newDb = path("new.db");
    QVERIFY(copyFromTemplate(oldDb));
    QVERIFY(copyFromTemplate(newDb));
    QVERIFY(sqlRows(oldDb, kOperatorHistory + oldChange).filter("error").isEmpty());
    // The table is created in the new file for all three cases. Only the backup of the third case
    // has a TClash too, and there both hold a row with ID 1.
    sqlRows(newDb, {"CREATE TABLE TClash (ID INTEGER PRIMARY KEY, N TEXT)",
                         "INSERT INTO TClash VALUES (1, 'template row')"});

    QVERIFY(!restoreDatabaseFromBackup(newDb, oldDb, true));
    // Nothing of the backup arrived, even the tables copied before the failure.
    for (const char *t : {"TUser", "TDevice", "TDeviceRight", "TGroupChannel", "TEmap"})
        QCOMPARE(sqlValue(newDb, QString("SELECT count(*) FROM %1").arg(t)),
                 QStringLiteral("0"));
    // The triggers must survive a failed restore as well, since the client goes on working with
    // this file.
    QCOMPARE(sqlValue(newDb, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"),
             QStringLiteral("2"));
    // The only copy of the operator's data is kept aside.
    QVERIFY(!QFile::exists(oldDb));
    const QStringList kept = keptCopies(oldDb);
    QCOMPARE(kept.size(), 1);
    // The copy that was set aside must still be complete and readable: the history creates three
    // users.
    QCOMPARE(sqlValue(m_dir.filePath(kept.first()), "SELECT count(*) FROM TUser"),
             QStringLiteral("3"));
}

// Tables with "old" in their name are left out, wherever it stands and in either case: THoldings
// has it in the middle, TDeviceOLD in capitals at the end. TPlain shows that other additional
// tables are copied. Skipping a table does not make the restore fail.
void tst_Restore::tablesNamedOldAreSkipped()
{
    const QString oldDb = path("old.db");
    const QString newDb = path("new.db");
    QVERIFY(copyFromTemplate(oldDb));
    QVERIFY(copyFromTemplate(newDb));
    const QStringList tables{"THoldings", "TDeviceOLD", "TPlain"};
    for (const QString &db : {oldDb, newDb})
        for (const QString &t : tables)
            sqlRows(db, {QString("CREATE TABLE %1 (ID INTEGER, N TEXT)").arg(t)});
    for (const QString &t : tables)
        sqlRows(oldDb, {QString("INSERT INTO %1 VALUES (1, 'x')").arg(t)});
    QVERIFY(restoreDatabaseFromBackup(newDb, oldDb, true));
    QCOMPARE(sqlValue(newDb, "SELECT count(*) FROM THoldings"), QStringLiteral("0"));
    QCOMPARE(sqlValue(newDb, "SELECT count(*) FROM TDeviceOLD"), QStringLiteral("0"));
    QCOMPARE(sqlValue(newDb, "SELECT count(*) FROM TPlain"), QStringLiteral("1"));
}

// Covers a file that is no database at all, one that starts with the right signature but has only
// zeros after it, and no file. The second could pass a check that looks at the signature alone.
void tst_Restore::unreadableBackups_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("garbage") << QByteArray("this is not a database at all, just text\n") << true;
    QByteArray truncated(4096, '\0');
    truncated.replace(0, 16, "SQLite format 3\0");
    QTest::newRow("damaged header") << truncated << true;
    QTest::newRow("missing") << QByteArray() << false;
}

void tst_Restore::unreadableBackups()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString oldDb = path("old.db");
    const QString newDb = path("new.db");
    QVERIFY(copyFromTemplate(newDb));
    if (exists) {
        QFile f(oldDb);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Unlike an incompatible backup, one that cannot be read still yields true: there is nothing
    // to copy, and the new database remains usable as it came from the template.
    QVERIFY(restoreDatabaseFromBackup(newDb, oldDb, true));
    QCOMPARE(sqlValue(newDb, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"),
             QStringLiteral("2"));
    QCOMPARE(sqlValue(newDb, "SELECT count(*) FROM TUser"), QStringLiteral("0"));
    QVERIFY(!QFile::exists(oldDb));
    // A file that existed is set aside even though it could not be read; without a file there must
    // be no copy either.
    QCOMPARE(keptCopies(oldDb).size(), exists ? 1 : 0);
}

void tst_Restore::provisionFromTemplatesAndBackup()
{
    // A program directory whose templates are read-only, as after a system-wide install.
    const QString prog = path("prog");
    QVERIFY(QDir().mkpath(prog));
    QVERIFY(QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/default.ini"), prog + "/default.ini"));
    QVERIFY(QFile::copy(kTemplateDatabase, prog + "/default.db"));
    // QFile::copy() passes on permissions, so a provisioned file would be read-only too if it were
    // not made writable afterwards.
    QFile::setPermissions(prog + "/default.db", QFile::ReadOwner | QFile::ReadGroup);
    QFile::setPermissions(prog + "/default.ini", QFile::ReadOwner | QFile::ReadGroup);

    // Has to come before the file names are asked for, because the user's files are placed below
    // this root.
    setUserSettingsRoot(path("config"));
    const QString backup = path("backup");
    QVERIFY(QDir().mkpath(backup));
    const QString ini = userSettingsFileName();
    const QString db = userDatabaseFileName();
    {
        // The backup is looked up under the same file name as the live file. The block ends the
        // object's life, and with it the settings are written to disk before provisioning reads
        // them.
        QSettings old(backup + "/" + QFileInfo(ini).fileName(), QSettings::IniFormat);
        old.setValue("autoLogin/username", "adm");
        old.setValue("function-customize/company_name", "old name");
    }
    QVERIFY(copyFromTemplate(backup + "/" + QFileInfo(db).fileName()));
    QVERIFY(sqlRows(backup + "/" + QFileInfo(db).fileName(), kOperatorHistory)
                .filter("error")
                .isEmpty());

    QVERIFY(provisionUserSettings(prog, backup));
    QVERIFY(provisionUserDatabase(prog, backup));

    // On Unix Qt reports the rights of the file's owner and those of the current user separately,
    // so both pairs appear when the user owns the file.
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
        | QFile::WriteUser;
    QCOMPARE(QFile::permissions(ini), ownerOnly);
    QCOMPARE(QFile::permissions(db), ownerOnly);
    // The user name exists only in the backup and is added. The company name exists in both files,
    // so the installation's value wins over "old name".
    QCOMPARE(getUserSettings()->value("autoLogin/username").toString(), QStringLiteral("adm"));
    QCOMPARE(getUserSettings()->value("function-customize/company_name").toString(),
             QStringLiteral("tarvelon"));
    QCOMPARE(sqlValue(db, "SELECT count(*) FROM TUser"), QStringLiteral("3"));
    // Both backups were used up, and no copy was set aside in their directory.
    QVERIFY(QDir(backup).entryList(QDir::Files).isEmpty());

    // Existing files are left alone.
    getUserSettings()->setValue("gen/autoopensound", true);
    // Forces the change out to the file, so that the second provisioning finds it there and the
    // later check of the permissions concerns a rewritten file.
    syncUserSettings();
    // Makes the database differ from both the template and the backup. A second provisioning that
    // replaced the file could not end with the two users expected below.
    sqlRows(db, {"DELETE FROM TUser WHERE ID = 3"});
    QVERIFY(provisionUserSettings(prog, backup));
    QVERIFY(provisionUserDatabase(prog, backup));
    QCOMPARE(getUserSettings()->value("gen/autoopensound").toBool(), true);
    // Later writes of the settings object keep the file private.
    QCOMPARE(QFile::permissions(ini), ownerOnly);
    QCOMPARE(sqlValue(db, "SELECT count(*) FROM TUser"), QStringLiteral("2"));
}

void tst_Restore::provisionAfterFailedRestore()
{
    setUserSettingsRoot(path("config"));
    const QString backup = path("backup");
    QVERIFY(QDir().mkpath(backup));
    const QString db = userDatabaseFileName();
    const QString old = backup + "/" + QFileInfo(db).fileName();
    QVERIFY(copyFromTemplate(old));
    // The template's TUser has no such column, so the copy is bound to fail.
    QVERIFY(sqlRows(old, kOperatorHistory
                                  + QStringList{"ALTER TABLE TUser ADD COLUMN Legacy INTEGER"})
                .filter("error").isEmpty());

    // The client starts on an empty database; the backup stays where it is for the next try.
    QVERIFY(provisionUserDatabase(QStringLiteral(VEXA_PROGRAM_DIR), backup));
    QCOMPARE(sqlValue(db, "SELECT count(*) FROM TDevice"), QStringLiteral("0"));
    // A direct call with removal requested sets a failed backup aside; here it keeps its name, and
    // isRestorePending() remembers that the restore is still owed.
    QVERIFY(QFile::exists(old));
    QVERIFY(isRestorePending(db));
}

// The empty file needs a case of its own because SQLite opens a file of zero bytes as a valid
// database without tables, so merely opening it reveals nothing.
void tst_Restore::provisionReplacesUnreadableDatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("scrambled") << QByteArray("scrambled by a disk fault");
    QTest::newRow("empty file") << QByteArray();
}

void tst_Restore::provisionReplacesUnreadableDatabase()
{
    QFETCH(QByteArray, content);
    setUserSettingsRoot(path("config"));
    const QString db = userDatabaseFileName();
    // Nothing has been provisioned below the new root yet, so the directory for the damaged file
    // has to be created first.
    QVERIFY(QDir().mkpath(QFileInfo(db).absolutePath()));
    QFile f(db);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    // The backup directory is never created, so the replacement can come only from the template.
    QVERIFY(provisionUserDatabase(QStringLiteral(VEXA_PROGRAM_DIR), path("no-backup")));
    // The two triggers show that the template took the file's place; neither of the damaged
    // contents could contain them.
    QCOMPARE(sqlValue(db, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"),
             QStringLiteral("2"));
    const QFileInfo fi(db);
    // The damaged file is renamed rather than overwritten, and exactly one such copy may exist.
    QCOMPARE(fi.dir().entryList({fi.fileName() + QStringLiteral(".damaged-*")}).size(), 1);
}

QTEST_GUILESS_MAIN(tst_Restore)
#include "tst_restore.moc"
