/*
 * Checks a process-wide registry of callbacks whose keys are the actions of two kinds, Channel and
 * Device. A test installs a handler, run calls it and returns whether there was one. Between tests
 * reset empties the registry, since no object carries it.
 */
#include "KVActionHooks.h"

#include <QtTest>

class tst_ActionHooks : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test, a failed one too, so no later test can run a handler that
    // captured dead locals by reference.
    void cleanup() { KVActionHooks::reset(); }

    void missingActionIsUnavailableAndDoesNothing()
    {
        QVERIFY(!KVActionHooks::available(KVActionHooks::Channel::OpenLiveView));
        QVERIFY(!KVActionHooks::run(KVActionHooks::Channel::OpenLiveView, nullptr));
        QVERIFY(!KVActionHooks::run(KVActionHooks::Device::OpenRemoteConfig, nullptr));
        // An empty function installed counts as missing.
        KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig, nullptr);
        QVERIFY(!KVActionHooks::available(KVActionHooks::Device::OpenRemoteConfig));
    }

    void installedActionRunsOnlyForItsKind()
    {
        int live = 0;
        int config = 0;
        KVActionHooks::install(KVActionHooks::Channel::OpenLiveView,
                               [&](KVGroupChannel *) { ++live; });
        KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig,
                               [&](KVDevice *, QWidget *) { ++config; });
        QVERIFY(KVActionHooks::run(KVActionHooks::Channel::OpenLiveView, nullptr));
        QVERIFY(!KVActionHooks::run(KVActionHooks::Channel::OpenLocalPlayback, nullptr));
        QVERIFY(KVActionHooks::run(KVActionHooks::Device::OpenRemoteConfig, nullptr));
        QCOMPARE(live, 1);
        QCOMPARE(config, 1);

        KVActionHooks::reset();
        QVERIFY(!KVActionHooks::available(KVActionHooks::Channel::OpenLiveView));
    }

    void handlerMayReplaceItselfWhileRunning()
    {
        int first = 0;
        int second = 0;
        // The handler overwrites its own entry while it executes. The running call still finishes
        // as the old handler, and the new one serves the next run, so two runs count 1 and 1.
        KVActionHooks::install(KVActionHooks::Channel::OpenMapVideo, [&](KVGroupChannel *) {
            ++first;
            KVActionHooks::install(KVActionHooks::Channel::OpenMapVideo,
                                   [&](KVGroupChannel *) { ++second; });
        });
        KVActionHooks::run(KVActionHooks::Channel::OpenMapVideo, nullptr);
        KVActionHooks::run(KVActionHooks::Channel::OpenMapVideo, nullptr);
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
    }
};

// No widget is created, the QWidget pointer is only passed as null, so an application without GUI
// is enough.
QTEST_GUILESS_MAIN(tst_ActionHooks)
#include "tst_actionhooks.moc"
