/*
 * Drives the log pages from both sides: clicks are checked against the simulator's journal of
 * calls, and answers against the table, the status text and the toasts. A call is in the journal
 * as soon as the click returns, while a successful result may arrive later, so the tests count
 * calls at once but wait for rows and success texts. Record parsing and detail texts are also
 * tested without a page, by handing DeviceLogRows byte blocks built here. The fixture is reset
 * before each test and the dialog dropped after it.
 */
#include "CameraPageFixture.h"
#include "ComboBox.h"
#include "DateEdit.h"
#include "DevLog.h"
#include "DeviceLogModel.h"
#include "DeviceLogRows.h"
#include "NewIPCDevLog.h"
#include "TimeEdit.h"

#include <QPixmap>
#include <QTableView>
#include <QTableWidget>
#include <QtEndian>
#include <QtTest>

#include <cstring>

using namespace ConfigTestEnv;

namespace {

const QString kLogCamera = QStringLiteral("Log Camera");
const QString kLogDvr = QStringLiteral("Log DVR");
const QString kLogOther = QStringLiteral("Log Other Camera");

// Date and time sit in separate editors, so each moment is split over two. Seconds must survive
// the split, because one test sets moments a single second apart.
void setSpan(NewIPCDevLog *page, const QDateTime &start, const QDateTime &end)
{
    page->startDate()->setDate(start.date());
    page->startTime()->setTime(start.time());
    page->endDate()->setDate(end.date());
    page->endTime()->setTime(end.time());
}

// A result block of `n` records of `stride` bytes, each of main type `mainType`.
QByteArray logBlock(int n, int stride, int mainType = 0, int declared = -1)
{
    // Count and stride lead as little-endian 32-bit values, and the records start at byte 8. A
    // non-negative `declared` makes the header claim a count other than the real one: logBlock(10,
    // 16, 4, 5000) is 168 bytes long and claims 5000 records.
    QByteArray b(8 + n * stride, '\0');
    qToLittleEndian<qint32>(declared < 0 ? n : declared, b.data());
    qToLittleEndian<qint32>(stride, b.data() + 4);
    // The main type is byte 9 of a record. With a stride of 9 or less that byte would fall into
    // the next record or past the end of the block, so it is not written.
    for (int i = 0; i < n && stride > 9; ++i)
        b[8 + i * stride + 9] = char(mainType);
    return b;
}

QString queryArguments()
{
    const auto calls = KVSimFleet::instance()->calls(QStringLiteral("QueryLog"));
    // Without any call the empty string makes the endsWith checks fail, whereas last() needs a
    // list that is not empty.
    return calls.isEmpty() ? QString() : calls.last().arguments;
}

} // namespace

// The two device log pages in the configuration dialog over the simulated fleet: the query of
// newer devices with its result table and details, and the criteria-then-list search of older
// ones.
class tst_DeviceLogPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    void cleanup();

    void pageClassByDevice();
    void searchSendsTypesAndRefusesReversedTimes();
    void otherDevicesHaveNoSubTypes();
    void resultFillsRowsWithDetails();
    void fourThousandRecords();
    void refusedSearchKeepsPageUsable();
    void details_data();
    void details();
    void craftedBlockStaysInside();
    void oldLogSearchWritesCriteriaThenReads();
    void oldLogListEndsAtEmptyEntry();
    void oldLogFailedWriteReadsNothing();

private:
    ConfigPageFixture::Fixture m_fixture;
};

void tst_DeviceLogPages::initTestCase()
{
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::IpCamera, kLogCamera, 7501),
                             fleetDevice(KVSimDevice::Dvr16, kLogDvr, 7502),
                             fleetDevice(KVSimDevice::OtherCamera, kLogOther, 7503)}));
}

void tst_DeviceLogPages::cleanup()
{
    m_fixture.dialog.reset();
    closeToasts();
}

void tst_DeviceLogPages::pageClassByDevice()
{
    // The camera and the DVR share one page class; kLogOther gets DevLog, which the oldLog tests
    // use.
    QVERIFY(m_fixture.openListedPage<NewIPCDevLog>(kLogCamera));
    QVERIFY(m_fixture.openListedPage<NewIPCDevLog>(kLogDvr));
    QVERIFY(m_fixture.openListedPage<DevLog>(kLogOther));
}

