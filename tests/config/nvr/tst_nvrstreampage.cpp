#include "CheckBox.h"
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "CopyWidget.h"
#include "FieldHint.h"
#include "FormKit.h"
#include "KvComboBox.h"
#include "LineEdit.h"
#include "NvrStreamPage.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

ByteRecord streamRecordAt(const QByteArray &bytes, int k)
{
    return ByteRecord::fromBytes(bytes.mid(k * NvrStreamPage::RecordSize,
                                           NvrStreamPage::RecordSize));
}

} // namespace

// The NVR stream pages over the simulated fleet, opened the way the running client does it.
class tst_NvrStreamPage : public QObject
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

    void listsConnectedChannels();
    void customBitrateIsClamped();
    void customBitrateOutsideRangeIsRefused();
    void copyRaisedBitrate();
    void haviskFrameRateKeepsPickedBitrate();
    void haviskResolutionPicksOfferedBitrate();
    void shortAnswerSavesNothing();
    void mobilePageFollowsEnable();
    void filledRecordTakesEachChoice_data();
    void filledRecordTakesEachChoice();

private:
    NvrStreamPage *openPage(int index);

    ConfigPageFixture::Fixture m_fixture;
};

void tst_NvrStreamPage::initTestCase()
{
    KVSimDevice nvr = fleetDevice(KVSimDevice::Nvr32, kCampusNvr32, 7431);
    // A connected channel without a sub stream.
    nvr.channels[5].ability &= ~0x2u;
    for (KVChannelStatus &s : nvr.channels)
        s.ability |= 0x4;
    QVERIFY(m_fixture.start({nvr}));
    KVDevice *device = m_fixture.devices.value(kCampusNvr32);
    // The channel list arrives after the login.
    QTRY_VERIFY(device->hasChannelStatus() && device->channelStatus().value(0).state == 2);
}

NvrStreamPage *tst_NvrStreamPage::openPage(int index)
{
    return m_fixture.openListedPage<NvrStreamPage>(kCampusNvr32, index);
}

void tst_NvrStreamPage::listsConnectedChannels()
{
    NvrStreamPage *page = openPage(8);
    QVERIFY(page);
    QCOMPARE(page->kind(), StreamTables::Sub);
    // Channels 0-15 have cameras; 16-31 wait for one and are not listed.
    QCOMPARE(page->channelCombo()->count(), 16);
    QCOMPARE(page->channelCombo()->itemText(4), QStringLiteral("t14875"));
    QCOMPARE(page->shownChannel(), 0);
    QCOMPARE(page->resolutionCombo()->currentText(), QStringLiteral("704x576"));
    QCOMPARE(page->bitrateCombo()->currentText(), QStringLiteral("512"));
    // Channel 5 has no sub stream: the list goes back and a toast says why.
    QSignalSpy toasts(m_fixture.pages.get(), &RemoteConfigPages::toastShown);
    page->channelCombo()->setCurrentIndex(5);
    QCOMPARE(page->channelCombo()->currentIndex(), 0);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("t14876 t1752"));
    QVERIFY(!RemoteConfig::pageModified(8));
}

void tst_NvrStreamPage::customBitrateIsClamped()
{
    NvrStreamPage *page = openPage(5);
    QVERIFY(page);
    QCOMPARE(page->customMinimum(), 512);
    QCOMPARE(page->customMaximum(), 8192);
    pickEntry(page->bitrateModeCombo(), 1);
    QVERIFY(!page->bitrateEdit()->isHidden());
    QCOMPARE(page->rangeLabel()->text(), QStringLiteral("512~8192Kbps"));
    struct Case { QString typed; int stored; };
    for (const Case &c : {Case{QStringLiteral("9000"), 8192}, Case{QStringLiteral("10"), 512},
                          Case{QString(), 512}, Case{QStringLiteral("3000"), 3000}}) {
        typeInto(page->bitrateEdit(), c.typed);
        page->storeChannel();
        QCOMPARE(int(page->records().at(0).u16(10)), c.stored);
        QCOMPARE(page->bitrateEdit()->text(), QString::number(c.stored));
    }
    QCOMPARE(int(page->records().at(0).u8(8)), 1);
}

