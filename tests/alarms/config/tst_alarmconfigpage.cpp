// The linkage configuration page: strategy names, the save checks, saving and deleting.
#include "NumberText.h"
#include "FieldHint.h"
#include "../AlarmFixture.h"

#include "AlarmConfigRules.h"
#include "KvFileComboBox.h"
#include "LanguageTable.h"
#include "Widget_AlarmConfig.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

using namespace AlarmConfigRules;

// Drives the strategy page through its own buttons, boxes and list, and compares the objects in
// memory, the database rows and the tips or toasts with what each step should leave. The two rule
// tests call checkSave and nextStrategyNumber directly and need no page. The page tests build an
// AlarmFixture first and the page after it, because the page takes its strategies and the group
// model from what already exists. SQLite triggers make chosen writes fail, so a refused Save or
// delete can be set against the one that succeeds once the trigger is dropped.
class tst_AlarmConfigPage : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the order of the checks as well as their limits: input popup, motion popup,
    // motion record, picture count, input record. The first field that fails is the one reported,
    // so a row may leave later fields empty without changing its answer.
    void saveChecks_data()
    {
        // The texts are in the order in which saveChecks reads them back by index, so a new time
        // must be added in both places.
        QTest::addColumn<QStringList>("times"); // input popup, motion popup, motion record,
                                                 // picture count, input record
        QTest::addColumn<int>("checkedMask");    // bit n: box of time n checked
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("tip");
        const QStringList ok{"1", "1", "1", "0", "1"};
        QTest::newRow("all good") << ok << 0x1f << int(NoField) << 0;
        QTest::newRow("motion record 0 checked")
            << QStringList{"1", "1", "0", "0", "1"} << 0x1f << int(MotionRecordTime)
            << MinutesText;
        QTest::newRow("motion record 11 checked")
            << QStringList{"1", "1", "11", "0", "1"} << 0x1f << int(MotionRecordTime)
            << MinutesText;
        // 0x1b is 11011 in binary: bit 2, the motion record box, is clear, so the 11 is not held
        // to the range.
        QTest::newRow("motion record 11 unchecked")
            << QStringList{"1", "1", "11", "0", "1"} << 0x1b << int(NoField) << 0;
        // An empty text is refused even with its box unchecked; only the range depends on the box.
        QTest::newRow("motion record empty unchecked")
            << QStringList{"1", "1", "", "0", "1"} << 0 << int(MotionRecordTime)
            << MinutesText;
        // With all five texts empty each field would fail, so the answer shows which one is looked
        // at first.
        QTest::newRow("input popup first")
            << QStringList{"", "", "", "", ""} << 0 << int(InputPopupTime)
            << MinutesText;
        QTest::newRow("input popup range")
            << QStringList{"0", "", "", "", ""} << 0x01 << int(InputPopupTime)
            << MinutesText;
        // The mask is 0, so the x is refused for not being a number at all, whatever its box says.
        QTest::newRow("motion popup")
            << QStringList{"3", "x", "", "", ""} << 0 << int(MotionPopupTime)
            << MinutesText;
        // Picture count and input record are both empty here, and the picture count is named, with
        // a tip other than MinutesText.
        QTest::newRow("picture count")
            << QStringList{"1", "1", "1", "", ""} << 0 << int(PictureCount) << 859;
        // The forms every number input refuses: a sign, more digits than the range has.
        QTest::newRow("motion record +5")
            << QStringList{"1", "1", "+5", "0", "1"} << 0x1f << int(MotionRecordTime)
            << MinutesText;
        // The value 5 would be in range; the length of the text is what refuses it. The row with
        // 05 below marks the other side of that limit.
        QTest::newRow("motion record 0005")
            << QStringList{"1", "1", "0005", "0", "1"} << 0x1f << int(MotionRecordTime)
            << MinutesText;
        QTest::newRow("input popup +5")
            << QStringList{"+5", "1", "1", "0", "1"} << 0x01 << int(InputPopupTime)
            << MinutesText;
        QTest::newRow("motion popup 05 taken")
            << QStringList{"1", "05", "1", "0", "1"} << 0x1f << int(NoField) << 0;
        // U+0665 is the Arabic-Indic digit five, which Unicode classes as a decimal digit, so a
        // check for digits in general would let it through.
        QTest::newRow("motion popup arabic digits")
            << QStringList{"1", "\u0665", "1", "0", "1"} << 0x1f << int(MotionPopupTime)
            << MinutesText;
        // Only bit 4 is set, and the 12 is out of range. The four fields before it must pass for
        // the check to get this far.
        QTest::newRow("input record range")
            << QStringList{"1", "1", "1", "2", "12"} << 0x10 << int(InputRecordTime)
            << MinutesText;
    }

    // Unpacks one row into a SaveInput and compares both halves of the refusal, the field and its
    // text. A row that passes expects NoField and text 0.
    void saveChecks()
    {
        QFETCH(QStringList, times);
        QFETCH(int, checkedMask);
        QFETCH(int, field);
        QFETCH(int, tip);
        SaveInput in;
        in.inputPopupTime = times.at(0);
        in.inputPopupOn = checkedMask & 1;
        in.motionPopupTime = times.at(1);
        in.motionPopupOn = checkedMask & 2;
        in.motionRecordTime = times.at(2);
        in.motionRecordOn = checkedMask & 4;
        // The picture count has no box, so bit 3 of the mask is read nowhere and setting it in
        // 0x1f has no effect.
        in.pictureCount = times.at(3);
        in.inputRecordTime = times.at(4);
        in.inputRecordOn = checkedMask & 16;
        const Refusal r = checkSave(in);
        QCOMPARE(int(r.field), field);
        QCOMPARE(r.textId, tip);
    }

    // The result is the highest number in use plus one, so the gap at 3 and 4 is not filled and
    // the answer is 6. The 9 equals the length of "Strategy " with its space, after which the
    // number starts.
    void newNumbersPastTheHighest()
    {
        QCOMPARE(nextStrategyNumber({"Strategy 1", "Strategy 2", "Strategy 5"}, 9), 6);
        QCOMPARE(nextStrategyNumber({"Strategy 0"}, 9), 1);
        QCOMPARE(nextStrategyNumber({}, 9), 1);
        // A name that does not end in a number is passed over: x adds nothing, and 3 gives 4.
        QCOMPARE(nextStrategyNumber({"Strategy x", "Strategy 3"}, 9), 4);
    }

    void pageCreatesNamesAndShowsStrategies()
    {
        AlarmFixture f({{KVSimDevice::Dvr4, "Shop", 7411}}, false);
        KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
        // Added before the page is built, so the page opens on these three instead of making a
        // first strategy of its own.
        for (int n : {1, 2, 5})
            manager->addStrategy(QStringLiteral("Strategy %1").arg(n));
        Widget_AlarmConfig page;
        QCOMPARE(page.strategyList()->count(), 3);
        // The shown strategy has three configurations, one for each panel of the page.
        QCOMPARE(page.shownConfigs().size(), 3);
        QCOMPARE(f.groups.currentAlarmConfig(), manager->strategies().at(0)->ID);
        QCOMPARE(page.motionPanel().recordTime->text(), QStringLiteral("1"));
        // The minutes are open for input only while the panel's record box is checked, and here it
        // starts unchecked.
        QVERIFY(!page.motionPanel().recordTime->isEnabled());
        page.newButton()->click();
        QCOMPARE(page.strategyList()->count(), 4);
        // The numbers 1, 2 and 5 give 6. The new strategy is also selected at once and becomes the
        // group model's current one, so later ticks go to it.
        QCOMPARE(page.strategyList()->item(3)->text(), QStringLiteral("Strategy 6"));
        QCOMPARE(page.strategyList()->currentRow(), 3);
        QCOMPARE(f.groups.currentAlarmConfig(), manager->strategies().at(3)->ID);
    }

    // With no strategy stored the page makes one itself, numbered 0, and New then counts on from
    // it to 1.
    void emptyDatabaseStartsAtStrategyZero()
    {
        AlarmFixture f({{KVSimDevice::Dvr4, "Shop", 7412}}, false);
        Widget_AlarmConfig page;
        QCOMPARE(page.strategyList()->item(0)->text(), QStringLiteral("Strategy 0"));
        page.newButton()->click();
        QCOMPARE(page.strategyList()->item(1)->text(), QStringLiteral("Strategy 1"));
    }

    void saveWritesPanelsAssignmentsAndSoundFlags()
    {
        AlarmFixture f({{KVSimDevice::Dvr4, "Shop", 7413}}, false);
        Widget_AlarmConfig page;
        const Widget_AlarmConfig::Panel &motion = page.motionPanel();
        KVGroupChannel *ch = f.channel(2);
        // Set in memory only; the row in TChannelAlarmStrategy checked below has to come from the
        // page's Save.
        ch->m_alarmConfigID = page.shownConfigs().first()->StrategyID;
        motion.record->setChecked(true);
        QVERIFY(motion.recordTime->isEnabled());
        motion.recordTime->setText(QStringLiteral("11"));
        page.saveButton()->click();
        QCOMPARE(page.lastTipId(), MinutesText);
        // 844 is the toast of a Save that went through, so it must be missing after a refusal.
        QVERIFY(!f.env.toasts.contains(getText(844)));
        motion.recordTime->setText(QStringLiteral("4"));
        motion.sound->setChecked(true);
        page.videoLossPanel().sound->setChecked(true);
        page.saveButton()->click();
        QCOMPARE(page.lastTipId(), 0);
        QCOMPARE(f.env.toasts.last(), getText(844));
        // The row is found only if record and sound were stored along with the minutes, so a
        // result of 4 proves all three columns at once.
        QCOMPARE(RegistryTestEnv::scalar("SELECT TriggerRecordTime FROM TAlarmConfig WHERE "
                                         "AlarmType = 0 AND TriggerRecord = 1 AND "
                                         "TriggerSound = 1").toInt(),
                 4);
        QCOMPARE(RegistryTestEnv::scalar("SELECT ChannelID FROM TChannelAlarmStrategy")
                     .toLongLong(),
                 ch->ID);
        // The word the distributor reads: the channel's own number.
        QCOMPARE(f.list.first()->alarmSoundKinds(ch->NO), quint32(1 | 2));
        // Unchecking motion must clear bit 0 and leave the video loss bit, 3 becoming 2. A Save
        // that only added bits to the word would fail here.
        motion.sound->setChecked(false);
        page.saveButton()->click();
        QCOMPARE(f.list.first()->alarmSoundKinds(ch->NO), quint32(2));
    }

    // The minutes take what is typed, key by key, and are judged by the rule: a form the field
    // once dropped unsaid ("11", "5a") is shown, told while typing and refused at Save; "+5"
    // is no longer stored as 5.
    void minutesAreTakenAsTypedAndJudged()
    {
        AlarmFixture f({{KVSimDevice::Dvr4, "Shop", 7418}}, false);
        Widget_AlarmConfig page;
        page.show();
        const Widget_AlarmConfig::Panel &motion = page.motionPanel();
        motion.record->setChecked(true);
        // One form for each reason to refuse: beyond the range, a letter, a sign, and too many
        // digits.
        for (const QString &typed : {QStringLiteral("11"), QStringLiteral("5a"),
                                     QStringLiteral("+5"), QStringLiteral("0005")}) {
            // Without the clear the keys would be added to the previous text and the comparison
            // below would fail.
            motion.recordTime->clear();
            QTest::keyClicks(motion.recordTime, typed);
            QCOMPARE(motion.recordTime->text(), typed);
            page.saveButton()->click();
            QCOMPARE(page.lastTipId(), MinutesText);
            QCOMPARE(FieldHint::shownIn(&page)->field(), motion.recordTime);
            // Said with the range, in the words of every number input.
            QCOMPARE(FieldHint::shownIn(&page)->text(),
                     NumberText::rangeMessage(QString(), AlarmConfigRules::MinMinutes,
                                              AlarmConfigRules::MaxMinutes));
        }
        // A plain 5 then saves, and the tip goes back to 0, so the refusals before it leave
        // nothing behind that blocks a good value.
        motion.recordTime->clear();
        QTest::keyClicks(motion.recordTime, QStringLiteral("5"));
        page.saveButton()->click();
        QCOMPARE(page.lastTipId(), 0);
    }

    void refusedSaveKeepsTheStoredValues()
    {
        AlarmFixture f({{KVSimDevice::Dvr4, "Shop", 7414}}, false);
        Widget_AlarmConfig page;
        // Only the row of type 2 is refused, so whatever other rows go through before it must be
        // taken back too. The count of 0 at the end checks that.
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER no_update BEFORE UPDATE ON TAlarmConfig "
                                      "WHEN NEW.AlarmType = 2 BEGIN SELECT RAISE(ABORT, 'no'); "
                                      "END"));
        page.motionPanel().capture->setChecked(true);
        page.saveButton()->click();
        QVERIFY(!f.env.toasts.contains(getText(844)));
        QCOMPARE(f.env.toasts.last(), getText(3900));
        // The configuration in memory must match the table as well: the checked box stays an edit
        // of the widget until the Save succeeds.
        KVAlarmConfig *motion = page.shownConfigs().first();
        QCOMPARE(motion->AlarmType, 0);
        QVERIFY(!motion->TriggerCapture);
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TAlarmConfig WHERE "
                                         "TriggerCapture = 1").toInt(),
                 0);
    }

    void refusedOrUnsavedTicksChangeNothing_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("tip");
        QTest::addColumn<bool>("toast");
        // Each trigger gets the same name, refuse, so the test can drop whichever one it created
        // with a single statement.
        const auto trigger = [](const char *when, const char *what) {
            return QStringLiteral("CREATE TRIGGER refuse BEFORE %1 BEGIN SELECT RAISE(%2); END")
                .arg(QLatin1String(when), QLatin1String(what));
        };
        // "field" and "left" are not SQL but marks that the test compares by text; the other rows
        // hold a statement to execute.
        QTest::newRow("a minute field refused")
            << QStringLiteral("field") << int(MinutesText) << false;
        QTest::newRow("a configuration row refused")
            << trigger("UPDATE ON TAlarmConfig", "ABORT, 'no'") << 0 << true;
        // RAISE(IGNORE) skips the row without reporting an error, so the statement succeeds and
        // changes nothing. A Save that looked only for errors would take this for success.
        QTest::newRow("a configuration row skipped")
            << trigger("UPDATE ON TAlarmConfig", "IGNORE") << 0 << true;
        QTest::newRow("the ticked channel's row refused")
            << trigger("INSERT ON TChannelAlarmStrategy", "ABORT, 'no'") << 0 << true;
        // The failure is in removing the unticked channel's row, so a row already added for the
        // ticked channel may not remain either.
        QTest::newRow("the unticked channel's row kept")
            << trigger("DELETE ON TChannelAlarmStrategy", "ABORT, 'no'") << 0 << true;
        QTest::newRow("the page left unsaved") << QStringLiteral("left") << 0 << false;
    }

    // One channel ticked for the strategy, one that follows it unticked, a panel edited; the
    // Save is refused (or never made). Nothing the client acts on moves: the channels follow
    // what is stored, the linkage runs on it, the sound words and rows stay, a close stores
    // nothing. The Save that succeeds then does all of it.
    void refusedOrUnsavedTicksChangeNothing()
    {
        QFETCH(QString, refusal);
        QFETCH(int, tip);
        QFETCH(bool, toast);
        AlarmFixture f({{KVSimDevice::Dvr4, "Shop", 7419}}, false);
        QVERIFY(f.loggedIn());
        auto *super = new KVUser;
        super->ID = 1;
        super->Type = quint8(KVUser::SuperUser);
        Model_ServiceLocator::setCurrentUser(super);
        KVGroupChannel *ticked = f.channel(0);
        KVGroupChannel *unticked = f.channel(1);
        KVDevice *device = f.list.first();
        // A stored strategy that captures and sounds on motion, followed by one channel.
        KVAlarmConfig *motion = f.strategyFor({unticked}, KVAlarmConfig::Motion,
                                              [](KVAlarmConfig *c) {
                                                  c->TriggerCapture = true;
                                                  c->TriggerSound = true;
                                              });
        const qint64 strategy = motion->StrategyID;
        KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
        // strategyFor changes only the objects in memory. These two calls store the flags and the
        // assignment, which gives the later checks a stored state to compare with.
        QVERIFY(manager->saveConfig(motion));
        QVERIFY(f.groups.saveAlarmConfigAssignments());
        // The page has saved nothing yet, so the motion bit is put in the device's word by hand.
        device->addAlarmSoundKinds(unticked->NO, 1);
        const auto rowsOf = [](const KVGroupChannel *ch) {
            return RegistryTestEnv::scalar(
                       QStringLiteral("SELECT COUNT(*) FROM TChannelAlarmStrategy WHERE "
                                      "ChannelID = %1").arg(ch->ID)).toInt();
        };
        // Reads the box as the tree shows it, with Qt's check values: 2 is checked and 0 is
        // unchecked. It can differ from m_alarmConfigID while an edit is unsaved.
        const auto box = [&f](KVGroupChannel *ch) {
            return f.groups.indexForNode(ch).data(KVGroupsModel::AlarmConfigCheckRole).toInt();
        };

        // Held by pointer so that the "left" case can destroy the page in mid-test and edit can
        // open a fresh one.
        std::unique_ptr<Widget_AlarmConfig> page;
        // The operator's edit: two ticks and two panel boxes, the boxes show the ticks at once.
        const auto edit = [&] {
            page = std::make_unique<Widget_AlarmConfig>();
            // The ticks apply to the current strategy, so it has to be the stored one before they
            // are set.
            QCOMPARE(f.groups.currentAlarmConfig(), strategy);
            QVERIFY(f.groups.setData(f.groups.indexForNode(ticked), 2,
                                     KVGroupsModel::AlarmConfigCheckRole));
            QVERIFY(f.groups.setData(f.groups.indexForNode(unticked), 0,
                                     KVGroupsModel::AlarmConfigCheckRole));
            QCOMPARE(box(ticked), 2);
            QCOMPARE(box(unticked), 0);
            page->inputPanel().capture->setChecked(true);
            page->videoLossPanel().sound->setChecked(true);
        };
        edit();
        if (refusal == QLatin1String("field")) {
            // The record box must be checked too, or the 12 would not be held to the range.
            page->inputPanel().record->setChecked(true);
            page->inputPanel().recordTime->setText(QStringLiteral("12"));
        } else if (refusal != QLatin1String("left")) {
            // Created only after the setup has stored its rows; earlier, the trigger could have
            // refused the setup itself.
            QVERIFY(RegistryTestEnv::exec(refusal));
        }
        // Cleared so that the whole list can be compared below: exactly one toast, or none.
        f.env.toasts.clear();
        if (refusal == QLatin1String("left")) {
            page.reset();
            // Closing the page drops the ticks, and the boxes go back to showing the stored
            // assignment.
            QCOMPARE(box(ticked), 0);
            QCOMPARE(box(unticked), 2);
        } else {
            page->saveButton()->click();
            QCOMPARE(page->lastTipId(), tip);
            QCOMPARE(f.env.toasts, toast ? QStringList{getText(3900)} : QStringList());
        }

        const auto nothingMoved = [&] {
            // -1 marks a channel that follows no strategy.
            QCOMPARE(ticked->m_alarmConfigID, qint64(-1));
            QCOMPARE(unticked->m_alarmConfigID, strategy);
            QCOMPARE(rowsOf(ticked), 0);
            QCOMPARE(rowsOf(unticked), 1);
            for (const KVAlarmConfig *c : manager->configs()) {
                QCOMPARE(c->TriggerCapture, c == motion);
                QCOMPARE(c->TriggerSound, c == motion);
                QVERIFY(!c->TriggerRecord && !c->TriggerPopup);
            }
            // The four flags are added up, so the query counts rows with at least one set. Only
            // the stored motion row may qualify.
            QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TAlarmConfig WHERE "
                                             "TriggerCapture + TriggerSound + TriggerRecord "
                                             "+ TriggerPopup > 0").toInt(),
                     1);
            QCOMPARE(device->alarmSoundKinds(ticked->NO), quint32(0));
            QCOMPARE(device->alarmSoundKinds(unticked->NO), quint32(1));
        };
        nothingMoved();
        // A failed QCOMPARE inside the lambda returns from the lambda only, so the test has to
        // stop itself here.
        if (QTest::currentTestFailed())
            return;
        // The linkage goes on what is stored, and a close stores nothing of the ticks.
        f.raiseOn(ticked, KVAlarmConfig::Motion);
        f.raiseOn(unticked, KVAlarmConfig::Motion);
        QVERIFY(!f.alarms.linkageOf(ticked));
        QVERIFY(f.alarms.linkageOf(unticked));
        QVERIFY(f.groups.flush());
        nothingMoved();
        if (QTest::currentTestFailed())
            return;

        // Put right, the Save stores the ticks and the panels and only then applies them.
        if (refusal == QLatin1String("left"))
            edit();
        else if (refusal == QLatin1String("field"))
            page->inputPanel().recordTime->setText(QStringLiteral("4"));
        else
            QVERIFY(RegistryTestEnv::exec("DROP TRIGGER refuse"));
        // The "left" case saves from a new page with the edit made again, while the others save
        // from the page that was refused and still holds its edit.
        page->saveButton()->click();
        QCOMPARE(f.env.toasts.last(), getText(844));
        QCOMPARE(ticked->m_alarmConfigID, strategy);
        QCOMPARE(unticked->m_alarmConfigID, qint64(-1));
        QCOMPARE(rowsOf(ticked), 1);
        QCOMPARE(rowsOf(unticked), 0);
        QVERIFY(manager->configsOfChannel(ticked).at(KVAlarmConfig::AlarmInput)->TriggerCapture);
        // Motion and video loss sound on the ticked channel; the unticked one sounds no more.
        QCOMPARE(device->alarmSoundKinds(ticked->NO), quint32(1 | 2));
        QCOMPARE(device->alarmSoundKinds(unticked->NO), quint32(0));
        f.raiseOn(ticked, KVAlarmConfig::Motion);
        QVERIFY(f.alarms.linkageOf(ticked));
    }

    void deleteDetachesOnlyAfterTheRowIsGone()
    {
        AlarmFixture f({{KVSimDevice::Dvr4, "Shop", 7415}}, false);
        Widget_AlarmConfig page;
        page.newButton()->click();
        // New selects the strategy it adds, so the shown configurations carry the new strategy's
        // ID.
        const qint64 second = page.shownConfigs().first()->StrategyID;
        f.channel(0)->m_alarmConfigID = second;
        bool answer = false;
        // The runner answers in place of a question to the user. It holds answer by reference, so
        // setting the variable later changes what the next click hears.
        page.setConfirmRunner([&answer]() { return answer; });
        page.deleteButton()->click();
        QCOMPARE(page.strategyList()->count(), 2);
        answer = true;
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER no_delete BEFORE DELETE ON "
                                      "TAlarmConfigStrategy BEGIN SELECT RAISE(ABORT, 'no'); "
                                      "END"));
        page.deleteButton()->click();
        QCOMPARE(page.strategyList()->count(), 2);
        // The delete was confirmed but the row could not be removed, so the channel must still
        // follow the strategy. Detaching it first would leave it without one for no reason.
        QCOMPARE(f.channel(0)->m_alarmConfigID, second);
        QVERIFY(RegistryTestEnv::exec("DROP TRIGGER no_delete"));
        page.deleteButton()->click();
        QCOMPARE(page.strategyList()->count(), 1);
        QCOMPARE(f.channel(0)->m_alarmConfigID, qint64(-1));
        QCOMPARE(KVAlarmConfigModelMng::instance()->findStrategy(second), nullptr);
    }

    void doubleClickOnAChannelSelectsItsStrategy()
    {
        AlarmFixture f({{KVSimDevice::Dvr4, "Shop", 7416}}, false);
        Widget_AlarmConfig page;
        page.newButton()->click();
        const qint64 second = page.shownConfigs().first()->StrategyID;
        page.strategyList()->setCurrentRow(0);
        // The handler is called directly, since setting the row from code is not a click.
        page.itemClickRes(page.strategyList()->item(0));
        f.channel(1)->m_alarmConfigID = second;
        // A device node has no strategy to select, so the page answers with a toast.
        page.clickTreeItemRes(f.groups.indexForNode(f.groupDevice()));
        QCOMPARE(f.env.toasts.last(), getText(852));
        page.clickTreeItemRes(f.groups.indexForNode(f.channel(0)));
        // Channel 0 follows no strategy, so the selection stays where it was.
        QCOMPARE(page.strategyList()->currentRow(), 0);
        page.clickTreeItemRes(f.groups.indexForNode(f.channel(1)));
        QCOMPARE(page.strategyList()->currentRow(), 1);
        QCOMPARE(f.groups.currentAlarmConfig(), second);
    }

    void controlsFollowTheRight()
    {
        AlarmFixture f({{KVSimDevice::Dvr4, "Shop", 7417}}, false);
        auto *user = new KVUser;
        user->ID = 2;
        user->Type = quint8(KVUser::Operator);
        Model_ServiceLocator::setCurrentUser(user);
        Widget_AlarmConfig page;
        QVERIFY(!page.saveButton()->isEnabled());
        QVERIFY(!page.newButton()->isEnabled());
        QVERIFY(!page.motionPanel().capture->isEnabled());
        QVERIFY(!page.videoLossPanel().sound->isEnabled());
        auto *super = new KVUser;
        super->ID = 1;
        super->Type = quint8(KVUser::SuperUser);
        Model_ServiceLocator::setCurrentUser(super);
        // The page is told of the new user by a direct call; it was built while the operator was
        // current, with its controls disabled.
        page.curUserChangeRes();
        QVERIFY(page.saveButton()->isEnabled());
        QVERIFY(page.motionPanel().capture->isEnabled());
        // The right alone does not open the minutes: the record box is still unchecked.
        QVERIFY(!page.motionPanel().recordTime->isEnabled());
    }
};

ALARM_TEST_MAIN(tst_AlarmConfigPage)
#include "tst_alarmconfigpage.moc"
