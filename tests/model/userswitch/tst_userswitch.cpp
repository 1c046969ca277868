/*
 * Plays one login scenario through against a fresh database: changing the user asks for
 * confirmation only while a channel is on show. The test logs in as root and op in turn, counts
 * the calls to the confirmer it installs, and shows a channel in a stub cell that the session
 * services reach through a lookup lambda. Each step builds on the login the previous one left, so
 * the steps can't be reordered: idle screen first, then refusal, same user, and consent.
 */
#include "UsersTestEnv.h"

#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLiveCell.h"
#include "KVSessionServices.h"
#include "KVUser.h"
#include "KVUsersModel.h"

#include <QApplication>

using namespace UsersTestEnv;

namespace {
// The live grid's cell as the distributor sees it: records that it was told to stop.
class StopCountingCell : public KVLiveCell
{
public:
    // The channel on show; once it is null the test's lookup no longer returns this cell.
    KVGroupChannel *shown = nullptr;
    int stops = 0;
    KVGroupChannel *channel() const override { return shown; }
    int streamType() const override { return 0; }
    void stop() override
    {
        // Counted before the null check, so stopping an idle cell would show up as well.
        ++stops;
        if (shown)
            shown->setPreviewState(KVGroupChannel::Idle, false);
        shown = nullptr;
    }
    void setAlarmOsd(int, bool, int, int) override {}
};
class TestUserSwitch : public QObject
{
    Q_OBJECT

private slots:
    void switchAsksOnlyWhileChannelsAreInUse()
    {
        QVERIFY(freshDatabase());
        const qint64 dev = insertDevice("dvr");
        const qint64 channelId = insertGroupChannel(dev, "front door");

        Model_ServiceLocator registry;
        registry.initBaseModels();
        KVUsersModel *users = Model_ServiceLocator::getUsersModel();
        QVERIFY(users);
        auto *root = new KVUser;
        root->Name = "root";
        root->Password = "rootpass";
        root->Type = KVUser::SuperUser;
        QCOMPARE(users->addUser(root), 0);
        QVERIFY(users->login("root", "rootpass"));
        auto *op = new KVUser;
        op->Name = "op";
        op->Password = "secret1";
        // Root must be logged in by now, since the parent ID is read from the current user.
        op->ParentUserID = Model_ServiceLocator::getCurrentUser()->ID;
        QCOMPARE(users->addUser(op), 0);
        registry.initModels();

        int asked = 0;
        bool answer = false;
        // Both locals are captured by reference, so setting answer later changes the reply without
        // installing the confirmer again.
        users->setSwitchConfirmer([&] {
            ++asked;
            return answer;
        });

        // Nothing on screen: the switch asks nothing.
        QVERIFY(users->login("op", "secret1"));
        QCOMPARE(asked, 0);
        QVERIFY(users->login("root", "rootpass"));
        QCOMPARE(asked, 0);

        KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
        QVERIFY(groups && !groups->groups().isEmpty());
        KVGroupChannel *channel = nullptr;
        // The preview state has to be set on the model's own channel object, so that object is
        // found by its database ID.
        for (KVGroup *g : groups->groups())
            for (KVGroupDevice *gd : g->groupDevices())
                for (KVGroupChannel *ch : gd->groupChannels())
                    if (ch->ID == channelId)
                        channel = ch;
        QVERIFY(channel);
        StopCountingCell cell;
        cell.shown = channel;
        channel->setPreviewState(KVGroupChannel::Playing, false);
        KVSessionServices::setCellLookup([&cell](KVGroupChannel *ch) {
            return cell.shown == ch ? &cell : nullptr;
        });

        // Cancel keeps the user, its rights and the view; only the counters were written.
        KVUser *before = Model_ServiceLocator::getCurrentUser();
        // Read right before the refused login: the password is correct, so the attempt is counted
        // although the switch is cancelled.
        const int opLogins = scalar("SELECT LoginTimes FROM TUser WHERE Name = 'op'").toInt();
        QVERIFY(!users->login("op", "secret1"));
        QCOMPARE(asked, 1);
        QCOMPARE(Model_ServiceLocator::getCurrentUser(), before);
        QCOMPARE(cell.stops, 0);
        QCOMPARE(scalar("SELECT LoginTimes FROM TUser WHERE Name = 'op'").toInt(), opLogins + 1);

        // The same user again is no switch, whatever is on screen.
        QVERIFY(users->login("root", "rootpass"));
        QCOMPARE(asked, 1);

        // Yes closes the views of the busy groups and switches.
        answer = true;
        QVERIFY(users->login("op", "secret1"));
        QCOMPARE(asked, 2);
        // The refused attempt left the count at 0, so this one stop belongs to the accepted
        // switch.
        QCOMPARE(cell.stops, 1);
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QString("op"));
        QCOMPARE(users->userNames(), QStringList({"op"}));

        // The lookup holds a reference to the local cell and must not outlive it.
        KVSessionServices::setCellLookup(nullptr);
        Model_ServiceLocator::setCurrentUser(nullptr);
    }
};

} // namespace

USERS_TEST_MAIN(TestUserSwitch)
#include "tst_userswitch.moc"
