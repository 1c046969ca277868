/*
 * Runs the privacy zone page and the users page against simulated recorders and checks what they
 * show, what they send and when a save is held back. One fixture serves the whole run: it is
 * started once and reset before each test. The zone tests plant bytes in a device's record, open
 * the page, act with mouse or buttons, then read the last record sent or the journal of calls. The
 * password tests fill the users page and go through the frame, whose guard answers true to stop a
 * save and false to let it go on.
 */
#include "CheckBox.h"
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "KvComboBox.h"
#include "LineEdit.h"
#include "PrivacyZonePage.h"
#include "UsersPage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

using namespace ConfigPageFixture;
using namespace ConfigTestEnv;
using WidgetMouse::drag;
using WidgetMouse::mouse;

namespace {

const QString kZoneDvr = QStringLiteral("Zone DVR");
const QString kZoneNvr = QStringLiteral("Zone NVR");

// The size is not checked here, so offset + 4 must lie within bytes.
qint32 i32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

// The six values of a record's first zone slot, from byte 12 to byte 35. The second to sixth are
// the enable flag, x, y, width and height. The next slot starts 24 bytes further on.
QList<qint32> slot0(const QByteArray &record)
{
    QList<qint32> values;
    for (int k = 0; k < 6; ++k)
        values << i32(record, 12 + 4 * k);
    return values;
}

} // namespace

// The privacy zone page over the fleet's live video, and the password checks the frame makes
// before it saves the Users page.
class tst_PrivacyGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    // Qt Test runs this after a failed test too, so an edition set inside one test cannot leak
    // into the next.
    void cleanup() { setEdition(QStringLiteral("tarvelon")); }

    void zonesLoadScaledAndSaveTruncated();
    void enableOffFreesEverySlot();
    void previewAndPaint();
    void previewResumesAfterReconnect();
    void zoneLimitAndClear();
    void nvrChannelWithoutAbilityRefused();

    void guardRefuses_data();
    void guardRefuses();
    void guardLetsStrictQzarnThrough();

private:
    PrivacyZonePage *openZones(const QString &device);
    UsersPage *openUsers(const QString &device);
    Fixture m_fixture;
};

void tst_PrivacyGuard::initTestCase()
{
    QVERIFY(m_fixture.start({fleetDevice(KVSimDevice::Dvr4, kZoneDvr, 7471),
                             fleetDevice(KVSimDevice::Nvr32, kZoneNvr, 7472)}));
    // The NVR's channel state may arrive after start() has returned, so it is polled before the
    // first test opens a page.
    QTRY_COMPARE(m_fixture.devices.value(kZoneNvr)->channelState(0), 2);
}

// Null means that the page did not open or was not enabled within the default wait, so callers
// check the result before using it.
PrivacyZonePage *tst_PrivacyGuard::openZones(const QString &device)
{
    auto *page = m_fixture.openListedPage<PrivacyZonePage>(device);
    // Usable once its reads are in; a page that never gets there is no page to test.
    if (page && !QTest::qWaitFor([page] { return page->isEnabled(); }))
        return nullptr;
    return page;
}

// Unlike openZones() this does not wait for the page to be enabled; callers poll isEnabled()
// before they type.
UsersPage *tst_PrivacyGuard::openUsers(const QString &device)
{
    return m_fixture.openListedPage<UsersPage>(device);
}

