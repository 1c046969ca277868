#include "DevicesTestEnv.h"

#include "GroupView.h"
#include "KVGroupsModel.h"
#include "LanguageTable.h"
#include "Widget_Device_Item.h"
#include "Widget_Device_Items.h"
#include "Widget_Wizard_ImportGroup.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>

namespace {
int tableRows(const QString &table)
{
    return DevicesTestEnv::scalar("SELECT COUNT(*) FROM " + table).toInt();
}

void chooseInTree(Widget_Wizard_ImportGroup &page, const QModelIndex &index)
{
    page.groupView()->selectionModel()->setCurrentIndex(index,
                                                        QItemSelectionModel::ClearAndSelect);
}
} // namespace

class TestImportPage : public QObject
{
    Q_OBJECT

private slots:
    void anEmptyTreeGetsTheDefaultGroup()
    {
        DevicesTestEnv env;
        QCOMPARE(tableRows("TGroup"), 0);
        Widget_Wizard_ImportGroup page;
        QCOMPARE(tableRows("TGroup"), 1);
        QCOMPARE(env.scalar("SELECT Name FROM TGroup").toString(), getText(1215));
        // A second page finds the group and adds none.
        Widget_Wizard_ImportGroup again;
        QCOMPARE(tableRows("TGroup"), 1);
        QVERIFY(page.importButton()->isEnabled());
        // The rights enable Modify and Delete at first; the selection decides from then on.
        QVERIFY(page.modifyGroupButton()->isEnabled());
        QItemSelectionModel *selection = page.groupView()->selectionModel();
        selection->select(Model_ServiceLocator::getGroupsModel()->index(0, 0),
                          QItemSelectionModel::ClearAndSelect);
        selection->clearSelection();
        QVERIFY(!page.modifyGroupButton()->isEnabled());
        QVERIFY(!page.deleteGroupButton()->isEnabled());
    }

    void importChannelDeviceOrNothing()
    {
        DevicesTestEnv env;
        KVDevice *first = env.registerDevice("First", "10.9.9.1");
        env.registerDevice("Second", "10.9.9.2");
        Widget_Wizard_ImportGroup page;
        KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
        QCOMPARE(page.deviceItems()->items().size(), 2);

        // Nothing chosen: no row, the reason shown.
        page.importButton()->click();
        QCOMPARE(env.lastToast(), getText(1209));
        QCOMPARE(tableRows("TGroupDevice"), 0);

        // One channel of the first device into the group.
        const QModelIndex group = groups->index(0, 0);
        chooseInTree(page, group);
        QVERIFY(page.modifyGroupButton()->isEnabled());
        Widget_Device_Item *item = page.deviceItems()->items().first();
        QCOMPARE(item->device(), first);
        page.deviceItems()->setCurrentItem(item);
        item->setCurrentChannelRow(2);
        page.importButton()->click();
        QCOMPARE(env.lastToast(), getText(1207));
        QCOMPARE(tableRows("TGroupChannel"), 1);
        QCOMPARE(env.scalar("SELECT NO FROM TGroupChannel").toInt(), 2);

        // The whole device: its channels join the one already there.
        item->clearCurrentChannel();
        page.importButton()->click();
        QCOMPARE(env.lastToast(), getText(1208));
        QCOMPARE(tableRows("TGroupDevice"), 1);
        QCOMPARE(tableRows("TGroupChannel"), 4);

        // Import All onto a channel row is refused; onto the group it brings the second device.
        const QModelIndex channel = groups->index(0, 0, groups->index(0, 0, group));
        QCOMPARE(groups->nodeKind(channel), 3);
        chooseInTree(page, channel);
        const int toasts = env.toasts.size();
        page.importAllButton()->click();
        QCOMPARE(env.toasts.mid(toasts), QStringList{getText(1210)});
        QCOMPARE(tableRows("TGroupDevice"), 1);
        chooseInTree(page, group);
        page.importAllButton()->click();
        QCOMPARE(env.lastToast(), getText(1211));
        QCOMPARE(tableRows("TGroupDevice"), 2);
        QCOMPARE(tableRows("TGroupChannel"), 8);

        // A click on a group device in the tree picks its item.
        page.deviceItems()->setCurrentItem(nullptr);
        QMetaObject::invokeMethod(page.groupView(), "clicked", Q_ARG(QModelIndex,
                                  groups->index(0, 0, group)));
        QVERIFY(page.deviceItems()->currentItem());
        QCOMPARE(page.deviceItems()->currentItem()->device(), first);
    }

