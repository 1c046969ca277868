// The alarms a device holds on, kept across its drop-outs (KVOpenAlarms), checked against the
// device's own truth over random histories: the device raises and ends alarms whether the
// client hears it or not, drops, returns (telling the alarms still on), repeats itself; after
// every settling the client holds open exactly what the device has on, and its rows never
// start an alarm twice nor end one that is not open.
#include "KVOpenAlarms.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>
#include <QtTest>

namespace {

KVAlarmRecord openAlarmRecord(int channelNo, int state)
{
    QByteArray bytes(20, '\0');
    qToLittleEndian<quint32>(quint32(channelNo), bytes.data());
    qToLittleEndian<quint32>(quint32(state), bytes.data() + 4);
    qToLittleEndian<quint32>(0xA1A2A3A4u, bytes.data() + 8);
    return KVAlarmRecord(bytes);
}

using AlarmKey = QPair<int, int>; // kind, channel number

} // namespace

class tst_OpenAlarms : public QObject
{
    Q_OBJECT

private slots:
    void endRecordKeepsTheStartsOtherWords()
    {
        KVOpenAlarms open;
        const auto *device = reinterpret_cast<const KVDevice *>(quintptr(0x10));
        QVERIFY(open.admit(device, 2, openAlarmRecord(3, 1)));
        QVERIFY(!open.admit(device, 2, openAlarmRecord(3, 1)));
        open.deviceReturned(device);
        const QList<KVOpenAlarms::Ended> ended = open.settle(device);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().kind, 2);
        QCOMPARE(ended.first().record.channelNo(), 3);
        QCOMPARE(ended.first().record.state(), 0);
        QCOMPARE(ended.first().record.word(2), 0xA1A2A3A4u);
        QCOMPARE(open.openCount(device), 0);
    }

    void randomHistoriesAgreeWithTheDevice_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }

    void randomHistoriesAgreeWithTheDevice()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        KVOpenAlarms open;
        const auto *device = reinterpret_cast<const KVDevice *>(quintptr(0x20));
        const auto *other = reinterpret_cast<const KVDevice *>(quintptr(0x30));
        open.admit(other, 0, openAlarmRecord(1, 1));
        QSet<AlarmKey> truth;       // what the device has on
        QSet<AlarmKey> rowsOpen;    // started by a row and not ended by one
        bool present = true;
        int starts = 0, ends = 0;
        auto row = [&](int kind, const KVAlarmRecord &r) {
            const AlarmKey key(kind, r.channelNo());
            if (r.state() == 1) {
                QVERIFY2(!rowsOpen.contains(key), "an alarm started twice");
                rowsOpen.insert(key);
                ++starts;
            } else {
                QVERIFY2(rowsOpen.contains(key), "an end of an alarm not open");
                rowsOpen.remove(key);
                ++ends;
            }
        };
        auto tell = [&](int kind, int channelNo, int state) {
            const KVAlarmRecord r = openAlarmRecord(channelNo, state);
            if (open.admit(device, kind, r))
                row(kind, r);
        };
        for (int step = 0; step < 400; ++step) {
            const int kind = int(random.bounded(3));
            const int channelNo = 1 + int(random.bounded(4));
            const AlarmKey key(kind, channelNo);
            switch (random.bounded(6)) {
            case 0:
            case 1: {
                // The alarm changes at the device; only a present device tells it.
                const bool on = !truth.contains(key);
                if (on)
                    truth.insert(key);
                else
                    truth.remove(key);
                if (present)
                    tell(kind, channelNo, on ? 1 : 0);
                break;
            }
            case 2:
                // A device repeating an alarm that is on.
                if (present && truth.contains(key))
                    tell(kind, channelNo, 1);
                break;
            case 3:
                present = false;
                break;
            case 4:
                if (!present) {
                    // Back: its subscription tells every alarm still on, then it settles.
                    present = true;
                    open.deviceReturned(device);
                    for (const AlarmKey &k : std::as_const(truth))
                        tell(k.first, k.second, 1);
                    for (const KVOpenAlarms::Ended &e : open.settle(device))
                        row(e.kind, e.record);
                    QCOMPARE(rowsOpen, truth);
                }
                break;
            default:
                if (present)
                    QCOMPARE(rowsOpen, truth);
                break;
            }
            if (QTest::currentTestFailed())
                return;
        }
        for (const KVOpenAlarms::Ended &e : open.closeAll(device))
            row(e.kind, e.record);
        QVERIFY(rowsOpen.isEmpty());
        QCOMPARE(open.openCount(device), 0);
        QCOMPARE(starts, ends);
        // Another device's alarms are its own.
        QCOMPARE(open.openCount(other), 1);
    }
};

QTEST_GUILESS_MAIN(tst_OpenAlarms)
#include "tst_openalarms.moc"
