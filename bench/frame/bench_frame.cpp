// Figures of the frame's hot paths: text lookup (used for every table row), making a database
// holder (made by every table function) and restoring a backed-up database after an update.
#include "AppNames.h"
#include "BenchFigure.h"
#include "BackupRestore.h"
#include "LanguageTable.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

// Times three operations in one process with a single timer, and checks the result of each before
// printing its figure, so a failed run does not pass as a fast one. Process-wide names, the
// settings root and the language texts are set up first. The parts depend on their order: the
// database copied from the template for the holder loop is then filled with log rows and becomes
// the source of the restore.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Only warnings keep their text; messages of other types are formatted to nothing.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    QTemporaryDir tmp;
    initAppNames(QStringLiteral("/x/vexa"), QStringLiteral(VEXA_PROGRAM_DIR));
    companyName() = QStringLiteral("bench");
    setUserSettingsRoot(tmp.filePath(QStringLiteral("cfg")));

    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    // Without loaded texts the loop below would time failed lookups.
    BenchFigure::require(!getText(1).isEmpty(), "the language texts were not read");
    QElapsedTimer t;
    const int lookups = 2000000;
    qsizetype chars = 0;
    t.start();
    // Cycles through the ids 0 to 2153: 928 full rounds and 1,088 lookups more.
    for (int i = 0; i < lookups; ++i)
        chars += getText(i % 2154).size();
    const double lookupNs = double(t.nsecsElapsed()) / lookups;
    // Also what keeps the loop from being optimised away.
    BenchFigure::require(chars > lookups, "the lookups found %lld characters",
                         static_cast<long long>(chars));
    BenchFigure::print(QStringLiteral("getText"), lookupNs, "ns/lookup",
                       BenchFigure::Kind::Other, 1);

    const QString db = userDatabaseFileName();
    QDir().mkpath(QFileInfo(db).absolutePath());
    if (!copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), db))
        BenchFigure::fail("no template database");
    { SqlConnection warm; }
    const int holders = 20000;
    int answered = 0;
    // Restarted after one holder has come and gone, so first-use costs stay out of the average.
    t.restart();
    for (int i = 0; i < holders; ++i) {
        SqlConnection c;
        answered += c.query().exec(QStringLiteral("SELECT 1")) ? 1 : 0;
    }
    BenchFigure::require(answered == holders, "%d of %d statements ran", answered, holders);
    BenchFigure::print(QStringLiteral("SqlConnection holder with one statement"),
                       double(t.nsecsElapsed()) / holders / 1000.0, "us/holder",
                       BenchFigure::Kind::Other, 2);

    // An operator's database with a large alarm log, restored into a fresh template.
    const int rows = 100000;
    {
        SqlTransaction tr;
        QSqlQuery &q = tr.query();
        q.exec(QStringLiteral("INSERT INTO TUser (ID, Name, Password, Type) "
                              "VALUES (1, 'a', '', 0)"));
        q.prepare(QStringLiteral("INSERT INTO TAlarmLog (UserID, HappenTime, LogType, Content) "
                                 "VALUES (1, ?, 4, 4)"));
        for (int i = 0; i < rows; ++i) {
            // Times repeat every 3,600 rows: i = 65 gives 10:1:5, and i = 3600 is back at 10:0:0.
            q.addBindValue(QStringLiteral("2026-12-01 10:%1:%2").arg(i / 60 % 60).arg(i % 60));
            if (!q.exec())
                BenchFigure::fail("the log rows could not be written");
        }
    }
    // Comes after the block above, whose end destroys the transaction and its query, which must
    // not outlive the connection.
    SqlConnection::closeThreadConnection();
    const QString fresh = tmp.filePath(QStringLiteral("fresh.db"));
    copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), fresh);
    t.restart();
    const bool ok = restoreDatabaseFromBackup(fresh, db, false);
    // Read before the check and the printing, so only the restore is timed; 2 s would give about
    // 50,000 rows/s.
    const double secs = t.nsecsElapsed() / 1e9;
    BenchFigure::require(ok, "the restore failed");
    BenchFigure::print(QStringLiteral("restore of %1 log rows").arg(rows + 1), (rows + 1) / secs,
                       "rows/s", BenchFigure::Kind::Other, 0);
    return 0;
}
