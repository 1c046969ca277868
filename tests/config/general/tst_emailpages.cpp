/*
 * Exercises the e-mail page and its schedule page, held together by one container, against four
 * simulated recorders that differ in channel count and info bytes. Cases edit records 514 (mail)
 * and 528 (schedule) before opening the container, since the pages fill themselves from them, and
 * then compare the blocks sent by a save. Mail tests run through the frame: the click starts one,
 * the page locks, and the scripted result comes back later through the event loop. Cases that need
 * the time in between hold the result back. Devices are shared by all cases, while dialog and
 * edition are set back after each.
 */
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "CopyWidget.h"
#include "EmailPage.h"
#include "EmailSchedulePage.h"
#include "Email_And_EmailSchedulePage.h"
#include "KvComboBox.h"
#include "RecScheduleBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSignalSpy>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

const QString kMailDvr16 = QStringLiteral("Mail DVR 16");
const QString kMailDvr4 = QStringLiteral("Mail DVR 4");
const QString kDvr17 = QStringLiteral("Mail DVR 17");
const QString kCoded = QStringLiteral("Mail DVR coded");
// The General page: every device lists it; to go to while a test runs.
constexpr int OtherIndex = 22;

// Pads a text with zeros to 36 bytes, the width the text fields of record 514 have here. resize()
// would also cut a longer text, so the texts passed in stay shorter.
QByteArray text36(const QByteArray &text)
{
    QByteArray field = text;
    field.resize(36, '\0');
    return field;
}

} // namespace

// The e-mail container with its e-mail and schedule pages in the remote configuration dialog,
// over the simulated fleet, registered the way the running client does it.
class tst_EmailPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    void cleanup();

    void relayModeKeepsLoadedFields();
    void receiversFollowByte240();
    void testRefusals_data();
    void testRefusals();
    void testResultText_data();
    void testResultText();
    void pendingTestBlocksQuery();
    void testResultReachesPageShownLater();
    void portBeyondFieldRefused();
    void scheduleLargeLayout();
    void scheduleCopies();
    void scheduleSavedOnlyAfterVisit();
    void refusedPortSendsNoSchedule();

private:
    Email_And_EmailSchedulePage *openPage(const QString &device);

    ConfigPageFixture::Fixture m_fixture;
};

void tst_EmailPages::initTestCase()
{
    KVSimDevice big = fleetDevice(KVSimDevice::Dvr4, kDvr17, 7422);
    // Seventeen is one more than the 16 channels the first schedule block holds, so this recorder
    // uses the larger layout that scheduleLargeLayout() checks. The records are reset after the
    // count is set.
    big.setChannelCount(17);
    big.resetParameters();
    KVSimDevice coded = fleetDevice(KVSimDevice::Dvr16, kCoded, 7423);
    // Sets bit 0 alone and keeps the other bits of the byte. On a device with this bit a test
    // result is shown by its code and not by the text it sent; testResultText() compares the two.
    reinterpret_cast<quint8 *>(&coded.info)[232] |= 0x01;
    // The 4-channel recorder's model byte gives it this library's schedule page.
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::Dvr16, kMailDvr16, 7421),
                             fleetDevice(KVSimDevice::Dvr4, kMailDvr4, 7424), big, coded}));
}

void tst_EmailPages::cleanup()
{
    m_fixture.dialog.reset();
    closeToasts();
    // relayModeKeepsLoadedFields() and receiversFollowByte240() change the edition, and later
    // cases expect this one.
    setEdition(QStringLiteral("tarvelon"));
}

Email_And_EmailSchedulePage *tst_EmailPages::openPage(const QString &device)
{
    return m_fixture.openListedPage<Email_And_EmailSchedulePage>(device);
}

