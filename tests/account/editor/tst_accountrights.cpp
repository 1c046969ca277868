/*
 * Runs the account editor on a small world of two devices with two channels each and checks which
 * rights an account can be given, keeps or loses. Most tests let root store the administrator
 * "ops", lower some of its rights straight in the database, log in as "ops" and open an editor for
 * a new or a listed account. They then compare three places: the boxes on screen, the form's
 * edited copies and the rows stored by a save. Order matters throughout, because rights, login and
 * configuration have to be in place before the editor that should reflect them is built.
 */
#include "DatabaseFaults.h"
#include "AccountEditorFixture.h"

#include "ChannelRightRecord.h"
#include "DeviceRightRecord.h"
#include "KVChannelRight.h"
#include "KVDeviceRight.h"
#include "KVUserBaseRight.h"
#include "KvComboBox.h"
#include "KvRightListWidget.h"
#include "Widget_Account_Add.h"
#include "Widget_Playback_GroupTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// Indexes into the privilege list, used with item() and setCurrentRow(). They also hold in the
// DRISK edition, which hides rows instead of removing them: Playback is still item 4 there.
enum Row { LiveView = 0, Capture = 2, Playback = 4, DeviceConfig = 8, LogOP = 10 };
}

// Each test builds its own AccountWorld, but KVConfig is one shared instance, so the tests that
// change the edition or the two-level setting set it back at their end.
class TestAccountRights : public QObject
{
    Q_OBJECT

    std::unique_ptr<Widget_Account_Add> editor(AccountWorld &w, KVUser *user)
    {
        // A null user opens the form for a new account, a listed one opens it for modification.
        // The form receives raw pointers into the world, so the world must outlive it; the tests
        // declare w first, which destroys it last.
        return std::make_unique<Widget_Account_Add>(user, nullptr, w.users.get(), w.groups.get(),
                                                    w.devices.get());
    }

    // Returns true when save() emitted doneRequest exactly once; a refused save gives 0 and so
    // false. Without a name the fields stay as loaded, which is how an existing account is saved,
    // and typeIndex is then ignored.
    static bool save(Widget_Account_Add &e, const QString &name = QString(), int typeIndex = 0)
    {
        if (!name.isEmpty()) {
            e.nameEdit()->setText(name);
            e.passwordEdit()->setText("secret1");
            e.confirmEdit()->setText("secret1");
            // Index 0 is the first type offered to whoever is logged in: root makes an
            // administrator with it, "ops" an operator.
            e.typeBox()->setCurrentIndex(typeIndex);
        }
        // The spy has to be connected before save(), since a signal emitted inside that call would
        // otherwise be missed.
        QSignalSpy done(&e, &Widget_DialogBase::doneRequest);
        e.save();
        return done.count() == 1;
    }

    // Root adds administrator "ops" with every right; the returned ID is ops'.
    qint64 addOps(AccountWorld &w)
    {
        auto e = editor(w, nullptr);
        // QVERIFY leaves its function with a plain return, which does not compile in one that
        // returns an ID, so it runs inside a void lambda. A failure is still recorded, but
        // addOps() carries on to the lookup.
        [&] { QVERIFY(save(*e, "ops")); }();
        return AccountWorld::idOf("ops");
    }

    // Items run device by device: 0 and 1 belong to D1, 2 and 3 to D2.
    static QTreeWidgetItem *channel(Widget_Account_Add &e, int i) { return e.channelItems()[i]; }
    // The form's working copy of the channel's rights. It lags behind the boxes: ticks of the
    // current row are copied in when the row changes or the form is saved.
    static KVChannelRight *edited(Widget_Account_Add &e, int i)
    {
        return Widget_Account_Add::channelRecord(channel(e, i))->edited;
    }

private slots:
    // Opening an account shows each device and group ticked as its channels' LiveView says:
    // checked when all are, partially when some are, unchecked when none is.
    void openedTreeTicksDevicesAndGroupsFromTheirChannels_data()
    {
        QTest::addColumn<QString>("liveView"); // D1c0 D1c1 D2c0 D2c1
        QTest::addColumn<int>("d1");
        QTest::addColumn<int>("d2");
        QTest::addColumn<int>("group");
        QTest::newRow("all") << "1111" << int(Qt::Checked) << int(Qt::Checked)
                             << int(Qt::Checked);
        // D1 reads 1,1 and D2 reads 1,0, so D2 is partial and makes the group partial too.
        QTest::newRow("one short") << "1110" << int(Qt::Checked) << int(Qt::PartiallyChecked)
                                   << int(Qt::PartiallyChecked);
        // Neither device is partial here, yet the group is, because one is full and the other
        // empty.
        QTest::newRow("one device") << "1100" << int(Qt::Checked) << int(Qt::Unchecked)
                                    << int(Qt::PartiallyChecked);
        QTest::newRow("none") << "0000" << int(Qt::Unchecked) << int(Qt::Unchecked)
                              << int(Qt::Unchecked);
    }