// A typed rate outside the channel's range: Save says what the entry takes and sends nothing.
void tst_NvrStreamPage::customBitrateOutsideRangeIsRefused()
{
    NvrStreamPage *page = openPage(5);
    QVERIFY(page);
    pickEntry(page->bitrateModeCombo(), 1);
    typeInto(page->bitrateEdit(), QStringLiteral("9000"));
    KVSimFleet::instance()->clearJournal();
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    // The entry and the status line say what it takes, naming the row's label, and Save
    // stays on.
    // The entry's hint shows inside the dialog's window, under the entry (a tool tip at
    // screen coordinates lands elsewhere wherever the window manager put the dialog).
    FieldHint *hint = FieldHint::shownIn(page->window());
    QVERIFY(hint);
    QCOMPARE(hint->field(), page->bitrateEdit());
    QCOMPARE(hint->text(), QStringLiteral("t258: t4571"));
    QCOMPARE(m_fixture.frame()->statusText(), QStringLiteral("t258: t4571"));
    QVERIFY(m_fixture.frame()->saveButton()->isEnabled());
    QCOMPARE(page->bitrateEdit()->text(), QStringLiteral("9000"));
    typeInto(page->bitrateEdit(), QStringLiteral("8000"));
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(int(streamRecordAt(KVSimFleet::instance()->lastSet(kCampusNvr32, 570), 0).u16(10)),
             8000);
    KVSimFleet::instance()->editDevice(kCampusNvr32,
                                       [](KVSimDevice &d) { d.resetParameter(570); });
}

// Channel 2's main bitrate raised and copied to channel 3; Save writes every channel.
void tst_NvrStreamPage::copyRaisedBitrate()
{
    NvrStreamPage *page = openPage(5);
    QVERIFY(page);
    page->channelCombo()->setCurrentIndex(2);
    QCOMPARE(page->shownChannel(), 2);
    const int row = page->bitrateCombo()->findText(QStringLiteral("4096"));
    QVERIFY(row >= 0);
    pickEntry(page->bitrateCombo(), row);
    const QByteArray before4 = page->records().at(4).bytes();
    page->copyButton()->click();
    CopyWidget *copy = page->copyWindow();
    QVERIFY(copy);
    QVERIFY(!copy->channelBoxes[2]->isEnabled());
    QVERIFY(!copy->channelBoxes[20]->isEnabled());
    copy->channelBoxes[3]->setChecked(true);
    copy->okButton->click();
    QTRY_VERIFY(RemoteConfig::pageModified(5));
    QCOMPARE(int(page->records().at(3).u16(10)), 4096);
    QCOMPARE(int(page->records().at(3).u8(9)), 22);
    QCOMPARE(page->records().at(4).bytes(), before4);

    KVSimFleet::instance()->clearJournal();
    m_fixture.dialog->frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kCampusNvr32, 570);
    QCOMPARE(sent.size(), 32 * int(NvrStreamPage::RecordSize));
    QCOMPARE(int(streamRecordAt(sent, 2).u16(10)), 4096);
    QCOMPARE(int(streamRecordAt(sent, 3).u16(10)), 4096);
    QCOMPARE(int(streamRecordAt(sent, 1).u16(10)), 2048);
    // Refresh shows what the device keeps.
    m_fixture.dialog->frame()->brush();
    page->channelCombo()->setCurrentIndex(3);
    QCOMPARE(page->bitrateCombo()->currentText(), QStringLiteral("4096"));
}

// Havisk edition, a size without a default bitrate: the bitrate the operator picked stays
// picked when the frame rate changes, and is the one saved.
void tst_NvrStreamPage::haviskFrameRateKeepsPickedBitrate()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kCampusNvr32, [](KVSimDevice &d) {
        QByteArray &item = d.currentImage(570).items[0];
        qToLittleEndian<quint16>(2560, item.data() + 24);
        qToLittleEndian<quint16>(1440, item.data() + 26);
    }));
    setEdition(QStringLiteral("Havisk"));
    NvrStreamPage *page = openPage(5);
    QVERIFY(page);
    QCOMPARE(page->resolutionCombo()->currentText(), QStringLiteral("2560x1440"));
    QCOMPARE(page->bitrateCombo()->currentText(), QStringLiteral("2048"));
    pickEntry(page->bitrateCombo(), page->bitrateCombo()->findText(QStringLiteral("3072")));
    QCOMPARE(page->bitrateCombo()->currentText(), QStringLiteral("3072"));
    pickEntry(page->fpsCombo(), 9);
    QCOMPARE(page->bitrateCombo()->currentText(), QStringLiteral("3072"));
    QCOMPARE(page->setParam(), 0);
    const ByteRecord sent = streamRecordAt(KVSimFleet::instance()->lastSet(kCampusNvr32, 570), 0);
    QCOMPARE(int(sent.u8(9)), 28);
    QCOMPARE(int(sent.u16(10)), 3072);
    QCOMPARE(int(sent.u8(17)), 10);
    KVSimFleet::instance()->editDevice(kCampusNvr32,
                                       [](KVSimDevice &d) { d.resetParameter(570); });
}

