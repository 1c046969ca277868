/*
 * Checks the image page against a recorder and two kinds of camera, which differ in parameter,
 * record place and shutter numbering. Tests plant raw records in the simulated device, open the
 * page so that it reads them, change widgets and then compare the saved bytes and the journal of
 * device calls. The journal and the injected faults belong to the one fleet instance, so both are
 * cleared before a test, and again within a test where an exact count matters. Several checks
 * guard one rule: a value the page cannot show, or that nobody edited, goes back as it was
 * received.
 */
#include "CameraPageFixture.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "ImageControl.h"
#include "Slider.h"

#include <QSignalSpy>
#include <QtTest>

using namespace CameraPageFixture;
using namespace ConfigTestEnv;
using ConfigPageFixture::u32;

namespace {

const QString kImageNvr = QStringLiteral("Image NVR");
const QString kImageCamera = QStringLiteral("Image Camera");
const QString kImageOther = QStringLiteral("Image Other");

// Builds a record from pairs of byte offset and value; bytes below 35 that are not listed stay
// zero. The filler differs from byte to byte, 0x63 at 35 and 0x64 at 36, so a shifted tail is
// noticed as well as a cleared one. A pair sets one byte, which for the 32-bit shutter at 28 is
// the low byte.
QByteArray imageRecord(std::initializer_list<std::pair<int, int>> fields)
{
    QByteArray r(ImageControl::RecordSize, '\0');
    for (int k = 35; k < r.size(); ++k)
        r[k] = char(0x40 + k); // bytes no control owns
    for (const auto &f : fields)
        r[f.first] = char(f.second);
    return r;
}

} // namespace

// The image page in the remote configuration dialog, over the simulated fleet: the three
// device forms, the channel list of a recorder, the immediate saves and the page preview.
class tst_ImageControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recorderListsChannelsAndRefuses();
    void recorderSaveAndShutter();
    void cameraFormsAndValueLimits();
    void immediateSaveRule();
    void defaultsMarkModified();
    void failedQueryBlocksSave();
    void previewStreamsAndStops();

private:
    ImageControl *openPage(const QString &device);

    ConfigPageFixture::Fixture m_env;
};

void tst_ImageControl::initTestCase()
{
    KVSimDevice nvr = fleetDevice(KVSimDevice::Nvr32, kImageNvr, 7501);
    // Channels 0 and 2 offer image settings; 0 lacks a sub stream; 3 has no camera.
    nvr.channels[0].ability = 0x1 | 0x800;
    // Channel 1 has a camera but not the 0x800 that channels 0 and 2 carry, so it is listed and
    // then refused when chosen.
    nvr.channels[1].ability = 0x1 | 0x2;
    nvr.channels[2].ability = 0x1 | 0x2 | 0x800;
    nvr.channels[2].encodeOptions = 0;
    nvr.channels[3].state = 0;
    QVERIFY(m_env.start({nvr, fleetDevice(KVSimDevice::IpCamera, kImageCamera, 7502),
                         fleetDevice(KVSimDevice::OtherCamera, kImageOther, 7503)}));
}

void tst_ImageControl::cleanupTestCase()
{
    m_env.stop();
}

void tst_ImageControl::init()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // A fault set by one test would otherwise fail the queries of the next, and old journal
    // entries would spoil its call counts.
    fleet->clearFaults();
    fleet->clearJournal();
    for (const QString &name : {kImageNvr, kImageCamera, kImageOther}) {
        // Both parameters are reset on each device, so the loop need not know which form reads
        // which one.
        fleet->editDevice(name, [](KVSimDevice &d) {
            d.resetParameter(ImageControl::RecorderParamId);
            d.resetParameter(ImageControl::OtherCameraParamId);
        });
    }
}

void tst_ImageControl::cleanup()
{
    m_env.dialog.reset();
    // Refusals raise toasts, and one left open could carry over into the next test.
    closeToasts();
}

// The page queries the device while it opens, so records and faults must be planted before this
// call. Callers check the result for null and replace their pointer when they open a second
// device.
ImageControl *tst_ImageControl::openPage(const QString &device)
{
    return openListedPage<ImageControl>(m_env, device);
}