void tst_DeviceLogPages::searchSendsTypesAndRefusesReversedTimes()
{
    NewIPCDevLog *page = m_fixture.openListedPage<NewIPCDevLog>(kLogCamera);
    QVERIFY(page);
    QVERIFY(page->subTypeCombo()->isHidden());
    const QDateTime end(QDate(2026, 3, 2), QTime(10, 0, 0));
    // A start one second after the end is the smallest reversal: it must raise the toast and send
    // nothing.
    setSpan(page, end.addSecs(1), end);
    page->searchButton()->click();
    QCOMPARE(callCount(QStringLiteral("QueryLog")), 0);
    QCOMPARE(m_fixture.toasts,
             QStringList{QStringLiteral("The end time must be greater than the start time.")});

    // Equal start and end are accepted. With the type boxes untouched, 255 goes out for both
    // types.
    setSpan(page, end, end);
    page->searchButton()->click();
    QCOMPARE(callCount(QStringLiteral("QueryLog")), 1);
    QVERIFY(queryArguments().endsWith(QStringLiteral("type 255 sub 255")));
    QCOMPARE(page->query().start.year, quint16(2026));
    QCOMPARE(page->query().start.hour, quint8(10));

    // Box positions go out as the codes, so position 2 in both boxes is sent as type 2 sub 2. The
    // sub type box stays hidden until a main type that has sub types is chosen.
    page->mainTypeCombo()->setCurrentIndex(2);
    QVERIFY(!page->subTypeCombo()->isHidden());
    QCOMPARE(page->subTypeCombo()->count(), 12); // eleven sub types and "all"
    QCOMPARE(page->subTypeCombo()->itemText(0), QStringLiteral("t1897"));
    page->subTypeCombo()->setCurrentIndex(2);
    page->searchButton()->click();
    QVERIFY(queryArguments().endsWith(QStringLiteral("type 2 sub 2")));
    QTRY_COMPARE(m_fixture.frame()->statusText(), QStringLiteral("Query Log Success"));
}

void tst_DeviceLogPages::otherDevicesHaveNoSubTypes()
{
    NewIPCDevLog *page = m_fixture.openListedPage<NewIPCDevLog>(kLogDvr);
    QVERIFY(page);
    QStringList items;
    for (int k = 0; k < page->mainTypeCombo()->count(); ++k)
        items << page->mainTypeCombo()->itemText(k);
    QCOMPARE(items, (QStringList{"t1838", "t1839", "t1840", "t1841", "t1842", "t1843", "t1085"}));
    // The same step that reveals sub types on a camera leaves the box hidden here, and the query
    // carries 255 as its sub type.
    page->mainTypeCombo()->setCurrentIndex(1);
    QVERIFY(page->subTypeCombo()->isHidden());
    page->searchButton()->click();
    QVERIFY(queryArguments().endsWith(QStringLiteral("type 1 sub 255")));
}

void tst_DeviceLogPages::resultFillsRowsWithDetails()
{
    NewIPCDevLog *page = m_fixture.openListedPage<NewIPCDevLog>(kLogCamera);
    QVERIFY(page);
    const QDateTime now = QDateTime::currentDateTime();
    // The range has to hold at least one record, as row 0 is read below.
    setSpan(page, now.addDays(-2), now.addDays(1));
    page->searchButton()->click();
    QTRY_VERIFY(page->rows()->rowCount() > 0);
    QCOMPARE(page->rows()->index(0, 0).data().toString(), QStringLiteral("1"));
    QVERIFY(page->rows()->index(0, 2).data().toString().startsWith(QLatin1Char('t')));
    int withDetails = 0;
    // contains() adds 0 or 1, so this counts the rows that name the user admin. One is enough,
    // since the detail text depends on the record's type.
    for (int r = 0; r < page->rows()->rowCount(); ++r)
        withDetails += page->detailOf(r).contains(QStringLiteral("t717:admin"));
    QVERIFY(withDetails > 0);
    // The icon column of the view carries the picture and the details as its tool tip.
    const QModelIndex icon = page->rows()->index(0, DeviceLogModel::DetailColumn);
    QVERIFY(!icon.data(Qt::DecorationRole).value<QPixmap>().isNull());
    QCOMPARE(icon.data(Qt::ToolTipRole).toString(), page->detailOf(0));
    QCOMPARE(page->table()->model(), page->rows());
    QCOMPARE(m_fixture.frame()->statusText(), QStringLiteral("Query Log Success"));
}

