#pragma once

#include "SqlRead.h"

#include <QSqlError>
#include <QString>

class SqlConnection;

// Named values the logs keep about themselves in TLogState: the clock log retention trusts
// (KVLogTimer, with the boot clock read then) and the last batch of rows kept across an exit
// that reached the tables (LogSpillFile). Each read and write is one statement on the given
// connection.
namespace LogState {

constexpr char TrustedClock[] = "TrustedClock";
constexpr char TrustedBoot[] = "TrustedBoot";
constexpr char ClockSuspectSince[] = "ClockSuspectSince";
constexpr char ReplayedBatch[] = "ReplayedBatch";

// The value stored under the name; a null string when none is.
SqlRead<QString> value(SqlConnection &conn, const QString &name);
// Stores the value under the name (a null value removes it).
QSqlError setValue(SqlConnection &conn, const QString &name, const QString &value);

} // namespace LogState