void tst_ImageControl::recorderListsChannelsAndRefuses()
{
    ImageControl *page = openPage(kImageNvr);
    QVERIFY(page);
    QCOMPARE(page->form(), ImageControl::Recorder);
    QCOMPARE(callCount(QStringLiteral("QueryParamEx"), QStringLiteral("param 587")), 1);
    QComboBox *channels = page->channelCombo();
    // Channels with a camera are listed; only those with the ability may be shown.
    QVERIFY(channels->count() >= 3);
    QCOMPARE(channels->itemText(0), QStringLiteral("t14871"));
    // The item data is the channel index. Channel 3 has no entry, so list positions and channel
    // indexes can differ, and the tests select through findData.
    QCOMPARE(channels->findData(3), -1);
    QCOMPARE(channels->currentData().toInt(), 0);
    // Bits 0 and 2: 1 + 4 = 5.
    QCOMPARE(page->channelMask(), quint64(0x5));

    // The spy must exist before the switch, as it records only signals sent after its creation.
    QSignalSpy toasts(m_env.pages.get(), &RemoteConfigPages::toastShown);
    channels->setCurrentIndex(channels->findData(1));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("t14872 t1752"));
    // The refused choice falls back to the channel shown before.
    QCOMPARE(channels->currentData().toInt(), 0);

    // Channel 2 is of another camera kind: four scene items and no rotation row.
    channels->setCurrentIndex(channels->findData(2));
    QCOMPARE(channels->currentData().toInt(), 2);
    QCOMPARE(page->combo(ImageControl::SceneField)->count(), 4);
    QVERIFY(page->combo(ImageControl::RotationField)->isHidden());
    channels->setCurrentIndex(channels->findData(0));
    // Going back to channel 0 must undo the form of channel 2, not just load other values into it.
    QCOMPARE(page->combo(ImageControl::SceneField)->count(), 3);
    QVERIFY(!page->combo(ImageControl::RotationField)->isHidden());
}

void tst_ImageControl::recorderSaveAndShutter()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // Channel 0: shutter 0 with the unset byte, level 0 and a delay beyond the slider.
    QVERIFY(fleet->editDevice(kImageNvr, [](KVSimDevice &d) {
        d.currentImage(587).items[0] = imageRecord({{32, 1}, {17, 0}, {9, 40}, {16, 7}});
        d.currentImage(587).items[2] = imageRecord({{28, 3}});
    }));
    ImageControl *page = openPage(kImageNvr);
    QVERIFY(page);
    // No entry is selected, so the list does not claim a shutter the device never set.
    QCOMPARE(page->shutterCombo()->currentIndex(), -1);
    // The slider ends at 36, so the stored 40 is shown as 36. The save below proves that this
    // display limit does not reach the record.
    QCOMPARE(page->slider(ImageControl::DelayField)->value(), 36);
    // A noise value past the list shows as such.
    QVERIFY(FormKit::showsOtherValue(page->combo(ImageControl::NoiseField)));
    QCOMPARE(FormKit::valueOf(page->combo(ImageControl::NoiseField)), 7);
    pickEntry(page->shutterCombo(), 5);
    // The recorder counts shutters from 1, so the stored 3 selects index 2. The switch also leaves
    // channel 0 with its edit unsaved, which setParam must still send.
    page->channelCombo()->setCurrentIndex(page->channelCombo()->findData(2));
    QCOMPARE(page->shutterCombo()->currentIndex(), 2);

    fleet->clearJournal();
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 587")), 1);
    // One call carries the records of the 32 channels, not one call per edited channel.
    QVERIFY(callCount(QStringLiteral("SetParam"), QStringLiteral("count 32")) == 1);
    const QByteArray saved = fleet->lastSet(kImageNvr, 587);
    QVERIFY(saved.size() >= 3 * ImageControl::RecordSize);
    const QByteArray ch0 = saved.left(ImageControl::RecordSize);
    QCOMPARE(u32(ch0, 28), 6u);            // item 5, counted from 1
    QCOMPARE(quint8(ch0[17]), quint8(0));    // level 0 shows as 1 and, unedited, stays 0
    // A delay beyond the slider and a noise value past the list, both unedited, go back as
    // the device sent them.
    QCOMPARE(quint8(ch0[9]), quint8(40));
    QCOMPARE(quint8(ch0[16]), quint8(7));
    QCOMPARE(ch0.mid(35), imageRecord({}).mid(35));
    // Channel 2 was shown but not edited, so it goes back with the 3 it had.
    QCOMPARE(u32(saved.mid(2 * ImageControl::RecordSize), 28), 3u);
}

