// The main menu: which entries each edition shows, the hidden entries, the size entry checked
// at start, entries of unregistered pages and actions disabled, and the command dialogs.
#include "../../support/HashLanguage.h"

#include "AppNames.h"
#include "ContactUs.h"
#include "Dialog_Base.h"
#include "KVActionHooks.h"
#include "KVConfig.h"
#include "KVMainMenu.h"
#include "KVPageRegistry.h"
#include "TabBar.h"
#include "UserSettings.h"
#include "Widget_Menu_OpenPicture.h"
#include "Widget_Menu_OpenVideo.h"
#include "Window_Main.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Gives the entries in menu order, with a hidden one kept in parentheses, as in "(#1326)". One
// list comparison therefore checks order, presence and visibility together, and tells a hidden
// entry from one that was not added at all.
QStringList visibleTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // The action's own flag is read, not whether the menu is open on screen, so menus that
        // were never popped up can be checked.
        texts.append(action->isVisible() ? action->text() : QStringLiteral("(%1)").arg(
                         action->text()));
    }
    return texts;
}
} // namespace

// The tests share process-wide state: the edition, the page registry, the action hooks and the
// dialog runner. Each test sets what it needs and builds its own window, and cleanup() puts the
// shared parts back.
class TstMainMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void entriesByEdition_data();
    void entriesByEdition();
    void sizeEntryCheckedAtStart_data();
    void sizeEntryCheckedAtStart();
    void entriesFollowTheRegistrations();
    void commandDialogsAndManual();
    void contactPictureByLanguage();

private:
    QTemporaryDir m_home;
};

// Runs once, before the first window is built, so the windows of all tests find the temporary home
// and settings root already in place.
void TstMainMenu::initTestCase()
{
    homeDirOverride() = m_home.path();
    appName() = QStringLiteral("vexa");
    setUserSettingsRoot(m_home.filePath(QStringLiteral("config")));
    HashLanguage::load();
}

// QTest calls this after each test function and after each data row, also when a check failed, so
// a failing test does not pass its edition or registrations on to the next.
void TstMainMenu::cleanup()
{
    KVConfig::instance()->setEdition(QString(), QStringLiteral("1.0.0"), false);
    KVPageRegistry::reset();
    // The wizard hook of entriesFollowTheRegistrations() holds references to that function's local
    // variables, so it must not outlast the test.
    KVActionHooks::reset();
    // The same goes for the runner in commandDialogsAndManual(), which writes to two local lists.
    Window_Main::setDialogRunner(nullptr);
}

// Each row gives the end of the view menu and the whole help menu. The three view entries common
// to all rows are added in the test itself.
void TstMainMenu::entriesByEdition_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QStringList>("viewTail");
    QTest::addColumn<QStringList>("help");
    // The short tail is the long one without its last three entries, so a row with it expects six
    // view entries in all and a row with the long one nine.
    const QStringList shortTail{"#1319", "#1305", "#1307"};
    const QStringList longTail{"#1319", "#1305", "#1307", "#1315", "#1314", "#1335"};
    QTest::newRow("generic") << QString() << longTail << QStringList{"#1338", "#1340"};
    QTest::newRow("Brenlow") << "Brenlow" << shortTail
                             << QStringList{"#1338", "#1339", "#1340"};
    QTest::newRow("Castrow") << "Castrow" << shortTail << QStringList{"#1338", "#1340"};
    QTest::newRow("Stellwick") << "Stellwick" << shortTail << QStringList{"#1338", "#1340"};
    QTest::newRow("Havisk") << "Havisk" << longTail << QStringList{"#1338", "#1339", "#1340"};
    QTest::newRow("Zdravin") << "ZDRAVIN" << longTail
                             << QStringList{"#1338", "#1340", "#2091"};
}

