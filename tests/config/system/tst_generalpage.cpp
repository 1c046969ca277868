#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "DateEdit.h"
#include "GeneralPage.h"
#include "GroupBox.h"
#include "InputSweep.h"
#include "TimeEdit.h"

#include <QtTest>

using namespace ConfigTestEnv;
using ConfigPageFixture::u32;

namespace {

} // namespace

// The general page in the remote configuration dialog over the simulated fleet, registered
// and opened the way the running client does it.
class tst_GeneralPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    void cleanup()
    {
        m_fixture.dialog.reset();
        setEdition(QStringLiteral("tarvelon"));
    }

    void layoutBySizeWord_data();
    void layoutBySizeWord();
    void nvrFormatsLiveInTail();
    void dateRuleAcrossYearIsRefused();
    void clockRollsOverMidnight();
    void defaultsCountAsEdit();
    void clockYearSavedWhole();
    void troskTimeOnlyKeepsDate();
    void ruleFieldsSentUnderUnknownRule();
    void ruleTimePastTheDayKeptAfterFailedSave_data();
    void ruleTimePastTheDayKeptAfterFailedSave();

private:
    GeneralPage *openPage(const QString &device);
    void setHeader(const QString &device, const QByteArray &header);

    ConfigPageFixture::Fixture m_fixture;
};

void tst_GeneralPage::initTestCase()
{
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::Dvr16, kNetDvr16, 7411),
                             fleetDevice(KVSimDevice::Nvr32, kCampusNvr32, 7412)}));
}

GeneralPage *tst_GeneralPage::openPage(const QString &device)
{
    return m_fixture.openListedPage<GeneralPage>(device);
}

void tst_GeneralPage::setHeader(const QString &device, const QByteArray &header)
{
    QVERIFY(KVSimFleet::instance()->editDevice(device, [&header](KVSimDevice &d) {
        d.currentImage(524).header = header;
    }));
}

void tst_GeneralPage::layoutBySizeWord_data()
{
    QTest::addColumn<int>("sizeWord");
    QTest::newRow("old") << 72;
    QTest::newRow("new") << 152;
    QTest::newRow("larger") << 200;
}

// The page answers in the layout the device spoke: the old one with its two block size words
// and its choice offsets, the new one with the device's size word kept; every byte the page
// does not own goes back as it came.
void tst_GeneralPage::layoutBySizeWord()
{
    QFETCH(int, sizeWord);
    const bool old = sizeWord == 72;
    const int size = old ? 72 : 152;
    QByteArray header(size, '\0');
    for (int k = 0; k < size; ++k)
        header[k] = char(0x80 | (k & 0x3F));
    qToLittleEndian<quint32>(quint32(sizeWord), header.data());
    qToLittleEndian<quint32>(old ? 0x4444u : 44u, header.data() + 4);
    qToLittleEndian<quint32>(old ? 0x1212u : 20u, header.data() + 48);
    // Plausible clock, formats, rule and network-time values.
    const char time[] = {char(26), 0, 6, 15, 10, 20, 30};
    header.replace(8, 7, QByteArray(time, 7));
    header[16] = 0;
    header[17] = 1;
    header[18] = 0;
    header[20] = 0;
    header[52] = 1;
    header[57] = 5;
    setHeader(kNetDvr16, header);

    GeneralPage *page = openPage(kNetDvr16);
    QVERIFY(page);
    QCOMPARE(page->record().oldLayout(), old);
    pickEntry(page->choice135Combo(), 3);
    pickEntry(page->choice154Combo(), 1);
    pickEntry(page->dateFormatCombo(), 2);
    m_fixture.dialog->frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNetDvr16, 524);
    QCOMPARE(sent.size(), size);
    QCOMPARE(u32(sent, 0), quint32(sizeWord));
    QCOMPARE(u32(sent, 4), 44u);
    QCOMPARE(u32(sent, 48), old ? 12u : 20u);
    QCOMPARE(int(sent[4 + 13]), 2);                 // a recorder's date format: time block
    QCOMPARE(int(sent[old ? 66 : 74]), 3);
    QCOMPARE(int(sent[old ? 71 : 79]), 1);
    QByteArray expected = header;
    const QList<int> owned = old ? QList<int>{0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17,
                                              18, 19, 20, 21, 22, 23, 24, 25, 26, 36, 37, 38,
                                              44, 45, 46, 48, 49, 50, 51, 52, 56, 57, 66, 71}
                                 : QList<int>{8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21,
                                              22, 23, 24, 25, 26, 36, 37, 38, 44, 45, 46, 52,
                                              56, 57, 74, 79, 80};
    for (int k = 0; k < size; ++k) {
        if (!owned.contains(k))
            QVERIFY2(sent[k] == expected[k], qPrintable(QString::number(k)));
    }
    QCOMPARE(int(sent[old ? 64 : 72]), int(expected[old ? 64 : 72]));
}

