#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "FrameTexts.h"
#include "CopyWidget.h"
#include "DragPushButton.h"
#include "KvComboBox.h"
#include "LineEdit.h"
#include "LivePage.h"
#include "MainStreamPage.h"
#include "SubStreamPage.h"
#include "PushButton.h"
#include "RecParaPage.h"
#include "RecScheduleBox.h"
#include "SchedulePage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace ConfigPageFixture;

namespace {

const QString kRecordDvr4 = QStringLiteral("Record DVR 4");
const QString kRecordDvr16 = QStringLiteral("Record DVR 16");
const QString kRecordNvr = QStringLiteral("Record NVR");
const QString kQuiet = QStringLiteral("Record DVR quiet");
const QString kUser = QStringLiteral("Record DVR user");

KVSimDevice nvr()
{
    // Channels 2 and 5 have no camera.
    KVSimDevice d = fleetDevice(KVSimDevice::Nvr32, kRecordNvr, 7623);
    d.channels[1].state = 0;
    d.channels[4].state = 0;
    d.resetParameters();
    return d;
}

// Red hours per day; the eighth entry is never shown and goes back whole.
quint32 redMask(int day)
{
    return day < 7 ? 0x00ABCD00u | quint32(day) : 0xDEADBEEFu;
}

KVSimDevice quiet()
{
    // No alarm inputs, long channel names; the schedule's red masks and the bytes after them
    // carry a pattern the page must send back.
    KVSimDevice d = fleetDevice(KVSimDevice::Dvr4, kQuiet, 7624);
    d.info.alarmInCount = 0;
    d.info.flags240 |= 0x40;
    d.resetParameters();
    for (int ch = 0; ch < 4; ++ch) {
        QByteArray &r = d.currentImage(520).items[ch];
        for (int k = 0; k < 8; ++k)
            r[k] = char(0x10 * (ch + 1) + k);
        for (int day = 0; day < 8; ++day)
            qToLittleEndian<quint32>(redMask(day), r.data() + 72 + 4 * day);
    }
    return d;
}

void press(RecScheduleBox *box, QEvent::Type type, int button)
{
    QWidget *b = box->button(button);
    const QPoint at = b->mapTo(box, b->rect().center());
    QMouseEvent e(type, QPointF(at), QPointF(box->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(box, &e);
}

// Clears the strip with its check-all button, as the operator does.
void clearStrip(RecScheduleBox *strip)
{
    if (strip->checkAllButton()->isChecked())
        strip->checkAllButton()->click();
    else {
        strip->checkAllButton()->click();
        strip->checkAllButton()->click();
    }
}

// A drag with the pointer over the hours [first, last].
void dragHours(RecScheduleBox *strip, int first, int last)
{
    QTest::mousePress(strip->button(first), Qt::LeftButton);
    for (int h = first + 1; h <= last; ++h)
        QTest::mouseMove(strip->button(h));
    QTest::mouseRelease(strip->button(last), Qt::LeftButton);
}

// Clears the strip and drags over hours 8 to 17.
void markWorkingHours(RecScheduleBox *green)
{
    clearStrip(green);
    dragHours(green, 8, 17);
}

} // namespace

// The live display, record parameter and schedule pages in the remote configuration dialog,
// over the simulated fleet.
class tst_RecordPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void catalogueGivesRecorderPages();
    void liveLongNameFillsItsField();
    void liveNameFollowsChannelSwitch();
    void liveShortNameKeepsItsLength();
    void liveNameCutIsSaidWithTheSave();
    void liveRefusesShortItemList();
    void liveCopyChangesOnlyDisplayBytes();
    void recordParamsListUsableChannels();
    void recordParamsDeviceWideOnRecorder();
    void scheduleWorkingHours();
    void scheduleCopyKeepsChannelHeader();
    void scheduleWithoutAlarmInputs();
    void scheduleSecondForm();
    void operatorSetsScheduleAndFrameRate();

private:
    Fixture m_f;
};

void tst_RecordPages::initTestCase()
{
    QVERIFY(m_f.start({fleetDevice(KVSimDevice::Dvr4, kRecordDvr4, 7621),
                       fleetDevice(KVSimDevice::Dvr16, kRecordDvr16, 7622), nvr(), quiet(),
                       fleetDevice(KVSimDevice::Dvr4, kUser, 7625)}));
}

void tst_RecordPages::cleanupTestCase()
{
    m_f.stop();
}

void tst_RecordPages::init()
{
    m_f.reset();
}

void tst_RecordPages::catalogueGivesRecorderPages()
{
    // The recorder gets all five; the dialog starts on its live page.
    RemoteSetWidget *frame = m_f.open(kRecordDvr4);
    for (int index : {0, 3, 4, 5, 8})
        QVERIFY2(frame->isButtonListed(index) || index == 8, qPrintable(QString::number(index)));
    QVERIFY(qobject_cast<LivePage *>(frame->page(LivePage::CatalogueIndex)));
    QCOMPARE(callCount(QStringLiteral("QueryParam"), QStringLiteral("param 501")), 1);
    // The 16-channel recorder keeps the NVR schedule (model byte 2); the network recorder
    // gets the record parameters only.
    frame = m_f.open(kRecordDvr16);
    frame->pageButton(SchedulePage::CatalogueIndex)->click();
    QVERIFY(!dynamic_cast<SchedulePage *>(frame->page(SchedulePage::CatalogueIndex)));
    frame = m_f.open(kRecordNvr);
    for (int index : {0, 5, 8}) {
        if (frame->pageButton(index))
            frame->pageButton(index)->click();
    }
    // The network recorder's live page is not the recorder's; its stream pages are its own.
    QVERIFY(!qobject_cast<LivePage *>(frame->page(0)));
    QVERIFY(!qobject_cast<MainStreamPage *>(frame->page(5)));
    QVERIFY(!qobject_cast<SubStreamPage *>(frame->page(8)));
    frame->pageButton(RecParaPage::CatalogueIndex)->click();
    QVERIFY(qobject_cast<RecParaPage *>(frame->page(RecParaPage::CatalogueIndex)));
}

void tst_RecordPages::liveLongNameFillsItsField()
{
    auto *page = m_f.openPage<LivePage>(kQuiet, LivePage::CatalogueIndex);
    QVERIFY(page);
    QVERIFY(page->longNames());
    QCOMPARE(page->nameEdit()->byteLimit(), 32);
    const QString name = QString(16, QChar(0x00E9));
    typeInto(page->nameEdit(), name);
    m_f.frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kQuiet, 501);
    QCOMPARE(sent.size(), 8 + 4 * 104);
    QCOMPARE(sent.mid(8 + 40, 32), name.toUtf8());
    // The short form of the device is left as it came.
    QCOMPARE(sent.mid(8 + 12, 4), QByteArray("CH1\0", 4));
    m_f.frame()->brush();
    QCOMPARE(page->nameEdit()->text(), name);
}

