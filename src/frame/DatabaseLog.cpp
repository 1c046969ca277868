#include "DatabaseLog.h"

#include "VexaLog.h"

#include "KVFileDoor.h"
#include "KVFileRefusals.h"

#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

void onNote(void *, int code, const char *text)
{
    const QString words = QString::fromUtf8(text ? text : "");
    if (!DatabaseLog::isDriveRefusal(code, text)) {
        qCDebug(lcFrame) << "database note" << code << words;
        return;
    }
    // One refusal of one statement or file, whatever its numbers.
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    QString key = words;
    key.replace(numbers, QStringLiteral("#"));
    // The library gives the system's error number, not always its words.
    static const QRegularExpression systemError(QStringLiteral(": \\((\\d+)\\) "));
    const QRegularExpressionMatch m = systemError.match(words);
    const int error = m.hasMatch() ? m.captured(1).toInt() : 0;
    const QString said = QStringLiteral("the drive refused the database: ") + words;
    KVFileRefusals::sayInWords(QString::number(code) + QLatin1Char(' ') + key,
                               error > 0 ? said + QStringLiteral(" (")
                                               + KVFileDoor::reasonText(error)
                                               + QLatin1Char(')')
                                         : said);
}

} // namespace

namespace DatabaseLog {

bool install()
{
    static const bool installed = sqlite3_config(SQLITE_CONFIG_LOG, &onNote, nullptr)
                                  == SQLITE_OK;
    if (!installed)
        qCDebug(lcFrame) << "the database library's notes are not heard: it was started first";
    return installed;
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

bool sayIfOpenedToRead(const QSqlDatabase &db, const QString &path)
{
    sqlite3 *handle = handleOf(db);
    if (!handle || sqlite3_db_readonly(handle, "main") != 1)
        return false;
    // The library kept the system's error to itself: asked again for the drive's words.
    // Through the door as every open of the client's own files: never through a link at its
    // name, never waiting on something that is not a file.
    int error = 0;
    const int fd = KVFileDoor::openOwnFileToWrite(path, &error);
    const QString why = fd >= 0 ? QStringLiteral("refused once") : KVFileDoor::reasonText(error);
    if (fd >= 0)
        ::close(fd);
    KVFileRefusals::sayInWords(QStringLiteral("read only ") + path,
                               QStringLiteral("the drive refused the database %1 for writing, "
                                              "it is open to read only: %2")
                                   .arg(path, why));
    return true;
}

bool sayIfDriveRefused(const QSqlError &error, const QString &statement)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number) & 0xff;
    if (!number
        || (code != SQLITE_IOERR && code != SQLITE_FULL && code != SQLITE_READONLY
            && code != SQLITE_CANTOPEN))
        return false;
    // One line a minute for each kind of statement.
    const QString verb = statement.simplified().section(QLatin1Char(' '), 0, 2);
    KVFileRefusals::sayInWords(QStringLiteral("statement %1 ").arg(code) + verb,
                               QStringLiteral("the drive refused the database: %1 (%2 ...)")
                                   .arg(error.text(), verb));
    return true;
}

bool isDriveRefusal(int code, const char *text)
{
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
        return true;
    case SQLITE_CANTOPEN:
        // A file that is not there is an answer (the library looks for its journal so); the
        // statement a refusal aborts is noted on its own, and so is the system's error beside
        // the line of the library's source that met it.
        return text && !std::strstr(text, ": (2) ")
               && !std::strstr(text, "cannot open file at line");
    default:
        return false;
    }
}

} // namespace DatabaseLog