void tst_PrivacyGuard::zonesLoadScaledAndSaveTruncated()
{
    // The record is edited before the page is opened, because the page takes its zones from the
    // device as it loads.
    KVSimFleet::instance()->editDevice(kZoneDvr, [](KVSimDevice &d) {
        QByteArray &r = d.currentImage(PrivacyZonePage::ParamId).items[0];
        r[8] = 1;
        const qint32 zone[6] = {24, 1, 352, 288, 176, 144};
        for (int k = 0; k < 6; ++k)
            qToLittleEndian<qint32>(zone[k], r.data() + 12 + 4 * k);
    });
    PrivacyZonePage *page = openZones(kZoneDvr);
    QVERIFY(page);
    QCOMPARE(page->shapes().size(), 1);
    const PrivacyZonePage::ZoneShape s = page->shapes().first();
    // The device counts in 704 x 576 and the preview in 550 x 400: x is 352 * 550 / 704 = 275, y
    // is 288 * 400 / 576 = 200, and the width is 176 * 550 / 704 = 137.5.
    QCOMPARE(s.x, 275.0);
    QCOMPARE(s.y, 200.0);
    QCOMPARE(s.width, 137.5);
    QCOMPARE(s.height, 100.0);
    QVERIFY(s.selected);
    // Loaded zones start selected: Clear removes them; a new one is drawn over everything.
    page->clearButton()->click();
    QVERIFY(page->shapes().isEmpty());
    // The drag ends past the 550 x 400 picture, so the zone has to be cut at its edge: it is saved
    // as 704 x 576, not as something larger.
    drag(page->previewArea(), {0, 0}, {560, 420});
    QCOMPARE(page->shapes().size(), 1);
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kZoneDvr, PrivacyZonePage::ParamId);
    // All four channels' records go out in one call; the zone drawn is in the first.
    QCOMPARE(sent.size(), 4 * PrivacyZonePage::RecordSize);
    QCOMPARE(slot0(sent), (QList<qint32>{24, 1, 0, 0, 704, 576}));
    // The enable flag of the second slot: 12 for the first slot's start, 24 for its length, 4 to
    // the flag.
    QCOMPARE(i32(sent, 12 + 24 + 4), 0);
    QTRY_VERIFY(RemoteConfig::pageModified(PrivacyZonePage::CatalogueIndex));
}

void tst_PrivacyGuard::enableOffFreesEverySlot()
{
    PrivacyZonePage *page = openZones(kZoneDvr);
    QVERIFY(page);
    page->clearButton()->click();
    drag(page->previewArea(), {10, 10}, {100, 100});
    drag(page->previewArea(), {200, 10}, {300, 100});
    // The two zones are still drawn at this point. Unchecking the box must make the save clear the
    // flags of all four slots, at bytes 16, 40, 64 and 88.
    page->enableBox()->setChecked(false);
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kZoneDvr, PrivacyZonePage::ParamId);
    for (int k = 0; k < 4; ++k)
        QCOMPARE(i32(sent, 12 + 24 * k + 4), 0);
    // Reloaded from what was saved: no zones.
    QCOMPARE(page->queryParam(), 0);
    QVERIFY(page->shapes().isEmpty());
}

void tst_PrivacyGuard::previewAndPaint()
{
    KVSimFleet::instance()->editDevice(kZoneDvr, [](KVSimDevice &d) {
        QByteArray &r = d.currentImage(PrivacyZonePage::ParamId).items[0];
        r[8] = 1;
        const qint32 zone[6] = {24, 1, 352, 288, 176, 144};
        for (int k = 0; k < 6; ++k)
            qToLittleEndian<qint32>(zone[k], r.data() + 12 + 4 * k);
    });
    PrivacyZonePage *page = openZones(kZoneDvr);
    QVERIFY(page);
    QVERIFY(page->previewRunning());
    QCOMPARE(callCount(QStringLiteral("StartPreview"),
                       QStringLiteral("channel 0 stream 1 mode 3")),
             1);
    QCOMPARE(callCount(QStringLiteral("PlayRegisterDrawFun"),
                       QStringLiteral("id %1 callback set").arg(page->playerId())),
             1);
    // A zone (275, 200) 137 x 100: its centre is tinted by the translucent red, its
    // unselected outline would not show.
    QImage image(550, 400, QImage::Format_ARGB32);
    image.fill(QColor(100, 100, 100));
    {
        QPainter painter(&image);
        // The callback is static and finds its zones through the page pointer. The inner block
        // ends the painter before the image's pixels are read.
        PrivacyZonePage::drawCallback(&painter, 550, 400, page, 0, 0);
    }
    // The middle of the zone: 275 + 137 / 2 is about 343, and 200 + 100 / 2 = 250. Red over the
    // grey of 100 raises red and lowers green and blue.
    const QColor centre = image.pixelColor(343, 250);
    QVERIFY(centre.red() > 100 && centre.green() < 100 && centre.blue() < 100);
    QCOMPARE(image.pixel(412, 250), 0xFFFFFF00u); // selected: the right edge shows yellow
    // This point is left of and above the zone, so the background must be unchanged.
    QCOMPARE(image.pixelColor(200, 100), QColor(100, 100, 100));
    // The real frames: the page's picture under the zone turns redder than around it.
    QWidget *area = page->previewArea();
    QTRY_VERIFY(callCount(QStringLiteral("StartPreview")) == 1);
    // Gives frames time to reach the widget before it is grabbed.
    QTest::qWait(300);
    const QImage shown = area->grab().toImage();
    const QColor inside = shown.pixelColor(343, 250);
    QVERIFY2(inside.red() >= inside.green() && inside.red() >= inside.blue(),
             qPrintable(inside.name()));
    // Leaving the page stops the preview.
    m_fixture.frame()->stopPreview();
    QVERIFY(!page->previewRunning());
    QVERIFY(!PrivacyZonePage::privacyPreviewRunning());
}

