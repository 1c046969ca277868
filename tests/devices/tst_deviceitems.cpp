/*
 * Drives the device list widget through its public calls, its item model, and mouse and key
 * events, then checks rows, icons, selection, buttons and database tables. Helpers register
 * devices in the test environment's devices model, and the list is filled from those pointers, so
 * an entry and a test look at the same KVDevice. Display checks go through the list's item model,
 * where a header row is a top-level index and channel rows are its children. Removals reach a list
 * only in the tests that connect the devices model to it first. Values that come from a simulated
 * device or the event loop are polled.
 */
#include "DevicesTestEnv.h"

#include "KVGroupChannel.h"
#include "KVVirtualChannel.h"
#include "LanguageTable.h"
#include "Widget_ChangePwd.h"
#include "Widget_ConfirmBox.h"
#include "KVDeviceItemsModel.h"
#include "Widget_Device_Item.h"
#include "Widget_Device_Item_Buttons.h"
#include "Widget_Device_Items.h"

#include <QPushButton>
#include <QSet>
#include <QSignalSpy>

namespace {
// Registers a device that has no simulator behind it, so its status is whatever the test sets. A
// non-zero result from addDevice() means the model did not take the device; it is then deleted
// here and null is returned.
KVDevice *plainDevice(DevicesTestEnv &env, const QString &name, const QString &address,
                      int channels = 4)
{
    auto *d = new KVDevice;
    d->Name = name;
    d->Address = address;
    d->Port = 7070;
    d->ChannelNum = quint32(channels);
    if (env.devices()->addDevice(d, false) != 0) {
        delete d;
        return nullptr;
    }
    return d;
}

// Each source is a device with a zero-based channel number, and -1 takes all channels of that
// device. With two-channel sources, {a, -1} gives two channels and {{a, 0}, {b, 1}} gives one from
// each.
KVDevice *virtualDevice(DevicesTestEnv &env, const QString &name,
                        const QList<QPair<KVDevice *, int>> &sources)
{
    auto *v = new KVDevice;
    v->Name = name;
    v->IsVirtualDevice = true;
    quint64 mask = 0;
    for (const auto &s : sources)
        v->addVirtualChannel(s.first, s.second, mask);
    // The channels are attached before the device is registered, so the model takes in a device
    // that already has its sources. If it refuses, the half-built device is deleted, as in
    // plainDevice().
    if (env.devices()->addDevice(v, false) != 0) {
        delete v;
        return nullptr;
    }
    return v;
}

// Names come back in the list's own order, so comparing with a QStringList checks order and count
// together. An item without a device yields a placeholder, which makes the comparison fail
// readably instead of dereferencing null.
QStringList listedNames(const Widget_Device_Items &list)
{
    QStringList names;
    for (const Widget_Device_Item *item : list.items())
        names << (item->device() ? item->device()->Name : QString("<detached>"));
    return names;
}

// What the view shows for an item's header row (row -1) or one of its channel rows.
QVariant shown(const Widget_Device_Items &list, const Widget_Device_Item *item, int row,
               int role = Qt::DisplayRole)
{
    // Channel rows are children of the header index and count from zero: row 2 reads the third
    // channel, while -1 reads the header itself.
    const QModelIndex header = list.itemModel()->indexOf(item);
    return (row < 0 ? header : list.itemModel()->index(row, 0, header)).data(role);
}

// Gives a point in viewport coordinates, which is why the mouse events are sent to
// list.viewport(). A channel row has a place on screen only while its item is expanded, so tests
// open the item before asking for such a row.
QPoint rowCentre(const Widget_Device_Items &list, const Widget_Device_Item *item, int row)
{
    const QModelIndex header = list.itemModel()->indexOf(item);
    return list.visualRect(row < 0 ? header : list.itemModel()->index(row, 0, header)).center();
}

// The host's part: the devices model's removal notices reach the list.
void forwardRemovals(DevicesTestEnv &env, Widget_Device_Items *list)
{
    // The list is the connection's context object, so the connection ends when the list is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(env.devices(), &KVDevicesModel::refresh, list,
                     [list](const QList<KVDevice *> &devices, int code) {
                         // Other refresh codes are ignored, so the list drops items only on this
                         // one.
                         if (code == -3)
                             list->removeDevices(devices);
                     });
}

} // namespace

