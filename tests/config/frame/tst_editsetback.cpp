/*
 * Drives real configuration pages over a simulated fleet and compares a device's stored records
 * byte by byte before and after a save. A test first tells m_fleet which device it is about to
 * alter, overwrites that device's records, and then opens the page, so the page loads the prepared
 * bytes. The baseline is taken from the device once the page has loaded, the edit is made and
 * undone through the page's controls, and changedBytes() has to come back empty. Dialogs opened by
 * the IP camera page go through a runner that hands their content to m_script, so a test must set
 * the script before the click. Two further tests walk pages with no channel chosen and look for
 * inputs left open.
 */
#include "AlarmKit.h"
#include "AlarmKitSensor.h"
#include "AlarmKitSub3.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "FTPPage.h"
#include "Dialog_Base.h"
#include "IPCEdit.h"
#include "IPCamera.h"
#include "ImageControl.h"
#include "IpChannelRules.h"
#include "KVSimParamTable.h"
#include "KvComboBox.h"
#include "LineEdit.h"
#include "LivePage.h"
#include "MainStreamPage.h"
#include "NewNVRLivePage.h"
#include "PrivacyZonePage.h"
#include "RecordSweep.h"
#include "SnmpBase.h"

#include <QtTest>

#include <functional>

using namespace ConfigTestEnv;

namespace {

// The names the fixture opens the devices by; they have to match the names in the default fleet.
const QString kShopDvr = QStringLiteral("Shop DVR 4");
const QString kCampusNvr = QStringLiteral("Campus NVR 32");
const QString kHybrid = QStringLiteral("Office Hybrid 16");
const QString kCamera = QStringLiteral("Gate Camera");
// A camera of another maker: its SNMP page.
const QString kOtherCamera = QStringLiteral("Dock Camera");

// Every byte of every readable record but the leading size words: -1 leaves the records as
// the device ships them.
void fillRecords(KVSimDevice &d, int pattern)
{
    // Leaves before any record is touched, so a "shipped" row runs on the fleet's own values.
    if (pattern < 0)
        return;
    int count = 0;
    const KVSimParamShape *shapes = KVSimParamTable::all(&count);
    for (int k = 0; k < count; ++k) {
        const KVSimParamShape &shape = shapes[k];
        // A record that cannot be both read and written is left alone: a page could not load the
        // fill from it, or could not send it back.
        if (!shape.readable || !shape.writable)
            continue;
        KVSimParamImage &image = d.currentImage(shape.id);
        // With a size word the fill starts at byte 4, so a 20-byte header gets bytes 4 to 19 and
        // still announces its true length. Filling the size word too would make the record claim a
        // length it does not have.
        for (int b = shape.headerSizeWord ? 4 : 0; b < image.header.size(); ++b)
            image.header[b] = char(pattern);
        for (QByteArray &item : image.items) {
            for (int b = shape.itemSizeWord ? 4 : 0; b < item.size(); ++b)
                item[b] = char(pattern);
        }
    }
}

// The bytes of the parameter's records that differ, "item k byte n: a -> b", at most eight.
QStringList changedBytes(const KVSimParamImage &before, const KVSimParamImage &after)
{
    // The list is shared by all blocks, so the limit on byte lines counts across them: six
    // differing bytes in the header leave room for two more from the items.
    QStringList list;
    const auto check = [&list](const QString &block, const QByteArray &a, const QByteArray &b) {
        // Blocks of different length get one line with both sizes and no byte comparison, which
        // also keeps b[k] within range below.
        if (a.size() != b.size()) {
            list << QStringLiteral("%1 size %2 -> %3").arg(block).arg(a.size()).arg(b.size());
            return;
        }
        for (int k = 0; k < a.size() && list.size() < 8; ++k) {
            if (a[k] != b[k])
                list << QStringLiteral("%1 byte %2: %3 -> %4").arg(block).arg(k)
                            .arg(quint8(a[k]), 2, 16, QLatin1Char('0'))
                            .arg(quint8(b[k]), 2, 16, QLatin1Char('0'));
        }
    };
    check(QStringLiteral("header"), before.header, after.header);
    // Runs to the longer of the two item lists. value(k) gives an empty array past the end, so a
    // record that was added or lost shows up as a size change from or to 0.
    for (int k = 0; k < qMax(before.items.size(), after.items.size()); ++k)
        check(QStringLiteral("item %1").arg(k), before.items.value(k), after.items.value(k));
    return list;
}

// The next entry of a list, as the operator picks it.
void pickNext(QComboBox *combo)
{
    // Wraps at the end: with 3 entries, index 2 goes to 0, and a list showing nothing (-1) also
    // goes to 0. The list must not be empty, since its count is the divisor; with a single entry
    // the pick changes nothing.
    pickEntry(combo, (combo->currentIndex() + 1) % combo->count());
}

} // namespace