void tst_PrivacyGuard::previewResumesAfterReconnect()
{
    PrivacyZonePage *page = openZones(kZoneDvr);
    QVERIFY(page);
    QVERIFY(page->previewRunning());
    // Counted before the device goes down, so that starts + 1 below means exactly one restart.
    const int starts = callCount(QStringLiteral("StartPreview"));
    KVDevice *device = m_fixture.devices.value(kZoneDvr);
    KVSimFleet::instance()->deviceDown(kZoneDvr);
    QTRY_VERIFY(device->status() != KVDevice::LoggedIn);
    QVERIFY(!page->previewRunning());
    KVSimFleet::instance()->deviceUp(kZoneDvr);
    QTRY_VERIFY(device->status() == KVDevice::LoggedIn);
    // Polled, since the restart may come later than the change of status to LoggedIn.
    QTRY_COMPARE(callCount(QStringLiteral("StartPreview")), starts + 1);
    QVERIFY(page->previewRunning());
}

void tst_PrivacyGuard::zoneLimitAndClear()
{
    PrivacyZonePage *page = openZones(kZoneDvr);
    QVERIFY(page);
    page->clearButton()->click();
    // The zones span x 10-100, 130-220, 250-340 and 370-460. The gaps make each press land on free
    // ground, so it draws a new zone and does not pick an old one.
    for (int k = 0; k < 4; ++k)
        drag(page->previewArea(), {10 + 120 * k, 10}, {100 + 120 * k, 100});
    QCOMPARE(page->shapes().size(), 4);
    // No room: a drag outside the zones adds nothing; a press inside selects.
    drag(page->previewArea(), {10, 200}, {100, 300});
    QCOMPARE(page->shapes().size(), 4);
    mouse(page->previewArea(), QEvent::MouseButtonPress, {50, 50});
    mouse(page->previewArea(), QEvent::MouseButtonRelease, {50, 50});
    QVERIFY(page->shapes().at(0).selected);
    // A press released within 3 pixels adds nothing.
    page->clearButton()->click();
    // Clear takes only the selected zone. The slot it frees matters for the next drag, which must
    // fail for its size and not for lack of room.
    QCOMPARE(page->shapes().size(), 3);
    drag(page->previewArea(), {10, 200}, {13, 203});
    QCOMPARE(page->shapes().size(), 3);
}

void tst_PrivacyGuard::nvrChannelWithoutAbilityRefused()
{
    PrivacyZonePage *page = openZones(kZoneNvr);
    QVERIFY(page);
    KvComboBox *list = page->channelCombo();
    // Channel 4 (index 3) lacks the privacy ability in the fleet.
    const int entry = list->findData(3);
    QVERIFY(entry >= 0);
    const int before = list->currentIndex();
    list->setCurrentIndex(entry);
    // A refused choice puts the list back on the channel it showed before, with one toast and no
    // second preview.
    QCOMPARE(list->currentIndex(), before);
    QCOMPARE(m_fixture.toasts, QStringList{QStringLiteral("t14874 t1752")});
    QCOMPARE(callCount(QStringLiteral("StartPreview"), QStringLiteral("stream 1 mode 8")), 1);
}

