/*
 * Drives the FTP settings page inside the configuration dialog against simulated devices and
 * checks the bytes it sends. The tests open the page for a device by name, edit its widgets, then
 * call setParam or click the test button, and ask the fleet what arrived. One fixture keeps the
 * devices for the whole run, while the dialog is dropped after each test. Parameter 549 holds the
 * record under test, with texts at fixed offsets that end in a zero byte.
 */
#include "CheckBox.h"
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "FTPPage.h"
#include "TypedText.h"

#include <QtTest>

using namespace ConfigTestEnv;

namespace {

// The name is the key to a device everywhere: for the fixture that starts it, the dialog that
// lists it, and the fleet's editDevice and lastSet.
const QString kFtpDvr = QStringLiteral("Ftp DVR");
const QString kFtpNvr = QStringLiteral("Ftp NVR");
const QString kFtpCamera = QStringLiteral("Ftp Camera");

} // namespace

// The FTP page in the remote configuration dialog over the simulated fleet: the enable switch,
// the rebuilt record, UTF-8 texts, the camera options and the frame's upload test.
class tst_FtpPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    // Runs after each data row as well. testOutcome has already dropped the dialog by then, and
    // resetting an empty pointer does nothing.
    void cleanup() { m_fixture.dialog.reset(); }

    void enableSwitchesFields();
    void textsRoundTrip();
    void emptyUserRefusesTest();
    void testOutcome_data();
    void testOutcome();
    void cameraOptions();

private:
    FTPPage *openPage(const QString &device);

    ConfigPageFixture::Fixture m_fixture;
};

void tst_FtpPage::initTestCase()
{
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::Dvr4, kFtpDvr, 7441),
                             fleetDevice(KVSimDevice::Nvr32, kFtpNvr, 7442),
                             fleetDevice(KVSimDevice::IpCamera, kFtpCamera, 7443)}));
}

FTPPage *tst_FtpPage::openPage(const QString &device)
{
    return m_fixture.openListedPage<FTPPage>(device);
}

void tst_FtpPage::enableSwitchesFields()
{
    // Built without a dialog or a device, the page can only show its own default port here.
    FTPPage fresh;
    QCOMPARE(fresh.edit(FTPPage::Port)->text(), QStringLiteral("21"));

    FTPPage *page = openPage(kFtpDvr);
    QVERIFY(page);
    QCOMPARE(page->enableCombo()->currentIndex(), 1);
    QCOMPARE(page->edit(FTPPage::Server)->text(), QStringLiteral("ftp.store.test"));
    QVERIFY(page->ftpTestButton()->isEnabled());
    page->enableCombo()->setCurrentIndex(0);
    for (int row = 0; row < FTPPage::RowCount; ++row)
        QVERIFY(!page->edit(FTPPage::Row(row))->isEnabled());
    QVERIFY(!page->ftpTestButton()->isEnabled());
    page->enableCombo()->setCurrentIndex(1);
    QVERIFY(page->edit(FTPPage::Password)->isEnabled());
    // The server is taken whole, never cut to another name: one past the field's 15
    // characters is refused at Save (see tst_valueinputs).
    QCOMPARE(TypedText::charLimit(page->edit(FTPPage::Server)), -1);
}

