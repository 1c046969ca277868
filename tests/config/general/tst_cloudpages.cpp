/*
 * Runs the cloud storage and cloud e-mail pages inside the remote configuration dialog against
 * simulated devices, and checks both what the operator sees and what is sent. A case scripts the
 * fleet's answers first, then opens its page through the shared fixture, works the controls, and
 * reads the journal of calls and the block last set. Opened addresses and confirmation prompts are
 * diverted into members of the test object, so no browser starts and no prompt waits for an
 * answer. init() empties these records before each case, and cleanup() drops the dialog after it.
 */
#include "CloudEmailPage.h"
#include "CloudStoragePage.h"
#include "CloudStorage_And_EmailPage.h"
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "Confirm_Widget.h"
#include "EmailPage.h"
#include "Email_And_EmailSchedulePage.h"
#include "RecScheduleBox.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

const QString kCloud5 = QStringLiteral("Cloud DVR 5");
const QString kCloud40 = QStringLiteral("Cloud DVR 40");

// Builds a fleet device with a cloud kind and a channel count of its own. The parameter records
// are reset last, when both values already hold.
KVSimDevice cloudDevice(const QString &name, quint16 port, int channels)
{
    KVSimDevice d = fleetDevice(KVSimDevice::Dvr4, name, port);
    // The kind sits above bit 0: 3 << 1 stores 6, and channelCheck() reads 3 back through
    // cloudKind(). The assignment replaces the whole byte, bit 0 included.
    reinterpret_cast<quint8 *>(&d.info)[230] = 3 << 1; // cloud kind 3
    d.setChannelCount(channels);
    d.resetParameters();
    return d;
}

// Makes the 132-byte answer of an activation test: the code in byte 1, the text from byte 4, zeros
// elsewhere. The text may have up to 128 bytes; with a longer one replace() would make the block
// grow.
QByteArray activation(qint8 code, const QByteArray &text)
{
    QByteArray block(132, '\0');
    block[1] = char(code);
    block.replace(4, text.size(), text);
    return block;
}

} // namespace

// The cloud container with its storage and e-mail pages over the simulated fleet.
class tst_CloudPages : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls this by its name through the meta-object, so it has to stay a slot
    // taking one QUrl. It records the address and opens nothing.
    void openUrl(const QUrl &url) { m_opened << url.toString(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void channelCheck();
    void highChannelsAt464();
    void activationOpensWebAddressOnly_data();
    void activationOpensWebAddressOnly();
    void upgradeSteps();
    void refusedUpgradeFreesPage();
    void mailTestStaysWithItsPage();
    void emailSavedAfterVisit();
    void refusedEmailPortSendsNothing();
    void confirmKeys();

private:
    CloudStorage_And_EmailPage *openPage(const QString &device);

    ConfigPageFixture::Fixture m_fixture;
    QStringList m_opened;
    QStringList m_confirmations;
    // The answer given to the next confirmation prompt. The handler reads it at the moment of the
    // prompt, so a case can change it between two clicks.
    bool m_confirm = true;
};

void tst_CloudPages::initTestCase()
{
    // The file scheme is diverted as well as https: a local address that got through would then
    // turn up in m_opened and fail the case, instead of opening a document on the machine running
    // the test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    Confirm_Widget::setHandler([this](const QString &message) {
        m_confirmations << message;
        return m_confirm;
    });
    // Five channels fit into one 32-bit mask word, forty need a second one. Those are the two
    // layouts the channel cases compare.
    QVERIFY(m_fixture.start({cloudDevice(kCloud5, 7451, 5), cloudDevice(kCloud40, 7452, 40)}));
}

void tst_CloudPages::cleanupTestCase()
{
    // The handler captured this object, and the URL handlers point to it, so all three are taken
    // away while it still exists.
    Confirm_Widget::setHandler(nullptr);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    m_fixture.stop();
}

