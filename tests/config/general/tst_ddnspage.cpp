/*
 * Drives the DDNS page against one simulated recorder and compares the page's fields with the
 * bytes of record 512. A case writes its starting bytes into the record, opens the page, works it,
 * and reads back the block last sent or the remote tests started. The recorder lives through all
 * cases, so init() resets its record before each one. The edition also outlasts a case, and
 * cleanup() sets it back.
 */
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "DDNSPage.h"
#include "DdnsProviders.h"
#include "GroupBox.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

const QString kDdnsDvr = QStringLiteral("Ddns DVR");

// Picks by the provider number kept as item data and not by row, because the rows depend on the
// device's mask.
void setProvider(DDNSPage *page, int provider)
{
    pickEntry(page->providerCombo(), page->providerCombo()->findData(provider));
}

} // namespace

// The DDNS page in the remote configuration dialog over the simulated fleet: the provider
// list from the device's mask, the two host modes, the save and the frame's two tests.
class tst_DdnsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init();
    void cleanup();

    void providerList_data();
    void providerList();
    void idProviderHostMode();
    void idLinkSavesDeviceIdOnly();
    void testSendsSuffixedHost();
    void testResult();
    void getIdNeedsIdOrPassword();

private:
    DDNSPage *openPage();

    ConfigPageFixture::Fixture m_fixture;
};

void tst_DdnsPage::initTestCase()
{
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::Dvr16, kDdnsDvr, 7431)}));
}

void tst_DdnsPage::init()
{
    m_fixture.reset();
    // Saves go to the same simulated device in every case; without this reset one case would start
    // from what an earlier one stored.
    QVERIFY(KVSimFleet::instance()->editDevice(kDdnsDvr, [](KVSimDevice &d) {
        d.resetParameter(512);
    }));
}

void tst_DdnsPage::cleanup()
{
    m_fixture.dialog.reset();
    closeToasts();
    // Some cases switch the edition, and the next case would inherit it if it were not set back
    // here.
    setEdition(QStringLiteral("tarvelon"));
}

DDNSPage *tst_DdnsPage::openPage()
{
    return m_fixture.openListedPage<DDNSPage>(kDdnsDvr);
}

void tst_DdnsPage::providerList_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("listed provider") << 12 << 12;
    // Shown as such, and kept: not the first provider the list offers.
    QTest::newRow("provider not offered") << 5 << 5;
}

void tst_DdnsPage::providerList()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    QVERIFY(KVSimFleet::instance()->editDevice(kDdnsDvr, [stored](KVSimDevice &d) {
        QByteArray &h = d.currentImage(512).header;
        // The mask has one bit for each provider number: bits 4 and 12 give 0x1010, so two
        // providers are offered. The provider in use is a separate byte at 116 and need not be in
        // the mask.
        qToLittleEndian<quint32>((1u << 4) | (1u << 12), h.data() + 112);
        h[116] = char(stored);
    }));
    DDNSPage *page = openPage();
    QVERIFY(page);
    const bool listed = stored == 4 || stored == 12;
    // A stored provider outside the mask gets an entry of its own: for 5 the list has 2 + 1 = 3
    // rows. The offered ones keep rows 0 and 1, so the extra one comes after them.
    QCOMPARE(page->providerCombo()->count(), listed ? 2 : 3);
    QCOMPARE(page->providerCombo()->itemText(0), QStringLiteral("DYNDNS"));
    QCOMPARE(page->providerCombo()->itemText(1), QStringLiteral("NO-IP"));
    QCOMPARE(page->providerCombo()->currentData().toInt(), shown);
    if (!listed)
        QCOMPARE(page->providerCombo()->currentText(), QStringLiteral("t4341"));
    QVERIFY(page->enableBox()->isChecked());
    QVERIFY(page->ddnsTestButton()->isEnabled());
    QCOMPARE(page->setParam(), 0);
    // Nothing was changed on the page, so the save has to return the number it loaded. For 5 this
    // shows that the page did not fall back to an offered provider.
    QCOMPARE(quint8(KVSimFleet::instance()->lastSet(kDdnsDvr, 512).at(116)), quint8(shown));
}

