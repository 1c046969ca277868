/*
 * Drives the alarm kit page against a simulated camera and checks both what its widgets show and
 * the bytes it saves. Before each test init() clears faults and journal and puts the five records
 * of kit() into the camera; the test then opens the page, clicks a row's setting cell to enter an
 * editor, changes something and calls setParam(). What was sent is read back from the fleet and
 * compared with records built by the same helpers, so a byte changed by mistake shows up. The
 * fleet is shared by the tests, while the dialog lives for one test.
 */
#include "AlarmKit.h"
#include "AlarmKitMain.h"
#include "AlarmKitSensor.h"
#include "AlarmKitSub1.h"
#include "AlarmKitSub2.h"
#include "AlarmKitSub3.h"
#include "CameraPageFixture.h"
#include "ComboBox.h"
#include "DragPushButton.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "PageProtocol.h"
#include "RecScheduleBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtEndian>
#include <QtTest>

using namespace CameraPageFixture;
using namespace ConfigTestEnv;
using ConfigPageFixture::u32;
using ConfigPageFixture::u8;

namespace {

const QString kKitCamera = QStringLiteral("Kit Camera");

// Builds one device record: name in bytes 4 to 27, code at 32, kind at 36, and from 40 on a block
// that depends on the kind. The name must fit its 24 bytes, otherwise it runs into the bytes
// behind the field.
QByteArray sensor(const char *name, int kind, quint32 code, quint32 linked = 0)
{
    QByteArray r(AlarmKitSensor::RecordSize, '\0');
    // The filler runs from 1 to 7 and is never zero, so a byte the page clears by mistake is
    // noticed; byte 56, for example, holds 56 % 7 + 1 = 1.
    for (int k = 0; k < r.size(); ++k)
        r[k] = char(k % 7 + 1);                  // bytes the page does not own
    // The field is cleared first so that zeros follow a short name. Both replacements put in as
    // many bytes as they take out, which keeps the later offsets in place.
    r.replace(4, 24, QByteArray(24, '\0'));
    r.replace(4, int(qstrlen(name)), name);
    r[28] = 0;
    r[29] = 0;
    r[31] = 1;
    qToLittleEndian<quint32>(code, r.data() + 32);
    r[36] = char(kind);
    // Kinds 0 to 2 carry a 16-bit number at 40, a mask at 44 and the linked code at 52. Kinds 3
    // and 7 get no block and keep the filler from byte 40 on.
    if (kind <= 2) {
        qToLittleEndian<quint16>(30, r.data() + 40);
        r[42] = 1;
        r[43] = 1;
        qToLittleEndian<quint32>(0x1, r.data() + 44);
        r[48] = 1, r[49] = 0, r[50] = 1, r[51] = 0;
        qToLittleEndian<quint32>(linked, r.data() + 52);
    } else if (kind == 4) {
        // Seven rows of 48 cells fill bytes 40 to 375, all off. From 376 on the filler stays, and
        // the tests check that it comes back.
        r.replace(40, 7 * 48, QByteArray(7 * 48, '\0'));
    }
    return r;
}

// The tests address these records by row, so their order matters. FrontDoor1 is linked to 1004,
// the code of Siren1; Hall is linked to 5555, which no record has; Odd has a kind the page does
// not know.
QVector<QByteArray> kit()
{
    QVector<QByteArray> list = {sensor("FrontDoor1", 0, 1001, 1004),
                                sensor("Hall", 1, 1002, 5555), sensor("Window", 3, 1003),
                                sensor("Siren1", 4, 1004), sensor("Odd", 7, 1005)};
    // The other four records hold 0 in both bytes, so a page that read its selectors from one of
    // them would show 0 and 0 instead of 1 and 3.
    list.last()[28] = 1;
    list.last()[29] = 3;
    return list;
}

// Cuts record n out of a saved buffer in which the records lie back to back. Past the end the
// result is short or empty, so a missing record fails the comparison instead of reading outside
// the buffer.
QByteArray sensorRecordOf(const QByteArray &all, int n)
{
    return all.mid(n * AlarmKitSensor::RecordSize, AlarmKitSensor::RecordSize);
}

} // namespace

// The alarm kit page and its three editors over the simulated fleet (the page's button is
// hidden: the tests reach it through the frame).
class tst_AlarmKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test runs these slots in the order of declaration, with init() before and cleanup() after
    // each one.
    void tableShowsTheKit();
    void renameKeepsOtherRecords();
    void detectorSettingsAndSirens();
    void scheduleClicksAndDrags();
    void kitSelectorsAndEnabledBoxes();
    void refreshAndEmptyList();
    // A Save the device refuses, or misses by dropping: each editor's work (a siren's drawn
    // schedule, a detector's name and setting) stays on screen and the next Save writes it.
    void failedSaveKeepsTheEditors_data();
    void failedSaveKeepsTheEditors();