void tst_FtpPage::textsRoundTrip()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // Bytes 244 to 255 are the end of the text field, which covers 160 to 255. Old 0x5A bytes left
    // behind the new text would show up in the comparison of that field below.
    QVERIFY(fleet->editDevice(kFtpDvr, [](KVSimDevice &d) {
        d.currentImage(549).header.replace(244, 12, QByteArray(12, char(0x5A)));
    }));
    FTPPage *page = openPage(kFtpDvr);
    QVERIFY(page);
    typeInto(page->edit(FTPPage::User), QStringLiteral("Jörg"));
    // 63 characters and the closing zero fill the 64-byte field exactly.
    typeInto(page->edit(FTPPage::Password), QString(63, QLatin1Char('p')));
    typeInto(page->edit(FTPPage::Text), QString(48, QChar(0x00FC))); // 96 bytes in UTF-8
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = fleet->lastSet(kFtpDvr, 549);
    QCOMPARE(sent.size(), 256);
    // The ö takes two bytes, so four characters give five. The explicit length of 6 brings the
    // closing zero into the comparison.
    QCOMPARE(sent.mid(20, 6), QByteArray("J\xC3\xB6rg\0", 6));
    QCOMPARE(sent.mid(84, 64), QByteArray(63, 'p') + QByteArray(1, '\0'));
    // Cut at a character boundary within 95 bytes; the page's record is rebuilt whole.
    QCOMPARE(sent.mid(160, 96), QString(47, QChar(0x00FC)).toUtf8() + QByteArray(2, '\0'));

    FTPPage *again = openPage(kFtpDvr);
    QVERIFY(again);
    QCOMPARE(again->edit(FTPPage::User)->text(), QStringLiteral("Jörg"));
}

void tst_FtpPage::emptyUserRefusesTest()
{
    FTPPage *page = openPage(kFtpDvr);
    QVERIFY(page);
    page->edit(FTPPage::User)->clear();
    page->ftpTestButton()->click();
    QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t658"));
    // The refusal comes before any call to the device, and the page stays usable so that the user
    // can be filled in.
    QCOMPARE(callCount(QStringLiteral("RemoteTest")), 0);
    QVERIFY(page->isEnabled());
}

void tst_FtpPage::testOutcome_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("status");
    QTest::newRow("recorder's code") << kFtpDvr << QStringLiteral("t1757");
    QTest::newRow("network recorder's text") << kFtpNvr << QStringLiteral("Login refused");
}

void tst_FtpPage::testOutcome()
{
    QFETCH(QString, device);
    QFETCH(QString, status);
    KVSimFleet *fleet = KVSimFleet::instance();
    // Both answers must be in place before the click. Each data row gets the same result block;
    // the first expects a message for its code, the second the text inside it.
    fleet->setTestStartAnswer(323, 3);
    fleet->setTestResult(323, resultBlock(3, "Login refused"));
    FTPPage *page = openPage(device);
    QVERIFY(page);
    // With the switch off the test button is disabled, and a click on it would do nothing.
    page->enableCombo()->setCurrentIndex(1);
    page->ftpTestButton()->click();
    // Read straight after the click, before the event loop can deliver the result: the page is
    // locked while the test runs. QTRY_COMPARE then turns the loop until the outcome replaces this
    // status.
    QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t663"));
    QVERIFY(!page->isEnabled());
    QTRY_COMPARE(m_fixture.dialog->frame()->statusText(), status);
    QVERIFY(page->isEnabled());
    QCOMPARE(callCount(QStringLiteral("RemoteTest"), QStringLiteral("test 323 data 128")), 1);
    // Closing the dialog has to stop the test on the device exactly once. The page pointer must
    // not be used from here on.
    m_fixture.dialog.reset();
    QCOMPARE(callCount(QStringLiteral("RemoteTestStop"), QStringLiteral("test 323")), 1);
}

void tst_FtpPage::cameraOptions()
{
    FTPPage *page = openPage(kFtpCamera);
    QVERIFY(page);
    QVERIFY(page->ftpTestButton()->isHidden());
    QVERIFY(page->edit(FTPPage::Text)->isHidden());
    QVERIFY(page->cameraOption(0)->isChecked());
    QVERIFY(!page->cameraOption(1)->isChecked());
    clickBox(page->cameraOption(1));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kFtpCamera, 549);
    QCOMPARE(sent.size(), 256 + 12);
    // The camera's 12 extra bytes follow the 256-byte record. Ticking the second box adds 4 to the
    // 2 already there, giving 6; clearing it again leaves 2.
    QCOMPARE(int(sent.at(256 + 9)), 6);
    // Taken back and saved again: the second save sends the box as it now stands.
    clickBox(page->cameraOption(1));
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(int(KVSimFleet::instance()->lastSet(kFtpCamera, 549).at(256 + 9)), 2);
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgftp"));
    QApplication app(argc, argv);
    tst_FtpPage tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ftppage.moc"
