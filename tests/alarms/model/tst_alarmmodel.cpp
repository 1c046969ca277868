// The alarm model: rows and log rows of the drained alarms, the 500 limits, filters and
// clearing.
#include "../AlarmFixture.h"

#include "KVAlarmLog.h"
#include "KVLogStruct.h"
#include "KVLogTables.h"
#include "SqlConnection.h"

#include <QPointer>

// Checks what the alarm model makes of each alarm: a table row, an entry in its alarm list, a log
// row and signals. One test raises alarms at the simulated fleet and waits for them; the others
// that need a model hand it alarms through the fixture and read the result at once. New alarms
// enter the table at row 0 but the list at its end, so first() is the oldest there and last() the
// newest. The log helpers call the writer's wmQuit before they read. The sequence counter is
// static and outlives a single model.
class tst_AlarmModel : public QObject
{
    Q_OBJECT

private:
    static QString cell(const AlarmFixture &f, int row, int column)
    {
        return f.alarms.tableModel()->index(row, column).data().toString();
    }
    // The count is read once, without polling, so it relies on pending rows being stored when
    // wmQuit returns. One test calls this again after raising more alarms, so the writer must also
    // take rows after a wmQuit.
    static int alarmLogRows(qint64 channelId, int type)
    {
        KVLogWriter::instance()->wmQuit();
        return RegistryTestEnv::scalar(QStringLiteral("SELECT COUNT(*) FROM TAlarmLog WHERE "
                                                      "GroupChannelID = %1 AND LogType = %2")
                                           .arg(channelId)
                                           .arg(type))
            .toInt();
    }
    // The type column of the log page's alarm rows, oldest first.
    static QStringList alarmLogTexts()
    {
        KVLogWriter::instance()->wmQuit();
        SqlConnection conn;
        KVLogFilter filter;
        filter.code = KVAlarmLog::AllTypes;
        LogRows read = selectAlarmLogs(conn, filter);
        QStringList out;
        // A failed read gives one odd text instead of an empty list, so the comparison shows it
        // apart from a log without rows.
        if (!read.ok())
            return {QStringLiteral("unread")};
        const QList<KVLogStruct *> rows = read.take();
        // The query hands the newest row first; prepending turns that into the order in which the
        // alarms were raised.
        for (const KVLogStruct *r : rows)
            out.prepend(r->m_strTypeText);
        // The rows taken from the result are plain pointers owned here. Their texts are already
        // copied into the list, so they can go.
        qDeleteAll(rows);
        return out;
    }

private slots:
    void fleetAlarmsReachTheTableAndTheLog()
    {
        AlarmFixture f;
        QVERIFY(f.loggedIn());
        KVGroupChannel *ch = f.channel(3);
        // Motion on channel index 3 arrives with channel word 4.
        f.fleet->raiseAlarm(QStringLiteral("Shop"), 191, 3, true);
        // Delivery from the fleet is asynchronous, hence the wait. Once the row is there its cells
        // can be read directly.
        QTRY_COMPARE(f.alarms.tableModel()->rowCount(), 1);
        QCOMPARE(cell(f, 0, 3), ch->Name);
        QCOMPARE(cell(f, 0, 1), QStringLiteral("G"));
        QCOMPARE(cell(f, 0, 2), f.groupDevice()->Name);
        QCOMPARE(cell(f, 0, 4), QStringLiteral("T330"));
        QCOMPARE(cell(f, 0, 5), QStringLiteral("T324"));
        // No strategy is set, so the picture and recording columns show their "no file" texts.
        QCOMPARE(cell(f, 0, 6), QStringLiteral("T333"));
        QCOMPARE(cell(f, 0, 7), QStringLiteral("T334"));
        auto *alarm = f.alarms.tableModel()->index(0, 0).data(Model_Alarm::AlarmRole).value<Model_Alarm *>();
        QVERIFY(alarm);
        QCOMPARE(alarm->channel(), ch);
        QCOMPARE(alarm->m_state, 1);
        QCOMPARE(alarmLogRows(ch->ID, 4), 1);
        // The log row carries the alarm's own time, as the table shows it.
        QCOMPARE(RegistryTestEnv::scalar("SELECT HappenTime FROM TAlarmLog").toString(),
                 cell(f, 0, 0));

        f.fleet->raiseAlarm(QStringLiteral("Shop"), 191, 3, false);
        QTRY_COMPARE(f.alarms.tableModel()->rowCount(), 2);
        QCOMPARE(cell(f, 0, 5), QStringLiteral("T325"));
        // An end is logged under the same type as its start, so type 4 now counts two rows; only
        // Content tells them apart.
        QCOMPARE(alarmLogRows(ch->ID, 4), 2);

        // Video loss logs too (code 3), and so does alarm input (code 2).
        f.fleet->raiseAlarm(QStringLiteral("Shop"), 189, 3, true);
        QTRY_COMPARE(f.alarms.tableModel()->rowCount(), 3);
        QCOMPARE(cell(f, 0, 4), QStringLiteral("T328"));
        // For video loss the kind and the start share one text, so columns 4 and 5 agree here,
        // unlike for motion.
        QCOMPARE(cell(f, 0, 5), QStringLiteral("T328"));
        QCOMPARE(alarmLogRows(ch->ID, 3), 1);
        f.fleet->raiseAlarm(QStringLiteral("Shop"), 192, 3, true);
        QTRY_COMPARE(f.alarms.tableModel()->rowCount(), 4);
        QCOMPARE(cell(f, 0, 4), QStringLiteral("T331"));
        QCOMPARE(alarmLogRows(ch->ID, 2), 1);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TAlarmLog").toInt(), 4);
        // The log page tells each start from its end, in the dock's words.
        QCOMPARE(alarmLogTexts(), QStringList({"T324", "T325", "T328", "T326"}));
        // A row written before the state was kept still reads as its kind.
        QVERIFY(RegistryTestEnv::exec("UPDATE TAlarmLog SET Content = LogType"));
        // With Content equal to LogType only the code byte is left, for example 4 for motion. The
        // state then reads as unknown, so the start and the end of the motion both fall back to
        // the same kind text.
        QCOMPARE(alarmLogTexts(), QStringList({"T1711", "T1711", "T1710", "T1709"}));
    }