// Mode 2 treats its fields in two ways: when it comes from the record the stored texts are kept,
// but when the operator switches to it they are cleared.
void tst_EmailPages::relayModeKeepsLoadedFields()
{
    // The edition is in place before the page is built, which then offers three modes.
    setEdition(QStringLiteral("Castrow"));
    QVERIFY(KVSimFleet::instance()->editDevice(kMailDvr16, [](KVSimDevice &d) {
        QByteArray &h = d.currentImage(514).header;
        h.replace(76, 36, text36("secret"));
        h.replace(148, 36, text36("second@mail.test"));
        h[224] = 2;
    }));
    auto *container = openPage(kMailDvr16);
    QVERIFY(container);
    EmailPage *page = container->emailPage();
    QCOMPARE(page->modeCombo()->count(), 3);
    // The combo's index is the mode byte itself: 2 at offset 224 selects the third entry.
    QCOMPARE(page->modeCombo()->currentIndex(), 2);
    QCOMPARE(page->fieldEdit(EmailPage::Server)->text(), QStringLiteral("relay.mail.invalid"));
    QCOMPARE(page->portEdit()->text(), QStringLiteral("2525"));
    QCOMPARE(page->fieldEdit(EmailPage::Sender)->text(), QStringLiteral("recorder@mail.test"));
    QCOMPARE(page->fieldEdit(EmailPage::Password)->text(), QStringLiteral("secret"));
    QCOMPARE(page->fieldEdit(EmailPage::Receiver1)->text(), QStringLiteral("operator@mail.test"));
    // The password was loaded all the same, as the text check above shows; in this mode the field
    // is only out of sight.
    QVERIFY(page->fieldEdit(EmailPage::Password)->isHidden());
    QVERIFY(!page->portEdit()->isEnabled());
    QVERIFY(page->settingsGroup()->isEnabled());

    // The way through mode 1 is needed: a combo box reports no change when it is set to the index
    // it already has, so choosing 2 directly would clear nothing.
    page->modeCombo()->setCurrentIndex(1);
    QVERIFY(!page->fieldEdit(EmailPage::Password)->isHidden());
    QVERIFY(page->portEdit()->isEnabled());
    QVERIFY(page->sslCombo()->isEnabled());
    page->modeCombo()->setCurrentIndex(2);
    // The same fields that held the record's texts after loading are empty now, because this time
    // the mode was chosen by hand.
    for (EmailPage::Field f : {EmailPage::Sender, EmailPage::Password, EmailPage::Receiver1})
        QVERIFY(page->fieldEdit(f)->text().isEmpty());
    QCOMPARE(page->optionCombo()->currentIndex(), 1);
    // Mode 2 sends mail like mode 1: the sender can be typed and the mail tested.
    QVERIFY(page->settingsGroup()->isEnabled());
    QVERIFY(page->fieldEdit(EmailPage::Sender)->isEnabled());
}

// Receivers 2 and 3 are written only when the receiver field (bits 2-4 of byte 240) is 1;
// for other values the Brenlow rows show them read-only.
void tst_EmailPages::receiversFollowByte240()
{
    setEdition(QStringLiteral("Brenlow"));
    KVSimFleet *fleet = KVSimFleet::instance();
    // The value is shifted into bits 2 to 4, so 1 is stored as 4 and 2 as 8. The first round may
    // write receiver 2, the second may not.
    for (quint8 field : {quint8(1), quint8(2)}) {
        // The record is written again in each round, so that the second does not start from the
        // address saved in the first.
        QVERIFY(fleet->editDevice(kMailDvr16, [](KVSimDevice &d) {
            d.currentImage(514).header.replace(148, 36, text36("two@mail.test"));
            d.currentImage(514).header[224] = 1;
        }));
        fleet->setInfoByte(kMailDvr16, 240, quint8(field << 2));
        // The byte was changed in the simulated device; a new login makes the client take it over
        // before the page is opened.
        m_fixture.devices.value(kMailDvr16)->logout(true);
        m_fixture.devices.value(kMailDvr16)->login();
        // Login finishes in the event loop, so the page must not be opened before the state is
        // reached.
        QTRY_COMPARE(m_fixture.devices.value(kMailDvr16)->status(), KVDevice::LoggedIn);
        auto *container = openPage(kMailDvr16);
        QVERIFY(container);
        EmailPage *page = container->emailPage();
        LineEdit *second = page->fieldEdit(EmailPage::Receiver2);
        QVERIFY(!second->isHidden());
        QCOMPARE(second->text(), QStringLiteral("two@mail.test"));
        QCOMPARE(second->isReadOnly(), field != 1);
        // Keystrokes do not change a read-only field, so the second round sets the text directly.
        // The field then holds a new address that the save must leave out.
        if (field == 1)
            typeInto(second, QStringLiteral("new@mail.test"));
        else
            second->setText(QStringLiteral("new@mail.test"));
        QCOMPARE(page->setParam(), 0);
        const QByteArray sent = fleet->lastSet(kMailDvr16, 514);
        // In the second round the stored address has to go out again, although the field shows
        // another one.
        QCOMPARE(sent.mid(148, 36),
                 text36(field == 1 ? "new@mail.test" : "two@mail.test"));
    }
    // Later cases use the same recorder, so the byte returns to 0.
    fleet->setInfoByte(kMailDvr16, 240, 0);
}