    void openedTreeTicksDevicesAndGroupsFromTheirChannels()
    {
        QFETCH(QString, liveView);
        QFETCH(int, d1);
        QFETCH(int, d2);
        QFETCH(int, group);
        AccountWorld w;
        const qint64 ops = addOps(w);
        // Channel i gets its own digit followed by seven ones: "1110" with i = 3 gives "01111111",
        // so LiveView, the first digit, is the one right that varies.
        for (int i = 0; i < 4; ++i)
            AccountWorld::setChannelRow(ops, w.channelIds[i], liveView.mid(i, 1) + "1111111");
        auto e = editor(w, w.listed("ops"));
        QTreeWidgetItem *g = e->groupTree()->topLevelItem(0);
        QCOMPARE(int(g->child(0)->checkState(0)), d1);
        QCOMPARE(int(g->child(1)->checkState(0)), d2);
        QCOMPARE(int(g->checkState(0)), group);
    }

    void administratorWithoutCaptureAddsAnOperator()
    {
        AccountWorld w;
        const qint64 ops = addOps(w);
        // The third digit is Capture, so "ops" keeps its other seven rights on D1's first channel.
        AccountWorld::setChannelRow(ops, w.channelIds[0], "11011111");
        w.loginAs("ops");
        auto e = editor(w, nullptr);
        QCOMPARE(e->typeBox()->count(), 1);
        // The channel boxes show the right of the current row, so Capture must be selected before
        // they say anything about it.
        e->privilegeList()->setCurrentRow(Capture);
        QVERIFY(channel(*e, 0)->isDisabled());
        QCOMPARE(channel(*e, 0)->checkState(0), Qt::Unchecked);
        QVERIFY(!channel(*e, 1)->isDisabled());
        QCOMPARE(channel(*e, 1)->checkState(0), Qt::Checked);
        QVERIFY(save(*e, "op1"));
        const qint64 op1 = AccountWorld::idOf("op1");
        QCOMPARE(AccountWorld::count("SELECT Type FROM TUser WHERE ID = ?", {op1}), 2);
        // The new operator gets the creator's own limit on channel 0 and full rights on channel 1,
        // without a box having been touched.
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[0]), QString("11011111"));
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[1]), QString("11111111"));
    }

    // A missing row counts as no right at all, not as an unrestricted channel: all eight flags are
    // stored as 0 for the new account.
    void aCreatorWithoutARowHandsOnNothing()
    {
        AccountWorld w;
        const qint64 ops = addOps(w);
        UsersTestEnv::exec("DELETE FROM TChannelRight WHERE UserID = ? AND GroupChannelID = ?",
                           {ops, w.channelIds[3]});
        w.loginAs("ops");
        auto e = editor(w, nullptr);
        QVERIFY(channel(*e, 3)->isDisabled());
        QCOMPARE(channel(*e, 3)->checkState(0), Qt::Unchecked);
        // Asking for the defaults must not tick a box that the creator's limit has disabled.
        e->defaultUserRight();
        QCOMPARE(channel(*e, 3)->checkState(0), Qt::Unchecked);
        QVERIFY(save(*e, "op1"));
        QCOMPARE(AccountWorld::channelFlags(AccountWorld::idOf("op1"), w.channelIds[3]),
                 QString("00000000"));
    }

    void modifyKeepsTheStoredValueOfADeniedRight()
    {
        AccountWorld w;
        const qint64 ops = addOps(w);
        w.loginAs("ops");
        {
            auto e = editor(w, nullptr);
            QVERIFY(save(*e, "op1"));
        }
        const qint64 op1 = AccountWorld::idOf("op1");
        // Capture is withdrawn from "ops" after op1 was stored with it, so op1 now holds a right
        // its creator lacks.
        AccountWorld::setChannelRow(ops, w.channelIds[0], "11011111");
        w.loginAs("ops");
        auto e = editor(w, w.listed("op1"));
        QVERIFY(!e->isReadOnly());
        e->privilegeList()->setCurrentRow(Capture);
        QVERIFY(channel(*e, 0)->isDisabled());
        // The empty box shows the limit of "ops", not op1's stored value, which is still 1.
        QCOMPARE(channel(*e, 0)->checkState(0), Qt::Unchecked);
        e->defaultUserRight();
        QCOMPARE(channel(*e, 0)->checkState(0), Qt::Unchecked);
        QVERIFY(save(*e));
        // An unticked but disabled box is not a withdrawal: the save leaves the third digit at 1.
        // Taking the box at its word would have stored "11011111".
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[0]), QString("11111111"));
    }

    void uncheckingTheLiveViewRowClearsOnlyEnabledChannels()
    {
        AccountWorld w;
        const qint64 ops = addOps(w);
        AccountWorld::setChannelRow(ops, w.channelIds[3], "01111111");
        w.loginAs("ops");
        auto e = editor(w, nullptr);
        QListWidgetItem *row = e->privilegeList()->item(LiveView);
        QCOMPARE(row->checkState(), Qt::Checked);
        row->setCheckState(Qt::Unchecked);
        // Passes the row's new state on to the channels; the test calls the handler itself after
        // setting the box.
        e->itemChangedResponse(row);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(channel(*e, i)->checkState(0), Qt::Unchecked);
        QVERIFY(channel(*e, 3)->isDisabled());
        QCOMPARE(channel(*e, 3)->checkState(0), Qt::Unchecked);
        QVERIFY(edited(*e, 0)->LiveView); // copied in at the next row change
        e->privilegeList()->setCurrentRow(Capture);
        QVERIFY(!edited(*e, 0)->LiveView);
        QVERIFY(save(*e, "op1"));
        const qint64 op1 = AccountWorld::idOf("op1");
        // Both channels end without LiveView for different reasons: channel 0 was unticked through
        // the row, channel 3 was barred by the creator's own right.
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[0]), QString("01111111"));
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[3]), QString("01111111"));
    }

    // The row's box says whether any channel keeps the right, whichever device changed last.
    void theRowBoxStaysTickedWhileAnyChannelKeepsTheRight()
    {
        AccountWorld w;
        auto e = editor(w, nullptr);
        QListWidgetItem *row = e->privilegeList()->item(LiveView);
        channel(*e, 0)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(row->checkState(), Qt::Checked);
        channel(*e, 1)->setCheckState(0, Qt::Unchecked);
        // D1 has none left, D2's channels still have it.
        QCOMPARE(row->checkState(), Qt::Checked);
        QCOMPARE(channel(*e, 2)->checkState(0), Qt::Checked);
        // One channel of D1 ticked and unticked again leaves D2 as it was.
        channel(*e, 1)->setCheckState(0, Qt::Checked);
        channel(*e, 1)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(row->checkState(), Qt::Checked);
        // Unticking D2 as a whole leaves no channel with the right.
        channel(*e, 2)->parent()->setCheckState(0, Qt::Unchecked);
        // A device's box carries its state down to its enabled channels.
        QCOMPARE(channel(*e, 3)->checkState(0), Qt::Unchecked);
        QCOMPARE(row->checkState(), Qt::Unchecked);
        channel(*e, 1)->setCheckState(0, Qt::Checked);
        QCOMPARE(row->checkState(), Qt::Checked);
        // A row left and shown again counts its channels afresh.
        e->privilegeList()->setCurrentRow(Capture);
        e->privilegeList()->setCurrentRow(LiveView);
        // Channel 1 is the last one with LiveView, so the row must empty now. A count carried over
        // from before the row switch would leave it ticked.
        channel(*e, 1)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(row->checkState(), Qt::Unchecked);
        // Leaves the pattern 0,1,0,0 in the LiveView boxes, so that the commit checked below can
        // be told from a blanket clear.
        channel(*e, 1)->setCheckState(0, Qt::Checked);

        // Clicking another row's box makes it current first, committing the old one.
        QListWidgetItem *capture = e->privilegeList()->item(Capture);
        capture->setCheckState(Qt::Unchecked);
        e->itemChangedResponse(capture);
        QCOMPARE(e->privilegeList()->currentItem(), capture);
        QVERIFY(!edited(*e, 0)->LiveView);
        QVERIFY(edited(*e, 1)->LiveView);
        QVERIFY(!edited(*e, 2)->LiveView);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(channel(*e, i)->checkState(0), Qt::Unchecked);
    }

    void defaultPrivilegeGrantsJustTheLimits()
    {
        AccountWorld w;
        const qint64 ops = addOps(w);
        // One limit of each kind: a channel right, a right of the user itself and a device right.
        AccountWorld::setChannelRow(ops, w.channelIds[0], "11011111");
        UsersTestEnv::exec("UPDATE TUser SET LogOP = 0 WHERE ID = ?", {ops});
        UsersTestEnv::exec("UPDATE TDeviceRight SET DeviceConfig = 0 WHERE UserID = ? AND "
                           "DeviceID = ?",
                           {ops, w.deviceIds[1]});
        w.loginAs("ops");
        auto e = editor(w, nullptr);
        KvRightListWidget *list = e->privilegeList();
        QVERIFY(list->item(LogOP)->isHidden() == false);
        QVERIFY(!(list->item(LogOP)->flags() & Qt::ItemIsEnabled));
        // Withdraw everything the operator could toggle, then ask for the defaults.
        for (int r = 0; r < 10; ++r) {
            // Rows 0 to 9 are cleared; the loop stops before LogOP, which is disabled for this
            // creator.
            QListWidgetItem *item = list->item(r);
            item->setCheckState(Qt::Unchecked);
            e->itemChangedResponse(item);
        }
        // Leaving the last row commits its boxes, and LiveView becomes the row that
        // defaultUserRight() has to keep current.
        list->setCurrentRow(LiveView);
        for (int i = 0; i < 4; ++i)
            QVERIFY(!edited(*e, i)->LiveView);
        e->defaultUserRight();
        QCOMPARE(list->currentRow(), int(LiveView));
        for (int i = 0; i < 4; ++i) {
            // The defaults reach the edited copies of rows that are not on display as well, with
            // no row change in between.
            QVERIFY(edited(*e, i)->LiveView);
            QVERIFY(edited(*e, i)->Playback);
        }
        QVERIFY(!edited(*e, 0)->Capture);
        QVERIFY(edited(*e, 1)->Capture);
        QCOMPARE(list->item(LogOP)->checkState(), Qt::Unchecked);
        QVERIFY(!e->baseRights().edited->LogOP);
        QVERIFY(e->baseRights().edited->EmapOP);
        const auto *d0 = Widget_Account_Add::deviceRecord(e->deviceItems()[0]);
        const auto *d1 = Widget_Account_Add::deviceRecord(e->deviceItems()[1]);
        QVERIFY(d0->edited->DeviceConfig);
        QVERIFY(!d1->edited->DeviceConfig);
        list->setCurrentRow(DeviceConfig);
        // The form is not shown in this test, so isVisibleTo() is asked instead of isVisible(),
        // which would be false for both widgets.
        QVERIFY(e->deviceList()->isVisibleTo(e.get()));
        QVERIFY(!e->groupTree()->isVisibleTo(e.get()));
        QVERIFY(!(e->deviceItems()[1]->flags() & Qt::ItemIsEnabled));
        QVERIFY(save(*e, "op1"));
        const qint64 op1 = AccountWorld::idOf("op1");
        QCOMPARE(AccountWorld::deviceFlags(op1, w.deviceIds[1]), QString("01"));
        QCOMPARE(AccountWorld::count("SELECT LogOP FROM TUser WHERE ID = ?", {op1}), 0);
    }

    void driskCombinesPlaybackAndDownloads()
    {
        AccountWorld w;
        const qint64 ops = addOps(w);
        // The sixth digit is DownloadRecord; Playback stays granted on this channel.
        AccountWorld::setChannelRow(ops, w.channelIds[0], "11111011");
        KVConfig::instance()->setEdition("DRISK", "1.0.0", false);
        w.loginAs("ops");
        auto e = editor(w, nullptr);
        KvRightListWidget *list = e->privilegeList();
        QCOMPARE(list->count(), 17);
        for (int r = 0; r < 17; ++r)
            QCOMPARE(list->item(r)->isHidden(), r != Playback && r != 16);
        // One row stands for two rights, so its caption joins both texts.
        QCOMPARE(list->item(Playback)->text(), QString("T786,T797"));
        list->setCurrentRow(Playback);
        channel(*e, 1)->setCheckState(0, Qt::Unchecked);
        // The row change commits the combined box to both rights: channel 1 loses Playback and
        // DownloadRecord, while channel 0, still ticked, gets just the one its creator holds.
        list->setCurrentRow(LiveView);
        QVERIFY(edited(*e, 0)->Playback);
        QVERIFY(!edited(*e, 0)->DownloadRecord); // never beyond the creator's own right
        QVERIFY(!edited(*e, 1)->Playback);
        QVERIFY(!edited(*e, 1)->DownloadRecord);
        QVERIFY(edited(*e, 2)->DownloadRecord);
        KVConfig::instance()->setEdition("tarvelon", "1.0.0", false);
    }

    void twoLevelsHasFifteenRowsAndNoDeviceOrGroupOperations()
    {
        AccountWorld w;
        KVConfig::instance()->m_twoLevelPermission.setBool(true);
        auto e = editor(w, nullptr);
        KvRightListWidget *list = e->privilegeList();
        QCOMPARE(list->count(), 15);
        QCOMPARE(list->item(14)->text(), QString("T2090"));
        QVERIFY(list->item(14)->isHidden());
        QCOMPARE(e->typeBox()->count(), 1);
        QVERIFY(save(*e, "user1"));
        const qint64 id = AccountWorld::idOf("user1");
        QCOMPARE(AccountWorld::count("SELECT Type FROM TUser WHERE ID = ?", {id}), 2);
        // Adding the two flags checks both at once: 0 means neither is set, and 2 below means both
        // are.
        QCOMPARE(AccountWorld::count("SELECT DeviceOP + GroupOP FROM TUser WHERE ID = ?", {id}),
                 0);
        QCOMPARE(AccountWorld::count("SELECT LogOP + GetReportOP FROM TUser WHERE ID = ?", {id}),
                 2);
        KVConfig::instance()->m_twoLevelPermission.setBool(false);
    }

    // The account's channel rights could not be read when the editor opened (another program
    // held that part of the database): the boxes would show "no right" for rows never read, so
    // the form cannot save them over the stored ones.
    void rightsNotReadAreNeverSavedOver()
    {
        AccountWorld w;
        const qint64 ops = addOps(w);
        const QString stored = AccountWorld::channelFlags(ops, w.channelIds[0]);
        QCOMPARE(stored, QString("11111111"));
        QVERIFY(AccountWorld::count("SELECT COUNT(*) FROM TChannelRight WHERE UserID = ?",
                                    {ops})
                > 0);
        UnreadableTable unread(QStringLiteral("TChannelRight"));
        QVERIFY(unread.moved());
        auto e = editor(w, w.listed("ops"));
        // The table is back before the save is tried, so unchanged rows are owed to the form's
        // refusal and not to a table that could not be written.
        unread.back();
        QVERIFY(e->rightsReadFailed());
        QVERIFY(!e->saveButton()->isEnabled());
        // Calls save() directly, so the refusal must hold even when the disabled button is
        // bypassed.
        QVERIFY(!save(*e));
        QCOMPARE(AccountWorld::channelFlags(ops, w.channelIds[0]), stored);
    }

    void savingRestrictsTheDirectChildren()
    {
        AccountWorld w;
        const qint64 ops = addOps(w);
        w.loginAs("ops");
        {
            auto e = editor(w, nullptr);
            QVERIFY(save(*e, "op1"));
        }
        const qint64 op1 = AccountWorld::idOf("op1");
        w.loginAs("root");
        auto e = editor(w, w.listed("ops"));
        channel(*e, 0)->setCheckState(0, Qt::Unchecked);
        QVERIFY(save(*e));
        QCOMPARE(AccountWorld::channelFlags(ops, w.channelIds[0]), QString("01111111"));
        // op1 was not opened here, but as an account created by "ops" it loses the right along
        // with it; its channel 1 stays as it was.
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[0]), QString("01111111"));
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[1]), QString("11111111"));
    }

    // The super user gives "ops" live view of two channels only; "ops" then creates "op1".
    void administratorHandsOnOnlyWhatItHas()
    {
        AccountWorld w;
        {
            auto e = editor(w, nullptr);
            channel(*e, 2)->parent()->setCheckState(0, Qt::Unchecked); // all of D2
            QCOMPARE(channel(*e, 3)->checkState(0), Qt::Unchecked);
            QVERIFY(save(*e, "ops"));
        }
        w.loginAs("ops");
        auto e = editor(w, nullptr);
        e->defaultUserRight();
        QVERIFY(!channel(*e, 0)->isDisabled());
        QVERIFY(!channel(*e, 1)->isDisabled());
        QVERIFY(channel(*e, 2)->isDisabled());
        QVERIFY(channel(*e, 3)->isDisabled());
        channel(*e, 2)->parent()->setCheckState(0, Qt::Checked); // disabled children stay
        QCOMPARE(channel(*e, 2)->checkState(0), Qt::Unchecked);
        QVERIFY(save(*e, "op1"));
        const qint64 op1 = AccountWorld::idOf("op1");
        // Compares the first digit alone, LiveView, which is the one right this test withdrew.
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[0]).left(1), QString("1"));
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[1]).left(1), QString("1"));
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[2]).left(1), QString("0"));
        QCOMPARE(AccountWorld::channelFlags(op1, w.channelIds[3]).left(1), QString("0"));
    }
};

ACCOUNT_TEST_MAIN(TestAccountRights)
#include "tst_accountrights.moc"