    // Every code byte with every state reads back as written, and an alarm row's words are the
    // dock's for each kind's start and end.
    void everyAlarmRowKeepsItsState()
    {
        for (int code = 0; code < 256; ++code) {
            for (int state : {int(KVAlarmLog::StateUnknown), int(KVAlarmLog::Ended),
                              int(KVAlarmLog::Started)}) {
                // The code fills the low 8 bits, so the state must lie above them. Running up to
                // code 255 shows that neither part spills into the other.
                const uint32_t content = KVAlarmLog::contentOf(uint8_t(code), state);
                QCOMPARE(content & 0xFF, uint32_t(code));
                QCOMPARE(KVAlarmLog::stateOf(content), state);
            }
            // A bare code, as in rows that hold no state, must not pass for an end or a start.
            QCOMPARE(KVAlarmLog::stateOf(uint32_t(code)), int(KVAlarmLog::StateUnknown));
        }
        const struct { int code; const char *started; const char *ended; } words[] = {
            {KVAlarmLog::Motion, "T324", "T325"},
            {KVAlarmLog::AlarmInput, "T326", "T327"},
            {KVAlarmLog::VideoLoss, "T328", "T329"},
        };
        for (const auto &w : words) {
            QCOMPARE(alarmLogRowText(w.code, KVAlarmLog::contentOf(w.code, KVAlarmLog::Started)),
                     QString::fromLatin1(w.started));
            QCOMPARE(alarmLogRowText(w.code, KVAlarmLog::contentOf(w.code, KVAlarmLog::Ended)),
                     QString::fromLatin1(w.ended));
            QCOMPARE(alarmLogRowText(w.code, uint32_t(w.code)), alarmLogTypeText(w.code));
        }
    }

