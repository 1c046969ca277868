/*
 * Checks the tree delegates and the tree view by calling them directly, with no window shown and
 * no real input. Mouse and key events are built by hand and passed to editorEvent(), with a
 * QStandardItemModel holding the box state; the drag test needs the registry models, because it
 * has to resolve a channel node again from its mime data. The menu test runs on plain items. Each
 * slot builds its own models and views, so none depends on another having run.
 */
#include "../registry/RegistryTestEnv.h"

#include "KVAlarmCionfigDelege.h"
#include "KVCheckRoleDelegate.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroupChannel.h"
#include "KVGroupsModel.h"
#include "KVRecordScheludeDelege.h"
#include "KvItemDelegateForHotSpot.h"
#include "KvTreeView.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

class TestTreeDelegates : public QObject
{
    Q_OBJECT

private:
    // Sends a mouse event at a point of an item through the delegate.
    static bool send(KVCheckRoleDelegate &delegate, QAbstractItemModel *model,
                     const QModelIndex &index, QEvent::Type type, bool insideBox,
                     QWidget *widget)
    {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 24);
        option.state = QStyle::State_Enabled;
        option.widget = widget;
        // The style is asked for the indicator's place through a copy that carries the check
        // indicator feature, while the delegate gets the option without it. The event lands in the
        // middle of the box, or at x 190 near the right edge of the 200 wide row.
        QStyleOptionViewItem probe(option);
        probe.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = widget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator,
                                                          &probe, widget);
        const QPointF pos = insideBox ? QPointF(box.center()) : QPointF(190, 12);
        QMouseEvent event(type, pos, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        return delegate.editorEvent(&event, model, option, index);
    }

private slots:
    void checkBoxesToggleInsideTheIndicator_data()
    {
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<int>("eventType");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QVariant>("after");
        const int press = QEvent::MouseButtonPress;
        // The numbers are Qt check states: 2 is checked, 1 partly checked, 0 unchecked. handled is
        // the expected return of editorEvent(), so a release in the box is taken without changing
        // the value.
        QTest::newRow("checked unchecks") << QVariant(2) << press << true << true << QVariant(0);
        QTest::newRow("partly checks") << QVariant(1) << press << true << true << QVariant(2);
        QTest::newRow("release is consumed")
            << QVariant(0) << int(QEvent::MouseButtonRelease) << true << true << QVariant(0);
        QTest::newRow("outside selects as usual")
            << QVariant(0) << press << false << false << QVariant(0);
        QTest::newRow("a row without a box") << QVariant("UnShowCheckBox") << press << true
                                             << false << QVariant("UnShowCheckBox");
        QTest::newRow("odd values stay") << QVariant(5) << press << true << true << QVariant(5);
    }

    void checkBoxesToggleInsideTheIndicator()
    {
        QFETCH(QVariant, before);
        QFETCH(int, eventType);
        QFETCH(bool, inside);
        QFETCH(bool, handled);
        QFETCH(QVariant, after);
        QStandardItemModel model;
        auto *item = new QStandardItem("ch");
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The role has to be the one KVRecordScheludeDelege works on, since the result is read
        // back from it.
        item->setData(before, Qt::UserRole + 5);
        model.appendRow(item);
        QTreeView widget;
        KVRecordScheludeDelege delegate;
        QCOMPARE(send(delegate, &model, model.index(0, 0), QEvent::Type(eventType), inside,
                      &widget),
                 handled);
        QCOMPARE(model.index(0, 0).data(Qt::UserRole + 5), after);

        // Keys never toggle, but are taken.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QStyleOptionViewItem enabled;
        enabled.state = QStyle::State_Enabled;
        // A row without a box is left out here, because the rule that keys are taken is checked
        // only for rows with one.
        if (before.toString() != "UnShowCheckBox")
            QVERIFY(delegate.editorEvent(&key, &model, enabled, model.index(0, 0)));
        QCOMPARE(model.index(0, 0).data(Qt::UserRole + 5), after);
    }

    void delegatesReadTheirOwnRole()
    {
        QCOMPARE(KVGroupsModelDelege().checkRole(), int(KVGroupsModel::SelectionCheckRole));
        QCOMPARE(KVRecordScheludeDelege().checkRole(),
                 int(KVGroupsModel::RecordScheduleCheckRole));
        QCOMPARE(KVAlarmCionfigDelege().checkRole(), int(KVGroupsModel::AlarmConfigCheckRole));
    }

    void channelDragsCarryACheckedIdentity()
    {
        RegistryTestEnv env;
        KVDevicesModel devices;
        auto *d = new KVDevice;
        d->Name = "A";
        d->Address = "10.0.0.1";
        d->Port = 80;
        d->ChannelNum = 2;
        QCOMPARE(devices.addDevice(d, false), 0);
        KVGroupsModel model;
        model.addGroup("G");
        model.addDeviceAtIndex(d, model.index(0, 0));
        // Group, device and channel are three nested row 0 indexes, which matches the level 3 at
        // the start of the drag data.
        const QModelIndex channel = model.index(0, 0, model.index(0, 0, model.index(0, 0)));
        QVERIFY(KvTreeView::isChannelRow(channel));
        QVERIFY(!KvTreeView::isChannelRow(channel.parent()));

        KvTreeView view;
        // The caller owns the mime data and deletes it at the end. It stays in use after the
        // channel is removed, while the channel index is not touched again.
        QMimeData *data = KvTreeView::channelMimeData(channel);
        QByteArray bytes = data->data("DragedIndex");
        QDataStream in(&bytes, QIODevice::ReadOnly);
        qint32 level = 0;
        in >> level;
        QCOMPARE(level, 3);
        QCOMPARE(KvTreeView::channelFromDrag(data, &view, &model),
                 static_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(channel)));
        QTreeView foreign;
        // The same data from another view must give null, so the source widget counts as well as
        // the content.
        QVERIFY(!KvTreeView::channelFromDrag(data, &foreign, &model));
        // Once the channel has left the tree its old drag data leads nowhere.
        QCOMPARE(model.removeItem(channel), 0);
        QVERIFY(!KvTreeView::channelFromDrag(data, &view, &model));
        delete data;
    }

    void treeMenuShowsTheGroupState()
    {
        QStandardItemModel model;
        auto *group = new QStandardItem("G");
        auto *device = new QStandardItem("D");
        device->appendRow(new QStandardItem("C"));
        group->appendRow(device);
        model.appendRow(group);
        KvTreeView view;
        view.setModel(&model);
        view.setCurrentIndex(model.index(0, 0));
        view.expandGroup();
        QVERIFY(view.isExpanded(model.index(0, 0)));
        QVERIFY(view.isExpanded(model.index(0, 0, model.index(0, 0))));
        view.collapseGroup();
        QVERIFY(!view.isExpanded(model.index(0, 0, model.index(0, 0))));
        view.setCurrentIndex(QModelIndex());
        view.expandGroup();
        // Without a current row expandGroup() must open nothing. The check also needs
        // collapseGroup() to have closed the group row, not just the device row tested before.
        QVERIFY(!view.isExpanded(model.index(0, 0)));
    }
};

REGISTRY_TEST_MAIN(TestTreeDelegates)
#include "tst_treedelegates.moc"