void tst_EmailPages::testRefusals_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("toast");
    // -1 stands for the port, which has an edit of its own and no entry among the page's fields.
    QTest::newRow("no port") << -1 << QStringLiteral("t23");
    QTest::newRow("no server") << int(EmailPage::Server) << QStringLiteral("t24");
    QTest::newRow("no sender") << int(EmailPage::Sender) << QStringLiteral("t25");
}

// With one needed entry empty, the click ends in a toast and starts no test.
void tst_EmailPages::testRefusals()
{
    QFETCH(int, field);
    QFETCH(QString, toast);
    QVERIFY(KVSimFleet::instance()->editDevice(kMailDvr16, [](KVSimDevice &d) {
        d.currentImage(514).header[224] = 1;
    }));
    auto *container = openPage(kMailDvr16);
    QVERIFY(container);
    EmailPage *page = container->emailPage();
    if (field < 0)
        page->portEdit()->clear();
    else
        page->fieldEdit(EmailPage::Field(field))->clear();
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    page->testButton()->click();
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), toast);
    QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t658"));
    QCOMPARE(callCount(QStringLiteral("RemoteTest")), 0);
    // No result will come for a test that never started, so the page must not be locked or left
    // waiting.
    QVERIFY(page->isEnabled());
    QVERIFY(!page->testState()->resultPending);
}

void tst_EmailPages::testResultText_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("status");
    QTest::newRow("coded device") << kCoded << QStringLiteral("t1671");
    QTest::newRow("device text") << kMailDvr16 << QStringLiteral("Authentication failed");
}

// Both devices get the same block, code 3 with a text. The coded device turns the code into t1671,
// the other shows the text as sent, so the difference comes from the device alone.
void tst_EmailPages::testResultText()
{
    QFETCH(QString, device);
    QFETCH(QString, status);
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(device, [](KVSimDevice &d) {
        d.currentImage(514).header[224] = 1;
    }));
    fleet->setTestStartAnswer(301, 3);
    fleet->setTestResult(301, resultBlock(3, "Authentication failed"));
    auto *container = openPage(device);
    QVERIFY(container);
    EmailPage *page = container->emailPage();
    page->testButton()->click();
    // These checks run before the event loop does, while the result cannot have arrived yet: the
    // page is locked and its test is running.
    QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t657"));
    QVERIFY(!page->isEnabled());
    QVERIFY(page->testState()->running);
    QTRY_COMPARE(m_fixture.dialog->frame()->statusText(), status);
    QVERIFY(page->isEnabled());
    QVERIFY(!page->testState()->resultPending);
    const auto tests = fleet->calls(QStringLiteral("RemoteTest"));
    QCOMPARE(tests.size(), 1);
    QVERIFY(tests.at(0).arguments.contains(QStringLiteral("test 301 data 164 timeout 60000")));
    // The accepted test is stopped again when the dialog closes.
    m_fixture.dialog.reset();
    QCOMPARE(callCount(QStringLiteral("RemoteTestStop"), QStringLiteral("test 301")), 1);
}

// While a test waits for its result the container refuses to reload, and a dialog opened
// afterwards must not inherit that wait.
void tst_EmailPages::pendingTestBlocksQuery()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kMailDvr16,
                              [](KVSimDevice &d) { d.currentImage(514).header[224] = 1; }));
    fleet->setTestStartAnswer(301, 3);
    // With a delay of 60000 the result does not arrive within the case, so the test stays pending
    // until its dialog closes.
    fleet->setTestResult(301, resultBlock(0, "OK"), 0, 60000);
    auto *container = openPage(kMailDvr16);
    QVERIFY(container);
    container->emailPage()->testButton()->click();
    QVERIFY(container->emailPage()->testState()->resultPending);
    // Opening the page has already queried record 514. Only with an empty journal does a count of
    // 0 show that the refused reload asked nothing.
    fleet->clearJournal();
    QCOMPARE(container->queryParam(), 1);
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("param 514")), 0);

    // A dialog opened after the first one closed starts free of that test.
    m_fixture.dialog.reset(new RemoteConfigDialogBase(m_fixture.devices.value(kMailDvr16)));
    // The new dialog was constructed before reset() destroyed the old one, but its e-mail page is
    // opened only now, when the old dialog's test has been stopped.
    RemoteSetWidget *frame = m_fixture.dialog->frame();
    frame->pageButton(Email_And_EmailSchedulePage::CatalogueIndex)->click();
    auto *again = qobject_cast<Email_And_EmailSchedulePage *>(
        frame->page(Email_And_EmailSchedulePage::CatalogueIndex));
    QVERIFY(again);
    // The first dialog's close stopped its test: nothing left to re-attach to.
    QVERIFY(!again->emailPage()->testState()->resultPending);
    QVERIFY(again->emailPage()->isEnabled());
    // A page re-attaches only to a test it started itself: the new page does not ask.
    QCOMPARE(callCount(QStringLiteral("GetRemoteTestNotify"), QStringLiteral("test 301")), 0);
}

