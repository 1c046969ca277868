#include "AppStartup.h"

#include "WholeRunFixture.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

// A start-up that ends at once, its read of the font database still waiting for a pool thread:
// the read is taken back (or waited for) while the application object stands. It once began
// after the object's GUI part had gone, on a torn-down font database, and the process aborted
// on its way out.
namespace FontsAtEnd {

QSemaphore *gate = nullptr;

// Runs in the application object's teardown, after its GUI part is gone.
void openGate()
{
    if (gate)
        gate->release();
}

} // namespace FontsAtEnd

class TstAppFontsAtEnd : public QObject
{
    Q_OBJECT

private slots:
    void earlyEndWithTheFontReadQueued();
};

void TstAppFontsAtEnd::earlyEndWithTheFontReadQueued()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog));
    // A folder in the database's place ends start-up at the database step.
    QVERIFY(QDir().mkpath(wholerun::databasePath()));
    // The pool's one thread held until the teardown: the font read waits queued behind it.
    QSemaphore gate;
    QSemaphore passed;
    FontsAtEnd::gate = &gate;
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->start([&gate, &passed] {
        gate.acquire();
        passed.release();
    });
    qAddPostRoutine(FontsAtEnd::openGate);
    QStringList shown;
    int code = 99;
    {
        AppStartup startup(wholerun::argc, wholerun::argv, prog);
        startup.setNoticeRunner([&shown](const QString &text) { shown << text; });
        QVERIFY(!startup.startUp(&code));
        QCOMPARE(startup.endEarly(code), int(AppStartup::ExitProvisioningFailed));
    }
    // The gate opened in the teardown, which waited for the pool (the pool itself goes with
    // the application object): nothing ran after the object.
    QVERIFY(passed.tryAcquire(1, 60000));
    FontsAtEnd::gate = nullptr;
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(wholerun::databasePath()), qPrintable(shown.first()));
}

int main(int argc, char **argv)
{
    return wholerun::runInThrowAwayHome<TstAppFontsAtEnd>(argc, argv);
}

#include "tst_app_fontsatend.moc"