// An NVR keeps its clock formats beyond the time block.
void tst_GeneralPage::nvrFormatsLiveInTail()
{
    QByteArray header(152, '\0');
    qToLittleEndian<quint32>(152u, header.data());
    header[76] = 1;
    header[77] = 1;
    header[4 + 12] = 0;
    header[4 + 13] = 2;
    setHeader(kCampusNvr32, header);
    GeneralPage *page = openPage(kCampusNvr32);
    QVERIFY(page);
    QCOMPARE(page->dateFormatCombo()->currentIndex(), 1);
    QCOMPARE(page->timeFormatCombo()->currentIndex(), 1);
    QVERIFY(!page->meridiemEdit()->isHidden());
    pickEntry(page->timeFormatCombo(), 0);
    m_fixture.dialog->frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kCampusNvr32, 524);
    QCOMPARE(int(sent[77]), 0);
    QCOMPARE(int(sent[76]), 1);
    QCOMPARE(int(sent[4 + 13]), 2);
    QVERIFY(page->meridiemEdit()->isHidden());
}

void tst_GeneralPage::dateRuleAcrossYearIsRefused()
{
    GeneralPage *page = openPage(kNetDvr16);
    QVERIFY(page);
    page->dstGroup()->setChecked(true);
    emit page->dstGroup()->clicked(true);
    pickEntry(page->dstRuleCombo(), 1);
    QVERIFY(page->dateRuleGroup()->isEnabled());
    QVERIFY(!page->weekRuleGroup()->isEnabled());
    page->ruleDateEdit(false)->setDate(QDate(2026, 11, 1));
    page->ruleDateEdit(true)->setDate(QDate(2027, 3, 31));
    setTimeAsOperator(page->ruleTimeEdit(true, false), QTime(2, 0));
    setTimeAsOperator(page->ruleTimeEdit(true, true), QTime(2, 0));
    KVSimFleet::instance()->clearJournal();
    m_fixture.answer = -1;
    m_fixture.dialog->frame()->paramSetSlot();
    QCOMPARE(m_fixture.questions.size(), 1);
    QCOMPARE(m_fixture.questions.at(0).titleId, 1631);
    QCOMPARE(m_fixture.questions.at(0).message, QStringLiteral("t153"));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    // Cancel puts the end on the start, which is then accepted.
    QCOMPARE(page->ruleDateEdit(true)->date(), QDate(2026, 11, 1));
    m_fixture.dialog->frame()->paramSetSlot();
    QCOMPARE(m_fixture.questions.size(), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNetDvr16, 524);
    QCOMPARE(int(sent[4 + 16]), 1);
    QCOMPARE(int(sent[4 + 36]), 26);
    QCOMPARE(int(sent[4 + 37]), 11);
    QCOMPARE(int(sent[4 + 38]), 1);
}

// The shown clock runs on from the time read, over midnight into the next day.
void tst_GeneralPage::clockRollsOverMidnight()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kNetDvr16, [](KVSimDevice &d) {
        d.setClockFromFields(2026, 12, 14, 23, 59, 58);
    }));
    qint64 elapsedMs = 0;
    RemoteSetWidget *frame = m_fixture.open(kNetDvr16);
    frame->pageButton(GeneralPage::CatalogueIndex)->click();
    auto *page = qobject_cast<GeneralPage *>(frame->page(GeneralPage::CatalogueIndex));
    QVERIFY(page);
    page->setElapsedSource([&elapsedMs] { return elapsedMs; });
    frame->brush();
    QCOMPARE(page->dateEdit()->date(), QDate(2026, 12, 14));
    const QTime read = page->timeEdit()->time();
    QVERIFY(read >= QTime(23, 59, 58));
    elapsedMs = 5000;
    page->timeAdd();
    QCOMPARE(page->dateEdit()->date(), QDate(2026, 12, 15));
    frame->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNetDvr16, 524);
    QCOMPARE(qFromLittleEndian<qint16>(sent.constData() + 8), qint16(26));
    QCOMPARE(int(sent[10]), 12);
    QCOMPARE(int(sent[11]), 15);
    QCOMPARE(int(sent[12]), 0);
    QVERIFY(int(sent[14]) >= 3);
}