private:
    AlarmKit *openKit();
    void setKit(const QVector<QByteArray> &list);

    ConfigPageFixture::Fixture m_env;
};

void tst_AlarmKit::initTestCase()
{
    QVERIFY(m_env.start({fleetDevice(KVSimDevice::IpCamera, kKitCamera, 7621)}));
}

void tst_AlarmKit::cleanupTestCase()
{
    m_env.stop();
}

// Without this reset a fault left by one test would hit the next page's query, callCount() would
// include older calls, and a saved kit would be the next test's starting point.
void tst_AlarmKit::init()
{
    KVSimFleet::instance()->clearFaults();
    KVSimFleet::instance()->clearJournal();
    setKit(kit());
}

// Runs also when a check has ended the test early, so the dialog and its page do not outlive the
// test that opened them.
void tst_AlarmKit::cleanup()
{
    m_env.dialog.reset();
    closeToasts();
}

// Changes the simulated device directly, behind the page's back. A test that has the page open
// calls queryParam() or opens it again to see the new list.
void tst_AlarmKit::setKit(const QVector<QByteArray> &list)
{
    KVSimFleet::instance()->editDevice(kKitCamera, [&](KVSimDevice &d) {
        d.currentImage(AlarmKit::ParamId).items = list;
    });
}

AlarmKit *tst_AlarmKit::openKit()
{
    RemoteSetWidget *frame = m_env.open(kKitCamera);
    // openListedPage() would give null here because it wants a listed button. This helper wants
    // the opposite, so a page that becomes listed makes openKit() return null and fails its
    // callers.
    if (frame->isButtonListed(AlarmKit::CatalogueIndex) || !frame->pageButton(43))
        return nullptr;
    frame->pageButton(AlarmKit::CatalogueIndex)->click();
    return qobject_cast<AlarmKit *>(frame->page(AlarmKit::CatalogueIndex));
}

void tst_AlarmKit::tableShowsTheKit()
{
    AlarmKit *page = openKit();
    QVERIFY(page);
    QTableWidget *table = page->mainView()->table();
    QCOMPARE(table->rowCount(), 5);
    const QStringList icons = {"sensor_door", "sensor_pir", "sensor_shock", "sensor_siren"};
    // The icons are listed by row, not by kind: rows 0 to 3 have kinds 0, 1, 3 and 4. Row 4 is
    // left out because its unknown kind gets no icon item at all.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(table->item(row, 1)->data(Qt::UserRole).toString(), icons[row]);
    QVERIFY(!table->item(4, 1));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("FrontDoor1"));
    QCOMPARE(table->item(3, 3)->text(), QStringLiteral("1004"));
    QCOMPARE(table->item(0, 0)->checkState(), Qt::Checked);
    // The kit-wide values come from the last record.
    QCOMPARE(page->mainView()->stateCombo()->currentIndex(), 1);
    QCOMPARE(page->mainView()->optionCombo()->currentIndex(), 3);

    // Only the setting column opens an editor; a sensor of an unknown kind has none.
    page->OnCellClicked(0, 2);
    page->OnCellClicked(-1, 4);
    page->OnCellClicked(4, 4);
    QCOMPARE(page->currentView(), 0);
    QVERIFY(page->exitButton()->isHidden());
    // The record's kind decides which view opens: kind 3 leads to view 1, while in the tests below
    // kind 0 leads to view 3 and kind 4 to view 2.
    page->OnCellClicked(2, 4);
    QCOMPARE(page->currentView(), 1);
    QVERIFY(!page->exitButton()->isHidden());
    QVERIFY(page->mainView()->isHidden());
    QCOMPARE(page->nameEditor()->nameEdit()->text(), QStringLiteral("Window"));
    // Polled rather than read once, because the mark may be set only after events have run.
    // Nothing has been typed up to this point.
    QTRY_VERIFY(RemoteConfig::pageModified(AlarmKit::CatalogueIndex));
}