// Havisk edition: a bitrate index the record holds and no resolution offers shows as such;
// a resolution chosen then takes its default bitrate from the rates it offers (its highest,
// 720p at 25 fps asking more than the three lowest it offers).
void tst_NvrStreamPage::haviskResolutionPicksOfferedBitrate()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kCampusNvr32, [](KVSimDevice &d) {
        QByteArray &item = d.currentImage(570).items[0];
        item[9] = char(30);
        qToLittleEndian<quint32>(0xE000u, item.data() + 20 + 12 + 8);
    }));
    setEdition(QStringLiteral("Havisk"));
    NvrStreamPage *page = openPage(5);
    QVERIFY(page);
    QVERIFY(FormKit::showsOtherValue(page->bitrateCombo()));
    pickEntry(page->resolutionCombo(), 1);
    QCOMPARE(page->resolutionCombo()->currentText(), QStringLiteral("1280x720"));
    QVERIFY(!FormKit::showsOtherValue(page->bitrateCombo()));
    QCOMPARE(page->bitrateCombo()->currentIndex(), page->bitrateCombo()->count() - 1);
    const QString shown = page->bitrateCombo()->currentText();
    const int index = page->bitrateCombo()->currentData().toInt();
    QCOMPARE(page->setParam(), 0);
    const ByteRecord sent = streamRecordAt(KVSimFleet::instance()->lastSet(kCampusNvr32, 570), 0);
    QCOMPARE(int(sent.u8(18)), 1);
    QCOMPARE(int(sent.u8(9)), index);
    QCOMPARE(QString::number(sent.u16(10)), shown);
    KVSimFleet::instance()->editDevice(kCampusNvr32,
                                       [](KVSimDevice &d) { d.resetParameter(570); });
}

void tst_NvrStreamPage::shortAnswerSavesNothing()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kCampusNvr32, [](KVSimDevice &d) {
        d.currentImage(571).items.resize(31);
    }));
    NvrStreamPage *page = openPage(8);
    QVERIFY(page);
    QCOMPARE(page->records().size(), 31);
    KVSimFleet::instance()->clearJournal();
    QCOMPARE(page->setParam(), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    KVSimFleet::instance()->editDevice(kCampusNvr32,
                                       [](KVSimDevice &d) { d.resetParameter(571); });
}

void tst_NvrStreamPage::mobilePageFollowsEnable()
{
    NvrStreamPage *page = openPage(9);
    QVERIFY(page);
    QVERIFY(page->enableBox()->isChecked());
    QVERIFY(page->channelCombo()->isEnabled());
    page->enableBox()->click();
    QVERIFY(!page->channelCombo()->isEnabled());
    page->storeChannel();
    QCOMPARE(int(page->records().at(0).u8(116)), 0);
}

void tst_NvrStreamPage::filledRecordTakesEachChoice_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("choice");
    for (int index : {5, 8, 9}) {
        QTest::addRow("page %d, resolution", index) << index << QStringLiteral("resolution");
        QTest::addRow("page %d, typed rate", index) << index << QStringLiteral("typed");
        QTest::addRow("page %d, mode set back", index) << index << QStringLiteral("set back");
        // The mobile page's resolution refills no bitrates.
        if (index != 9)
            QTest::addRow("page %d, listed rate", index) << index << QStringLiteral("listed");
    }
}