void tst_CloudPages::init()
{
    m_fixture.reset();
    m_opened.clear();
    m_confirmations.clear();
    m_confirm = true;
}

void tst_CloudPages::cleanup()
{
    m_fixture.dialog.reset();
    closeToasts();
}

CloudStorage_And_EmailPage *tst_CloudPages::openPage(const QString &device)
{
    // QVERIFY cannot be used in a function that returns a value, so each case checks the pointer
    // itself before using it.
    return m_fixture.openListedPage<CloudStorage_And_EmailPage>(device);
}

// With channels ticked, a save is refused until entry 1 of the option combo is picked; the same
// save then goes through.
void tst_CloudPages::channelCheck()
{
    auto *container = openPage(kCloud5);
    QVERIFY(container);
    CloudStoragePage *page = container->storagePage();
    QCOMPARE(page->cloudKind(), 3);
    // 0x1F sets bits 0 to 4, one for each of the five channels.
    page->channelStrip()->setCheckedMask32(0x1F);
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    QCOMPARE(container->setParam(), 1);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("t1770"));
    // The return value 1 alone would not show that the refusal came before sending; the empty
    // journal does.
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    pickEntry(page->option28Combo(), 1);
    QCOMPARE(container->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kCloud5, 563);
    // The channel mask is a little-endian word at offset 424, and the combo's index is the single
    // byte at 390.
    QCOMPARE(qFromLittleEndian<quint32>(sent.constData() + 424), 0x1Fu);
    QCOMPARE(int(sent.at(390)), 1);
}

// Channels from 33 up are kept in a second word at offset 464, apart from the first at 424. The
// case covers both ways: from record to strip, and from strip to record.
void tst_CloudPages::highChannelsAt464()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kCloud40, [](KVSimDevice &d) {
        // 0x81 has bits 0 and 7 set, channels 33 and 40: the first and the last this device has in
        // the second word. The record is changed before the page opens and loads it.
        qToLittleEndian<quint32>(0x81u, d.currentImage(563).header.data() + 464);
    }));
    auto *container = openPage(kCloud40);
    QVERIFY(container);
    RecScheduleBox *strip = container->storagePage()->channelStrip();
    QCOMPARE(strip->buttonCount(), 40);
    QCOMPARE(strip->checkedMask()[1], 0x81u);
    container->storagePage()->option28Combo()->setCurrentIndex(1);
    // Channels 1 and 2 in the first word; bit 6 in the second, which is channel 32 + 6 + 1 = 39.
    // Words not listed are zero.
    quint32 words[RecScheduleBox::MaskWords] = {0x3, 0x40};
    strip->setCheckedMask(words);
    QCOMPARE(container->setParam(), 0);
    const QByteArray sent = fleet->lastSet(kCloud40, 563);
    QCOMPARE(qFromLittleEndian<quint32>(sent.constData() + 424), 0x3u);
    QCOMPARE(qFromLittleEndian<quint32>(sent.constData() + 464), 0x40u);
}

void tst_CloudPages::activationOpensWebAddressOnly_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("web address") << QStringLiteral("https://example.test/a") << true;
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
}

void tst_CloudPages::activationOpensWebAddressOnly()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    // Both answers are scripted before the click, because the click starts the test at once.
    KVSimFleet::instance()->setTestStartAnswer(321, 3);
    KVSimFleet::instance()->setTestResult(321, activation(0, address.toUtf8()));
    auto *container = openPage(kCloud5);
    QVERIFY(container);
    container->storagePage()->activateButton()->click();
    // Compared without waiting: the click itself sets this status, before the event loop can
    // deliver the result.
    QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t662"));
    // The status says the activation page is open only when it was opened.
    QTRY_COMPARE(m_fixture.dialog->frame()->statusText(),
                 opened ? QStringLiteral("t1704") : QStringLiteral("t672"));
    // Read only after the final status, when the page has already dealt with the address. The
    // rejected row must leave the list empty.
    QCOMPARE(m_opened, opened ? QStringList{address} : QStringList());
    QVERIFY(container->storagePage()->isEnabled());
}

