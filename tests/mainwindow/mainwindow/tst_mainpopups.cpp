// The main window's own pop-ups over the window made full screen by its maximise button.
#include "../../support/PopupChecks.h"

#include "AppNames.h"
#include "Dialog_Base.h"
#include "KVMainMenu.h"
#include "UserSettings.h"
#include "Widget_Menu_OpenVideo.h"
#include "Widget_TitleBar.h"
#include "Window_Main.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// One window is taken through the whole sequence: shown, made full screen by a real click on its
// title bar button, then asked for the record player twice, by the menu entry and by the static
// call.
class TstMainPopups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here ends the run before the test function, so no window is built without a
        // home directory of its own.
        QVERIFY(m_home.isValid());
        homeDirOverride() = m_home.path();
        appName() = QStringLiteral("vexa");
        companyName() = QStringLiteral("testco");
        statusConfigName() = QStringLiteral("vexa/statusConfig");
        setUserSettingsRoot(m_home.filePath(QStringLiteral("config")));
    }

    void recordPlayerOpensAboveTheFullScreenWindow()
    {
        Window_Main window;
        window.setAskBeforeClose(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QToolButton *max = window.titleBar()->maxButton();
        QVERIFY(max->isVisible());
        QTest::mouseClick(max, Qt::LeftButton);
        // The window system changes the state some time after the click, so the test polls instead
        // of checking once.
        QTRY_VERIFY(window.isFullScreen());
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);

        window.mainMenu()->action(KVMainMenu::OpenVideo)->trigger();
        verifyPopupOnTop(g_recordPlayerDialog, &window);
        // Hidden again so that the second check can pass only if the next call shows the dialog
        // anew.
        g_recordPlayerDialog->hide();
        // Opened again while the main window is active, it comes up above it again.
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        Window_Main::openVideoFile(QString(), 0);
        verifyPopupOnTop(g_recordPlayerDialog, &window);
        g_recordPlayerDialog->hide();
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TstMainPopups)
#include "tst_mainpopups.moc"
