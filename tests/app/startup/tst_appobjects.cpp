/*
 * Checks the objects that stand around the main window: the guard that lets one instance run, the
 * slider hints of the style, and the text on the splash picture. The guard is the application
 * object itself, so its local server and its main window pointer are shared by the tests. A second
 * start is played by connecting to that server and leaving again, after which a test looks at what
 * became of its window or dialog. The splash tests compare computed positions and then search the
 * drawn picture for colours.
 */
#include "AppNames.h"
#include "CSingleApp.h"
#include "KVConfig.h"
#include "KvProxyStyle.h"
#include "KvSplashScreen.h"

#include <QDialog>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TstAppObjects : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of their declaration, so the test without a main window
    // comes before those that set one.
    void firstInstanceListens();
    void connectionBeforeMainWindowChangesNothing();
    void instanceKeyIsScopedToUserAndSettings();
    void connectionBringsTheOpenDialogForward();
    void connectionBringsMainWindowToTheCentre();
    void connectionKeepsMaximisedAndFullScreen_data();
    void connectionKeepsMaximisedAndFullScreen();
    void staleSocketIsRemovedButNoOrdinaryFile();
    void proxyStyleJumpsWithEveryButton();
    void splashMessagePlacement_data();
    void splashMessagePlacement();
    void splashKeepsTheLastMessage();
    void splashLongMessageIsReadable();

private:
    // The cast holds because main() creates a CSingleApp as the application object.
    CSingleApp *app() { return static_cast<CSingleApp *>(qApp); }
    // Connects and leaves without sending a byte: the connection alone is the request to come
    // forward. A failed check returns from this helper only, while the calling test goes on.
    void knock()
    {
        QLocalSocket s;
        s.connectToServer(app()->serverName());
        QVERIFY(s.waitForConnected(2000));
        s.disconnectFromServer();
    }
};

void TstAppObjects::firstInstanceListens()
{
    QVERIFY(!app()->isRunning());
    // In the user's runtime folder, named after the program, the user and the settings folder.
    const QString name = app()->serverName();
    QCOMPARE(QFileInfo(name).absolutePath(),
             QFileInfo(CSingleApp::runtimeDirectory()).absoluteFilePath());
    QVERIFY(QFileInfo(name).fileName().startsWith(
        QFileInfo(QCoreApplication::applicationFilePath()).fileName()
        + QStringLiteral("-%1-").arg(::getuid())));
    QLocalSocket s;
    s.connectToServer(app()->serverName());
    QVERIFY(s.waitForConnected(2000));
}

void TstAppObjects::connectionBeforeMainWindowChangesNothing()
{
    // The window is placed off centre and minimised, so that being restored or moved would show.
    QWidget w;
    w.resize(200, 100);
    w.move(3, 4);
    w.showMinimized();
    // The spy must exist before the connection is made. The count is looked at first because the
    // signal may already have arrived, and wait() would then wait for another one.
    QSignalSpy accepted(app()->localServer(), &QLocalServer::newConnection);
    knock();
    QVERIFY(accepted.count() == 1 || accepted.wait(kTestWaitMs));
    // The guard's own slot ran before the spy's; the window was left as it was.
    QVERIFY(w.isMinimized());
    QCOMPARE(w.pos(), QPoint(3, 4));
}

