/*
 * Drives the recorder configuration pages against a simulated fleet and checks what reaches the
 * device, the local database and the widgets. One fixture starts the fleet before the first test
 * and is reset before each one; a test then opens a page, works its controls, saves, and compares
 * the bytes the fleet last received or the calls it logged. The layout, clock and coordinate rules
 * are also checked as plain functions, so a failure there points at the arithmetic and not at a
 * page.
 */
#include "CheckBox.h"
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "CopyWidget.h"
#include "GroupBox.h"
#include "KVDevicesModel.h"
#include "KvComboBox.h"
#include "LineEdit.h"
#include "LiveOsdRules.h"
#include "MobileStreamPage.h"
#include "NewNVRLivePage.h"
#include "NewNVRLiveVideoWidget.h"
#include "Slider.h"
#include "SqlConnection.h"
#include "ZeroChannelPage.h"
#include "ZeroChannelRules.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace ConfigTestEnv;
using WidgetMouse::mouse;

namespace {

const QString kDepotDvr4 = QStringLiteral("Depot DVR 4");
const QString kGateCamera = QStringLiteral("Gate Camera");

// Reads the channel count from the database and not from the device object, so a test can tell a
// saved change from one made only in memory. Gives -1 when the query fails or no row has this id.
int storedChannelNum(qint64 id)
{
    SqlConnection connection;
    QSqlQuery &q = connection.query();
    q.prepare(QStringLiteral("SELECT ChannelNum FROM TDevice WHERE ID = ?"));
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// The recorder's OSD, zero-channel and mobile stream pages over the simulated fleet, opened the
// way the running client does it.
class tst_NvrDisplayPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    // Destroys the dialog even when a test stopped early at a failed check, so its pages don't
    // live on into the next test.
    void cleanup() { m_fixture.dialog.reset(); }

    void osdRules();
    void osdPreviewFollowsThePage();
    void osdChannelWithoutAbilityIsRefused();
    void osdPositionsDoNotCreep();
    void osdDragMarksModified();
    void cameraSliderMovedBackIsSaved();
    void zeroChannelLayouts();
    void zeroChannelWindowsAndCount();
    void mobileStreamOnNvr();
    void mobileCopyOverBudgetReloads();

private:
    ConfigPageFixture::Fixture m_fixture;
};

void tst_NvrDisplayPages::initTestCase()
{
    // The abilities are altered on the description before the fleet starts from it. Tests below
    // rely on these two odd channels: 5 is refused by the OSD page and 2 falls back to its main
    // stream.
    KVSimDevice nvr = fleetDevice(KVSimDevice::Nvr32, kCampusNvr32, 7451);
    // A connected channel that may not be configured here.
    nvr.channels[5].ability &= ~0x8u;
    // A channel without a sub stream previews its main stream.
    nvr.channels[2].ability &= ~0x2u;
    KVSimDevice dvr = fleetDevice(KVSimDevice::Dvr4, kDepotDvr4, 7452);
    KVSimDevice camera = fleetDevice(KVSimDevice::IpCamera, kGateCamera, 7453);
    QVERIFY(m_fixture.start({nvr, dvr, camera}));
    KVDevice *device = m_fixture.devices.value(kCampusNvr32);
    // Channel status arrives some time after the start, so the tests wait here until channel 0
    // reports state 2; the OSD page lists connected channels.
    QTRY_VERIFY(device->hasChannelStatus() && device->channelStatus().value(0).state == 2);
}

void tst_NvrDisplayPages::osdRules()
{
    using namespace LiveOsdRules;
    // A dragged label is stored rounded; an area edge stays the frame's edge.
    QCOMPARE(toFrame(QPoint(187, 150), 375, 300), QPoint(351, 288));
    QCOMPARE(toFrame(QPoint(375, 300), 375, 300), QPoint(704, 576));
    // Scales from the preview area to the 704 x 576 frame: 72 * 576 / 300 = 138.24, stored as 138.
    // The way back for 100 is 100 * 375 / 704 = 53.27, shown as 53.
    QCOMPARE(toFrame(QPoint(0, 72), 375, 300), QPoint(0, 138));
    QCOMPARE(toArea(100, 100, 375, 300), QPoint(53, 52));
    QCOMPARE(clockFormat(1, 0), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(clockFormat(2, 1), QStringLiteral("dd-MM-yyyy hh:mm:ss AP"));
    // Date formats end at 2 and time formats at 1; an index past either gives an empty format.
    QVERIFY(clockFormat(3, 0).isEmpty());
    QVERIFY(clockFormat(0, 2).isEmpty());
    QCOMPARE(immediateFormat(0, 1), QStringLiteral("MM-dd-yyyy H:mm:ss"));
    // The first index goes in the high four bits and the second in the low four, so 2 and 1 make
    // 0x21.
    QCOMPARE(int(formatsByte(2, 1)), 0x21);
}

void tst_NvrDisplayPages::osdPreviewFollowsThePage()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    auto *page = m_fixture.openListedPage<NewNVRLivePage>(kCampusNvr32, 0);
    QVERIFY(page);
    QVERIFY(page->previewRunning());
    KVSimFleet::StreamInfo s = fleet->stream(page->playerId());
    QCOMPARE(s.channel, 0);
    QCOMPARE(s.stream, 1);
    QCOMPARE(s.mode, 8);
    // Channel 2 has no sub stream: main stream, mode 7.
    page->channelCombo()->setCurrentIndex(page->channelCombo()->findData(2));
    s = fleet->stream(page->playerId());
    QCOMPARE(s.channel, 2);
    QCOMPARE(s.stream, 0);
    QCOMPARE(s.mode, 7);
    // The clock follows the stream, and is blank once nothing plays (no start of 1970).
    QTRY_VERIFY(page->videoWidget()->playedTimeUs() > 0);
    RemoteSetWidget *frame = m_fixture.frame();
    // Going to another page stops the preview without destroying this page, so its widgets can
    // still be worked and the preview starts again on return.
    frame->pageButton(24)->click();
    QVERIFY(!page->previewRunning());
    page->dateCombo()->setCurrentIndex(1);
    page->videoWidget()->RefreshTime();
    QCOMPARE(page->videoWidget()->timeLabel()->text(), QString());
    frame->pageButton(0)->click();
    QVERIFY(page->previewRunning());
    m_fixture.dialog->close();
    m_fixture.dialog.reset();
    // Switching channels, leaving the page and closing the dialog must each have released their
    // stream: one start left without a stop makes the counts differ.
    QCOMPARE(fleet->calls(QStringLiteral("StartPreview")).size(),
             fleet->calls(QStringLiteral("StopPreview")).size());
}

void tst_NvrDisplayPages::osdChannelWithoutAbilityIsRefused()
{
    auto *page = m_fixture.openListedPage<NewNVRLivePage>(kCampusNvr32, 0);
    QVERIFY(page);
    // Connected channels 0-15 are listed; channel 5 lacks the ability bit.
    QCOMPARE(page->channelCombo()->count(), 16);
    QVERIFY(!(page->channelMask() & (1u << 5)));
    page->channelCombo()->setCurrentIndex(3);
    QCOMPARE(page->shownEntry(), 3);
    page->channelCombo()->setCurrentIndex(5);
    // The refused choice is undone in the combo box as well as in the page, which both return to
    // channel 3, and the operator gets exactly one message.
    QCOMPARE(page->channelCombo()->currentIndex(), 3);
    QCOMPARE(page->shownEntry(), 3);
    QCOMPARE(m_fixture.toasts, QStringList{QStringLiteral("t14876 t1752")});
}

void tst_NvrDisplayPages::osdPositionsDoNotCreep()
{
    auto *page = m_fixture.openListedPage<NewNVRLivePage>(kCampusNvr32, 0);
    QVERIFY(page);
    QCOMPARE(page->nameEdit()->text(), QStringLiteral("Camera 1"));
    // The stored position 100, 100 shows at 53, 52. Computing it back from the label would give 53
    // * 704 / 375 = 99.5, which can land on 99, so an untouched label has to be sent with its
    // stored position and not one derived from the preview.
    QCOMPARE(page->videoWidget()->nameLabel()->pos(), QPoint(53, 52));
    QCOMPARE(page->dateCombo()->currentIndex(), 1);
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kCampusNvr32, NewNVRLivePage::ParamId);
    // One save carries the records of all 32 channels, so the offsets below fall in channel 0: x
    // at 8, y at 10 and the clock formats at 58, where 0x10 is date format 1 with time format 0.
    QCOMPARE(sent.size(), 32 * NewNVRLivePage::RecordSize);
    QCOMPARE(int(qFromLittleEndian<quint16>(sent.constData() + 8)), 100);
    QCOMPARE(int(qFromLittleEndian<quint16>(sent.constData() + 10)), 100);
    QCOMPARE(int(quint8(sent.at(58))), 0x10);
}