// The host row serves two purposes, a typed host name or the device's own ID, and the provider
// decides which. Text typed for the one must survive a change to the other and back.
void tst_DdnsPage::idProviderHostMode()
{
    setEdition(QStringLiteral("Havisk"));
    QVERIFY(KVSimFleet::instance()->editDevice(kDdnsDvr, [](KVSimDevice &d) {
        // The length is given because the constructor would otherwise stop at the first zero.
        // Seven characters and five zeros fill the 12-byte field.
        d.currentImage(512).header.replace(120, 12, QByteArray("HV-0042\0\0\0\0\0", 12));
    }));
    DDNSPage *page = openPage();
    QVERIFY(page);
    // Typed before the provider changes, so that the switch back to provider 12 has a text to
    // restore.
    page->edit(DDNSPage::Host)->setText(QStringLiteral("typed.host"));
    setProvider(page, DdnsProviders::HaviskProvider);
    QCOMPARE(page->edit(DDNSPage::Host)->text(), QStringLiteral("HV-0042"));
    QVERIFY(page->edit(DDNSPage::Host)->isReadOnly());
    QCOMPARE(page->rowLabel(DDNSPage::Host)->text(), QStringLiteral("t48"));
    QVERIFY(page->edit(DDNSPage::User)->isHidden());
    QVERIFY(page->edit(DDNSPage::Password)->isHidden());
    QVERIFY(page->ddnsTestButton()->isHidden());
    QVERIFY(!page->getIdButton()->isHidden());
    setProvider(page, 12);
    QCOMPARE(page->edit(DDNSPage::Host)->text(), QStringLiteral("typed.host"));
    QVERIFY(!page->edit(DDNSPage::Host)->isReadOnly());
    QVERIFY(!page->ddnsTestButton()->isHidden());
    QVERIFY(page->getIdButton()->isHidden());
}

void tst_DdnsPage::idLinkSavesDeviceIdOnly()
{
    DDNSPage *page = openPage();
    QVERIFY(page);
    // Copied before the save, to compare bytes 4 to 111 afterwards: choosing this provider must
    // send them as they were loaded.
    const QByteArray before = KVSimFleet::instance()->device(kDdnsDvr).currentImage(512).header;
    setProvider(page, DdnsProviders::IdLinkProvider);
    QVERIFY(page->edit(DDNSPage::Host)->isReadOnly());
    // The ID as the device's get-ID answer would put it there.
    typeInto(page->edit(DDNSPage::Host), QStringLiteral("ID-12345"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kDdnsDvr, 512);
    // Eight characters and four zeros: the ID is padded to the full width of its field.
    QCOMPARE(sent.mid(120, 12), QByteArray("ID-12345\0\0\0\0", 12));
    QCOMPARE(sent.mid(4, 108), before.mid(4, 108));
    QCOMPARE(quint8(sent.at(116)), quint8(18));

    // An ID that does not fit the 12-byte field refuses the save.
    typeInto(page->edit(DDNSPage::Host), QStringLiteral("ID-123456789"));
    // The ID just typed has exactly 12 characters and would leave no closing zero. The journal is
    // cleared because the accepted save above has already put a SetParam in it.
    KVSimFleet::instance()->clearJournal();
    QCOMPARE(page->setParam(), 1);
    // (The numbered test texts stop below this page's own text ids.)
    QCOMPARE(m_fixture.questionTexts(), QStringList{getText(4140)});
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

void tst_DdnsPage::testSendsSuffixedHost()
{
    DDNSPage *page = openPage();
    QVERIFY(page);
    setProvider(page, 8);
    // Taken from the page to work out a host length: 36 minus the suffix length gives 36
    // characters together, one more than the test block holds.
    const QString suffix = page->suffixLabel()->text();
    QVERIFY(suffix.endsWith(QLatin1String(".invalid")));
    QVERIFY(!page->suffixLabel()->isHidden());
    // Host and suffix together must fit the test block's 35-byte host field.
    page->edit(DDNSPage::Host)->setText(QString(36 - suffix.size(), QLatin1Char('h')));
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    page->ddnsTestButton()->click();
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), getText(4141));
    QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t658"));
    QCOMPARE(callCount(QStringLiteral("RemoteTest")), 0);
    // Without a suffix provider the same host is tested as it stands.
    setProvider(page, 12);
    QVERIFY(page->suffixLabel()->isHidden());
    // The suffix has at least the 8 characters of ".invalid", so this host is at most 28 long and
    // fits on its own.
    page->edit(DDNSPage::Host)->setText(QString(36 - suffix.size(), QLatin1Char('h')));
    page->ddnsTestButton()->click();
    QCOMPARE(callCount(QStringLiteral("RemoteTest"), QStringLiteral("test 302 data 124")), 1);
}