// The key is a path in the runtime folder whose file name starts with the program and the user ID.
// The settings folder must change the key as well, while a trailing slash on it must not.
void TstAppObjects::instanceKeyIsScopedToUserAndSettings()
{
    const QString a = CSingleApp::instanceKey("/run/user/5", "vexa", "/home/a/.config/t/vexa", 5);
    QCOMPARE(QFileInfo(a).absolutePath(), QStringLiteral("/run/user/5"));
    QVERIFY(QFileInfo(a).fileName().startsWith(QStringLiteral("vexa-5-")));
    QCOMPARE(CSingleApp::instanceKey("/run/user/5", "vexa", "/home/a/.config/t/vexa/", 5), a);
    QVERIFY(CSingleApp::instanceKey("/run/user/5", "vexa", "/home/a/.config/u/vexa", 5) != a);
    QVERIFY(CSingleApp::instanceKey("/run/user/5", "vexa", "/home/a/.config/t/vexa", 6) != a);
    // The organisation of the settings folder comes from the installation's "default.ini".
    QTemporaryDir prog;
    QFile ini(prog.filePath("default.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[function-customize]\ncompany_name=Brenlow\n");
    ini.close();
    QVERIFY(CSingleApp::settingsFolderFor(prog.path(), "vexa").endsWith("/Brenlow/vexa"));
    // With no "default.ini" to read, the built-in organisation name is used.
    QVERIFY(CSingleApp::settingsFolderFor(prog.filePath("none"), "vexa")
                .endsWith("/tarvelon/vexa"));
}

void TstAppObjects::connectionBringsTheOpenDialogForward()
{
    // Before the main window, the login dialog is what a second start must see come forward.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Log In"));
    dialog.resize(200, 100);
    dialog.showMinimized();
    // A minimised dialog still counts as visible in Qt, so the guard can find it.
    QVERIFY(CSingleApp::visibleDialog() == &dialog);
    knock();
    QTRY_VERIFY(!dialog.isMinimized());
    QVERIFY(dialog.isVisible());
}

// The centre is taken from the whole screen, not from the area left by panels. On a screen of 1920
// x 1080 at the origin, a window of 200 x 100 lands at (860, 490).
void TstAppObjects::connectionBringsMainWindowToTheCentre()
{
    QWidget w;
    w.resize(200, 100);
    w.move(3, 4);
    w.showMinimized();
    app()->setMainWindow(&w);
    knock();
    QTRY_VERIFY(!w.isMinimized());
    const QRect desk = w.screen()->geometry();
    QCOMPARE(w.pos(), QPoint(desk.x() + (desk.width() - 200) / 2,
                             desk.y() + (desk.height() - 100) / 2));
    QVERIFY(w.isVisible());
    // The window is on the stack, so the guard must drop its pointer before the window is
    // destroyed.
    app()->setMainWindow(nullptr);
}

void TstAppObjects::connectionKeepsMaximisedAndFullScreen_data()
{
    QTest::addColumn<Qt::WindowStates>("before");
    QTest::addColumn<Qt::WindowStates>("after");
    QTest::newRow("maximised") << Qt::WindowStates(Qt::WindowMaximized)
                               << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("full screen") << Qt::WindowStates(Qt::WindowFullScreen)
                                 << Qt::WindowStates(Qt::WindowFullScreen);
    // Window states are flags that can be combined: only the minimised bit may disappear, and the
    // other must survive.
    QTest::newRow("minimised from maximised")
        << Qt::WindowStates(Qt::WindowMinimized | Qt::WindowMaximized)
        << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("minimised from full screen")
        << Qt::WindowStates(Qt::WindowMinimized | Qt::WindowFullScreen)
        << Qt::WindowStates(Qt::WindowFullScreen);
}

// A second start brings the running window forward as the operator left it: only minimising
// is undone.
void TstAppObjects::connectionKeepsMaximisedAndFullScreen()
{
    QFETCH(Qt::WindowStates, before);
    QFETCH(Qt::WindowStates, after);
    QWidget w;
    w.resize(200, 100);
    w.setWindowState(before);
    w.show();
    // A minimised window may never be exposed, so a failed wait is accepted for those rows.
    QVERIFY(QTest::qWaitForWindowExposed(&w) || (before & Qt::WindowMinimized));
    app()->setMainWindow(&w);
    // The guard's own slot was connected first: once the spy has seen the connection, the
    // window has been brought forward.
    QSignalSpy served(app()->localServer(), &QLocalServer::newConnection);
    knock();
    QVERIFY(served.count() > 0 || served.wait(kTestWaitMs));
    QVERIFY(!w.isMinimized());
    // Whether the window gets the focus depends on the window system, so the active flag is masked
    // out before comparing.
    QCOMPARE(w.windowState() & ~Qt::WindowActive, after);
    QVERIFY(w.isVisible());
    app()->setMainWindow(nullptr);
}

// Three cases: an ordinary file is refused and kept, a socket entry is removed, and a missing path
// returns false.
void TstAppObjects::staleSocketIsRemovedButNoOrdinaryFile()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile f(plain);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(!CSingleApp::removeStaleSocket(plain));
    QVERIFY(QFileInfo::exists(plain));

    // A socket entry left behind: listen, then take the entry over without closing the server.
    const QString sock = dir.filePath(QStringLiteral("sock"));
    QLocalServer server;
    QVERIFY(server.listen(sock));
    // The server still has its socket open, but the entry in the folder can be unlinked all the
    // same, which leaves the path free.
    QVERIFY(CSingleApp::removeStaleSocket(sock));
    QVERIFY(!QFileInfo::exists(sock));
    QVERIFY(!CSingleApp::removeStaleSocket(dir.filePath(QStringLiteral("none"))));
}

