/*
 * Drives the local recording pages through their own widgets with Qt Test and compares the outcome
 * with toasts, tips, database rows, settings and the strategies in memory. Tests of editing alone
 * use a light environment without devices; tests where recording must start, stop or move use a
 * recorder fixture with a simulated fleet, ticked until a condition holds. Language, settings,
 * current user, strategy manager and clock source are shared by the whole process, so a test sets
 * them up before it builds a page and puts back what it replaced. Pages are built last and
 * therefore destroyed first.
 */
#include "AppNames.h"
#include "LanguageTable.h"
#include "NumberText.h"
#include "NumberedLanguage.h"
#include "WidgetGeometry.h"
#include "TestLanguageFile.h"
#include "RecorderFixture.h"
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"
#include "ScratchMount.h"
#include "UserSettings.h"

#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordStrategy.h"
#include "KVLocalRecordStrategyTime.h"
#include "KVRecordClock.h"
#include "KVPageRegistry.h"
#include "KVRecordScheTreeView.h"
#include "KvFileComboBox.h"
#include "KvTableView.h"
#include "LocalRecordingSetup.h"
#include "RecScheduleBoard.h"
#include "RecScheduleWidget.h"
#include "Widget_RecordSche_time.h"
#include "Widget_local_record_RunningInfo.h"
#include "Widget_local_record_schedule.h"
#include "Widhet_Local_record_ScheAndMng.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

// Gives the expected text for a message number. Comparing numbered texts ties a check to the
// message meant and not to its wording, but NumberedLanguage::load() must have run before the page
// shows its text.
QString T(int id)
{
    return NumberedLanguage::text(id);
}

// The condition is glued to the table name as it is, so it has to begin with a space, as in "
// WHERE weekDay = 0". Without a condition the whole table is counted.
int rowsOf(const QString &table, const QString &where = QString())
{
    return RegistryTestEnv::scalar("SELECT COUNT(*) FROM " + table + where).toInt();
}

// The locker holds the settings for the length of the read. A missing key gives an invalid
// QVariant, which toInt() turns into 0, so tests that need to know a key is absent ask contains()
// instead.
QVariant setting(const QString &key)
{
    UserSettingsLocker locker;
    return getUserSettings()->value(key);
}

// The English database, the numbered texts, the group tree without devices and scratch drives.
struct PageEnv
{
    // A page built after this finds its texts and its drives ready. The members are initialised
    // before the body runs, so the drives object already exists when the first drive is added.
    explicit PageEnv(int userType = KVUser::SuperUser, int driveCount = 1) : env(userType)
    {
        NumberedLanguage::load();
        drive = drives->addDrive("d1", 50000);
        // With one drive drive2 stays an empty string; only tests that ask for two drives may use
        // it.
        if (driveCount > 1)
            drive2 = drives->addDrive("d2", 50000);
        // The provider is shared with the tree model only after the drives are in it, so the first
        // look at it already finds them.
        KVTreeModel::setDriveProvider(drives);
    }

    // Members are built in this order and destroyed in reverse: the registry environment is there
    // before the models and outlives them.
    RegistryTestEnv env;
    std::shared_ptr<FakeDrives> drives = std::make_shared<FakeDrives>();
    QString drive;
    QString drive2;
    DevMsgDistributor distributor;
    KVDevicesModel devices;
    KVGroupsModel groups;
};

// A drag along a week row's strip from one cell to another.
void dragCells(Widget_RecordSche_time *row, int from, int to)
{
    // Both end cells are painted, so a drag from 2 to 5 sets four cells. The row has to be enabled
    // first by its day's box, because a waiting strip takes no painting.
    RecScheduleBoard *board = row->scheduleWidget()->board();
    const auto at = [board](int cell) {
        // Half a cell is added to aim at the middle: with cells 10 pixels wide, cell 2 is hit at x
        // = 25, well away from the neighbours, even when the width is a fraction.
        return QPointF((cell + 0.5) * board->cellWidth(), board->height() / 2.0);
    };
    // sendEvent() delivers straight to the board and returns once the event is handled, so the
    // cells can be checked right after the drag, without running the event loop.
    const auto send = [board](QEvent::Type type, const QPointF &p, Qt::MouseButtons held) {
        QMouseEvent e(type, p, board->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(board, &e);
    };
    send(QEvent::MouseButtonPress, at(from), Qt::LeftButton);
    send(QEvent::MouseMove, at(to), Qt::LeftButton);
    // On a release the held buttons no longer include the one let go, which is why this event
    // carries NoButton although the left button caused it.
    send(QEvent::MouseButtonRelease, at(to), Qt::NoButton);
}

// A day has 48 cells of half an hour each; cell 0 starts at 00:00 and cell 47 at 23:30.
QBitArray wholeDay()
{
    return QBitArray(48, true);
}

// Changes the current user only. A page that is already open takes on the new rights when the test
// calls its curUserChangeRes().
void setSuperUser(bool super)
{
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = quint8(super ? KVUser::SuperUser : KVUser::Operator);
    Model_ServiceLocator::setCurrentUser(user);
}

} // namespace

