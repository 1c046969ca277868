// A schedule's Save judges first, stores next and shows last: a channel ticked in the tree takes
// a row in the state table and follows the strategy only once a Save stored it.
#include "NumberText.h"
#include "NumberedLanguage.h"
#include "RecorderFixture.h"
#include "RecordingTestSupport.h"
#include "RegistryTestEnv.h"

#include "KVLocalRecordStrategy.h"
#include "Widget_RecordSche_time.h"
#include "Widget_local_record_schedule.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString T(int id)
{
    return NumberedLanguage::text(id);
}

int rowsOf(const QString &table, const QString &where = QString())
{
    return RegistryTestEnv::scalar("SELECT COUNT(*) FROM " + table + where).toInt();
}
} // namespace

class TestScheduleSave : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetLocalRecording(); }
    void cleanup() { forgetRecorder(); }

    void refusedSaveShowsAndStoresNothing_data();
    void refusedSaveShowsAndStoresNothing();
    void leftPageDropsItsTicks();
};

void TestScheduleSave::refusedSaveShowsAndStoresNothing_data()
{
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<bool>("noDay");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("said");
    // The words of the number rule, with the range (worded once the language is loaded).
    const QString range = QStringLiteral("range");
    QTest::newRow("file of 1 minute") << "1" << false << QString() << range;
    QTest::newRow("file of 61 minutes") << "61" << false << QString() << range;
    QTest::newRow("file of 0 minutes") << "0" << false << QString() << range;
    QTest::newRow("no file length") << "" << false << QString() << range;
    QTest::newRow("no day") << "30" << true << QString() << T(1286);
    QTest::newRow("strategy not stored")
        << "30" << false << "BEFORE UPDATE ON TLocalRecordStrategy" << T(1290);
    QTest::newRow("channel's row not stored")
        << "30" << false << "BEFORE INSERT ON TLocalRecordSchedule" << T(1289);
}

// A whole day painted, a channel ticked, a Save refused for each reason in turn: the state
// table has no row for the channel, the channel follows no strategy, records nothing and has
// no stored row. The Save that succeeds then does all of it.
void TestScheduleSave::refusedSaveShowsAndStoresNothing()
{
    QFETCH(QString, minutes);
    QFETCH(bool, noDay);
    QFETCH(QString, refusal);
    QFETCH(QString, said);
    RegistryTestEnv env;
    RecorderFixture f;
    NumberedLanguage::load();
    if (said == QLatin1String("range"))
        said = NumberText::rangeMessage(QString(), 5, 60);
    QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
    Widget_local_record_schedule page;
    QCOMPARE(f.groups.currentRecordSchedule(), f.strategy);
    QVERIFY(page.everyDayBox()->isChecked());
    QVERIFY(f.tickUntil([&] { return f.recorder->isRecording(f.channel(0)); }));
    KVGroupChannel *ticked = f.channel(2);
    const int tableRows = f.table->rowCount();
    const int storedRows = rowsOf("TLocalRecordSchedule");

    const QModelIndex device = f.groups.index(0, 0, f.groups.index(0, 0));
    QVERIFY(f.groups.setData(f.groups.index(2, 0, device), 2,
                             KVGroupsModel::RecordScheduleCheckRole));
    // The box shows the tick at once: it is the operator's edit.
    QCOMPARE(f.groups.index(2, 0, device).data(KVGroupsModel::RecordScheduleCheckRole).toInt(),
             2);
    if (noDay)
        page.everyDayBox()->click();
    page.minutesEdit()->setText(minutes);
    if (!refusal.isEmpty()) {
        QVERIFY(RegistryTestEnv::exec(
            "CREATE TRIGGER refuse " + refusal + " BEGIN SELECT RAISE(ABORT, 'no'); END"));
    }
    env.toasts.clear();
    page.saveButton()->click();
    QVERIFY2(page.lastTip() == said || env.toasts.value(0) == said,
             qPrintable(page.lastTip() + " / " + env.toasts.join(" | ")));

    const auto nothingShownOrStored = [&] {
        QCOMPARE(f.table->rowOf(ticked), -1);
        QCOMPARE(f.table->rowCount(), tableRows);
        QCOMPARE(ticked->m_recordStrategy, nullptr);
        QVERIFY(!f.strategy->channels().contains(ticked));
        QCOMPARE(rowsOf("TLocalRecordSchedule"), storedRows);
        QCOMPARE(rowsOf("TLocalRecordSchedule", QString(" WHERE ChannelID = %1").arg(ticked->ID)),
                 0);
    };
    nothingShownOrStored();
    if (QTest::currentTestFailed())
        return;
    // The recorder's passes go on the stored schedule: the ticked channel is not in it.
    for (int i = 0; i < 3; ++i) {
        f.recorder->tick();
        QCoreApplication::processEvents();
    }
    nothingShownOrStored();
    QVERIFY(!f.recorder->isRecording(ticked));
    QCOMPARE(f.groups.index(2, 0, device).data(KVGroupsModel::RecordScheduleCheckRole).toInt(),
             2);

    // Put right, the Save stores the tick and only then shows it.
    if (!refusal.isEmpty())
        QVERIFY(RegistryTestEnv::exec("DROP TRIGGER refuse"));
    if (noDay)
        page.everyDayBox()->click();
    page.weekRow(0)->setSchedule(QBitArray(48, true));
    page.minutesEdit()->setText(QStringLiteral("30"));
    env.toasts.clear();
    page.saveButton()->click();
    QCOMPARE(env.toasts.value(0), T(1288));
    QCOMPARE(ticked->m_recordStrategy, f.strategy);
    QVERIFY(f.strategy->channels().contains(ticked));
    QVERIFY(f.table->rowOf(ticked) >= 0);
    QCOMPARE(rowsOf("TLocalRecordSchedule", QString(" WHERE ChannelID = %1").arg(ticked->ID)),
             1);
}

// Left without a Save (the page asks nothing), its ticks go with it: the tree shows what is
// stored again and a close stores none of them.
void TestScheduleSave::leftPageDropsItsTicks()
{
    RegistryTestEnv env;
    RecorderFixture f;
    NumberedLanguage::load();
    QTRY_COMPARE(f.shop->status(), int(KVDevice::LoggedIn));
    KVGroupChannel *ticked = f.channel(2);
    const QModelIndex device = f.groups.index(0, 0, f.groups.index(0, 0));
    const QModelIndex box = f.groups.index(2, 0, device);
    const int role = KVGroupsModel::RecordScheduleCheckRole;
    {
        Widget_local_record_schedule page;
        QCOMPARE(f.groups.currentRecordSchedule(), f.strategy);
        QVERIFY(f.groups.setData(box, 2, role));
        QCOMPARE(box.data(role).toInt(), 2);
    }
    QVERIFY(!f.groups.hasUnsavedRecordTicks());
    QCOMPARE(box.data(role).toInt(), 0);
    QCOMPARE(device.data(role).toInt(), 1);
    QVERIFY(f.groups.flush());
    QCOMPARE(ticked->m_recordStrategy, nullptr);
    QVERIFY(!f.strategy->channels().contains(ticked));
    QCOMPARE(rowsOf("TLocalRecordSchedule", QString(" WHERE ChannelID = %1").arg(ticked->ID)),
             0);
}

QTEST_MAIN(TestScheduleSave)
#include "tst_schedulesave.moc"
