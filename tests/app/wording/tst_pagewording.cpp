// Every text the main window's pages ask for when they open exists in the English language file
// (the page tests load numbered texts, so an unworded label passes them and shows up empty).
#include "DevicesTestEnv.h"
#include "WordingFixture.h"

#include "AccountRegistration.h"
#include "DevicePages.h"
#include "KVPageRegistry.h"
#include "PageRegistrations.h"
#include "Window_Main.h"

#include <QSet>

// A hook records the id of each text that comes back empty while one main window opens its tabs,
// and the test fails with the list of those ids. The ids gather in g_emptyIds, which is shared
// with the hook function and therefore cleared before the hook is set. The hook stays until the
// window is destroyed, so texts asked for while closing count too.
class TstPageWording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        loadLanguage(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml"));
        QVERIFY(!getText(1313).isEmpty());
    }

    void everyPageIsWorded()
    {
        DevicesTestEnv env;
        // Answers 0, the value of QDialog::Rejected, without showing the dialog, so none waits for
        // input.
        DevicePages::install([](Dialog_Base &) { return 0; });
        registerAccountPages();
        registerPages();
        g_emptyIds.clear();
        setEmptyTextHook(noteEmpty);
        {
            Window_Main window;
            window.setAskBeforeClose(false);
            window.show();
            int opened = 0;
            int known = 0;
            for (int kind = 0; kind <= KVPageKind::AlarmConfig; ++kind) {
                // ControlPanel counts as known without a registry entry; a kind that is neither
                // must not open, or the totals differ.
                if (kind == KVPageKind::ControlPanel || KVPageRegistry::findByViewType(kind))
                    ++known;
                if (window.openPage(kind))
                    ++opened;
                QCoreApplication::processEvents();
            }
            QCOMPARE(opened, known);
            QVERIFY(opened >= 10);
            window.close();
        }
        setEmptyTextHook(nullptr);
        QList<int> ids = g_emptyIds.values();
        // QSet has no fixed order; sorting keeps the failure message stable.
        std::sort(ids.begin(), ids.end());
        QStringList listed;
        for (int id : ids)
            listed << QString::number(id);
        QVERIFY2(ids.isEmpty(), qPrintable(QStringLiteral("texts without English wording: ")
                                           + listed.join(QLatin1Char(' '))));
    }
};

QTEST_MAIN(TstPageWording)
#include "tst_pagewording.moc"