void tst_DdnsPage::testResult()
{
    QByteArray block(132, '\0');
    // Byte 0 carries the outcome, and 5 leads to the status text t1689. The rest of the block
    // stays zero.
    block[0] = 5;
    KVSimFleet::instance()->setTestStartAnswer(302, 3);
    KVSimFleet::instance()->setTestResult(302, block);
    DDNSPage *page = openPage();
    QVERIFY(page);
    page->ddnsTestButton()->click();
    QCOMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t661"));
    // The page is locked from the click until the result arrives; the check after the wait shows
    // it released.
    QVERIFY(!page->isEnabled());
    QTRY_COMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t1689"));
    QVERIFY(page->isEnabled());
    // Closing the dialog is what stops the accepted test at the device, so the stop is counted
    // only after it.
    m_fixture.dialog.reset();
    QCOMPARE(callCount(QStringLiteral("RemoteTestStop"), QStringLiteral("test 302")), 1);
}

// Asks for an ID twice: first with nothing to send, which is refused before any test starts, then
// with an ID in the record, which the device answers with a new one.
void tst_DdnsPage::getIdNeedsIdOrPassword()
{
    setEdition(QStringLiteral("Havisk"));
    DDNSPage *page = openPage();
    QVERIFY(page);
    setProvider(page, DdnsProviders::HaviskProvider);
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    page->getIdButton()->click();
    // No device ID and no password of the first user: nothing to identify the device with.
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("t1775"));
    QCOMPARE(callCount(QStringLiteral("RemoteTest")), 0);

    QVERIFY(KVSimFleet::instance()->editDevice(kDdnsDvr, [](KVSimDevice &d) {
        d.currentImage(512).header.replace(120, 12, QByteArray("HV-7\0\0\0\0\0\0\0\0", 12));
        // The new ID differs from the stored HV-7, so the text awaited below can only come from
        // the device's answer.
        d.p2pId = QStringLiteral("HV-NEW-1");
    }));
    // The refresh reads the record again, and with it the stored provider, so the ID provider has
    // to be picked a second time.
    m_fixture.dialog->frame()->brush();
    setProvider(page, DdnsProviders::HaviskProvider);
    page->getIdButton()->click();
    QCOMPARE(callCount(QStringLiteral("RemoteTest"), QStringLiteral("test 403")), 1);
    QTRY_COMPARE(page->edit(DDNSPage::Host)->text(), QStringLiteral("HV-NEW-1"));
    QTRY_COMPARE(m_fixture.dialog->frame()->statusText(), QStringLiteral("t1774"));
    // The ID the device gave goes into its field with the next save.
    QCOMPARE(page->setParam(), 0);
    // The answer alone changes only the page; record 512 receives the new ID through setParam().
    QCOMPARE(KVSimFleet::instance()->lastSet(kDdnsDvr, 512).mid(120, 12),
             QByteArray("HV-NEW-1\0\0\0\0", 12));
}

int main(int argc, char **argv)
{
    // A name of its own keeps this program's home apart from those the other two page tests
    // prepare.
    prepareHome(QStringLiteral("vexacfgddns"));
    QApplication app(argc, argv);
    tst_DdnsPage tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ddnspage.moc"