// The operator starts the test and goes to another page before the answer: the answer still
// reaches the e-mail page, which is usable again at once and shows it when he comes back.
void tst_EmailPages::testResultReachesPageShownLater()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kMailDvr16,
                              [](KVSimDevice &d) { d.currentImage(514).header[224] = 1; }));
    fleet->setTestStartAnswer(301, 3);
    // The delay of 200 leaves time to show the other page before the answer comes.
    fleet->setTestResult(301, resultBlock(3, "Authentication failed"), 0, 200);
    auto *container = openPage(kMailDvr16);
    QVERIFY(container);
    EmailPage *page = container->emailPage();
    RemoteSetWidget *frame = m_fixture.dialog->frame();
    page->testButton()->click();
    QVERIFY(!page->isEnabled());
    frame->pageButton(OtherIndex)->click();
    QCOMPARE(frame->shownIndex(), int(OtherIndex));
    // The result is kept in the page's test state while another page is shown. The page is enabled
    // again right away, not only when it is shown.
    QTRY_VERIFY(page->testState()->hasResult());
    QTRY_VERIFY(page->isEnabled());
    frame->pageButton(Email_And_EmailSchedulePage::CatalogueIndex)->click();
    // No waiting here: the click that brings the page back also puts the kept result into the
    // status line.
    QCOMPARE(frame->statusText(), QStringLiteral("Authentication failed"));
    QVERIFY(page->isEnabled());
    fleet->clearJournal();
    frame->brush();
    // With the test finished, a refresh reaches the device again; in pendingTestBlocksQuery() the
    // same record could not be asked for.
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("param 514")), 1);
    QVERIFY(!frame->needsFirstQuery(Email_And_EmailSchedulePage::CatalogueIndex));
}

// A port the record's field may hold but SMTP has no such port: the save is refused with the
// range in the status line before anything is sent. A device's own such port shows whole.
void tst_EmailPages::portBeyondFieldRefused()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kMailDvr16, [](KVSimDevice &d) {
        d.currentImage(514).header[224] = 1;
        // The port is a 32-bit little-endian word, so the record can hold 123456 although ports
        // end at 65535. The page shows it uncut.
        qToLittleEndian<quint32>(123456, d.currentImage(514).header.data() + 220);
    }));
    auto *container = openPage(kMailDvr16);
    QVERIFY(container);
    EmailPage *page = container->emailPage();
    QCOMPARE(page->portEdit()->text(), QStringLiteral("123456"));
    typeInto(page->portEdit(), QStringLiteral("70000"));
    RemoteSetWidget *frame = m_fixture.dialog->frame();
    // The edit enables the button only through the event loop. Without this wait the click could
    // hit a disabled button, and the empty journal would prove nothing.
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    KVSimFleet::instance()->clearJournal();
    frame->saveButton()->click();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    // The refusal names the field by its label.
    QCOMPARE(frame->statusText(), QStringLiteral("t53: t4571"));
    // The refused change is still unsaved, so the button stays enabled for the next try.
    QVERIFY(frame->saveButton()->isEnabled());
    // A port in range is taken.
    typeInto(page->portEdit(), QStringLiteral("587"));
    frame->saveButton()->click();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kMailDvr16, 514);
    QCOMPARE(qFromLittleEndian<quint32>(sent.constData() + 220), 587u);
}

