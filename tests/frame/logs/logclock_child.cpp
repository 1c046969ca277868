#include "AppNames.h"
#include "KVLogTimer.h"
#include "KVLogWriter.h"
#include "SqlConnection.h"
#include "UserSettings.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <iostream>
#include <string>

// A client's log retention as a process of its own, so that the test can run it under a faked
// wall clock with the machine's real boot clock. "start <root>": one start's purge; "run <root>":
// a running client that purges as its midnight timer would each time it reads "purge" on its
// input. After each purge it prints the rows of the test's log ("rows N").
namespace {

void printRows()
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    const bool read = q.exec(QStringLiteral("SELECT COUNT(*) FROM TSystemLog"
                                            " WHERE Comment = 'week'"))
                      && q.next();
    std::printf("rows %d\n", read ? q.value(0).toInt() : -1);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    companyName() = QStringLiteral("testco");
    appName() = QStringLiteral("vexa");
    settingsAppName() = QStringLiteral("vexa/vexa");
    statusConfigName() = QStringLiteral("vexa/statusConfig");
    setUserSettingsRoot(QString::fromLocal8Bit(argv[2]));
    if (mode == QLatin1String("start")) {
        deleteExpiredLogsAtStart();
        printRows();
    } else if (mode == QLatin1String("run")) {
        KVLogTimer timer;
        for (std::string line; std::getline(std::cin, line) && line == "purge";) {
            timer.autoDelLogs();
            printRows();
        }
    } else {
        return 2;
    }
    KVLogWriter::instance()->wmQuit();
    return 0;
}