void tst_AlarmKit::renameKeepsOtherRecords()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    AlarmKit *page = openKit();
    QVERIFY(page);
    page->OnCellClicked(0, 4);
    QCOMPARE(page->currentView(), 3);
    page->detectorEditor()->nameEdit()->setText(QStringLiteral("Back"));
    page->exitButton()->click();
    QCOMPARE(page->currentView(), 0);
    // A name longer than the field is cut on a character boundary.
    page->OnCellClicked(2, 4);
    // In UTF-8 the last letter takes two bytes, 24 in all, which would leave no closing zero in
    // the field. A cut at 23 would split that letter, so it is dropped whole and 22 bytes remain.
    page->nameEditor()->nameEdit()->setText(QString(22, QLatin1Char('x')) + QChar(0x00E9));

    // The name editor is still open here, so the save has to collect its text as well as the
    // detector name that was left through the exit button.
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("count 5")), 1);
    const QByteArray saved = fleet->lastSet(kKitCamera, AlarmKit::ParamId);
    const QVector<QByteArray> sent = kit();
    QByteArray first = sent[0];
    first.replace(4, 24, QByteArray("Back") + QByteArray(20, '\0'));
    QCOMPARE(sensorRecordOf(saved, 0), first);
    QCOMPARE(sensorRecordOf(saved, 2).mid(4, 24), QByteArray(22, 'x') + QByteArray(2, '\0'));
    // This covers bytes 28 and 29 too. Records 1 and 3 keep their zeros although the selectors
    // show 1 and 3, so the kit-wide values are not spread while the selectors are left alone.
    for (int n : {1, 3, 4})
        QCOMPARE(sensorRecordOf(saved, n), sent[n]);
}

void tst_AlarmKit::detectorSettingsAndSirens()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    AlarmKit *page = openKit();
    QVERIFY(page);
    AlarmKitSub3 *editor = page->detectorEditor();
    // Channel buttons read 0 to N-1.
    QCOMPARE(editor->channelStrip()->button(0)->text(), QStringLiteral("0"));
    page->OnCellClicked(0, 4);
    QCOMPARE(editor->valueEdit()->text(), QStringLiteral("30"));
    QCOMPARE(editor->choiceCombo()->currentIndex(), 1);
    QCOMPARE(editor->channelStrip()->checkedMask()[0], 0x1u);
    // The linked code 1004 belongs to Siren1, so the list holds that siren alone and needs no
    // extra item.
    QCOMPARE(editor->sirenCombo()->count(), 1);
    QCOMPARE(editor->sirenCombo()->currentText(), QStringLiteral("Siren1"));
    // The field has 16 bits, so the saved number is 70000 - 65536 = 4464, as checked below.
    editor->valueEdit()->setText(QStringLiteral("70000"));
    page->exitButton()->click();
    // A code no siren has stays as the extra item.
    page->OnCellClicked(1, 4);
    QCOMPARE(editor->sirenCombo()->count(), 2);
    QCOMPARE(editor->sirenCombo()->currentText(), getText(AlarmKitSub3::ExtraSirenText));
    // Text that is no number is saved as 0, replacing the stored 30.
    editor->valueEdit()->setText(QStringLiteral("abc"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray saved = fleet->lastSet(kKitCamera, AlarmKit::ParamId);
    const QByteArray door = sensorRecordOf(saved, 0);
    QCOMPARE(qFromLittleEndian<quint16>(door.constData() + 40), quint16(4464));
    QCOMPARE(u32(door, 52), 1004u);
    QCOMPARE(door.mid(56, 8), kit()[0].mid(56, 8));
    QCOMPARE(u32(door, 44), 0x1u);
    const QByteArray pir = sensorRecordOf(saved, 1);
    QCOMPARE(qFromLittleEndian<quint16>(pir.constData() + 40), quint16(0));
    QCOMPARE(u32(pir, 52), 5555u);
    // The explicit length 4 is needed because the literal contains zero bytes; without it the
    // array would end after the first byte. The bytes on both sides of the mask must come back as
    // they were.
    QCOMPARE(pir.mid(42, 10), kit()[1].mid(42, 2) + QByteArray("\1\0\0\0", 4)
                                  + kit()[1].mid(48, 4));

    // A kit without sirens: only the extra item, and the stored code survives.
    setKit({sensor("Solo", 2, 77, 1234)});
    page = openKit();
    QVERIFY(page);
    page->OnCellClicked(0, 4);
    QCOMPARE(page->detectorEditor()->sirenCombo()->count(), 1);
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(u32(fleet->lastSet(kKitCamera, AlarmKit::ParamId), 52), 1234u);
}

void tst_AlarmKit::scheduleClicksAndDrags()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    AlarmKit *page = openKit();
    QVERIFY(page);
    page->OnCellClicked(3, 4);
    AlarmKitSub2 *grid = page->scheduleEditor();
    QCOMPARE(page->currentView(), 2);
    // Taking off the 30 pixel margin and one more pixel leaves 569 by 369 for the cells, so a cell
    // is about 11.85 wide and 52.7 high.
    QCOMPARE(grid->size(), QSize(600, 400));
    QCOMPARE(grid->cellWidth(), 569.0f / 48);
    QCOMPARE(grid->cellHeight(), 369.0f / 7);

    // Day 2 at 01:30: column 3 of row 2.
    const QPoint cell(30 + int(3.5f * grid->cellWidth()), 30 + int(2.5f * grid->cellHeight()));
    // The point is the middle of the cell, x = 30 + 41 and y = 30 + 131, so rounding cannot move
    // the click into a neighbour.
    mouse(grid, QEvent::MouseButtonPress, cell);
    mouse(grid, QEvent::MouseButtonRelease, cell);
    // Only the first 7 * 48 = 336 cells are shown and counted. The clicked one has index 2 * 48 +
    // 3 = 99.
    QCOMPARE(grid->schedule().left(336).count('\1'), 1);
    QCOMPARE(int(grid->schedule().at(2 * 48 + 3)), 1);
    // Clicks in the ruler or the day names change nothing.
    mouse(grid, QEvent::MouseButtonPress, {300, 10});
    mouse(grid, QEvent::MouseButtonRelease, {300, 10});
    mouse(grid, QEvent::MouseButtonPress, {10, 200});
    mouse(grid, QEvent::MouseButtonRelease, {10, 200});
    QCOMPARE(grid->schedule().left(336).count('\1'), 1);

    // The whole widget: every shown cell inverted, the eighth row untouched.
    mouse(grid, QEvent::MouseButtonPress, {0, 0});
    mouse(grid, QEvent::MouseMove, {599, 399});
    mouse(grid, QEvent::MouseButtonRelease, {599, 399});
    // The drag inverts cells instead of filling them: the one already set goes off and the other
    // 336 - 1 = 335 go on.
    QCOMPARE(grid->schedule().left(336).count('\1'), 335);
    QCOMPARE(int(grid->schedule().at(2 * 48 + 3)), 0);
    page->exitButton()->click();

    QCOMPARE(page->setParam(), 0);
    const QByteArray siren = sensorRecordOf(fleet->lastSet(kKitCamera, AlarmKit::ParamId), 3);
    QByteArray expected = QByteArray(336, '\1');
    expected[2 * 48 + 3] = 0;
    QCOMPARE(siren.mid(40, 336), expected);
    QCOMPARE(siren.mid(376), kit()[3].mid(376));
}