// Qt Test runs each private slot as a test, and once per row where a slot of the same name ending
// in _data supplies rows. The state of one run must not reach the next, which init() and cleanup()
// see to.
class TestLocalRecordPage : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so each begins without the strategies of the one
    // before.
    void init() { resetLocalRecording(); }
    // Qt Test calls this after a failed test too. The test's locals, pages and fixtures included,
    // are already gone by then.
    void cleanup() { forgetRecorder(); }

    // ---- schedule editor

    void firstUseShowsOneNewStrategy()
    {
        // The environment is declared before the page in these tests, so the page is destroyed
        // while the models and the database it uses still exist.
        PageEnv p;
        Widget_local_record_schedule page;
        QCOMPARE(page.strategyList()->count(), 1);
        QCOMPARE(page.minutesEdit()->text(), QString("30"));
        // Opening the editor on an empty table already stores the first strategy, before anything
        // is saved by hand. Later tests rely on this row and on its 30 minutes.
        QCOMPARE(rowsOf("TLocalRecordStrategy"), 1);
        QVERIFY(page.streamBoxes().at(0)->isChecked());
        QVERIFY(!page.streamBoxes().at(1)->isChecked());
        // Row 0 stands for every day, and weekday box n belongs to row n + 1, so box 0 goes with
        // row 1. No day is ticked yet, hence no row takes painting.
        for (int i = 0; i < Widget_local_record_schedule::kRows; ++i)
            QVERIFY(page.weekRow(i)->isRowDisabled());
        QVERIFY(page.saveButton()->isEnabled());
        // The tree works on the strategy selected in the list, so the page has to hand its
        // selection over as soon as it opens.
        QCOMPARE(p.groups.currentRecordSchedule(),
                 KVRecordScheModelManager::instance()->strategies().value(0));

        // The stream boxes stay exclusive.
        page.streamBoxes().at(1)->click();
        QVERIFY(!page.streamBoxes().at(0)->isChecked());
        // A second click on the ticked box does not leave both empty: the tick goes over to the
        // other box, so one stream is still chosen.
        page.streamBoxes().at(1)->click();
        QVERIFY(page.streamBoxes().at(0)->isChecked());
    }

    // A day's strip takes no painting until the day's box is ticked: until then it is drawn
    // grey and says what it waits for, on the strip and in its tooltip.
    void dayStripSaysItWaitsForItsBox()
    {
        PageEnv p;
        Widget_local_record_schedule page;
        page.resize(1280, 800);
        page.show();
        // The strip is compared as pixels below, so the window has to be laid out and on screen
        // before the first picture is taken.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        Widget_RecordSche_time *monday = page.weekRow(1);
        RecScheduleBoard *board = monday->scheduleWidget()->board();
        QVERIFY(monday->isRowDisabled());
        QCOMPARE(board->waitingWord(), getText(5539));
        QCOMPARE(monday->toolTip(), getText(5539));
        const QImage waiting = board->grab().toImage();
        auto *box = page.findChild<QCheckBox *>(QStringLiteral("m_pMonday"));
        QVERIFY(box && box->isVisible());
        // The click goes near the left edge, where the box is drawn. A check box stretched by its
        // layout reacts only on its box and text, so a click in the middle of the widget might
        // miss.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(box->isChecked());
        QVERIFY(!monday->isRowDisabled());
        QVERIFY(board->waitingWord().isEmpty());
        QVERIFY(monday->toolTip().isEmpty());
        // The same empty day, drawn otherwise once it takes painting.
        QVERIFY(board->schedule().count(true) == 0);
        QVERIFY(board->grab().toImage() != waiting);
    }

    // A save the database refuses leaves the strategy in memory as it is stored: the file
    // length and the stream change only once the row holds them.
    void refusedSaveLeavesTheStrategyAsStored()
    {
        PageEnv p;
        Widget_local_record_schedule page;
        KVLocalRecordStrategy *strategy =
            KVRecordScheModelManager::instance()->strategies().value(0);
        QVERIFY(strategy);
        // The trigger lets inserts through and aborts updates. It is created after the page, whose
        // strategy row is already stored, so it is the save that meets it.
        QVERIFY(RegistryTestEnv::exec("CREATE TRIGGER refuse BEFORE UPDATE ON "
                                      "TLocalRecordStrategy BEGIN SELECT RAISE(ABORT, 'no'); "
                                      "END"));
        // A day is ticked because a save without one is turned down earlier with another message,
        // and the database would not be asked at all.
        page.weekdayBoxes().at(0)->click();
        page.minutesEdit()->setText(QStringLiteral("45"));
        page.streamBoxes().at(1)->click();
        page.saveButton()->click();
        QCOMPARE(p.env.toasts.value(0), T(1290));
        // The fields on screen already say 45 minutes and stream 1; the object still holds 30 and
        // 0, the values of its row. Code that reads the strategy thus never acts on settings that
        // were not stored.
        QCOMPARE(strategy->SwitchFileTime, quint16(30));
        QCOMPARE(strategy->LocalRecordStreamType, quint16(0));
        QVERIFY(RegistryTestEnv::exec("DROP TRIGGER refuse"));
        // Nothing is entered again: the widgets kept the refused edits, and the same save goes
        // through once the trigger is gone. Its toast is the second in the list, after the
        // refusal.
        page.saveButton()->click();
        QCOMPARE(p.env.toasts.value(1), T(1288));
        QCOMPARE(strategy->SwitchFileTime, quint16(45));
        QCOMPARE(strategy->LocalRecordStreamType, quint16(1));
    }

    void saveChecksMinutesAndDays_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<bool>("tickMonday");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("stored");
        // A bad number is answered with a tip and a missing day with a toast, so each row expects
        // one of the two. The rows sit on both sides of the lower limit and on the upper one; 30
        // is what a new strategy holds and what a refusal leaves.
        const QString range = NumberText::rangeMessage(QString(), 5, 60);
        QTest::newRow("4") << "4" << true << range << QString() << 30;
        QTest::newRow("0") << "0" << true << range << QString() << 30;
        QTest::newRow("empty") << "" << true << range << QString() << 30;
        QTest::newRow("5") << "5" << true << QString() << T(1288) << 5;
        QTest::newRow("60") << "60" << true << QString() << T(1288) << 60;
        // Twenty minutes are in range, so this row gets past the number check and fails on the
        // days alone.
        QTest::newRow("no day") << "20" << false << QString() << T(1286) << 30;
    }

    void saveChecksMinutesAndDays()
    {
        QFETCH(QString, minutes);
        QFETCH(bool, tickMonday);
        QFETCH(QString, tip);
        QFETCH(QString, toast);
        QFETCH(int, stored);
        PageEnv p;
        Widget_local_record_schedule page;
        // The tick comes before the drag, since it is what opens Monday's row for painting.
        if (tickMonday) {
            page.weekdayBoxes().at(0)->click();
            QVERIFY(!page.weekRow(1)->isRowDisabled());
            dragCells(page.weekRow(1), 2, 5);
        }
        page.minutesEdit()->setText(minutes);
        page.saveButton()->click();
        QCOMPARE(page.lastTip(), tip);
        QCOMPARE(p.env.toasts.value(0), toast);
        QCOMPARE(RegistryTestEnv::scalar("SELECT SwitchFileTime FROM TLocalRecordStrategy").toInt(),
                 stored);
        // A refused save writes nothing at all: Monday's painted cells are valid in the bad-number
        // rows, yet no week row may appear for them.
        const int weekRows = rowsOf("TLocalRecordStrategyTime");
        if (toast == T(1288)) {
            QCOMPARE(weekRows, 1);
            QCOMPARE(RegistryTestEnv::scalar("SELECT weekDay FROM TLocalRecordStrategyTime")
                         .toInt(),
                     1);
            // Cell n is stored as bit n. Cells 2 to 5 give 4 + 8 + 16 + 32 = 60, which is 0x3C and
            // stands for 01:00 to 03:00.
            QCOMPARE(RegistryTestEnv::scalar("SELECT NomalRecord FROM TLocalRecordStrategyTime")
                         .toULongLong(),
                     quint64(0x3C));
        } else {
            QCOMPARE(weekRows, 0);
        }
    }

    void everyDayStoresOnlyItsOwnRow()
    {
        PageEnv p;
        Widget_local_record_schedule page;
        // Wednesday is ticked and painted first, so there is a weekday with content that the
        // every-day save has to leave out.
        page.weekdayBoxes().at(2)->click();
        dragCells(page.weekRow(3), 0, 10);
        page.everyDayBox()->click();
        // While every day is ticked the weekday boxes show ticks but are locked, so the two ways
        // of choosing days cannot be mixed.
        for (QCheckBox *box : page.weekdayBoxes()) {
            QVERIFY(box->isChecked());
            QVERIFY(!box->isEnabled());
        }
        QVERIFY(!page.weekRow(0)->isRowDisabled());
        dragCells(page.weekRow(0), 0, 47);
        page.saveButton()->click();
        QCOMPARE(p.env.toasts, QStringList{T(1288)});
        QCOMPARE(rowsOf("TLocalRecordStrategyTime"), 1);
        QCOMPARE(rowsOf("TLocalRecordStrategyTime", " WHERE weekDay = 0"), 1);
        // All 48 cells give 48 set bits, 2 to the power of 48 less 1. The one is widened to 64
        // bits before the shift, because a plain int cannot be shifted that far.
        QCOMPARE(RegistryTestEnv::scalar("SELECT NomalRecord FROM TLocalRecordStrategyTime")
                     .toULongLong(),
                 (quint64(1) << 48) - 1);

        // Unticking every day gives the weekdays back, all off; the rows keep their cells.
        page.everyDayBox()->click();
        for (QCheckBox *box : page.weekdayBoxes()) {
            QVERIFY(!box->isChecked());
            QVERIFY(box->isEnabled());
        }
        QVERIFY(page.weekRow(0)->isRowDisabled());
        QCOMPARE(page.weekRow(0)->schedule(), wholeDay());
    }

    void leavingAStrategyStoresItsWeekRowsOnly()
    {
        PageEnv p;
        Widget_local_record_schedule page;
        KVLocalRecordStrategy *first =
            KVRecordScheModelManager::instance()->strategyOfItem(page.strategyList()->item(0));
        page.weekdayBoxes().at(1)->click();
        dragCells(page.weekRow(2), 4, 7);
        page.minutesEdit()->setText("15");
        // New selects the strategy it creates and so leaves the first one. The move stores the
        // painted week row; the 15 minutes are dropped, because only Save writes the length.
        page.newButton()->click();
        QCOMPARE(page.strategyList()->count(), 2);
        QCOMPARE(page.minutesEdit()->text(), QString("30"));
        QVERIFY(!page.weekdayBoxes().at(1)->isChecked());
        // The new strategy has no stored rows, so the cells painted for the first one must be
        // cleared from the editor and not carried over.
        QCOMPARE(page.weekRow(2)->schedule(), QBitArray(48));
        // Cells 4 to 7 give 16 + 32 + 64 + 128 = 240, or 0xF0. The mask is part of the condition,
        // so a row with other cells counts as missing.
        QCOMPARE(rowsOf("TLocalRecordStrategyTime",
                        QString(" WHERE StrategyID = %1 AND weekDay = 2 AND NomalRecord = %2")
                            .arg(first->ID)
                            .arg(0xF0)),
                 1);
        QCOMPARE(RegistryTestEnv::scalar(
                     QString("SELECT SwitchFileTime FROM TLocalRecordStrategy WHERE ID = %1")
                         .arg(first->ID))
                     .toInt(),
                 30);

        // Back again: the stored rows show.
        page.strategyList()->setCurrentRow(0);
        QVERIFY(page.weekdayBoxes().at(1)->isChecked());
        QVERIFY(!page.weekRow(2)->isRowDisabled());
        // Four cells, 4 to 7, come back from the stored mask; the row had been emptied in between
        // for the new strategy.
        QCOMPARE(page.weekRow(2)->schedule().count(true), 4);
    }

    void withoutTheRightNothingIsEditedOrStored()
    {
        PageEnv p(KVUser::Operator);
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        // The strategies are made through the manager with a list of the test's own, because the
        // page of an operator without the right offers no way to make them.
        QListWidget scratch;
        KVLocalRecordStrategy *first = manager->newStrategy(&scratch);
        manager->newStrategy(&scratch);
        auto *row = new KVLocalRecordStrategyTime;
        row->StrategyID = first->ID;
        row->weekDay = 3;
        // The low eight bits are cells 0 to 7, that is 00:00 to 04:00, and the page has to show
        // eight cells for them below.
        row->NomalRecord = KVLocalRecordStrategyTime::halfHourMaskFromNumber(0xFF);
        manager->addStrategyTime(row);

        Widget_local_record_schedule page;
        QCOMPARE(page.strategyList()->count(), 2);
        // A failed QVERIFY in a lambda leaves only the lambda. The test is marked as failed, but
        // the steps after the call still run.
        const auto checkLocked = [&page]() {
            QVERIFY(!page.saveButton()->isEnabled());
            QVERIFY(!page.newButton()->isEnabled());
            QVERIFY(!page.deleteButton()->isEnabled());
            QVERIFY(!page.everyDayBox()->isEnabled());
            QVERIFY(!page.minutesEdit()->isEnabled());
            for (QCheckBox *box : page.weekdayBoxes() + page.streamBoxes())
                QVERIFY(!box->isEnabled());
            for (int i = 0; i < Widget_local_record_schedule::kRows; ++i)
                QVERIFY(!page.weekRow(i)->isEnabled());
        };
        checkLocked();
        // Shown, though greyed.
        QVERIFY(!page.weekRow(3)->isRowDisabled());
        // Two states are at work in a row: isRowDisabled() tells whether its day is unticked,
        // isEnabled() whether this user may edit it. Wednesday is ticked and still locked, so its
        // eight cells can be read.
        QCOMPARE(page.weekRow(3)->schedule().count(true), 8);

        const int stored = rowsOf("TLocalRecordStrategyTime");
        // For a user with the right, changing the selection stores the week rows. Here it must not
        // touch the table, so the count is taken before and compared after going there and back.
        page.strategyList()->setCurrentRow(1);
        checkLocked();
        page.strategyList()->setCurrentRow(0);
        QCOMPARE(rowsOf("TLocalRecordStrategyTime"), stored);
        QCOMPARE(manager->strategyTimes(first->ID).size(), 1);

        // Another user logs in: the page follows.
        setSuperUser(true);
        page.curUserChangeRes();
        QVERIFY(page.saveButton()->isEnabled());
        // Wednesday opens because a stored row ticks it. Thursday has none and stays closed, which
        // shows that the rights alone do not open a row.
        QVERIFY(page.weekRow(3)->isEnabled());
        QVERIFY(!page.weekRow(4)->isEnabled());
    }

    void newStreamTypeRestartsTheChannelsOnIt()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        NumberedLanguage::load();
        // The login is finished by the event loop, so the test waits for it; only then can ticking
        // the recorder bring the channels to recording.
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        Widget_local_record_schedule page;
        // The fixture's strategy covers every day, so changing the stream alone makes a valid save
        // without ticking or painting anything.
        QVERIFY(page.everyDayBox()->isChecked());
        QVERIFY(page.streamBoxes().at(0)->isChecked());
        // The first recording also left StartPreview calls in the journal. It is emptied so that
        // the counts below cover only what the save causes.
        f.fleet->clearJournal();
        page.streamBoxes().at(1)->click();
        page.saveButton()->click();
        QCOMPARE(env.toasts.last(), T(1288));
        QCOMPARE(f.strategy->LocalRecordStreamType, quint16(1));
        QCOMPARE(RegistryTestEnv::scalar("SELECT LocalRecordStreamType FROM TLocalRecordStrategy")
                     .toInt(),
                 1);
        // The save itself stops both channels and starts none. They come back on stream 1 in the
        // ticks that follow.
        QCOMPARE(f.calls("StopPreview"), 2);
        QCOMPARE(f.calls("StartPreview"), 0);
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        const QList<KVSimFleet::JournalEntry> starts = f.fleet->calls("StartPreview");
        QCOMPARE(starts.size(), 2);
        for (const KVSimFleet::JournalEntry &e : starts)
            QVERIFY2(e.arguments.contains("stream 1"), qPrintable(e.arguments));
        // Every stop came before the first new start.
        const QList<KVSimFleet::JournalEntry> journal = f.fleet->journal();
        // Both stay at -1 until found. With stops at entries 0 and 1 and the first start at 2 the
        // check passes; with stop, start, stop the last stop is 2 and the first start 1, and it
        // fails. A journal without any start fails as well.
        int lastStop = -1;
        int firstStart = -1;
        for (int i = 0; i < journal.size(); ++i) {
            if (journal.at(i).operation == "StopPreview")
                lastStop = i;
            if (journal.at(i).operation == "StartPreview" && firstStart < 0)
                firstStart = i;
        }
        QVERIFY(lastStop >= 0 && lastStop < firstStart);
    }

    void deleteAsksFirstThenRemovesTheStrategy()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        NumberedLanguage::load();
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        Widget_local_record_schedule page;
        // The id is copied before the deletion, so the query below does not need the strategy
        // object any more.
        const qint64 id = f.strategy->ID;

        // The environment answers the question in the operator's place. With no as the answer, the
        // list, the table and the running recording have to stay as they are.
        env.answer = false;
        page.deleteButton()->click();
        QCOMPARE(env.questions, QStringList{T(533)});
        QCOMPARE(page.strategyList()->count(), 1);
        QCOMPARE(rowsOf("TLocalRecordStrategy"), 1);
        QVERIFY(f.recorder->isRecording(f.channel(0)));

        env.answer = true;
        page.deleteButton()->click();
        QCOMPARE(page.strategyList()->count(), 0);
        QCOMPARE(rowsOf("TLocalRecordStrategy"), 0);
        QCOMPARE(rowsOf("TLocalRecordStrategyTime", QString(" WHERE StrategyID = %1").arg(id)), 0);
        QVERIFY(KVRecordScheModelManager::instance()->strategies().isEmpty());
        QCOMPARE(f.groups.currentRecordSchedule(), nullptr);
        // The channel and the tree both point at the strategy, so both pointers have to be cleared
        // with it, or they would lead to a deleted strategy.
        QCOMPARE(f.channel(0)->m_recordStrategy, nullptr);
        QVERIFY(!f.recorder->isStreaming(f.channel(0)));
        // Channels that lost their strategy show the text of a stopped channel at once; no tick of
        // the recorder lies between the click and this check.
        QCOMPARE(f.status(0), T(512));
        QCOMPARE(f.status(1), T(512));
    }

    void doubleClickInTheTree()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        NumberedLanguage::load();
        Widget_local_record_schedule page;
        KVLocalRecordStrategy *first = f.strategy;
        // The new strategy is now the selected one. Otherwise the double click below could find
        // the first one selected already and prove nothing.
        page.newButton()->click();
        KVLocalRecordStrategy *second = f.groups.currentRecordSchedule();
        QVERIFY(second && second != first);

        // The tree has the levels group, device and channel, and each index serves as the parent
        // of the next. The signal is emitted directly, so the view need not be shown.
        const QModelIndex group = f.groups.index(0, 0);
        const QModelIndex device = f.groups.index(0, 0, group);
        emit page.treeView()->doubleClicked(device);
        QCOMPARE(env.toasts.last(), T(1280));

        // A channel of the other strategy brings that strategy up.
        emit page.treeView()->doubleClicked(f.groups.index(0, 0, device));
        QCOMPARE(f.groups.currentRecordSchedule(), first);
        QCOMPARE(KVRecordScheModelManager::instance()->strategyOfItem(
                     page.strategyList()->currentItem()),
                 first);
        // The week has to follow too: the fixture's strategy has an every-day row, the new one has
        // no rows.
        QVERIFY(page.everyDayBox()->isChecked());
    }

    // The arrow between the list and the week says how a strategy reaches channels, and a
    // click tells how many the selected one records.
    void theArrowTellsWhatTheStrategyRecords()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        QTemporaryDir dir;
        // Text 4772 gets two placeholders in place of its numbered form, so that the name and the
        // count the page fills in become visible in the tip.
        TestLanguageFile::load(dir.filePath(QStringLiteral("texts.xml")), [](int k) {
            return k == 4772 ? QStringLiteral("T4772 %1 %2") : NumberedLanguage::text(k);
        });
        Widget_local_record_schedule page;
        QToolButton *arrow = page.assignArrow();
        QCOMPARE(arrow->toolTip(), T(4771));
        QVERIFY(arrow->isEnabled());
        arrow->click();
        // Two of the fixture's channels belong to its strategy. The new strategy below has no
        // channel yet and has to report 0, not the count of the one selected before.
        QCOMPARE(page.lastTip(), QStringLiteral("T4772 %1 2").arg(f.strategy->Name));
        page.newButton()->click();
        arrow->click();
        QCOMPARE(page.lastTip(),
                 QStringLiteral("T4772 %1 0").arg(f.groups.currentRecordSchedule()->Name));
    }

    // ---- record management

    void saveWritesTheSettingsAndTheSavePaths()
    {
        PageEnv p;
        Widget_local_record_RunningInfo page;
        QCOMPARE(page.diskTable()->rowCount(), 1);
        QCOMPARE(page.diskHeaderBox()->checkState(), Qt::Checked);
        QVERIFY(page.loopBox()->isChecked());
        QVERIFY(page.daysEdit()->isEnabled());
        QCOMPARE(page.daysEdit()->text(), QString("30"));
        page.loopBox()->click();
        // The days field is open only while the loop box is ticked. setText() works on a closed
        // field as well, and its 45 is still stored by the save.
        QVERIFY(!page.daysEdit()->isEnabled());
        page.autoDeleteBox()->click();
        page.daysEdit()->setText("45");
        page.saveButton()->click();
        QCOMPARE(p.env.toasts, QStringList{T(844)});
        QCOMPARE(setting("localRecord/saveIsCover").toBool(), false);
        QCOMPARE(setting("localRecord/autoCover").toBool(), false);
        QCOMPARE(setting("localRecord/durationDays").toInt(), 45);
        // The paths are stored in the QSettings array layout: a size and entries counted from 1,
        // so the first table row is entry 1. The flag is 1 for a ticked drive and 2 for an
        // unticked one.
        QCOMPARE(setting("LocalRecordSaveMng/size").toInt(), 1);
        QCOMPARE(setting("LocalRecordSaveMng/1/flag").toInt(), 1);
    }

    // Save on a settings file that cannot be written says so, with the reason, instead of "The
    // settings were saved."; on a full drive the file stays as it was.
    void saveOnAnUnwritableSettingsFileSaysSo_data()
    {
        // Writing fails in two ways: the drive has no room left, or a folder stands where the file
        // should be.
        QTest::addColumn<bool>("fullDrive");
        QTest::newRow("full drive") << true;
        QTest::newRow("folder in the file's place") << false;
    }

    void saveOnAnUnwritableSettingsFileSaysSo()
    {
        QFETCH(bool, fullDrive);
        PageEnv p;
        // The settings go back where they were, whatever happens here.
        const QString suffix = companyName() + '/' + settingsAppName() + ".ini";
        const QString root = userSettingsFileName().chopped(suffix.size());
        const auto restoreRoot = qScopeGuard([root] { setUserSettingsRoot(root); });
        std::unique_ptr<ScratchMount> mount;
        if (fullDrive) {
            mount = std::make_unique<ScratchMount>(1024 * 1024);
            // Where a scratch drive cannot be mounted the row is skipped with the reason, so it
            // does not count as a failure.
            if (!mount->ok())
                QSKIP(qPrintable(mount->why()));
            setUserSettingsRoot(mount->path());
            {
                UserSettingsLocker locker;
                // These keys give the file real content, so the comparison at the end would notice
                // if the failed save had cut or emptied it.
                for (int i = 0; i < 200; ++i)
                    getUserSettings()->setValue(QStringLiteral("operator/key%1").arg(i), i);
            }
            QVERIFY(syncUserSettings());
        }
        Widget_local_record_RunningInfo page;
        // Pending values are written out first. The bytes read next are then what a failed save
        // has to leave behind.
        QVERIFY(syncUserSettings());
        const QString ini = userSettingsFileName();
        QFile file(ini);
        const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        // The obstacle is put up only after the page is open and the file is read, so it is the
        // click on Save that runs into it.
        if (fullDrive) {
            QVERIFY(mount->fill());
        } else {
            QFile::remove(ini);
            QVERIFY(QDir().mkpath(ini));
        }
        page.loopBox()->click();
        page.daysEdit()->setText("45");
        page.saveButton()->click();
        // The toasts are copied here and compared last. A failed comparison at this point would
        // end the test before the drive is emptied or the folder removed.
        const QStringList toasts = p.env.toasts;
        if (fullDrive) {
            mount->unfill();
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        } else {
            QVERIFY(QDir(ini).removeRecursively());
        }
        resetUserSettings();
        QCOMPARE(toasts, QStringList{T(4955)});
    }

    // The file length (5-60 minutes) and the days kept (1-999) are whole numbers by the rule
    // of every number input: what the operator types stays in the field, and what the rule
    // refuses is refused there with the range, never taken in another form nor kept from
    // being typed without a word.
    void numbersFollowTheWholeNumberRule_data()
    {
        QTest::addColumn<bool>("days");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        // Row names carry the field and the typed text in quotes, so a failure at " 5" can be told
        // from one at "5 ".
        for (const bool days : {false, true}) {
            const char *field = days ? "days" : "minutes";
            // Some refused entries are wrong in value, such as 1000 or 0, others only in form:
            // QString::toInt() would read "+999", "0999" and " 5" as good numbers, so these rows
            // show that the rule looks at the text too.
            const QStringList refused = days
                ? QStringList{"+999", "0999", " 5", "5 ", "1e1", "0x5", "-1", "1000", "0"}
                : QStringList{"+5", "0005", " 5", "5 ", "1e1", "0x5", "-1", "61", "4"};
            for (const QString &typed : refused)
                QTest::addRow("%s \"%s\"", field, qPrintable(typed)) << days << typed << false;
            for (const QString &typed : days ? QStringList{"1", "999"} : QStringList{"5", "60"})
                QTest::addRow("%s \"%s\"", field, qPrintable(typed)) << days << typed << true;
        }
    }

    void numbersFollowTheWholeNumberRule()
    {
        QFETCH(bool, days);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        PageEnv p;
        if (days) {
            Widget_local_record_RunningInfo page;
            QVERIFY(page.daysEdit()->isEnabled());
            page.daysEdit()->clear();
            // Real key presses go through a validator or input mask if the field has one, while
            // setText() skips a validator. The next comparison therefore shows whether a typed
            // character was swallowed.
            QTest::keyClicks(page.daysEdit(), typed);
            QCOMPARE(page.daysEdit()->text(), typed);
            page.saveButton()->click();
            if (taken) {
                QVERIFY(page.lastTip().isEmpty());
                QCOMPARE(setting("localRecord/durationDays").toInt(), typed.toInt());
            } else {
                // contains() works on the settings directly, so this branch takes the lock itself;
                // setting() in the other branch takes its own.
                UserSettingsLocker locker;
                QCOMPARE(page.lastTip(), NumberText::rangeMessage(QString(), 1, 999));
                QVERIFY(!getUserSettings()->contains("localRecord/durationDays"));
            }
            return;
        }
        Widget_local_record_schedule page;
        // A ticked and painted day makes everything but the minutes valid, so the typed text alone
        // decides whether the save goes through.
        page.weekdayBoxes().at(0)->click();
        dragCells(page.weekRow(1), 2, 5);
        page.minutesEdit()->clear();
        QTest::keyClicks(page.minutesEdit(), typed);
        QCOMPARE(page.minutesEdit()->text(), typed);
        page.saveButton()->click();
        const int stored =
            RegistryTestEnv::scalar("SELECT SwitchFileTime FROM TLocalRecordStrategy").toInt();
        if (taken) {
            QVERIFY(page.lastTip().isEmpty());
            QCOMPARE(stored, typed.toInt());
        } else {
            QCOMPARE(page.lastTip(), NumberText::rangeMessage(QString(), 5, 60));
            QCOMPARE(stored, 30);
        }
    }

    void badDaysAreRefused_data()
    {
        QTest::addColumn<QString>("days");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
    }

    void badDaysAreRefused()
    {
        QFETCH(QString, days);
        PageEnv p;
        Widget_local_record_RunningInfo page;
        // The click closes the days field and leaves a change waiting to be saved. The days are
        // checked all the same, and a refusal has to hold this valid change back as well.
        page.loopBox()->click();
        page.daysEdit()->setText(days);
        page.saveButton()->click();
        QCOMPARE(page.lastTip(), NumberText::rangeMessage(QString(), 1, 999));
        QVERIFY(p.env.toasts.isEmpty());
        UserSettingsLocker locker;
        // The check comes before the first write: neither the loop setting nor the save paths may
        // be stored when the days are refused.
        QVERIFY(!getUserSettings()->contains("localRecord/saveIsCover"));
        QVERIFY(!getUserSettings()->contains("localRecord/durationDays"));
        QVERIFY(!getUserSettings()->contains("LocalRecordSaveMng/size"));
    }

    void untickedDriveIsExcludedAndRecordingMoves()
    {
        RegistryTestEnv env;
        RecorderFixture f(2);
        NumberedLanguage::load();
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
        // Recording starts on the first drive, so a later file on the second one can only come
        // from the change made below.
        QVERIFY(f.index.records().at(0)->filePath.startsWith(f.drive));

        Widget_local_record_RunningInfo page;
        QCOMPARE(page.diskTable()->rowCount(), 2);
        // Table rows follow the order of the drives: row 0 is the one being recorded to. Its box
        // is cleared, and the move is expected only after Save.
        page.diskTable()->item(0, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(page.diskHeaderBox()->checkState(), Qt::PartiallyChecked);
        page.saveButton()->click();
        QCOMPARE(env.toasts.last(), T(844));
        QCOMPARE(setting("LocalRecordSaveMng/1/flag").toInt(), 2);
        QCOMPARE(setting("LocalRecordSaveMng/2/flag").toInt(), 1);
        // The table shows what is stored.
        QCOMPARE(page.diskTable()->item(0, 0)->checkState(), Qt::Unchecked);
        // Files on the first drive stay in the index, so one file on the second drive is enough.
        // The channel must also be recording at that moment, not merely have created the file.
        QVERIFY(f.tickUntil([&] {
            const QList<KVLocalRecordFileInfo *> files = f.index.records();
            return std::any_of(files.cbegin(), files.cend(), [&](KVLocalRecordFileInfo *file) {
                return file->filePath.startsWith(f.drive2);
            }) && f.recorder->isRecording(f.channel(0));
        }));
    }

    void diskHeaderBoxFollowsTheRows()
    {
        PageEnv p(KVUser::SuperUser, 2);
        Widget_local_record_RunningInfo page;
        QTableWidget *table = page.diskTable();
        QCOMPARE(page.diskHeaderBox()->checkState(), Qt::Checked);
        table->item(1, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(page.diskHeaderBox()->checkState(), Qt::PartiallyChecked);
        table->item(0, 0)->setCheckState(Qt::Unchecked);
        QCOMPARE(page.diskHeaderBox()->checkState(), Qt::Unchecked);
        table->item(0, 0)->setCheckState(Qt::Checked);
        QCOMPARE(page.diskHeaderBox()->checkState(), Qt::PartiallyChecked);
        // A click on the half-ticked box ticks every row, and a click on the full one clears them.
        // The half state comes only from the rows.
        page.diskHeaderBox()->click();
        QCOMPARE(table->item(0, 0)->checkState(), Qt::Checked);
        QCOMPARE(table->item(1, 0)->checkState(), Qt::Checked);
        page.diskHeaderBox()->click();
        QCOMPARE(table->item(0, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(table->item(1, 0)->checkState(), Qt::Unchecked);
    }

    void folderCellChooser()
    {
        PageEnv p(KVUser::SuperUser, 2);
        Widget_local_record_RunningInfo page;
        QTableWidget *table = page.diskTable();
        // Save path 0 is the one in use, and that is why the folder in row 0 cannot be changed
        // below and why row 1 serves for the rest.
        QCOMPARE(KVTreeModel::instance()->currentSavePathIndex(), 0);

        emit table->itemDoubleClicked(table->item(0, 1));
        QCOMPARE(p.env.toasts, QStringList{T(1258)});
        QCOMPARE(table->cellWidget(0, 1), nullptr);

        // An open local playback also blocks the change, even for a drive that is not in use. The
        // flag is taken back before the chooser is tried.
        KVTreeModel::instance()->setLocalPlaybackOpen(true);
        emit table->itemDoubleClicked(table->item(1, 1));
        QCOMPARE(p.env.toasts.last(), T(1257));
        QCOMPARE(table->cellWidget(1, 1), nullptr);
        KVTreeModel::instance()->setLocalPlaybackOpen(false);

        // Only the folder column opens a chooser; a double click on column 2 of the same row does
        // nothing.
        emit table->itemDoubleClicked(table->item(1, 2));
        QCOMPARE(table->cellWidget(1, 2), nullptr);
        emit table->itemDoubleClicked(table->item(1, 1));
        auto *chooser = qobject_cast<KvFileComboBox *>(table->cellWidget(1, 1));
        QVERIFY(chooser);
        QCOMPARE(chooser->currentText(), table->item(1, 1)->text());
        QCOMPARE(chooser->dialogTitle(), T(1259));
        QCOMPARE(chooser->startDirectory(), table->item(1, 1)->text());

        // Save shows the save paths again, without the chooser.
        const QString folder = table->item(1, 1)->text();
        // Emitting the signal does not move the current cell as a real double click would, so it
        // is set by hand before a folder is picked.
        table->setCurrentCell(1, 1);
        chooser->insertItem(0, "/elsewhere");
        chooser->setCurrentIndex(0);
        // Picking a folder changes the text in the table only. Save lists the save paths anew, so
        // the cell goes back to the old folder and the stored path is the same as before.
        QCOMPARE(table->item(1, 1)->text(), QString("/elsewhere"));
        page.saveButton()->click();
        QCOMPARE(table->cellWidget(1, 1), nullptr);
        QCOMPARE(table->item(1, 1)->text(), folder);
        QCOMPARE(KVTreeModel::instance()->savePaths().at(1).path, folder);
    }

    void withoutTheRightOverwriteSettingsAreLocked()
    {
        PageEnv p(KVUser::Operator);
        Widget_local_record_RunningInfo page;
        QVERIFY(!page.loopBox()->isEnabled());
        QVERIFY(!page.autoDeleteBox()->isEnabled());
        QVERIFY(!page.daysEdit()->isEnabled());
        QVERIFY(!page.saveButton()->isEnabled());
        QVERIFY(!page.diskHeaderBox()->isEnabled());
        QVERIFY(!(page.diskTable()->item(0, 0)->flags() & Qt::ItemIsUserCheckable));
        // The right covers the overwrite settings and the drives. Starting and stopping stay open
        // to an operator without it.
        QVERIFY(page.startButton()->isEnabled());
        QVERIFY(page.stopButton()->isEnabled());
        // With the right, this double click on the drive in use would bring a toast; without it
        // the click is ignored in silence.
        emit page.diskTable()->itemDoubleClicked(page.diskTable()->item(0, 1));
        QVERIFY(p.env.toasts.isEmpty());

        setSuperUser(true);
        page.curUserChangeRes();
        QVERIFY(page.loopBox()->isEnabled());
        QVERIFY(page.daysEdit()->isEnabled());
        QVERIFY(page.saveButton()->isEnabled());
        QVERIFY(page.diskTable()->item(0, 0)->flags() & Qt::ItemIsUserCheckable);
    }

    // Rows with two-digit numbers and a device named as the network search names it: the box
    // under the header's, the numbers whole, names out of their column's reach in tool tips.
    void stateRowsShowWhole()
    {
        RegistryTestEnv env;
        RecorderFixture f(1, QStringLiteral("192.168.77.12:7070"), 16, 12);
        // The real English texts are loaded because their width decides what is cut; the short
        // numbered texts would not show it.
        loadLanguage(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml"));
        Widget_local_record_RunningInfo page;
        page.resize(1366, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A schedule the database was too busy to give at once comes with its next read.
        QTRY_COMPARE_WITH_TIMEOUT(page.stateTable()->model()->rowCount(), 12, 60000);
        // The last rows carry the two-digit numbers, and only visible cells have a place to be
        // measured. Model row 11 is the twelfth and last row.
        page.stateTable()->scrollToBottom();
        QCOMPARE(WidgetGeometry::cutCells(&page), QStringList());
        // The row's box lies at the cell's left, under the header's, not over the number's
        // place in the middle of the column.
        KvTableView *table = page.stateTable();
        const QRect cell = table->visualRect(table->model()->index(11, 0));
        const QImage shot = table->viewport()->grab(cell).toImage();
        // The colour near the right edge, at half height, serves as the background, so the search
        // works whatever colour the row is painted in.
        const int background = qGray(shot.pixel(shot.width() - 2, shot.height() / 2));
        int firstDrawn = -1;
        // The columns are searched from the left until one has a pixel more than 30 grey levels
        // off the background, which passes over faint shading. Two pixels are left out at the
        // edges for the cell's own lines. The break ends the inner loop and the condition on
        // firstDrawn the outer one.
        for (int x = 2; x < shot.width() && firstDrawn < 0; ++x) {
            for (int y = 2; y < shot.height() - 2; ++y) {
                if (std::abs(qGray(shot.pixel(x, y)) - background) > 30) {
                    firstDrawn = x;
                    break;
                }
            }
        }
        QVERIFY2(firstDrawn >= 0 && firstDrawn < 12, qPrintable(QString::number(firstDrawn)));
        // The language belongs to the whole process, so the numbered texts are loaded again for
        // the tests that follow.
        NumberedLanguage::load();
    }

    // Where the table has room, its group, device, channel and address cells show their words
    // whole, not cut to "192.168.77.2..." beside an empty stretch of the last column: at the
    // client's widths, with a name as the LAN search gives it and a longer one.
    void stateNamesFitWhereThereIsRoom_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        for (const int width : {1024, 1366, 1920}) {
            QTest::addRow("address name at %d", width) << "192.168.77.21:7070" << width;
            QTest::addRow("long name at %d", width) << "Warehouse back door 2" << width;
        }
    }

    void stateNamesFitWhereThereIsRoom()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        RegistryTestEnv env;
        RecorderFixture f(1, name, 4, 2);
        loadLanguage(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml"));
        Widget_local_record_RunningInfo page;
        page.resize(width, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        KvTableView *table = page.stateTable();
        QAbstractItemModel *model = table->model();
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 2, 60000);
        // Column widths may still be waiting in the event queue after the rows arrive; they are
        // let through before anything is measured.
        QCoreApplication::processEvents();
        QStringList cut;
        for (int row = 0; row < model->rowCount(); ++row) {
            // Column 0 holds the tick box and the number and is left out; columns 1 to 4 are those
            // with names and addresses.
            for (int column = 1; column <= 4; ++column) {
                const QModelIndex index = model->index(row, column);
                QStyleOptionViewItem option;
                option.initFrom(table);
                option.rect = table->visualRect(index);
                option.features |= QStyleOptionViewItem::HasDisplay;
                // The delegate's size hint is the width the whole text needs in the table's font.
                // A cell that wants 130 pixels and has 110 is listed as cut. The cells are
                // collected first, so one failure names them all.
                const int wanted = table->itemDelegateForIndex(index)->sizeHint(option, index)
                                       .width();
                if (wanted > option.rect.width())
                    cut << QStringLiteral("%1 needs %2 px, has %3")
                               .arg(index.data().toString()).arg(wanted)
                               .arg(option.rect.width());
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        NumberedLanguage::load();
    }

    void stateHeaderTicksAllAndStartStopFollow()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        NumberedLanguage::load();
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        QVERIFY(f.tickUntil([&] {
            return f.recorder->isRecording(f.channel(0)) && f.recorder->isRecording(f.channel(1));
        }));
        Widget_local_record_RunningInfo page;
        QTRY_COMPARE_WITH_TIMEOUT(page.stateTable()->model()->rowCount(), 2, 60000);
        // No channel is ticked yet, so Start has nothing to work on and answers with a message.
        page.startButton()->click();
        QCOMPARE(env.toasts.last(), T(502));

        QHeaderView *header = page.stateTable()->horizontalHeader();
        // Only the header of column 0 ticks the channels. A click on another header must leave
        // them alone, or sorting out a column would change what Start and Stop act on.
        emit header->sectionClicked(3);
        QVERIFY(!f.channel(0)->IsChecked);
        emit header->sectionClicked(0);
        QVERIFY(f.channel(0)->IsChecked && f.channel(1)->IsChecked);
        page.stopButton()->click();
        // Stopping and starting show in the status column only after some ticks, so both are
        // waited for. The ticks stay in place between them, and Start needs no new selection.
        QVERIFY(f.tickUntil([&] { return f.status(0) == T(512) && f.status(1) == T(512); }));
        QVERIFY(!f.recorder->isStreaming(f.channel(0)));
        page.startButton()->click();
        QVERIFY(f.tickUntil([&] { return f.status(0) == T(509) && f.status(1) == T(509); }));
        emit header->sectionClicked(0);
        QVERIFY(!f.channel(0)->IsChecked && !f.channel(1)->IsChecked);
    }

    // ---- the tab

    void tabOpensOnManagementAndKeepsEdits()
    {
        PageEnv p;
        // The registry is shared by the process. It is emptied here so that the page found is the
        // one just registered, and again at the end.
        KVPageRegistry::reset();
        LocalRecordingSetup::registerPage();
        const KVPageKind *kind = KVPageRegistry::findByViewType(KVPageKind::LocalRecordSchedule);
        QVERIFY(kind);
        QCOMPARE(kind->objectName, QString("localrecordschedule"));
        QCOMPARE(kind->textId, 1315);
        QWidget owner;
        // The page has both a parent and this pointer as owner. That works because the pointer,
        // declared after the parent, deletes the page first and the page then leaves the parent's
        // list of children.
        std::unique_ptr<QWidget> created(kind->create(&owner));
        auto *page = qobject_cast<Widhet_Local_record_ScheAndMng *>(created.get());
        QVERIFY(page);
        QCOMPARE(page->objectName(), QString("localrecordschedule"));
        QCOMPARE(page->mainWindow(), &owner);
        QWidget other;
        // The main window is what was set last and not simply the parent widget: the page stays a
        // child of owner here.
        page->setOwnerWindow(&other);
        QCOMPARE(page->mainWindow(), &other);
        QCOMPARE(page->managementButton()->text(), T(1291));
        QCOMPARE(page->scheduleButton()->text(), T(1292));

        owner.show();
        // isVisibleTo() asks whether the part would show if the page did, so the answer does not
        // depend on the page itself being on screen.
        QVERIFY(page->managementPage()->isVisibleTo(page));
        QVERIFY(!page->schedulePage()->isVisibleTo(page));

        page->scheduleButton()->click();
        QVERIFY(page->schedulePage()->isVisibleTo(page));
        QVERIFY(!page->managementPage()->isVisibleTo(page));
        // One edit is made on each side and none is saved. Switching must keep both in their
        // fields and, as the empty table at the end shows, must not store them.
        page->schedulePage()->minutesEdit()->setText("17");
        page->schedulePage()->weekdayBoxes().at(4)->click();
        page->managementPage()->daysEdit()->setText("12");
        page->managementButton()->click();
        QVERIFY(page->managementPage()->isVisibleTo(page));
        QVERIFY(!page->schedulePage()->isVisibleTo(page));
        page->scheduleButton()->click();
        QCOMPARE(page->schedulePage()->minutesEdit()->text(), QString("17"));
        QVERIFY(page->schedulePage()->weekdayBoxes().at(4)->isChecked());
        QCOMPARE(page->managementPage()->daysEdit()->text(), QString("12"));
        QCOMPARE(rowsOf("TLocalRecordStrategyTime"), 0);
        // The page is deleted while its owner still exists and before the registry is emptied.
        created.reset();
        KVPageRegistry::reset();
    }

    // The state column follows the week rows saved and the clock over the half hours, started
    // or not; a channel without a strategy keeps what was reported for it.
    void stateFollowsTheWeekRowsAndTheClock()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        NumberedLanguage::load();
        QDateTime now(QDate::currentDate(), QTime(10, 10));
        // The clock reads the variable by reference, so changing now moves the time for the code
        // under test. The guard takes the source away before the variable goes out of scope.
        KVRecordClock::setSource([&now] { return now; });
        const auto restore = qScopeGuard([] { KVRecordClock::setSource(nullptr); });
        KVRecordScheModelManager *manager = KVRecordScheModelManager::instance();
        // 10:00 to 10:30 of every day.
        auto *row = new KVLocalRecordStrategyTime;
        row->StrategyID = f.strategy->ID;
        // Bit 20 is the half hour that starts 20 times 30 minutes after midnight, at 10:00. The
        // clock stands at 10:10, inside it.
        row->NomalRecord = KVLocalRecordStrategyTime::halfHourMaskFromNumber(quint64(1) << 20);
        QVERIFY(manager->replaceStrategyTimes(f.strategy->ID, {row}));
        f.channel(0)->IsStart = false;
        f.channel(1)->IsStart = false;
        // Stopped, as the recorder reports the channels it stops, from outside the schedule.
        f.table->applyReport(f.channel(0), {-1, 2});
        f.table->applyReport(f.channel(1), {-1, 2});
        f.table->applyReport(f.channel(3), {-2, 2});
        QSignalSpy changed(f.table, &QAbstractItemModel::dataChanged);
        f.table->refreshScheduleStates();
        QCOMPARE(f.schedule(0), T(506));
        QCOMPARE(f.schedule(1), T(506));
        QCOMPARE(f.schedule(3), T(508));
        // The first refresh may report changes, so its count is taken as the base. The second, at
        // the same time of day, must not add to it, or views would redraw for nothing.
        const int seen = int(changed.count());
        f.table->refreshScheduleStates();
        QCOMPARE(int(changed.count()), seen);   // nothing changed, nothing told

        // 10:40 lies in cell 21, which is not set, so both channels drop out of the schedule
        // without anything being saved or reported.
        now.setTime(QTime(10, 40));
        f.table->refreshScheduleStates();
        QCOMPARE(f.schedule(0), T(505));
        QCOMPARE(f.schedule(1), T(505));
        // A report of the recorder cannot put a channel back in a schedule it is out of.
        f.table->applyReport(f.channel(0), {0, 2});
        QCOMPARE(f.schedule(0), T(505));
        QCOMPARE(f.schedule(3), T(508));
        // One day on and 2400 seconds back from 10:40 is exactly 10:00 on the next day. The first
        // moment of a half hour counts as inside, and the every-day row holds on another date too.
        now = now.addDays(1).addSecs(-40 * 60);
        f.table->refreshScheduleStates();
        QCOMPARE(f.schedule(0), T(506));
    }

    // A new strategy for a whole device, from the tree to files on disk, as an operator does it.
    void wholeDeviceFromScheduleToRecording()
    {
        RegistryTestEnv env;
        RecorderFixture f;
        NumberedLanguage::load();
        QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
        Widhet_Local_record_ScheAndMng tab;
        tab.resize(1000, 700);
        tab.show();
        tab.scheduleButton()->click();
        Widget_local_record_schedule *editor = tab.schedulePage();
        editor->newButton()->click();
        KVLocalRecordStrategy *mine = f.groups.currentRecordSchedule();
        QVERIFY(mine && mine != f.strategy);
        editor->everyDayBox()->click();
        // The drag works with the board's cell width, so the window has to be laid out before it
        // is painted on.
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        dragCells(editor->weekRow(0), 0, 47);
        QCOMPARE(editor->weekRow(0)->schedule(), wholeDay());
        const QModelIndex device = f.groups.index(0, 0, f.groups.index(0, 0));
        // The value 2 is Qt::Checked. Ticking the device assigns its four channels, and that is
        // why four schedule rows are expected after the save.
        QVERIFY(f.groups.setData(device, 2, KVGroupsModel::RecordScheduleCheckRole));
        editor->saveButton()->click();
        QCOMPARE(env.toasts.last(), T(1288));
        QCOMPARE(rowsOf("TLocalRecordSchedule", QString(" WHERE StrategyID = %1").arg(mine->ID)),
                 4);
        QCOMPARE(rowsOf("TLocalRecordStrategyTime",
                        QString(" WHERE StrategyID = %1 AND weekDay = 0 AND NomalRecord = %2")
                            .arg(mine->ID)
                            .arg((quint64(1) << 48) - 1)),
                 1);

        tab.managementButton()->click();
        Widget_local_record_RunningInfo *mng = tab.managementPage();
        // The channels of the new strategy reach the state table while the recorder is ticked, so
        // the row count is waited for and not read at once.
        QVERIFY(f.tickUntil([&] { return mng->stateTable()->model()->rowCount() == 4; }));
        // The schedule saved shows at once, before Start Record: every channel is in it.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.schedule(i), T(506));
        // Start and Stop act on the ticked channels; this one click ticks the whole device for
        // both.
        emit mng->stateTable()->horizontalHeader()->sectionClicked(0);
        mng->startButton()->click();
        QVERIFY(f.tickUntil([&] {
            for (int i = 0; i < 4; ++i) {
                if (f.status(i) != T(509))
                    return false;
            }
            return true;
        }));
        mng->stopButton()->click();
        QVERIFY(f.tickUntil([&] {
            for (int i = 0; i < 4; ++i) {
                if (f.status(i) != T(512))
                    return false;
            }
            return true;
        }));

        // What a restart reads back.
        const qint64 mineId = mine->ID;
        // Without the old instance the next call has to build the strategies from the database, so
        // the checks see what was stored and not what was still in memory.
        KVRecordScheModelManager::destroyInstance();
        KVRecordScheModelManager *again = KVRecordScheModelManager::instance();
        QVERIFY(again->strategyById(mineId));
        const QList<KVRecordScheModelManager::WeekMask> masks = again->strategyMasks(mineId);
        QCOMPARE(masks.size(), 1);
        QCOMPARE(masks.at(0).normal, (quint64(1) << 48) - 1);
        int assigned = 0;
        // Assignments of the fixture's own strategy are stored too, so only those with the new id
        // are counted.
        for (const KVLocalRecordSchedule &s : again->schedules())
            assigned += s.StrategyID == mineId ? 1 : 0;
        QCOMPARE(assigned, 4);
    }
};

// The macro supplies the program's entry point. The moc file is included after it because a class
// with Q_OBJECT declared in a source file needs its generated code in the same unit.
REGISTRY_TEST_MAIN(TestLocalRecordPage)
#include "tst_localrecordpage.moc"
