/*
 * Runs the LAN search dialog against a simulated network and checks what it lists, refuses and
 * hands on. Each test prepares its environment, then opens the dialog, whose first search starts
 * without a click. Results reach the dialog as KVSdkEvent objects, one with no data marking the
 * end, and come out in its own found list and in the online devices model the table shows. Refresh
 * becoming enabled again is the sign that a search is over, so the tests wait for it before they
 * count rows.
 */
#include "DevicesTestEnv.h"

#include "DeviceListJudge.h"
#include "DeviceRegistration.h"
#include "KVAdapterRecords.h"
#include "KVLogWriter.h"
#include "KVOnlineDevicesModel.h"
#include "KVSdkEvent.h"
#include "KvTableView.h"
#include "LanguageTable.h"
#include "Widget_Device_Add.h"
#include "Widget_Device_Online.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <cstring>
#include <functional>

namespace {
LanSearchResult record(const char *ip, int channels, const char *type)
{
    LanSearchResult r;
    // strncpy adds no terminator when the source fills the space it is given. With every byte
    // zeroed first and at most size - 1 copied, each text field still ends in a zero.
    std::memset(&r, 0, sizeof(r));
    std::strncpy(r.ip, ip, sizeof(r.ip) - 1);
    std::strncpy(r.typeName, type, sizeof(r.typeName) - 1);
    std::strncpy(r.mac, "00:1A:7E:00:09:09", sizeof(r.mac) - 1);
    r.mediaPort = 7070;
    r.channelCount = channels;
    return r;
}

// A: a simulated recorder; B: a result without channels; C: a "TQ-DVR".
void addFixture(DevicesTestEnv &env)
{
    // In the default edition only A is listed: B falls out for its zero channels, C for its type.
    // The tests count on that single row.
    env.addSim(KVSimDevice::Dvr4, "A", "192.168.77.31");
    env.fleet->addLanRecord(record("192.168.77.32", 0, "DVR"));
    env.fleet->addLanRecord(record("192.168.77.33", 8, "TQ-DVR"));
}

KVOnlineDevicesModel *found()
{
    return Model_ServiceLocator::getOnlineDevicesModel();
}
} // namespace

// Runs a check just before the end of a search reaches the dialog: the state while rows stream
// in, however late the test's own polling comes.
class BeforeSearchEnd : public QObject
{
public:
    // The check usually captures a test's locals by reference, so those must outlive the filter.
    explicit BeforeSearchEnd(std::function<void()> check) : m_check(std::move(check)) {}
    int seen = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The cast gives null for events of other classes, which pass untouched. A LanSearch event
        // that carries data is a found record, so only the one without data counts as the end.
        auto *sdk = dynamic_cast<KVSdkEvent *>(event);
        if (sdk && int(event->type()) == KVSdkEvent::LanSearch && !sdk->data) {
            // Lets a test prove that the check ran; a check that was never called would also
            // report no problems.
            ++seen;
            m_check();
        }
        // False lets the event go on to the dialog, which would otherwise never learn that its
        // search ended.
        return false;
    }

private:
    std::function<void()> m_check;
};

