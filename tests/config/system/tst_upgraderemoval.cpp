// The upgrade list while the registry removes a listed device: the device going takes its row
// along, so a later Start sends nothing to it; its group device or group going leaves the row,
// since the device stays registered and logged in.
#include "RegistryFleet.h"

#include "Dialog_Base.h"
#include "Widget_Ftp_Upgrade.h"

#include <QPushButton>
#include <QTableWidget>

class tst_UpgradeRemoval : public QObject
{
    Q_OBJECT

private slots:
    void rowFollowsItsDevice_data();
    void rowFollowsItsDevice();
};

void tst_UpgradeRemoval::rowFollowsItsDevice_data()
{
    RegistryFleet::removalRows();
}

void tst_UpgradeRemoval::rowFollowsItsDevice()
{
    QFETCH(int, removal);
    RegistryFleet f;
    f.addDevices({{KVSimDevice::Dvr4, QStringLiteral("Upgrade DVR"), 7851}});
    QVERIFY(f.loggedIn());
    Widget_Ftp_Upgrade *list = Widget_Ftp_Upgrade::instance();
    list->addDevice(f.list.first());
    Widget_Ftp_Upgrade::hostDialog()->show();
    list->table()->item(0, 0)->setCheckState(Qt::Checked);
    f.fleet->clearJournal();

    const bool wholeDevice = RegistryFleet::removesDevice(removal);
    QVERIFY(f.remove(removal));
    QCOMPARE(list->rowCount(), wholeDevice ? 0 : 1);

    // Start pressed afterwards reaches only a device that is still there.
    list->startButton()->click();
    int starts = 0;
    for (const KVSimFleet::JournalEntry &e : f.fleet->calls(QStringLiteral("SimpleCmd")))
        starts += e.arguments.contains(QStringLiteral("command 0 value 320"));
    QCOMPARE(starts, wholeDevice ? 0 : 1);
    Widget_Ftp_Upgrade::destroy();
}

REGISTRY_TEST_MAIN(tst_UpgradeRemoval)
#include "tst_upgraderemoval.moc"
