#include "DatabaseLog.h"

#include "VexaLog.h"

#include "KVFileDoor.h"
#include "KVFileRefusals.h"

#include <QDebug>
#include <QRegularExpression>

#include <cstring>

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
    KVFileRefusals::sayInWords(QString::number(code) + QLatin1Char(' ') + key,
                               error > 0 ? words + QStringLiteral(" (")
                                               + KVFileDoor::reasonText(error)
                                               + QLatin1Char(')')
                                         : words);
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
