// The record search requests, bar colours and priorities, speed steps and labels, the File Type
// choices per edition and the reachability rule, without widgets.
#include "KVConfig.h"
#include "KVDevice.h"
#include "PlaybackCodes.h"

#include <QtTest>

using namespace PlaybackCodes;

// Each slot with a _data partner runs once per row of that table; the others run once. The
// expected numbers are written out here rather than computed, so a changed code or mask in
// PlaybackCodes shows up as a failing row.
class tst_PlaybackCodes : public QObject
{
    Q_OBJECT

private slots:
    void monthRequest_data();
    void monthRequest();
    void monthRequestHasNoWordForHighChannels();
    void dayRequest();
    void colours_data();
    void colours();
    void priorities();
    void labels();
    void pageSteps_data();
    void pageSteps();
    void windowStepsAndExtras();
    void fileTypeItems_data();
    void fileTypeItems();
    void reachability();
};

// A month search names its channel as one bit spread over four 32-bit words: word channel / 32,
// bit channel % 32. Channel 40 gives word 1 and bit 8, so 0x100 in word28. The first word is the
// request's channel field, the other three are channelMasks[0] to [2].
void tst_PlaybackCodes::monthRequest_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<quint32>("word4");
    QTest::addColumn<quint32>("word28");
    QTest::addColumn<quint32>("word32");
    QTest::addColumn<quint32>("word36");
    QTest::newRow("channel 0") << 0 << 0x1u << 0u << 0u << 0u;
    QTest::newRow("channel 5") << 5 << 0x20u << 0u << 0u << 0u;
    // The last channel of the first word uses its top bit, which is why the columns are unsigned;
    // channel 32 then starts again at bit 0 of the next word.
    QTest::newRow("channel 31") << 31 << 0x80000000u << 0u << 0u << 0u;
    QTest::newRow("channel 32") << 32 << 0u << 0x1u << 0u << 0u;
    QTest::newRow("channel 40") << 40 << 0u << 0x100u << 0u << 0u;
    QTest::newRow("channel 64") << 64 << 0u << 0u << 0x1u << 0u;
    QTest::newRow("channel 127") << 127 << 0u << 0u << 0u << 0x80000000u;
}

void tst_PlaybackCodes::monthRequest()
{
    QFETCH(int, channel);
    QFETCH(quint32, word4);
    QFETCH(quint32, word28);
    QFETCH(quint32, word32);
    QFETCH(quint32, word36);
    RecordQueryRequest r;
    QObject page;
    // A day in the middle of the month is passed on purpose: the range must come from the month
    // alone, so the 17th may not appear in either bound.
    QVERIFY(fillMonthRequest(&r, channel, QDate(2024, 2, 17), &page));
    QCOMPARE(r.searchType, 102u);
    QCOMPARE(r.channel, word4);
    QCOMPARE(r.channelMasks[0], word28);
    QCOMPARE(r.channelMasks[1], word32);
    QCOMPARE(r.channelMasks[2], word36);
    QCOMPARE(r.typeMask, -1);
    // From the first of the month to the last day of a leap February, 23:59:59.
    QCOMPARE(int(r.from.day), 1);
    QCOMPARE(int(r.from.hour) + r.from.minute + r.from.second, 0);
    QCOMPARE(int(r.to.year), 2024);
    QCOMPARE(int(r.to.month), 2);
    QCOMPARE(int(r.to.day), 29);
    QCOMPARE(int(r.to.hour), 23);
    QCOMPARE(int(r.to.minute), 59);
    QCOMPARE(int(r.to.second), 59);
    QCOMPARE(r.receiver, &page);
    QCOMPARE(r.user, static_cast<void *>(&page));
}

void tst_PlaybackCodes::monthRequestHasNoWordForHighChannels()
{
    RecordQueryRequest r;
    // Four words of 32 bits end at channel 127, so 128 is the first to be turned down. The fill
    // returns false and leaves the channel words at zero.
    QVERIFY(!fillMonthRequest(&r, 128, QDate(2024, 3, 1), nullptr));
    QVERIFY(!fillMonthRequest(&r, 200, QDate(2024, 3, 1), nullptr));
    QCOMPARE(r.channel, 0u);
    QCOMPARE(r.channelMasks[0] | r.channelMasks[1] | r.channelMasks[2], 0u);
}

void tst_PlaybackCodes::dayRequest()
{
    RecordQueryRequest r;
    QObject page;
    // Unlike the month search, a day search carries the channel as a plain number: 40 stays 40 and
    // the mask words stay zero. The record type is passed through as given.
    fillDayRequest(&r, 40, QDate(2023, 12, 31), 2, &page);
    QCOMPARE(r.searchType, 101u);
    QCOMPARE(r.channel, 40u);
    QCOMPARE(r.typeMask, 2);
    QCOMPARE(int(r.from.day), 31);
    QCOMPARE(int(r.to.day), 31);
    QCOMPARE(int(r.to.hour), 23);
    QCOMPARE(int(r.to.second), 59);
    QCOMPARE(r.channelMasks[0], 0u);
    // The span starts at the given time, 13:04:05, instead of midnight, and runs to the end of the
    // same day.
    const RecordTimeSpan span = spanToEndOfDay(QDate(2023, 12, 31), QTime(13, 4, 5));
    QCOMPARE(int(span.start.hour), 13);
    QCOMPARE(int(span.start.second), 5);
    QCOMPARE(int(span.end.minute), 59);
}