void tst_ImageControl::cameraFormsAndValueLimits()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kImageCamera, [](KVSimDevice &d) {
        d.currentImage(587).items[0] = imageRecord({{28, 4}, {13, 2}, {33, 2}, {12, 1}});
    }));
    ImageControl *page = openPage(kImageCamera);
    QVERIFY(page);
    QCOMPARE(page->form(), ImageControl::MakerCamera);
    // A camera counts shutters from 0: the stored 4 is index 4, where the recorder would show
    // index 3.
    QCOMPARE(page->shutterCombo()->currentIndex(), 4);
    QCOMPARE(page->combo(ImageControl::RotationField)->currentIndex(), 2);
    QVERIFY(!page->combo(ImageControl::RotationField)->isHidden());
    QVERIFY(page->flip(ImageControl::LensFlipField)->isChecked());
    pickEntry(page->shutterCombo(), 5);
    fleet->clearJournal();
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 587")), 1);
    QCOMPARE(u32(fleet->lastSet(kImageCamera, 587), 28), 5u); // 0-based on cameras

    // The other maker's camera: 583 with a 24-byte selector, no rotation or defog rows, but
    // their bytes go back as read.
    QVERIFY(fleet->editDevice(kImageOther, [](KVSimDevice &d) {
        // This camera keeps its record in the parameter's header, while the other two devices keep
        // theirs in the item list.
        d.currentImage(583).header = imageRecord({{13, 3}, {33, 1}, {34, 77}});
    }));
    page = openPage(kImageOther);
    QVERIFY(page);
    QCOMPARE(page->form(), ImageControl::OtherCamera);
    QVERIFY(page->combo(ImageControl::RotationField)->isHidden());
    // This also holds when a parent inside the page is hidden, which isHidden on the box alone
    // would not report.
    QVERIFY(!page->combo(ImageControl::DefogField)->isVisibleTo(page));
    QCOMPARE(callCount(QStringLiteral("QueryParam"), QStringLiteral("param 583")), 1);
    // The 104 bytes include the 24-byte selector, leaving 80 for the record.
    QCOMPARE(callCount(QStringLiteral("QueryParam"), QStringLiteral("header 104")), 1);
    fleet->clearJournal();
    QCOMPARE(page->setParam(), 0);
    const QByteArray saved = fleet->lastSet(kImageOther, 583);
    // The saved bytes are indexed from the start of the record, with no selector in front.
    QCOMPARE(quint8(saved[13]), quint8(3));
    QCOMPARE(quint8(saved[33]), quint8(1));
    QCOMPARE(quint8(saved[34]), quint8(77));
}

void tst_ImageControl::immediateSaveRule()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kImageNvr, [](KVSimDevice &d) {
        // The two channels differ in rotation and WDR, so each switch below changes both controls
        // in code. A page that took such changes for the user's would save on a mere switch.
        d.currentImage(587).items[0] = imageRecord({{13, 1}, {18, 0}});
        d.currentImage(587).items[2] = imageRecord({{13, 3}, {18, 1}});
    }));
    ImageControl *page = openPage(kImageNvr);
    QVERIFY(page);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    // Loading a channel with another rotation and WDR saves nothing.
    page->channelCombo()->setCurrentIndex(page->channelCombo()->findData(2));
    page->channelCombo()->setCurrentIndex(page->channelCombo()->findData(0));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    ComboBox *wdr = page->combo(ImageControl::WdrField);
    // 0 is already the current entry, so nothing changes and nothing is saved.
    wdr->setCurrentIndex(0);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    wdr->setCurrentIndex(1);
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 587")), 1);
    QVERIFY(!page->slider(ImageControl::WdrLevelField)->isHidden());
    // Channel 0 is the first record in the block, so its WDR byte is simply at 18.
    QCOMPARE(quint8(fleet->lastSet(kImageNvr, 587)[18]), quint8(1));
    QCOMPARE(m_env.dialog->frame()->statusText().left(4), QStringLiteral("t613"));
    // A flip saves at once as well, which makes the second call; setParam is not called in this
    // test.
    page->flip(ImageControl::AngleFlipField)->click();
    QCOMPARE(callCount(QStringLiteral("SetParam"), QStringLiteral("param 587")), 2);
}

