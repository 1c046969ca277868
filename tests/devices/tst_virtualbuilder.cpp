/*
 * Drives the virtual device builder through its buttons, first alone and then from the import
 * page, and checks what it shows, says, marks and finally stores. The helpers fill the registry
 * with source devices and virtual devices, and the trees of a builder created afterwards show
 * them. Name prompts are answered by a handler installed in KVRegistryNotices, so a test that sets
 * one has to take it out again. While the builder is open, deletions and renames of registered
 * devices are only marks on them; Cancel or closing clears these, and the page writes an accepted
 * result to the registry and the database.
 */
#include "DevicesTestEnv.h"

#include "KVRealDeviceTree.h"
#include "KVVirtualChannel.h"
#include "KVVirtualDeviceList.h"
#include "KVVirtualDeviceTree.h"
#include "LanguageTable.h"
#include "Widget_Device_Add_Virtual.h"
#include "Widget_Device_Item.h"
#include "Widget_Device_Items.h"
#include "Widget_Wizard_ImportGroup.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTreeWidget>

namespace {
// Registers a source and then fixes its channel count. The zero channel is switched off so that
// the last channel keeps its ordinary number; a test that wants one switches it on again before it
// creates the builder.
KVDevice *source(DevicesTestEnv &env, const QString &name, const QString &address, int channels)
{
    KVDevice *d = env.registerDevice(name, address);
    d->ChannelNum = quint32(channels);
    d->setHasZeroChannel(false);
    return d;
}

// Presses Yes and hands the result list back (the caller deletes it and its devices).
KVVirtualDeviceList *pressYes(Widget_Device_Add_Virtual &builder)
{
    // The spy has to exist before the click, because the result is read straight after it, without
    // waiting for events.
    QSignalSpy done(&builder, &Widget_DialogBase::doneRequest);
    builder.okButton()->click();
    // Anything but exactly one accepted result gives null, so a caller must check the pointer
    // before using it.
    if (done.size() != 1 || done.first().at(0).toInt() != ResultAccepted)
        return nullptr;
    // The second signal argument carries the list as a plain QObject pointer; the cast gives null
    // if it is some other type.
    return qobject_cast<KVVirtualDeviceList *>(done.first().at(1).value<QObject *>());
}

// A registered virtual device with the given channels of one source.
KVDevice *registerVirtual(DevicesTestEnv &env, const QString &name, KVDevice *from, int channels)
{
    auto *v = new KVDevice;
    v->IsVirtualDevice = true;
    v->Name = name;
    quint64 mask = 0;
    for (int no = 0; no < channels; ++no)
        v->addVirtualChannel(from, no, mask);
    // A result other than 0 is a refusal: the registry has not taken the device, so it is deleted
    // here and the caller gets null.
    if (env.devices()->addDevice(v, false) != 0) {
        delete v;
        return nullptr;
    }
    return v;
}
} // namespace

// Each test starts with its own DevicesTestEnv, declared before the builder or page so that it
// outlives them. Items are addressed by position, which follows the order of registration.
// Expected messages are fetched by number through getText, so the tests compare with the language
// table and not with fixed wording.
class TestVirtualBuilder : public QObject
{
    Q_OBJECT

private slots:
    // With no virtual device registered, the builder still shows one entry on the right. Yes hands
    // it over under the default name, without channels and with ID -1, as it is not registered
    // yet.
    void anEmptyBuilderOffersOneNewDevice()
    {
        DevicesTestEnv env;
        source(env, "Src", "10.8.0.1", 4);
        Widget_Device_Add_Virtual builder;
        QCOMPARE(builder.realTree()->topLevelItemCount(), 1);
        QCOMPARE(builder.realTree()->topLevelItem(0)->childCount(), 4);
        QCOMPARE(builder.virtualTree()->topLevelItemCount(), 1);
        // The smart pointer frees the list only; the devices in it are deleted separately at the
        // end.
        std::unique_ptr<KVVirtualDeviceList> result(pressYes(builder));
        QVERIFY(result);
        QCOMPARE(result->devices.size(), 1);
        KVDevice *fresh = result->devices.first();
        QCOMPARE(fresh->Name, getText(584));
        QCOMPARE(fresh->ID, qint64(-1));
        QVERIFY(fresh->IsVirtualDevice);
        QVERIFY(fresh->virtualChannels().isEmpty());
        qDeleteAll(result->devices);
    }