// A camera's slider moved, saved, moved back to where it stood and saved again: the second save
// sends the byte back as the slider shows it.
void tst_NvrDisplayPages::cameraSliderMovedBackIsSaved()
{
    const QString camera = kGateCamera;
    auto *page = m_fixture.openListedPage<NewNVRLivePage>(camera, 0);
    QVERIFY(page);
    Slider *slider = page->transparencySlider();
    const int shown = slider->value();
    // One step is enough to change the byte; a slider already at its maximum steps down so that
    // the value really changes.
    const int moved = shown < slider->maximum() ? shown + 1 : shown - 1;
    // Moved with the pointer on it, as the operator does.
    const auto slide = [slider](int value) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(slider, &enter);
        slider->setValue(value);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(slider, &leave);
    };
    slide(moved);
    QCOMPARE(page->setParam(), 0);
    const QByteArray first = KVSimFleet::instance()->lastSet(camera, NewNVRLivePage::ParamId);
    slide(shown);
    QCOMPARE(page->setParam(), 0);
    const QByteArray second = KVSimFleet::instance()->lastSet(camera, NewNVRLivePage::ParamId);
    QCOMPARE(second.size(), first.size());
    // Finds the transparency byte by comparing the two saves. Exactly one byte may differ, which
    // also shows that the second save disturbed nothing else in the record.
    QList<int> differing;
    for (int i = 0; i < first.size(); ++i) {
        if (first.at(i) != second.at(i))
            differing << i;
    }
    QCOMPARE(differing.size(), 1);
    QCOMPARE(int(quint8(first.at(differing.at(0)))), moved);
    QCOMPARE(int(quint8(second.at(differing.at(0)))), shown);
}

