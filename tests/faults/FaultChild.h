#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <dlfcn.h>

// This test program started again as a child with one file call failing: the preloaded shim
// fails the nth `call` under `root` with `error` and writes what it injected to a report
// beside `root`. `environment` carries what the child itself needs.
struct FaultChild
{
    // The shim counts and fails only while armed (in a process it is preloaded into): never the
    // files a test makes for itself.
    static void arm(bool on)
    {
        using Arm = void (*)(int);
        if (auto fn = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "vexa_fault_arm")))
            fn(on ? 1 : 0);
    }

    bool finished = false;
    bool reported = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString output;       // standard output and error, merged
    QByteArray injected;  // the shim's report

    static FaultChild run(QProcessEnvironment environment, const QString &root,
                          const QString &call, int n, const QString &error,
                          const char *testSource)
    {
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VEXA_FAULT_SHIM));
        environment.insert(QStringLiteral("VEXA_FAULT_ROOT"), root);
        environment.insert(QStringLiteral("VEXA_FAULT_CALL"), call);
        environment.insert(QStringLiteral("VEXA_FAULT_N"), QString::number(n));
        environment.insert(QStringLiteral("VEXA_FAULT_ERRNO"), error);
        const QString report = root + QStringLiteral(".report");
        environment.insert(QStringLiteral("VEXA_FAULT_REPORT"), report);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QFileInfo(QString::fromLatin1(testSource)).completeBaseName()});
        FaultChild result;
        result.finished = child.waitForFinished(60000);
        result.output = QString::fromLocal8Bit(child.readAll());
        result.status = child.exitStatus();
        result.exitCode = child.exitCode();
        QFile reportFile(report);
        result.reported = reportFile.open(QIODevice::ReadOnly);
        if (result.reported) {
            result.injected = reportFile.readAll();
            reportFile.close();
            reportFile.remove();
        }
        return result;
    }
};
