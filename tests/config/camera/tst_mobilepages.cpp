/*
 * Checks how the pages of a mobile recorder turn fixed-width record fields into widgets and back.
 * Tests type into a page or plant a byte in the device, save, and compare the block the fleet
 * received. They cover the edges of a field: shorter text over longer, text that fills the whole
 * width, refused numbers and an option outside the list. The last page only shows values and must
 * never send any.
 */
#include "CameraPageFixture.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "LineEdit.h"
#include "MvrPage.h"
#include "NetInfo3G.h"
#include "PlatformPage.h"

#include <QLabel>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

const QString kMobile = QStringLiteral("Mobile 4");

// The values are the row positions passed to rowLabel and control, so the order must match the
// page: Text is 4 and Option4 is 5.
enum MvrRow { Option1, Option2, Option3, Source, Text, Option4, Number };

} // namespace

// The three pages of a mobile recorder over the simulated fleet.
class tst_MobilePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init();
    void cleanup() { m_fixture.dialog.reset(); }

    void shorterTextLeavesNoTail();
    void fullWidthTextAndNumbers();
    void unknownOptionSavedAsReceived();
    void netInfoIsReadOnly();

private:
    ConfigPageFixture::Fixture m_fixture;
};

void tst_MobilePages::initTestCase()
{
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::MobileDvr, kMobile, 7531)}));
}

void tst_MobilePages::init()
{
    m_fixture.reset();
    // Tests save to these parameters or change them in the device, so they are reset before the
    // next page reads them.
    QVERIFY(KVSimFleet::instance()->editDevice(kMobile, [](KVSimDevice &d) {
        for (quint32 id : {529u, 533u, 538u})
            d.resetParameter(id);
    }));
}

void tst_MobilePages::shorterTextLeavesNoTail()
{
    MvrPage *page = m_fixture.openListedPage<MvrPage>(kMobile);
    QVERIFY(page);
    QCOMPARE(page->rowLabel(Text)->text(), QStringLiteral("t2104"));
    auto *text = static_cast<LineEdit *>(page->control(Text));
    // The long text is saved first so that the record holds 13 characters when the 8 are written
    // over it.
    typeInto(text, QStringLiteral("ABCDEFGHIJKLM"));
    QCOMPARE(page->setParam(), 0);
    typeInto(text, QStringLiteral("12345678"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kMobile, 538);
    // The field is 36 bytes from offset 8: 8 characters and 28 zeros. Without the zeros, the old
    // "IJKLM" would remain at bytes 16 to 20.
    QCOMPARE(sent.mid(8, 36), QByteArray("12345678") + QByteArray(28, '\0'));
}

void tst_MobilePages::fullWidthTextAndNumbers()
{
    PlatformPage *page = m_fixture.openListedPage<PlatformPage>(kMobile);
    QVERIFY(page);
    QCOMPARE(page->rowLabel(0)->text(), QStringLiteral("t1494"));
    auto *text1 = static_cast<LineEdit *>(page->control(1));
    auto *number = static_cast<LineEdit *>(page->control(2));
    // Exactly the width of the field; the two further characters typed after it must be dropped.
    const QString full(36, QLatin1Char('x'));
    typeInto(text1, full + QStringLiteral("yy"));
    // The server port follows the port's rule: -1 is no port, refused before anything is sent.
    KVSimFleet::instance()->clearJournal();
    typeInto(number, QStringLiteral("-1"));
    QCOMPARE(page->setParam(), int(ParamDlg::SaveRefused));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    typeInto(number, QStringLiteral("65535"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kMobile, 529);
    // The text fills bytes 40 to 75 with no terminating zero, and the port follows directly at 76.
    QCOMPARE(sent.mid(40, 36), full.toLatin1());
    QCOMPARE(ConfigPageFixture::u32(sent, 76), 65535u);
    // Reading back checks the other direction: the text must stop after 36 bytes and not run on
    // into the port.
    QCOMPARE(page->queryParam(), 0);
    QCOMPARE(text1->text(), full);
    QCOMPARE(number->text(), QStringLiteral("65535"));
    // A number field takes numbers only: refused before anything is sent.
    KVSimFleet::instance()->clearJournal();
    typeInto(number, QStringLiteral("twelve"));
    QCOMPARE(page->setParam(), int(ParamDlg::SaveRefused));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

void tst_MobilePages::unknownOptionSavedAsReceived()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kMobile, [](KVSimDevice &d) {
        // 12 is not in the option list, so the page has to keep the number itself.
        d.currentImage(538).header[48] = 12;
    }));
    MvrPage *page = m_fixture.openListedPage<MvrPage>(kMobile);
    QVERIFY(page);
    // Shown as such, not as a blank.
    QVERIFY(FormKit::showsOtherValue(static_cast<ComboBox *>(page->control(Option4))));
    QCOMPARE(FormKit::valueOf(static_cast<ComboBox *>(page->control(Option4))), 12);
    QCOMPARE(static_cast<ComboBox *>(page->control(Option1))->currentIndex(), 1);
    // Nothing was edited, yet the save writes the whole record, so byte 48 must still be 12.
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(ConfigPageFixture::u8(KVSimFleet::instance()->lastSet(kMobile, 538), 48),
             quint8(12));
}

void tst_MobilePages::netInfoIsReadOnly()
{
    NetInfo3G *page = m_fixture.openListedPage<NetInfo3G>(kMobile);
    QVERIFY(page);
    QCOMPARE(page->infoLabel()->text(), QStringLiteral("t2099"));
    // The cast gives null for a widget of another kind, which the check below tests before using
    // it.
    auto *state = qobject_cast<QLineEdit *>(page->control(1));
    QVERIFY(state && state->isReadOnly());
    QCOMPARE(state->text(), QStringLiteral("LTE online"));
    // Saving counts as a success although nothing is sent.
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgmobile"));
    QApplication app(argc, argv);
    tst_MobilePages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mobilepages.moc"