    // Follows one virtual device up to its limit of 64 channels: 32 from Big, 1 and then 27 from
    // Mid, and 4 from Small. Each import is checked by its toast, which differs for several
    // channels, one channel, nothing new and a full device.
    void importsReportWhatTheyAdded()
    {
        DevicesTestEnv env;
        KVDevice *big = source(env, "Big", "10.8.0.1", 32);
        source(env, "Mid", "10.8.0.2", 28);
        KVDevice *small = source(env, "Small", "10.8.0.3", 8);
        small->setHasZeroChannel(true);
        Widget_Device_Add_Virtual builder;
        QTreeWidget *real = builder.realTree();
        // A device with a zero channel names its last channel 0.
        QCOMPARE(real->topLevelItem(2)->child(7)->text(0), getText(1489) + "0");

        // Nothing chosen on the left.
        builder.importButton()->click();
        QCOMPARE(env.lastToast(), getText(531));

        // A whole 32-channel source, then again: nothing more.
        real->setCurrentItem(real->topLevelItem(0));
        builder.importButton()->click();
        QCOMPARE(env.lastToast(), "32" + getText(597));
        builder.importButton()->click();
        QCOMPARE(env.lastToast(), getText(594));
        // One channel of another source, then that channel again.
        real->setCurrentItem(real->topLevelItem(1)->child(0));
        builder.importButton()->click();
        QCOMPARE(env.lastToast(), getText(596));
        builder.importButton()->click();
        QCOMPARE(env.lastToast(), getText(595));
        // Mid has 28 channels and one is already in, so the whole source adds the other 27 and the
        // total becomes 32 + 28 = 60.
        real->setCurrentItem(real->topLevelItem(1));
        builder.importButton()->click();
        QCOMPARE(env.lastToast(), "27" + getText(597));

        // 60 channels: 4 of the 8 fit, then the device is full.
        real->setCurrentItem(real->topLevelItem(2));
        builder.importButton()->click();
        QCOMPARE(env.lastToast(), "4" + getText(597));
        // With 64 channels in, the message about the limit comes, although Small still has four
        // channels left to import.
        builder.importButton()->click();
        QCOMPARE(env.lastToast(), getText(592) + "64" + getText(593));
        KVVirtualDeviceTree *tree = builder.virtualTree();
        QTreeWidgetItem *target = tree->topLevelItem(0);
        QCOMPARE(target->childCount(), 64);
        // The tree's items and the channel list of the device behind them must grow together.
        QCOMPARE(tree->devices().first()->virtualChannels().size(), 64);
        QCOMPARE(target->child(0)->text(0), QString("%1(Big_1)").arg(getText(1489)));
        // Only channels 0-3 of the zero-channel source came in: none is shown as 0.
        QCOMPARE(target->child(63)->text(0), QString("%1(Small_4)").arg(getText(1489)));
        QCOMPARE(tree->devices().first()->virtualChannels().last()->RealDeviceID, small->ID);
        Q_UNUSED(big)
    }

