/*
 * Clicks through the wizard dialog and checks, page by page, the button visibility, the step
 * images and the info texts, then what an import leaves in the database. The dialog tests create a
 * DevicesTestEnv first and reach the widgets through the wizard's accessors. Expected texts mostly
 * come from getText by id, so a check compares two lookups instead of fixed words. Two further
 * tests cover the edition that opens the wizard as a modeless window and the hook that opens it
 * after a login.
 */
#include "DevicesTestEnv.h"

#include "DevicePages.h"
#include "GroupView.h"
#include "KVGroupsModel.h"
#include "LanguageTable.h"
#include "Widget_Device_Items.h"
#include "Widget_Wizard.h"
#include "Widget_Wizard_1234.h"
#include "Widget_Wizard_First.h"
#include "Widget_Wizard_ImportGroup.h"
#include "Widget_Wizard_Info.h"
#include "Widget_Wizard_Step.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void programNameFromTheFilePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "/opt/vexa/vexa" << "vexa";
        QTest::newRow("exe") << "C:/Program Files/Vexa/Vexa.exe" << "Vexa";
        // Only the lower-case ending is removed.
        QTest::newRow("capitals") << "C:/Vexa/Vexa.EXE" << "Vexa.EXE";
    }
    void programNameFromTheFilePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(Widget_Wizard_First::programName(path), name);
    }

    void walksThroughItsSteps()
    {
        // Declared before the wizard, so it is destroyed after it and the widgets still have their
        // environment while they are torn down.
        DevicesTestEnv env;
        Widget_Wizard wizard;
        // isVisible() is true only when the ancestors are shown too. Without this call the checks
        // for visible buttons would fail.
        wizard.show();
        // The wizard is expected to name the running program, here the test binary, so the
        // expected name is worked out from the same path.
        const QString program =
            Widget_Wizard_First::programName(QCoreApplication::applicationFilePath());
        QVERIFY(wizard.welcomePage()->titleLabel()->text().contains(
            QString(getText(1197)).replace("%1", program)));
        QCOMPARE(wizard.mainContent()->currentIndex(), 0);
        QVERIFY(!wizard.previousButton()->isVisible());
        QVERIFY(wizard.nextButton()->isVisible());
        QCOMPARE(wizard.cancelButton()->text(), getText(1496));

        Widget_Wizard_1234 *steps = wizard.stepsPage();
        wizard.nextButton()->click();
        QCOMPARE(wizard.mainContent()->currentIndex(), 1);
        // A "-w" image marks a step already reached and "-b" one still ahead. On step 0 only "1"
        // is "-w"; on step 1 the arrow and "2" change as well.
        QCOMPARE(steps->stepIndicator()->shownImages(),
                 QStringList({"1-w", "arrow-b", "2-b"}));
        QCOMPARE(steps->infoPanel()->iconName(), QString("importgroup"));
        QCOMPARE(steps->infoPanel()->title(), getText(1216));
        QCOMPARE(steps->infoPanel()->info(), getText(1218) + getText(1219));
        // The first step offers no way back to the welcome page, although that page came before
        // it.
        QVERIFY(!wizard.previousButton()->isVisible());
        QCOMPARE(steps->currentStep(), 0);

        wizard.nextButton()->click();
        QCOMPARE(steps->stepIndicator()->shownImages(),
                 QStringList({"1-w", "arrow-w", "2-w"}));
        QCOMPARE(steps->infoPanel()->iconName(), QString("device"));
        QCOMPARE(steps->infoPanel()->title(), getText(1217));
        QCOMPARE(steps->infoPanel()->info(), getText(1220));
        QCOMPARE(steps->currentStep(), 1);
        QVERIFY(wizard.previousButton()->isVisible());
        QVERIFY(!wizard.nextButton()->isVisible());
        // On the last step the cancel button takes another text, 1196 instead of 1496, as there is
        // no next button left.
        QCOMPARE(wizard.cancelButton()->text(), getText(1196));

        wizard.previousButton()->click();
        QCOMPARE(steps->currentStep(), 0);
        QCOMPARE(steps->stepIndicator()->shownImages(),
                 QStringList({"1-w", "arrow-b", "2-b"}));

        // The spy must be connected before the click. The size check also catches a second
        // emission, which would report the result twice.
        QSignalSpy done(&wizard, &Widget_DialogBase::doneRequest);
        wizard.cancelButton()->click();
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().at(0).toInt(), -1);
    }

    void whatWasDoneStaysAfterCancel()
    {
        DevicesTestEnv env;
        env.registerDevice("First", "10.6.0.1");
        env.registerDevice("Second", "10.6.0.2");
        // The handler has to be registered before open(), because the checks after open() expect
        // its clicks to have been made. A QVERIFY that fails in here leaves only the lambda, not
        // the test.
        onNextDialog([](Dialog_Base *frame) {
            auto *wizard = contentOf<Widget_Wizard>(frame);
            QVERIFY(wizard);
            wizard->nextButton()->click();
            Widget_Wizard_ImportGroup *page = wizard->stepsPage()->importPage();
            QCOMPARE(page->deviceItems()->items().size(), 2);
            KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
            // The test adds no group itself, so row 0 has to exist already. It is made current
            // before the import click.
            page->groupView()->selectionModel()->setCurrentIndex(
                groups->index(0, 0), QItemSelectionModel::ClearAndSelect);
            page->importAllButton()->click();
            wizard->nextButton()->click();
            wizard->cancelButton()->click();
        });
        QVERIFY(!Widget_Wizard::open());
        QCOMPARE(env.devices()->devices().size(), 2);
        QCOMPARE(env.lastToast(), getText(1211));
        // Read after the cancel: the two imported devices are still stored, and 8 channel rows
        // means 4 for each of them.
        QCOMPARE(env.scalar("SELECT COUNT(*) FROM TGroupDevice").toInt(), 2);
        QCOMPARE(env.scalar("SELECT COUNT(*) FROM TGroupChannel").toInt(), 8);
    }

    void stellwickOpensAModelessToolWindow()
    {
        DevicesTestEnv env;
        DevicesTestEnv::setEdition("Stellwick");
        // QPointer turns null when the frame is deleted, which the last check waits for. A raw
        // pointer would dangle there.
        QPointer<QWidget> frame = Widget_Wizard::open();
        QVERIFY(frame);
        QVERIFY(frame->isVisible());
        QVERIFY(!frame->isModal());
        // The mask strips the hint bits. Without it the frameless hint would make the comparison
        // with Qt::Tool fail.
        QCOMPARE(frame->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(frame->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!(frame->windowFlags() & Qt::X11BypassWindowManagerHint));
        auto *wizard = frame->findChild<Widget_Wizard *>();
        QVERIFY(wizard);
        QVERIFY(wizard->welcomePage()->titleLabel()->text().contains("Vexa"));
        wizard->nextButton()->click();
        QVERIFY(wizard->stepsPage()->infoPanel()->title().endsWith(" Device"));
        QVERIFY(wizard->stepsPage()->infoPanel()->info().contains("<b>Import All</b>"));
        wizard->cancelButton()->click();
        QTRY_VERIFY(!frame);
    }

    void theFirstSuperUserLoginOpensItOnce()
    {
        DevicesTestEnv env;
        int opened = 0;
        // A counter stands in for the opener, so calls can be counted without a window appearing.
        KVActionHooks::install(KVActionHooks::Window::OpenWizard,
                               [&opened](QWidget *) { ++opened; });
        QObject context;
        QVERIFY(!DevicePages::openWizardOnFirstLogin(false, &context));
        QVERIFY(DevicePages::openWizardOnFirstLogin(true, &context));
        QCOMPARE(opened, 0);
        // The opening is deferred: the counter was still 0 right after the call returned true, and
        // it rises once the event loop runs.
        QTRY_COMPARE(opened, 1);
        // The registration installs the real opener.
        DevicePages::install();
        QVERIFY(KVActionHooks::available(KVActionHooks::Window::OpenWizard));
    }
};

DEVICES_TEST_MAIN(TestWizard)
#include "tst_wizard.moc"