void tst_NvrDisplayPages::osdDragMarksModified()
{
    auto *page = m_fixture.openListedPage<NewNVRLivePage>(kCampusNvr32, 0);
    QVERIFY(page);
    RemoteSetWidget *frame = m_fixture.frame();
    QVERIFY(!frame->saveButton()->isEnabled());
    QLabel *name = page->videoWidget()->nameLabel();
    // A press and release without a move changes nothing.
    mouse(name, QEvent::MouseButtonPress, QPoint(5, 5));
    mouse(name, QEvent::MouseButtonRelease, QPoint(5, 5));
    QVERIFY(!page->videoWidget()->nameMoved());
    // Dragged far to the left: stops at the edge.
    mouse(name, QEvent::MouseButtonPress, QPoint(5, 5));
    // The pointer moves by -205, 20 from the press point. From 53, 52 that would be -152, 72, so x
    // is held at 0 while y still follows.
    mouse(name, QEvent::MouseMove, QPoint(-200, 25));
    mouse(name, QEvent::MouseButtonRelease, QPoint(-200, 25));
    QCOMPARE(name->pos(), QPoint(0, 72));
    QTRY_VERIFY(frame->saveButton()->isEnabled());
    typeInto(page->nameEdit(), QStringLiteral("Gate"));
    frame->saveButton()->click();
    // Waits until the save has reached the device; the bytes read below would otherwise come from
    // an earlier save. The explicit length of 5 keeps the closing zero in the comparison, so
    // leftovers of a longer old name would be noticed.
    QTRY_COMPARE(KVSimFleet::instance()->lastSet(kCampusNvr32, NewNVRLivePage::ParamId).mid(16, 5),
                 QByteArray("Gate\0", 5));
    const QByteArray sent = KVSimFleet::instance()->lastSet(kCampusNvr32, NewNVRLivePage::ParamId);
    QCOMPARE(int(qFromLittleEndian<quint16>(sent.constData() + 8)), 0);
    QCOMPARE(int(qFromLittleEndian<quint16>(sent.constData() + 10)), qRound(72 * 576 / 300.0));
    QCOMPARE(sent.mid(16, 5), QByteArray("Gate\0", 5));
    // The preview shows what was saved, not what it showed before.
    QCOMPARE(name->text(), QStringLiteral("Gate"));
    // Once saved, the label no longer counts as moved, so a later save has no drag left to
    // convert.
    QVERIFY(!page->videoWidget()->nameMoved());
    QVERIFY(page->previewRunning());
}

