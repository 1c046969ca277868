/*
 * Runs the device management page from the user's side: selecting rows, pressing its buttons and
 * answering the dialogs they open. Results are checked in the page, the devices model, the TDevice
 * table and the simulator's call counts. A dialog's answer is registered before the button is
 * pressed, because the press does not return until the dialog has closed. Logins and found devices
 * arrive through the event loop, so they are polled. The last test goes further and follows a
 * deletion into a live view cell and the operation log.
 */
#include "DevicesTestEnv.h"

#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLogWriter.h"
#include "KVLogsModel.h"
#include "KVOnlineDevicesModel.h"
#include "KVUsersModel.h"
#include "KvTableView.h"
#include "KVSessionServices.h"
#include "LanguageTable.h"
#include "PageRegistrations.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "Widget_ConfirmBox.h"
#include "Widget_DeviceManagement.h"
#include "Widget_Device_Add.h"
#include "Widget_Device_Online.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyleOptionViewItem>

namespace {
// Makes the selection exactly the given rows. The last one also becomes the current row, and an
// empty list would leave nothing selected.
void selectRows(Widget_DeviceManagement &page, const QList<int> &rows)
{
    QItemSelectionModel *selection = page.table()->selectionModel();
    selection->clearSelection();
    for (int row : rows) {
        // Select without Clear adds the row to those already chosen; with a clearing flag only the
        // last row of the list would remain selected.
        selection->setCurrentIndex(page.table()->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Reports the buttons in a fixed order: add, online, modify, delete, remote. Expected lists must
// use that order, because QStringList comparison depends on it.
QStringList enabledButtons(const Widget_DeviceManagement &page)
{
    QStringList names;
    const QList<QPair<QString, QPushButton *>> buttons{
        {"add", page.addButton()},       {"online", page.onlineButton()},
        {"modify", page.modifyButton()}, {"delete", page.deleteButton()},
        {"remote", page.remoteButton()}};
    for (const auto &b : buttons) {
        if (b.second->isEnabled())
            names << b.first;
    }
    return names;
}

// Polls until the condition holds, then runs the action (inside a running modal dialog).
void when(const std::function<bool()> &condition, const std::function<void()> &action)
{
    // The timer fires in whichever event loop is running, so it keeps working while a modal dialog
    // blocks the caller.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, condition, action] {
        if (!condition())
            return;
        // Stopped before the action runs: the action may open another modal dialog, whose event
        // loop would otherwise fire the timer again and run the action a second time.
        timer->stop();
        // The timer is still emitting its signal here, so it is deleted later and not at once.
        timer->deleteLater();
        action();
    });
    timer->start();
}

// Reads one column in ID order, which follows the order of registration. The text is put into the
// statement as it stands, so it must be a column name or another valid SQL expression.
QStringList rowsOf(const QString &column)
{
    QStringList values;
    QSqlQuery q = ModelTestEnv::query("SELECT " + column + " FROM TDevice ORDER BY ID");
    while (q.next())
        values << q.value(0).toString();
    return values;
}
} // namespace

// The default environment's user may manage devices; the test for missing rights passes
// KVUser::Operator instead.
class TestDevicePage : public QObject
{
    Q_OBJECT

private slots:
    void buttonsFollowSelectionAndRights()
    {
        DevicesTestEnv env;
        // Remote stays disabled while no dialog action is installed, so an action that does
        // nothing is enough for a test about the button.
        KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig, [](KVDevice *, QWidget *) {});
        env.addSim(KVSimDevice::Dvr4, "Live", "192.168.77.31");
        KVDevice *live = env.registerDevice("Live", "192.168.77.31");
        // Nothing simulates this address, so row 1 stays logged out while row 0 logs in.
        env.registerDevice("Gone", "10.9.9.1");
        QTRY_COMPARE(live->status(), int(KVDevice::LoggedIn));
        Widget_DeviceManagement page;
        QCOMPARE(page.table()->model(), env.devices());
        // Add and the online search need no selected row. The cases below add one logged-in row,
        // one logged-out row, and then both.
        QCOMPARE(enabledButtons(page), QStringList({"add", "online"}));
        selectRows(page, {0});
        QCOMPARE(enabledButtons(page), QStringList({"add", "online", "modify", "delete", "remote"}));
        selectRows(page, {1});
        // Modify and Delete work on a device that is not logged in; only Remote drops out.
        QCOMPARE(enabledButtons(page), QStringList({"add", "online", "modify", "delete"}));
        selectRows(page, {0, 1});
        // Modify and Remote act on exactly one device, so with two rows selected Delete is the
        // only selection button left.
        QCOMPARE(enabledButtons(page), QStringList({"add", "online", "delete"}));