void tst_AlarmKit::kitSelectorsAndEnabledBoxes()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    AlarmKit *page = openKit();
    QVERIFY(page);
    // Clears the mark first, so that the one awaited below can only come from the check box.
    RemoteConfig::setPageModified(AlarmKit::CatalogueIndex, false);
    QTableWidget *table = page->mainView()->table();
    table->item(1, 0)->setCheckState(Qt::Unchecked);
    QTRY_VERIFY(RemoteConfig::pageModified(AlarmKit::CatalogueIndex));
    ComboBox *option = page->mainView()->optionCombo();
    option->setCurrentIndex(2);
    // In Qt setCurrentIndex() does not emit activated(), which stands for a choice by the user, so
    // the test emits it itself.
    emit option->activated(2);
    QCOMPARE(page->setParam(), 0);
    const QByteArray saved = fleet->lastSet(kKitCamera, AlarmKit::ParamId);
    QCOMPARE(u8(sensorRecordOf(saved, 1), 31), quint8(0));
    QCOMPARE(u8(sensorRecordOf(saved, 0), 31), quint8(1));
    // One choice writes both selectors into all records: byte 29 takes the new 2, and byte 28
    // takes the shown 1 even where the record held 0.
    for (int n = 0; n < 5; ++n) {
        QCOMPARE(u8(sensorRecordOf(saved, n), 29), quint8(2));
        QCOMPARE(u8(sensorRecordOf(saved, n), 28), quint8(1));
    }
}

