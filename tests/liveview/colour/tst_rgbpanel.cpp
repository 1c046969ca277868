// The colour panel: ranges by device kind (a hybrid recorder of the simulated fleet for the
// real case), values put in without announcing them, edits announced once, and closing as a
// pop-up.
#include "HashLanguage.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVSimFleet.h"
#include "PreviewRgbPanel.h"
#include "PreviewVideoFrame.h"
#include "QKVAdapter.h"
#include "RegistryTestEnv.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <memory>

// Exercises PreviewRgbPanel against one simulated hybrid recorder shared by the whole run.
// initTestCase fills the fleet, logs the recorder in and builds the group node on which
// rangesFollowTheCellsChannel hangs its two channels; the other tests use a panel with no cell, or
// just the static range rule. maximum checks that rule from a table, and the range test then
// checks that the panel applies it to a real cell. Teardown runs in the reverse order of setup,
// because the node is built on the device and the device logs out through the adapter.
class tst_RgbPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void maximum_data();
    void maximum();
    void rangesFollowTheCellsChannel();
    void putValuesAreQuietEditsAreAnnounced();
    void formAndClosing();

private:
    std::unique_ptr<RegistryTestEnv> m_env;
    // Declared before m_node, so it is destroyed after the node that was built from its raw
    // pointer.
    std::unique_ptr<KVDevice> m_device;
    std::unique_ptr<KVGroupDevice> m_node;
};

void tst_RgbPanel::initTestCase()
{
    m_env = std::make_unique<RegistryTestEnv>();
    HashLanguage::load();
    KVSimFleet *fleet = KVSimFleet::instance();
    // The adapter is down while the fleet is rebuilt and comes up again afterwards, so the login
    // below meets a fleet holding just this recorder.
    QKVAdapterRelease();
    fleet->clearDevices();
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Hybrid, QStringLiteral("Rgb Hybrid"),
                                        QStringLiteral("127.0.0.1"), 7621,
                                        QStringLiteral("00:1A:7E:00:06:21")));
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();
    m_device = std::make_unique<KVDevice>();
    // Name, address and port repeat the fleet entry above; change them together.
    m_device->Name = QStringLiteral("Rgb Hybrid");
    m_device->Address = QStringLiteral("127.0.0.1");
    m_device->Port = 7621;
    m_device->User = QStringLiteral("admin");
    m_device->Password = QStringLiteral("admin123");
    m_device->ChannelNum = 16;
    m_device->login();
    // The login completes later, so this polls with the event loop running until the status
    // arrives or the macro times out.
    QTRY_COMPARE(m_device->status(), int(KVDevice::LoggedIn));
    // Kind 6 and eight analog channels are what the hybrid rows in maximum_data assume. If either
    // differed, the range test would be checking the wrong boundary.
    QCOMPARE(m_device->deviceKind(), 6);
    QCOMPARE(int(m_device->deviceInfo().analogCount), 8);
    m_node = std::make_unique<KVGroupDevice>(m_device.get(), 0, nullptr);
}

void tst_RgbPanel::cleanupTestCase()
{
    // The node goes before the device it points to, and the logout comes before the adapter is
    // released.
    m_node.reset();
    m_device->logout(true);
    m_device.reset();
    QKVAdapterRelease();
    m_env.reset();
}

void tst_RgbPanel::maximum_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channelIndex");
    QTest::addColumn<int>("expected");
    // Eight analog channels: indexes 0-7 are analog, index 8 (channel number 9) the first IP.
    QTest::newRow("hybrid first IP channel") << 6 << 8 << 255;
    // Index 7 is below the analog count of 8 and gives 63; index 8 above is not below it and gives
    // 255.
    QTest::newRow("hybrid last analog") << 6 << 7 << 63;
    QTest::newRow("hybrid first analog") << 6 << 0 << 63;
    // Index 0 would be analog on a hybrid, yet kind 3 gives 255: the analog count plays no part
    // here. The DVR row shows the opposite, index 12 past the count still giving 63.
    QTest::newRow("NVR") << 3 << 0 << 255;
    QTest::newRow("DVR") << 0 << 12 << 63;
    // 100 is the fallback passed in by maximum(). It differs from both 63 and 255, so the row
    // proves that the value is handed back.
    QTest::newRow("other kind keeps") << 4 << 0 << 100;
}

void tst_RgbPanel::maximum()
{
    QFETCH(int, kind);
    QFETCH(int, channelIndex);
    QFETCH(int, expected);
    QCOMPARE(PreviewRgbPanel::maximumFor(kind, channelIndex, 8, 100), expected);
}