void tst_DeviceLogPages::fourThousandRecords()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kLogCamera, [](KVSimDevice &d) {
        // The records are identical and lie at noon of the searched day, so only their number
        // matters: 4100 match, 4000 are listed, and the status text reports the cut. Row numbers
        // start at 1, which makes index 3999 show 4000.
        d.logs.clear();
        DeviceLogRecord r = {};
        r.time = DeviceLogRows::logTime(QDate(2026, 2, 1), QTime(12, 0, 0));
        r.mainType = 6;
        for (int k = 0; k < 4100; ++k)
            d.logs.append(r);
    }));
    NewIPCDevLog *page = m_fixture.openListedPage<NewIPCDevLog>(kLogCamera);
    QVERIFY(page);
    setSpan(page, QDateTime(QDate(2026, 2, 1), QTime(0, 0)),
            QDateTime(QDate(2026, 2, 1), QTime(23, 0)));
    page->searchButton()->click();
    QTRY_COMPARE(page->rows()->rowCount(), 4000);
    QCOMPARE(page->rows()->index(3999, 0).data().toString(), QStringLiteral("4000"));
    QCOMPARE(m_fixture.frame()->statusText(),
             QStringLiteral("Log'count > 4000,only show front of 4000 records."));
    QVERIFY(KVSimFleet::instance()->editDevice(kLogCamera,
                                               [](KVSimDevice &d) { d.logs.clear(); }));
}

void tst_DeviceLogPages::refusedSearchKeepsPageUsable()
{
    NewIPCDevLog *page = m_fixture.openListedPage<NewIPCDevLog>(kLogCamera);
    QVERIFY(page);
    // Three rows are placed without a query, so that the refused search has something it could
    // wrongly clear. The temporary block lives until the call has returned and is 8 + 3 * 64 = 200
    // bytes long.
    page->showLogResult(logBlock(3, 64).constData(), 8 + 3 * 64);
    KVSimFleet::instance()->failOperation(QStringLiteral("QueryLog"), 0, kLogCamera);
    page->searchButton()->click();
    QVERIFY(page->isEnabled());
    QCOMPARE(page->rows()->rowCount(), 3);
    QCOMPARE(m_fixture.frame()->statusText(), QStringLiteral("t613 t650"));

    // A null block changes nothing either.
    page->showLogResult(nullptr, 0);
    QCOMPARE(page->rows()->rowCount(), 3);
    QCOMPARE(m_fixture.frame()->statusText(), QStringLiteral("t613 t650"));

    // With the fault removed, the same page must search successfully again, which shows that the
    // refusal did not block it.
    KVSimFleet::instance()->clearFaults();
    KVSimFleet::instance()->setLogNullBlock(false);
    page->searchButton()->click();
    QTRY_COMPARE(m_fixture.frame()->statusText(), QStringLiteral("Query Log Success"));
}

