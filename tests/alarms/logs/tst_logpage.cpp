/*
 * Drives one log page widget the way an operator would, through its filter boxes and its search,
 * backup and import buttons, and checks the table, toasts and files that result. The registry, the
 * page and a temporary folder are created once and shared, so filter choices, table rows and
 * database rows left by one slot are there for the next, and slots that need a known state set it
 * themselves. A choice passes through choose(), which also emits the signal a user's click would.
 * A search passes through searchedRows(), which waits for the model to reset twice. Backups travel
 * through a replaceable file chooser, so no dialog opens.
 */
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVDeviceLimits.h"
#include "KVLogRecordMakers.h"
#include "KVSkin.h"
#include "KVLogTables.h"
#include "KVSystemLog.h"
#include "KVLogBackup.h"
#include "KVLogBackupReader.h"
#include "KVLogBackupRows.h"
#include "KVLogStruct.h"
#include "KVLogTimer.h"
#include "KVSystemLog.h"
#include "SqlConnection.h"
#include "UserSettings.h"
#include "KVLogsModel.h"
#include "KVLogWriter.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "KvComboBox.h"
#include "KvFileNameProvider.h"
#include "CloseInWait.h"
#include "DatabaseFaults.h"
#include "ModelTestEnv.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"
#include "HashLanguage.h"
#include "LogDbFixture.h"
#include "ToastLog.h"
#include "Widget_Log.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QScopeGuard>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

// Only ID and Type are set here; the ids used, 1 and 2, match the TUser rows that initTestCase
// inserts. The object comes from the heap and is not freed by this helper.
KVUser *user(qint64 id, int type)
{
    auto *u = new KVUser;
    u->ID = id;
    u->Type = quint8(type);
    return u;
}

// The comment is placed between single quotes in the SQL as it stands, so it must not contain a
// quote itself. Only TSystemLog is counted.
int logRows(const char *comment)
{
    return LogDbFixture::count(
        QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE Comment = '%1'")
            .arg(QLatin1String(comment)));
}

} // namespace