// Goes through the upgrade twice: once declined at the first prompt, once accepted through both
// prompts and both remote tests.
void tst_CloudPages::upgradeSteps()
{
    auto *container = openPage(kCloud5);
    QVERIFY(container);
    m_confirm = false;
    container->storagePage()->upgradeButton()->click();
    QCOMPARE(m_confirmations, QStringList{QStringLiteral("t2139")});
    QCOMPARE(callCount(QStringLiteral("RemoteTest")), 0);

    // The fleet answers step 1 with phase 1, status 2: the device asks for a second yes.
    m_confirm = true;
    // The spy exists before the click, so the toast that ends the upgrade cannot slip past it.
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    container->storagePage()->upgradeButton()->click();
    // Step 1 is sent by the click itself, so its count holds at once. Step 2 starts only from the
    // answer to step 1 and has to be waited for; the total of 2 includes both.
    QCOMPARE(callCount(QStringLiteral("RemoteTest"), QStringLiteral("test 337 data 32")), 1);
    QTRY_COMPARE(callCount(QStringLiteral("RemoteTest"), QStringLiteral("test 337")), 2);
    // The first prompts are still in the list, so only its last entry tells which question came
    // second.
    QCOMPARE(m_confirmations.last(), QStringLiteral("t2134"));
    // Step 2 ends in phase 2, status 6.
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("t2137"));
}

// When the start itself is refused no result follows, so nothing later could free the page: it has
// to be enabled as soon as the click returns.
void tst_CloudPages::refusedUpgradeFreesPage()
{
    KVSimFleet::instance()->setTestStartAnswer(337, 801);
    auto *container = openPage(kCloud5);
    QVERIFY(container);
    m_confirm = true;
    container->storagePage()->upgradeButton()->click();
    QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t659"));
    QVERIFY(container->storagePage()->isEnabled());
}

// Test 301 serves the e-mail and the cloud e-mail page: a test the e-mail page started
// reports to it, not to the cloud page opened while it runs.
void tst_CloudPages::mailTestStaysWithItsPage()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kCloud5,
                              [](KVSimDevice &d) { d.currentImage(514).header[224] = 1; }));
    fleet->setTestStartAnswer(301, 3);
    // The result is held back by the last argument, which leaves time to open the cloud page while
    // the test still runs.
    fleet->setTestResult(301, resultBlock(0, "Mail sent"), 0, 300);
    auto *mail = m_fixture.openListedPage<Email_And_EmailSchedulePage>(kCloud5);
    QVERIFY(mail);
    mail->emailPage()->testButton()->click();
    QVERIFY(!mail->emailPage()->isEnabled());

    RemoteSetWidget *frame = m_fixture.dialog->frame();
    frame->pageButton(CloudStorage_And_EmailPage::CatalogueIndex)->click();
    auto *cloud = qobject_cast<CloudStorage_And_EmailPage *>(
        frame->page(CloudStorage_And_EmailPage::CatalogueIndex));
    QVERIFY(cloud);
    QVERIFY(cloud->emailPage()->isEnabled());
    QVERIFY(!cloud->emailPage()->testState()->resultPending);
    // The wait comes first for a reason: before the result arrives both states are empty, and the
    // check on the cloud page would pass without proving anything.
    QTRY_VERIFY(mail->emailPage()->testState()->hasResult());
    QVERIFY(!cloud->emailPage()->testState()->hasResult());
    // Refresh on the cloud page is not held up by the other page's test.
    fleet->clearJournal();
    // The journal has just been cleared, so the one query counted is this refresh and not the one
    // made on opening.
    frame->brush();
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("param 564")), 1);
    QVERIFY(cloud->emailPage()->isEnabled());

    // Back on the e-mail page, the next notice to the frame shows its result and frees it.
    QCOMPARE(mail->emailPage()->testState()->text, QStringLiteral("Mail sent"));
    frame->pageButton(Email_And_EmailSchedulePage::CatalogueIndex)->click();
    // The event is allocated with new because the event queue takes ownership of it and deletes it
    // after delivery.
    QCoreApplication::postEvent(frame,
                                new QEvent(QEvent::Type(RemoteConfig::FrameNotifyEventType)));
    QTRY_COMPARE(frame->statusText(), QStringLiteral("Mail sent"));
    QVERIFY(mail->emailPage()->isEnabled());
}