    void unknownChannelsAndKindsChangeNothing()
    {
        AlarmFixture f;
        // The counter is static and may already have moved in earlier tests, so it is compared
        // with its value here and not with a fixed number.
        const qint64 before = Model_Alarm::sequence();
        // Each of the four calls has one wrong part. Channel words count from 1, so 0 names no
        // channel, and 9 lies beyond this device's channels; then come a kind other than 0, 1 or
        // 2, and a missing device.
        f.alarms.addAlarm(f.groupDevice(), AlarmFixture::record(9, 1), 0);
        f.alarms.addAlarm(f.groupDevice(), AlarmFixture::record(0, 1), 0);
        f.alarms.addAlarm(f.groupDevice(), AlarmFixture::record(1, 1), 7);
        f.alarms.addAlarm(nullptr, AlarmFixture::record(1, 1), 0);
        QCOMPARE(f.alarms.tableModel()->rowCount(), 0);
        QCOMPARE(f.alarms.alarms().size(), 0);
        QCOMPARE(Model_Alarm::sequence(), before);
    }

    void channelsWithTheSameNamesKeepTheirOwnAlarms()
    {
        AlarmFixture f;
        f.channel(1)->Name = f.channel(0)->Name;
        // The pop-up trigger is there only to create a linkage entry. With no pop-up factory set
        // no window opens, yet the entry shows which channel the alarm was matched to.
        f.strategyFor({f.channel(1)}, 0, [](KVAlarmConfig *c) { c->TriggerPopup = true; });
        f.raise(1, 0);
        QCOMPARE(f.alarms.alarms().size(), 1);
        QCOMPARE(f.alarms.alarms().first()->channel(), f.channel(1));
        QVERIFY(f.alarms.linkageOf(f.channel(1)));
        QVERIFY(!f.alarms.linkageOf(f.channel(0)));
    }

    void fiveHundredLimitDestroysThePushedOutAlarm()
    {
        AlarmFixture f;
        // State 0 makes these alarms ends, which start no linkage, so the loop below only fills
        // the list.
        f.raise(0, 0, 0);
        // A QPointer turns null when its object is destroyed, so the test can tell removal from
        // the list apart from real deletion without touching a dangling pointer.
        QPointer<Model_Alarm> oldest = f.alarms.alarms().first();
        for (int i = 0; i < 499; ++i)
            f.raise(1, 0, 0);
        QCOMPARE(f.alarms.tableModel()->rowCount(), 500);
        // 1 + 499 alarms fill the limit exactly, and nothing may be dropped yet; the 501st pushes
        // out the first.
        QVERIFY(oldest);
        f.raise(2, 0, 0);
        QCOMPARE(f.alarms.tableModel()->rowCount(), 500);
        QCOMPARE(f.alarms.alarms().size(), 500);
        QVERIFY(!oldest);
        QCOMPARE(cell(f, 0, 3), f.channel(2)->Name);
        QCOMPARE(cell(f, 499, 3), f.channel(1)->Name);
    }