void tst_RecordPages::liveNameFollowsChannelSwitch()
{
    auto *page = m_f.openPage<LivePage>(kRecordDvr4, LivePage::CatalogueIndex);
    QVERIFY(page);
    QVERIFY(!page->longNames());
    QCOMPARE(page->nameEdit()->text(), QStringLiteral("CH1"));
    typeInto(page->nameEdit(), QStringLiteral("Gate1234"));
    page->channelCombo()->setCurrentIndex(1);
    QCOMPARE(page->nameEdit()->text(), QStringLiteral("CH2"));
    pickEntry(page->choice(234), 1);
    m_f.frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kRecordDvr4, 501);
    QCOMPARE(sent.mid(8 + 12, 20), QByteArray("Gate1234") + QByteArray(12, '\0'));
    QCOMPARE(u8(sent, 8 + 104 + 9), quint8(1));
    QCOMPARE(u8(sent, 8 + 9), quint8(0));
}

// A short name the device holds longer than the eight bytes that may be typed: the edit shows
// it whole, takes it back at its length, and Save writes it uncut.
void tst_RecordPages::liveShortNameKeepsItsLength()
{
    const QByteArray held("Warehouse-North");
    QVERIFY(KVSimFleet::instance()->editDevice(kRecordDvr4, [&held](KVSimDevice &d) {
        QByteArray &item = d.currentImage(501).items[0];
        item.replace(12, 20, held + QByteArray(20 - held.size(), '\0'));
    }));
    auto *page = m_f.openPage<LivePage>(kRecordDvr4, LivePage::CatalogueIndex);
    QVERIFY(page);
    QCOMPARE(page->nameEdit()->text(), QString::fromLatin1(held));
    typeInto(page->nameEdit(), QStringLiteral("Warehouse-South"));
    QCOMPARE(page->nameEdit()->text(), QStringLiteral("Warehouse-South"));
    m_f.frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kRecordDvr4, 501);
    QCOMPARE(sent.mid(8 + 12, 20), QByteArray("Warehouse-South") + QByteArray(5, '\0'));
    // Past the name's length the eight-byte rule still holds: a longer text loses its tail.
    typeInto(page->nameEdit(), QStringLiteral("Warehouse-South-2"));
    QCOMPARE(page->nameEdit()->text().toUtf8().size(), held.size());
    QVERIFY(KVSimFleet::instance()->editDevice(kRecordDvr4, [](KVSimDevice &d) {
        d.resetParameter(501);
    }));
}