void tst_NvrDisplayPages::zeroChannelLayouts()
{
    using namespace ZeroChannelRules;
    struct Case { int mode; int page; QVector<int> windows; };
    // Pages count from 0 and windows from 1, so the first window is page * size + 1: mode 4 has 9
    // cells, and page 3 starts at 28. Cells past window 32 hold 0.
    const QList<Case> cases = {
        {4, 3, {28, 29, 30, 31, 32, 0, 0, 0, 0}},
        {2, 5, {31, 32, 0, 0, 0, 0}},
        {3, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {5, 1, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}},
    };
    for (const Case &c : cases) {
        QVector<int> windows;
        for (const Cell &cell : pageCells(c.mode, c.page))
            windows << cell.window;
        QCOMPARE(windows, c.windows);
    }
    const QVector<Cell> spanning = pageCells(2, 5);
    QCOMPARE(spanning.at(0).rowSpan, 2);
    QCOMPARE(spanning.at(1).row, 0);
    QCOMPARE(spanning.at(1).column, 2);
    // The last page is also counted from 0: one window per page gives 32 pages, ending at 31, and
    // nine per page gives 4, ending at 3.
    QCOMPARE(lastPage(0), 31);
    QCOMPARE(lastPage(4), 3);
    int first = 0;
    int last = 0;
    // The range comes back as indexes into the bitrate list, which bitrateValue turns into the
    // figures shown. An unknown index returns false.
    QVERIFY(bitrateRange(4, &first, &last));
    QCOMPARE(bitrateValue(first), 128);
    QCOMPARE(bitrateValue(last), 512);
    QVERIFY(!bitrateRange(7, &first, &last));
    QCOMPARE(firstRowTexts(3).size(), 3);
    QCOMPARE(firstRowTexts(0).size(), 5);
}

void tst_NvrDisplayPages::zeroChannelWindowsAndCount()
{
    // The page finds the client's device by its session, as in the running client.
    KVDevicesModel devices;
    if (devices.rowCount() == 0)
        devices.reload();
    KVDevice *device = devices.deviceById(m_fixture.devices.value(kCampusNvr32)->ID);
    QVERIFY(device);
    device->login();
    QTRY_VERIFY(device->status() == KVDevice::LoggedIn);
    // The zero channel is counted too: 32 camera channels and one more make 33.
    QTRY_VERIFY(device->ChannelNum == 33u);
    // The zero-channel page is listed in its own edition only.
    ConfigTestEnv::setEdition(QStringLiteral("Nolt"));
    m_fixture.dialog.reset(new RemoteConfigDialogBase(device));
    m_fixture.dialog->show();
    RemoteSetWidget *frame = m_fixture.frame();
    QVERIFY(!frame->pageButton(ZeroChannelPage::CatalogueIndex)->isHidden());
    ConfigTestEnv::setEdition(QStringLiteral("tarvelon"));
    frame->initPage(ZeroChannelPage::CatalogueIndex);
    auto *page = qobject_cast<ZeroChannelPage *>(frame->page(ZeroChannelPage::CatalogueIndex));
    QVERIFY(page);
    QVERIFY(page->onOffBox()->isChecked());
    // "3*3" page 3: windows 28-32, then four fillers.
    page->splitCombo()->setCurrentIndex(4);
    for (int k = 0; k < 3; ++k)
        page->nextButton()->click();
    QCOMPARE(page->previewPage(), 3);
    QGridLayout *grid = page->previewGrid();
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), page->window(28));
    QCOMPARE(grid->itemAtPosition(1, 1)->widget(), page->window(32));
    QVERIFY(page->fillers().contains(static_cast<QFrame *>(grid->itemAtPosition(2, 2)->widget())));
    // Page 3 is the last one for nine windows, so a further click must stay there.
    page->nextButton()->click();
    QCOMPARE(page->previewPage(), 3);
    // Channel 3 chosen in window 5 leaves window 3.
    QCOMPARE(page->windowCombo(3)->currentText(), QStringLiteral("3"));
    pickEntry(page->windowCombo(5), 3);
    QCOMPARE(page->windowCombo(3)->currentText(), QStringLiteral("X"));
    pickEntry(page->windowCombo(7), 0);
    QCOMPARE(page->windowCombo(5)->currentText(), QStringLiteral("3"));
    page->storeRecord();
    // Window channels start at byte 48, counted from 0. Window 3 is now empty and holds 32, one
    // past the last channel number 31; window 5 holds 2 for channel 3.
    QCOMPARE(int(page->record().u8(48 + 2)), 32);
    QCOMPARE(int(page->record().u8(48 + 4)), 2);

    const int count = int(device->ChannelNum);
    QCOMPARE(storedChannelNum(device->ID), count);
    // Switched off and on again as the operator does it: a click on the box's title.
    const auto click = [page](bool on) {
        // setChecked alone does not emit clicked, so the signal is sent by hand for whatever the
        // page does on an operator's click.
        page->onOffBox()->setChecked(on);
        emit page->onOffBox()->clicked(on);
    };
    click(false);
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(int(device->ChannelNum), count - 1);
    QVERIFY(!device->hasZeroChannel());
    QCOMPARE(storedChannelNum(device->ID), count - 1);
    click(true);
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(storedChannelNum(device->ID), count);
    // Saving again with the box still on must not count the zero channel a second time.
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(storedChannelNum(device->ID), count);
    QVERIFY(device->hasZeroChannel());
    // The dialog works on a device obtained from the local devices model, so it is destroyed
    // before that model goes out of scope.
    m_fixture.dialog.reset();
}

