/*
 * Opens three configuration pages of one simulated hybrid recorder and checks both what they show
 * and the bytes they send. A test opens its page through the shared fixture, which makes the page
 * read the device, then works the widgets or hands the page prepared records. Saves are checked
 * against the block the fleet last received, by byte offset, so a moved field shows up here.
 * Parameters are put back before a test and the dialog is dropped after it, so the tests do not
 * lean on one another.
 */
#include "AnalogCh.h"
#include "CameraPageFixture.h"
#include "CaptureSet.h"
#include "ChannelInfo.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "CopyWidget.h"
#include "RecordInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtEndian>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

const QString kHybrid4Plus4 = QStringLiteral("Hybrid 4+4");

// The total of 8 includes the 4 analog channels, which come first: indexes 0 to 3 are analog, 4 to
// 7 are IP channels 1 to 4. The names and rows expected below rest on this split.
KVSimDevice hybrid()
{
    KVSimDevice d = fleetDevice(KVSimDevice::Hybrid, kHybrid4Plus4, 7521);
    d.info.analogCount = 4;
    d.setChannelCount(8);
    return d;
}

// Byte 4 is the presence flag and everything else stays zero, so size must be at least 5. A test
// that needs more fields writes them over the zeros.
QByteArray channelRecord(int size, bool present)
{
    QByteArray r(size, '\0');
    r[4] = char(present ? 1 : 0);
    return r;
}

} // namespace

// The snapshot settings, analog channel and channel information pages of a hybrid recorder of
// 4 analog and 4 IP channels over the simulated fleet.
class tst_HybridPages : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init, one test slot and cleanup in turn, and
    // cleanupTestCase last.
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init();
    void cleanup();

    void captureChannelNames();
    void captureEditSurvivesSwitchAndCopy();
    void captureShortListDisablesBoxes();
    void analogSendsAllRecords();
    void recordInfoRowsAndNames();
    void channelInfoCells();

private:
    ConfigPageFixture::Fixture m_fixture;
};

void tst_HybridPages::initTestCase()
{
    QVERIFY(m_fixture.start({hybrid()}));
}

void tst_HybridPages::init()
{
    m_fixture.reset();
    // Tests save to these parameters or cut their lists short, as happens to 598 below, so they
    // are put back before a page reads them. If this check fails, Qt Test skips the test function.
    QVERIFY(KVSimFleet::instance()->editDevice(kHybrid4Plus4, [](KVSimDevice &d) {
        for (quint32 id : {597u, 598u, 701u, 702u})
            d.resetParameter(id);
    }));
}

void tst_HybridPages::cleanup()
{
    m_fixture.dialog.reset();
}

void tst_HybridPages::captureChannelNames()
{
    CaptureSet *page = m_fixture.openListedPage<CaptureSet>(kHybrid4Plus4);
    QVERIFY(page);
    QStringList names;
    for (int k = 0; k < page->channelCombo()->count(); ++k)
        names << page->channelCombo()->itemText(k);
    // IP channels count from 1 again behind their own prefix: index 4 is "t527 t14871", not
    // "t14875".
    QCOMPARE(names, (QStringList{"t14871", "t14872", "t14873", "t14874", "t527 t14871",
                                 "t527 t14872", "t527 t14873", "t527 t14874"}));
}

void tst_HybridPages::captureEditSurvivesSwitchAndCopy()
{
    CaptureSet *page = m_fixture.openListedPage<CaptureSet>(kHybrid4Plus4);
    QVERIFY(page);
    // Taken before the copy, because these 8 bytes must stay the target's own; the copy carries
    // the five settings at bytes 8 to 12.
    const QByteArray targetHead = page->record(2).left(8);
    pickEntry(page->settingBox(0), 0);
    pickEntry(page->settingBox(4), 5);
    // The setting boxes are shared by the channels, so the 5 comes back only if the page stored it
    // in channel 0's record on leaving.
    pickEntry(page->channelCombo(), 1);
    pickEntry(page->channelCombo(), 0);
    QCOMPARE(page->settingBox(4)->currentIndex(), 5);

    // The copy takes the edit although channel 1 was never left again.
    pickEntry(page->settingBox(2), 1);
    page->copyButton()->click();
    QPointer<CopyWidget> popup = page->copyWindow();
    QVERIFY(popup);
    // The source channel is not offered as its own target.
    QVERIFY(!popup->channelBoxes[0]->isEnabled());
    setTicked(popup->channelBoxes[2], true);
    popup->okButton->click();
    // A deferred delete normally waits for the event loop. Sending it here lets the QPointer show
    // at once that the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!popup);
    QCOMPARE(page->record(2).mid(8, 5), page->record(0).mid(8, 5));
    QCOMPARE(page->record(2).left(8), targetHead);
    // Box n writes byte 8 + n: box 2 gives byte 10, box 4 gives byte 12.
    QCOMPARE(quint8(page->record(2).at(10)), quint8(1));

    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kHybrid4Plus4, 598);
    // The 8 records of 16 bytes go out as one block, so byte 12 of channel index 2 is at 2 * 16 +
    // 12 = 44. Index 1 was visited but not edited and keeps its 3.
    QCOMPARE(sent.size(), 8 * 16);
    QCOMPARE(quint8(sent.at(12)), quint8(5));
    QCOMPARE(quint8(sent.at(2 * 16 + 12)), quint8(5));
    QCOMPARE(quint8(sent.at(1 * 16 + 12)), quint8(3));
}

