#include "FileReadProgress.h"
#include "FileReadThread.h"

#include <QPointer>
#include <QProgressDialog>
#include <QSemaphore>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

// A read that ends when the test opens its gate or when it is cancelled: the wait lasts
// exactly as long as the test wants.
class GatedRead : public FileReadThread
{
public:
    ~GatedRead() override
    {
        gate.release();
        stopAndWait();
    }
    void start() override
    {
        run([this] {
            while (!gate.tryAcquire(1, 10) && !isCancelled()) {
            }
        });
    }

    QSemaphore gate;
};

} // namespace

// The wait for a file read serves the window's events: the page it runs for may be closed, and
// so deleted, before the read is over.
class tst_FileReadWait : public QObject
{
    Q_OBJECT

private slots:
    void parentDeletedDuringTheWait();
    void readEndsWithItsParentAlive();
};

void tst_FileReadWait::parentDeletedDuringTheWait()
{
    auto *page = new QWidget;
    page->show();
    const QPointer<QWidget> watched(page);
    GatedRead read;
    // A tab closed while the files open: the page goes, the read is not let end.
    bool waitRan = false;
    QTimer::singleShot(0, [&] {
        waitRan = page->findChild<QProgressDialog *>() != nullptr;
        delete page;
    });
    const bool alive = FileReadProgress::run(read, QStringLiteral("opening"), page);
    QVERIFY(waitRan);
    QVERIFY(!watched);
    QVERIFY(!alive);
    // Nothing is left to read for: the read was told to stop, and its thread is over.
    QVERIFY(read.isCancelled());
    QVERIFY(read.isJoinable());
}

void tst_FileReadWait::readEndsWithItsParentAlive()
{
    QWidget page;
    page.show();
    GatedRead read;
    QTimer::singleShot(0, [&read] { read.gate.release(); });
    QVERIFY(FileReadProgress::run(read, QStringLiteral("opening"), &page));
    QVERIFY(!read.isCancelled());
    // The progress window went with the wait.
    QTRY_VERIFY(!page.findChild<QProgressDialog *>());
}

QTEST_MAIN(tst_FileReadWait)
#include "tst_filereadwait.moc"