void tst_RgbPanel::rangesFollowTheCellsChannel()
{
    PreviewRgbPanel panel;
    const QList<QSlider *> sliders = panel.findChildren<QSlider *>();
    const QList<QSpinBox *> spins = panel.findChildren<QSpinBox *>();
    QCOMPARE(sliders.size(), 4);
    QCOMPARE(spins.size(), 4);

    // No cell: the ranges stay 0-63, the values still go in (clamped).
    panel.setRgbValues(200, 10, 20, 30);
    for (QSlider *s : sliders)
        QCOMPARE(s->maximum(), 63);
    quint8 v[4] = {};
    panel.getRgbValues(&v[0], &v[1], &v[2], &v[3]);
    QCOMPARE(QList<int>({v[0], v[1], v[2], v[3]}), QList<int>({63, 10, 20, 30}));

    // Channel 9 of a hybrid recorder with 8 analog channels: its first IP channel.
    auto *ip = new KVGroupChannel(QStringLiteral("IP 9"), 8, 0, 8, m_node.get());
    // The channel is tied to the logged-in recorder by hand; kind 6 with index 8 then gives 255,
    // while index 7 below gives 63.
    ip->m_device = m_device.get();
    auto *analog = new KVGroupChannel(QStringLiteral("Analog 8"), 7, 0, 7, m_node.get());
    analog->m_device = m_device.get();
    PreviewVideoFrame cell;
    cell.setChannel(ip);
    panel.setCell(&cell);
    panel.setRgbValues(200, 10, 20, 30);
    for (QSlider *s : sliders)
        QCOMPARE(s->maximum(), 255);
    for (QSpinBox *s : spins)
        QCOMPARE(s->maximum(), 255);
    // Null is accepted for the values the caller does not want.
    panel.getRgbValues(&v[0], nullptr, nullptr, nullptr);
    QCOMPARE(int(v[0]), 200);
    QCOMPARE(spins.first()->value(), 200);

    cell.setChannel(analog);
    // setCell is not repeated: setRgbValues works the range out again from the channel the cell
    // shows now.
    panel.setRgbValues(200, 10, 20, 30);
    for (QSpinBox *s : spins)
        QCOMPARE(s->maximum(), 63);
    cell.stop();
}

void tst_RgbPanel::putValuesAreQuietEditsAreAnnounced()
{
    PreviewRgbPanel panel;
    QSignalSpy refresh(&panel, &PreviewRgbPanel::refreshRgbRequest);
    QSignalSpy reset(&panel, &PreviewRgbPanel::resetRgbRequest);
    panel.setRgbValues(1, 2, 3, 4, 3);
    QCOMPARE(refresh.count(), 0);

    // One keyboard step in the brightness box: the slider follows, announced once.
    auto *spin = panel.findChild<QSpinBox *>(QStringLiteral("mBrightnessSpinBox"));
    QVERIFY(spin);
    spin->show();
    // Brightness is the second value, so the step goes from 2 to 3. Box and slider mirror one
    // another; an echo between them would raise the count to 2.
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), 3);
    QCOMPARE(refresh.count(), 1);
    quint8 brightness = 0;
    panel.getRgbValues(nullptr, &brightness, nullptr, nullptr);
    QCOMPARE(int(brightness), 3);

    // A slider moved by hand: once per value change.
    QSlider *slider = panel.findChildren<QSlider *>().first();
    // The slider starts far enough below 63 for five more to be a real change, without which
    // QSlider would send no valueChanged.
    slider->setValue(slider->value() + 5);
    QCOMPARE(refresh.count(), 2);

    const QList<QPushButton *> buttons = panel.findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 2);
    for (QPushButton *b : buttons) {
        // Labels appear as string numbers here, so the reset button is found by its number.
        // click() works although the panel is not shown.
        if (b->text() == QStringLiteral("#416"))
            b->click();
    }
    QCOMPARE(reset.count(), 1);
}

void tst_RgbPanel::formAndClosing()
{
    PreviewRgbPanel panel;
    QVERIFY(panel.windowFlags().testFlag(Qt::Popup));
    QCOMPARE(panel.findChildren<QSlider *>().first()->objectName(), QStringLiteral("rgbSlider"));
    auto *info = panel.findChild<QLabel *>(QStringLiteral("rgbInfoLabel"));
    QVERIFY(info);
    QCOMPARE(info->text(), QStringLiteral("#412"));
    panel.setInfoText(QStringLiteral("#1"));
    QCOMPARE(panel.infoText(), QStringLiteral("#1"));

    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The apply button stays hidden: slider moves apply at once.
    for (QPushButton *b : panel.findChildren<QPushButton *>())
        QCOMPARE(b->isVisible(), b->text() == QStringLiteral("#416"));
    // The point lies outside the panel, and a Qt pop-up closes on a press outside its rectangle.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(-30, -30));
    QTRY_VERIFY(!panel.isVisible());
}

int main(int argc, char **argv)
{
    // Runs before QApplication exists, which is why the file has its own main instead of
    // QTEST_MAIN.
    RegistryTestEnv::prepareHome();
    QApplication app(argc, argv);
    tst_RgbPanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rgbpanel.moc"
