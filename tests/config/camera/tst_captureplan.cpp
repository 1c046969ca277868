/*
 * Checks the snapshot plan page by driving its widgets and comparing bytes, both in the page's own
 * record and in what the simulated recorder received or stored. One patterned plan image is built
 * when the suite starts and kept in m_599. It is put back before each test, and the copy and save
 * tests measure their results against it. Painting and copying mark the page as modified; the plan
 * reaches the device through setParam or the Save button.
 */
#include "CameraPageFixture.h"
#include "CapturePlan.h"
#include "CopyWidget.h"
#include "LanguageTable.h"
#include "WeekScheduleBoard.h"
#include "WeekScheduleFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace ConfigTestEnv;
using ConfigPageFixture::paintHalfHours;

namespace {

const QString kDepotHybrid = QStringLiteral("Depot hybrid");

// Overwrites bytes in place, so the items must already have their sizes. At one offset all eight
// channels differ, since 29 times a channel gap of 1 to 7 is at most 203 and cannot wrap to zero;
// a copy between the wrong channels therefore shows. Channel 1, byte 8 becomes 29 + 40 + 3 = 72.
void fillPlanPattern(QVector<QByteArray> &items)
{
    for (int ch = 0; ch < items.size(); ++ch) {
        for (int k = 0; k < items[ch].size(); ++k)
            items[ch][k] = char((ch * 29 + k * 5 + 3) & 0xFF);
    }
}

} // namespace

// The hybrid recorder's snapshot plan over the simulated fleet, opened as the client does.
class tst_CapturePlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init();
    void cleanup() { m_fixture.dialog.reset(); }

    void namesAnalogThenIpChannels();
    void kindDragTogglesOnlyItsBit();
    void copyCarriesTheWholeBlock();
    void operatorPaintsCopiesAndSaves();

private:
    ConfigPageFixture::Fixture m_fixture;
    QVector<QByteArray> m_599;
};

void tst_CapturePlan::initTestCase()
{
    KVSimDevice hybrid = fleetDevice(KVSimDevice::Hybrid, kDepotHybrid, 7461);
    hybrid.info.analogCount = 4;
    hybrid.setChannelCount(8);
    hybrid.resetParameters();
    fillPlanPattern(hybrid.currentImage(599).items);
    m_599 = hybrid.currentImage(599).items;
    QVERIFY(m_fixture.start({hybrid}));
}

void tst_CapturePlan::init()
{
    m_fixture.reset();
    // Gives every test the same starting bytes, whatever plan an earlier test stored in the
    // device.
    QVERIFY(KVSimFleet::instance()->editDevice(kDepotHybrid, [this](KVSimDevice &d) {
        d.currentImage(599).items = m_599;
    }));
}

void tst_CapturePlan::namesAnalogThenIpChannels()
{
    auto *page = CameraPageFixture::openListedPage<CapturePlan>(m_fixture, kDepotHybrid);
    QVERIFY(page);
    QComboBox *box = page->channelCombo();
    QCOMPARE(box->count(), 8);
    const QString ch = getText(1487);
    QCOMPARE(box->itemText(0), ch + QLatin1Char('1'));
    QCOMPARE(box->itemText(3), ch + QLatin1Char('4'));
    // Numbering starts again at 1 for the IP channels: index 4 is the first and index 7 the
    // fourth, told apart by the prefix from text 527.
    QCOMPARE(box->itemText(4), getText(527) + QLatin1Char(' ') + ch + QLatin1Char('1'));
    QCOMPARE(box->itemText(7), getText(527) + QLatin1Char(' ') + ch + QLatin1Char('4'));
    QCOMPARE(page->typeButton(1)->text(), getText(64));
    // The channel chosen before a Refresh is chosen again.
    box->setCurrentIndex(6);
    m_fixture.frame()->refreshButton()->click();
    QTRY_COMPARE(page->currentChannel(), 6);
    QCOMPARE(box->currentIndex(), 6);
    QCOMPARE(box->count(), 8);
    QVERIFY(!RemoteConfig::pageModified(CapturePlan::CatalogueIndex));
}