void tst_HybridPages::captureShortListDisablesBoxes()
{
    // The device answers with 5 records for 8 channels, which leaves indexes 5 to 7 without one.
    QVERIFY(KVSimFleet::instance()->editDevice(kHybrid4Plus4, [](KVSimDevice &d) {
        d.currentImage(598).items.resize(5);
    }));
    CaptureSet *page = m_fixture.openListedPage<CaptureSet>(kHybrid4Plus4);
    QVERIFY(page);
    QVERIFY(page->settingBox(0)->isEnabled());
    pickEntry(page->channelCombo(), 6);
    QVERIFY(!page->settingBox(0)->isEnabled());
    pickEntry(page->channelCombo(), 0);
    QCOMPARE(page->recordCount(), 5);
    // A short list blocks copying and saving as a whole, even from a channel that has its record:
    // no window opens, and setParam returns 1 without calling the device.
    page->copyButton()->click();
    QVERIFY(!page->copyWindow());
    QCOMPARE(page->setParam(), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

void tst_HybridPages::analogSendsAllRecords()
{
    AnalogCh *page = m_fixture.openListedPage<AnalogCh>(kHybrid4Plus4);
    QVERIFY(page);
    // The name column's caption is a text of its own, not two run together.
    QCOMPARE(page->table()->horizontalHeaderItem(1)->text(), QStringLiteral("t189"));
    QVERIFY(!page->channelBox(3)->isHidden());
    QVERIFY(page->channelBox(4)->isHidden());
    QVERIFY(page->channelBox(0)->isChecked());
    QVERIFY(!page->channelBox(3)->isChecked());
    QCOMPARE(page->table()->item(3, 2)->text(), QStringLiteral("t1493"));
    // This reaches the four boxes in use and leaves the hidden fifth clear. The text in column 2
    // does not follow the tick.
    page->allBox()->click();
    for (int k = 0; k < 4; ++k)
        QVERIFY(page->channelBox(k)->isChecked());
    QVERIFY(!page->channelBox(4)->isChecked());
    QCOMPARE(page->table()->item(3, 2)->text(), QStringLiteral("t1493"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kHybrid4Plus4, 597);
    // The block has 64 records of 32 bytes, however few analog channels exist. Record 3 starts at
    // 96, so its name is at 104 and its flag at 124; records 4 to 63 are zeros.
    QCOMPARE(sent.size(), 64 * 32);
    QCOMPARE(quint8(sent.at(3 * 32 + 28)), quint8(1));
    QCOMPARE(sent.mid(3 * 32 + 8, 8), QByteArray("Analog 4"));
    QCOMPARE(sent.mid(4 * 32), QByteArray(60 * 32, '\0'));
}

void tst_HybridPages::recordInfoRowsAndNames()
{
    RecordInfo *page = m_fixture.openListedPage<RecordInfo>(kHybrid4Plus4);
    QVERIFY(page);
    QCOMPARE(page->table()->rowCount(), 8);
    QCOMPARE(page->table()->item(4, 0)->text(), QStringLiteral("IPt14871"));
    QCOMPARE(page->table()->horizontalHeaderItem(2)->text(), QStringLiteral("t1275"));
    QVector<QByteArray> records;
    for (int k = 0; k < 8; ++k)
        records << channelRecord(32, k == 0 || k == 1 || k == 5);
    // Absent channels get no row, yet a row is named after its channel index: the third row is
    // index 5, which is IP channel 5 - 4 + 1 = 2.
    page->fillTable(records);
    QCOMPARE(page->table()->rowCount(), 3);
    QCOMPARE(page->table()->item(2, 0)->text(), QStringLiteral("IPt14872"));
}

void tst_HybridPages::channelInfoCells()
{
    ChannelInfo *page = m_fixture.openListedPage<ChannelInfo>(kHybrid4Plus4);
    QVERIFY(page);
    QByteArray analog = channelRecord(96, true);
    QByteArray ip = channelRecord(96, true);
    ip[10] = 5;
    // The fields of the two streams interleave: width, height, bit rate and frame rate are at 48,
    // 56, 64 and 80 for the first and at 52, 60, 72 and 82 for the second. Writing them as
    // little-endian keeps the test independent of the host: 1280 becomes the bytes 00 05.
    qToLittleEndian<quint16>(1280, ip.data() + 48);
    qToLittleEndian<quint16>(720, ip.data() + 56);
    qToLittleEndian<quint32>(2048, ip.data() + 64);
    ip[80] = 25;
    qToLittleEndian<quint16>(352, ip.data() + 52);
    qToLittleEndian<quint16>(288, ip.data() + 60);
    qToLittleEndian<quint32>(256, ip.data() + 72);
    ip[82] = 15;
    // Three absent channels lie between the two present ones, so the IP channel at index 4 lands
    // in row 1.
    page->fillTable({analog, channelRecord(96, false), channelRecord(96, false),
                     channelRecord(96, false), ip});
    QCOMPARE(page->table()->rowCount(), 2);
    QCOMPARE(page->table()->item(0, 2)->text(), QStringLiteral("t1493"));
    QCOMPARE(page->table()->item(1, 2)->text(), QStringLiteral("t178"));
    QCOMPARE(page->table()->item(1, 3)->text(), QStringLiteral("1280 x 720, 25Fps, 2048Kbps"));
    QCOMPARE(page->table()->item(1, 4)->text(), QStringLiteral("t2128"));
    QCOMPARE(page->table()->item(1, 5)->text(), QStringLiteral("352 x 288, 15Fps, 256Kbps"));
}

int main(int argc, char **argv)
{
    // The home is prepared before QApplication starts. The test object is declared after the
    // application and so is destroyed, with its fixture, while the application still exists.
    prepareHome(QStringLiteral("vexacfghybrid"));
    QApplication app(argc, argv);
    tst_HybridPages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_hybridpages.moc"