void tst_GeneralPage::defaultsCountAsEdit()
{
    GeneralPage *page = openPage(kNetDvr16);
    QVERIFY(page);
    QVERIFY(!m_fixture.dialog->frame()->saveButton()->isEnabled());
    m_fixture.dialog->frame()->defaultParameter();
    QTRY_VERIFY(m_fixture.dialog->frame()->saveButton()->isEnabled());
    QCOMPARE(callCount(QStringLiteral("QueryDefaultParamEx"), QStringLiteral("param 524")), 1);
}

// The device's clock is not one the page shows (year 1899: its year field reads 0xFF9B), so
// the page shows the computer's; the operator sets the date to 2006: the device receives the
// year he set, all 16 bits of it, not his low byte with its own high byte (0xFF06, 1750).
void tst_GeneralPage::clockYearSavedWhole()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kNetDvr16, [](KVSimDevice &d) {
        d.setClockFromFields(1899, 6, 15, 10, 0, 0);
    }));
    GeneralPage *page = openPage(kNetDvr16);
    QVERIFY(page);
    page->dateEdit()->setDate(QDate(2006, 1, 2));
    QTRY_VERIFY(m_fixture.dialog->frame()->saveButton()->isEnabled());
    m_fixture.dialog->frame()->saveButton()->click();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNetDvr16, 524);
    QCOMPARE(qFromLittleEndian<qint16>(sent.constData() + 8), qint16(6));
    QCOMPARE(int(sent[10]), 1);
    QCOMPARE(int(sent[11]), 2);
}

// The Trosk edition shows the device's date in the Persian calendar. 2025-05-20 is day 30 of
// the second Persian month, a day the Gregorian calendar's second month lacks: the field shows
// it all the same, and a change of the time alone keeps the device's date.
void tst_GeneralPage::troskTimeOnlyKeepsDate()
{
    setEdition(QStringLiteral("TROSK"));
    QVERIFY(KVSimFleet::instance()->editDevice(kNetDvr16, [](KVSimDevice &d) {
        d.setClockFromFields(2025, 5, 20, 10, 0, 0);
        d.currentImage(524).header[4 + 13] = 1; // year-month-day
    }));
    RemoteSetWidget *frame = m_fixture.open(kNetDvr16);
    frame->pageButton(GeneralPage::CatalogueIndex)->click();
    auto *page = qobject_cast<GeneralPage *>(frame->page(GeneralPage::CatalogueIndex));
    QVERIFY(page);
    page->setElapsedSource([] { return qint64(0); });
    frame->brush();
    QCOMPARE(page->dateEdit()->text(), QStringLiteral("1404-02-30"));
    setTimeAsOperator(page->timeEdit(), QTime(11, 30, 0));
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    frame->saveButton()->click();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNetDvr16, 524);
    QCOMPARE(qFromLittleEndian<qint16>(sent.constData() + 8), qint16(25));
    QCOMPARE(int(sent[10]), 5);
    QCOMPARE(int(sent[11]), 20);
    QCOMPARE(int(sent[12]), 11);
    QCOMPARE(int(sent[13]), 30);
}