    // Import All must pass over a source that has nothing left to give and not stop there, as it
    // would if it treated B's completeness as an error. B's 4 channels come first, then 2 from A
    // and 3 from C, which makes 9 with C's last channel at index 8.
    void importAllGoesOnPastCompleteSources()
    {
        DevicesTestEnv env;
        source(env, "A", "10.8.0.1", 2);
        source(env, "B", "10.8.0.2", 4);
        KVDevice *c = source(env, "C", "10.8.0.3", 3);
        c->setHasZeroChannel(true);
        Widget_Device_Add_Virtual builder;
        // B is already complete in the virtual device.
        builder.realTree()->setCurrentItem(builder.realTree()->topLevelItem(1));
        builder.importButton()->click();
        builder.importAllButton()->click();
        QCOMPARE(env.lastToast(), getText(599));
        QTreeWidgetItem *target = builder.virtualTree()->topLevelItem(0);
        QCOMPARE(target->childCount(), 9);
        // A whole source with a zero channel shows it as 0.
        QCOMPARE(target->child(8)->text(0), QString("%1(C_0)").arg(getText(1489)));

        // No virtual device left to import into: the run stops at once.
        builder.virtualTree()->setCurrentItem(target);
        builder.deleteButton()->click();
        QCOMPARE(builder.virtualTree()->topLevelItemCount(), 0);
        builder.importAllButton()->click();
        QCOMPARE(env.lastToast(), getText(598));
        // A single import without a target has a message of its own, different from the one Import
        // All gives.
        builder.realTree()->setCurrentItem(builder.realTree()->topLevelItem(0));
        builder.importButton()->click();
        QCOMPARE(env.lastToast(), getText(590));
    }

    // Checks the name prompt behind Add and Modify, and that a rename of a registered device stays
    // pending until the builder is accepted.
    void namesAreUniqueAndRenamesWaitForYes()
    {
        DevicesTestEnv env;
        KVDevice *src = source(env, "Src", "10.8.0.1", 4);
        KVDevice *v = registerVirtual(env, "Hall", src, 2);
        QVERIFY(v);
        QStringList answers;
        // Stands in for the name prompt: each call uses up the next queued answer, and an empty
        // queue returns false, so no name is given.
        KVRegistryNotices::setNameHandler([&answers](int, const QString &, QString *name) {
            if (answers.isEmpty())
                return false;
            *name = answers.takeFirst();
            return true;
        });
        {
            // The inner scope destroys the builder before the marks are checked again below.
            Widget_Device_Add_Virtual builder;
            KVVirtualDeviceTree *tree = builder.virtualTree();
            QCOMPARE(tree->topLevelItemCount(), 1);
            QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
            // Its own name again is refused like any other taken name.
            tree->setCurrentItem(tree->topLevelItem(0));
            answers << "Hall";
            builder.modifyButton()->click();
            QCOMPARE(env.lastToast(), getText(586));
            answers << "Yard";
            builder.addButton()->click();
            QCOMPARE(tree->topLevelItemCount(), 2);
            QCOMPARE(tree->currentItem()->text(0), QString("Yard"));
            answers << "Yard";
            builder.addButton()->click();
            QCOMPARE(env.lastToast(), getText(586));
            // A channel item leaves Modify without effect.
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
            answers << "Other";
            builder.modifyButton()->click();
            // The answer still in the queue proves that the prompt was never opened for a channel
            // item. It is then cleared, or the next rename would take it in place of Lobby.
            QCOMPARE(answers, QStringList{"Other"});
            answers.clear();
            tree->setCurrentItem(tree->topLevelItem(0));
            answers << "Lobby";
            builder.modifyButton()->click();
            // The new name waits on the device beside a mark, while Name itself keeps the old
            // value for the rest of the program.
            QVERIFY(v->m_renameMark);
            QCOMPARE(v->m_pendingName, QString("Lobby"));
            QCOMPARE(v->Name, QString("Hall"));
            builder.cancelButton()->click();
        }
        // The handler refers to the local list of answers, so it must be gone before that list is.
        KVRegistryNotices::setNameHandler(nullptr);
        QVERIFY(!v->m_renameMark);
        QVERIFY(v->m_pendingName.isEmpty());
    }