// The log page over a scratch database with the client's own models and log writer.
class tst_LogPage : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the rows go in first, because later slots expect "admin" in the user
    // column and "Lobby" in the group box. The current user is set between the base models and the
    // rest, and the page comes last, once the models it shows exist.
    void initTestCase()
    {
        QVERIFY(ModelTestEnv::freshDatabase());
        QVERIFY(ModelTestEnv::insertRow("INSERT INTO TUser (ID, Name, Type) VALUES (1, 'admin', 0)")
                > 0);
        QVERIFY(ModelTestEnv::insertRow("INSERT INTO TUser (ID, Name, Type, ParentUserID)"
                                        " VALUES (2, 'op', 2, 1)") > 0);
        QVERIFY(ModelTestEnv::insertRow("INSERT INTO TGroup (ID, Name, OrderNum)"
                                        " VALUES (10, 'Lobby', 0)") > 0);
        // Each text begins with its own id and then carries its arguments, so a test can recognise
        // a message by a prefix such as "#4821 " and read the arguments by position. Ids that are
        // not loaded are expected as the bare number, for example "#1745".
        HashLanguage::load({{4693, QStringLiteral("#4693 %1: %2")},
                            {4690, QStringLiteral("#4690 %1")},
                            {4825, QStringLiteral("#4825 %1")},
                            {4817, QStringLiteral("#4817 %1 %2 %3")},
                            {4818, QStringLiteral("#4818 %1")},
                            {4821, QStringLiteral("#4821 %1 %2")},
                            {5011, QStringLiteral("#5011 %1 %2 %3")},
                            {4944, QStringLiteral("#4944 %1")}});
        QKVAdapterInit();
        m_registry = new Model_ServiceLocator;
        m_registry->initBaseModels();
        Model_ServiceLocator::setCurrentUser(user(1, KVUser::SuperUser));
        m_registry->initModels();
        m_page = new Widget_Log;
        m_page->show();
    }

    // Teardown runs in reverse: the page goes before the registry whose models it shows, and the
    // adapter is released last. The chooser is cleared first because it is static and may still
    // hold a lambda that captured locals of a finished slot.
    void cleanupTestCase()
    {
        KvFileNameProvider::setChooser(nullptr);
        delete m_page;
        delete m_registry;
        QKVAdapterRelease();
    }

    // Index 2 is the system log. Its 12 entries are "all types" plus 11 kinds, the same 11 that
    // everySystemCodeHasItsTextItsSubjectAndItsKind writes and finds one by one.
    void systemLogDisablesPlacesAndListsItsKinds()
    {
        choose("m_pCbLogType", 2);
        QCOMPARE(combo("m_pCbMinorType")->count(), 12);
        QCOMPARE(combo("m_pCbMinorType")->itemText(4), QStringLiteral("#1664"));
        QCOMPARE(combo("m_pCbMinorType")->itemText(9), QStringLiteral("#4687"));
        QCOMPARE(combo("m_pCbMinorType")->itemText(11), QStringLiteral("#4993"));
        QVERIFY(!combo("m_pCbGroup")->isEnabled());
        QVERIFY(!combo("m_pCbGroupDevice")->isEnabled());
        QVERIFY(!combo("m_pCbGroupChannel")->isEnabled());
    }

    // A kind's mask tells which place filters apply to it: 0 enables none, 3 the group and device
    // boxes, 7 the channel box as well. The test goes from 0 to 7, so the boxes have to be enabled
    // again and not merely left as they were.
    void kindMaskEnablesPlaces()
    {
        choose("m_pCbLogType", 1);
        choose("m_pCbMinorType", 13);   // log search: mask 0
        QVERIFY(!combo("m_pCbGroup")->isEnabled());
        QVERIFY(!combo("m_pCbGroupDevice")->isEnabled());
        choose("m_pCbMinorType", 3);    // live view: mask 7
        QVERIFY(combo("m_pCbGroup")->isEnabled());
        QVERIFY(combo("m_pCbGroupDevice")->isEnabled());
        QVERIFY(combo("m_pCbGroupChannel")->isEnabled());
        choose("m_pCbGroup", 1);
        QCOMPARE(combo("m_pCbGroup")->currentText(), QStringLiteral("Lobby"));
        // No device was put in Lobby, so the device box holds nothing beyond its first entry.
        QCOMPARE(combo("m_pCbGroupDevice")->count(), 1);
        // The page is shared, so a group left selected would narrow the searches of later slots.
        choose("m_pCbGroup", 0);
    }

    // A search is itself an operation that is logged, so even an otherwise empty operation log
    // yields a row: type #1745 by admin. The rows arrive after the click returns, hence the
    // polling, and the backup button is enabled only once there are rows to save.
    void searchFindsItsOwnRowThenBacksUp()
    {
        choose("m_pCbLogType", 1);
        choose("m_pCbMinorType", 0);
        QVERIFY(!m_page->backupButton()->isEnabled());
        QTest::mouseClick(m_page->searchButton(), Qt::LeftButton);
        QTRY_VERIFY(m_page->model()->rowCount() > 0);
        QCOMPARE(m_page->model()->data(m_page->model()->index(0, 2)).toString(),
                 QStringLiteral("#1745"));
        QCOMPARE(m_page->model()->data(m_page->model()->index(0, 3)).toString(),
                 QStringLiteral("admin"));
        QVERIFY(m_page->backupButton()->isEnabled());

        // The suffix is added only when missing: "x" becomes x.xml, while "y.xml" keeps its name
        // and does not become y.xml.xml.
        for (const QString &name : {QStringLiteral("x"), QStringLiteral("y.xml")}) {
            const QString chosen = m_tmp.filePath(name);
            // The chooser answers only when asked with title #1028, otherwise with an empty name,
            // so a backup that asks under another title writes no file. It refers to a variable of
            // this loop pass and must be replaced before it is called again.
            KvFileNameProvider::setChooser([&](int, const QString &title, const QString &) {
                return title == QStringLiteral("#1028") ? chosen : QString();
            });
            m_page->backupButton()->click();
        }
        QVERIFY(QFile::exists(m_tmp.filePath("x.xml")));
        QVERIFY(QFile::exists(m_tmp.filePath("y.xml")));
        QVERIFY(!QFile::exists(m_tmp.filePath("y.xml.xml")));

        // Viewing the backup shows the same rows, numbered from 1.
        const int rows = m_page->model()->rowCount();
        const QString shownTime = m_page->model()->data(m_page->model()->index(0, 1)).toString();
        // The path is rebuilt from the member folder at each call, so this chooser refers to no
        // local of the slot.
        KvFileNameProvider::setChooser([this](int, const QString &, const QString &) {
            return m_tmp.filePath("x.xml");
        });
        // The import replaces the table before click() returns, so the results are compared at
        // once without polling.
        m_page->importButton()->click();
        QCOMPARE(m_page->model()->rowCount(), rows);
        QCOMPARE(m_page->model()->data(m_page->model()->index(0, 1)).toString(), shownTime);
        QCOMPARE(m_page->model()->data(m_page->model()->index(0, 0)).toInt(), 1);
    }

    // Well-formed XML whose root is Log instead of Logs counts as a backup without rows. The table
    // is emptied, unlike with an unreadable file, which leaves it alone.
    void viewingForeignBackups()
    {
        QFile f(m_tmp.filePath("other.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<Log><HappenTime>a</HappenTime></Log>");
        f.close();
        KvFileNameProvider::setChooser([&](int, const QString &, const QString &) {
            return f.fileName();
        });
        m_page->importButton()->click();
        QCOMPARE(m_page->model()->rowCount(), 0);
    }

    void unreadableBackupSaysWhyAndKeepsTheTable()
    {
        // One row marked "kept" stands in the table beforehand, so that a failed import which
        // cleared it would show as a count of 0.
        auto *r = new KVLogStruct;
        r->m_strHappenTime = QStringLiteral("kept");
        m_page->model()->setLogs({r});
        const QString path = m_tmp.filePath("deep.xml");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 100000 elements are opened and none closed. Reading stops at the depth limit, and the
        // toast nests one text in another: #4693 takes the path and, as its reason, #4690 with
        // kMaxDepth.
        f.write("<Logs><Log>" + QByteArray("<b>").repeated(100000) + "</Log></Logs>");
        f.close();
        KvFileNameProvider::setChooser([&](int, const QString &, const QString &) {
            return path;
        });
        ToastLog toasts;
        m_page->importButton()->click();
        QCOMPARE(m_page->model()->rowCount(), 1);
        QTRY_VERIFY(toasts.texts().contains(
            QStringLiteral("#4693 %1: #4690 %2")
                .arg(QDir::toNativeSeparators(path))
                .arg(KVLogBackup::kMaxDepth)));
    }

    // Rows read from a backup look like the log's own: the page names the file they come from
    // while they show, and Search takes the note away with them.
    void backupRowsNameTheirFile()
    {
        // The file is written in an inner block so that QFile's destructor flushes and closes it
        // before the page reads it.
        const QString path = m_tmp.filePath("named.xml");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<?xml version = '1.0' encoding='UTF-8'?>\n<Logs><Log><HappenTime>t"
                    "</HappenTime><Content>k</Content></Log></Logs>\n");
        }
        auto *note = m_page->findChild<QLabel *>(QStringLiteral("m_pSourceNote"));
        QVERIFY(note);
        QVERIFY(m_page->searchButton()->isEnabled());
        // A search first removes any note an earlier import left, so that the note seen afterwards
        // comes from this backup. The note is expected to go within the click, before any rows
        // arrive.
        m_page->searchButton()->click();
        QVERIFY(!note->isVisible());
        QVERIFY(m_page->viewBackup(path));
        QCOMPARE(m_page->model()->rowCount(), 1);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("#4944 %1").arg(QDir::toNativeSeparators(path)));
        m_page->searchButton()->click();
        QVERIFY(!note->isVisible());
    }

    // The backup is read under a wait that serves the window's events: a page closed meanwhile
    // is deleted inside it, and its rows go nowhere.
    void pageClosedWhileABackupIsRead()
    {
        const QString path = m_tmp.filePath("closed.xml");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<?xml version = '1.0' encoding='UTF-8'?>\n<Logs><Log><HappenTime>t"
                    "</HappenTime><Content>k</Content></Log></Logs>\n");
        }
        // A page of its own is used because it gets deleted; the shared one has to outlive this
        // slot.
        auto *page = new Widget_Log;
        // The QPointer turns null when the page is deleted. After viewBackup returns, the raw
        // pointer must not be used, so only this one is checked.
        const QPointer<Widget_Log> watched(page);
        page->show();
        // This must be in place before viewBackup is called, since the closing happens inside that
        // call. The interrupted read then reports false.
        CloseInWait close(page);
        QVERIFY(!page->viewBackup(path));
        QVERIFY(close.closed);
        QVERIFY(!watched);
    }

    // A backup of any size is read off the window's thread and held a few pages at a time:
    // every row still shows where it belongs, and a backup of what is shown holds the same
    // rows in the same order. A cancelled read leaves the table as it was.
    void aBackupIsReadOffTheWindowAndHeldAPageAtATime()
    {
        // More pages than the cache can hold, and a last page that is not full. If a page had 100
        // rows and the cache 4 pages, this would be 100 * 7 + 37 = 737 rows on 8 pages, the last
        // with 37.
        const int count = KVLogBackupRows::PageRows * (KVLogsModel::CachedPages + 3) + 37;
        const QString path = m_tmp.filePath("large.xml");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray xml = "<?xml version = '1.0' encoding='UTF-8'?>\n<Logs>\n";
            for (int i = 0; i < count; ++i) {
                const QByteArray n = QByteArray::number(i);
                // Each field has its own letter and the row number, so row 12 reads t12, k12, g12,
                // d12, c12 and a mixed-up row or column shows at once. The user name adds a letter
                // that takes two bytes in UTF-8, which makes byte and character positions differ.
                xml += "<Log><HappenTime>t" + n + "</HappenTime><Content>k" + n
                       + "</Content><UserName>u\xc3\xa9" + n + "</UserName><GroupName>g" + n
                       + "</GroupName><GroupDeviceName>d" + n
                       + "</GroupDeviceName><GroupChannelName>c" + n
                       + "</GroupChannelName></Log>\n";
            }
            f.write(xml + "</Logs>\n");
        }
        KVLogBackupReader reader(path);
        QThread *readOn = nullptr;
        // A direct connection runs the lambda on the thread that emits the signal, which is how
        // the reading thread becomes known. The default connection would queue it to this object's
        // thread and always report the test's own.
        connect(&reader, &KVLogBackupReader::progress, this,
                [&](int) { readOn = QThread::currentThread(); }, Qt::DirectConnection);
        // The spy is attached before start(), otherwise a quick read could finish unseen and the
        // wait would time out.
        QSignalSpy read(&reader, &KVLogBackupReader::finished);
        reader.start();
        QVERIFY(read.wait(kTestWaitMs));
        QVERIFY(readOn && readOn != QThread::currentThread());
        QCOMPARE(reader.result(), KVLogBackup::ReadResult::Rows);

        QVERIFY(m_page->viewBackup(path));
        KVLogsModel *m = m_page->model();
        // The view is given the rows a page at a time, as it scrolls.
        QCOMPARE(m->rowCount(), KVLogBackupRows::PageRows);
        // Takes the place of scrolling: each call gives the view more rows, until the model has no
        // more and the full count is reached.
        while (m->canFetchMore({}))
            m->fetchMore({});
        QCOMPARE(m->rowCount(), count);
        // Last row first, then every row: pages are read back wherever the view goes.
        QCOMPARE(m->index(count - 1, 6).data().toString(), QStringLiteral("c%1").arg(count - 1));
        for (int r = 0; r < count; ++r) {
            QCOMPARE(m->index(r, 0).data().toInt(), r + 1);
            QCOMPARE(m->index(r, 1).data().toString(), QStringLiteral("t%1").arg(r));
            QCOMPARE(m->index(r, 3).data().toString(), QStringLiteral("u\u00e9%1").arg(r));
            // Checked at each row, because the cache must stay within its limit throughout the
            // walk and not just at its end.
            QVERIFY(m->cachedPageCount() <= KVLogsModel::CachedPages);
        }
        // The rows are no records of the model's own: only the pages last read are.
        QCOMPARE(m->cachedPageCount(), KVLogsModel::CachedPages);
        QVERIFY(m->rowObjects().isEmpty());
        // The walk ended on the last page, so the first page has long been dropped from the cache
        // and must be read back from the file.
        QCOMPARE(m->index(0, 5).data().toString(), QStringLiteral("d0"));
        const QString again = m_tmp.filePath("again.xml");
        // The model writes a backup while it holds only a few pages, so writing has to fetch the
        // others as it goes.
        QVERIFY(KVLogBackup::write(*m, again));
        // This overload of reading hands over plain records, which the caller owns and deletes
        // below.
        QList<KVLogStruct *> back;
        QCOMPARE(KVLogBackup::read(again, &back), KVLogBackup::ReadResult::Rows);
        QCOMPARE(back.size(), count);
        QCOMPARE(back.last()->m_strTypeText, QStringLiteral("k%1").arg(count - 1));
        QCOMPARE(back.at(count / 2)->m_strGroupName, QStringLiteral("g%1").arg(count / 2));
        qDeleteAll(back);

        // Cancelled before it read anything: no rows and nothing to tell.
        KVLogBackupReader stopped(path);
        QSignalSpy stoppedRead(&stopped, &KVLogBackupReader::finished);
        // Cancelling comes before start(), so the outcome does not depend on how fast the file is
        // read. finished() is still emitted, with result Cancelled and no rows to take.
        stopped.cancel();
        stopped.start();
        QVERIFY(stoppedRead.wait(kTestWaitMs));
        QCOMPARE(stopped.result(), KVLogBackup::ReadResult::Cancelled);
        QVERIFY(!stopped.takeRows());
        QCOMPARE(m->rowCount(), count);
        // Drops the large backup so that later slots begin without it.
        m->setLogs({});
    }

    // Device and channel names from an older database holding what XML cannot carry: the
    // alarm and operation logs are backed up whole, and the backup viewed shows the same names.
    void hostileNamesAreBackedUpWhole()
    {
        // In order: a null character inside a name, terminal escape codes with other control
        // characters, half of a surrogate pair with two noncharacters, and the other half with a
        // CDATA end. The last name also has a backslash and "u0000" as plain text, which must not
        // come back as a null character.
        const QStringList names = {
            QStringLiteral("Gate") + QChar(0) + QStringLiteral("West"),
            QStringLiteral("\x1b[31mDock\x1b[0m\x01\x7f"),
            QStringLiteral("cam ") + QChar(0xD800) + QChar(0xFFFE) + QChar(0xFFFF),
            QStringLiteral("lot ") + QChar(0xDC00) + QStringLiteral("]]> \\u0000"),
        };
        auto *start = m_page->findChild<QDateTimeEdit *>(QStringLiteral("m_pDateStart"));
        auto *end = m_page->findChild<QDateTimeEdit *>(QStringLiteral("m_pDateEnd"));
        QVERIFY(start && end);
        const QDateTime shownFrom = start->dateTime();
        const QDateTime shownTo = end->dateTime();
        // A failing QVERIFY or QCOMPARE returns from the slot at once, so the restoring is left to
        // a guard that runs on that path too. The date range belongs to the shared page, and the
        // chooser refers to a variable of the loop.
        const auto restore = qScopeGuard([&] {
            KvFileNameProvider::setChooser(nullptr);
            start->setDateTime(shownFrom);
            end->setDateTime(shownTo);
            m_page->model()->setLogs({});
        });
        // A one-day range keeps the count to the two rows inserted with that date. The row each
        // search logs for itself carries the time of the run.
        start->setDateTime(QDateTime(QDate(2026, 11, 3), QTime(0, 0)));
        end->setDateTime(QDateTime(QDate(2026, 11, 3), QTime(23, 59, 59)));
        // The value serves both as the index in the log type box and as the choice of table: 0 for
        // alarms, 1 for operations.
        for (int kind : {0, 1}) {
            const QString table = kind == 0 ? QStringLiteral("TAlarmLog")
                                            : QStringLiteral("TOperationLog");
            // Rows whose place is gone name their device and channel, one a line.
            for (int i = 0; i < 2; ++i)
                QVERIFY(ModelTestEnv::insertRow(
                            QStringLiteral("INSERT INTO %1 (UserID, HappenTime, LogType, "
                                           "Content, Comment) VALUES (1, ?, 4, 4, ?)")
                                .arg(table),
                            {QStringLiteral("2026-11-03 08:00:0%1").arg(i),
                             names.at(2 * i) + QLatin1Char('\n') + names.at(2 * i + 1)})
                        > 0);
            choose("m_pCbLogType", kind);
            choose("m_pCbMinorType", 0);
            QCOMPARE(searchedRows(), 2);
            const QAbstractItemModel *m = m_page->model();
            // Filled in pairs, device (column 5) then channel (column 6). The row of 08:00:01
            // comes first with names 2 and 3, so the row of 08:00:00 ends up at positions 2 and 3
            // with names 0 and 1.
            QStringList shown;
            for (int row = 0; row < 2; ++row)
                shown << m->data(m->index(row, 5)).toString()
                      << m->data(m->index(row, 6)).toString();
            // Newest first, as the database gives them back (a surrogate without its pair does
            // not survive its text encoding as it was).
            QCOMPARE(shown.at(2), names.at(0));
            QCOMPARE(shown.at(3), names.at(1));

            const QString chosen = m_tmp.filePath(QStringLiteral("hostile-%1.xml").arg(kind));
            KvFileNameProvider::setChooser([&](int, const QString &, const QString &) {
                return chosen;
            });
            ToastLog toasts;
            // A successful backup is silent, so any toast here means that the names could not be
            // written.
            m_page->backupButton()->click();
            QVERIFY2(toasts.texts().isEmpty(), qPrintable(toasts.texts().join(" | ")));
            QVERIFY(QFile::exists(chosen));
            // The chooser gives the same path for saving and opening, so this reads back the file
            // just written.
            m_page->importButton()->click();
            QCOMPARE(m->rowCount(), 2);
            QStringList viewed;
            for (int row = 0; row < 2; ++row)
                viewed << m->data(m->index(row, 5)).toString()
                       << m->data(m->index(row, 6)).toString();
            // Compared with what the page showed and not with the names inserted, because the
            // database has already changed the unpaired surrogates; the backup itself must add no
            // further change.
            QCOMPARE(viewed, shown);
            // Removes the rows again, since both tables are shared with later slots.
            QVERIFY(ModelTestEnv::query(QStringLiteral("DELETE FROM %1 WHERE HappenTime LIKE "
                                                       "'2026-11-03%'").arg(table))
                        .isActive());
        }
    }

    void unwritableBackupShowsItsToast()
    {
        auto *r = new KVLogStruct;
        r->m_strHappenTime = QStringLiteral("t");
        m_page->model()->setLogs({r});
        // Neither "missing" nor "folder" exists under the temporary folder, so the file cannot be
        // created there.
        const QString chosen = m_tmp.filePath("missing/folder/z");
        KvFileNameProvider::setChooser([&](int, const QString &, const QString &) {
            return chosen;
        });
        // The row was put straight into the model and not found by a search, so the button is
        // enabled by hand.
        m_page->backupButton()->setEnabled(true);
        ToastLog toasts;
        m_page->backupButton()->click();
        // The text, then why: the folder chosen is not there.
        const auto refusal = [&toasts] {
            for (const QString &toast : toasts.texts()) {
                // The prefix is six characters long, so a size above 6 demands a reason behind it.
                // A toast of "#1029 " alone would not count.
                if (toast.startsWith(QStringLiteral("#1029 ")) && toast.size() > 6)
                    return toast;
            }
            return QString();
        };
        QTRY_VERIFY(!refusal().isEmpty());
        QVERIFY2(refusal().contains(QStringLiteral("folder")), qPrintable(refusal()));
        QVERIFY(!QFile::exists(chosen + ".xml"));
    }

    void backupChooserOpensInTheLogFolder()
    {
        auto *r = new KVLogStruct;
        r->m_strHappenTime = QStringLiteral("t");
        m_page->model()->setLogs({r});
        m_page->backupButton()->setEnabled(true);
        QString startFolder;
        // Records the folder the request starts in and returns false, as if the operator had
        // closed the dialog, so nothing is written.
        KvFileNameProvider::setRequestChooser(
            [&](const KvFileNameProvider::Request &request, QString *) {
                startFolder = request.startFolder;
                return false;
            });
        m_page->backupButton()->click();
        // Cleared straight after the click, because the chooser refers to the local startFolder.
        KvFileNameProvider::setRequestChooser(nullptr);
        QVERIFY(!startFolder.isEmpty());
        QCOMPARE(startFolder, KVConfig::instance()->m_logPath.stringValue());
        QVERIFY(!startFolder.startsWith(QCoreApplication::applicationDirPath()));
    }

    void rightsFollowTheCurrentUser()
    {
        // The previous user's rows go with the user; a search is refused with a word.
        auto *row = new KVLogStruct;
        row->m_strHappenTime = QStringLiteral("t");
        m_page->model()->setLogs({row});
        // A change of user takes two steps: the locator is given the new user, then the signal
        // tells the page to look again. The table must be empty as soon as the signal has been
        // handled.
        Model_ServiceLocator::setCurrentUser(user(2, KVUser::Operator));
        emit Model_ServiceLocator::getUsersModel()->curUserChangeSingal();
        QCOMPARE(m_page->model()->rowCount(), 0);
        // Enabled by hand so that the click reaches the search itself. That shows the right is
        // checked there as well, and not only by greying out the button.
        m_page->searchButton()->setEnabled(true);
        ToastLog toasts;
        m_page->searchButton()->click();
        QTRY_VERIFY(toasts.texts().contains(QStringLiteral("#1482")));
        QCOMPARE(m_page->model()->rowCount(), 0);
        for (const char *name : {"m_pCbLogType", "m_pCbMinorType", "m_pCbUserName", "m_pCbGroup"})
            QVERIFY2(!combo(name)->isEnabled(), name);
        QVERIFY(!m_page->importButton()->isEnabled());

        // Later slots search and confirm the clock as the super user, so the rights are given back
        // here. The backup button stays disabled because the table was emptied, and the device box
        // because no group is chosen.
        Model_ServiceLocator::setCurrentUser(user(1, KVUser::SuperUser));
        emit Model_ServiceLocator::getUsersModel()->curUserChangeSingal();
        QVERIFY(combo("m_pCbLogType")->isEnabled());
        QVERIFY(m_page->importButton()->isEnabled());
        QVERIFY(!m_page->backupButton()->isEnabled());
        QVERIFY(!combo("m_pCbGroupDevice")->isEnabled());
    }

    void everySystemCodeHasItsTextItsSubjectAndItsKind()
    {
        // Each row as its maker writes it; the device refusal through the registry's own word.
        QVERIFY(ModelTestEnv::query(QStringLiteral("DELETE FROM TSystemLog")).isActive());
        // column is where the comment should appear as the row's subject: 3 for the user, 5 for
        // the device, -1 when it has no column of its own. A comment that is not empty is also
        // expected as the tool tip of the type column.
        struct Row { int code; QString comment; int column; };
        const QList<Row> rows = {
            {KVSystemLog::Login, {}, -1},
            {KVSystemLog::Logout, {}, -1},
            {KVSystemLog::Lock, {}, -1},
            {KVSystemLog::Unlock, {}, -1},
            {KVSystemLog::LoginFailed, QStringLiteral("nobody"), 3},
            {KVSystemLog::DeviceLoginFailed, QStringLiteral("Gate Camera"), 5},
            {KVSystemLog::DiskSpaceLow, QStringLiteral("/media/rec"), -1},
            {KVSystemLog::DeviceRefused, QStringLiteral("Yard NVR"), 5},
            {KVSystemLog::RetentionSkipped, QStringLiteral("later > sooner"), -1},
            {KVSystemLog::LocalRecordingResumed, {}, -1},
            {KVSystemLog::SaveDriveRefused, QStringLiteral("/media/rec (Read-only file system)"),
             -1},
        };
        for (const Row &r : rows) {
            if (r.code == KVSystemLog::DeviceRefused)
                KVDeviceLimits::refuseChannelCount(r.comment, 9999);
            else // a refused login names no account when the name is none
                KVLogRecordMakers::queueSystemLog(r.code == KVSystemLog::LoginFailed ? 0 : 1,
                                                  uint8_t(r.code), true, r.comment);
        }
        choose("m_pCbLogType", 2);
        choose("m_pCbMinorType", 0);
        // The rows are queued and stored later, so the whole search is repeated until it finds all
        // 11. A search that times out gives -1 and is simply tried again.
        QTRY_COMPARE(searchedRows(), int(rows.size()));

        // Every kind after "all types" finds exactly its one row, with a text and its subject.
        KvComboBox *kinds = combo("m_pCbMinorType");
        QCOMPARE(kinds->count(), rows.size() + 1);
        QSet<QString> typeTexts;
        for (int i = 1; i < kinds->count(); ++i) {
            choose("m_pCbMinorType", i);
            QCOMPARE(searchedRows(), 1);
            const QAbstractItemModel *m = m_page->model();
            const QString type = m->data(m->index(0, 2)).toString();
            QVERIFY2(!type.isEmpty() && type != QStringLiteral("#0"), qPrintable(kinds->itemText(i)));
            QCOMPARE(type, kinds->itemText(i));
            typeTexts.insert(type);
            // Goes back from the text shown to the code that was written: the text is "#" and the
            // text id of exactly one code, since these ids have no loaded text.
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row &r) {
                return type == QStringLiteral("#%1").arg(systemLogTypeTextId(r.code));
            });
            QVERIFY2(row != rows.end(), qPrintable(type));
            if (row->column >= 0)
                QCOMPARE(m->data(m->index(0, row->column)).toString(), row->comment);
            if (!row->comment.isEmpty())
                QCOMPARE(m->data(m->index(0, 2), Qt::ToolTipRole).toString(), row->comment);
        }
        // A set drops duplicates, so 11 texts for 11 codes proves that no two kinds share a text
        // and that no code was left unfound.
        QCOMPARE(typeTexts.size(), rows.size());
    }

    // While retention holds the clock the page says so by itself, whichever purge held it or
    // let it go, and every start says so in one toast; a midnight or a settings save does not
    // repeat it.
    void heldRetentionIsShownAndToldAtEveryStart()
    {
        KVLogTimer *timer = Model_ServiceLocator::getLogTimer();
        QVERIFY(timer);
        const QDateTime now = QDateTime::currentDateTime();
        // A purge at the present time sets a known starting point; the jump below is measured from
        // it. The timer is passed to each purge here, and the page must follow without a call to
        // showClockState().
        QCOMPARE(deleteExpiredLogsAt(now, BootClock::now(), 0, timer), LogPurge::Purged);
        QVERIFY(!m_page->clockNote()->isVisible());
        // Three days ahead within this boot.
        QCOMPARE(deleteExpiredLogsAt(now.addDays(3), BootClock::now(), 0, timer),
                 LogPurge::ClockJumped);
        QVERIFY(m_page->clockNote()->isVisible());
        QVERIFY(m_page->clockNote()->text().startsWith(QStringLiteral("#4821 ")));
        QVERIFY(m_page->clockRightButton()->isVisible());
        {
            // Each block has a ToastLog of its own, so only the toasts raised inside it are
            // counted: none for the plain purge, then one for each of the two starts.
            ToastLog toasts;
            deleteExpiredLogs();
            QCOMPARE(toasts.texts().size(), 0);
            deleteExpiredLogsAtStart();
            deleteExpiredLogsAtStart();
            QCOMPARE(toasts.texts().size(), 2);
            for (const QString &text : toasts.texts())
                QVERIFY2(text.startsWith(QStringLiteral("#4821 ")), qPrintable(text));
        }
        // The page asks before it confirms; answering yes here lets confirmClockAt() go through
        // and release the hold.
        m_page->setClockQuestion([](const QString &) { return true; });
        QVERIFY(m_page->confirmClockAt(QDateTime::currentDateTime()));
        QVERIFY(!m_page->clockNote()->isVisible());

        // Confirmed two days ahead before a reboot: the right clock after it stands behind,
        // and is held until it is past the trusted moment.
        const BootClock otherBoot(QStringLiteral("another-boot"), 60000);
        QVERIFY(confirmLogClock(now.addDays(2), otherBoot));
        {
            ToastLog toasts;
            deleteExpiredLogsAtStart();
            deleteExpiredLogsAtStart();
            QCOMPARE(toasts.texts().size(), 2);
            for (const QString &text : toasts.texts())
                QVERIFY2(text.startsWith(QStringLiteral("#5011 ")), qPrintable(text));
        }
        QVERIFY(m_page->clockNote()->isVisible());
        QVERIFY2(m_page->clockNote()->text().startsWith(QStringLiteral("#5011 ")),
                 qPrintable(m_page->clockNote()->text()));
        // One hour past the confirmed moment of two days ahead. The clock is no longer behind it,
        // so the purge runs and both the note and the button go.
        QCOMPARE(deleteExpiredLogsAt(now.addDays(2).addSecs(3600), BootClock::now(), 0, timer),
                 LogPurge::Purged);
        QVERIFY(!m_page->clockNote()->isVisible());
        QVERIFY(!m_page->clockRightButton()->isVisible());
    }

    // "The clock is right" asks first with the number of rows it deletes, deletes nothing on
    // no, exactly that many on yes; a count that cannot be read confirms nothing and says why.
    void clockSuspectIsConfirmedHere()
    {
        QVERIFY(!m_page->clockRightButton()->isVisible());
        const QDateTime now = QDateTime::currentDateTime();
        // Rows 0 to 4 are 30 days old and rows 5 to 7 about an hour old, a second apart within
        // each group. They are written directly and not queued, so they can be counted at once; an
        // error that is not valid means that the write succeeded.
        for (int i = 0; i < 8; ++i) {
            KVSystemLog r{uint8_t(KVSystemLog::Login)};
            r.m_nUserID = 1;
            r.m_strHappenTime = KVLogStruct::happenTimeText(
                i < 5 ? now.addDays(-30).addSecs(i) : now.addSecs(-3600 + i));
            r.m_strComment = i < 5 ? QStringLiteral("month old") : QStringLiteral("hour old");
            QVERIFY(!r.write().isValid());
        }
        // Moves the trusted moment 40 days back, so that the present time looks like a jump of 40
        // days and the purge is held.
        QVERIFY(confirmLogClock(now.addDays(-40)));
        QCOMPARE(deleteExpiredLogsAt(now, 0, nullptr), LogPurge::ClockJumped);
        QVERIFY(logClockSuspect());
        // The purge above was given no timer, so the page is told to refresh by hand.
        m_page->showClockState();
        QVERIFY(m_page->clockRightButton()->isVisible());
        QVERIFY(m_page->clockNote()->text().startsWith(QStringLiteral("#4821 ")));
        const int before = LogDbFixture::allLogRows();
        QCOMPARE(logRows("month old"), 5);

        QStringList asked;
        m_page->setClockQuestion([&asked](const QString &q) {
            asked << q;
            return false;
        });
        m_page->clockRightButton()->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.last().startsWith(QStringLiteral("#4817 ")));
        QVERIFY(logClockSuspect());
        QCOMPARE(LogDbFixture::allLogRows(), before);
        QVERIFY(m_page->clockRightButton()->isVisible());

        {
            // With this table unreadable the rows to delete cannot be counted. The question is not
            // asked, so asked stays at 1, and the clock stays suspect. The block ends before the
            // rows are counted again, as that count needs the table back.
            UnreadableTable logs(QStringLiteral("TAlarmLog"));
            QVERIFY(logs.moved());
            ToastLog toasts;
            QVERIFY(!m_page->confirmClockAt(now));
            QCOMPARE(asked.size(), 1);
            QVERIFY(logClockSuspect());
            QTRY_VERIFY(toasts.texts().join(QLatin1Char('\n'))
                            .contains(QStringLiteral("#4818 ")));
        }
        QCOMPARE(LogDbFixture::allLogRows(), before);

        m_page->setClockQuestion([&asked](const QString &q) {
            asked << q;
            return true;
        });
        QVERIFY(m_page->confirmClockAt(now));
        QCOMPARE(asked.size(), 2);
        // The text is "#4817 %1 %2 %3", so the last word is the number of rows and the one before
        // it the 7. Counting from the end still works when the first argument contains spaces.
        const QStringList words = asked.last().split(QLatin1Char(' '));
        QCOMPARE(words.value(words.size() - 2), QStringLiteral("7"));
        const int deleted = before - LogDbFixture::allLogRows();
        QCOMPARE(words.last(), QString::number(deleted));
        // At least the five month-old rows. Earlier slots may have left other old rows, so the
        // exact number is compared with the one announced in the question.
        QVERIFY(deleted >= 5);
        QCOMPARE(logRows("month old"), 0);
        QCOMPARE(logRows("hour old"), 3);
        QVERIFY(!logClockSuspect());
        QVERIFY(!m_page->clockRightButton()->isVisible());
    }

    // The last: it damages the database. Rows that stop part way through a search are not
    // shown as the log, and the operator is told the search failed.
    void searchThatStopsPartWaySaysSo()
    {
        {
            // One transaction covers the 400 inserts. With 300 characters of comment each they
            // hold 120,000 characters, enough to spread the table over many leaf pages, so that
            // one page can fail while others still read.
            SqlTransaction rows;
            for (int i = 0; i < 400; ++i) {
                KVSystemLog r{uint8_t(KVSystemLog::Login)};
                r.m_nUserID = 1;
                r.m_strHappenTime = QDateTime::currentDateTime().addSecs(-400 + i)
                                        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                r.m_strComment = QString(300, QChar('c'));
                QVERIFY(!r.write().isValid());
            }
        }
        // A leaf of the table just before its newest one: the newest rows read, then it fails.
        const QString path = userDatabaseFileName();
        // This thread's connection is closed before the file is changed underneath it, so that it
        // keeps no open handle or cached pages of the old content.
        SqlConnection::closeThreadConnection();
        qint64 page = 0, pageSize = 0;
        {
            // The inner block ends the life of db and q before removeDatabase(), which Qt
            // requires: a connection must not be removed while objects still refer to it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("pages"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // dbstat lists the pages of a database. Sorting the leaves by falling page number and
            // skipping one gives the second highest.
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'TSystemLog'"
                                          " AND pagetype = 'leaf' ORDER BY pageno DESC"
                                          " LIMIT 1 OFFSET 1"))
                    && q.next());
            page = q.value(0).toLongLong();
            QVERIFY(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
            pageSize = q.value(0).toLongLong();
            // Releases the statement first, so that the connection can be closed with nothing
            // still active on it.
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pages"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // SQLite numbers its pages from 1, so page p starts at (p - 1) * size: page 30 of 4096
        // bytes starts at 118784.
        QVERIFY(file.seek((page - 1) * pageSize));
        // A page whose first byte is 0xff is not a valid b-tree page, so SQLite reports an error
        // when the search reaches it, while opening the database still works.
        file.write(QByteArray(int(pageSize), char(0xff)));
        file.close();

        choose("m_pCbLogType", 2);
        choose("m_pCbMinorType", 0);
        ToastLog toasts;
        QTest::mouseClick(m_page->searchButton(), Qt::LeftButton);
        const auto failureToldNow = [&toasts] {
            const QStringList shown = toasts.texts();
            return std::any_of(shown.cbegin(), shown.cend(),
                               [](const QString &t) { return t.startsWith("#4825 "); });
        };
        QTRY_VERIFY(failureToldNow());
        // Rows read before the failure are dropped and the backup stays disabled, so a part of the
        // log cannot be saved as if it were the whole.
        QCOMPARE(m_page->model()->rowCount(), 0);
        QVERIFY(!m_page->model()->readError().isEmpty());
        QVERIFY(!m_page->backupButton()->isEnabled());
    }

    void deviceFilterFollowsTheGroupAndOpensWideEnough()
    {
        // A kind that places rows on devices: the device filter is there as soon as a group is.
        choose("m_pCbLogType", 0);
        choose("m_pCbMinorType", 1);    // mask 3: group and device
        choose("m_pCbGroup", 1);
        KvComboBox *devices = combo("m_pCbGroupDevice");
        QVERIFY(devices->isEnabled());
        // "All types" places rows on groups only (its mask): the device filter goes back.
        choose("m_pCbMinorType", 0);
        QVERIFY(!devices->isEnabled());
        QCOMPARE(devices->currentIndex(), 0);

        // Entries that differ only at their end are told apart in the open list, whatever
        // the box's width, under the client's own style sheet.
        QVERIFY(KVSkin::apply(qApp));
        const QStringList names = {QStringLiteral("192.168.77.12:7070 Warehouse DVR 16"),
                                   QStringLiteral("192.168.77.13:7070 Campus NVR 32"),
                                   QStringLiteral("192.168.77.14:7070 Office Hybrid 16")};
        devices->addItems(names);
        // "All types" has just disabled the box, so it is enabled by hand to let its list open.
        devices->setEnabled(true);
        QVERIFY(devices->width() <= 180);
        devices->showPopup();
        QTRY_VERIFY(devices->view()->isVisible());
        QAbstractItemView *list = devices->view();
        // Starts at 1 to pass over the first entry. For each other row, the visible width of the
        // list must be at least what the row asks for, although the box itself is at most 180
        // pixels wide.
        for (int row = 1; row < devices->count(); ++row) {
            const QModelIndex index = devices->model()->index(row, 0);
            const int needed = list->sizeHintForIndex(index).width();
            QVERIFY2(list->viewport()->width() >= needed,
                     qPrintable(QStringLiteral("%1 < %2").arg(list->viewport()->width())
                                    .arg(needed)));
        }
        devices->hidePopup();
        qApp->setStyleSheet(QString());
        choose("m_pCbGroup", 0);
    }

    void everyDeviceRowNamesItsDevice()
    {
        // A device whose first login fails is still registered, in no group: its rows have no
        // place in the tree and name the device themselves.
        QVERIFY(ModelTestEnv::query(QStringLiteral("DELETE FROM TOperationLog")).isActive());
        KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel();
        QVERIFY(devices);
        auto *device = new KVDevice;
        device->Name = QStringLiteral("dup");
        // The address lies in a block reserved for documentation, so no real device answers and
        // the login fails.
        device->Address = QStringLiteral("192.0.2.77");
        device->Port = 7070;
        device->User = QStringLiteral("admin");
        device->Password = QStringLiteral("wrong");
        QCOMPARE(devices->addDevice(device, true), 0);
        KVDevice edited;
        // The change is made on a copy and handed to the model, which must carry the new name over
        // to the registered device, as the next check shows.
        edited = *device;
        edited.Name = QStringLiteral("dup renamed");
        devices->modifyDevice(&edited);
        QCOMPARE(device->Name, QStringLiteral("dup renamed"));
        // Removed after the renaming, so its row has to carry the new name. The device is not
        // touched from here on.
        devices->removeDevices({device}, true);

        choose("m_pCbLogType", 1);
        choose("m_pCbMinorType", 1);    // the device rows: added, deleted, modified
        QCOMPARE(searchedRows(), 3);
        const QAbstractItemModel *m = m_page->model();
        QStringList got;
        for (int row = 0; row < m->rowCount(); ++row)
            got << m->data(m->index(row, 2)).toString() + '=' + m->data(m->index(row, 5)).toString();
        // The three rows may share the same second, so their order is not relied on. After
        // sorting, the row for adding holds the old name and the other two the new one.
        got.sort();
        QCOMPARE(got, QStringList({"#1719=dup", "#1720=dup renamed", "#1721=dup renamed"}));
    }