void tst_AlarmKit::refreshAndEmptyList()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    AlarmKit *page = openKit();
    QVERIFY(page);
    page->OnCellClicked(3, 4);
    QCOMPARE(page->currentView(), 2);
    // The open editor's sensor is gone: the list comes back.
    setKit({sensor("Solo", 2, 77)});
    QCOMPARE(page->queryParam(), 0);
    QCOMPARE(page->currentView(), 0);
    QVERIFY(!page->mainView()->isHidden());
    QVERIFY(page->scheduleEditor()->isHidden());

    setKit({});
    QCOMPARE(page->queryParam(), 0);
    QCOMPARE(page->mainView()->table()->rowCount(), 0);
    QCOMPARE(page->mainView()->stateCombo()->currentIndex(), 0);
    fleet->clearJournal();
    // An empty list that was read successfully is still sent, as one call with no records. The
    // failed query further down is the other case and blocks the save.
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("count 0")), 1);

    // After a failed query nothing is sent.
    fleet->failOperation(QStringLiteral("QueryParam"), KV_ERR_TIMEOUT, kKitCamera,
                         AlarmKit::ParamId);
    QVERIFY(page->queryParam() != 0);
    QVERIFY(!page->isEnabled());
    // Removes the call with count 0 from the journal, which would otherwise be counted below.
    fleet->clearJournal();
    QCOMPARE(page->setParam(), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

void tst_AlarmKit::failedSaveKeepsTheEditors_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("device refusing") << false;
    QTest::newRow("device dropping and returning") << true;
}

void tst_AlarmKit::failedSaveKeepsTheEditors()
{
    QFETCH(bool, dropped);
    KVSimFleet *fleet = KVSimFleet::instance();
    // Opens the page by hand instead of through openKit(), because the frame is needed later for
    // its save slot and its save button.
    RemoteSetWidget *frame = m_env.open(kKitCamera);
    QVERIFY(frame && frame->pageButton(AlarmKit::CatalogueIndex));
    frame->pageButton(AlarmKit::CatalogueIndex)->click();
    auto *page = qobject_cast<AlarmKit *>(frame->page(AlarmKit::CatalogueIndex));
    QVERIFY(page);
    page->OnCellClicked(0, 4);
    page->detectorEditor()->nameEdit()->setText(QStringLiteral("Back"));
    page->detectorEditor()->valueEdit()->setText(QStringLiteral("45"));
    page->exitButton()->click();
    // The detector's edits now wait behind a closed editor while the siren's editor stays open, so
    // the failed save is tested with both kinds of pending work.
    page->OnCellClicked(3, 4);
    AlarmKitSub2 *grid = page->scheduleEditor();
    mouse(grid, QEvent::MouseButtonPress, {0, 0});
    mouse(grid, QEvent::MouseMove, {599, 399});
    mouse(grid, QEvent::MouseButtonRelease, {599, 399});
    const QByteArray drawn = grid->schedule();
    QCOMPARE(drawn.left(336).count('\1'), 336);
    QTRY_VERIFY(RemoteConfig::pageModified(AlarmKit::CatalogueIndex));

    KVDevice *device = m_env.devices.value(kKitCamera);
    if (dropped) {
        // The save must come after the login is really lost, hence the wait on the status;
        // otherwise it could still reach the device.
        fleet->deviceDown(kKitCamera);
        QTRY_VERIFY(device->status() != KVDevice::LoggedIn);
    } else {
        fleet->failOperation(QStringLiteral("SetParam"), KV_ERR_OFFLINE, kKitCamera);
    }
    frame->paramSetSlot();
    QCOMPARE(fleet->device(kKitCamera).currentImage(AlarmKit::ParamId).items, kit());
    QVERIFY(RemoteConfig::pageModified(AlarmKit::CatalogueIndex));
    QVERIFY(frame->saveButton()->isEnabled());
    QCOMPARE(page->currentView(), 2);
    QCOMPARE(grid->schedule(), drawn);

    if (dropped) {
        fleet->deviceUp(kKitCamera);
        QTRY_VERIFY(device->status() == KVDevice::LoggedIn);
        // Lets work queued by the new login run, so that a reload which overwrote the drawing
        // would be caught by the next comparison.
        QCoreApplication::processEvents();
    } else {
        fleet->clearFaults();
    }
    QCOMPARE(grid->schedule(), drawn);
    frame->paramSetSlot();
    const QVector<QByteArray> saved =
        fleet->device(kKitCamera).currentImage(AlarmKit::ParamId).items;
    QCOMPARE(saved.size(), 5);
    QCOMPARE(saved[3].mid(40, 336), QByteArray(336, '\1'));
    QCOMPARE(saved[3].mid(376), kit()[3].mid(376));
    QCOMPARE(saved[0].mid(4, 24), QByteArray("Back") + QByteArray(20, '\0'));
    QCOMPARE(qFromLittleEndian<quint16>(saved[0].constData() + 40), quint16(45));
    for (int n : {1, 2, 4})
        QCOMPARE(saved[n], kit()[n]);
}

// Supplies main(). The generated .moc is included below because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(tst_AlarmKit)
#include "tst_alarmkit.moc"