// An edit the operator sets back to its first value, through the real page over the default
// fleet: the Save gives the device nothing new, whatever the page's own rules changed on the
// way (a list refilled, a copy to channels, zone slots, a box another box takes along).
class tst_EditSetBack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    // Qt Test calls this after each data row, also when a QVERIFY left the test function early, so
    // records filled for one row do not carry over into the next.
    void cleanup() { m_fleet.restore(); }

    void setBackSavesNothing_data();
    void setBackSavesNothing();
    void ipChannelConfirmedUnchangedWritesNothing_data();
    void ipChannelConfirmedUnchangedWritesNothing();
    void fullTextFieldKeepsItsWholeWidth();
    void imageWithoutChannelTakesNoEdit();
    void noChannelChosenNoInputOpen();
    void alarmKitEditorsSetBackSaveNothing_data();
    void alarmKitEditorsSetBackSaveNothing();

private:
    using Step = std::function<bool(ParamDlg *)>;
    ParamDlg *openPage(const QString &device, int index);

    RecordSweep::Fleet m_fleet;
    // What to do with the content of a dialog while it is shown. When empty, the dialog is shown
    // and its result returned at once.
    std::function<void(QWidget *)> m_script;
};

void tst_EditSetBack::initTestCase()
{
    // The dialog is shown without an event loop of its own, so the click that opened it returns as
    // soon as the script is done and the test never waits for a user. The result starts at -2,
    // which is neither accepted (1) nor rejected (0), so a dialog the script did not close is not
    // taken for either.
    IPCamera::setDialogRunner([this](Dialog_Base &dialog) {
        dialog.setResult(-2);
        dialog.show();
        if (m_script)
            m_script(dialog.contentWidget());
        return dialog.result();
    });
    QVERIFY(m_fleet.start());
}

void tst_EditSetBack::cleanupTestCase()
{
    // The runner captures this test object, so it is taken out before the object goes away.
    IPCamera::setDialogRunner(nullptr);
    m_fleet.fixture.stop();
}

void tst_EditSetBack::init()
{
    // The script goes too: it may hold references to local variables of the test function that set
    // it, and those end with that function.
    m_fleet.fixture.reset();
    m_script = nullptr;
}

// Opens a new dialog on the device and shows the page, or gives null when the page is not listed,
// was not created, stays disabled past the wait, or does not hold a read. The page belongs to the
// dialog, so the pointer is good only until the fixture resets or opens another one. Callers save
// through m_fleet.fixture.frame().
ParamDlg *tst_EditSetBack::openPage(const QString &device, int index)
{
    RemoteSetWidget *frame = m_fleet.fixture.open(device);
    if (!frame->isButtonListed(index))
        return nullptr;
    frame->pageButton(index)->click();
    ParamDlg *page = frame->page(index);
    // The wait keeps events running, so a page that becomes enabled only after the click has
    // returned is still accepted.
    if (!page || !QTest::qWaitFor([page] { return page->isEnabled(); }, kTestWaitMs))
        return nullptr;
    return frame->holdsRead(index) ? page : nullptr;
}

// A test data column needs a type known to the meta-object system. The type is written out because
// Step is private to the class, and the declaration has to stand at global scope ahead of the
// first use of the column.
Q_DECLARE_METATYPE(std::function<bool(ParamDlg *)>)