void tst_NvrDisplayPages::mobileStreamOnNvr()
{
    RemoteSetWidget *frame = m_fixture.open(kCampusNvr32);
    frame->initPage(7);
    auto *page = qobject_cast<MobileStreamPage *>(frame->page(MobileStreamPage::CatalogueIndex));
    QVERIFY(page);
    QVERIFY(page->queryParam() == 0);
    QCOMPARE(page->frameRates(), (QVector<int>{3, 4, 5, 6}));
    QCOMPARE(page->bitrateCombo()->count(), 3);
    QCOMPARE(page->bitrateCombo()->currentText(), QStringLiteral("96"));
    page->bitrateCombo()->setCurrentIndex(2);
    page->fpsCombo()->setCurrentIndex(3);
    // Leaving channel 0 writes its choices into its record: the third bitrate is stored as 8 and
    // the fourth frame rate as 6, the last of 3, 4, 5, 6. Coming back must show that bitrate
    // again, as 128.
    page->switchChannel(1, true);
    QCOMPARE(int(page->recordByte(0, 8)), 8);
    QCOMPARE(int(page->recordByte(0, 14)), 6);
    page->switchChannel(0, false);
    QCOMPARE(page->bitrateCombo()->currentText(), QStringLiteral("128"));
    QCOMPARE(MobileStreamPage::bitrateValue(19), 1526);
}

void tst_NvrDisplayPages::mobileCopyOverBudgetReloads()
{
    RemoteSetWidget *frame = m_fixture.open(kDepotDvr4);
    frame->initPage(7);
    auto *page = qobject_cast<MobileStreamPage *>(frame->page(MobileStreamPage::CatalogueIndex));
    QVERIFY(page);
    QCOMPARE(page->queryParam(), 0);
    QCOMPARE(page->fpsCombo()->count(), 25);
    pickEntry(page->fpsCombo(), 7); // 8 frames per second
    page->copyButton()->click();
    CopyWidget *copy = page->copyWindow();
    QVERIFY(copy);
    copy->channelBoxes[1]->setChecked(true);
    // Drops the calls made while the page loaded, so the single QueryParamEx counted below can
    // only be the reload after the copy.
    KVSimFleet::instance()->clearJournal();
    copy->okButton->click();
    QCOMPARE(m_fixture.questions.size(), 1);
    QCOMPARE(m_fixture.questions.at(0).titleId, 323);
    QCOMPARE(m_fixture.questions.at(0).message, QStringLiteral("t322"));
    // Going over the budget raises the question and then fetches the settings again, so channel 1
    // is back at 5 and not at the copied 8.
    QCOMPARE(KVSimFleet::instance()->calls(QStringLiteral("QueryParamEx")).size(), 1);
    // Reloaded from the device: the copy is gone.
    QCOMPARE(int(page->recordByte(1, 14)), 5);
}

int main(int argc, char **argv)
{
    // Runs before the application object exists, so that Qt starts up in the prepared environment.
    // QTEST_MAIN would construct the application first, which is why main is written out here.
    prepareHome(QStringLiteral("vexacfgdisplay"));
    QApplication app(argc, argv);
    tst_NvrDisplayPages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_nvrdisplaypages.moc"