void tst_DeviceLogPages::details_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("camera");
    QTest::addColumn<QString>("detail");

    // The zero filling matters: texts are copied in without a terminator, and fields left alone
    // must read as empty or 0.
    auto rec = [](int mainType) {
        QByteArray r(64, '\0');
        r[9] = char(mainType);
        return r;
    };
    QByteArray type0 = rec(0);
    // The row already added keeps its own value of the QByteArray, so one record can be extended
    // from row to row.
    QTest::newRow("type 0 without texts") << type0 << true << QString();
    std::memcpy(type0.data() + 16, "admin", 5);
    // The source time starts at byte 28, with the year at +6 as a little-endian 16-bit value: 231
    // + 7 * 256 = 2023. Month is at +5 and day at +4; the bytes left at zero give 00:00:00.
    type0[28 + 6] = char(0xE7); // source year 2023
    type0[28 + 7] = 7;
    type0[28 + 5] = 5;
    type0[28 + 4] = 6;
    QTest::newRow("type 0 source time")
        << type0 << true << QStringLiteral("t717:admin\nSourced Time:2023-05-06 00:00:00\n");

    QByteArray type1 = rec(1);
    std::memcpy(type1.data() + 16, "op", 2);
    // The record's channel is zero-based, so the untouched 0 is shown as 1, and for type 1 the
    // line appears only when the device is a camera.
    QTest::newRow("type 1 camera channel") << type1 << true << QStringLiteral("t717:op\nt529:1\n");
    QTest::newRow("type 1 other device") << type1 << false << QStringLiteral("t717:op\n");
    std::memcpy(type1.data() + 32, "10.0.0.9", 8);
    QTest::newRow("type 1 address")
        << type1 << false << QStringLiteral("t717:op\nt997:10.0.0.9\n");

    QByteArray type4 = rec(4);
    // Channel 2 is shown as 3. Times and size are still zero, and their lines are left out.
    type4[28] = 2;
    QTest::newRow("type 4 no times no size") << type4 << true << QStringLiteral("t529:3\n");
    // The two times are stored differently. The start at byte 32 has a 16-bit year, 234 + 7 * 256
    // = 2026. The end at byte 40 is packed as years since 2000, month, day and hour, so 26, 1, 2,
    // 3 reads as 2026-01-02 03:00:00. The size is at byte 46.
    type4[32 + 6] = char(0xEA); // start year 2026
    type4[32 + 7] = 7;
    type4[32 + 5] = 1;
    type4[32 + 4] = 2;
    type4[40] = 26;
    type4[41] = 1;
    type4[42] = 2;
    type4[43] = 3;
    type4[46] = 100;
    QTest::newRow("type 4 times and size")
        << type4 << true
        << QStringLiteral("t529:3\nt1016:2026-01-02 00:00:00\nt1017:2026-01-02 03:00:00\n"
                          "Size = 100 (M)\n");

    QByteArray type5 = rec(5);
    // Byte 47 holds the result: 1 gives Failed and 0 gives Success. Disk number 0 and an empty
    // serial add no line.
    type5[47] = 1;
    QTest::newRow("type 5 disk 0 failed") << type5 << true << QStringLiteral("t2061:Failed\n");
    type5[28] = 2;
    // The 16 characters cover bytes 32 to 47, and the result then replaces the final D. The serial
    // shown must therefore end after 15 characters, at byte 46.
    std::memcpy(type5.data() + 32, "SN0123456789ABCD", 16); // fills up to the result byte
    type5[47] = 0;
    QTest::newRow("type 5 serial bounded")
        << type5 << true
        << QStringLiteral("HDD ID:2\nSerior No:SN0123456789ABC\nt2061:Success\n");
}

void tst_DeviceLogPages::details()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, camera);
    QFETCH(QString, detail);
    // No page or device takes part, so the text depends only on the bytes, their size and the
    // camera flag.
    QCOMPARE(DeviceLogRows::detailText(record.constData(), record.size(), camera), detail);
}

void tst_DeviceLogPages::craftedBlockStaysInside()
{
    // Declares 5000 records of 16 bytes but holds ten: only the ten are read, and no record
    // of that stride has room for its details.
    const QByteArray b = logBlock(10, 16, 4, 5000);
    // The block size sets the limit: (168 - 8) / 16 = 10 records fit, whatever the header claims.
    QCOMPARE(DeviceLogRows::recordCount(b.constData(), b.size()), 10);
    const QStringList types(74, QStringLiteral("x"));
    QCOMPARE(DeviceLogRows::row(b.constData(), b.size(), 9, true, types).detail,
             QStringLiteral("No Info"));
    // A stride of 8 cannot hold the main type at byte 9, and such a block counts as having no
    // records.
    QCOMPARE(DeviceLogRows::recordCount(logBlock(3, 8).constData(), 8 + 24), 0);
    QByteArray farCode = logBlock(1, 64);
    // Byte 12 selects the type text. Code 200 lies beyond the 74 names supplied and must give an
    // empty text, not a read past the list.
    farCode[8 + 12] = char(200);
    QCOMPARE(DeviceLogRows::row(farCode.constData(), farCode.size(), 0, true, types).type,
             QString());
}