void tst_EditSetBack::setBackSavesNothing_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("paramId");
    QTest::addColumn<Step>("edit");

    // Each step makes an edit and undoes it, and returns false when the page is of another type or
    // has nothing to change. The test fails on false, so a step that did nothing cannot pass as
    // "nothing changed".
    const QList<QPair<QString, Step>> cases = {
        // Both versions off take the traps off; one turned on again brings them back.
        {QStringLiteral("snmp versions off and on"), [](ParamDlg *p) {
             auto *page = qobject_cast<SnmpBase *>(p);
             if (!page)
                 return false;
             // The ticked boxes are noted before any click, because the clicks change the very
             // state being asked for. A box that was clear at the start is not clicked at all.
             QList<CheckBox *> on;
             for (CheckBox *box : {page->v1Box(), page->v2cBox()}) {
                 if (box->isChecked())
                     on << box;
             }
             for (CheckBox *box : on)
                 clickBox(box);
             for (CheckBox *box : on)
                 clickBox(box);
             // With both versions off at the start neither loop clicked anything, so the row
             // counts as not testable.
             return !on.isEmpty();
         }},
        // The hybrid recorder's time box takes every channel along.
        {QStringLiteral("nvr live time shown"), [](ParamDlg *p) {
             auto *page = qobject_cast<NewNVRLivePage *>(p);
             if (!page)
                 return false;
             clickBox(page->timeShownBox());
             clickBox(page->timeShownBox());
             return true;
         }},
        // A device-wide choice changed, a channel left, the choice set back.
        {QStringLiteral("dvr live header choice"), [](ParamDlg *p) {
             auto *page = qobject_cast<LivePage *>(p);
             if (!page || page->channelCombo()->count() < 2)
                 return false;
             ComboBox *choice = page->choice(236);
             const int first = choice->currentIndex();
             pickNext(choice);
             // Moving to the second channel and back makes the page show another record between
             // the two edits, so the choice is set back after a change of channel and not on an
             // untouched view.
             page->channelCombo()->setCurrentIndex(1);
             page->channelCombo()->setCurrentIndex(0);
             pickEntry(choice, first);
             return true;
         }},
        {QStringLiteral("privacy enable off and on"), [](ParamDlg *p) {
             auto *page = qobject_cast<PrivacyZonePage *>(p);
             if (!page)
                 return false;
             clickBox(page->enableBox());
             clickBox(page->enableBox());
             return true;
         }},
        {QStringLiteral("main stream resolution and back"), [](ParamDlg *p) {
             auto *page = qobject_cast<MainStreamPage *>(p);
             if (!page || page->resolutionCombo()->count() < 2)
                 return false;
             // The choice is remembered by position, so setting it back relies on the list keeping
             // its order while another resolution is shown.
             const int first = page->resolutionCombo()->currentIndex();
             pickNext(page->resolutionCombo());
             pickEntry(page->resolutionCombo(), first);
             return true;
         }},
        {QStringLiteral("main stream frame rate and back"), [](ParamDlg *p) {
             auto *page = qobject_cast<MainStreamPage *>(p);
             if (!page || page->frameRateCombo()->count() < 2)
                 return false;
             const int first = page->frameRateCombo()->currentIndex();
             pickNext(page->frameRateCombo());
             pickEntry(page->frameRateCombo(), first);
             return true;
         }},
        // A text typed over and typed back as it was.
        {QStringLiteral("ftp server typed back"), [](ParamDlg *p) {
             auto *page = qobject_cast<FTPPage *>(p);
             if (!page || !page->edit(FTPPage::Server)->isEnabled())
                 return false;
             // The text is taken as the field shows it, so what is typed back is the page's own
             // reading of the bytes, even when the fill is no sensible server name.
             const QString first = page->edit(FTPPage::Server)->text();
             typeInto(page->edit(FTPPage::Server), QStringLiteral("other.example"));
             typeInto(page->edit(FTPPage::Server), first);
             return true;
         }},
    };
    struct Where
    {
        QString device;
        int index;
        quint32 paramId;
    };
    // Matched to the cases by position: entry k is the device and page for case k. A new case
    // needs its place at the same index, which is why the main stream page stands here twice, once
    // for resolution and once for frame rate.
    const QList<Where> places = {
        {kOtherCamera, SnmpBase::CatalogueIndex, SnmpBase::ParamId},
        {kHybrid, NewNVRLivePage::CatalogueIndex, NewNVRLivePage::ParamId},
        {kShopDvr, LivePage::CatalogueIndex, LivePage::ParamId},
        {kShopDvr, PrivacyZonePage::CatalogueIndex, PrivacyZonePage::ParamId},
        {kShopDvr, MainStreamPage::CatalogueIndex, MainStreamPage::ParamId},
        {kShopDvr, MainStreamPage::CatalogueIndex, MainStreamPage::ParamId},
        {kCamera, FTPPage::CatalogueIndex, FTPPage::ParamId},
    };
    for (int c = 0; c < cases.size(); ++c) {
        for (int pattern : {-1, 0x7F, 0x02, 0xC1}) {
            // The row name ends in "shipped" or in two hex digits, padded with a zero: 0x02 gives
            // "02" and 0xC1 gives "c1". The test function reads the pattern back from this ending,
            // so the two must change together.
            const QString tag = pattern < 0 ? QStringLiteral("shipped")
                                            : QStringLiteral("%1").arg(pattern, 2, 16,
                                                                       QLatin1Char('0'));
            QTest::newRow(qPrintable(cases[c].first + QStringLiteral(", ") + tag))
                << places[c].device << places[c].index << places[c].paramId << cases[c].second;
        }
    }
}