// A rule byte the list has no entry for (0x7F, from a device or a client of another kind):
// the page shows the by-date rows, as for any rule but by week, and what the operator changes
// there reaches the device, field by field; the rule byte and every other byte go back as read.
void tst_GeneralPage::ruleFieldsSentUnderUnknownRule()
{
    QByteArray header = KVSimFleet::instance()->device(kNetDvr16).currentImage(524).header;
    header[4 + 14] = 1;
    header[4 + 16] = char(0x7F);
    for (int k = 4 + 28; k < 4 + 44; ++k)
        header[k] = char(0x7F);
    setHeader(kNetDvr16, header);
    GeneralPage *page = openPage(kNetDvr16);
    QVERIFY(page);
    QVERIFY(page->dateRuleGroup()->isVisibleTo(page));
    QVERIFY(page->dateRuleGroup()->isEnabled());
    QVERIFY(page->ruleTimeEdit(true, true)->isEnabled());
    page->ruleDateEdit(true)->setDate(QDate(2031, 10, 27));
    setTimeAsOperator(page->ruleTimeEdit(true, true), QTime(3, 4, 5));
    KVSimFleet::instance()->clearJournal();
    m_fixture.dialog->frame()->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNetDvr16, 524);
    QByteArray expected = header;
    const char end[] = {31, 10, 27, 0x7F, 3, 4, 5};
    expected.replace(4 + 36, 7, QByteArray(end, 7));
    // The clock goes out with every Save.
    for (int k = 8; k < 15; ++k)
        expected[k] = sent[k];
    QCOMPARE(sent, expected);
}

void tst_GeneralPage::ruleTimePastTheDayKeptAfterFailedSave_data()
{
    QTest::addColumn<bool>("byDate");
    QTest::addColumn<bool>("end");
    QTest::addColumn<int>("fill");
    // A start by date later than its end is the page's date rule's to refuse, not a write.
    for (int fill : {0x7F, 0xC1}) {
        QTest::addRow("by week start, 0x%02X", fill) << false << false << fill;
        QTest::addRow("by week end, 0x%02X", fill) << false << true << fill;
        QTest::addRow("by date end, 0x%02X", fill) << true << true << fill;
    }
}

// A rule's start or end time read with an hour past 23 (a record filled by another client)
// shows midnight, whatever the input held before the read; the operator steps its hour, the
// device refuses the Save: the time stays, Save stays on, and the next Save sends it.
void tst_GeneralPage::ruleTimePastTheDayKeptAfterFailedSave()
{
    QFETCH(bool, byDate);
    QFETCH(bool, end);
    QFETCH(int, fill);
    KVSimFleet *fleet = KVSimFleet::instance();
    QByteArray header = fleet->device(kNetDvr16).currentImage(524).header;
    header[4 + 14] = 1;
    header[4 + 16] = char(byDate ? 1 : 0);
    for (int k = 4 + 28; k < 4 + 44; ++k)
        header[k] = char(fill);
    setHeader(kNetDvr16, header);
    GeneralPage *page = openPage(kNetDvr16);
    QVERIFY(page);
    RemoteSetWidget *frame = m_fixture.dialog->frame();
    TimeEdit *edit = page->ruleTimeEdit(byDate, end);
    QVERIFY(edit->isVisibleTo(page) && edit->isEnabled());
    // What the input held before the record was read again (the last hour of the day, where
    // a step up changes nothing) is not what it shows.
    setTimeAsOperator(edit, QTime(23, 30));
    frame->brush();
    QCOMPARE(edit->time(), QTime(0, 0));
    QVERIFY(!frame->saveButton()->isEnabled());
    InputSweep::stepClock(edit, 1, QDateTimeEdit::HourSection);
    QCOMPARE(edit->time(), QTime(1, 0));
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    fleet->failOperation(QStringLiteral("SetParam"), KV_ERR_OFFLINE, kNetDvr16);
    frame->paramSetSlot();
    QCoreApplication::processEvents();
    QCOMPARE(fleet->device(kNetDvr16).currentImage(524).header.mid(4 + 28, 16),
             header.mid(4 + 28, 16));
    QCOMPARE(edit->time(), QTime(1, 0));
    QVERIFY(frame->saveButton()->isEnabled());
    fleet->clearFaults();
    fleet->clearJournal();
    frame->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    const QByteArray sent = fleet->lastSet(kNetDvr16, 524);
    QCOMPARE(sent.mid(4 + (end ? 40 : 32), 3), QByteArray("\x01\x00\x00", 3));
    // The other end's time, not changed, goes out as read.
    QCOMPARE(sent.mid(4 + (end ? 32 : 40), 3), header.mid(4 + (end ? 32 : 40), 3));
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfggeneral"));
    QApplication app(argc, argv);
    tst_GeneralPage tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_generalpage.moc"