// Each test declares its DevicesTestEnv before the list. Locals are destroyed in reverse order, so
// the list and its items go while the environment is still there.
class TestDeviceItems : public QObject
{
    Q_OBJECT

private slots:
    void channelIconsFollowTheStatusRecords()
    {
        DevicesTestEnv env;
        const QString name = "Campus NVR";
        env.addSim(KVSimDevice::Nvr32, name, "192.168.77.61");
        // The conditional applies to the whole "or" expression: channels 0 and 2 get state 2, the
        // other thirty get 0.
        for (int ch = 0; ch < 32; ++ch)
            env.fleet->setChannelState(name, ch, ch == 0 || ch == 2 ? 2 : 0);
        KVDevice *nvr = env.registerDevice(name, "192.168.77.61");
        // Login and the channel status records arrive separately, so both are waited for. The list
        // is filled only afterwards, because the icon checks below read once and do not poll.
        QTRY_COMPARE(nvr->status(), int(KVDevice::LoggedIn));
        QTRY_COMPARE(nvr->channelState(2), 2);

        Widget_Device_Items list;
        list.addDevice(nvr);
        Widget_Device_Item *item = list.items().first();
        const QStringList icons = item->channelIconNames();
        QCOMPARE(icons.size(), int(nvr->ChannelNum));
        // The count is limited to the first 32 entries because the device also has a zero channel,
        // which takes the last row and is not part of the states set above.
        QCOMPARE(icons.mid(0, 32).count("channel"), 2);
        QCOMPARE(icons.at(0), QString("channel"));
        QCOMPARE(icons.at(1), QString("channel-disconnect"));
        QCOMPARE(icons.at(2), QString("channel"));
        QCOMPARE(shown(list, item, 2, KVDeviceItemsModel::IconNameRole).toString(),
                 QString("channel"));
        QCOMPARE(shown(list, item, -1, KVDeviceItemsModel::IconNameRole).toString(),
                 QString("device"));
        QCOMPARE(list.itemModel()->rowCount(list.itemModel()->indexOf(item)),
                 int(nvr->ChannelNum));
        // Labels count from one while rows count from zero, so row 0 ends in "1". The last row is
        // the zero channel and ends in "0" whatever its position.
        QCOMPARE(shown(list, item, 0).toString(), getText(1489) + "1");
        QVERIFY(nvr->hasZeroChannel());
        QCOMPARE(shown(list, item, int(nvr->ChannelNum) - 1).toString(), getText(1489) + "0");
        QCOMPARE(shown(list, item, -1).toString(),
                 QString("%1(%2)").arg(name).arg(nvr->ChannelNum));
        QVERIFY(shown(list, item, -1, Qt::ToolTipRole).toString().contains("192.168.77.61"));
    }

    // One long scenario in which each step starts from the expansion and selection the step before
    // left behind, so moving or removing a step changes what the later checks mean.
    void expandingSelectingAndCurrentChannel()
    {
        DevicesTestEnv env;
        KVDevice *a = plainDevice(env, "A", "10.9.9.1", 4);
        KVDevice *b = plainDevice(env, "B", "10.9.9.2", 2);
        Widget_Device_Items list;
        list.addDevices({a, b});
        // Row geometry and mouse hits need a laid-out, exposed window, hence the fixed size and
        // the wait before the first click.
        list.resize(400, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        Widget_Device_Item *first = list.items().at(0);
        Widget_Device_Item *second = list.items().at(1);
        QVERIFY(!first->isExpanded());
        QVERIFY(!list.isItemExpanded(first));
        // Measured while both items are collapsed; later position checks add this height to the
        // first header's top.
        const int headerHeight = list.visualRect(list.itemModel()->indexOf(first)).height();

        // A double-click on the header row opens the channel rows under it, another closes them.
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, first, -1));
        QVERIFY(first->isExpanded());
        QVERIFY(list.isItemExpanded(first));
        // The second header moves down by exactly the four channel rows of device A: header height
        // plus 4 times EntryHeight.
        QCOMPARE(list.visualRect(list.itemModel()->indexOf(second)).top(),
                 list.visualRect(list.itemModel()->indexOf(first)).top() + headerHeight
                     + 4 * KVDeviceItemsModel::EntryHeight);
        // With the rows open, showDevice() closes them again, and the view follows without a mouse
        // event.
        first->showDevice();
        QVERIFY(!list.isItemExpanded(first));
        QVERIFY(first->stateIconName().startsWith("device-"));