void tst_PlaybackCodes::colours_data()
{
    // Colours are 0xAARRGGBB with full alpha.
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("colour");
    QTest::newRow("all") << -1 << 0xff10aa10u;
    QTest::newRow("normal") << 1 << 0xff00ff00u;
    QTest::newRow("alarm") << 2 << 0xffff0000u;
    QTest::newRow("4") << 4 << 0xffffff00u;
    QTest::newRow("8") << 8 << 0xff0081c7u;
    QTest::newRow("16") << 16 << 0xff0066b2u;
    QTest::newRow("64") << 64 << 0xff0066b2u;
    QTest::newRow("112") << 112 << 0xff0066b2u;
    QTest::newRow("256") << 256 << 0xffb10000u;
    // A type outside the table gets the normal colour. 5 has the bits of both 1 and 4, yet must
    // not take the yellow of 4.
    QTest::newRow("unlisted") << 5 << 0xff00ff00u;
}

void tst_PlaybackCodes::colours()
{
    QFETCH(int, type);
    QFETCH(quint32, colour);
    QCOMPARE(quint32(barColour(type)), colour);
}

void tst_PlaybackCodes::priorities()
{
    // Listed from highest to lowest. Comparing neighbours with a strict "greater" proves the whole
    // order and rules out ties. The order isn't numeric: 256 ranks above 16, and 1 comes last.
    const QList<int> types = {2, 4, 8, 256, 16, 32, 64, 1};
    for (int i = 1; i < types.size(); ++i)
        QVERIFY(barPriority(types.at(i - 1)) > barPriority(types.at(i)));
    // An unlisted type ranks with normal recordings, just as it shares their colour.
    QCOMPARE(barPriority(7), barPriority(1));
}

void tst_PlaybackCodes::labels()
{
    // Indexed by state - 1: states 1 to 3 have no label, state 4 is at index 3 and reads "1/2".
    const QStringList expected = {"", "", "", "1/2", "1/4", "1/8", "1/16"};
    for (int s = 1; s <= 7; ++s)
        QCOMPARE(speedLabel(s), expected.at(s - 1));
    QCOMPARE(speedLabel(16), QStringLiteral("x 2"));
    QCOMPARE(speedLabel(17), QStringLiteral("x 4"));
    QCOMPARE(speedLabel(18), QStringLiteral("x 8"));
    QCOMPARE(speedLabel(19), QStringLiteral("x 16"));
    QCOMPARE(speedLabel(20), QStringLiteral("x 32"));
    QCOMPARE(speedLabel(48), QString());
}

// One row per play state: where a press of fast or slow leads, and whether that press counts as a
// fast step. Slow speeds are states 4 to 7, fast ones 16 to 20.
void tst_PlaybackCodes::pageSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("fast");
    QTest::addColumn<bool>("fastStep");
    QTest::addColumn<int>("slow");
    QTest::addColumn<bool>("slowStep");
    QTest::newRow("normal") << 1 << 16 << false << 4 << false;
    QTest::newRow("paused") << 3 << 16 << false << 4 << false;
    QTest::newRow("single") << 48 << 16 << false << 4 << false;
    // Normal speed is skipped in both directions: fast from 1/2 goes straight to x2 (16), and slow
    // from x2 goes straight to 1/2 (4).
    QTest::newRow("1/2") << 4 << 16 << false << 5 << false;
    QTest::newRow("1/4") << 5 << 4 << false << 6 << false;
    QTest::newRow("1/8") << 6 << 5 << false << 7 << false;
    // The slowest speed stays where it is when slowed again.
    QTest::newRow("1/16") << 7 << 6 << false << 7 << false;
    // The flag is set only when a step leads from one fast speed to another: 16 to 17 sets it,
    // while 16 to 4 does not.
    QTest::newRow("x2") << 16 << 17 << true << 4 << false;
    QTest::newRow("x4") << 17 << 18 << true << 16 << true;
    QTest::newRow("x8") << 18 << 19 << true << 17 << true;
    // Stepping up ends at x16, so x32 has a label but is not reached from here.
    QTest::newRow("x16") << 19 << 19 << false << 18 << true;
    // Stopped and x32 ignore both buttons.
    QTest::newRow("stopped") << 2 << 2 << false << 2 << false;
    QTest::newRow("x32") << 20 << 20 << false << 20 << false;
}