void tst_DeviceLogPages::oldLogSearchWritesCriteriaThenReads()
{
    DevLog *page = m_fixture.openListedPage<DevLog>(kLogOther);
    QVERIFY(page);
    // Opening the page already loads the list, as the next test shows, so the journal is cleared
    // to count only the calls made by the search.
    KVSimFleet::instance()->clearJournal();
    page->typeCombo()->setCurrentIndex(3);
    page->startDate()->setDate(QDate(2015, 12, 1));
    page->startTime()->setTime(QTime(8, 30, 0));
    page->searchButton()->click();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kLogOther, 580);
    QCOMPARE(sent.size(), 56);
    // Each pair is a byte offset and the 32-bit value expected there. Years count from 1900, so
    // 2015 is sent as 115, while months count from 1, so December is 12. Offset 52 holds the
    // position of the type box.
    const QList<QPair<int, quint32>> expected = {{52, 3}, {4, 115}, {8, 12}, {12, 1},
                                                 {16, 8}, {20, 30}, {24, 0}};
    for (const auto &e : expected)
        QCOMPARE(ConfigPageFixture::u32(sent, e.first), e.second);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 580")), 1);
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("param 324")), 1);
}

void tst_DeviceLogPages::oldLogListEndsAtEmptyEntry()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kLogOther, [](KVSimDevice &d) {
        DeviceLogList list = {};
        list.size = sizeof(list);
        // Entries 0 to 11 are filled, 12 stays empty and 13 is filled again below. Skipping the
        // gap would give 13 rows; stopping at the first empty entry gives 12.
        for (int k = 0; k < 12; ++k) {
            qstrncpy(list.entries[k][0], "2026-01-01 00:00:00", 32);
            qstrncpy(list.entries[k][1], "event", 32);
        }
        qstrncpy(list.entries[13][0], "after the end", 32);
        // This QByteArray constructor copies the bytes, so the image does not depend on the local
        // list after the lambda ends.
        d.currentImage(324).header =
            QByteArray(reinterpret_cast<const char *>(&list), sizeof(list));
    }));
    DevLog *page = m_fixture.openListedPage<DevLog>(kLogOther);
    QVERIFY(page);
    QCOMPARE(page->table()->rowCount(), 12);
    QCOMPARE(page->table()->item(11, 0)->text(), QStringLiteral("12"));
    QCOMPARE(page->table()->item(11, 2)->text(), QStringLiteral("event"));
}

void tst_DeviceLogPages::oldLogFailedWriteReadsNothing()
{
    DevLog *page = m_fixture.openListedPage<DevLog>(kLogOther);
    QVERIFY(page);
    KVSimFleet::instance()->clearJournal();
    // The fault covers only parameter 580, so nothing set here would stop a read of 324. Its count
    // of 0 shows that the page itself gives up after the failed write, instead of listing results
    // for criteria the device never took.
    KVSimFleet::instance()->failOperation(QStringLiteral("SetParam"), 7, kLogOther, 580);
    page->searchButton()->click();
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 580")), 1);
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("param 324")), 0);
    // The failure with the device's answer: it did not take the order.
    QCOMPARE(m_fixture.frame()->statusText(), QStringLiteral("t613 t650 t5430"));
}

int main(int argc, char **argv)
{
    // Writing main out, where QTEST_MAIN would supply it, puts prepareHome ahead of the
    // QApplication constructor. Keep that order, so that the application starts with the home
    // already prepared.
    prepareHome(QStringLiteral("vexacfgdevlog"));
    QApplication app(argc, argv);
    tst_DeviceLogPages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_devicelogpages.moc"
