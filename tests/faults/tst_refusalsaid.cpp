// File calls whose outcome was once kept from the client: the settings' write (after a change,
// and the shutdown's save) with the sync and the rename of its copy, and the single-instance
// guard's note as it starts and the removal of its socket and its note at the end.
// Each refused call is said in the log with the drive's reason, and a refused settings write
// leaves the previous whole file. The child has the fault shim preloaded and arms it around the
// step alone.
#include "AppNames.h"
#include "CSingleApp.h"
#include "FaultChild.h"
#include "UserSettings.h"
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Named: the test program compiles several test files as one.
namespace RefusalSaid {

const char kChild[] = "VEXA_REFUSAL_CHILD";
constexpr int kKeys = 40;

QString iniIn(const QString &root)
{
    return root + QStringLiteral("/settings/operator.ini");
}

QByteArray operatorIni()
{
    QByteArray text("[operator]\n");
    for (int i = 1; i <= kKeys; ++i)
        text += "key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\n";
    return text;
}

// The settings step: a change written once the event loop comes round, or by the save the
// shutdown makes (nothing writes the settings as the object goes).
int settingsChild(const QString &root, bool saving)
{
    auto *settings = new SettingsFile(iniIn(root));
    if (settings->value(QStringLiteral("operator/key1")).toString() != QLatin1String("value 1"))
        return 10;
    FaultChild::arm(1);
    settings->setValue(QStringLiteral("operator/added"), QStringLiteral("later"));
    if (saving)
        settings->syncTold("at the end");
    else
        QCoreApplication::processEvents();
    FaultChild::arm(0);
    QFile ini(iniIn(root));
    if (ini.open(QIODevice::ReadOnly) && ini.readAll() == operatorIni())
        std::printf("the previous file is kept\n");
    delete settings;
    return 0;
}

// The client's settings when the library cannot open the operator's file: every open of it
// refused (the shim's VEXA_FAULT_TIMES), then a change is saved. Prints what the file holds.
int unopenedChild()
{
    companyName() = QStringLiteral("tarvelon");
    settingsAppName() = QStringLiteral("vexa/vexa");
    const QString path = userIniFileFor(settingsAppName());
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return 30;
    {
        QFile ini(path);
        if (!ini.open(QIODevice::WriteOnly) || ini.write(operatorIni()) != operatorIni().size())
            return 31;
    }
    FaultChild::arm(1);
    SettingsFile *settings = getUserSettings();
    FaultChild::arm(0);
    {
        UserSettingsLocker locker;
        settings->setValue(QStringLiteral("operator/added"), QStringLiteral("later"));
    }
    QString why;
    std::printf("saved: %d (%s)\n", int(syncUserSettings(&why)), qPrintable(why));
    resetUserSettings();
    QSettings check(path, QSettings::IniFormat);
    int kept = 0;
    for (int i = 1; i <= kKeys; ++i)
        kept += check.value(QStringLiteral("operator/key%1").arg(i)).toString()
                        == QStringLiteral("value %1").arg(i)
                    ? 1
                    : 0;
    std::printf("operator keys on the disk: %d\n", kept);
    return 0;
}

// The guard of one instance, taken (`starting`) or let go at the end.
int instanceChild(int argc, char **argv, bool starting)
{
    FaultChild::arm(starting ? 1 : 0);
    auto *app = new CSingleApp(argc, argv);
    FaultChild::arm(0);
    if (app->isRunning() || !app->localServer())
        return 20;
    std::printf("socket: %s\n", qPrintable(app->localServer()->fullServerName()));
    std::fflush(stdout);
    FaultChild::arm(starting ? 0 : 1);
    delete app;
    FaultChild::arm(0);
    return 0;
}

} // namespace RefusalSaid