void TstMainMenu::entriesByEdition()
{
    QFETCH(QString, company);
    QFETCH(QStringList, viewTail);
    QFETCH(QStringList, help);
    // The edition is set before the window is built, and nothing is refreshed afterwards: the
    // menus have to be right from construction.
    KVConfig::instance()->setEdition(company, QStringLiteral("1.0.0"), false);
    Window_Main window;
    window.setAskBeforeClose(false);
    KVMainMenu *menu = window.mainMenu();
    QVERIFY(menu->menuBar()->parent() != nullptr);
    QStringList titles;
    for (int i = 0; i < KVMainMenu::MenuCount; ++i)
        titles.append(menu->menu(i)->title());
    // Since the loop runs to MenuCount, this also fails when a menu is added or removed.
    QCOMPARE(titles, (QStringList{"#1312", "#1320", "#1321", "#1322", "#1323"}));

    QCOMPARE(visibleTexts(menu->menu(0)),
             (QStringList{"#1324", "#1325", "(#1326)", "#1327"}));
    QCOMPARE(visibleTexts(menu->menu(1)),
             (QStringList{"#1328", "#1329", "#1330", "(#1331)", "(#1332)", "(#1333)"}));
    QCOMPARE(visibleTexts(menu->menu(2)), QStringList({"#1293", "#1294", "#1295"}) + viewTail);
    QCOMPARE(visibleTexts(menu->menu(3)), (QStringList{"#1336", "#1337"}));
    // No text here is in parentheses: an entry an edition lacks must be absent from the help menu,
    // not merely hidden in it.
    QCOMPARE(visibleTexts(menu->menu(4)), help);
    // Entries left out of a menu still exist with the window as parent.
    QCOMPARE(menu->action(KVMainMenu::Contact)->parent(), &window);
}

// The last column is the width of the expected entry, with 0 standing for the full screen entry.
void TstMainMenu::sizeEntryCheckedAtStart_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("checked");
    QTest::newRow("default") << false << QSize(1024, 768) << 1024;
    QTest::newRow("1280") << false << QSize(1280, 1024) << 1280;
    // The width alone does not decide: 1280 x 1000 falls back to the 1024 entry because the height
    // is not 1024.
    QTest::newRow("other size") << false << QSize(1280, 1000) << 1024;
    // The size would match the 1280 entry by itself, so this row shows that the full screen flag
    // is looked at first.
    QTest::newRow("full screen wins") << true << QSize(1280, 1024) << 0;
}

void TstMainMenu::sizeEntryCheckedAtStart()
{
    QFETCH(bool, fullScreen);
    QFETCH(QSize, size);
    QFETCH(int, checked);
    Window_Base window;
    QAction *action = KVMainMenu::startSizeAction(&window, fullScreen, size);
    QAction *expected = checked == 0      ? window.fullScreenAction()
                        : checked == 1280 ? window.size1280Action()
                                          : window.size1024Action();
    // Pointers are compared, so the result must be this window's own action and not just one with
    // the same text.
    QCOMPARE(action, expected);
}

// The window is built with nothing registered, then one page and one hook are added, and only the
// entries belonging to them may become enabled.
void TstMainMenu::entriesFollowTheRegistrations()
{
    Window_Main window;
    window.setAskBeforeClose(false);
    KVMainMenu *menu = window.mainMenu();
    for (KVMainMenu::Entry entry : {KVMainMenu::LiveView, KVMainMenu::Accounts,
                                    KVMainMenu::SwitchUser, KVMainMenu::Wizard,
                                    KVMainMenu::LocalSettings, KVMainMenu::Lock})
        QVERIFY2(!menu->action(entry)->isEnabled(), qPrintable(menu->action(entry)->text()));
    // This entry needs no registration, so it is enabled from the start.
    QVERIFY(menu->action(KVMainMenu::ControlPanel)->isEnabled());

    KVPageKind account;
    account.viewType = KVPageKind::Account;
    account.objectName = QStringLiteral("account");
    account.textId = 1310;
    account.create = [](QWidget *owner) { return new QWidget(owner); };
    KVPageRegistry::add(account);
    int wizardRuns = 0;
    QWidget *wizardParent = nullptr;
    // The hook counts its runs and keeps the parent it is given, so the end of the test can tell
    // that it ran exactly once and for this window.
    KVActionHooks::install(KVActionHooks::Window::OpenWizard, [&](QWidget *parent) {
        ++wizardRuns;
        wizardParent = parent;
    });
    // The registrations came after the window was built, so the entries are brought up to date by
    // this call before they are checked.
    window.refreshCommands();
    QVERIFY(menu->action(KVMainMenu::Accounts)->isEnabled());
    QVERIFY(menu->action(KVMainMenu::Wizard)->isEnabled());
    // The live view page is still unregistered: a refresh must not enable entries across the
    // board.
    QVERIFY(!menu->action(KVMainMenu::LiveView)->isEnabled());

    menu->action(KVMainMenu::Accounts)->trigger();
    // Two tabs, with the new page at index 1, mean that the window already had one. The create
    // function sets no object name, so the name checked next has to come from the registered page
    // kind.
    QCOMPARE(window.tabBar()->count(), 2);
    QCOMPARE(window.tabBar()->pageAt(1)->objectName(), QStringLiteral("account"));
    // The first login of a super user runs the wizard through its entry.
    window.triggerWizardAction();
    QCOMPARE(wizardRuns, 1);
    QCOMPARE(wizardParent, &window);
}