// The style changes one hint, so that a click with any of the three buttons jumps to that place;
// the page-step hint must still be the base style's answer.
void TstAppObjects::proxyStyleJumpsWithEveryButton()
{
    KvProxyStyle style;
    QCOMPARE(style.styleHint(QStyle::SH_Slider_AbsoluteSetButtons),
             int(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton));
    QSlider slider;
    QCOMPARE(style.styleHint(QStyle::SH_Slider_PageSetButtons, nullptr, &slider),
             style.baseStyle()->styleHint(QStyle::SH_Slider_PageSetButtons, nullptr, &slider));
}

// The two editions differ in height and colour, while the left edge is 170 in both.
void TstAppObjects::splashMessagePlacement_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("light");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QColor>("color");
    QTest::newRow("usual") << QSize(501, 301) << false << QPoint(170, 225)
                           << QColor(125, 0, 0, 255);
    QTest::newRow("light edition") << QSize(501, 301) << true << QPoint(170, 291)
                                   << QColor(255, 255, 255, 255);
}

void TstAppObjects::splashMessagePlacement()
{
    QFETCH(QSize, size);
    QFETCH(bool, light);
    QFETCH(QPoint, pos);
    QFETCH(QColor, color);
    QCOMPARE(KvSplashScreen::messagePosition(size, light), pos);
    QCOMPARE(KvSplashScreen::messageColor(light), color);
}

void TstAppObjects::splashKeepsTheLastMessage()
{
    QTemporaryDir home;
    // The home folder is redirected before the splash is built, so that the test does not depend
    // on the user's own files.
    homeDirOverride() = home.path();
    KvSplashScreen splash;
    QPixmap pix(300, 200);
    pix.fill(Qt::black);
    splash.setPixmap(pix);
    QCOMPARE(splash.lastMessage(), QString());
    splash.showMessage(QStringLiteral("loading"), Qt::AlignLeft, Qt::green);
    QCOMPARE(splash.lastMessage(), QStringLiteral("loading"));
    // The drawn text uses the splash's own colour, not the one passed above.
    const QImage img = splash.grab().toImage();
    // Dark red is the splash's own (125, 0, 0). The limit of 60 also takes in glyph edges blended
    // about half with the black ground; the green passed to showMessage() would count as the other
    // colour.
    bool darkRed = false;
    bool green = false;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            darkRed |= c.red() > 60 && c.green() < 20 && c.blue() < 20;
            green |= c.green() > 60 && c.red() < 20;
        }
    }
    QVERIFY(darkRed);
    QVERIFY(!green);
}

// The area is a rectangle, whereas messagePosition() gives the baseline: 225 less the 14 passed as
// the third argument makes the top edge 211.
void TstAppObjects::splashLongMessageIsReadable()
{
    // A short message keeps the edition's place.
    QCOMPARE(KvSplashScreen::messageArea(QSize(501, 301), QSize(100, 18), 14, false).topLeft(),
             QPoint(170, 211));
    // The wait for the database, on the start picture's size: none of it is clipped.
    const QSize splashSize(480, 280);
    const QRect inside(QPoint(0, 0), splashSize);
    // Starting at x 170, a text 464 wide would reach 634 on a picture of 480, so the area has to
    // move left to fit.
    for (bool light : {false, true}) {
        const QRect area = KvSplashScreen::messageArea(splashSize, QSize(464, 36), 14, light);
        QVERIFY2(inside.contains(area), qPrintable(QStringLiteral("%1 %2 %3 %4").arg(area.x())
                                                       .arg(area.y()).arg(area.width())
                                                       .arg(area.height())));
    }

    QTemporaryDir home;
    homeDirOverride() = home.path();
    KvSplashScreen splash;
    QPixmap pix(splashSize);
    // This grey has a lightness of 60, far below the limit of 200 used below, so pale pixels can
    // only come from what the splash draws.
    pix.fill(QColor(60, 60, 60));
    splash.setPixmap(pix);
    splash.showMessage(QStringLiteral("Waiting for the database, which another program holds "
                                      "(12 s)... /home/operator/.config/tarvelon/vexa/vexa.db"));
    // Dark red on dark grey cannot be read: the text stands on a pale ground.
    const QImage img = splash.grab().toImage();
    int pale = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            pale += img.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    }
    // The count asks for a filled ground; a few light pixels at the edges of letters are not
    // enough.
    QVERIFY(pale > 1000);
}

// Written out instead of QTEST_MAIN, because the application object has to be a CSingleApp. If
// another instance already holds the key, it ends with 1 and no test runs.
int main(int argc, char **argv)
{
    CSingleApp app(argc, argv);
    if (app.isRunning())
        return 1;
    TstAppObjects t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_appobjects.moc"