// Every byte of the channels' records 0x7F: the resolution, rates and mode are values the
// lists have no entry for. Each choice is sent, and only what it takes: the lists a choice
// refills keep the device's values, and a rate the operator did not type is not refused.
void tst_NvrStreamPage::filledRecordTakesEachChoice()
{
    QFETCH(int, index);
    QFETCH(QString, choice);
    const quint32 id = quint32(570 + (index == 5 ? 0 : index == 8 ? 1 : 2));
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kCampusNvr32, [id](KVSimDevice &d) {
        for (QByteArray &item : d.currentImage(id).items)
            item.fill(char(0x7F));
    }));
    const QByteArray read = fleet->device(kCampusNvr32).currentImage(id).items.join();
    NvrStreamPage *page = openPage(index);
    QVERIFY(page);
    // The typed rate shown once, then the page read again: the rate shows as the record's
    // mode has it (the list, for a mode the list lacks), not as the last read left it.
    pickEntry(page->bitrateModeCombo(), 1);
    QVERIFY(page->bitrateEdit()->isVisibleTo(page));
    m_fixture.frame()->brush();
    QVERIFY(FormKit::showsOtherValue(page->resolutionCombo()));
    QVERIFY(FormKit::showsOtherValue(page->bitrateModeCombo()));
    QVERIFY(FormKit::showsOtherValue(page->fpsCombo()));
    QVERIFY(!page->bitrateEdit()->isVisibleTo(page));

    QList<QPair<int, int>> written; // the offsets and values the choice sends
    if (choice == QLatin1String("set back")) {
        // The typed rate's mode puts the record's rate, within range, into the entry; the
        // device's mode chosen again shows the rate as loaded, and nothing changes.
        QComboBox *mode = page->bitrateModeCombo();
        const int device = mode->currentIndex();
        pickEntry(mode, 1);
        QVERIFY(page->bitrateEdit()->isVisibleTo(page));
        pickEntry(mode, device);
        QVERIFY(FormKit::showsOtherValue(mode));
        QVERIFY(!page->bitrateEdit()->isVisibleTo(page));
    } else if (choice == QLatin1String("typed")) {
        pickEntry(page->bitrateModeCombo(), 1);
        const RecordEdits::Binding *b = page->edits().bindingOf(page->bitrateEdit());
        QVERIFY(b && b->minimum > 0);
        typeInto(page->bitrateEdit(), QString::number(b->minimum + 1));
        written << qMakePair(8, 1) << qMakePair(10, int(b->minimum + 1) & 0xFF)
                << qMakePair(11, int(b->minimum + 1) >> 8);
    } else {
        pickEntry(page->resolutionCombo(), 0);
        written << qMakePair(18, 0);
        // The refilled lists show the record's rate and bitrate, listed or not.
        QComboBox *fps = page->fpsCombo();
        const bool other = FormKit::showsOtherValue(fps);
        QCOMPARE(other ? FormKit::valueOf(fps) : fps->currentText().toInt(), 0x7F);
        QVERIFY(FormKit::showsOtherValue(page->bitrateCombo()));
        if (choice == QLatin1String("listed")) {
            pickEntry(page->bitrateModeCombo(), 0);
            pickEntry(page->bitrateCombo(), 1);
            const int kbps = page->bitrateCombo()->currentText().toInt();
            written << qMakePair(8, 0) << qMakePair(9, page->bitrateCombo()->currentData().toInt())
                    << qMakePair(10, kbps & 0xFF) << qMakePair(11, kbps >> 8);
        }
    }
    fleet->clearJournal();
    m_fixture.frame()->paramSetSlot();
    QVERIFY(written.isEmpty() || callCount(QStringLiteral("SetParam")) == 1);
    QByteArray expected = read;
    const int at = page->shownChannel() * NvrStreamPage::RecordSize;
    for (const QPair<int, int> &w : std::as_const(written))
        expected[at + w.first] = char(w.second);
    const QByteArray held = fleet->device(kCampusNvr32).currentImage(id).items.join();
    QCOMPARE(held.size(), expected.size());
    for (int k = 0; k < held.size(); ++k) {
        QVERIFY2(held[k] == expected[k],
                 qPrintable(QStringLiteral("item %1 byte %2: %3, not %4")
                                .arg(k / NvrStreamPage::RecordSize)
                                .arg(k % NvrStreamPage::RecordSize).arg(uchar(held[k]))
                                .arg(uchar(expected[k]))));
    }
    fleet->editDevice(kCampusNvr32, [id](KVSimDevice &d) { d.resetParameter(id); });
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgstream"));
    QApplication app(argc, argv);
    tst_NvrStreamPage tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_nvrstreampage.moc"