void tst_EditSetBack::setBackSavesNothing()
{
    QFETCH(QString, device);
    QFETCH(int, index);
    QFETCH(quint32, paramId);
    QFETCH(Step, edit);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // A tag ending in "c1" gives 193, which fillRecords() stores as the byte 0xC1.
    const int pattern = tag.endsWith(QLatin1String("shipped"))
        ? -1
        : tag.right(2).toInt(nullptr, 16);
    KVSimFleet *fleet = KVSimFleet::instance();
    // Comes ahead of the fill, so that restore() in cleanup() has the earlier records to go back
    // to.
    m_fleet.keep(device);
    QVERIFY(fleet->editDevice(device, [pattern](KVSimDevice &d) { fillRecords(d, pattern); }));
    ParamDlg *page = openPage(device, index);
    QVERIFY2(page, "the page did not load");
    // Taken after the page has loaded and before the edit, so the comparison covers just what the
    // edit and the save did.
    const KVSimParamImage before = fleet->device(device).currentImage(paramId);
    QVERIFY2(edit(page), "the page offers nothing to change");
    // Calls the save directly instead of clicking the button, so the save runs whether or not the
    // button is enabled after the value was set back.
    m_fleet.fixture.frame()->paramSetSlot();
    const QStringList changed = changedBytes(before, fleet->device(device).currentImage(paramId));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QStringLiteral(", "))));
}

void tst_EditSetBack::ipChannelConfirmedUnchangedWritesNothing_data()
{
    QTest::addColumn<int>("pattern");
    for (int pattern : {-1, 0x7F, 0x02, 0xC1})
        QTest::newRow(qPrintable(QString::number(pattern))) << pattern;
}

// The edit dialog of a channel with a camera, confirmed without a change: the channel's
// record on the device stays as it was (its channel word and in-use flag included).
void tst_EditSetBack::ipChannelConfirmedUnchangedWritesNothing()
{
    QFETCH(int, pattern);
    KVSimFleet *fleet = KVSimFleet::instance();
    m_fleet.keep(kCampusNvr);
    QVERIFY(fleet->editDevice(kCampusNvr, [pattern](KVSimDevice &d) {
        fillRecords(d, pattern);
        QByteArray &item = d.currentImage(530).items[20];
        // The text has nine characters and the explicit length of 10 takes in the terminator. Ten
        // bytes replace ten, so the record keeps its size and the fields behind the address stay
        // where they are.
        item.replace(IpChannel::Address, 10, QByteArray("10.9.9.20\0", 10));
        // As shipped, the channel holds a camera; filled, its channel word and in-use flag are
        // the fill's.
        if (pattern < 0) {
            // The word is stored in little-endian order whatever the byte order of the machine
            // running the test.
            qToLittleEndian<quint32>(IpChannel::selectorWord(20),
                                     item.data() + IpChannel::Selector);
            item[IpChannel::InUse] = 1;
        }
    }));
    auto *page = qobject_cast<IPCamera *>(openPage(kCampusNvr, IPCamera::CatalogueIndex));
    QVERIFY(page);
    QVERIFY(page->records().size() > 20);
    // Holds for the filled rows as well, because none of the patterns is zero. A channel not in
    // use would not be the case under test.
    QVERIFY(page->records().at(20).u8(IpChannel::InUse) != 0);
    const KVSimParamImage before = fleet->device(kCampusNvr).currentImage(530);
    bool shown = false;
    // Set ahead of the cell click, since the dialog is opened, confirmed and closed within that
    // call. The local flag is captured by reference and is read right after the click.
    m_script = [&shown](QWidget *content) {
        auto *edit = qobject_cast<IPCEdit *>(content);
        shown = edit != nullptr;
        if (edit)
            edit->okButton()->click();
    };
    page->OnCellClicked(20, 3);
    // Without this the comparison would also succeed if no dialog had opened. No page save
    // follows: what is compared is the device's record after the confirmation itself.
    QVERIFY(shown);
    const QStringList changed = changedBytes(before, fleet->device(kCampusNvr).currentImage(530));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QStringLiteral(", "))));
}

