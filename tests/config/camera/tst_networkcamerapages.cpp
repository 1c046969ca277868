/*
 * Checks the network pages of a camera from another maker against the simulated fleet, from typed
 * text and chosen files to the bytes sent. The file chooser is replaced by one that answers from a
 * member, so a test sets that member and then presses the scan button. Scanning only stores the
 * path; installing reads the file and sends it at once. Refusals are checked twice, by the message
 * shown and by the absence of a save call. Parameters and the chosen path are cleared before a
 * test, so a file must be picked anew each time.
 */
#include "CameraPageFixture.h"
#include "CheckBox.h"
#include "FieldHint.h"
#include "GB28181.h"
#include "IEEEPage.h"
#include "KvFileNameProvider.h"
#include "LineEdit.h"
#include "OutsideFileCauses.h"
#include "SnmpBase.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

const QString kNetOtherCamera = QStringLiteral("Net Other Camera");

// A 136-byte record that states its own length in byte 0, has the version bits in byte 4 and the
// trap flag in byte 37. Its texts and address are zero.
QByteArray snmpRecord(quint8 versions, bool traps)
{
    QByteArray r(136, '\0');
    r[0] = char(136);
    r[4] = char(versions);
    r[37] = char(traps ? 1 : 0);
    return r;
}

// Call this before opening the page, which reads the header as it opens.
void storeHeader(quint32 id, const QByteArray &header)
{
    QVERIFY(KVSimFleet::instance()->editDevice(kNetOtherCamera, [id, header](KVSimDevice &d) {
        d.currentImage(id).header = header;
    }));
}

} // namespace

// The SNMP, GB/T 28181 and 802.1X pages of a camera of another maker over the simulated fleet.
class tst_NetworkCameraPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void snmpRowsFollowVersionsAndTraps();
    void snmpTextsAndAddress();
    void snmpRefusesBadAddress_data();
    void snmpRefusesBadAddress();
    void gbRecordKeepsWhatWasRead();
    void ieeeInstallNeedsChosenFile();
    void ieeeInstallSendsLfTextOnce();
    void ieeeDeleteThenPlainSave();
    void ieeeRefusesOversizedFile();
    void ieeeRefusesOutsideFiles_data();
    void ieeeRefusesOutsideFiles();

private:
    ConfigPageFixture::Fixture m_fixture;
    // Shared by the tests and removed with the test object, so each test gives its files names of
    // their own.
    QTemporaryDir m_dir;
    // The chooser's next answer; empty stands for a cancelled dialog.
    QString m_chosen;
};

void tst_NetworkCameraPages::initTestCase()
{
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::OtherCamera, kNetOtherCamera, 7511)}));
    // The function captures this object, so cleanupTestCase must take it out again before the
    // object is gone.
    KvFileNameProvider::setRequestChooser(
        [this](const KvFileNameProvider::Request &, QString *chosen) {
            *chosen = m_chosen;
            return !m_chosen.isEmpty();
        });
}

void tst_NetworkCameraPages::cleanupTestCase()
{
    KvFileNameProvider::setRequestChooser(nullptr);
    m_fixture.stop();
}

void tst_NetworkCameraPages::init()
{
    m_fixture.reset();
    m_chosen.clear();
    QVERIFY(KVSimFleet::instance()->editDevice(kNetOtherCamera, [](KVSimDevice &d) {
        for (quint32 id : {584u, 586u, 1003u})
            d.resetParameter(id);
    }));
}

void tst_NetworkCameraPages::cleanup()
{
    m_fixture.dialog.reset();
    closeToasts();
}

void tst_NetworkCameraPages::snmpRowsFollowVersionsAndTraps()
{
    storeHeader(584, snmpRecord(0x02, true));
    SnmpBase *page = m_fixture.openListedPage<SnmpBase>(kNetOtherCamera);
    QVERIFY(page);
    for (int row = 0; row < SnmpBase::RowCount; ++row)
        QVERIFY2(page->rowVisible(SnmpBase::Row(row)), qPrintable(QString::number(row)));
    QVERIFY(!page->trapBox()->isHidden());

    // 0x02 was the one version bit set, so this leaves no version selected, and the rows that
    // depend on it go with it.
    setTicked(page->v2cBox(), false);
    QVERIFY(!page->rowVisible(SnmpBase::Community1));
    QVERIFY(page->trapBox()->isHidden());
    // Hiding the box is not enough: a tick left in it would still be saved. The record was read
    // with traps on and must go back with byte 37 at 0.
    QVERIFY(!page->trapBox()->isChecked());
    QVERIFY(!page->rowVisible(SnmpBase::TrapAddress));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNetOtherCamera, 584);
    QCOMPARE(ConfigPageFixture::u8(sent, 37), quint8(0));
    QCOMPARE(ConfigPageFixture::u8(sent, 4) & 0x03, 0);
}

