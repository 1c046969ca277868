/*
 * Checks how check marks spread through a tree of a group, its devices and their channels, which
 * item may carry the context menu, and which may be dragged. The Tree fixture builds the items by
 * hand and keeps pointers to them; the tests change one item's state and read the others back.
 * Marks travel down from a fully checked or cleared parent and up from the channels, with a
 * partial state in between.
 */
#include "Widget_Playback_GroupTree.h"

#include <QApplication>
#include <QDataStream>
#include <QMenu>
#include <QMimeData>
#include <QTest>

namespace {
QTreeWidgetItem *item(QTreeWidgetItem *parent, const QString &name)
{
    auto *i = new QTreeWidgetItem({name});
    // ItemIsAutoTristate is left out, so Qt does not pass check states between parents and
    // children by itself. What the tests see comes from the tree class.
    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    i->setCheckState(0, Qt::Unchecked);
    if (parent)
        parent->addChild(i);
    return i;
}

Qt::CheckState st(const QTreeWidgetItem *i)
{
    return i->checkState(0);
}
} // namespace

// Group G with devices D1 (channels c0..c3) and D2 (channels e0, e1).
class TestChannelCheckTree : public QObject
{
    Q_OBJECT

    struct Tree
    {
        Widget_Playback_GroupTree tree;
        // Plain pointers into the tree, which owns the items. They are valid as long as the Tree
        // object lives.
        QTreeWidgetItem *g, *d1, *d2;
        QList<QTreeWidgetItem *> c, e;
        Tree()
        {
            g = item(nullptr, "G");
            d1 = item(g, "D1");
            d2 = item(g, "D2");
            for (int i = 0; i < 4; ++i)
                c << item(d1, QString("c%1").arg(i));
            for (int i = 0; i < 2; ++i)
                e << item(d2, QString("e%1").arg(i));
            // Attached last: items outside a tree widget report no changes, so building them sets
            // off no recomputing.
            tree.addTopLevelItem(g);
        }
    };

private slots:
    void tickingADeviceSkipsDisabledChannels()
    {
        Tree t;
        t.c[3]->setFlags(t.c[3]->flags() & ~Qt::ItemIsEnabled);
        t.d1->setCheckState(0, Qt::Checked);
        QCOMPARE(st(t.c[0]), Qt::Checked);
        QCOMPARE(st(t.c[2]), Qt::Checked);
        QCOMPARE(st(t.c[3]), Qt::Unchecked);
        QCOMPARE(st(t.d1), Qt::Checked); // 3 checked, 1 disabled of 4
        // D2 is still unchecked, so one checked device makes the group partial, not checked.
        QCOMPARE(st(t.g), Qt::PartiallyChecked);
    }

    void channelsRecomputeTheirDeviceAndGroup()
    {
        Tree t;
        // The mark goes down two levels, from the group through both devices to the six channels.
        t.g->setCheckState(0, Qt::Checked);
        for (QTreeWidgetItem *i : t.c + t.e)
            QCOMPARE(st(i), Qt::Checked);
        t.c[1]->setCheckState(0, Qt::Unchecked);
        QCOMPARE(st(t.d1), Qt::PartiallyChecked);
        QCOMPARE(st(t.g), Qt::PartiallyChecked);
        QCOMPARE(st(t.c[0]), Qt::Checked); // a partial device pushes nothing down

        for (QTreeWidgetItem *i : t.c)
            i->setCheckState(0, Qt::Unchecked);
        QCOMPARE(st(t.d1), Qt::Unchecked);
        // D1 is now clear but D2 is still checked, so the group stays partial until e0 and e1 are
        // cleared too.
        QCOMPARE(st(t.g), Qt::PartiallyChecked);
        t.e[0]->setCheckState(0, Qt::Unchecked);
        t.e[1]->setCheckState(0, Qt::Unchecked);
        QCOMPARE(st(t.d2), Qt::Unchecked);
        QCOMPARE(st(t.g), Qt::Unchecked);

        t.e[0]->setCheckState(0, Qt::Checked);
        t.e[1]->setCheckState(0, Qt::Checked);
        QCOMPARE(st(t.d2), Qt::Checked);
        QCOMPARE(st(t.g), Qt::PartiallyChecked);
    }

    void onlyGroupsOpenTheMenuAndExpandTheirDevices()
    {
        Tree t;
        t.tree.collapseAll();
        // A refused item returns false and leaves the context item null, which the expandGroup()
        // call below depends on.
        QVERIFY(!t.tree.setContextItem(t.d1));
        QVERIFY(!t.tree.setContextItem(t.c[0]));
        QVERIFY(!t.tree.contextItem());
        t.tree.expandGroup(); // no target: nothing
        QVERIFY(!t.g->isExpanded());
        QVERIFY(t.tree.setContextItem(t.g));
        // The action carries no item of its own. It works on the one that setContextItem()
        // accepted, and opens the devices along with the group.
        t.tree.expandAction()->trigger();
        QVERIFY(t.g->isExpanded());
        QVERIFY(t.d1->isExpanded());
        QVERIFY(t.d2->isExpanded());
        t.tree.collapseAction()->trigger();
        QVERIFY(!t.g->isExpanded());
        QVERIFY(!t.d1->isExpanded());
        QCOMPARE(t.tree.expandAction()->text(), QString()); // no language loaded here
    }

    void onlyChannelsCarryDragData()
    {
        Tree t;
        int target = 42;
        // Only the address of target matters; its value 42 is not read back.
        t.c[2]->setData(0, Qt::UserRole, QVariant::fromValue<void *>(&target));
        QVERIFY(!Widget_Playback_GroupTree::channelMimeData(t.d1));
        QVERIFY(!Widget_Playback_GroupTree::channelMimeData(t.g));
        // The caller owns the returned data, hence the unique_ptr. For devices and groups the
        // function returns null.
        std::unique_ptr<QMimeData> mime(Widget_Playback_GroupTree::channelMimeData(t.c[2]));
        QVERIFY(mime);
        QByteArray bytes = mime->data("Item");
        QDataStream in(&bytes, QIODevice::ReadOnly);
        // The pointer is streamed as a 64-bit integer, so it is read at that width and narrowed to
        // quintptr only for the comparison.
        qint64 pointer = 0;
        in >> pointer;
        QCOMPARE(quintptr(pointer), reinterpret_cast<quintptr>(&target));

        QVERIFY(t.tree.isDragEnabled());
        t.tree.setDragEnabled(false);
        QVERIFY(!t.tree.isDragEnabled());
        // dragEnabled() is the getter of QAbstractItemView, isDragEnabled() is not. Both must
        // report the same switch.
        QVERIFY(!t.tree.dragEnabled());
    }
};

QTEST_MAIN(TestChannelCheckTree)
#include "tst_channelchecktree.moc"