void tst_PlaybackCodes::pageSteps()
{
    QFETCH(int, from);
    QFETCH(int, fast);
    QFETCH(bool, fastStep);
    QFETCH(int, slow);
    QFETCH(bool, slowStep);
    QCOMPARE(pageFast(from).state, fast);
    QCOMPARE(pageFast(from).fastStep, fastStep);
    QCOMPARE(pageSlow(from).state, slow);
    QCOMPARE(pageSlow(from).fastStep, slowStep);
    // A window steps through the same states.
    QCOMPARE(windowFast(from), fast);
    QCOMPARE(windowSlow(from), slow);
}

void tst_PlaybackCodes::windowStepsAndExtras()
{
    // Page: option 2 sends 2000 in every state 16-18; option 1 only after a fast step.
    for (int s : {16, 17, 18}) {
        QCOMPARE(pageModeExtra(s, 2, false), 2000);
        QCOMPARE(pageModeExtra(s, 1, true), 1000);
        QCOMPARE(pageModeExtra(s, 1, false), 0);
        QCOMPARE(pageModeExtra(s, 0, true), 0);
    }
    // The extra value ends at state 18: x16 gets 0 even with option 2 and a fast step.
    QCOMPARE(pageModeExtra(19, 2, true), 0);
    QCOMPARE(pageModeExtra(4, 2, false), 0);
    // Window: fast control in 16-18 with an option set; x16 leaves it.
    QVERIFY(windowFastControl(16, 1));
    QVERIFY(windowFastControl(18, 2));
    QVERIFY(!windowFastControl(19, 1));
    QVERIFY(!windowFastControl(16, 0));
    // A window needs no fast step for option 1, where the page returns 0 without one.
    QCOMPARE(windowModeExtra(16, 1), 1000);
    QCOMPARE(windowModeExtra(17, 2), 2000);
    QCOMPARE(windowModeExtra(19, 1), 0);
    QCOMPARE(windowModeExtra(1, 2), 0);
    // An option other than 1 or 2 adds nothing.
    QCOMPARE(windowModeExtra(16, 3), 0);
}

void tst_PlaybackCodes::fileTypeItems_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<bool>("fellspar");
    QTest::addColumn<QList<int>>("masks");
    QTest::addColumn<int>("selected");
    // Every list starts on its "All" item (mask -1).
    QTest::newRow("any other") << -1 << false << QList<int>{1, 2, -1} << 2;
    QTest::newRow("stellwick") << int(KVConfig::Stellwick) << false
                               << QList<int>{1, 2, 4, 8, -1} << 4;
    QTest::newRow("brenlow") << int(KVConfig::Brenlow) << false << QList<int>{1, 8, 4, 2, -1}
                             << 4;
    QTest::newRow("generic") << int(KVConfig::Generic) << false << QList<int>{1, 8, 4, 2, -1}
                             << 4;
    QTest::newRow("mordane") << int(KVConfig::Mordane) << false
                             << QList<int>{-1, 1, 2, 4, 256} << 0;
    // This edition comes from its own column, so the edition column stays -1 and no second flag is
    // set beside it.
    QTest::newRow("fellspar") << -1 << true << QList<int>{1, 2, -1, 16, 32, 64, 112} << 2;
}

void tst_PlaybackCodes::fileTypeItems()
{
    QFETCH(int, edition);
    QFETCH(bool, fellspar);
    QFETCH(QList<int>, masks);
    QFETCH(int, selected);
    // The configuration is one shared instance, so the flags are cleared before the row sets its
    // own and again at the end, to keep editions from leaking into later rows.
    KVConfig *config = KVConfig::instance();
    for (unsigned char &flag : config->m_editionFlags)
        flag = 0;
    // -1 stands for no edition and must not be used as an array index.
    if (edition >= 0)
        config->m_editionFlags[edition] = 1;
    if (fellspar)
        config->m_editionFlags[KVConfig::Fellspar] = 1;
    // Starts at -1, which no row expects, so an index that was not written fails the comparison.
    int first = -1;
    const QList<FileTypeItem> items = PlaybackCodes::fileTypeItems(config, &first);
    QList<int> got;
    for (const FileTypeItem &i : items)
        got << i.mask;
    QCOMPARE(got, masks);
    QCOMPARE(first, selected);
    if (edition == KVConfig::Mordane)
        QCOMPARE(items.last().literal, QStringLiteral("Sensor"));
    for (unsigned char &flag : config->m_editionFlags)
        flag = 0;
}

void tst_PlaybackCodes::reachability()
{
    QVERIFY(!isReachable(nullptr));
    // A device that was just created counts as unreachable, and so does one still connecting; of
    // the states tried here only LoggedIn passes.
    KVDevice device;
    QVERIFY(!isReachable(&device));
    device.setStatus(KVDevice::LoggedIn);
    QVERIFY(isReachable(&device));
    device.setStatus(KVDevice::Connecting);
    QVERIFY(!isReachable(&device));
}

QTEST_MAIN(tst_PlaybackCodes)
#include "tst_playbackcodes.moc"