// Checks that a save in the larger layout changes only the bits edited: the first block, the
// hidden top byte and the neighbouring channel must come back as they were.
void tst_EmailPages::scheduleLargeLayout()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // A pattern for the 1024 bytes from offset 4, which the save must return untouched. char()
    // keeps the low byte: k = 37 gives 259, stored as 3, so shifted bytes would be noticed.
    QByteArray small;
    for (int k = 0; k < 1024; ++k)
        small += char(k * 7);
    // Channel 17's first word: hours 8 to 17, and a top byte the strips do not show.
    const int last = 1064 + 4 * (16 * 8);
    // Channel 17 is index 16, and each channel has 8 words of 4 bytes: last = 1064 + 4 * 128 =
    // 1576.
    QVERIFY(fleet->editDevice(kDvr17, [&small, last](KVSimDevice &d) {
        d.currentImage(528).header.replace(4, 1024, small);
        qToLittleEndian<quint32>(0x5A03FF00u, d.currentImage(528).header.data() + last);
    }));
    auto *container = openPage(kDvr17);
    QVERIFY(container);
    auto *schedule = qobject_cast<EmailSchedulePage *>(container->scheduleChild());
    QVERIFY(schedule);
    QCOMPARE(schedule->channelCombo()->count(), 17);
    // The schedule is offered while mail is on.
    QVERIFY(!container->emailPage()->scheduleButton()->isEnabled());
    container->emailPage()->modeCombo()->setCurrentIndex(1);
    container->emailPage()->scheduleButton()->click();
    QVERIFY(!schedule->isHidden());
    schedule->channelCombo()->setCurrentIndex(16);
    // 0x5A03FF00 without its top byte is 0x0003FF00, bits 8 to 17. A strip shows 24 hours, so bits
    // 24 to 31 have no place on it.
    QCOMPARE(schedule->strip(EmailSchedulePage::Kind1)->checkedMask()[0], 0x0003FF00u);
    // Leaves only hour 0 set. The save has to join it with the hidden byte: 0x5A000000 | 0x1 =
    // 0x5A000001.
    schedule->strip(EmailSchedulePage::Kind1)->setCheckedMask32(0x1);
    m_fixture.dialog->frame()->paramSetSlot();
    const QByteArray sent = fleet->lastSet(kDvr17, 528);
    QCOMPARE(sent.size(), 3112);
    QCOMPARE(sent.mid(4, 1024), small);
    QCOMPARE(qFromLittleEndian<quint32>(sent.constData() + last), 0x5A000001u);
    // Channel 16, the neighbour before it, starts at 1064 + 4 * 120 = 1544 and still has its
    // default hours.
    QCOMPARE(qFromLittleEndian<quint32>(sent.constData() + 1064 + 4 * (15 * 8)), 0x0003FF00u);
}