        // A user change clears the selection; a login notice of a followed device enables Remote.
        emit Model_ServiceLocator::getUsersModel()->curUserChangeSingal();
        QVERIFY(!page.table()->selectionModel()->hasSelection());
        QCOMPARE(enabledButtons(page), QStringList({"add", "online"}));

        // Remote configuration of a device that is not logged in: toast 945.
        selectRows(page, {1});
        // Called by name because Remote is disabled for this row; the slot checks the login itself
        // and answers with a toast.
        QMetaObject::invokeMethod(&page, "remoteConfiguration");
        QCOMPARE(env.lastToast(), getText(945));
    }

    // Rows picked with the mouse as a user picks them: a click, then Ctrl-clicks add rows and
    // take them away again, while the devices' sessions come and go.
    void ctrlClicksPickSeveralRows()
    {
        DevicesTestEnv env;
        env.addSim(KVSimDevice::Dvr4, "Live", "192.168.77.31");
        KVDevice *live = env.registerDevice("Live", "192.168.77.31");
        env.registerDevice("Gone", "10.9.9.1");
        env.registerDevice("Away", "10.9.9.2");
        Widget_DeviceManagement page;
        page.resize(900, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QAbstractItemView *table = page.table();
        // Clicks the middle of the name cell, in viewport coordinates, so selection goes through
        // the table's own mouse handling and not through selectRows().
        const auto click = [table](int row, Qt::KeyboardModifiers modifiers) {
            const QRect cell = table->visualRect(table->model()->index(row, 1));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
        };
        // The two clicks come before the wait for the login, so the status change reaches the
        // table while rows 0 and 2 are selected. The selection must come through that update
        // unchanged.
        click(0, Qt::NoModifier);
        click(2, Qt::ControlModifier);
        QTRY_COMPARE(live->status(), int(KVDevice::LoggedIn));
        // Lets notices still queued after the status change reach the page before the selection is
        // counted.
        QCoreApplication::processEvents();
        QCOMPARE(table->selectionModel()->selectedRows().size(), 2);
        QCOMPARE(enabledButtons(page), QStringList({"add", "online", "delete"}));
        click(1, Qt::ControlModifier);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 3);
        // A Ctrl-click on a selected row takes it out again: of rows 0, 1 and 2, the last two
        // remain.
        click(0, Qt::ControlModifier);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 2);
    }

    // A long name and an address show whole in their columns where the table has room, as in
    // the Local Record table, and a name the room cannot hold still shows whole as a tool tip.
    void namesAndAddressesShowWhole()
    {
        DevicesTestEnv env;
        env.registerDevice("Warehouse back door camera by the north gate", "192.168.177.112");
        Widget_DeviceManagement page;
        // A wide page, so the table has room for the long name; the narrow case follows at the
        // end.
        page.resize(1366, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        KvTableView *table = page.table();
        QCOMPARE(table->model()->rowCount(), 1);
        for (int column : {1, 2}) {
            const QModelIndex index = table->model()->index(0, column);
            // sizeHint() measures with what the option carries, so it gets the table's font
            // metrics, the cell's rectangle and the table's icon size. A bare option could ask for
            // a different width than the row on screen needs.
            QStyleOptionViewItem option;
            option.initFrom(table);
            option.rect = table->visualRect(index);
            option.decorationSize = table->iconSize();
            option.features |= QStyleOptionViewItem::HasDisplay;
            const int wanted = table->itemDelegateForIndex(index)->sizeHint(option, index).width();
            // The delegate's wanted width must fit the cell; on failure the message gives the text
            // with both widths.
            QVERIFY2(wanted <= option.rect.width(),
                     qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                    .arg(index.data().toString()).arg(wanted)
                                    .arg(option.rect.width())));
        }
        // At 500 pixels the tool tip has to carry the full name, the same text as the cell's
        // display value.
        page.resize(500, 600);
        QCoreApplication::processEvents();
        const QModelIndex name = table->model()->index(0, 1);
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), name.data().toString());
    }

    void withoutTheDeviceRightNothingChanges()
    {
        DevicesTestEnv env(KVUser::Operator);
        env.registerDevice("Gate", "10.9.9.1");
        Widget_DeviceManagement page;
        // Without the right even Add and the online search are disabled, and selecting a row
        // changes nothing.
        QCOMPARE(enabledButtons(page), QStringList());
        selectRows(page, {0});
        QCOMPARE(enabledButtons(page), QStringList());
        // A double-click does not pass through the disabled buttons, so its own refusal is checked
        // here: toast 941.
        emit page.table()->doubleClicked(page.table()->model()->index(0, 1));
        QCOMPARE(env.lastToast(), getText(941));
    }

    void remoteConfigurationRunsTheInstalledDialog()
    {
        DevicesTestEnv env;
        env.addSim(KVSimDevice::Dvr4, "Live", "192.168.77.31");
        KVDevice *live = env.registerDevice("Live", "192.168.77.31");
        QTRY_COMPARE(live->status(), int(KVDevice::LoggedIn));
        // The start-up batch installs the configuration frame's action; start without it.
        KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig, nullptr);
        Widget_DeviceManagement page;
        selectRows(page, {0});
        // The device is selected and logged in, so the missing action alone keeps Remote disabled.
        QVERIFY(!page.remoteButton()->isEnabled());

        QList<KVDevice *> opened;
        KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig,
                               [&opened](KVDevice *d, QWidget *) { opened << d; });
        // Selecting the row again gives the page a selection change on which to look at the newly
        // installed action.
        selectRows(page, {0});
        QVERIFY(page.remoteButton()->isEnabled());
        page.remoteButton()->click();
        // One click must open the dialog once, for the selected device.
        QCOMPARE(opened, QList<KVDevice *>{live});
    }

    // Takes one device through its whole life on the page: added by hand, logged in, renamed and
    // deleted. Each part uses the device the part before left behind.
    void addByHandRegistersAndConnects()
    {
        DevicesTestEnv env;
        KVActionHooks::install(KVActionHooks::Device::OpenRemoteConfig, [](KVDevice *, QWidget *) {});
        env.addSim(KVSimDevice::Dvr4, "Gate", "192.168.77.41");
        Widget_DeviceManagement page;
        onNextDialog([](Dialog_Base *frame) {
            auto *add = contentOf<Widget_Device_Add>(frame);
            QCOMPARE(frame->windowTitle(), getText(937));
            add->nameEdit()->setText("Gate");
            // The blanks around the address are deliberate: the stored value is expected without
            // them.
            add->addressEdit()->setText(" 192.168.77.41 ");
            add->portEdit()->setText("7070");
            add->userEdit()->setText("admin");
            add->passwordEdit()->setText("admin123");
            add->addButton()->click();
        });
        page.addButton()->click();
        QCOMPARE(rowsOf("Name"), QStringList{"Gate"});
        QCOMPARE(rowsOf("Address"), QStringList{"192.168.77.41"});
        // Adding the device must start one connection by itself; the test never calls login().
        QCOMPARE(env.calls("ConnectionStartEx"), 1);
        KVDevice *gate = env.devices()->deviceAt(0);
        QTRY_COMPARE(gate->status(), int(KVDevice::LoggedIn));
        // The page follows the new device's login whatever row is selected.
        QVERIFY(page.remoteButton()->isEnabled());

        // Rename it through Modify, then delete it.
        selectRows(page, {0});
        // Modify shows the same form as Add under another title, and addButton() confirms it there
        // too.
        onNextDialog([](Dialog_Base *frame) {
            QCOMPARE(frame->windowTitle(), getText(942));
            auto *add = contentOf<Widget_Device_Add>(frame);
            add->nameEdit()->setText("Front gate");
            add->addButton()->click();
        });
        page.modifyButton()->click();
        // The change is made in the existing KVDevice object, so the pointer taken before stays
        // good and the login is kept, as the enabled Remote button shows.
        QCOMPARE(gate->Name, QString("Front gate"));
        QCOMPARE(rowsOf("Name"), QStringList{"Front gate"});
        QVERIFY(page.remoteButton()->isEnabled());

        selectRows(page, {0});
        onNextDialog([](Dialog_Base *frame) {
            QCOMPARE(frame->windowTitle(), getText(944));
            contentOf<Widget_ConfirmBox>(frame)->yesButton()->click();
        });
        page.deleteButton()->click();
        // After the deletion only the table and the model are read, not the gate pointer.
        QCOMPARE(rowsOf("Name"), QStringList());
        QCOMPARE(env.devices()->rowCount(), 0);
    }

    // One and three devices take different ways through the add form: a single device can be named
    // by the user, several get names made from their addresses.
    void foundDevicesAreRegistered_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }

    void foundDevicesAreRegistered()
    {
        QFETCH(int, count);
        DevicesTestEnv env;
        QStringList addresses;
        for (int i = 0; i < count; ++i) {
            addresses << QStringLiteral("192.168.77.%1").arg(51 + i);
            env.addSim(KVSimDevice::Dvr4, QStringLiteral("Sim %1").arg(i), addresses.last());
        }
        Widget_DeviceManagement page;
        // The dialogs are nested: this handler runs in the search dialog, waits for results,
        // selects them, and registers a second handler for the add form that the select button
        // opens.
        onNextDialog([count](Dialog_Base *frame) {
            auto *online = contentOf<Widget_Device_Online>(frame);
            // Found devices arrive while the dialog is open. Selecting straight away could meet an
            // empty table, so the step waits until the select button is enabled.
            when([online] { return online->selectButton()->isEnabled(); }, [online, count] {
                online->table()->selectAll();
                // Registered before the select button is clicked, because the add form is answered
                // while that click is still running.
                onNextDialog([count](Dialog_Base *addFrame) {
                    auto *add = contentOf<Widget_Device_Add>(addFrame);
                    // Address and port come from the search and are locked. The name is open only
                    // for a single device, since one typed name cannot serve several.
                    QCOMPARE(add->addressEdit()->isEnabled(), false);
                    QCOMPARE(add->portEdit()->isEnabled(), false);
                    QCOMPARE(add->nameEdit()->isEnabled(), count == 1);
                    if (count == 1) {
                        QCOMPARE(add->addressEdit()->text(), QString("192.168.77.51"));
                        // Named as a batch would name it, ready to be typed over.
                        QCOMPARE(add->nameEdit()->text(), QString("192.168.77.51:7070"));
                        QCOMPARE(add->nameEdit()->selectedText(), add->nameEdit()->text());
                        add->nameEdit()->setText("Lobby");
                    }
                    add->userEdit()->setText("admin");
                    add->passwordEdit()->setText("admin123");
                    add->addButton()->click();
                });
                online->selectButton()->click();
            });
        });
        // The count before the search is the baseline: closing the dialog must add at least one
        // StopSearch call, whatever had been counted earlier.
        const int stops = env.calls("StopSearch");
        page.onlineButton()->click();
        QVERIFY(env.calls("StopSearch") > stops);
        QStringList names;
        for (const QString &a : std::as_const(addresses))
            names << a + ":7070";
        QCOMPARE(rowsOf("Name"), count == 1 ? QStringList{"Lobby"} : names);
        QCOMPARE(rowsOf("Address"), addresses);
        // Registration alone must lead to a login, so each device is waited for in turn.
        for (KVDevice *d : env.devices()->devices())
            QTRY_COMPARE(d->status(), int(KVDevice::LoggedIn));
    }

    void leavingTheSearchWithExitAddsNothing()
    {
        DevicesTestEnv env;
        env.addSim(KVSimDevice::Dvr4, "Sim", "192.168.77.51");
        Widget_DeviceManagement page;
        // The handler leaves at once, without waiting for results, although a device is there to
        // be found.
        onNextDialog([](Dialog_Base *frame) {
            contentOf<Widget_Device_Online>(frame)->exitButton()->click();
        });
        const int stops = env.calls("StopSearch");
        page.onlineButton()->click();
        // Leaving with Exit must stop the search too, just as a completed selection does.
        QVERIFY(env.calls("StopSearch") > stops);
        QCOMPARE(env.devices()->rowCount(), 0);
    }

    // Deleting a device whose channel is live: the live view's stop row, queued after the
    // device's tree rows went, and the deletion's own row both reach the operation log.
    void deletingALiveDeviceLogsTheStopAndTheDeletion()
    {
        DevicesTestEnv env;
        // The logged-in user the rows name.
        QVERIFY(ModelTestEnv::insertRow("INSERT INTO TUser (ID, Name, Type) VALUES (1, 'admin', 0)")
                > 0);
        env.addSim(KVSimDevice::Dvr4, "Porch", "192.168.77.52");
        KVDevice *porch = env.registerDevice("Porch", "192.168.77.52");
        QVERIFY(porch);
        porch->login();
        QTRY_COMPARE(porch->status(), int(KVDevice::LoggedIn));
        KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
        KVGroup *front = groups->addGroup("Front");
        QVERIFY(front);
        // addDeviceAtIndex() takes a model index, so the new group's position in groups() is
        // turned into a top-level one.
        groups->addDeviceAtIndex(porch, groups->index(int(groups->groups().indexOf(front)), 0));
        QCOMPARE(front->groupDevices().size(), 1);
        KVGroupChannel *channel = front->groupDevices().at(0)->groupChannels().at(0);
        // The name is copied because the channel goes with its device, and the expected log text
        // is built after the deletion.
        const QString channelName = channel->Name;
        // What reached the operation log, oldest first; the writer takes its records from the
        // event loop.
        const auto operationRows = [] {
            // The order matters: running the events hands queued records to the writer, wmQuit()
            // follows, and only then is the table read. Fields are joined with a bar, so type 1,
            // content 1, no group device and comment "Porch" read "1|1||Porch".
            QCoreApplication::processEvents();
            KVLogWriter::instance()->wmQuit();
            QStringList rows;
            QSqlQuery q = ModelTestEnv::query("SELECT LogType, Content, GroupDeviceID, Comment"
                                              " FROM TOperationLog ORDER BY ID");
            while (q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString(),
                                    q.value(2).toString(), q.value(3).toString()}
                            .join(QLatin1Char('|'));
            return rows;
        };
        // The running client's wiring: the device side finds the cell that shows a channel.
        registerPages();
        // A failing check returns from the test at once, so the reset is tied to the scope. The
        // cell is declared later and is therefore destroyed before the services are reset.
        auto unwire = qScopeGuard([] { KVSessionServices::reset(); });
        PreviewVideoFrame cell;
        cell.setChannel(channel);
        QVERIFY(cell.pane()->isPlaying());
        // The lookup has to find this cell, because the device side uses it to reach the view that
        // shows a channel being deleted.
        QCOMPARE(KVSessionServices::cellShowing(channel), &cell);
        // Waits for the row logged when the view started. If the table were cleared earlier, that
        // row could still arrive and spoil the exact comparison below.
        QTRY_VERIFY(operationRows().filter(QRegularExpression("^3\\|3\\|")).size() == 1);
        // From here the log holds only what the deletion writes.
        QVERIFY(ModelTestEnv::query("DELETE FROM TOperationLog").isActive());

        // From this point a matching warning fails the test, so a log row the database refuses is
        // noticed even if other rows get through.
        QTest::failOnWarning(QRegularExpression("refused by the database"));
        Widget_DeviceManagement page;
        selectRows(page, {0});
        onNextDialog([](Dialog_Base *frame) {
            contentOf<Widget_ConfirmBox>(frame)->yesButton()->click();
        });
        page.deleteButton()->click();
        QCOMPARE(env.devices()->rowCount(), 0);
        // The cell must have let go of the channel by the time the click returns.
        QVERIFY(!cell.channel());
        // The stop row is queued, so the log is polled. Joining the rows into one string checks
        // count, order and content together: first the stop with device and channel on two lines,
        // then the deletion with the device alone.
        QTRY_COMPARE(operationRows().join(QLatin1Char(';')),
                     QStringList({"3|4||Porch\n" + channelName, "1|1||Porch"})
                     .join(QLatin1Char(';')));

        // The log page names the device (and channel) of both rows.
        KVLogsModel logs;
        // The window of a day on either side of now takes in the rows just written.
        logs.search(nullptr, nullptr, nullptr, nullptr, 0, QDateTime::currentDateTime().addDays(-1),
                    QDateTime::currentDateTime().addDays(1), 1);
        QCOMPARE(logs.rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            // The device no longer exists and both rows have an empty GroupDeviceID, so its name
            // has to come from the row's own comment. For the stop row that is the part before the
            // line break.
            QVERIFY(!logs.data(logs.index(row, 2)).toString().isEmpty());
            QCOMPARE(logs.data(logs.index(row, 5)).toString(), QStringLiteral("Porch"));
        }
    }
};

DEVICES_TEST_MAIN(TestDevicePage)
#include "tst_devicepage.moc"