    // The dock's header sorts the table by a column's texts, rows and selections moving
    // together; the next alarm still goes on top.
    void sortingByAColumnMovesRowsAndSelections()
    {
        AlarmFixture f;
        f.raise(1, 0);
        f.raise(0, 0);
        f.raise(2, 0);
        KVAlarmTableModel *table = f.alarms.tableModel();
        // The newest is on top, so the rows now read channel 2, 0, 1 and row 1 is channel 0. A
        // persistent index follows its row only if the model updates it while sorting, which is
        // also what keeps a view's selection on the right alarm.
        const QPersistentModelIndex first(table->index(1, 3));
        QCOMPARE(first.data().toString(), f.channel(0)->Name);
        table->sort(3, Qt::AscendingOrder);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(cell(f, row, 3), f.channel(row)->Name);
        QCOMPARE(first.row(), 0);
        table->sort(3, Qt::DescendingOrder);
        QCOMPARE(cell(f, 0, 3), f.channel(2)->Name);
        QCOMPARE(first.row(), 2);
        QCOMPARE(first.data().toString(), f.channel(0)->Name);
        // The table is not sorted again on insertion: by name channel 1 belongs in the middle, but
        // the new row goes to 0 and moves the followed row from 2 to 3.
        f.raise(1, 0);
        QCOMPARE(table->alarmAt(0), f.alarms.alarms().last());
        QCOMPARE(first.row(), 3);
    }

    void hiddenKindsStayListedAndComeBack()
    {
        AlarmFixture f;
        // The filter acts on the table only. All three alarms stay in the list, from which the
        // rows can be rebuilt, newest first, when the kinds are shown again.
        f.alarms.setShownAlarmTypes({0});
        f.raise(0, 0);
        f.raise(1, 1);
        f.raise(2, 2);
        QCOMPARE(f.alarms.tableModel()->rowCount(), 1);
        QCOMPARE(f.alarms.alarms().size(), 3);
        f.alarms.setShownAlarmTypes({0, 1, 2});
        QCOMPARE(f.alarms.tableModel()->rowCount(), 3);
        QCOMPARE(cell(f, 0, 3), f.channel(2)->Name);
        QCOMPARE(cell(f, 2, 3), f.channel(0)->Name);
        // A kind hidden while the list is full: rows it held no longer keep pushed-out alarms.
        f.alarms.setShownAlarmTypes({1});
        QCOMPARE(f.alarms.tableModel()->rowCount(), 1);
    }

    void clearingKeepsTheHeaderAndRestartsTheSequence()
    {
        AlarmFixture f;
        QSignalSpy cleared(&f.alarms, &Model_Alarms::clearAllAlarmForEmap);
        f.raise(0, 0);
        f.raise(1, 0);
        f.alarms.clearAllAlarms();
        // The signal comes once per clearing, not once for each of the two alarms removed.
        QCOMPARE(cleared.count(), 1);
        QAbstractItemModel *table = f.alarms.tableModel();
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(table->columnCount(), 8);
        // Text numbers in column order, which is not numeric order: column 3, the channel name,
        // takes 1487.
        const int headers[] = {335, 336, 337, 1487, 338, 1630, 339, 340};
        for (int c = 0; c < 8; ++c)
            QCOMPARE(table->headerData(c, Qt::Horizontal).toString(),
                     NumberedLanguage::text(headers[c]));
        // Masked rather than compared, since the value may also carry a vertical alignment flag.
        QVERIFY(table->headerData(7, Qt::Horizontal, Qt::TextAlignmentRole).toInt()
                & Qt::AlignLeft);
        f.raise(0, 0);
        // Two alarms were numbered before the clearing, so a 1 here shows that the counter started
        // over.
        QCOMPARE(f.alarms.alarms().first()->m_sequence, 1);
    }

    void eachShownRowIsAnnounced()
    {
        AlarmFixture f;
        QSignalSpy rows(&f.alarms, &Model_Alarms::alarmRowInserted);
        QSignalSpy emap(&f.alarms, &Model_Alarms::sendAlarmInfoForEmap);
        f.alarms.setShownAlarmTypes({2});
        f.raise(0, 0);
        f.raise(0, 2);
        // Only the kind 2 alarm passes the filter and gets a row, while the E-map is told of both,
        // the hidden one included.
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.first().first().toInt(), 2);
        QCOMPARE(emap.count(), 2);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included after it; without
// that the build lacks its meta-object code.
ALARM_TEST_MAIN(tst_AlarmModel)
#include "tst_alarmmodel.moc"