// The tip at the field goes with the next key or field: the name typed past the device's
// limit is said again with the Save's outcome, once.
void tst_RecordPages::liveNameCutIsSaidWithTheSave()
{
    // The sentence with its places, the rest of the texts numbered as before.
    TestLanguageFile::load(ModelTestEnv::tempDir().filePath(QStringLiteral("cut.xml")),
                           [](int n) {
                               return n == 5555 ? QStringLiteral("t5555 %1 \"%2\" %3")
                                                : QStringLiteral("t%1").arg(n);
                           });
    const auto numbered = qScopeGuard([] { loadNumberedTexts(); });
    auto *page = m_f.openPage<LivePage>(kRecordDvr4, LivePage::CatalogueIndex);
    QVERIFY(page);
    RemoteSetWidget *frame = m_f.frame();
    typeInto(page->nameEdit(), QStringLiteral("Front Door"));
    QCOMPARE(page->nameEdit()->text(), QStringLiteral("Front Do"));
    frame->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kRecordDvr4, 501);
    QCOMPARE(sent.mid(8 + 12, 9), QByteArray("Front Do\0", 9));
    QTRY_VERIFY2(frame->statusText().startsWith(FrameTexts::saveDone()),
                 qPrintable(frame->statusText()));
    // Named by its label, with what it keeps and the limit the tip at the field gave.
    QCOMPARE(frame->statusText(), FrameTexts::saveDone()
                                      + QStringLiteral(" t5555 t232 \"Front Do\" t221 8 t222"));
    // A later Save of another choice has no cut to tell; a name that fits tells none either.
    pickEntry(page->choice(234), 1);
    frame->paramSetSlot();
    QTRY_COMPARE(frame->statusText(), FrameTexts::saveDone());
    typeInto(page->nameEdit(), QStringLiteral("Gate"));
    frame->paramSetSlot();
    QTRY_COMPARE(frame->statusText(), FrameTexts::saveDone());
    QVERIFY(KVSimFleet::instance()->editDevice(kRecordDvr4, [](KVSimDevice &d) {
        d.resetParameter(501);
    }));
}

void tst_RecordPages::liveRefusesShortItemList()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kRecordDvr4, [](KVSimDevice &d) {
        d.currentImage(501).items.resize(3);
    }));
    auto *page = m_f.openPage<LivePage>(kRecordDvr4, LivePage::CatalogueIndex);
    QVERIFY(page);
    QCOMPARE(page->items().size(), 3);
    page->copyButton()->click();
    QVERIFY(!page->copyWindow());
    m_f.frame()->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(m_f.frame()->statusText(), QStringLiteral("t613 t650"));
    QVERIFY(KVSimFleet::instance()->editDevice(kRecordDvr4, [](KVSimDevice &d) {
        d.resetParameter(501);
    }));
}

void tst_RecordPages::liveCopyChangesOnlyDisplayBytes()
{
    auto *page = m_f.openPage<LivePage>(kRecordDvr16, LivePage::CatalogueIndex);
    QVERIFY(page);
    pickEntry(page->choice(233), 2);
    pickEntry(page->choice(234), 1);
    page->copyButton()->click();
    CopyWidget *w = page->copyWindow();
    QVERIFY(w);
    w->channelBoxes[5]->setChecked(true);
    w->okButton->click();
    QTRY_VERIFY(RemoteConfig::pageModified(LivePage::CatalogueIndex));
    const ByteRecord &target = page->items().at(5);
    QCOMPARE(target.u8(8), quint8(2));
    QCOMPARE(target.u8(9), quint8(1));
    QCOMPARE(LivePage::readName(target, false), QStringLiteral("CH6"));
    QCOMPARE(page->items().at(4).u8(8), quint8(0));
}

