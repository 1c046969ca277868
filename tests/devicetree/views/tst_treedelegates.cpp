/*
 * Feeds synthetic mouse, key, paint and context menu events to the tree delegates and the tree
 * view, then reads the outcome from the model, the style option or a probe. Delegates are mostly
 * called directly with a hand-made option, while the view tests show a real window and send events
 * to its viewport. The probes override the drag start and the item drawing, so a test can inspect
 * what would have been dragged or painted. Check states and map icons travel through item data
 * roles, and drags through a small binary record that is decoded here field by field.
 */
#include "RegistryTestEnv.h"

#include "KVAlarmCionfigDelege.h"
#include "KVCheckRoleDelegate.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroupChannel.h"
#include "KVGroupsModel.h"
#include "KVRecordScheludeDelege.h"
#include "KvItemDelegateForHotSpot.h"
#include "KvTreeView.h"

#include <QDrag>
#include <QContextMenuEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

// Keeps the drags a tree view starts instead of entering the platform's drag loop.
class DragProbeView : public KvTreeView
{
public:
    // One payload for each drag started, so the list's size is also the number of drags.
    QList<QByteArray> dragged;
    QSize pixmapSize;

protected:
    // Payload and pixmap size are copied as values, so they can be read after the drag object is
    // gone. The base method is not called, which lets the mouse event return at once.
    void runDrag(QDrag *drag) override
    {
        dragged << drag->mimeData()->data(QString::fromLatin1(DragFormat));
        pixmapSize = drag->pixmap().size();
    }
};

// Keeps the state of the last item a delegate painted.
class StateProbeStyle : public QProxyStyle
{
public:
    // Starts with no flags set and is overwritten by each item drawn.
    QStyle::State painted;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // The style interface makes drawing const, so recording the state needs the cast.
        if (element == CE_ItemViewItem)
            const_cast<StateProbeStyle *>(this)->painted = option->state;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

class HotSpotProbe : public KvItemDelegateForHotSpot
{
public:
    using KvItemDelegateForHotSpot::initStyleOption;
};

// The test slots share no members: each builds its own model, view and delegate, so one can be
// changed or run alone.
class TestTreeDelegates : public QObject
{
    Q_OBJECT

private:
    // A group G holding a device D with the given number of channels; returns the device.
    static QStandardItem *fillTree(QStandardItemModel *model, int channels)
    {
        // Each appendRow hands the child to its parent, and the model ends up owning the whole
        // tree. The returned device is therefore valid only as long as the model lives. With 3
        // channels the rows are G, D, then C1 to C3 below D.
        auto *group = new QStandardItem("G");
        auto *device = new QStandardItem("D");
        for (int c = 1; c <= channels; ++c)
            device->appendRow(new QStandardItem(QString("C%1").arg(c)));
        group->appendRow(device);
        model->appendRow(group);
        return device;
    }

    // Sends a mouse event at a point of an item through the delegate.
    static bool send(KVCheckRoleDelegate &delegate, QAbstractItemModel *model,
                     const QModelIndex &index, QEvent::Type type, bool insideBox,
                     QWidget *widget)
    {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 24);
        option.state = QStyle::State_Enabled;
        option.widget = widget;
        // The style gives a check box rectangle only for an option that announces a check
        // indicator. The flag is set on a copy, so the delegate still receives the plain option
        // and has to find the box by itself.
        QStyleOptionViewItem probe(option);
        probe.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = widget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator,
                                                          &probe, widget);
        // The outside point lies 10 pixels from the right edge of the 200 pixel wide row and at
        // half its height, far from a box at the left.
        const QPointF pos = insideBox ? QPointF(box.center()) : QPointF(190, 12);
        QMouseEvent event(type, pos, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Calling the delegate without a view makes its return value visible: true means the event
        // was consumed, false leaves it to the view's normal selection.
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
        // The numbers are those of Qt::CheckState: 0 unchecked, 1 partly checked, 2 checked. A
        // press turns 2 into 0, and 1 into 2.
        QTest::newRow("checked unchecks") << QVariant(2) << press << true << true << QVariant(0);
        QTest::newRow("partly checks") << QVariant(1) << press << true << true << QVariant(2);
        // The toggle belongs to the press. The release is taken without a change, otherwise one
        // click would toggle twice.
        QTest::newRow("release is consumed")
            << QVariant(0) << int(QEvent::MouseButtonRelease) << true << true << QVariant(0);
        QTest::newRow("outside selects as usual")
            << QVariant(0) << press << false << false << QVariant(0);
        // This string in the check role marks a row without a box, so a press at the place of the
        // box is passed on and the marker stays.
        QTest::newRow("a row without a box") << QVariant("UnShowCheckBox") << press << true
                                             << false << QVariant("UnShowCheckBox");
        // A number outside 0 to 2 is not forced into a check state, though the press is still
        // consumed.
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
        // The schedule delegate reads and writes its check value under this role, so the test has
        // to store and read it there too.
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
        // Rows without a box are left out because they have no check value for which the delegate
        // would take a key.
        if (before.toString() != "UnShowCheckBox")
            QVERIFY(delegate.editorEvent(&key, &model, enabled, model.index(0, 0)));
        // Compared with the value after the mouse step, not with the starting one: in the first
        // row the press has already made 2 into 0, and the key must leave it at 0.
        QCOMPARE(model.index(0, 0).data(Qt::UserRole + 5), after);
    }