void tst_NetworkCameraPages::snmpTextsAndAddress()
{
    SnmpBase *page = m_fixture.openListedPage<SnmpBase>(kNetOtherCamera);
    QVERIFY(page);
    // The page pads each part of an address to three digits.
    QCOMPARE(page->edit(SnmpBase::TrapAddress)->text(), QStringLiteral("192.168.077.005"));
    // The field has 16 bytes, so 15 leaves room for the terminating zero.
    QCOMPARE(page->edit(SnmpBase::Community1)->byteLimit(), 15);
    typeInto(page->edit(SnmpBase::Community2), QStringLiteral("abc"));
    typeInto(page->edit(SnmpBase::TrapAddress), QStringLiteral("192.168.001.010"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNetOtherCamera, 584);
    // Bytes 21 to 36 hold the text, 3 characters and 13 zeros; the trap flag follows directly at
    // 37.
    QCOMPARE(sent.mid(21, 16), QByteArray("abc") + QByteArray(13, '\0'));
    // The address is sent as four bytes in reading order. The padded "010" must be read as decimal
    // 10, 0x0A; read as octal it would be 8.
    QCOMPARE(sent.mid(54, 4), QByteArray("\xC0\xA8\x01\x0A", 4));
}

// Qt Test runs the test once per row, with init and cleanup around each. The rows break the rule
// in separate ways: range, too few parts, too many parts and no digits.
void tst_NetworkCameraPages::snmpRefusesBadAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("part above 255") << QStringLiteral("192.168.1.256");
    QTest::newRow("three parts") << QStringLiteral("192.168.1");
    QTest::newRow("five parts") << QStringLiteral("1.2.3.4.5");
    QTest::newRow("letters") << QStringLiteral("192.168.a.1");
}

void tst_NetworkCameraPages::snmpRefusesBadAddress()
{
    QFETCH(QString, address);
    SnmpBase *page = m_fixture.openListedPage<SnmpBase>(kNetOtherCamera);
    QVERIFY(page);
    typeInto(page->edit(SnmpBase::TrapAddress), address);
    // Refused by the address's rule, as on every page: in the status line naming the field,
    // with a hint at it, and nothing sent.
    QCOMPARE(page->setParam(), int(ParamDlg::SaveRefused));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QVERIFY2(m_fixture.frame()->statusText().endsWith(QStringLiteral(": t1777")),
             qPrintable(m_fixture.frame()->statusText()));
    const FieldHint *hint = FieldHint::shownIn(page->window());
    QVERIFY(hint);
    QCOMPARE(hint->field(), page->edit(SnmpBase::TrapAddress));
}