void tst_ImageControl::defaultsMarkModified()
{
    ImageControl *page = openPage(kImageNvr);
    QVERIFY(page);
    RemoteSetWidget *frame = m_env.dialog->frame();
    // Loading alone must not count as a change, or the check after the defaults would prove
    // nothing.
    QVERIFY(!frame->saveButton()->isEnabled());
    frame->defaultParameter();
    QCOMPARE(callCount(QStringLiteral("QueryDefaultParamEx"), QStringLiteral("param 587")), 1);
    // The button may follow in a later pass of the event loop, so the check polls instead of
    // looking once.
    QTRY_VERIFY(frame->saveButton()->isEnabled());

    page = openPage(kImageCamera);
    QVERIFY(page);
    // The camera uses the call without Ex. Here the page is asked directly, past the frame, and
    // the modified mark is read by the page's catalogue index.
    QCOMPARE(page->queryDefaultParam(), 0);
    QCOMPARE(callCount(QStringLiteral("QueryDefaultParam"), QStringLiteral("param 587")), 1);
    QTRY_VERIFY(RemoteConfig::pageModified(ImageControl::CatalogueIndex));
}

void tst_ImageControl::failedQueryBlocksSave()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    // Set before opening, since the query runs then, and limited to this device and parameter 587.
    fleet->failOperation(QStringLiteral("QueryParamEx"), KV_ERR_TIMEOUT, kImageNvr, 587);
    ImageControl *page = openPage(kImageNvr);
    QVERIFY(page);
    // The page still opens after the failure, but disabled.
    QVERIFY(!page->isEnabled());
    QVERIFY(!page->previewRunning());
    fleet->clearJournal();
    // With no records read there is nothing valid to send back, so the save returns 1 and the
    // device is not called.
    QCOMPARE(page->setParam(), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

void tst_ImageControl::previewStreamsAndStops()
{
    ImageControl *page = openPage(kImageNvr);
    QVERIFY(page);
    QVERIFY(page->previewRunning());
    // Channel 0 has no sub stream: main stream, mode 7; one start although the page asked
    // after its query and the frame after showing it.
    QCOMPARE(callCount(QStringLiteral("StartPreview")), 1);
    QCOMPARE(callCount(QStringLiteral("StartPreview"),
                       QStringLiteral("channel 0 stream 0 mode 7")), 1);
    // A switch ends the running preview before the next begins. Channel 2 has the 0x2 bit that
    // channel 0 lacks, so it plays the sub stream in mode 8.
    page->channelCombo()->setCurrentIndex(page->channelCombo()->findData(2));
    QCOMPARE(callCount(QStringLiteral("StopPreview")), 1);
    QCOMPARE(callCount(QStringLiteral("StartPreview"),
                       QStringLiteral("channel 2 stream 1 mode 8")), 1);
    QCOMPARE(callCount(QStringLiteral("PlayRegisterDrawFun")), 0);
    m_env.dialog->frame()->stopPreview();
    QVERIFY(!page->previewRunning());
    // The journal was not cleared in between, so this counts the channel switch and the frame's
    // stop.
    QCOMPARE(callCount(QStringLiteral("StopPreview")), 2);

    // A failed start leaves the page stopped.
    KVSimFleet::instance()->failOperation(QStringLiteral("StartPreview"), 1, kImageCamera);
    page = openPage(kImageCamera);
    QVERIFY(page);
    // Only the preview is lost: the settings were read, so they can still be edited.
    QVERIFY(page->isEnabled());
    QVERIFY(!page->previewRunning());
}

int main(int argc, char **argv)
{
    // The home is prepared before the application object is created.
    prepareHome(QStringLiteral("vexacfgimage"));
    QApplication app(argc, argv);
    tst_ImageControl tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_imagecontrol.moc"
