// Enter never resets, clears or deletes: over every dialog the main menu, the device page and the
// alarm configuration bring up, and every remote configuration page of every model of the
// simulated fleet, no button named Default, Delete, Clear or Reset is its dialog's default or
// becomes one by taking the focus. Button texts are the English ones.
#include "ConfigDialogWalk.h"
#include "ConfigTestEnv.h"
#include "DevicesTestEnv.h"

#include "AccountRegistration.h"
#include "DevicePages.h"
#include "KVPageRegistry.h"
#include "Model_ServiceLocator.h"
#include "PageRegistrations.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteConfigSetup.h"
#include "RemoteSetWidget.h"
#include "UserWalk.h"
#include "Widget_DeviceManagement.h"
#include "Window_Main.h"
#include "KvTableView.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Two walks share one check: resettingButtonsTakingEnter lists the offending buttons of a window,
// and each test passes only if its collected list stays empty. The first walk drives a main window
// through page buttons and menu entries, catching dialogs through a runner and a closing hook. The
// second opens the remote configuration pages, one model per data row. Both hand pointers or
// callbacks to their locals to longer-lived places, so they have to take them back before
// returning.
const char kEnterKeyLanguageFile[] = VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml";

// The buttons of the window that would answer Enter though they reset, clear or delete.
QStringList resettingButtonsTakingEnter(const QWidget *window)
{
    // The anchors demand the whole caption: "Clear All" matches, as case is ignored, while "Clear
    // list" does not.
    static const QRegularExpression resetting(
        QStringLiteral("^(default|default privilege|delete|delete all|clear|clear all|reset|"
                       "restore defaults)$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QPushButton *b : window->findChildren<QPushButton *>()) {
        // "&Delete" has to become "Delete" first, or the mnemonic mark would defeat the anchored
        // pattern.
        const QString text = b->text().remove(QLatin1Char('&')).trimmed();
        // Qt turns autoDefault on for push buttons inside a QDialog, and such a button becomes the
        // default on gaining focus; isDefault() catches one made default outright.
        if (resetting.match(text).hasMatch() && (b->autoDefault() || b->isDefault()))
            found << window->windowTitle() + QStringLiteral(": ") + text + QStringLiteral(" (")
                         + b->objectName() + QLatin1Char(')');
    }
    return found;
}

} // namespace

class TstEnterKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        loadLanguage(QString::fromUtf8(kEnterKeyLanguageFile));
        // The pattern knows only English captions, so without the language file the walks would
        // match nothing and pass.
        QCOMPARE(getText(871), QStringLiteral("Default"));
    }

    // Runs even when a QVERIFY left the test early; the hook refers to that test's locals and must
    // not outlive them.
    void cleanup() { UserWalk::beforeClosing() = nullptr; }

    void everyMenuAndPageDialog()
    {
        DevicesTestEnv env;
        QStringList found;
        int windows = 0;
        const auto check = [&](QWidget *window) {
            ++windows;
            found << resettingButtonsTakingEnter(window);
        };
        // Dialogs run through the client's runners, and those that run their own loop.
        const auto showCheckDecline = [&](Dialog_Base &dialog) {
            // The dialog is inspected after it was shown and declined; the caller still owns it,
            // and gets the result unchanged.
            const int result = UserWalk::showAndDecline(dialog);
            check(&dialog);
            return result;
        };
        DevicePages::install(showCheckDecline);
        registerAccountPages();
        registerPages();
        Window_Main::setDialogRunner(showCheckDecline);
        env.addSim(KVSimDevice::Nvr32, QStringLiteral("Walk NVR"), QStringLiteral("10.0.0.9"));
        QVERIFY(env.registerDevice(QStringLiteral("Walk NVR"), QStringLiteral("10.0.0.9")));
        UserWalk::beforeClosing() = check;
        {
            Window_Main window;
            window.setAskBeforeClose(false);
            window.show();
            UserWalk::ModalCloser closer;
            for (int kind : {int(KVPageKind::Device), int(KVPageKind::AlarmConfig)}) {
                QWidget *page = window.openPage(kind);
                QVERIFY(page);
                if (auto *devices = qobject_cast<Widget_DeviceManagement *>(page))
                    devices->table()->selectRow(0);
                QVERIFY(UserWalk::pressEveryButton(page, &window) > 0);
            }
            QVERIFY(UserWalk::triggerEveryMenuEntry(window) >= 15);
            window.close();
        }
        // The runner captures locals by reference, so it is replaced once the window is gone and
        // before they are.
        Window_Main::setDialogRunner({});
        DevicePages::install();
        // An empty list proves nothing if hardly a dialog came up, hence the lower bound.
        QVERIFY2(windows >= 10, qPrintable(QString::number(windows)));
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void everyConfigurationPage_data() { ConfigDialogWalk::addModelRows(); }

    void everyConfigurationPage()
    {
        QFETCH(int, model);
        DevicesTestEnv env;
        DevicesTestEnv::setEdition(QStringLiteral("tarvelon"));
        RemoteConfigPages pages;
        // The locator is given the address of a local, which is why it is set back to null at the
        // end.
        Model_ServiceLocator::setRemoteConfigPages(&pages);
        RemoteConfigSetup::registerPages(&pages);
        std::unique_ptr<KVDevice> device = ConfigDialogWalk::loginModel(env.fleet, model);
        QVERIFY(device);
        QStringList found;
        {
            RemoteConfigDialogBase dialog(device.get());
            dialog.show();
            RemoteSetWidget *frame = dialog.frame();
            // The whole dialog is searched on each call, so one button can be found repeatedly;
            // duplicates are dropped before the report.
            QVERIFY(ConfigDialogWalk::openEveryPage(frame, [&](int) {
                        found << resettingButtonsTakingEnter(&dialog);
                    }) > 0);
            dialog.doCloseDialog();
        }
        ConfigTestEnv::closeToasts();
        // The dialog was built on this raw pointer, so the device goes only after the dialog's
        // scope has ended.
        device.reset();
        Model_ServiceLocator::setRemoteConfigPages(nullptr);
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstEnterKey)
#include "tst_enterkey.moc"