void tst_PrivacyGuard::guardRefuses_data()
{
    // The answer is what the fixture gives to the question: 0 keeps what was typed for correction,
    // -1 throws it away.
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("five of six, cancel") << "abcde" << -1 << "t653";
    QTest::newRow("five of six, yes") << "abcde" << 0 << "t653";
    QTest::newRow("punctuation only") << "!!!!!!" << -1 << "t655";
}

void tst_PrivacyGuard::guardRefuses()
{
    QFETCH(QString, password);
    QFETCH(int, answer);
    QFETCH(QString, message);
    UsersPage *page = openUsers(kZoneDvr);
    QVERIFY(page);
    QTRY_VERIFY(page->isEnabled());
    RemoteSetWidget *frame = m_fixture.frame();
    // Must be set before the click, because the question is answered while the click is being
    // handled.
    m_fixture.answer = answer;
    page->passwordSwitch()->setCurrentIndex(1);
    page->newPasswordField()->setText(password);
    page->confirmationField()->setText(password);
    // Empties the journal, so the count of SetParam calls below covers only this save.
    KVSimFleet::instance()->clearJournal();
    // click() does nothing on a disabled button, so it is enabled here whatever the page has
    // reported.
    frame->saveButton()->setEnabled(true);
    frame->saveButton()->click();
    QCOMPARE(m_fixture.questionTexts(), QStringList{message});
    QCOMPARE(m_fixture.questions.first().titleId, 1631);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    // The refused save leaves the button enabled, so the user can try again.
    QVERIFY(frame->saveButton()->isEnabled());
    if (answer == 0) {
        // The status repeats the rule's message (text 794 names a password mismatch only).
        QCOMPARE(frame->statusText(), message);
        QCOMPARE(page->newPasswordField()->text(), password);
        QCOMPARE(page->passwordSwitch()->currentIndex(), 1);
    } else {
        // After a cancel no message stays, both fields are emptied and the switch returns to its
        // first entry.
        QCOMPARE(frame->statusText(), QString());
        QVERIFY(page->newPasswordField()->text().isEmpty());
        QVERIFY(page->confirmationField()->text().isEmpty());
        QCOMPARE(page->passwordSwitch()->currentIndex(), 0);
    }
    // Another page's index only clears the status.
    QVERIFY(!frame->usersSaveGuard(PrivacyZonePage::CatalogueIndex, page));
    QCOMPARE(frame->statusText(), QString());
}

void tst_PrivacyGuard::guardLetsStrictQzarnThrough()
{
    setEdition(QStringLiteral("QZARN"));
    UsersPage *page = openUsers(kZoneNvr);
    QVERIFY(page);
    QTRY_VERIFY(page->isEnabled());
    page->passwordSwitch()->setCurrentIndex(1);
    // Seven characters: the guard passes them here without a question, and refuses the same text
    // below under the other edition.
    page->newPasswordField()->setText(QStringLiteral("abcdefg"));
    page->confirmationField()->setText(QStringLiteral("abcdefg"));
    QVERIFY(!m_fixture.frame()->usersSaveGuard(UsersPage::CatalogueIndex, page));
    QVERIFY(m_fixture.questions.isEmpty());
    // Outside Qzarn the same strict NVR refuses seven of eight.
    setEdition(QStringLiteral("tarvelon"));
    // The page is opened again after the edition changes, and the fields are filled anew on the
    // page this returns.
    page = openUsers(kZoneNvr);
    QTRY_VERIFY(page->isEnabled());
    page->passwordSwitch()->setCurrentIndex(1);
    page->newPasswordField()->setText(QStringLiteral("abcdefg"));
    page->confirmationField()->setText(QStringLiteral("abcdefg"));
    m_fixture.answer = -1;
    QVERIFY(m_fixture.frame()->usersSaveGuard(UsersPage::CatalogueIndex, page));
    QCOMPARE(m_fixture.questionTexts(), QStringList{QStringLiteral("t1794")});
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgprivacyguard"));
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed first and its fixture goes while the
    // QApplication still exists.
    tst_PrivacyGuard tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_privacyguard.moc"