class TstRefusalSaid : public QObject
{
    Q_OBJECT

private slots:
    void refusedCallIsSaid_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("said");
        // The door's copy synced, then renamed over the settings file.
        for (const char *step : {"settings change", "settings saved"}) {
            QTest::addRow("%s, sync", step) << step << "fsync" << 1 << "settings file";
            QTest::addRow("%s, rename", step) << step << "rename" << 1 << "settings file";
        }
        // The lock is the kernel's and writes nothing; the note naming the socket is written
        // through the door as the guard starts listening.
        QTest::addRow("instance start, note sync") << "instance start" << "fsync" << 1
                                                   << "cannot write";
        QTest::addRow("instance end, socket") << "instance end" << "unlink" << 1
                                              << "the socket";
        QTest::addRow("instance end, note") << "instance end" << "unlink" << 2 << "the note";
    }

    void refusedCallIsSaid()
    {
        QFETCH(QString, step);
        QFETCH(QString, call);
        QFETCH(int, n);
        QFETCH(QString, said);
        for (const char *error : {"ENOSPC", "EIO", "EFBIG", "EROFS"})
            runOne(step, call, n, said, QString::fromLatin1(error));
    }

    // The library takes a file it cannot open for an empty one; it reads the file again before
    // it writes, so the operator's keys stay. The refusal is said with the drive's reason.
    void unopenedSettingsAreNotWrittenOver_data()
    {
        QTest::addColumn<int>("times");
        QTest::addRow("the library's opens refused") << 2;
        QTest::addRow("every open refused") << 1000;
    }

    void unopenedSettingsAreNotWrittenOver()
    {
        QFETCH(int, times);
        for (const char *error : {"EIO", "EROFS"}) {
            QTemporaryDir root;
            QVERIFY(root.isValid());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(RefusalSaid::kChild), QStringLiteral("unopened"));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("cfg")));
            env.insert(QStringLiteral("TMPDIR"), root.path());
            env.insert(QStringLiteral("VEXA_FAULT_TIMES"), QString::number(times));
            const FaultChild child = FaultChild::run(env, root.path(), QStringLiteral("open"), 1,
                                                     QString::fromLatin1(error), __FILE__);
            const QString what = QString::fromLatin1(error) + QStringLiteral(":\n")
                                 + child.output + QString::fromLocal8Bit(child.injected);
            QVERIFY2(child.finished && child.exitCode == 0, qPrintable(what));
            QVERIFY2(child.injected.contains("injected open 1 "), qPrintable(what));
            QVERIFY2(child.output.contains(QStringLiteral("operator keys on the disk: %1")
                                               .arg(RefusalSaid::kKeys)),
                     qPrintable(what));
            QVERIFY2(child.output.contains(reasonOf(QString::fromLatin1(error))),
                     qPrintable(what));
        }
    }

private:
    static QString reasonOf(const QString &error)
    {
        const int e = error == QLatin1String("ENOSPC") ? ENOSPC
                      : error == QLatin1String("EFBIG") ? EFBIG
                      : error == QLatin1String("EROFS") ? EROFS
                                                        : EIO;
        return QString::fromLocal8Bit(std::strerror(e));
    }

    void runOne(const QString &step, const QString &call, int n, const QString &said,
                const QString &error)
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("settings"))));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("run"))));
        QFile::setPermissions(root.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        {
            QFile ini(RefusalSaid::iniIn(root.path()));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(RefusalSaid::operatorIni());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(RefusalSaid::kChild), step);
        env.insert(QStringLiteral("VEXA_REFUSAL_ROOT"), root.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("TMPDIR"), root.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const FaultChild child = FaultChild::run(env, root.path(), call, n, error, __FILE__);
        QVERIFY(child.finished);
        const QString &out = child.output;
        QVERIFY(child.reported);
        const QByteArray &injected = child.injected;
        const QString what =
            error + QStringLiteral(":\n") + out + QString::fromLocal8Bit(injected);
        QCOMPARE(child.status, QProcess::NormalExit);
        QVERIFY2(child.exitCode == 0, qPrintable(what));
        QVERIFY2(injected.contains("injected " + call.toLatin1() + ' ' + QByteArray::number(n)
                                   + ' '),
                 qPrintable(what));
        QVERIFY2(out.contains(said), qPrintable(what));
        if (step.startsWith(QLatin1String("settings"))) {
            // Said with the drive's reason, and the file on the disk is a whole one: the
            // previous file where the write was refused for good.
            QVERIFY2(out.contains(reasonOf(error)), qPrintable(what));
            if (out.contains(QLatin1String("could not be written")))
                QVERIFY2(out.contains(QLatin1String("the previous file is kept")),
                         qPrintable(what));
            QSettings check(RefusalSaid::iniIn(root.path()), QSettings::IniFormat);
            for (int i = 1; i <= RefusalSaid::kKeys; ++i)
                QCOMPARE(check.value(QStringLiteral("operator/key%1").arg(i)).toString(),
                         QStringLiteral("value %1").arg(i));
        } else {
            // Whatever the toolkit's removal left is said and gone after all; the client's own
            // removal is said with the drive's reason.
            const QString socket =
                out.section(QStringLiteral("socket: "), 1).section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(!socket.isEmpty(), qPrintable(what));
            QVERIFY2(!QFileInfo::exists(socket), qPrintable(what));
            if (said == QLatin1String("the note") || call == QLatin1String("fsync"))
                QVERIFY2(out.contains(reasonOf(error)), qPrintable(what));
        }
    }
};

int main(int argc, char **argv)
{
    const QString step = qEnvironmentVariable(RefusalSaid::kChild);
    if (step.startsWith(QLatin1String("instance")))
        return RefusalSaid::instanceChild(argc, argv, step == QLatin1String("instance start"));
    if (step == QLatin1String("unopened")) {
        QCoreApplication app(argc, argv);
        return RefusalSaid::unopenedChild();
    }
    if (!step.isEmpty()) {
        QCoreApplication app(argc, argv);
        return RefusalSaid::settingsChild(qEnvironmentVariable("VEXA_REFUSAL_ROOT"),
                             step == QLatin1String("settings saved"));
    }
    QCoreApplication app(argc, argv);
    TstRefusalSaid test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_refusalsaid.moc"