// Record 564 is read when the container opens, but it is written only by a save made after its
// page was shown.
void tst_CloudPages::emailSavedAfterVisit()
{
    auto *container = openPage(kCloud5);
    QVERIFY(container);
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("param 564")), 1);
    container->storagePage()->option28Combo()->setCurrentIndex(1);
    QCOMPARE(container->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 563")), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 564")), 0);
    container->storagePage()->emailButton()->click();
    QVERIFY(!container->emailPage()->isHidden());
    container->emailPage()->backButton()->click();
    QVERIFY(!container->storagePage()->isHidden());
    QCOMPARE(container->setParam(), 0);
    // Nothing was edited on the e-mail page, so the visit alone brings the record into the save.
    // The count was 0 after the first save, so this call belongs to the second.
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 564")), 1);
}

// The two pages are one Save: a refused e-mail port sends neither record, and the status line
// says why.
void tst_CloudPages::refusedEmailPortSendsNothing()
{
    auto *container = openPage(kCloud5);
    QVERIFY(container);
    RemoteSetWidget *frame = m_fixture.dialog->frame();
    pickEntry(container->storagePage()->option28Combo(), 1);
    // The visit makes the e-mail record part of the save, as emailSavedAfterVisit() shows. The
    // port typed next is 70000, above 65535, the highest port TCP has.
    container->storagePage()->emailButton()->click();
    typeInto(container->emailPage()->edit(CloudEmailPage::Port), QStringLiteral("70000"));
    KVSimFleet::instance()->clearJournal();
    frame->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QVERIFY2(frame->statusText().endsWith(QStringLiteral("t4571")),
             qPrintable(frame->statusText()));
    // Save stays available after the refusal, so the operator can correct the port and try again.
    QVERIFY(frame->saveButton()->isEnabled());
    // Mended, both go out.
    typeInto(container->emailPage()->edit(CloudEmailPage::Port), QStringLiteral("465"));
    frame->paramSetSlot();
    // The journal was not cleared after the refusal, so a count of 1 for each record also shows
    // that the refused attempt left nothing behind.
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 563")), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 564")), 1);
}

void tst_CloudPages::confirmKeys()
{
    Confirm_Widget widget(QStringLiteral("Upgrade?"));
    QSignalSpy done(&widget, &Widget_DialogBase::doneRequest);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &enter);
    // A key event starts out accepted, so false here means it was set to ignored on the way,
    // although Return did lead to a done request.
    QVERIFY(!enter.isAccepted());
    widget.cancelButton()->click();
    // Return gives the first request and Cancel the second; the first does not keep the widget
    // from sending another.
    QCOMPARE(done.size(), 2);
    QCOMPARE(done.at(0).at(0).value<ResultType>(), ResultAccepted);
    QCOMPARE(done.at(1).at(0).value<ResultType>(), ResultCancelled);
    QCOMPARE(widget.okButton()->objectName(), QStringLiteral("pushbutton"));
}

int main(int argc, char **argv)
{
    // Comes before QApplication is constructed, since Qt takes settings from the environment while
    // it starts.
    prepareHome(QStringLiteral("vexacfgcloud"));
    QApplication app(argc, argv);
    tst_CloudPages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cloudpages.moc"