void tst_CapturePlan::kindDragTogglesOnlyItsBit()
{
    auto *page = CameraPageFixture::openListedPage<CapturePlan>(m_fixture, kDepotHybrid);
    QVERIFY(page);
    page->typeButton(1)->click();
    const QByteArray before = page->record(0);
    paintHalfHours(page->scheduleFrame(), 2, 0, 47);
    QTRY_VERIFY(RemoteConfig::pageModified(CapturePlan::CatalogueIndex));
    const QByteArray after = page->record(0);
    for (int k = 0; k < CapturePlan::RecordSize; ++k) {
        // After 8 head bytes come rows of 48 half hours, so row 2 covers bytes 104 to 151. There
        // the XOR must show bit 0x02, the one of button 1, flipped whether it was set or clear
        // before; elsewhere it must show no change.
        const bool painted = k >= 8 + 2 * 48 && k < 8 + 3 * 48;
        QCOMPARE(int(after.at(k) ^ before.at(k)), painted ? 0x02 : 0);
    }
}

void tst_CapturePlan::copyCarriesTheWholeBlock()
{
    auto *page = CameraPageFixture::openListedPage<CapturePlan>(m_fixture, kDepotHybrid);
    QVERIFY(page);
    page->channelCombo()->setCurrentIndex(1);
    page->copyButton()->click();
    QVERIFY(page->copyWindow());
    page->copyWindow()->channelBoxes[3]->setChecked(true);
    page->copyWindow()->okButton->click();
    QTRY_VERIFY(RemoteConfig::pageModified(CapturePlan::CatalogueIndex));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kDepotHybrid, 599);
    // All eight channels go out together, 3136 bytes, so the loop can also prove that the seven
    // channels not copied to are unaltered.
    QCOMPARE(sent.size(), 8 * 392);
    for (int ch = 0; ch < 8; ++ch) {
        QByteArray expected = m_599[ch];
        if (ch == 3)
            expected.replace(8, 384, m_599[1].mid(8)); // row 7 included, head kept
        QVERIFY2(sent.mid(ch * 392, 392) == expected, qPrintable(QString::number(ch)));
    }
}

// As an operator does it: Monday 08:00-10:00 on channel 2, copied to 3, saved; both stored
// records hold the bits.
void tst_CapturePlan::operatorPaintsCopiesAndSaves()
{
    auto *page = CameraPageFixture::openListedPage<CapturePlan>(m_fixture, kDepotHybrid);
    QVERIFY(page);
    page->channelCombo()->setCurrentIndex(1);
    paintHalfHours(page->scheduleFrame(), 1, 16, 19);
    page->copyButton()->click();
    page->copyWindow()->channelBoxes[2]->setChecked(true);
    page->copyWindow()->okButton->click();
    QTRY_VERIFY(m_fixture.frame()->saveButton()->isEnabled());
    m_fixture.frame()->saveButton()->click();
    QTRY_VERIFY(!KVSimFleet::instance()->lastSet(kDepotHybrid, 599).isEmpty());
    QByteArray stored;
    // Used only to read: the lambda joins the records at indexes 1 and 2, so the second one starts
    // at byte 392.
    QVERIFY(KVSimFleet::instance()->editDevice(kDepotHybrid, [&stored](KVSimDevice &d) {
        stored = d.currentImage(599).items.value(1) + d.currentImage(599).items.value(2);
    }));
    for (int half = 16; half <= 19; ++half) {
        // Row 1 starts at 8 + 48 = 56, so half hours 16 to 19 are bytes 72 to 75. No type button
        // was pressed, and the drag flips bit 0x01.
        const int at = 8 + 48 + half;
        QCOMPARE(int(stored.at(at) ^ m_599[1].at(at)), 0x01);
        QCOMPARE(stored.at(392 + at), stored.at(at));
    }
}

QTEST_MAIN(tst_CapturePlan)
#include "tst_captureplan.moc"