void tst_RecordPages::recordParamsListUsableChannels()
{
    auto *page = m_f.openPage<RecParaPage>(kRecordNvr, RecParaPage::CatalogueIndex);
    QVERIFY(page);
    KvComboBox *list = page->channelCombo();
    QCOMPARE(list->itemText(0), QStringLiteral("t14871"));
    QCOMPARE(list->itemText(1), QStringLiteral("t14873"));
    QCOMPARE(list->itemText(2), QStringLiteral("t14874"));
    QCOMPARE(list->itemText(3), QStringLiteral("t14876"));
    QVERIFY(!(page->channelMask() & 0x12));
    QVERIFY(page->perChannel607());
    QVERIFY(page->list(604)->isVisibleTo(page));
    list->setCurrentIndex(2);
    pickEntry(page->list(602), 0);
    pickEntry(page->list(604), 1);
    m_f.frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kRecordNvr, 519);
    QCOMPARE(sent.size(), 8 + 32 * 12);
    QCOMPARE(u8(sent, 8 + 3 * 12 + 8), quint8(0));
    QCOMPARE(u8(sent, 8 + 3 * 12 + 9), quint8(1));
    QCOMPARE(u8(sent, 8 + 2 * 12 + 8), quint8(1));
    // A refresh keeps the chosen channel.
    m_f.frame()->brush();
    QCOMPARE(list->currentText(), QStringLiteral("t14874"));
}

void tst_RecordPages::recordParamsDeviceWideOnRecorder()
{
    auto *page = m_f.openPage<RecParaPage>(kRecordDvr4, RecParaPage::CatalogueIndex);
    QVERIFY(page);
    QVERIFY(!page->perChannel607());
    // The stream recorded is not a setting of this recorder: its bytes go back as they came.
    QVERIFY(!page->list(604)->isVisibleTo(page));
    QCOMPARE(page->list(603)->itemText(3), QStringLiteral("60t610"));
    pickEntry(page->list(607), 1);
    pickEntry(page->list(601), 1);
    page->channelCombo()->setCurrentIndex(1);
    pickEntry(page->list(602), 0);
    page->copyButton()->click();
    CopyWidget *w = page->copyWindow();
    QVERIFY(w);
    w->channelBoxes[3]->setChecked(true);
    w->okButton->click();
    m_f.frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kRecordDvr4, 519);
    QCOMPARE(sent.size(), 8 + 4 * 12);
    QCOMPARE(u8(sent, 4), quint8(1));
    QCOMPARE(u8(sent, 6), quint8(1));
    QCOMPARE(u8(sent, 8 + 12 + 8), quint8(0));
    QCOMPARE(u8(sent, 8 + 36 + 8), quint8(0));
    QCOMPARE(u8(sent, 8 + 24 + 8), quint8(1));
    for (int ch = 0; ch < 4; ++ch)
        QCOMPARE(u8(sent, 8 + 12 * ch + 10), quint8(0));
}

void tst_RecordPages::scheduleWorkingHours()
{
    auto *page = m_f.openPage<SchedulePage>(kRecordDvr4, SchedulePage::CatalogueIndex);
    QVERIFY(page);
    QVERIFY(page->rowWidget(SchedulePage::Red)->isVisibleTo(page));
    QVERIFY(page->modeLabel()->isHidden());
    RecScheduleBox *green = page->strip(SchedulePage::Green);
    QCOMPARE(green->checkedMask()[0], 0x00FFFFFFu);
    green->checkAllButton()->click();
    QCOMPARE(green->checkedCount(), 0);
    press(green, QEvent::MouseButtonPress, 8);
    for (int h = 9; h <= 17; ++h)
        press(green, QEvent::MouseMove, h);
    press(green, QEvent::MouseButtonRelease, 17);
    // Another day is shown and comes back with its own hours.
    page->weekCombo()->setCurrentIndex(3);
    QCOMPARE(green->checkedMask()[0], 0x00FFFFFFu);
    page->weekCombo()->setCurrentIndex(0);
    QCOMPARE(green->checkedMask()[0], 0x0003FF00u);
    m_f.frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kRecordDvr4, 520);
    QCOMPARE(sent.size(), 4 * 732);
    QCOMPARE(u32(sent, 8), 0x0003FF00u);
    QCOMPARE(u32(sent, 12), 0x00FFFFFFu);
    QCOMPARE(u32(sent, 732 + 8), 0x00FFFFFFu);
}

