#pragma once

// The test program run again as a child that takes the branch `envName` selects in its main:
// for what ends a process (a stuck thread past the end's bound, a crash) and so cannot run in
// the test's own. A child that did not end in the tree's bound is killed and said as not ended.

#include "TestWaits.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

struct SelfChild
{
    bool started = false;
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    // `testFile`: the test's __FILE__, whose base name picks the test in a program of several.
    static SelfChild run(const char *envName, const char *testFile)
    {
        SelfChild r;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(envName), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QFileInfo(QString::fromLocal8Bit(testFile)).completeBaseName()});
        child.start();
        r.started = child.waitForStarted(kTestWaitMs);
        if (!r.started)
            return r;
        r.ended = child.waitForFinished(kTestWaitMs);
        if (!r.ended) {
            child.kill();
            child.waitForFinished(kTestWaitMs);
        }
        r.status = child.exitStatus();
        r.exitCode = child.exitCode();
        r.out = child.readAllStandardOutput();
        r.err = child.readAllStandardError();
        return r;
    }
};