// A text field the device filled to its last byte: an edit of the text may fill it again, and
// the field shows all of it.
void tst_EditSetBack::fullTextFieldKeepsItsWholeWidth()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    m_fleet.keep(kOtherCamera);
    // The first text takes bytes 5 to 20 and the second starts at byte 21. As a constant with a
    // known value it can be used in the lambda below without being captured.
    const int community = 5;
    QVERIFY(fleet->editDevice(kOtherCamera, [](KVSimDevice &d) {
        QByteArray &r = d.currentImage(SnmpBase::ParamId).header;
        r[4] = 0x01;
        // Sixteen letters fill the field with no terminator, so the page has to stop at the
        // field's width and not look for a zero.
        r.replace(community, 16, QByteArray("ABCDEFGHIJKLMNOP"));
    }));
    auto *page = qobject_cast<SnmpBase *>(openPage(kOtherCamera, SnmpBase::CatalogueIndex));
    QVERIFY(page);
    LineEdit *edit = page->edit(SnmpBase::Community1);
    QCOMPARE(edit->text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
    // The operator changes the first letter: sixteen letters again.
    typeInto(edit, QStringLiteral("ZBCDEFGHIJKLMNOP"));
    // Shows that the input takes all sixteen letters; a limit of fifteen, with room kept for a
    // terminator, would cut the last one.
    QCOMPARE(edit->text(), QStringLiteral("ZBCDEFGHIJKLMNOP"));
    m_fleet.fixture.frame()->paramSetSlot();
    QCOMPARE(fleet->device(kOtherCamera).currentImage(SnmpBase::ParamId).header.mid(community, 17),
             QByteArray("ZBCDEFGHIJKLMNOP") + fleet->device(kOtherCamera)
                 .currentImage(SnmpBase::ParamId).header.mid(community + 16, 1));
    // A field the device ended with its terminator keeps one.
    typeInto(page->edit(SnmpBase::Community2), QStringLiteral("0123456789abcdefg"));
    m_fleet.fixture.frame()->paramSetSlot();
    // Seventeen characters were typed for a field of sixteen bytes, 21 to 36. A zero among those
    // bytes means the text was cut to fifteen characters or fewer.
    const QByteArray second = fleet->device(kOtherCamera).currentImage(SnmpBase::ParamId)
                                  .header.mid(21, 16);
    QVERIFY2(second.contains('\0'), second.constData());
}

// The hybrid recorder's image page lists no channel it can set: no input takes an edit that
// a Save could not send, and once a channel is chosen they do.
void tst_EditSetBack::imageWithoutChannelTakesNoEdit()
{
    auto *page = qobject_cast<ImageControl *>(openPage(kHybrid, ImageControl::CatalogueIndex));
    QVERIFY(page);
    // The precondition of the test: with a channel already chosen, open inputs would be correct.
    QVERIFY(page->channelCombo()->currentIndex() < 0);
    QStringList open;
    for (const RecordEdits::Binding &b : page->edits().bindings()) {
        // A binding may have no input widget, hence the null check. Hidden inputs are counted here
        // too.
        if (b.input && b.input->isEnabled())
            open << QString::fromLatin1(b.input->metaObject()->className());
    }
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QStringLiteral(", "))));
}

