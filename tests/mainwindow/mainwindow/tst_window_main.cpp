#include "AppNames.h"
#include "KVLocalDiskInfo.h"
#include "KVLogWriter.h"
#include "UserSettings.h"
#include "Window_Main.h"
#include "WorkerThreadSet.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TstWindowMain : public QObject
{
    Q_OBJECT

private slots:
    void workersRunInTheirThreadsAndStopOnClose();
};

void TstWindowMain::workersRunInTheirThreadsAndStopOnClose()
{
    QTemporaryDir home;
    homeDirOverride() = home.path();
    appName() = QStringLiteral("vexa");
    setUserSettingsRoot(home.filePath(QStringLiteral("config")));

    auto *window = new Window_Main;
    QCOMPARE(Window_Main::instance(), window);
    KVLogWriter *writer = KVLogWriter::instance();
    QVERIFY(writer->thread() != QThread::currentThread());
    QVERIFY(window->workers()->threads().contains(writer->thread()));
    QVERIFY(writer->thread()->isRunning());
    KVLocalDiskInfo *disk = KVLocalDiskInfo::instance();
    QVERIFY(disk->thread() != QThread::currentThread());
    QVERIFY(disk->thread() != writer->thread());
    QCOMPARE(window->workers()->threads().size(), 2);

    // A second window is no process-wide window and starts no second set of workers.
    {
        Window_Main other;
        QCOMPARE(Window_Main::instance(), window);
        QVERIFY(other.workers()->threads().isEmpty());
    }

    window->setAskBeforeClose(false);
    window->show();
    QSignalSpy quit(window, &Window_Main::quitSig);
    QVERIFY(window->close());
    QCOMPARE(quit.count(), 1);
    // The threads live on after the close: the exit record still needs the writer.
    QVERIFY(writer->thread()->isRunning());
    const QPointer<QThread> writerThread = writer->thread();
    const QPointer<QThread> diskThread = disk->thread();
    delete window;
    QVERIFY(!Window_Main::instance());
    // The window's end ends its threads and waits for them; the writer stays, on this thread,
    // for the rows still to come (the exit row among them).
    QVERIFY(!writerThread);
    QVERIFY(!diskThread);
    QCOMPARE(writer->thread(), QThread::currentThread());
    QCOMPARE(KVLogWriter::instance(), writer);
}

QTEST_MAIN(TstWindowMain)
#include "tst_window_main.moc"