private:
    // The search runs once the writer has stored its own row: the table is emptied, then
    // filled.
    int searchedRows()
    {
        // The spy is attached before the click so that the first reset, when the table is emptied,
        // is counted as well.
        QSignalSpy resets(m_page->model(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(m_page->searchButton(), Qt::LeftButton);
        // Waiting for one reset only would report the emptied table as 0 rows. A timeout gives -1,
        // which no real row count can equal.
        if (!QTest::qWaitFor([&resets] { return resets.count() >= 2; }, kTestWaitMs))
            return -1;
        return m_page->model()->rowCount();
    }

    // Looks the box up by object name and gives null when there is none. Most callers use the
    // result directly, so the name must match the one set in the page.
    KvComboBox *combo(const char *name) const
    {
        return m_page->findChild<KvComboBox *>(QLatin1String(name));
    }

    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // it is emitted here. A failed check leaves only this helper: the slot goes on, but is marked
    // as failed.
    void choose(const char *name, int index)
    {
        KvComboBox *c = combo(name);
        QVERIFY(c && index < c->count());
        c->setCurrentIndex(index);
        emit c->activated(index);
    }

    // The folder and its files last as long as the test object and are then removed, so slots
    // share it and use different file names.
    QTemporaryDir m_tmp;
    Model_ServiceLocator *m_registry = nullptr;
    Widget_Log *m_page = nullptr;
};

// The home folder is prepared before QApplication exists, so that paths worked out from it later
// point to the prepared one. The exit code is the one from qExec(), which is not zero when a slot
// fails.
int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("logpage"));
    QApplication app(argc, argv);
    tst_LogPage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_logpage.moc"