void tst_NetworkCameraPages::gbRecordKeepsWhatWasRead()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // Bytes no row shows, and a server address the operator leaves alone.
    QVERIFY(fleet->editDevice(kNetOtherCamera, [](KVSimDevice &d) {
        // Bytes 380 to 395 are the last 16 of the 396-byte record; a pattern other than zero shows
        // whether they were cleared.
        QByteArray &h = d.currentImage(586).header;
        h.replace(380, 16, QByteArray(16, '\x5A'));
    }));
    // Taken after the pattern is set and before the page opens, so it is what the page reads.
    const QByteArray before = fleet->device(kNetOtherCamera).currentImage(586).header;
    GB28181 *page = m_fixture.openPage<GB28181>(kNetOtherCamera, GB28181::CatalogueIndex);
    QVERIFY(page);
    QVERIFY(!page->enableBox()->isChecked());
    // The fields stay hidden until the box is ticked, so the test enables the page before it
    // types.
    QVERIFY(page->edit(GB28181::DeviceId)->isHidden());
    QCOMPARE(page->edit(GB28181::DeviceId)->byteLimit(), 63);
    QCOMPARE(page->edit(GB28181::Password)->byteLimit(), 127);
    clickBox(page->enableBox());
    QVERIFY(!page->edit(GB28181::DeviceId)->isHidden());
    typeInto(page->edit(GB28181::DeviceId), QStringLiteral("3402"));
    // A port past 65535: refused before anything is sent.
    typeInto(page->edit(GB28181::ServerPort), QStringLiteral("70000"));
    QCOMPARE(page->setParam(), int(ParamDlg::SaveRefused));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    // A refused save leaves the page usable: correcting the port is enough for the next one to go
    // through.
    typeInto(page->edit(GB28181::ServerPort), QStringLiteral("5061"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = fleet->lastSet(kNetOtherCamera, 586);
    QCOMPARE(sent.size(), 396);
    // Starting from the bytes read and applying just the three edits lets one comparison cover the
    // whole record: the flag at 4, the 64-byte id from 5 and the port at 264. The 4 characters and
    // 60 zeros make 64, so the replacement does not shift what follows.
    QByteArray expected = before;
    expected[4] = 1;
    expected.replace(5, 64, QByteArray("3402") + QByteArray(60, '\0'));
    qToLittleEndian<quint32>(5061, expected.data() + 264);
    QCOMPARE(sent, expected);
}

void tst_NetworkCameraPages::ieeeInstallNeedsChosenFile()
{
    IEEEPage *page = m_fixture.openListedPage<IEEEPage>(kNetOtherCamera);
    QVERIFY(page);
    // The simulated camera starts with a CA certificate and no private key, so deletion is offered
    // for the first alone.
    QCOMPARE(page->statusLabel(IEEEPage::CaCertificate)->text(), QStringLiteral("t2153"));
    QVERIFY(page->deleteButton(IEEEPage::CaCertificate)->isEnabled());
    QVERIFY(!page->deleteButton(IEEEPage::PrivateKey)->isEnabled());
    page->installButton(IEEEPage::ClientCertificate)->click();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);

    // Cancelling the chooser keeps the path chosen before.
    m_chosen = m_dir.filePath(QStringLiteral("a.crt"));
    page->scanButton(IEEEPage::ClientCertificate)->click();
    m_chosen.clear();
    page->scanButton(IEEEPage::ClientCertificate)->click();
    QCOMPARE(page->storedPath(IEEEPage::ClientCertificate), m_dir.filePath("a.crt"));
}

