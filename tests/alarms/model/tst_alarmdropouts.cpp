// Alarms of a device that drops its connection and comes back, for every kind the fleet
// raises: an alarm that ends while the device is away is ended (its end row) once the
// returned device has told its state; one still on at the return is not started a second
// time (no second row, no second linkage); one that starts while the device is away is
// started once, from what the device tells at its return.
#include "../AlarmFixture.h"

#include <QSignalSpy>

namespace {

const QString kDropShop = QStringLiteral("Shop");

struct DropRows
{
    int starts = 0;
    int ends = 0;
};

DropRows dropRowsOf(const Model_Alarms &alarms, int kind)
{
    DropRows rows;
    for (const Model_Alarm *a : alarms.alarms()) {
        if (a->m_type == kind)
            ++(a->m_state == 1 ? rows.starts : rows.ends);
    }
    return rows;
}

enum DropCase { EndsWhileAway, OnAtReturn, StartsWhileAway, StartsAndEndsWhileAway };

} // namespace

class tst_AlarmDropouts : public QObject
{
    Q_OBJECT

private slots:
    void alarmsAcrossADropOut_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("when");
        QTest::addColumn<int>("startRows");
        QTest::addColumn<int>("endRowsAtReturn");
        const struct
        {
            const char *name;
            int code;
            int kind;
        } kinds[] = {{"motion", 191, Model_Alarm::Motion},
                     {"alarm input", 192, Model_Alarm::AlarmInput},
                     {"video loss", 189, Model_Alarm::VideoLoss}};
        const struct
        {
            const char *name;
            int when;
            int starts;
            int ends;
        } cases[] = {{"ends while away", EndsWhileAway, 1, 1},
                     {"still on at return", OnAtReturn, 1, 0},
                     {"starts while away", StartsWhileAway, 1, 0},
                     {"starts and ends while away", StartsAndEndsWhileAway, 0, 0}};
        for (const auto &k : kinds) {
            for (const auto &c : cases) {
                QTest::addRow("%s %s", k.name, c.name)
                    << k.code << k.kind << c.when << c.starts << c.ends;
            }
        }
    }

    void alarmsAcrossADropOut()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(int, when);
        QFETCH(int, startRows);
        QFETCH(int, endRowsAtReturn);
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        KVDevice *device = f.list.first();
        const int channel = 1;
        // The linkage a start runs: a picture of the channel.
        f.strategyFor({f.channel(channel)}, kind,
                      [](KVAlarmConfig *c) { c->TriggerCapture = true; });
        QSignalSpy settled(&f.distributor, &DevMsgDistributor::openAlarmsSettled);
        f.fleet->clearJournal();

        const bool startsBefore = when == EndsWhileAway || when == OnAtReturn;
        if (startsBefore) {
            f.fleet->raiseAlarm(kDropShop, code, channel, true);
            QTRY_COMPARE(dropRowsOf(f.alarms, kind).starts, 1);
            QCOMPARE(f.calls("Capture"), 1);
        }
        f.fleet->deviceDown(kDropShop, 103);
        QTRY_VERIFY(device->status() != KVDevice::LoggedIn);
        if (when == EndsWhileAway)
            f.fleet->raiseAlarm(kDropShop, code, channel, false);
        if (when == StartsWhileAway || when == StartsAndEndsWhileAway)
            f.fleet->raiseAlarm(kDropShop, code, channel, true);
        if (when == StartsAndEndsWhileAway)
            f.fleet->raiseAlarm(kDropShop, code, channel, false);
        // Away, nothing is ended or started: the client cannot know yet.
        QCoreApplication::processEvents();
        QCOMPARE(dropRowsOf(f.alarms, kind).ends, 0);

        f.fleet->deviceUp(kDropShop);
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
        // The settling of this return, not of the first login.
        settled.clear();
        QVERIFY(settled.wait(kTestWaitMs));
        const DropRows rows = dropRowsOf(f.alarms, kind);
        QCOMPARE(rows.starts, startRows);
        QCOMPARE(rows.ends, endRowsAtReturn);
        // One picture per start row: an alarm still on ran its linkage once.
        QCOMPARE(f.calls("Capture"), startRows);
        const bool openNow = startRows == 1 && endRowsAtReturn == 0;
        QCOMPARE(f.distributor.openAlarmCount(device), openNow ? 1 : 0);
        // Every row of the kind is of the alarmed channel.
        for (const Model_Alarm *a : f.alarms.alarms())
            QCOMPARE(a->channel(), f.channel(channel));

        if (openNow) {
            // Its end, when it comes, closes it as any end does.
            f.fleet->raiseAlarm(kDropShop, code, channel, false);
            QTRY_COMPARE(dropRowsOf(f.alarms, kind).ends, 1);
            QCOMPARE(f.distributor.openAlarmCount(device), 0);
        }
    }

    // A device whose session ends for good (it ends the session, or the operator logs it
    // out) ends every alarm it holds open, at once.
    void sessionEndedForGoodEndsTheOpenAlarms_data()
    {
        QTest::addColumn<bool>("byDevice");
        QTest::newRow("device ends the session") << true;
        QTest::newRow("operator logs the device out") << false;
    }

    void sessionEndedForGoodEndsTheOpenAlarms()
    {
        QFETCH(bool, byDevice);
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        KVDevice *device = f.list.first();
        f.fleet->raiseAlarm(kDropShop, 191, 0, true);
        f.fleet->raiseAlarm(kDropShop, 192, 2, true);
        QTRY_COMPARE(f.alarms.alarms().size(), 2);
        QCOMPARE(f.distributor.openAlarmCount(device), 2);
        if (byDevice)
            f.fleet->deviceDown(kDropShop, KV_SESSION_ENDED);
        else
            device->logout(false);
        QTRY_COMPARE(dropRowsOf(f.alarms, Model_Alarm::Motion).ends, 1);
        QTRY_COMPARE(dropRowsOf(f.alarms, Model_Alarm::AlarmInput).ends, 1);
        QCOMPARE(f.distributor.openAlarmCount(device), 0);
    }
};

ALARM_TEST_MAIN(tst_AlarmDropouts)
#include "tst_alarmdropouts.moc"