        list.selectDevice(a);
        QCOMPARE(list.currentItem(), first);
        QVERIFY(first->isSelectedLook());
        QCOMPARE(shown(list, first, -1, KVDeviceItemsModel::SelectedRole).toInt(), 1);
        // On an item, show() opens the channel rows and hide() closes them. Without it row 1 would
        // have no rectangle to click.
        first->show();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, first, 1));
        // currentChannel() hands an object to its caller, so the test holds it in a unique_ptr. It
        // returns null when no channel of the item is chosen, which the later checks rely on.
        std::unique_ptr<KVGroupChannel> channel(first->currentChannel());
        QVERIFY(channel);
        // NO is zero-based like the row: clicking row 1 gives NO 1, although a plain device's
        // label for that row ends in "2".
        QCOMPARE(int(channel->NO), 1);
        QCOMPARE(channel->m_device, a);
        QCOMPARE(shown(list, first, 1, KVDeviceItemsModel::SelectedRole).toInt(), 1);
        QCOMPARE(list.currentItem(), first);
        // Header and channel selection exclude each other: the item stays current but loses its
        // selected look once one of its channels is chosen.
        QVERIFY(!first->isSelectedLook());

        // A click on another device's channel moves the current item there.
        second->show();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, second, 0));
        QCOMPARE(list.currentItem(), second);
        QVERIFY(!first->isSelectedLook());
        // Only one entry is chosen across the list, so choosing a channel of the second item
        // clears the first item's channel.
        QVERIFY(!first->currentChannel());
        // A press on a header row selects its item as a whole and takes the other's entry.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, first, -1));
        QCOMPARE(list.currentItem(), first);
        QVERIFY(first->isSelectedLook());
        QVERIFY(!second->currentChannel());

        // A channel count that changes while collapsed keeps the item collapsed; while expanded
        // the new rows show.
        first->hide();
        // Plain assignment to the field tells nobody; refreshItem() is what makes the item rebuild
        // its rows from the new count.
        a->ChannelNum = 6;
        first->refreshItem();
        QCOMPARE(list.itemModel()->rowCount(list.itemModel()->indexOf(first)), 6);
        QVERIFY(!list.isItemExpanded(first));
        // The item now has six rows but is collapsed, so the second header sits directly below the
        // first with no entry heights added.
        QCOMPARE(list.visualRect(list.itemModel()->indexOf(second)).top(),
                 list.visualRect(list.itemModel()->indexOf(first)).top() + headerHeight);
        // The second item has been open since its channel was clicked, so this covers the expanded
        // case: two rows become three and stay visible.
        b->ChannelNum = 3;
        second->refreshItem();
        QCOMPARE(list.itemModel()->rowCount(list.itemModel()->indexOf(second)), 3);
        QVERIFY(list.isItemExpanded(second));
        QCOMPARE(shown(list, second, 0).toString(), getText(1489) + "1");

        // Keys choose as the mouse does: Down from the first header row (collapsed) reaches
        // the second, Return closes it, Down then stays among the header rows.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, first, -1));
        // Down goes to the next visible row. The first item is collapsed, so that is the second
        // header; the second is open, so another Down lands on its channel row 0. Up returns to
        // the header, where Return closes the rows.
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.currentItem(), second);
        QVERIFY(second->isSelectedLook());
        QVERIFY(!first->isSelectedLook());
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(second->currentChannelRow(), 0);
        QVERIFY(!second->isSelectedLook());
        QTest::keyClick(&list, Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_Return);
        QVERIFY(!list.isItemExpanded(second));
    }

    // Logged in, logged out and offline header rows draw their state pictures at one size, so
    // the names of every row start at the same place.
    void everyStateShowsItsPictureAtOneSize()
    {
        DevicesTestEnv env;
        QList<KVDevice *> devices;
        for (int status : {0, 1, 2}) {
            KVDevice *d = plainDevice(env, QStringLiteral("State %1").arg(status),
                                      QStringLiteral("10.9.8.%1").arg(status + 1));
            QVERIFY(d);
            d->setStatus(status);
            devices << d;
        }
        Widget_Device_Items list;
        list.addDevices(devices);
        QStringList sizes;
        // The set collapses equal sizes, so one member means all pictures match. The list beside
        // it keeps the icon name with each size, to show in the failure message which state
        // differs.
        QSet<QString> names;
        for (const Widget_Device_Item *item : list.items()) {
            const QPixmap picture = qvariant_cast<QPixmap>(shown(list, item, -1,
                                                                 Qt::DecorationRole));
            QVERIFY2(!picture.isNull(), qPrintable(item->stateIconName()));
            // The device-independent size takes the screen's pixel ratio out of the comparison.
            const QSize size = picture.deviceIndependentSize().toSize();
            sizes << QStringLiteral("%1 %2x%3").arg(item->stateIconName()).arg(size.width())
                         .arg(size.height());
            names << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        }
        // Checked first, since a set with one member would prove little if fewer than three items
        // had been listed.
        QCOMPARE(sizes.size(), 3);
        QVERIFY2(names.size() == 1, qPrintable(sizes.join(QStringLiteral(", "))));
    }

    void aVirtualDeviceFollowsItsSources()
    {
        DevicesTestEnv env;
        KVDevice *a = plainDevice(env, "Hall", "10.9.9.1", 4);
        KVDevice *b = plainDevice(env, "Yard", "10.9.9.2", 4);
        // Source channels are zero-based but shown from one, so {a, 2} on "Hall" is labelled
        // "(Hall_3)".
        KVDevice *v = virtualDevice(env, "V", {{a, 2}, {b, 0}});
        QVERIFY(v);
        a->setStatus(1);
        b->setStatus(1);
        // Set to 2 on purpose: refreshing with no connected source would give 1, so a remaining 2
        // shows that filling the list did not recompute the state.
        v->setStatus(2);
        Widget_Device_Items list;
        list.addDevice(v);
        Widget_Device_Item *item = list.items().first();
        // No source connected: filling leaves the virtual device's state alone.
        QCOMPARE(v->status(), 2);
        QCOMPARE(shown(list, item, 0).toString(), getText(1489) + "(Hall_3)");
        QCOMPARE(item->channelIconNames(), QStringList({"channel-disconnect",
                                                        "channel-disconnect"}));
        QVERIFY(shown(list, item, -1, Qt::ToolTipRole).toString().contains("V"));

        // A source logs in: its entry and the virtual device's state follow, and the view is
        // told of the rows that changed.
        QSignalSpy changed(list.itemModel(), &QAbstractItemModel::dataChanged);
        // Changing the source's status is followed by refreshForRealDevice(), which carries it to
        // the entry and the virtual device. One connected source is enough: the second is still at
        // 1, yet the virtual device becomes 0.
        a->setStatus(0);
        item->refreshForRealDevice(a);
        QCOMPARE(v->status(), 0);
        QCOMPARE(shown(list, item, 0, KVDeviceItemsModel::IconNameRole).toString(),
                 QString("channel"));
        QCOMPARE(shown(list, item, -1, KVDeviceItemsModel::IconNameRole).toString(),
                 QString("device"));
        QVERIFY(!changed.isEmpty());
        // None connected any more: refreshing for a source sets it logged out.
        a->setStatus(2);
        item->refreshForRealDevice(a);
        QCOMPARE(v->status(), 1);
    }

    // The order follows character codes, with "A" (65) before "a" (97) before "b" (98). Sorting
    // also clears the current item, and deviceIds() reports the IDs in the new order.
    void sortingByCharacterCode()
    {
        DevicesTestEnv env;
        KVDevice *b = plainDevice(env, "b", "10.9.9.1");
        KVDevice *upper = plainDevice(env, "A", "10.9.9.2");
        KVDevice *lower = plainDevice(env, "a", "10.9.9.3");
        Widget_Device_Items list;
        list.addDevices({b, upper, lower});
        list.selectDevice(b);
        list.sortByName();
        QCOMPARE(listedNames(list), QStringList({"A", "a", "b"}));
        QVERIFY(!list.currentItem());
        QCOMPARE(list.deviceIds(), QList<qint64>({upper->ID, lower->ID, b->ID}));
    }

    // Covers both fates of a virtual device when a source is deleted: V draws only on A and goes
    // with it, while W also has a channel of B and stays with one channel less.
    void deletingAnItemsDeviceTakesItsVirtualDevices()
    {
        DevicesTestEnv env;
        KVDevice *a = plainDevice(env, "A", "10.9.9.1", 2);
        KVDevice *b = plainDevice(env, "B", "10.9.9.2", 2);
        KVDevice *onlyA = virtualDevice(env, "V", {{a, -1}});
        KVDevice *mixed = virtualDevice(env, "W", {{a, 0}, {b, 1}});
        QVERIFY(onlyA && mixed);
        // V takes both channels of A and W takes one from each device, so 2 + 2 rows are expected.
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM TVirtualChannel"), 4);
        // Copied now because V is deleted together with A; its pointer must not be read
        // afterwards, and the queries below need the ID.
        const qint64 onlyAId = onlyA->ID;

        Widget_Device_Items list;
        forwardRemovals(env, &list);
        list.addDevices(env.devices()->devices());
        QCOMPARE(listedNames(list), QStringList({"A", "B", "V", "W"}));
        QCOMPARE(shown(list, list.items().at(3), 0).toString(), getText(1489) + "(A_1)");

        // A QPointer turns null when the item is destroyed, which lets the test see the deletion
        // without touching freed memory.
        QPointer<Widget_Device_Item> itemA = list.items().first();
        // The dialog handler has to be in place before the click, because the confirmation is
        // answered while click() is still running.
        onNextDialog([](Dialog_Base *frame) {
            QCOMPARE(frame->windowTitle(), getText(979));
            contentOf<Widget_ConfirmBox>(frame)->yesButton()->click();
        });
        // Attaches the shared buttons to the item directly, so this test needs neither a shown
        // window nor a mouse move.
        list.hoverItem(itemA);
        list.buttons()->deleteButton()->click();
        // Objects given to deleteLater() are destroyed only when their deferred-delete event is
        // handled. Sending those events here makes the checks below see the finished removal.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!itemA);
        QCOMPARE(listedNames(list), QStringList({"B", "W"}));
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM TDevice"), 2);
        QCOMPARE(scalarInt(QString("SELECT COUNT(*) FROM TDevice WHERE ID = %1").arg(onlyAId)), 0);
        QCOMPARE(scalarInt(QString("SELECT COUNT(*) FROM TVirtualChannel "
                                   "WHERE VirtualDeviceID = %1")
                               .arg(onlyAId)),
                 0);
        // W had A's channel 0 and B's channel 1. Only the second is left, so it moves up to row 0
        // and is labelled "(B_2)".
        QCOMPARE(int(mixed->ChannelNum), 1);
        QCOMPARE(list.itemModel()->rowCount(list.itemModel()->indexOf(list.items().at(1))), 1);
        QCOMPARE(shown(list, list.items().at(1), 0).toString(), getText(1489) + "(B_2)");
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM TVirtualChannel"), 1);

        // Removed elsewhere: the notice names a deleted device; its item goes by its ID.
        env.devices()->removeDevices({b}, true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // B was the last source of W, so removing it empties the list and TDevice although only B
        // was named.
        QCOMPARE(listedNames(list), QStringList());
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM TDevice"), 0);
    }

    void aLongListFollowsRemovalsMadeElsewhere()
    {
        DevicesTestEnv env;
        QList<KVDevice *> devices;
        for (int k = 0; k < 100; ++k)
            devices << plainDevice(env, QString("D%1").arg(k, 3, 10, QChar('0')),
                                   QString("10.9.%1.%2").arg(k / 200).arg(k % 200 + 1), 2);
        KVDevice *source = devices.first();
        KVDevice *gone = virtualDevice(env, "V", {{source, -1}});
        // Draws on D001, which is not removed, so this virtual device must survive the removal of
        // D000.
        KVDevice *kept = virtualDevice(env, "W", {{devices.at(1), 0}});
        QVERIFY(gone && kept);
        Widget_Device_Items list;
        forwardRemovals(env, &list);
        list.addDevices(env.devices()->devices());
        // A hundred plain devices and two virtual ones.
        QCOMPARE(list.itemModel()->rowCount(), 102);

        // The virtual device that lost every channel goes with its source; the one with another
        // source stays.
        env.devices()->removeDevices({source}, true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!env.devices()->devices().contains(gone));
        QVERIFY(env.devices()->devices().contains(kept));
        // The expected list keeps the original order without D000 and V: D001 to D099 make 99
        // names, and W brings it to 100.
        QStringList expected;
        for (int k = 1; k < 100; ++k)
            expected << devices.at(k)->Name;
        expected << "W";
        QCOMPARE(listedNames(list), expected);
        QCOMPARE(list.deviceIds().size(), 100);
        QCOMPARE(list.itemModel()->rowCount(), 100);
    }

    void rowButtonsFollowTheMouseAndRemoteConfigurationAsksForThePasswordFirst()
    {
        DevicesTestEnv env;
        QList<KVDevice *> opened;
        // A recorder stands in for the configuration dialog, so the test can tell whether it was
        // opened and for which device.
        KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig,
                               [&opened](KVDevice *d, QWidget *) { opened << d; });
        env.addSim(KVSimDevice::Dvr4, "Gate", "192.168.77.41");
        KVDevice *gate = env.registerDevice("Gate", "192.168.77.41");
        // No simulator answers for this device, so it stays logged out and its remote
        // configuration button must be disabled.
        KVDevice *down = plainDevice(env, "Down", "10.9.9.1");
        QTRY_COMPARE(gate->status(), int(KVDevice::LoggedIn));
        Widget_Device_Items list;
        list.addDevices({gate, down});
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        Widget_Device_Item *item = list.items().first();
        Widget_Device_Item_Buttons *buttons = list.buttons();
        QPushButton *control = buttons->controlButton();
        QVERIFY(!buttons->isVisible());

        // One set of buttons, laid over the header row under the mouse, as that item allows.
        QTest::mouseMove(list.viewport(), rowCentre(list, list.items().at(1), -1));
        // The move is handled through the event loop, so the buttons' new item is polled;
        // visibility and enabled states are read once it has changed.
        QTRY_COMPARE(buttons->item(), list.items().at(1));
        QVERIFY(buttons->isVisible());
        QVERIFY(!control->isEnabled());
        QVERIFY(buttons->deleteButton()->isEnabled());
        // The whole button strip must fit inside the header row, so it cannot cover a neighbouring
        // row.
        QVERIFY(list.visualRect(list.itemModel()->indexOf(list.items().at(1)))
                    .contains(buttons->geometry()));
        QTest::mouseMove(list.viewport(), rowCentre(list, item, -1));
        QTRY_COMPARE(buttons->item(), item);
        QVERIFY(control->isEnabled());

        // With this flag set, the click asks for a new password first. Cancelling that dialog
        // shows toast 987 and must not go on to the configuration.
        gate->m_needChangePassword = 1;
        onNextDialog([](Dialog_Base *frame) {
            QCOMPARE(frame->windowTitle(), getText(985));
            contentOf<Widget_ChangePwd>(frame)->cancelButton()->click();
        });
        control->click();
        QCOMPARE(env.lastToast(), getText(987));
        QVERIFY(opened.isEmpty());

        // The dialog took the mouse away: the buttons come back with it.
        gate->m_needChangePassword = 0;
        // One pixel off the earlier point, so that the cursor really changes position and a move
        // event is produced.
        QTest::mouseMove(list.viewport(), rowCentre(list, item, -1) + QPoint(1, 0));
        QTRY_VERIFY(control->isVisible());
        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(opened, QList<KVDevice *>{gate});

        // Called by name because the button is disabled for this device and a click would do
        // nothing. The slot has its own login check, which answers with toast 984.
        QMetaObject::invokeMethod(list.items().at(1), "deviceRemoteConfig");
        QCOMPARE(env.lastToast(), getText(984));

        // Over a channel row there are no buttons.
        item->show();
        QTest::mouseMove(list.viewport(), rowCentre(list, item, 0));
        QTRY_VERIFY(!buttons->isVisible());
        QVERIFY(!buttons->item());
    }
};

DEVICES_TEST_MAIN(TestDeviceItems)
#include "tst_deviceitems.moc"
