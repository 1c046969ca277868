// The E-map's live video as the running client opens it (a hot spot's double click, a channel
// command): above the main window made full screen by its maximise button.
#include "../../support/PopupChecks.h"
#include "DevicesTestEnv.h"
#include "HashLanguage.h"

#include "Dialog_Base.h"
#include "EmapSetup.h"
#include "KVActionHooks.h"
#include "KVGroupChannel.h"
#include "KVPreviewVideoForEmap.h"
#include "Widget_TitleBar.h"
#include "Window_Main.h"

#include <QToolButton>

// Goes through the action hook that EmapSetup installs instead of building the dialog itself, so
// the wiring is tested together with the stacking.
class TstPopupWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        HashLanguage::load();
    }

    void mapVideoOpensAboveTheFullScreenWindow()
    {
        DevicesTestEnv env;
        EmapSetup::install();
        Window_Main window;
        window.setAskBeforeClose(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A real click on the button takes the window through the same path as the operator's.
        QTest::mouseClick(window.titleBar()->maxButton(), Qt::LeftButton);
        QTRY_VERIFY(window.isFullScreen());
        window.activateWindow();
        // The window must be active before the video opens, so that the popup has to come above a
        // window in front.
        QTRY_COMPARE(QApplication::activeWindow(), &window);

        KVGroupChannel channel(QStringLiteral("Door"), 1, nullptr);
        QVERIFY(KVActionHooks::available(KVActionHooks::Channel::OpenMapVideo));
        KVActionHooks::run(KVActionHooks::Channel::OpenMapVideo, &channel);
        Dialog_Base *video = nullptr;
        // The hook hands back no dialog, so it is found among the top-level widgets by its
        // content; the pointer stays null if none opened.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *frame = qobject_cast<Dialog_Base *>(w);
            if (frame && frame->isVisible()
                && qobject_cast<KVPreviewVideoForEmap *>(frame->contentWidget()))
                video = frame;
        }
        verifyPopupOnTop(video, &window);
        // Deleted while the channel and the window, both on the stack, still exist.
        delete video;
    }
};

QTEST_MAIN(TstPopupWiring)
#include "tst_popupwiring.moc"