// Copies one channel to others, then one weekday to another, and reads the outcome twice: on the
// page after the first copy, and in the sent record after both.
void tst_EmailPages::scheduleCopies()
{
    auto *container = openPage(kMailDvr4);
    QVERIFY(container);
    auto *schedule = qobject_cast<EmailSchedulePage *>(container->scheduleChild());
    QVERIFY(schedule);
    container->emailPage()->modeCombo()->setCurrentIndex(1);
    container->emailPage()->scheduleButton()->click();
    const int small = 4;
    // Channel 3 (index 2) gets its own hours, the device-wide kind 3 another value; copied to
    // channels 1 and 4.
    schedule->channelCombo()->setCurrentIndex(2);
    schedule->strip(EmailSchedulePage::Kind1)->setCheckedMask32(0x00F0F0F0u);
    schedule->strip(EmailSchedulePage::Kind2)->setCheckedMask32(0x0000000Fu);
    schedule->strip(EmailSchedulePage::Kind3)->setCheckedMask32(0x00000001u);
    schedule->channelCopyButton()->click();
    CopyWidget *copy = schedule->copyWindow();
    QVERIFY(copy);
    // The boxes count from 0, so 0 and 3 are channels 1 and 4. Channel 2 stays unticked to show
    // that a copy reaches only what was chosen.
    copy->channelBoxes[0]->setChecked(true);
    copy->channelBoxes[3]->setChecked(true);
    copy->okButton->click();
    QTRY_VERIFY(RemoteConfig::pageModified(Email_And_EmailSchedulePage::CatalogueIndex));
    // Channel 4 now has the hours set on channel 3. Kind 3 would read the same on any channel, as
    // it belongs to the whole device.
    schedule->channelCombo()->setCurrentIndex(3);
    QCOMPARE(schedule->strip(EmailSchedulePage::Kind1)->checkedMask()[0], 0x00F0F0F0u);
    QCOMPARE(schedule->strip(EmailSchedulePage::Kind2)->checkedMask()[0], 0x0000000Fu);
    QCOMPARE(schedule->strip(EmailSchedulePage::Kind3)->checkedMask()[0], 0x00000001u);
    schedule->channelCombo()->setCurrentIndex(1);
    // Channel 2 was not ticked and keeps the default 0x0003FF00, hours 8 to 17.
    QCOMPARE(schedule->strip(EmailSchedulePage::Kind1)->checkedMask()[0], 0x0003FF00u);

    // The first weekday copied to the others takes kind 3 along.
    schedule->channelCombo()->setCurrentIndex(2);
    schedule->weekdayCopyButton()->click();
    CopyWidget *week = schedule->weekCopyWindow();
    QVERIFY(week);
    week->weekdayBoxes[3]->setChecked(true);
    week->okButton->click();
    QCOMPARE(container->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kMailDvr4, 528);
    // Reads one word of the sent record by kind, channel and weekday slot, all counted from 0. It
    // uses the page's own maskOffset(), so the checks below need no offsets of their own.
    auto word = [&sent, small](EmailSchedulePage::Kind kind, int channel, int slot) {
        return qFromLittleEndian<quint32>(
            sent.constData() + EmailSchedulePage::maskOffset(kind, channel, slot, small));
    };
    QCOMPARE(word(EmailSchedulePage::Kind1, 0, 0), 0x00F0F0F0u);
    // The channel copy carried only the weekday shown: slot 0 of channel 1 has the new hours,
    // while slot 6 keeps the default.
    QCOMPARE(word(EmailSchedulePage::Kind1, 0, 6), 0x0003FF00u);
    // Slot 3 was ticked in the weekday window, so channel 3 has its hours there too. Kind 3
    // follows in the same slot.
    QCOMPARE(word(EmailSchedulePage::Kind1, 2, 3), 0x00F0F0F0u);
    QCOMPARE(word(EmailSchedulePage::Kind3, 0, 3), 0x00000001u);
    // Slot 1 was not ticked, so kind 3 still has its default there, all 24 hours.
    QCOMPARE(word(EmailSchedulePage::Kind3, 0, 1), 0x00FFFFFFu);
    QCOMPARE(word(EmailSchedulePage::Kind1, 1, 0), 0x0003FF00u);
}

// The schedule is read together with the mail record but written only after its page was shown,
// even if nothing on it was changed.
void tst_EmailPages::scheduleSavedOnlyAfterVisit()
{
    auto *container = openPage(kMailDvr4);
    QVERIFY(container);
    QVERIFY(container->scheduleChild());
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("param 528")), 1);
    QCOMPARE(container->setParam(), 0);
    // The first save writes the mail record alone. The journal is not cleared afterwards, so the
    // single write of record 528 counted at the end must come from the second save.
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 528")), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 514")), 1);
    container->emailPage()->modeCombo()->setCurrentIndex(1);
    container->emailPage()->scheduleButton()->click();
    auto *schedule = qobject_cast<EmailSchedulePage *>(container->scheduleChild());
    schedule->returnButton()->click();
    QVERIFY(!container->emailPage()->isHidden());
    QCOMPARE(container->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 528")), 1);
}

// The e-mail page and its schedule are one Save: a refused port sends neither record.
void tst_EmailPages::refusedPortSendsNoSchedule()
{
    auto *container = openPage(kMailDvr4);
    QVERIFY(container);
    QVERIFY(container->scheduleChild());
    container->emailPage()->scheduleButton()->click();
    auto *schedule = qobject_cast<EmailSchedulePage *>(container->scheduleChild());
    QVERIFY(schedule);
    schedule->returnButton()->click();
    typeInto(container->emailPage()->portEdit(), QStringLiteral("70000"));
    RemoteSetWidget *frame = m_fixture.dialog->frame();
    // Cleared just before the save, so any SetParam found afterwards would come from the refused
    // attempt.
    KVSimFleet::instance()->clearJournal();
    frame->paramSetSlot();
    // No parameter is named, so the count covers both records: the port is checked before either
    // of them is sent.
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(frame->statusText(), QStringLiteral("t53: t4571"));
    QVERIFY(frame->saveButton()->isEnabled());
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgemail"));
    QApplication app(argc, argv);
    // Declared after the application object and therefore destroyed before it, so that any widgets
    // the fixture still holds go while QApplication exists.
    tst_EmailPages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_emailpages.moc"