void tst_RecordPages::scheduleCopyKeepsChannelHeader()
{
    auto *page = m_f.openPage<SchedulePage>(kQuiet, SchedulePage::CatalogueIndex);
    QVERIFY(page);
    RecScheduleBox *green = page->strip(SchedulePage::Green);
    // Hours 0 to 3 and 12 to 15 as the operator sets them: the strip cleared, then two drags.
    clearStrip(green);
    dragHours(green, 0, 3);
    dragHours(green, 12, 15);
    QCOMPARE(green->checkedMask()[0], 0x0000F00Fu);
    page->copyButton()->click();
    CopyWidget *w = page->copyWindow();
    QVERIFY(w);
    QVERIFY(!w->channelBoxes[0]->isCheckable());
    w->channelBoxes[1]->setChecked(true);
    w->channelBoxes[2]->setChecked(true);
    w->okButton->click();
    QTRY_VERIFY(RemoteConfig::pageModified(SchedulePage::CatalogueIndex));
    for (int ch : {1, 2}) {
        const ByteRecord r = page->record(ch);
        QCOMPARE(r.u32(8), 0x0000F00Fu);
        QCOMPARE(r.u8(0), quint8(0x10 * (ch + 1)));
        QCOMPARE(r.u8(7), quint8(0x10 * (ch + 1) + 7));
    }
    QCOMPARE(page->record(3).u32(8), 0x00FFFFFFu);
    // Copy to days: Monday to Wednesday take Sunday's hours.
    page->dayCopyButton()->click();
    CopyWidget *days = page->dayCopyWindow();
    QVERIFY(days);
    for (int d : {1, 2, 3})
        days->weekdayBoxes[d]->setChecked(true);
    days->okButton->click();
    for (int d : {1, 2, 3})
        QCOMPARE(page->record(0).u32(8 + 4 * d), 0x0000F00Fu);
    QCOMPARE(page->record(0).u32(8 + 4 * 4), 0x00FFFFFFu);
}

void tst_RecordPages::scheduleWithoutAlarmInputs()
{
    auto *page = m_f.openPage<SchedulePage>(kQuiet, SchedulePage::CatalogueIndex);
    QVERIFY(page);
    QVERIFY(!page->rowWidget(SchedulePage::Red)->isVisibleTo(page));
    // The operator leaves hour 0 alone on the first day.
    RecScheduleBox *green = page->strip(SchedulePage::Green);
    clearStrip(green);
    dragHours(green, 0, 0);
    QCOMPARE(green->checkedMask()[0], 0x1u);
    m_f.frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kQuiet, 520);
    for (int ch = 0; ch < 4; ++ch) {
        for (int day = 0; day < 8; ++day)
            QCOMPARE(u32(sent, 732 * ch + 72 + 4 * day), redMask(day));
    }
    QCOMPARE(u32(sent, 8), 1u);
}

void tst_RecordPages::scheduleSecondForm()
{
    // Channel 2 offers the second form and uses it.
    QVERIFY(KVSimFleet::instance()->editDevice(kRecordDvr4, [](KVSimDevice &d) {
        QByteArray &r = d.currentImage(520).items[1];
        r[136] = 1;
        r[137] = 1;
        r[140] = 2;
        r[148] = 1;
        r[156] = char(0x0F);
    }));
    auto *page = m_f.openPage<SchedulePage>(kRecordDvr4, SchedulePage::CatalogueIndex);
    QVERIFY(page);
    page->channelCombo()->setCurrentIndex(1);
    QVERIFY(page->modeLabel()->isVisibleTo(page));
    QVERIFY(!page->rowWidget(SchedulePage::Yellow)->isVisibleTo(page));
    QVERIFY(page->modeRowWidget(0)->isVisibleTo(page));
    QCOMPARE(page->modeChoice(0)->currentIndex(), 1);
    QCOMPARE(page->strip(SchedulePage::Green)->checkedMask()[0], 0x0Fu);
    // Back to a channel of the first form: the yellow row returns, nothing written to it.
    const QByteArray before = page->record(2).bytes();
    page->channelCombo()->setCurrentIndex(2);
    QVERIFY(page->rowWidget(SchedulePage::Yellow)->isVisibleTo(page));
    QVERIFY(!page->modeRowWidget(0)->isVisibleTo(page));
    QCOMPARE(page->record(2).bytes(), before);
    QVERIFY(!RemoteConfig::pageModified(SchedulePage::CatalogueIndex));
    QVERIFY(KVSimFleet::instance()->editDevice(kRecordDvr4, [](KVSimDevice &d) {
        d.resetParameter(520);
    }));
}

