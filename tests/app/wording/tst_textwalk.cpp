// Every text the client shows has English words: with the English file loaded, this opens every
// tab of the main window, every dialog its main menu reaches, the dialogs behind the buttons of
// the device page and the alarm configuration, every remote configuration page of every model of
// the simulated fleet, and the questions of the Users page's save guard. The shared test main
// fails the test on the first text that comes back without words; the walk itself checks that
// it reached what it should.
#include "ConfigDialogWalk.h"
#include "ConfigTestEnv.h"
#include "DevicesTestEnv.h"

#include "AccountRegistration.h"
#include "Dialog_Base.h"
#include "DevicePages.h"
#include "GeneralRules.h"
#include "KvTableView.h"
#include "KVPageRegistry.h"
#include "Model_ServiceLocator.h"
#include "PageQuestion.h"
#include "PageRegistrations.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteConfigSetup.h"
#include "RemoteSetWidget.h"
#include "UserWalk.h"
#include "UsersPage.h"
#include "Widget_DeviceManagement.h"
#include "Window_Main.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

const char kEnglishFile[] = VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml";

using UserWalk::ModalCloser;
using UserWalk::pressEveryButton;
using UserWalk::showAndDecline;

} // namespace

class TstTextWalk : public QObject
{
    Q_OBJECT

    // The Users page's save guard with passwords a new user might type (too short, only
    // punctuation, a confirmation that differs): every refusal asks its question in words.
    static bool usersGuardAsksInWords(RemoteConfigDialogBase &dialog)
    {
        RemoteSetWidget *frame = dialog.frame();
        frame->pageButton(UsersPage::CatalogueIndex)->click();
        auto *users = dialog.findChild<UsersPage *>();
        if (!users || !QTest::qWaitFor([users] { return users->isEnabled(); }, kTestWaitMs))
            return false;
        QStringList questions;
        PageQuestion::setHandler([&questions](int titleId, const QString &message) {
            questions << getText(titleId) + QLatin1Char(':') + message;
            return -1;
        });
        ModalCloser closer;
        const QList<QPair<QString, QString>> typed = {
            {QStringLiteral("abcde"), QStringLiteral("abcde")},
            {QStringLiteral("!!!!!!"), QStringLiteral("!!!!!!")},
            {QStringLiteral("!!!!!!!!"), QStringLiteral("!!!!!!!!")},
            {QStringLiteral("abcdef"), QStringLiteral("abcdeg")},
            {QStringLiteral("abcdefgh"), QStringLiteral("abcdefgi")}};
        for (const auto &[password, confirmation] : typed) {
            users->passwordSwitch()->setCurrentIndex(1);
            users->newPasswordField()->setText(password);
            users->confirmationField()->setText(confirmation);
            frame->saveButton()->setEnabled(true);
            frame->saveButton()->click();
        }
        PageQuestion::setHandler(nullptr);
        for (const QString &question : std::as_const(questions)) {
            if (question.startsWith(QLatin1Char(':')) || question.endsWith(QLatin1Char(':')))
                return false;
        }
        return questions.size() >= 3;
    }

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        loadLanguage(QString::fromUtf8(kEnglishFile));
        QVERIFY(!getText(1313).isEmpty());
    }

    void everyTabAndMenuDialog()
    {
        DevicesTestEnv env;
        DevicePages::install(&showAndDecline);
        registerAccountPages();
        registerPages();
        Window_Main::setDialogRunner(&showAndDecline);
        // A device for the device page's buttons to act on.
        env.addSim(KVSimDevice::Nvr32, QStringLiteral("Walk NVR"), QStringLiteral("10.0.0.9"));
        QVERIFY(env.registerDevice(QStringLiteral("Walk NVR"), QStringLiteral("10.0.0.9")));
        {
            Window_Main window;
            window.setAskBeforeClose(false);
            window.show();
            int opened = 0;
            int known = 0;
            QMap<int, QPointer<QWidget>> pages;
            for (int kind = 0; kind <= KVPageKind::AlarmConfig; ++kind) {
                if (kind == KVPageKind::ControlPanel || KVPageRegistry::findByViewType(kind))
                    ++known;
                if (QWidget *page = window.openPage(kind)) {
                    pages.insert(kind, page);
                    ++opened;
                }
                QCoreApplication::processEvents();
            }
            QCOMPARE(opened, known);
            QVERIFY(opened >= 10);

            ModalCloser closer;
            // The dialogs of the device page (with its device selected) and of the alarm
            // configuration, as a user reaches them from their buttons.
            auto *devicePage =
                qobject_cast<Widget_DeviceManagement *>(pages.value(KVPageKind::Device).data());
            QVERIFY(devicePage);
            window.openPage(KVPageKind::Device);
            devicePage->table()->selectRow(0);
            QVERIFY(pressEveryButton(devicePage, &window) >= 4);
            QWidget *alarmPage = pages.value(KVPageKind::AlarmConfig);
            QVERIFY(alarmPage);
            window.openPage(KVPageKind::AlarmConfig);
            QVERIFY(pressEveryButton(alarmPage, &window) > 0);

            QVERIFY(UserWalk::triggerEveryMenuEntry(window) >= 15);
            QVERIFY(closer.closed() > 0);
            window.close();
        }
        Window_Main::setDialogRunner({});
    }

    // The device's menu language, shown on the general page, names one of 29 languages; the
    // fleet's devices report only a few of them.
    void everyDeviceMenuLanguage()
    {
        for (int value = 0; value <= 28; ++value)
            QVERIFY2(!getText(GeneralRules::regionTextId(value)).isEmpty(),
                     qPrintable(QString::number(value)));
    }

    void everyConfigurationPage_data() { ConfigDialogWalk::addModelRows(); }

    void everyConfigurationPage()
    {
        QFETCH(int, model);
        DevicesTestEnv env;
        DevicesTestEnv::setEdition(QStringLiteral("tarvelon"));
        RemoteConfigPages pages;
        Model_ServiceLocator::setRemoteConfigPages(&pages);
        RemoteConfigSetup::registerPages(&pages);
        std::unique_ptr<KVDevice> device = ConfigDialogWalk::loginModel(env.fleet, model);
        QVERIFY(device);
        {
            RemoteConfigDialogBase dialog(device.get());
            dialog.show();
            RemoteSetWidget *frame = dialog.frame();
            // The query's answer fills lists and status lines with more texts.
            QVERIFY(ConfigDialogWalk::openEveryPage(frame, {}) > 0);
            if (frame->isButtonListed(UsersPage::CatalogueIndex))
                QVERIFY(usersGuardAsksInWords(dialog));
            dialog.doCloseDialog();
        }
        ConfigTestEnv::closeToasts();
        device.reset();
        Model_ServiceLocator::setRemoteConfigPages(nullptr);
    }
};

QTEST_MAIN(TstTextWalk)
#include "tst_textwalk.moc"
