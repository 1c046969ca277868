// The session in the running client's registrations: which group devices forward their alarms,
// and the live page's grid, survive a close and the next start.
#include "../../support/AppTestHome.h"

#include "KVConfig.h"
#include "KVGroup.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVSessionFile.h"
#include "KVUser.h"
#include "Model_ServiceLocator.h"
#include "PageRegistrations.h"
#include "SqlConnection.h"
#include "TabBar.h"
#include "Widget_MainView.h"
#include "Window_Main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A restart is played within one process: one window saves, and a new Window_Main reads the stored
// session back. The models live on between the tests, so state in memory has to be reset by hand
// where it could hide a failed restore.
class TstSessionWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void alarmForwardingSurvivesARestart_data();
    void alarmForwardingSurvivesARestart();
    void liveGridLayoutSurvivesARestart();

private:
    QTemporaryDir m_home;
    Model_ServiceLocator *m_registry = nullptr;
};

// The order matters: the home folder is redirected before the database is copied and opened, and
// the current user is set before the models are initialised.
void TstSessionWiring::initTestCase()
{
    QVERIFY(m_home.isValid());
    useThrowAwayHome(m_home.path());
    statusConfigName() = QStringLiteral("vexa/statusConfig");
    QVERIFY(copyTemplateDatabase());
    SqlConnection().openFile(userDatabaseFileName());
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(user);
    m_registry = new Model_ServiceLocator(this);
    m_registry->initBaseModels();
    m_registry->initModels();
    registerPages();
}

// The numbers are positions in the device list, not IDs: {0, 2} stands for the devices with IDs 7
// and 9.
void TstSessionWiring::alarmForwardingSurvivesARestart_data()
{
    QTest::addColumn<QList<int>>("flagged");
    QTest::newRow("none") << QList<int>{};
    QTest::newRow("one") << QList<int>{1};
    QTest::newRow("two") << QList<int>{0, 2};
}

void TstSessionWiring::alarmForwardingSurvivesARestart()
{
    QFETCH(QList<int>, flagged);
    // Without a stored session the first window must take the default, so the file of the previous
    // row has to go.
    QFile::remove(sessionFileName());
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    KVGroup *group = groups->addGroup(QStringLiteral("Session %1").arg(flagged.size()));
    // One ID needs more than 32 bits.
    const QList<qint64> ids{7, (qint64(1) << 33) + 5, 9};
    // Row "one" flags the device with the large ID, 8589934597; cut to 32 bits it would come back
    // as 5 and fail the comparison.
    QList<KVGroupDevice *> devices;
    for (qint64 id : ids) {
        auto *device = new KVGroupDevice(QStringLiteral("D%1").arg(id), id, group);
        group->groupDevices().append(device);
        devices.append(device);
    }

    {
        // First start: every group device forwards.
        Window_Main first;
        first.setAskBeforeClose(false);
        for (KVGroupDevice *device : devices)
            QVERIFY(device->alarmForwarding());
        // Groups added by earlier rows are still in the model, so the flag is cleared in all
        // groups; otherwise their devices would be saved too.
        for (KVGroup *g : groups->groups()) {
            for (KVGroupDevice *device : g->groupDevices())
                device->setAlarmForwarding(false);
        }
        for (int i : flagged)
            devices.at(i)->setAlarmForwarding(true);
        first.saveSession();
    }
    QVariantList expected;
    for (int i : flagged)
        expected.append(ids.at(i));
    QVariantList stored;
    // Each value is converted to a 64-bit integer first, because the stored variants need not have
    // the type of the expected ones.
    for (const QVariant &v : KVConfig::instance()->m_alarmSubscribedDevices.listValue())
        stored.append(v.toLongLong());
    QCOMPARE(stored, expected);

    // The flags are all switched on again, so the second window must itself switch off those not
    // stored. In row "none" all three must end up off: a saved empty list is not the same as no
    // session.
    for (KVGroupDevice *device : devices)
        device->setAlarmForwarding(true);
    Window_Main second;
    for (int i = 0; i < devices.size(); ++i)
        QCOMPARE(devices.at(i)->alarmForwarding(), flagged.contains(i));
}

// Writes a session by hand, lets a window restore it, then saves it and reads it again, so both
// directions are checked against the same values.
void TstSessionWiring::liveGridLayoutSurvivesARestart()
{
    MainViewStatus grid;
    grid.screenIndex = 5;
    ViewStatus live;
    live.viewType = 1;
    // Order 1 is the tab position behind the control panel at 0, hence pageAt(1) below.
    live.order = 1;
    live.isCurView = true;
    live.mainViews.append(grid);
    ViewStatus panel;
    WindowStatus mainStatus;
    mainStatus.isMainWindow = true;
    mainStatus.geometry = QRect(0, 0, 1024, 768);
    mainStatus.maxTabIndex = 1;
    mainStatus.views = {panel, live};
    saveUiStatus({mainStatus});

    Window_Main window;
    // Exactly two tabs: the stored panel entry must not produce a second control panel.
    QCOMPARE(window.tabBar()->count(), 2);
    auto *page = qobject_cast<Widget_MainView *>(window.tabBar()->pageAt(1));
    QVERIFY(page);
    QCOMPARE(window.tabBar()->currentIndex(), 1);
    QCOMPARE(page->layoutIndex(), 5);

    window.saveSession();
    const QList<WindowStatus> saved = loadUiStatus();
    QCOMPARE(saved.size(), 1);
    // Pages in creation order, the control panel appended last.
    QCOMPARE(saved.at(0).views.size(), 2);
    const ViewStatus &savedLive = saved.at(0).views.at(0);
    QCOMPARE(savedLive.viewType, 1);
    QCOMPARE(savedLive.order, 1);
    QVERIFY(savedLive.isCurView);
    QCOMPARE(savedLive.mainViews.size(), 1);
    QCOMPARE(savedLive.mainViews.at(0).screenIndex, 5);
    QCOMPARE(saved.at(0).views.at(1).viewType, 0);
}

QTEST_MAIN(TstSessionWiring)
#include "tst_sessionwiring.moc"