void tst_NetworkCameraPages::ieeeInstallSendsLfTextOnce()
{
    const QString path = m_dir.filePath(QStringLiteral("client.crt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Opened without text mode, so the CR and LF pairs reach the disk as written on any platform.
    file.write("-----BEGIN-----\r\nABCD\r\n-----END-----\r\n");
    file.close();
    IEEEPage *page = m_fixture.openListedPage<IEEEPage>(kNetOtherCamera);
    QVERIFY(page);
    m_chosen = path;
    page->scanButton(IEEEPage::ClientCertificate)->click();
    page->installButton(IEEEPage::ClientCertificate)->click();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNetOtherCamera, 1003);
    QCOMPARE(sent.size(), 19552);
    // 2 in byte 74 asks for the client certificate to be installed; the file's text starts at byte
    // 80.
    QCOMPARE(ConfigPageFixture::u8(sent, 74), quint8(2));
    // Dropping the three CR bytes turns 38 bytes into 35: lines of 16, 5 and 14 with their LF. The
    // zero right after them ends the text.
    QCOMPARE(sent.mid(80, 35), QByteArray("-----BEGIN-----\nABCD\n-----END-----\n"));
    QCOMPARE(ConfigPageFixture::u8(sent, 80 + 35), quint8(0));
    // The device now holds the file, and the page read that back.
    QTRY_COMPARE(page->statusLabel(IEEEPage::ClientCertificate)->text(), QStringLiteral("t2153"));
    QVERIFY(page->deleteButton(IEEEPage::ClientCertificate)->isEnabled());
}

void tst_NetworkCameraPages::ieeeDeleteThenPlainSave()
{
    IEEEPage *page = m_fixture.openListedPage<IEEEPage>(kNetOtherCamera);
    QVERIFY(page);
    page->deleteButton(IEEEPage::CaCertificate)->click();
    // Byte 73 belongs to the CA certificate, and 1 asks for deletion. The button sends this
    // itself, without setParam.
    QCOMPARE(ConfigPageFixture::u8(KVSimFleet::instance()->lastSet(kNetOtherCamera, 1003), 73),
             quint8(1));
    QCOMPARE(page->statusLabel(IEEEPage::CaCertificate)->text(), QStringLiteral("t2152"));
    QVERIFY(!page->deleteButton(IEEEPage::CaCertificate)->isEnabled());
    typeInto(page->passwordEdit(), QStringLiteral("secret"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNetOtherCamera, 1003);
    // The requests apply once: a later save sends 0 in both bytes, or it would delete the
    // certificate again.
    QCOMPARE(ConfigPageFixture::u8(sent, 73), quint8(0));
    QCOMPARE(ConfigPageFixture::u8(sent, 74), quint8(0));
    // 6 characters and 26 zeros fill the 32-byte field from 36 to 67.
    QCOMPARE(sent.mid(36, 32), QByteArray("secret") + QByteArray(26, '\0'));
}

void tst_NetworkCameraPages::ieeeRefusesOversizedFile()
{
    const QString path = m_dir.filePath(QStringLiteral("big.crt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A file of exactly ContentSize bytes is already too long. The message differs from the one
    // for outside files below, so this is a check of its own.
    file.write(QByteArray(IEEEPage::ContentSize, 'A'));
    file.close();
    IEEEPage *page = m_fixture.openListedPage<IEEEPage>(kNetOtherCamera);
    QVERIFY(page);
    m_chosen = path;
    page->scanButton(IEEEPage::PrivateKey)->click();
    page->installButton(IEEEPage::PrivateKey)->click();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(m_fixture.frame()->statusText(), QStringLiteral("t613 t650"));
}

void tst_NetworkCameraPages::ieeeRefusesOutsideFiles_data()
{
    QTest::addColumn<int>("cause");
    // The cause travels as an int, which Qt Test can store without a registered type, and is cast
    // back in the test.
    for (const OutsideFileCauses::Cause cause :
         {OutsideFileCauses::LinkToDevZero, OutsideFileCauses::Fifo, OutsideFileCauses::Folder,
          OutsideFileCauses::OverLimit})
        QTest::newRow(OutsideFileCauses::name(cause)) << int(cause);
}

// A certificate is looked at before it is read: a link to a device, a FIFO, a folder or a file
// over the limit is refused with its reason on the status line, without waiting or reading on.
void tst_NetworkCameraPages::ieeeRefusesOutsideFiles()
{
    QFETCH(int, cause);
    // The refusal's words with their place-holders, to see the file and the reason in them.
    TestLanguageFile::load(tempDir().filePath(QStringLiteral("placeholders.xml")), [](int n) {
        if (n == 4954)
            return QStringLiteral("t4954 %1: %2");
        if (n == 4689)
            return QStringLiteral("t4689 %1");
        return QStringLiteral("t%1").arg(n);
    });
    // The limit on the file as it lies on disk is twice MaxFileBytes. Converting line ends can at
    // most halve a file, when it holds nothing but CR and LF pairs.
    const qint64 limit = 2 * qint64(IEEEPage::MaxFileBytes);
    const QString path = OutsideFileCauses::make(OutsideFileCauses::Cause(cause), m_dir.path(),
                                                 QStringLiteral(".crt"), limit);
    QVERIFY(!path.isEmpty());
    IEEEPage *page = m_fixture.openListedPage<IEEEPage>(kNetOtherCamera);
    QVERIFY(page);
    m_chosen = path;
    page->scanButton(IEEEPage::ClientCertificate)->click();
    bool stuck = false;
    {
        // Opening a FIFO for reading normally blocks until a writer appears, and the click runs in
        // this thread. The guard is therefore set up before the click, and its result is read
        // while it still exists.
        OutsideFileCauses::FifoRelease release(path, 20000);
        page->installButton(IEEEPage::ClientCertificate)->click();
        stuck = cause == OutsideFileCauses::Fifo && release.stuck();
    }
    // The status is read first, then the numbered texts are restored before the remaining checks,
    // because a failed check returns at once and would leave the changed texts to later tests.
    const QString status = m_fixture.frame()->statusText();
    loadNumberedTexts();
    QVERIFY2(!stuck, "the page waited for a writer of the FIFO");
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    // A file over the limit is refused with the limit in its message, formatted for the current
    // locale; the other three causes share one reason.
    const QString why = cause == OutsideFileCauses::OverLimit
                            ? QStringLiteral("t4689 %1").arg(QLocale().formattedDataSize(limit))
                            : QStringLiteral("t4950");
    // Passing both values in one call fills the two places in a single pass, so a percent sign in
    // the path is not taken for another place-holder.
    QCOMPARE(status, QStringLiteral("t4954 %1: %2").arg(QDir::toNativeSeparators(path), why));
}

int main(int argc, char **argv)
{
    // Done before the application object exists. The test object is created after it and so is
    // destroyed first.
    prepareHome(QStringLiteral("vexacfgnetcam"));
    QApplication app(argc, argv);
    tst_NetworkCameraPages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_networkcamerapages.moc"
