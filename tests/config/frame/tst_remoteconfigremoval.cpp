// The remote configuration dialog while the registry removes what it is open for: the device
// going closes it the way the operator would (previews, then tests, stopped); its group device
// or its group going leaves it open, since the device stays registered.
#include "RegistryFleet.h"

#include "Model_ServiceLocator.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteSetWidget.h"

#include <QPointer>
#include <QSignalSpy>

class tst_RemoteConfigRemoval : public QObject
{
    Q_OBJECT

private slots:
    void followsItsDevice_data();
    void followsItsDevice();
};

void tst_RemoteConfigRemoval::followsItsDevice_data()
{
    RegistryFleet::removalRows();
}

void tst_RemoteConfigRemoval::followsItsDevice()
{
    QFETCH(int, removal);
    RegistryFleet f;
    f.addDevices({{KVSimDevice::Dvr4, QStringLiteral("Config DVR"), 7831}});
    QVERIFY(f.loggedIn());
    RemoteConfigPages pages;
    Model_ServiceLocator::setRemoteConfigPages(&pages);
    QPointer<RemoteConfigDialogBase> dialog = new RemoteConfigDialogBase(f.list.first());
    QVERIFY(dialog->hasDeviceInfo());
    dialog->show();
    QSignalSpy rejected(dialog.data(), &QDialog::rejected);

    const bool wholeDevice = RegistryFleet::removesDevice(removal);
    QVERIFY(f.remove(removal));
    QCOMPARE(rejected.count(), wholeDevice ? 1 : 0);
    QCOMPARE(dialog->isVisible(), !wholeDevice);
    QCOMPARE(dialog->frame()->device() != nullptr, !wholeDevice);

    // Used and closed afterwards: nothing of a removed device is read.
    dialog->frame()->shutDown();
    dialog->reject();
    delete dialog.data();
    Model_ServiceLocator::setRemoteConfigPages(nullptr);
}

REGISTRY_TEST_MAIN(tst_RemoteConfigRemoval)
#include "tst_remoteconfigremoval.moc"