// A slot ending in _data supplies the rows for the test of the same name. Where environment and
// dialog are both locals, the environment comes first, so that it is destroyed last.
class TestLanSearch : public QObject
{
    Q_OBJECT

private slots:
    void firstSearchShowsItsRowsAtTheEnd()
    {
        DevicesTestEnv env;
        addFixture(env);
        env.fleet->setSearchInterval(60);
        Widget_Device_Online online(-1);
        QVERIFY(!online.refreshButton()->isEnabled());
        QVERIFY(!online.selectButton()->isEnabled());
        // While the search runs its rows are gathered, not shown, and Refresh waits.
        QStringList whileSearching;
        // Captured by reference below: setting it to false later switches the same check from the
        // first search's rules to those of a refresh.
        bool first = true;
        BeforeSearchEnd beforeEnd([&] {
            if (first && online.foundDevices().size() != 1)
                whileSearching << QStringLiteral("found %1").arg(online.foundDevices().size());
            // The table has no model at all until the first search is over.
            if (first && online.table()->model())
                whileSearching << QStringLiteral("rows shown");
            // A later search streams its rows into the table.
            if (!first && found()->rowCount() != 1)
                whileSearching << QStringLiteral("rows %1").arg(found()->rowCount());
            if (online.refreshButton()->isEnabled())
                whileSearching << QStringLiteral("Refresh enabled");
        });
        // Qt calls an event filter before the object's own handler, so the check sees the dialog
        // as it was before it handled the end.
        online.installEventFilter(&beforeEnd);
        QTRY_VERIFY(online.refreshButton()->isEnabled());
        QCOMPARE(beforeEnd.seen, 1);
        QCOMPARE(whileSearching, QStringList());
        QVERIFY(online.selectButton()->isEnabled());
        QCOMPARE(online.table()->model(), found());
        QCOMPARE(found()->rowCount(), 1);
        QCOMPARE(found()->index(0, 2).data().toString(), QString("192.168.77.31"));
        QCOMPARE(found()->index(0, 1).data().toString(), QString("No"));
        QCOMPARE(found()->headerData(1, Qt::Horizontal).toString(), getText(526));
        QCOMPARE(env.calls("StopSearch"), 1);

        // A registered address and port reads "Yes".
        QVERIFY(env.registerDevice("A", "192.168.77.31"));
        // No new search runs in between: the cell is worked out from the registered devices when
        // it is read.
        QCOMPARE(found()->index(0, 1).data().toString(), QString("Yes"));

        // Details of a clicked row.
        const QModelIndex row = found()->index(0, 0);
        // Emitted by hand because the dialog is never shown and there is no row to click with a
        // mouse.
        emit online.table()->clicked(row);
        QCOMPARE(online.ipField()->text(), QString("192.168.77.31"));
        QCOMPARE(online.deviceNameField()->text(), QString("DVR"));
        QCOMPARE(online.channelField()->text(), QString("4"));

        // Refresh clears at once and streams the rows in.
        first = false;
        online.refreshButton()->click();
        // No events are processed between the click and this line, so zero rows means the click
        // itself emptied the model.
        QCOMPARE(found()->rowCount(), 0);
        QVERIFY(!online.refreshButton()->isEnabled());
        QTRY_VERIFY(online.refreshButton()->isEnabled());
        QCOMPARE(beforeEnd.seen, 2);
        QCOMPARE(whileSearching, QStringList());
        QCOMPARE(found()->rowCount(), 1);
    }

    void tqDevicesAreListedOnlyInZelmora()
    {
        DevicesTestEnv env;
        DevicesTestEnv::setEdition("ZELMORA");
        addFixture(env);
        Widget_Device_Online online(-1);
        QTRY_VERIFY(online.refreshButton()->isEnabled());
        QCOMPARE(found()->rowCount(), 2);
        // Both lists keep the same order: index 0 is A with factory type 0, index 1 is C with type
        // 1. B stays out in this edition too.
        QCOMPARE(found()->devices().at(0)->FactoryType, 0);
        QCOMPARE(found()->devices().at(1)->FactoryType, 1);
        QCOMPARE(online.foundDevices().at(1)->typeName, QString("TQ-DVR"));
    }

    void shortRecordsAreDropped()
    {
        DevicesTestEnv env;
        Widget_Device_Online online(-1);
        QTRY_VERIFY(online.refreshButton()->isEnabled());
        const LanSearchResult r = record("192.168.77.40", 4, "DVR");
        const QByteArray whole(reinterpret_cast<const char *>(&r), sizeof(r));
        // 200 must stay below sizeof(LanSearchResult), since left() returns the whole array when
        // asked for more than it holds.
        KVSdkEvent cut(KVSdkEvent::LanSearch, 0, &online, whole.left(200));
        // sendEvent delivers before it returns and takes no ownership, so the event can live on
        // the stack and the result can be checked at once.
        QCoreApplication::sendEvent(&online, &cut);
        QCOMPARE(online.foundDevices().size(), 0);
        KVSdkEvent full(KVSdkEvent::LanSearch, 0, &online, whole);
        QCoreApplication::sendEvent(&online, &full);
        QCOMPARE(online.foundDevices().size(), 1);
        QCOMPARE(found()->rowCount(), 1);
    }

