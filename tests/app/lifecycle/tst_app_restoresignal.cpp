#include "AppStartup.h"
#include "Dialog_Base.h"
#include "KVPageRegistry.h"
#include "KVSessionBounds.h"
#include "KVSessionFile.h"
#include "Model_ServiceLocator.h"
#include "Window_Main.h"

#include "WholeRunFixture.h"

#include <QTimer>

#include <algorithm>
#include <csignal>

namespace {
// 64 windows of 64 pages, the most the session file holds, every page kind in turn.
QList<WindowStatus> largeSession()
{
    QList<WindowStatus> records;
    for (int w = 0; w < 64; ++w) {
        WindowStatus window;
        window.isMainWindow = w == 0;
        window.geometry = QRect(20 + w, 20 + w, 1024, 768);
        window.maxTabIndex = 63;
        for (int k = 0; k < 64; ++k) {
            ViewStatus view;
            view.viewType = w == 0 && k == 0 ? 0 : 1 + (w + k) % 11;
            view.order = k;
            view.isCurView = k == 1;
            window.views.append(view);
        }
        records.append(window);
    }
    return records;
}

QStringList viewTypes(const QList<WindowStatus> &records)
{
    QStringList types;
    for (const WindowStatus &w : records) {
        for (const ViewStatus &v : w.views) {
            if (v.viewType != 0)
                types << QString::number(v.viewType);
        }
    }
    std::sort(types.begin(), types.end());
    return types;
}
} // namespace

// The operator's desktop session ends (SIGTERM) while the client is still rebuilding a large
// session: the client ends through its ordered shutdown as soon as the restore hands back to
// the event loop (the signal is read while the start-up splash is still up, which must not
// keep the process running), and the session it saves on the way out holds every page it had
// restored, also those never shown.
class TstAppRestoreSignal : public QObject
{
    Q_OBJECT

private slots:
    void signalDuringRestoreEndsCleanly();
};

void TstAppRestoreSignal::signalDuringRestoreEndsCleanly()
{
    const QString prog = wholerun::dir->filePath(QStringLiteral("prog"));
    QVERIFY(wholerun::makeProgramDir(prog, wholerun::autoSuperIni));
    QList<WindowStatus> restored = largeSession();
    QVERIFY(KVSessionBounds::trim(restored));

    AppStartup startup(wholerun::argc, wholerun::argv, prog);
    int pagesBuilt = 0;
    bool prepared = false;
    bool watchdogFired = false;
    startup.setDialogRunner([&](Dialog_Base &dialog) {
        if (!prepared) {
            // The settings are known by the first dialog, and every page kind is registered.
            prepared = true;
            saveUiStatus(largeSession());
            for (KVPageKind kind : KVPageRegistry::kinds()) {
                const KVPageKind::Factory build = kind.create;
                kind.create = [build, &pagesBuilt](QWidget *parent) {
                    if (pagesBuilt++ == 0)
                        std::raise(SIGTERM);
                    return build(parent);
                };
                KVPageRegistry::add(kind);
            }
            // A client that never served the signal would run on until this ends it.
            QTimer::singleShot(60000, qApp, [&watchdogFired] {
                watchdogFired = true;
                QCoreApplication::exit(99);
            });
        }
        return wholerun::choosePassword(dialog, {});
    });
    QCOMPARE(startup.run(), 0);
    QVERIFY(!watchdogFired);
    QVERIFY(startup.terminationRequested());
    QVERIFY(pagesBuilt > 0);
    // Only the windows' current pages were built; the rest waited for their tabs.
    QVERIFY(pagesBuilt < viewTypes(restored).size());
    QVERIFY(!Window_Main::instance());
    QVERIFY(!Model_ServiceLocator::getUsersModel());
    QVERIFY(!QCoreApplication::instance());
    QCOMPARE(viewTypes(loadUiStatus()), viewTypes(restored));
}

int main(int argc, char **argv)
{
    return wholerun::runInThrowAwayHome<TstAppRestoreSignal>(argc, argv);
}

#include "tst_app_restoresignal.moc"
