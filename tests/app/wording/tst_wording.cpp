// Every text a remote configuration page asks for exists in the English language file. The page
// tests load numbered texts ("t<n>"), so a label whose text was never worded passes them and
// shows up empty on screen; this walks every page of every kind of simulated device with the
// real file and lists the ids that came back empty.

#include "ConfigTestEnv.h"
#include "Model_ServiceLocator.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteConfigSetup.h"
#include "RemoteSetWidget.h"
#include "WordingFixture.h"

#include <QPushButton>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace ConfigTestEnv;

class tst_Wording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyConfigurationPageIsWorded_data();
    void everyConfigurationPageIsWorded();

private:
    std::unique_ptr<RemoteConfigPages> m_pages;
    QMap<QString, KVDevice *> m_devices;
};

void tst_Wording::initTestCase()
{
    QVERIFY(freshDatabase());
    setEdition(QStringLiteral("tarvelon"));
    loadLanguage(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml"));
    QVERIFY(!getText(611).isEmpty());
    m_pages.reset(new RemoteConfigPages);
    Model_ServiceLocator::setRemoteConfigPages(m_pages.get());
    RemoteConfigSetup::registerPages(m_pages.get());

    KVSimFleet *fleet = KVSimFleet::instance();
    QKVAdapterRelease();
    fleet->clearDevices();
    quint16 port = 7401;
    for (int m = KVSimDevice::Dvr4; m <= KVSimDevice::OtherCamera; ++m) {
        const auto model = KVSimDevice::Model(m);
        fleet->addDevice(fleetDevice(model, KVSimDevice::modelName(model), port++));
    }
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    QKVAdapterInit();
    for (int m = KVSimDevice::Dvr4; m <= KVSimDevice::OtherCamera; ++m) {
        const QString name = KVSimDevice::modelName(KVSimDevice::Model(m));
        KVDevice *device = loginDevice(fleet->device(name));
        QVERIFY2(device, qPrintable(name));
        // Recorders report their channels' state soon after the login; cameras may not.
        (void)QTest::qWaitFor([device] { return device->hasChannelStatus(); }, 2000);
        m_devices.insert(name, device);
    }
}

void tst_Wording::cleanupTestCase()
{
    setEmptyTextHook(nullptr);
    QKVAdapterRelease();
    qDeleteAll(m_devices);
    Model_ServiceLocator::setRemoteConfigPages(nullptr);
    m_pages.reset();
    SqlConnection::closeThreadConnection();
}

void tst_Wording::everyConfigurationPageIsWorded_data()
{
    QTest::addColumn<QString>("device");
    for (int m = KVSimDevice::Dvr4; m <= KVSimDevice::OtherCamera; ++m) {
        const QString name = KVSimDevice::modelName(KVSimDevice::Model(m));
        QTest::newRow(qPrintable(name)) << name;
    }
}

void tst_Wording::everyConfigurationPageIsWorded()
{
    QFETCH(QString, device);
    g_emptyIds.clear();
    setEmptyTextHook(noteEmpty);
    {
        RemoteConfigDialogBase dialog(m_devices.value(device));
        dialog.show();
        RemoteSetWidget *frame = dialog.frame();
        int pages = 0;
        for (int index = 0; index < RemoteConfig::PageCount; ++index) {
            QPushButton *button = frame->isButtonListed(index) ? frame->pageButton(index)
                                                               : nullptr;
            if (!button)
                continue;
            const QString before = frame->statusText();
            button->click();
            ++pages;
            // The query's answer fills lists and status lines with more texts; a page that
            // sends no query leaves the status line as it was.
            (void)QTest::qWaitFor([&] { return frame->statusText() != before; }, 300);
        }
        QVERIFY(pages > 0);
        dialog.doCloseDialog();
    }
    closeToasts();
    setEmptyTextHook(nullptr);
    QList<int> ids = g_emptyIds.values();
    std::sort(ids.begin(), ids.end());
    QStringList listed;
    for (int id : ids)
        listed << QString::number(id);
    QVERIFY2(ids.isEmpty(), qPrintable(QStringLiteral("texts without English wording: ")
                                       + listed.join(QLatin1Char(' '))));
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexawording"));
    QApplication app(argc, argv);
    tst_Wording tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_wording.moc"
