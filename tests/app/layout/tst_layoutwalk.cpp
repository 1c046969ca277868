// One walk over the main window's tabs and the client's dialogs, as a user sees them: at the
// default size, and maximised on 1366 x 768 and 1920 x 1080 screens, no shown widget may reach
// past its parent's rectangle (where it is cut off or not drawn), and every icon a button, tab
// or menu entry asks for must be in the icon set (a missing one is a blank button).
#include "DevicesTestEnv.h"
#include "WidgetGeometry.h"

#include "About.h"
#include "AccountRegistration.h"
#include "ContactUs.h"
#include "DevicePages.h"
#include "Dialog_Base.h"
#include "KVPageRegistry.h"
#include "MissingIconHook.h"
#include "PageRegistrations.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Lock.h"
#include "Widget_Account_Login.h"
#include "Widget_Config.h"
#include "Widget_Menu_OpenLog.h"
#include "Widget_Menu_OpenPicture.h"
#include "Widget_Menu_OpenVideo.h"
#include "Window_Main.h"

#include <QSet>

#include <functional>

namespace {

QSet<QString> g_missingIcons;

void noteMissingIcon(const QString &name)
{
    g_missingIcons.insert(name);
}

QString listed(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TstLayoutWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        loadLanguage(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml"));
        // Before anything asks for an icon: the icons are read once.
        setMissingIconHook(noteMissingIcon);
    }

    void cleanupTestCase() { setMissingIconHook(nullptr); }

    void everyTabFitsItsWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize();
        QTest::newRow("800 x 600") << QSize(800, 600);
        QTest::newRow("1366 x 768 maximised") << QSize(1366, 768);
        QTest::newRow("1920 x 1080 maximised") << QSize(1920, 1080);
    }

    void everyTabFitsItsWindow()
    {
        QFETCH(QSize, size);
        DevicesTestEnv env;
        DevicePages::install([](Dialog_Base &) { return 0; });
        registerAccountPages();
        registerPages();
        Window_Main window;
        window.setAskBeforeClose(false);
        if (size.isValid())
            window.setGeometry(QRect(QPoint(0, 0), size));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList outside;
        // Each page as the current tab (opening an open page brings it to the front).
        for (int kind = 0; kind <= KVPageKind::AlarmConfig; ++kind) {
            if (!window.openPage(kind))
                continue;
            QCoreApplication::processEvents();
            const QString tab = QStringLiteral("page %1").arg(kind);
            for (const QString &line : WidgetGeometry::outsideParents(&window))
                outside << tab + QStringLiteral(": ") + line;
            for (const QString &line : WidgetGeometry::cutTexts(&window))
                outside << tab + QStringLiteral(": cut: ") + line;
        }
        outside.removeDuplicates();
        QVERIFY2(outside.isEmpty(), qPrintable(listed(outside)));
        window.close();
    }

    void everyDialogFitsItsFrame_data()
    {
        QTest::addColumn<int>("which");
        const char *names[] = {"local settings", "login", "lock", "first super user", "about",
                               "contact", "record player", "log viewer", "picture viewer"};
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i;
    }

    void everyDialogFitsItsFrame()
    {
        QFETCH(int, which);
        DevicesTestEnv env;
        const std::function<QWidget *()> make[] = {
            [] { return new Widget_Config; },
            [] { return new Widget_Account_Login; },
            [] { return new Widget_Account_Lock; },
            [] { return new Widget_Account_AddSupper; },
            [] { return new About(nullptr); },
            [] { return new ContactUs(nullptr); },
            [] { return new Widget_Menu_OpenVideo(nullptr, nullptr); },
            [] { return new Widget_Menu_OpenLog(nullptr); },
            [] { return new Widget_Menu_OpenPicture(nullptr, nullptr); },
        };
        Dialog_Base dialog(make[which](), QStringLiteral("dialog"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList outside = WidgetGeometry::outsideParents(&dialog)
                                    + WidgetGeometry::cutTexts(&dialog);
        QVERIFY2(outside.isEmpty(), qPrintable(listed(outside)));
        dialog.close();
    }

    // Last: the walks above asked for every icon their windows show.
    void everyIconAskedForIsDrawn()
    {
        QStringList names = g_missingIcons.values();
        names.sort();
        QVERIFY2(names.isEmpty(), qPrintable(QStringLiteral("icons not in the set: ")
                                             + names.join(QLatin1Char(' '))));
    }
};

QTEST_MAIN(TstLayoutWalk)
#include "tst_layoutwalk.moc"
