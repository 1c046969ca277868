// The running client's registrations let another page open a channel's local playback: the
// "localplayback" tab comes up and the channel lands in one of its windows.
#include "DevicesTestEnv.h"
#include "HashLanguage.h"

#include "KVActionHooks.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "PageRegistrations.h"
#include "TabBar.h"
#include "Widget_local_Playback_Video.h"
#include "Window_Main.h"
#include "widget_local_playback.h"

class TstLocalPlaybackWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        HashLanguage::load();
    }

    void openLocalPlaybackOfAChannel()
    {
        DevicesTestEnv env;
        registerPages();
        QVERIFY(KVActionHooks::available(KVActionHooks::Channel::OpenLocalPlayback));
        // Without a main window the action does nothing.
        QVERIFY(KVActionHooks::run(KVActionHooks::Channel::OpenLocalPlayback, nullptr));

        KVDevice *device = env.registerDevice(QStringLiteral("D1"), QStringLiteral("10.0.0.9"));
        QVERIFY(device);
        KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
        KVGroup *group = groups->addGroup(QStringLiteral("G1"));
        QVERIFY(group);
        groups->addDeviceAtIndex(device, groups->index(groups->groups().indexOf(group), 0));
        QVERIFY(!group->groupDevices().isEmpty());
        KVGroupChannel *channel = group->groupDevices().first()->groupChannels().value(1);
        QVERIFY(channel);

        Window_Main window;
        window.setAskBeforeClose(false);
        QVERIFY(KVActionHooks::run(KVActionHooks::Channel::OpenLocalPlayback, channel));
        QWidget *current = window.tabBar()->pageAt(window.tabBar()->currentIndex());
        auto *page = qobject_cast<widget_local_playback *>(current);
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("localplayback"));
        QCOMPARE(page->windowAt(0)->channel(), channel);

        // A second channel reuses the tab and takes the next free window.
        KVGroupChannel *other = group->groupDevices().first()->groupChannels().value(2);
        QVERIFY(KVActionHooks::run(KVActionHooks::Channel::OpenLocalPlayback, other));
        QCOMPARE(window.findChildren<widget_local_playback *>().size(), 1);
        QCOMPARE(page->windowAt(1)->channel(), other);
    }
};

QTEST_MAIN(TstLocalPlaybackWiring)
#include "tst_localplaybackwiring.moc"
