#include "AppNames.h"
#include "SqlConnection.h"
#include "UserDataProvisioning.h"
#include "UserSettings.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>

// The process the crash-safety tests kill. "start <root>" is a start of the client: settings and
// database provisioned from the program directory, with the backup in <root>/backup merged back.
// "write <root>" starts the same way and then writes log rows, group-tree edits and settings
// without end, printing each one once it is committed.
namespace {

void say(const char *format, long long n)
{
    std::printf(format, n);
    std::fflush(stdout);
}

bool start(const QString &root)
{
    const QString prog = QStringLiteral(VEXA_PROGRAM_DIR);
    const QString backup = root + QStringLiteral("/backup");
    ProvisioningOptions options;
    options.busyLimitMs = 5000;
    return provisionUserSettingsFile(prog, backup).ok
        && provisionUserDatabaseFile(prog, backup, options).ok;
}

bool exec(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

int writeForever()
{
    // Big enough that writing the settings takes more than one system call.
    const QString padding(20000, QLatin1Char('p'));
    qint64 lastGroup = 0;
    {
        SqlConnection c;
        exec(c.query(), QStringLiteral("INSERT OR IGNORE INTO TUser (ID, Name, Password, Type) "
                                       "VALUES (1, 'super', 'x', 0)"), {});
    }
    for (qint64 i = 1;; ++i) {
        switch (i % 3) {
        case 0: {
            SqlConnection c;
            if (c.beginTransaction()
                && exec(c.query(), QStringLiteral("INSERT INTO TSystemLog (UserID, HappenTime, "
                                                  "LogType, Content) VALUES (1, ?, 1, ?)"),
                        {QStringLiteral("2026-12-01 10:00:00"), QStringLiteral("row %1").arg(i)})
                && c.commit())
                say("log %lld\n", i);
            break;
        }
        case 1: {
            SqlConnection c;
            if (!c.beginTransaction())
                break;
            bool ok = exec(c.query(), QStringLiteral("INSERT INTO TGroup (Name, OrderNum) "
                                                     "VALUES (?, ?)"),
                           {QStringLiteral("g%1").arg(i), i});
            const qint64 id = c.query().lastInsertId().toLongLong();
            // An edit of the tree: the group added before moves behind the new one.
            if (ok && lastGroup > 0)
                ok = exec(c.query(), QStringLiteral("UPDATE TGroup SET OrderNum = ? "
                                                    "WHERE ID = ?"),
                          {i + 1, lastGroup});
            if (ok && c.commit()) {
                lastGroup = id;
                say("group %lld\n", id);
            } else {
                c.rollback();
            }
            break;
        }
        default: {
            // The counter goes on from the file's, so that every run's writes are newer than
            // the last run's and the test can tell an old file from a new one.
            SettingsFile *s = getUserSettings();
            const qint64 n = s->value(QStringLiteral("killtest/counter")).toLongLong() + 1;
            s->setValue(QStringLiteral("killtest/counter"), n);
            s->setValue(QStringLiteral("killtest/padding"), padding);
            s->setValue(QStringLiteral("killtest/check"), n);
            syncUserSettings();
            if (s->status() == QSettings::NoError)
                say("ini %lld\n", n);
            break;
        }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString root = QString::fromLocal8Bit(argv[2]);
    initAppNames(QStringLiteral("/opt/x/vexa"), QStringLiteral(VEXA_PROGRAM_DIR));
    companyName() = QStringLiteral("tarvelon");
    setUserSettingsRoot(root + QStringLiteral("/config"));
    if (!start(root)) {
        std::printf("start failed\n");
        return 1;
    }
    std::printf("started\n");
    std::fflush(stdout);
    if (mode == QLatin1String("write"))
        return writeForever();
    return 0;
}