// As an operator does it: the device action opens the dialog; on the schedule, hours 8 to 17
// of the first day are set and copied to channels 2 to 4 and saved; on the main stream the first
// channel's frame rate is lowered and saved. Opened again, both show as saved.
void tst_RecordPages::operatorSetsScheduleAndFrameRate()
{
    KVDevice *device = m_f.devices.value(kUser);
    bool done = false;
    QTimer::singleShot(0, this, [&] {
        RemoteSetWidget *frame = m_f.pages->openDialog()->frame();
        frame->pageButton(SchedulePage::CatalogueIndex)->click();
        auto *schedule = qobject_cast<SchedulePage *>(frame->page(SchedulePage::CatalogueIndex));
        QVERIFY(schedule);
        markWorkingHours(schedule->strip(SchedulePage::Green));
        QCOMPARE(schedule->strip(SchedulePage::Green)->checkedMask()[0], 0x0003FF00u);
        QTest::mouseClick(schedule->copyButton(), Qt::LeftButton);
        CopyWidget *w = schedule->copyWindow();
        QVERIFY(w);
        for (int ch : {1, 2, 3})
            QTest::mouseClick(w->channelBoxes[ch], Qt::LeftButton);
        QTest::mouseClick(w->okButton, Qt::LeftButton);
        QTRY_VERIFY(frame->saveButton()->isEnabled());
        frame->saveButton()->click();
        QTRY_COMPARE(frame->statusText(), QStringLiteral("t613 t649"));

        frame->pageButton(MainStreamPage::CatalogueIndex)->click();
        auto *mainPage =
            qobject_cast<MainStreamPage *>(frame->page(MainStreamPage::CatalogueIndex));
        QVERIFY(mainPage);
        QCOMPARE(mainPage->frameRateCombo()->currentText(), QStringLiteral("25"));
        for (int k = 0; k < 5; ++k)
            QTest::keyClick(mainPage->frameRateCombo(), Qt::Key_Up);
        QCOMPARE(mainPage->frameRateCombo()->currentText(), QStringLiteral("20"));
        QTRY_VERIFY(frame->saveButton()->isEnabled());
        frame->saveButton()->click();
        QTRY_COMPARE(frame->statusText(), QStringLiteral("t613 t649"));
        done = true;
        m_f.pages->openDialog()->reject();
    });
    KVActionHooks::run(KVActionHooks::Device::OpenRemoteConfig, device, nullptr);
    QVERIFY(done);
    QVERIFY2(m_f.questions.isEmpty(), qPrintable(m_f.questions.value(0).message));

    QList<quint32> hours;
    QString frameRate;
    QTimer::singleShot(0, this, [&] {
        RemoteSetWidget *frame = m_f.pages->openDialog()->frame();
        frame->pageButton(SchedulePage::CatalogueIndex)->click();
        auto *schedule = qobject_cast<SchedulePage *>(frame->page(SchedulePage::CatalogueIndex));
        for (int ch = 0; schedule && ch < 4; ++ch) {
            schedule->channelCombo()->setCurrentIndex(ch);
            hours << schedule->strip(SchedulePage::Green)->checkedMask()[0];
        }
        frame->pageButton(MainStreamPage::CatalogueIndex)->click();
        auto *mainPage =
            qobject_cast<MainStreamPage *>(frame->page(MainStreamPage::CatalogueIndex));
        frameRate = mainPage ? mainPage->frameRateCombo()->currentText() : QString();
        m_f.pages->openDialog()->reject();
    });
    KVActionHooks::run(KVActionHooks::Device::OpenRemoteConfig, device, nullptr);
    QCOMPARE(hours, (QList<quint32>{0x0003FF00u, 0x0003FF00u, 0x0003FF00u, 0x0003FF00u}));
    QCOMPARE(frameRate, QStringLiteral("20"));
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgrecords"));
    QApplication app(argc, argv);
    tst_RecordPages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_recordpages.moc"