// Every page of every default-fleet device whose channel list shows no channel: none of the
// inputs of the channel shown is open to an edit.
void tst_EditSetBack::noChannelChosenNoInputOpen()
{
    QStringList problems;
    int pagesWithoutChannel = 0;
    for (const QString &device : std::as_const(m_fleet.devices)) {
        RemoteSetWidget *frame = m_fleet.fixture.open(device);
        for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
            if (!frame->isButtonListed(index))
                continue;
            frame->pageButton(index)->click();
            ParamDlg *page = frame->page(index);
            // A page that did not load or is disabled as a whole says nothing about its single
            // inputs, so it is passed over.
            if (!page || frame->needsFirstQuery(index) || !page->isEnabled())
                continue;
            bool noChannel = false;
            for (QComboBox *list : page->findChildren<QComboBox *>()) {
                // Only a visible list that the page's edits treat as a selector counts; an
                // ordinary value list showing no entry does not mean that a channel is missing.
                if (page->edits().isSelector(list) && list->isVisibleTo(page)
                    && list->currentIndex() < 0)
                    noChannel = true;
            }
            if (!noChannel)
                continue;
            ++pagesWithoutChannel;
            for (const RecordEdits::Binding &b : page->edits().bindings()) {
                // Inputs bound to a fixed item or to the header may stay open, as they do not
                // depend on the channel chosen. Those bound to the shown item have no record to go
                // to.
                if (b.item == RecordEdits::ShownItem && b.input && b.input->isVisibleTo(page)
                    && b.input->isEnabled())
                    problems << QStringLiteral("%1, page %2: %3 open").arg(device).arg(index)
                                    .arg(QString::fromLatin1(b.input->metaObject()
                                                                 ->className()));
            }
        }
        m_fleet.fixture.dialog.reset();
    }
    // Each open input is logged on its own line, because the failure message below carries just
    // their number.
    for (const QString &problem : std::as_const(problems))
        qInfo("%s", qPrintable(problem));
    QVERIFY2(problems.isEmpty(), qPrintable(QString::number(problems.size())));
    // Guards against an empty pass: if no page of the fleet lacked a channel, the check above
    // would have looked at nothing.
    QVERIFY(pagesWithoutChannel > 0);
}

void tst_EditSetBack::alarmKitEditorsSetBackSaveNothing_data()
{
    QTest::addColumn<int>("pattern");
    // There is no "shipped" row, since the test replaces the sensor list with records of its own.
    for (int pattern : {0x7F, 0x02, 0xC1})
        QTest::newRow(qPrintable(QString::number(pattern, 16))) << pattern;
}

// The alarm kit's sensors filled with values its editors cannot show: each editor opened, a
// name changed and set back, the editor left, and the Save gives the device nothing new.
void tst_EditSetBack::alarmKitEditorsSetBackSaveNothing()
{
    QFETCH(int, pattern);
    using namespace AlarmKitSensor;
    KVSimFleet *fleet = KVSimFleet::instance();
    m_fleet.keep(kCamera);
    QVERIFY(fleet->editDevice(kCamera, [pattern](KVSimDevice &d) {
        QVector<QByteArray> list;
        for (int kind : {int(Door), int(Shock), int(Siren)}) {
            // The record is filled first and then given a terminated name and a real kind; the
            // other bytes keep the pattern. The name has to be the one typed back later, or the
            // edit would not return to its first value.
            QByteArray r(RecordSize, char(pattern));
            r.replace(NameOffset, 6, QByteArray("Sensor"));
            r[NameOffset + 6] = 0;
            r[KindOffset] = char(kind);
            list << r;
        }
        d.currentImage(AlarmKit::ParamId).items = list;
    }));
    RemoteSetWidget *frame = m_fleet.fixture.open(kCamera);
    QVERIFY(frame->pageButton(AlarmKit::CatalogueIndex));
    frame->pageButton(AlarmKit::CatalogueIndex)->click();
    auto *page = qobject_cast<AlarmKit *>(frame->page(AlarmKit::CatalogueIndex));
    QVERIFY(page);
    // Waits for the list to fill, since rows clicked before that would open no editor.
    QTRY_COMPARE(page->recordCount(), 3);
    const KVSimParamImage before = fleet->device(kCamera).currentImage(AlarmKit::ParamId);
    for (int row = 0; row < 3; ++row) {
        page->OnCellClicked(row, 4);
        QVERIFY(page->currentView() != 0);
        // Only this view has the name field used here; for the other kinds the editor is just
        // opened and left, which must not alter the record either.
        if (page->currentView() == 3) {
            typeInto(page->detectorEditor()->nameEdit(), QStringLiteral("Other"));
            typeInto(page->detectorEditor()->nameEdit(), QStringLiteral("Sensor"));
        }
        page->OnBtnExitClicked();
    }
    // One save after all three editors were left, so a change kept from any of them would show in
    // the comparison.
    frame->paramSetSlot();
    const QStringList changed =
        changedBytes(before, fleet->device(kCamera).currentImage(AlarmKit::ParamId));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QStringLiteral(", "))));
}

// The class is defined in this source file, so the meta-object code generated for it has to be
// included after it.
QTEST_MAIN(tst_EditSetBack)
#include "tst_editsetback.moc"