    // A virtual device's name is a device's name: the same rule refuses it with its reason, a
    // name another holds is taken without the white space or invisible characters that tell
    // them apart, and the list keeps it trimmed.
    void virtualNamesFollowTheNameRule_data()
    {
        // Each row gives the name as typed and the expected refusal. An empty reason means the
        // name is accepted, and only then does the last column count, holding the name as the list
        // shows it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("kept");
        QTest::newRow("NUL") << QStringLiteral("Ya") + QChar(0) + QStringLiteral("rd")
                             << getText(5530) << "";
        QTest::newRow("tab inside") << "Ya\trd" << getText(5530) << "";
        QTest::newRow("direction mark") << QStringLiteral("\u202EYard") << getText(5531) << "";
        // 0xDE00 is the second half of a UTF-16 surrogate pair; standing alone it forms no
        // character.
        QTest::newRow("half a character") << QStringLiteral("Yard") + QChar(0xDE00)
                                          << getText(5532) << "";
        QTest::newRow("5,000 characters") << QString(5000, QLatin1Char('y'))
                                          << getText(5533).arg(64) << "";
        QTest::newRow("blank") << "  " << getText(958) << "";
        QTest::newRow("taken with spaces") << " Hall " << getText(586) << "";
        // White space inside a name does not make it different: without the blank this is Hall,
        // which is taken.
        QTest::newRow("taken with a space inside") << "Ha ll" << getText(586) << "";
        // A registered device's name, which the registry would refuse once the builder closed.
        QTest::newRow("a registered device's") << "Src" << getText(586) << "";
        QTest::newRow("a registered device's spaced") << " S rc" << getText(586) << "";
        QTest::newRow("spaces around") << "  Yard " << "" << "Yard";
        // Each of these emoji takes two UTF-16 units, so the string has a length of 128 and is
        // still accepted: the limit of 64 counts characters, not QChars.
        QTest::newRow("64 emoji") << QStringLiteral("\U0001F600").repeated(64) << ""
                                  << QStringLiteral("\U0001F600").repeated(64);
    }

    void virtualNamesFollowTheNameRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        QFETCH(QString, kept);
        DevicesTestEnv env;
        KVDevice *src = source(env, "Src", "10.8.0.1", 4);
        KVDevice *v = registerVirtual(env, "Hall", src, 2);
        QVERIFY(v);
        KVRegistryNotices::setNameHandler([typed](int, const QString &, QString *name) {
            *name = typed;
            return true;
        });
        // A failed QCOMPARE returns from the test at once, so a guard resets the handler on every
        // way out and the next data row does not inherit it.
        const auto guard = qScopeGuard([] { KVRegistryNotices::setNameHandler(nullptr); });
        Widget_Device_Add_Virtual builder;
        KVVirtualDeviceTree *tree = builder.virtualTree();
        // An accepted name must raise no toast, so the number before the click is kept for
        // comparison.
        const qsizetype toasts = env.toasts.size();
        builder.addButton()->click();
        if (!reason.isEmpty()) {
            QCOMPARE(env.lastToast(), reason);
            QCOMPARE(tree->topLevelItemCount(), 1);
        } else {
            QCOMPARE(env.toasts.size(), toasts);
            QCOMPARE(tree->topLevelItemCount(), 2);
            QCOMPARE(tree->currentItem()->text(0), kept);
        }
        // A rename of the registered one by the same rule; a name taken now is the new one's.
        tree->setCurrentItem(tree->topLevelItem(0));
        // The handler gives the same text again. For a refused name the reason repeats; for an
        // accepted one, such as Yard, the device just added now holds it, so renaming Hall to it
        // is refused as taken.
        builder.modifyButton()->click();
        QCOMPARE(env.lastToast(), reason.isEmpty() ? getText(586) : reason);
        QVERIFY(!v->m_renameMark);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Hall"));
        builder.cancelButton()->click();
    }

    // Deleting in the builder takes items out of its tree but only marks the registered objects.
    // Both ways of leaving without Yes must clear those marks and leave the registry and the
    // stored channels as they were.
    void cancelLeavesRegisteredDevicesUnmarked()
    {
        DevicesTestEnv env;
        KVDevice *src = source(env, "Src", "10.8.0.1", 4);
        KVDevice *v = registerVirtual(env, "Hall", src, 3);
        {
            Widget_Device_Add_Virtual builder;
            KVVirtualDeviceTree *tree = builder.virtualTree();
            tree->setCurrentItem(tree->topLevelItem(0)->child(1));
            builder.deleteButton()->click();
            // The channel is gone from the tree but still at index 1 of the device, carrying the
            // mark.
            QVERIFY(v->virtualChannels().at(1)->m_removeMark);
            tree->setCurrentItem(tree->topLevelItem(0));
            builder.deleteButton()->click();
            QVERIFY(v->m_deleteMark);
            QCOMPARE(tree->topLevelItemCount(), 0);
            builder.cancelButton()->click();
        }
        QVERIFY(!v->m_deleteMark);
        QVERIFY(!v->virtualChannels().at(1)->m_removeMark);
        // Closing the frame instead of Cancel clears as well.
        {
            Widget_Device_Add_Virtual builder;
            builder.virtualTree()->setCurrentItem(builder.virtualTree()->topLevelItem(0));
            builder.deleteButton()->click();
            // No button is pressed after this; the builder's destruction at the end of the scope
            // has to clear the mark.
            QVERIFY(v->m_deleteMark);
        }
        QVERIFY(!v->m_deleteMark);
        QVERIFY(env.devices()->devices().contains(v));
        // All three channel rows are still there, so neither run wrote its deletions to the
        // database.
        QCOMPARE(scalarInt("SELECT COUNT(*) FROM TVirtualChannel"), 3);
    }

    // The page applies a builder run: removals, additions, merges and renames.
    void thePageAppliesTheResult()
    {
        DevicesTestEnv env;
        KVDevice *src = source(env, "Src", "10.8.0.1", 4);
        KVDevice *other = source(env, "Other", "10.8.0.2", 2);
        KVDevice *hall = registerVirtual(env, "Hall", src, 3);
        KVDevice *gone = registerVirtual(env, "Gone", src, 1);
        // The ID is saved now because the run removes this device, and its pointer must not be
        // read afterwards.
        const qint64 goneId = gone->ID;
        Widget_Wizard_ImportGroup page;
        QCOMPARE(page.deviceItems()->items().size(), 4);
        // The answers are used in the order of the prompts: Lobby for the Modify click, Yard for
        // the Add click. A third prompt would find the list empty.
        QStringList names{"Lobby", "Yard"};
        KVRegistryNotices::setNameHandler([&names](int, const QString &, QString *name) {
            *name = names.takeFirst();
            return true;
        });
        // Set up before the page is asked to open the builder, since the steps run while that
        // dialog is open.
        onNextDialog([&](Dialog_Base *frame) {
            auto *builder = contentOf<Widget_Device_Add_Virtual>(frame);
            QVERIFY(builder);
            KVVirtualDeviceTree *tree = builder->virtualTree();
            QTreeWidget *real = builder->realTree();
            // Hall: drop its second channel, take one of Other, rename it.
            tree->setCurrentItem(tree->topLevelItem(0)->child(1));
            builder->deleteButton()->click();
            // Selecting Hall again makes it the target of the import; the deletion before it was
            // made on one of its channels.
            tree->setCurrentItem(tree->topLevelItem(0));
            real->setCurrentItem(real->topLevelItem(1)->child(1));
            builder->importButton()->click();
            tree->setCurrentItem(tree->topLevelItem(0));
            builder->modifyButton()->click();
            // Gone: its last channel goes, and with it the device.
            tree->setCurrentItem(tree->topLevelItem(1)->child(0));
            builder->deleteButton()->click();
            // A new one with all of Other.
            builder->addButton()->click();
            // The device just added is the current one on the right, so both channels of Other go
            // into it.
            real->setCurrentItem(real->topLevelItem(1));
            builder->importButton()->click();
            builder->okButton()->click();
        });
        // Called by name through the meta-object. In the same thread this runs directly, so the
        // dialog has been closed and its result applied when the call returns.
        QMetaObject::invokeMethod(&page, "addVirtualDevice");
        KVRegistryNotices::setNameHandler(nullptr);

        QVERIFY(!env.devices()->deviceById(goneId));
        QCOMPARE(scalarInt(QString("SELECT COUNT(*) FROM TDevice WHERE ID = %1").arg(goneId)), 0);
        QCOMPARE(scalarInt(QString("SELECT COUNT(*) FROM TVirtualChannel "
                                   "WHERE VirtualDeviceID = %1")
                               .arg(goneId)),
                 0);
        QCOMPARE(hall->Name, QString("Lobby"));
        QCOMPARE(env.scalar(QString("SELECT Name FROM TDevice WHERE ID = %1").arg(hall->ID))
                     .toString(),
                 QString("Lobby"));
        QVERIFY(!hall->m_renameMark);
        // Channels 0 and 2 of Src, then channel 1 of Other, at positions 0, 1, 2.
        QSqlQuery q = ModelTestEnv::query(
            QString("SELECT RealDeviceID, ChannelNo, RowNo FROM TVirtualChannel "
                    "WHERE VirtualDeviceID = %1 ORDER BY RowNo")
                .arg(hall->ID));
        // Row numbers must close up after a removal: Src's channel 2 moves to row 1 and the
        // imported channel follows at row 2, with no gap where channel 1 was.
        QList<QList<qint64>> stored;
        while (q.next())
            stored.append({q.value(0).toLongLong(), q.value(1).toLongLong(),
                           q.value(2).toLongLong()});
        const QList<QList<qint64>> expected{
            {src->ID, 0, 0}, {src->ID, 2, 1}, {other->ID, 1, 2}};
        QCOMPARE(stored, expected);
        QCOMPARE(hall->virtualChannels().size(), 3);
        QCOMPARE(hall->virtualChannels().at(2)->RealDeviceID, other->ID);
        // The new device is registered with its two channels and has an item.
        KVDevice *yard = nullptr;
        // The new device got its ID only on registration, so it is looked up by its name.
        for (KVDevice *d : env.devices()->devices())
            if (d->Name == "Yard")
                yard = d;
        QVERIFY(yard);
        QVERIFY(yard->IsVirtualDevice);
        QCOMPARE(scalarInt(QString("SELECT COUNT(*) FROM TVirtualChannel "
                                   "WHERE VirtualDeviceID = %1")
                               .arg(yard->ID)),
                 2);
        QVERIFY(page.deviceItems()->itemById(yard->ID));
        QVERIFY(!page.deviceItems()->itemById(goneId));
    }

    // What the registry refuses of a builder run (a name another device took meanwhile) is
    // said, never dropped without a word.
    void aVirtualDeviceTheRegistryRefusesIsSaid()
    {
        DevicesTestEnv env;
        KVDevice *src = source(env, "Src", "10.8.0.1", 4);
        Widget_Wizard_ImportGroup page;
        auto *v = new KVDevice;
        v->IsVirtualDevice = true;
        v->Name = QStringLiteral("S rc");
        quint64 mask = 0;
        v->addVirtualChannel(src, 0, mask);
        QList<KVDevice *> run{v};
        // Handing the list straight to the page goes round the builder's own name check, so the
        // registry is the one to refuse: without its blank, "S rc" is the registered Src.
        page.deviceItems()->applyVirtualDevices(run);
        QCOMPARE(env.devices()->devices().size(), 1);
        // The refused device stays in the list and still belongs to the caller, which deletes it
        // below.
        QCOMPARE(run.size(), 1);
        QCOMPARE(env.lastToast(), getText(5552).arg(QStringLiteral("S rc"), getText(586)));
        qDeleteAll(run);
    }

    // With no device registered there is nothing to build from, so the page answers with a toast;
    // no dialog is prepared for here.
    void noSourceNoBuilder()
    {
        DevicesTestEnv env;
        Widget_Wizard_ImportGroup page;
        QMetaObject::invokeMethod(&page, "addVirtualDevice");
        QCOMPARE(env.lastToast(), getText(1213));
    }
};

DEVICES_TEST_MAIN(TestVirtualBuilder)
#include "tst_virtualbuilder.moc"
