/*
 * Restores the input, taken as an old database, over a fresh copy of the program's default
 * database, then opens the result with SQLite and aborts unless its quick check answers ok. The
 * template is read once per process; both files are written anew for each input.
 */
#include "BackupRestore.h"
#include "FuzzSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// The backed-up database file is the input; it is restored into a fresh copy of the template.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString dir = fuzz::scratch();
    static const QByteArray templateDb = [] {
        QFile f(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    if (templateDb.isEmpty())
        std::abort();
    const QString oldDb = dir + QStringLiteral("/old.db");
    const QString newDb = dir + QStringLiteral("/new.db");
    // A journal left from the input before could be rolled back into the new file when SQLite
    // opens it.
    for (const char *suffix : {"", "-journal"}) {
        QFile::remove(oldDb + QLatin1String(suffix));
        QFile::remove(newDb + QLatin1String(suffix));
    }
    if (!fuzz::writeFile(oldDb, fuzz::bytes(data, size)) || !fuzz::writeFile(newDb, templateDb))
        return 0;
    QString error;
    restoreDatabase(newDb, oldDb, &error);
    // Whatever happened, the new file is a sound database.
    bool sound = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("fuzz_check"));
        db.setDatabaseName(newDb);
        if (db.open()) {
            QSqlQuery q(db);
            sound = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
                && q.value(0).toString() == QLatin1String("ok");
        }
    }
    // The block above has ended the query and the handle first: Qt warns when a connection is
    // removed while still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("fuzz_check"));
    if (!sound)
        std::abort();
    return 0;
}