    // Ctrl-clicks on header rows mark several devices, Import puts every marked one into the
    // group; a Shift-click marks the rows between, a plain click leaves one marked again.
    void ctrlAndShiftClicksImportSeveralDevices()
    {
        DevicesTestEnv env;
        QStringList names;
        for (int i = 1; i <= 4; ++i) {
            names << QStringLiteral("Device %1").arg(i);
            QVERIFY(env.registerDevice(names.last(), QStringLiteral("10.9.9.%1").arg(i)));
        }
        Widget_Wizard_ImportGroup page;
        page.resize(985, 440);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        Widget_Device_Items *list = page.deviceItems();
        QCOMPARE(list->items().size(), 4);
        const auto press = [list](int at, Qt::KeyboardModifiers keys) {
            const QModelIndex header = list->itemModel()->indexOf(list->items().at(at));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, keys,
                              list->visualRect(header).center());
        };
        const auto marked = [list] {
            QStringList shown;
            for (const Widget_Device_Item *item : list->items()) {
                if (item->isSelectedLook())
                    shown << item->device()->Name;
            }
            return shown;
        };
        const auto inGroup = [] {
            QStringList in;
            QSqlQuery q = ModelTestEnv::query(
                QStringLiteral("SELECT Name FROM TGroupDevice ORDER BY Name"));
            while (q.next())
                in << q.value(0).toString();
            return in;
        };

        press(0, {});
        press(2, Qt::ControlModifier);
        press(3, Qt::ControlModifier);
        QCOMPARE(marked(), QStringList({names[0], names[2], names[3]}));
        // A second Ctrl-click takes the mark off again.
        press(3, Qt::ControlModifier);
        QCOMPARE(marked(), QStringList({names[0], names[2]}));
        chooseInTree(page, Model_ServiceLocator::getGroupsModel()->index(0, 0));
        page.importButton()->click();
        QCOMPARE(env.lastToast(), getText(1211));
        QCOMPARE(inGroup(), QStringList({names[0], names[2]}));

        // Shift marks the rows from the last one clicked alone to this one.
        press(3, {});
        press(1, Qt::ShiftModifier);
        QCOMPARE(marked(), QStringList({names[1], names[2], names[3]}));
        // A plain click leaves its own device marked, and Import takes that one only.
        press(1, {});
        QCOMPARE(marked(), QStringList{names[1]});
        page.importButton()->click();
        QCOMPARE(env.lastToast(), getText(1208));
        QCOMPARE(inGroup(), QStringList({names[0], names[1], names[2]}));
    }

    void followsTheDevicesModel()
    {
        DevicesTestEnv env;
        env.registerDevice("First", "10.9.9.1");
        Widget_Wizard_ImportGroup page;
        QCOMPARE(page.deviceItems()->items().size(), 1);
        KVDevice *second = env.registerDevice("Second", "10.9.9.2");
        // Registered without notice: the page learns of it when the model announces it.
        emit env.devices()->refresh({second}, -2);
        QCOMPARE(page.deviceItems()->items().size(), 2);
        const int row = int(env.devices()->devices().indexOf(second));
        env.devices()->deleteDevicesAtIndexes({env.devices()->index(row, 0)});
        QTRY_COMPARE(page.deviceItems()->items().size(), 1);
        QCOMPARE(page.deviceItems()->items().first()->device()->Name, QString("First"));
    }

    void rightsDecideTheButtons()
    {
        DevicesTestEnv env(KVUser::Operator);
        Widget_Wizard_ImportGroup page;
        QVERIFY(!page.addDeviceButton()->isEnabled());
        QVERIFY(!page.onlineButton()->isEnabled());
        QVERIFY(!page.importButton()->isEnabled());
        QVERIFY(!page.addGroupButton()->isEnabled());
    }
};

DEVICES_TEST_MAIN(TestImportPage)
#include "tst_importpage.moc"