    void channelCountsBeyondTheLimitAreRefused_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("listed");
        QTest::newRow("256, the limit") << 256 << true;
        QTest::newRow("257") << 257 << false;
        QTest::newRow("100,000") << 100000 << false;
        QTest::newRow("negative") << -4 << false;
    }

    // Refused before a record or a row is made for it, with a toast and a system log row.
    void channelCountsBeyondTheLimitAreRefused()
    {
        QFETCH(int, channels);
        QFETCH(bool, listed);
        DevicesTestEnv env;
        // The log row names the logged-in user, whose row its key needs.
        ModelTestEnv::query("INSERT INTO TUser (ID, Name, Type) VALUES (1, 'admin', 0)");
        env.fleet->addLanRecord(record("192.168.77.50", channels, "DVR"));
        Widget_Device_Online online(-1);
        QTRY_VERIFY(online.refreshButton()->isEnabled());
        QCOMPARE(online.foundDevices().size(), listed ? 1 : 0);
        QCOMPARE(found()->rowCount(), listed ? 1 : 0);
        const QString refusal = getText(4301).arg("192.168.77.50").arg(channels).arg(256);
        QCOMPARE(env.toasts.contains(refusal), !listed);
        // The writer is told to quit before the table is read, as the count below relies on the
        // row being stored by then.
        KVLogWriter::instance()->wmQuit();
        // The row names the device, which the log shows in its device column.
        QSqlQuery rows = ModelTestEnv::query(
            "SELECT COUNT(*) FROM TSystemLog WHERE LogType = 9 AND Comment = ?",
            {QStringLiteral("192.168.77.50")});
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), listed ? 0 : 1);
    }

    void selectionIsHandedToTheOpener()
    {
        DevicesTestEnv env;
        env.addSim(KVSimDevice::Dvr4, "A", "192.168.77.31");
        env.addSim(KVSimDevice::Dvr4, "B", "192.168.77.32");
        // Made on the heap so that the test can delete it and count the StopSearch calls around
        // its destruction.
        auto *online = new Widget_Device_Online(-1);
        QTRY_VERIFY(online->selectButton()->isEnabled());
        QSignalSpy done(online, &Widget_DialogBase::doneRequest);
        online->selectButton()->click();
        QCOMPARE(env.toasts, QStringList{getText(1007)});

        QVERIFY(env.registerDevice("A", "192.168.77.31"));
        QItemSelectionModel *selection = online->table()->selectionModel();
        selection->select(found()->index(0, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Only a registered device is selected, so the dialog shows a toast and stays open.
        online->selectButton()->click();
        QCOMPARE(env.lastToast(), getText(1006));
        QVERIFY(done.isEmpty());

        // Select without Clear adds row 1 to row 0. One unregistered device is enough for
        // acceptance, and both selected rows are handed over.
        selection->select(found()->index(1, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        online->selectButton()->click();
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().at(0).value<ResultType>(), ResultAccepted);
        QCOMPARE(online->m_selectedDevices.size(), 2);
        QCOMPARE(online->m_loginType, 1);

        const int stops = env.calls("StopSearch");
        online->stopSearch();
        delete online;
        QCOMPARE(env.calls("StopSearch"), stops + 2);
    }

    // Found devices added together go through the add-device rules as each typed one does:
    // a P2P ID a device reports with a control character, or longer than an ID may be, is
    // refused with its reason and the rest are registered.
    void aBatchOfFoundDevicesFollowsTheAddRules()
    {
        DevicesTestEnv env;
        DevicesTestEnv::setEdition("Stellwick");
        // The literal is split after \x01 because a hex escape takes in every hex digit that
        // follows, here the 4 and 2. The third ID has 65 characters, one over the limit of 64.
        const QList<QPair<const char *, QByteArray>> lan = {
            {"192.168.77.41", "KVV0000041"},
            {"192.168.77.42", "KVV00\x01" "42"},
            {"192.168.77.43", QByteArray(65, 'k')},
            {"192.168.77.44", "KVV0000044"}};
        for (const auto &[ip, id] : lan) {
            LanSearchResult r = record(ip, 4, "DVR");
            // Copies no terminator; the zeros left by record() end the ID. The field must have
            // room for 65 bytes.
            std::memcpy(r.p2pId, id.constData(), size_t(id.size()));
            env.fleet->addLanRecord(r);
        }
        // Set up before addFound(), which opens the dialog. The inner handler is likewise in place
        // before the click that brings up the login dialog.
        onNextDialog([&](Dialog_Base *frame) {
            auto *online = contentOf<Widget_Device_Online>(frame);
            QVERIFY(online);
            // All four are listed, bad IDs included: the refusal comes only when they are added.
            QTRY_COMPARE(found()->rowCount(), 4);
            QTRY_VERIFY(online->selectButton()->isEnabled());
            QItemSelectionModel *selection = online->table()->selectionModel();
            for (int row = 0; row < 4; ++row)
                selection->select(found()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
            onNextDialog([](Dialog_Base *addFrame) {
                auto *add = contentOf<Widget_Device_Add>(addFrame);
                QVERIFY(add);
                add->userEdit()->setText("admin");
                add->passwordEdit()->setText("admin123");
                add->addButton()->click();
            });
            online->selectButton()->click();
        });
        DeviceRegistration::addFound(944, 937);
        QStringList registered;
        for (const KVDevice *d : env.devices()->devices())
            registered << d->Address;
        QCOMPARE(registered, QStringList({"KVV0000041", "KVV0000044"}));
        // Refused devices are numbered by their place in the batch, counted from 1, so the second
        // and third of four appear as 2 and 3. Port 7070 comes from record().
        QCOMPARE(env.lastToast(),
                 DeviceListJudge::report(
                     {{2, "192.168.77.42:7070", getText(5545)},
                      {3, "192.168.77.43:7070", getText(5548).arg(64)}},
                     4));
    }
};

DEVICES_TEST_MAIN(TestLanSearch)
#include "tst_lansearch.moc"