void TstMainMenu::commandDialogsAndManual()
{
    Window_Main window;
    window.setAskBeforeClose(false);
    QStringList titles;
    QStringList contents;
    // The runner takes the place of running the dialog, so no command waits for a user. It notes
    // the title and the run-time class of the content, which lets the two lists be compared
    // position by position with the order of the triggers below.
    Window_Main::setDialogRunner([&](Dialog_Base &dialog) {
        titles.append(dialog.windowTitle());
        contents.append(QString::fromLatin1(dialog.contentWidget()->metaObject()->className()));
        return -1;
    });
    KVMainMenu *menu = window.mainMenu();
    // Hidden entries are connected all the same.
    menu->action(KVMainMenu::OpenLog)->trigger();
    menu->action(KVMainMenu::About)->trigger();
    menu->action(KVMainMenu::Contact)->trigger();
    menu->action(KVMainMenu::ImportConfiguration)->trigger();
    QCOMPARE(contents, (QStringList{"Widget_Menu_OpenLog", "About", "ContactUs",
                                    "QFileDialog"}));
    QCOMPARE(titles, (QStringList{"#1343", "#1340", "#2091", "#1349"}));

    // One picture viewer, built when first opened and kept at its size.
    menu->action(KVMainMenu::OpenPicture)->trigger();
    // Triggered twice on purpose: the count of one viewer among the window's children shows that
    // the second call reused the first.
    menu->action(KVMainMenu::OpenPicture)->trigger();
    QVERIFY(window.pictureDialog()->isVisible());
    QCOMPARE(window.pictureDialog()->size(), QSize(800, 600));
    QCOMPARE(window.findChildren<Widget_Menu_OpenPicture *>().size(), 1);
    window.pictureDialog()->hide();
    // The record player too, one for the process.
    menu->action(KVMainMenu::OpenVideo)->trigger();
    QVERIFY(g_recordPlayerDialog && g_recordPlayerDialog->isVisible());
    // Kept so that the pointer can be compared after the second trigger, which must neither
    // replace the dialog nor build another.
    Dialog_Base *player = g_recordPlayerDialog;
    menu->action(KVMainMenu::OpenVideo)->trigger();
    QCOMPARE(g_recordPlayerDialog, player);
    player->hide();

    QCOMPARE(Window_Main::manualUrl(QStringLiteral("Pellimar"), false, "/opt/v/vexa"), QUrl());
    QCOMPARE(Window_Main::manualUrl(QStringLiteral("Havisk"), true, "/opt/v/vexa"),
             QUrl(QStringLiteral("file:///opt/v/QT_Vexa-Surveillance_client.pdf")));
    // The program's name is cut from the path and the manual looked for beside it, so "/opt/my
    // v/vexa" leads to a file in "/opt/my v". The space in the directory has to survive the
    // conversion to a URL.
    QCOMPARE(Window_Main::manualUrl(QString(), false, "/opt/my v/vexa"),
             QUrl::fromLocalFile(QStringLiteral("/opt/my v/USER_MANUAL_EN.pdf")));
}

void TstMainMenu::contactPictureByLanguage()
{
    QCOMPARE(ContactUs::pictureName(1), QStringLiteral("contact_us"));
    // Every number tried other than 1 gives the same second picture, even 99, so the name is not
    // left empty for a high language number.
    for (uint language : {0u, 2u, 99u})
        QCOMPARE(ContactUs::pictureName(language), QStringLiteral("contact_us_fre"));
    // Set before the dialog is built, as nothing tells it of a language change later in this test.
    KVConfig::instance()->m_languageCurrent.setUInt(1);
    ContactUs english;
    QCOMPARE(english.size(), QSize(800, 600));
    QVERIFY(!english.label()->pixmap().isNull());
    QCOMPARE(english.label()->size(), QSize(780, 580));
}

QTEST_MAIN(TstMainMenu)
#include "tst_mainmenu.moc"