    // The focused row of the schedule and alarm trees is drawn disabled; none draws a focus
    // frame; a row without the focus is drawn as it is.
    void focusedRowsAreDrawnByPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("drawnEnabled");
        QTest::newRow("playback, focused") << 0 << true << true;
        QTest::newRow("schedule, focused") << 1 << true << false;
        QTest::newRow("alarms, focused") << 2 << true << false;
        QTest::newRow("alarms, not focused") << 2 << false << true;
    }

    void focusedRowsAreDrawnByPage()
    {
        QFETCH(int, page);
        QFETCH(bool, focused);
        QFETCH(bool, drawnEnabled);
        // Held by the common base class, so the painting below is the same for the three pages and
        // only the delegate differs.
        std::unique_ptr<KVCheckRoleDelegate> delegate;
        if (page == 0)
            delegate.reset(new KVGroupsModelDelege);
        else if (page == 1)
            delegate.reset(new KVRecordScheludeDelege);
        else
            delegate.reset(new KVAlarmCionfigDelege);
        QStandardItemModel model;
        model.appendRow(new QStandardItem("ch"));
        // Declared before the widget so that it is destroyed after it; setStyle does not take
        // ownership.
        StateProbeStyle style;
        QTreeView widget;
        widget.setStyle(&style);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 100, 20);
        // The delegate reaches the probe style through this widget.
        option.widget = &widget;
        option.state = QStyle::State_Enabled;
        if (focused)
            option.state |= QStyle::State_HasFocus;
        // Only gives the painter a surface; the pixels are never compared.
        QImage image(100, 20, QImage::Format_ARGB32);
        QPainter painter(&image);
        delegate->paint(&painter, option, model.index(0, 0));
        // Holds in every row, since focus is removed even where the row stays enabled.
        QVERIFY(!(style.painted & QStyle::State_HasFocus));
        QCOMPARE(bool(style.painted & QStyle::State_Enabled), drawnEnabled);
    }

    // The map icon role replaces the ordinary decoration by the kind of value it holds.
    void hotSpotIconReplacesTheDecoration_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QSize>("size");
        QPixmap pixmap(10, 6);
        pixmap.fill(Qt::red);
        QTest::newRow("pixmap") << QVariant(pixmap) << QSize(10, 6);
        // A colour keeps the 8 by 8 size, so here only the decoration flag shows that the role was
        // used.
        QTest::newRow("colour fills the usual size") << QVariant(QColor(Qt::blue)) << QSize(8, 8);
        // An icon is fitted into the 8 by 8 box with its proportions kept: 10 by 6 becomes 8 wide
        // and 8 * 6 / 10 = 4 high in whole numbers. The pixmap and image rows take their own size
        // instead.
        QTest::newRow("icon") << QVariant(QIcon(pixmap)) << QSize(8, 4);
        QTest::newRow("image") << QVariant(QImage(12, 5, QImage::Format_ARGB32)) << QSize(12, 5);
        QTest::newRow("other kinds change nothing") << QVariant(42) << QSize(8, 8);
        QTest::newRow("no value") << QVariant() << QSize(8, 8);
    }

    void hotSpotIconReplacesTheDecoration()
    {
        QFETCH(QVariant, value);
        QFETCH(QSize, size);
        QStandardItemModel model;
        // The item has no ordinary icon, so a decoration flag can only come from the map icon
        // role.
        auto *item = new QStandardItem("ch");
        item->setData(value, Qt::UserRole + 4);
        model.appendRow(item);
        HotSpotProbe delegate;
        QStyleOptionViewItem option;
        option.decorationSize = QSize(8, 8);
        option.state = QStyle::State_Enabled;
        delegate.initStyleOption(&option, model.index(0, 0));
        QCOMPARE(option.decorationSize, size);
        // A changed size proves a decoration, and the colour row needs its own condition because
        // its size is unchanged. For 42 and for no value both parts are false.
        const bool decorated = size != QSize(8, 8) || value.typeId() == QMetaType::QColor;
        QCOMPARE(bool(option.features & QStyleOptionViewItem::HasDecoration), decorated);
    }

    void delegatesReadTheirOwnRole()
    {
        // The delegates differ in the role they read, so swapping two of them would show one
        // page's check marks on another.
        QCOMPARE(KVGroupsModelDelege().checkRole(), int(KVGroupsModel::SelectionCheckRole));
        QCOMPARE(KVRecordScheludeDelege().checkRole(),
                 int(KVGroupsModel::RecordScheduleCheckRole));
        QCOMPARE(KVAlarmCionfigDelege().checkRole(), int(KVGroupsModel::AlarmConfigCheckRole));
    }

    void channelDragsCarryACheckedIdentity()
    {
        // Created first and so destroyed last, after the models that are used within it.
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
        // Read from the inside out: the first group, its first device, and that device's first
        // channel.
        const QModelIndex channel = model.index(0, 0, model.index(0, 0, model.index(0, 0)));
        QVERIFY(KvTreeView::isChannelRow(channel));
        QVERIFY(!KvTreeView::isChannelRow(channel.parent()));

        KvTreeView view;
        // No QDrag takes this object over, so the test owns it and deletes it at the end.
        QMimeData *data = KvTreeView::channelMimeData(channel);
        QByteArray bytes = data->data("DragedIndex");
        QDataStream in(&bytes, QIODevice::ReadOnly);
        // The record begins with the row's depth in the tree: 1 for a group, 2 for a device, 3 for
        // a channel.
        qint32 level = 0;
        in >> level;
        QCOMPARE(level, 3);
        QCOMPARE(KvTreeView::channelFromDrag(data, &view, &model),
                 static_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(channel)));
        // The same data offered with a view it did not come from must be refused.
        QTreeView foreign;
        QVERIFY(!KvTreeView::channelFromDrag(data, &foreign, &model));
        // Once the channel has left the tree its old drag data leads nowhere.
        QCOMPARE(model.removeItem(channel), 0);
        // The data is unchanged since the successful lookup above, so null here shows that the
        // answer depends on what the model holds now.
        QVERIFY(!KvTreeView::channelFromDrag(data, &view, &model));
        delete data;
    }

    // Pressing on a row and moving the held mouse away drags only channel rows, decided by
    // the row under the press, and only while channel dragging is on.
    void mouseDragsStartOnChannelRows_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("drags");
        // Well past the platform's threshold: with a start distance of 10 the mouse moves 50
        // pixels. The short row moves a single pixel and stays a click.
        const int far = QApplication::startDragDistance() + 40;
        QTest::newRow("channel") << 3 << true << far << true;
        QTest::newRow("channel, dragging off") << 3 << false << far << false;
        QTest::newRow("channel, a short move") << 3 << true << 1 << false;
        QTest::newRow("device") << 2 << true << far << false;
        QTest::newRow("group") << 1 << true << far << false;
    }

    void mouseDragsStartOnChannelRows()
    {
        QFETCH(int, level);
        QFETCH(bool, enabled);
        QFETCH(int, distance);
        QFETCH(bool, drags);
        QStandardItemModel model;
        QStandardItem *device = fillTree(&model, 3);
        DragProbeView view;
        view.setModel(&model);
        view.setChannelDragEnabled(enabled);
        view.resize(200, 300);
        // Rows under a collapsed parent have an empty visual rectangle, which would leave no point
        // to press.
        view.expandAll();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Ordered by depth, so level 1 picks the group, 2 the device and 3 the channel C1.
        const QModelIndex rows[] = {model.index(0, 0), device->index(), device->child(0)->index()};
        const QModelIndex pressed = rows[level - 1];
        const QPoint from = view.visualRect(pressed).center();
        // Item views receive their mouse events on the viewport, and visualRect is in viewport
        // coordinates as well.
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
        // The move ends over another row: the pressed row still decides.
        const QPoint to = from + QPoint(0, distance);
        // A move has no button that caused it, hence NoButton first; the held left button goes
        // into the second argument, and without it the move would be mere hovering.
        QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // Delivered synchronously, so a drag has been recorded by the time this returns.
        QApplication::sendEvent(view.viewport(), &move);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);

        QCOMPARE(view.dragged.size(), drags ? 1 : 0);
        // Without a drag the list is empty and there is no record to decode.
        if (!drags)
            return;
        // The fields must be read in the order and width they were written: a 32-bit kind, then a
        // 64-bit node address.
        QDataStream in(view.dragged.first());
        qint32 kind = 0;
        qint64 node = 0;
        in >> kind >> node;
        QCOMPARE(kind, 3);
        // The address is only compared as a number and never followed. It must belong to the
        // pressed row, not to the one under the mouse at the end of the move.
        QCOMPARE(node, qint64(reinterpret_cast<quintptr>(pressed.internalPointer())));
        QCOMPARE(view.pixmapSize, QSize(16, 16));
    }

    // Right-clicking a group row opens the menu with the group's state checked; other rows and
    // empty space open nothing.
    void contextMenuFollowsTheGroupState_data()
    {
        // An empty string in the last column stands for no menu at all.
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QString>("checked");
        QTest::newRow("expanded group") << "group" << true << "expand";
        QTest::newRow("collapsed group") << "group" << false << "collapse";
        QTest::newRow("channel") << "channel" << true << "";
        QTest::newRow("empty space") << "empty" << true << "";
    }

    void contextMenuFollowsTheGroupState()
    {
        QFETCH(QString, place);
        QFETCH(bool, expanded);
        QFETCH(QString, checked);
        QStandardItemModel model;
        QStandardItem *device = fillTree(&model, 1);
        KvTreeView view;
        view.setModel(&model);
        view.resize(200, 300);
        view.expandAll();
        // Overrides expandAll for the group alone, which gives the menu its two possible states.
        view.setExpanded(model.index(0, 0), expanded);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Near the lower edge of the 300 pixel high view, below the three rows G, D and C1.
        QPoint pos(20, 280);
        if (place == "group")
            pos = view.visualRect(model.index(0, 0)).center();
        else if (place == "channel")
            pos = view.visualRect(device->child(0)->index()).center();

        QString seen;
        // The menu runs modally: look at it once it is open, then close it.
        QTimer::singleShot(0, &view, [&] {
            // If no menu was opened, the string stays empty, which is what the channel and empty
            // space rows expect.
            if (view.groupMenu()->isVisible())
                seen = view.expandAction()->isChecked() ? "expand" : "collapse";
            // Ends the menu's modal loop; until then sendEvent below would not return.
            view.groupMenu()->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view.viewport(), &event);
        // For places without a menu no modal loop ran the zero timer, so it fires here, while the
        // locals it refers to still exist.
        QCoreApplication::processEvents();
        QCOMPARE(seen, checked);
        // Also covers the rows without a menu, where the collapse action has to be unchecked.
        QCOMPARE(view.collapseAction()->isChecked(), checked == "collapse");
    }

    void treeMenuShowsTheGroupState()
    {
        QStandardItemModel model;
        fillTree(&model, 1);
        KvTreeView view;
        view.setModel(&model);
        // Expanding and collapsing act on the current row, so one has to be set first.
        view.setCurrentIndex(model.index(0, 0));
        view.expandGroup();
        QVERIFY(view.isExpanded(model.index(0, 0)));
        // The device inside has to open too, not just the group itself.
        QVERIFY(view.isExpanded(model.index(0, 0, model.index(0, 0))));
        view.collapseGroup();
        QVERIFY(!view.isExpanded(model.index(0, 0, model.index(0, 0))));
        view.setCurrentIndex(QModelIndex());
        view.expandGroup();
        // With no current row the call changes nothing, and the group stays closed as
        // collapseGroup left it.
        QVERIFY(!view.isExpanded(model.index(0, 0)));
    }
};

REGISTRY_TEST_MAIN(TestTreeDelegates)
#include "tst_treedelegates.moc"
