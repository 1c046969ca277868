/*
 * Checks log kinds, the paged log model and the XML backup against a test database and a temporary
 * folder. Search tests insert rows with raw SQL and read them back through KVLogsModel::search or
 * queryLogs. Backup tests hand rows to setLogs, write them with KVLogBackup::write and compare
 * what KVLogBackup::read returns. The database is opened once in initTestCase and init empties the
 * log tables before each run, so row counts are exact. Rows from queryLogs and read belong to the
 * test until it deletes them or passes them to a model.
 */
#include "KVLogBackup.h"
#include "KVLogKinds.h"
#include "KVLogStruct.h"
#include "KVLogsModel.h"
#include "KVUser.h"
#include "LogDbFixture.h"
#include "Model_ServiceLocator.h"
#include "HashLanguage.h"

#include <QBrush>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Gives the time text the inserts use, counted from the start of the search window: at(3) is
// "2026-12-01 00:00:03". Offsets must stay below 86400 to remain on that day.
QString at(int second)
{
    return QDateTime(QDate(2026, 12, 1), QTime(0, 0)).addSecs(second)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// One whole day as the search window. The rows the tests insert all fall inside it, so a row
// missing from a result is not down to its time.
const QDateTime kFrom(QDate(2026, 12, 1), QTime(0, 0));
const QDateTime kTo(QDate(2026, 12, 2), QTime(0, 0));

// Reads the row through data() in the display role, as a view would. Numbers are flattened to
// text, so a test that cares about a column's type has to check it separately.
QStringList rowTexts(const KVLogsModel &m, int row)
{
    QStringList texts;
    for (int c = 0; c < m.columnCount(); ++c)
        texts << m.data(m.index(row, c)).toString();
    return texts;
}

// A file that cannot be opened gives an empty array, which fails the callers' startsWith and
// contains checks.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so a shorter text leaves no tail of the previous one. The file
// is closed when f goes out of scope, before the caller reads it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class tst_LogsModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init(), which already needs the open database. A failed check
    // here makes Qt Test skip the test functions.
    void initTestCase()
    {
        QVERIFY(m_db.setUp());
        HashLanguage::load();
        auto *super = new KVUser;
        super->ID = 1;
        super->Type = KVUser::SuperUser;
        Model_ServiceLocator::setCurrentUser(super);
    }

    // Runs before each test function and again before each of its data rows. Without it the exact
    // counts below, such as 17 or 1000, would include rows left by earlier tests.
    void init()
    {
        QVERIFY(LogDbFixture::exec("DELETE FROM TOperationLog"));
        QVERIFY(LogDbFixture::exec("DELETE FROM TAlarmLog"));
        QVERIFY(LogDbFixture::exec("DELETE FROM TSystemLog"));
    }

    // The columns and their titles exist before any search: "#518" for column 0 up to "#524" for
    // column 6. Column 7 is one past the end and gives an invalid value, and a model that has not
    // searched offers no further page.
    void newModelIsEmptyWithSevenTitledColumns()
    {
        KVLogsModel m;
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.columnCount(), 7);
        for (int c = 0; c < 7; ++c)
            QCOMPARE(m.headerData(c, Qt::Horizontal).toString(), QStringLiteral("#%1").arg(518 + c));
        QVERIFY(!m.headerData(7, Qt::Horizontal).isValid());
        QVERIFY(!m.canFetchMore(QModelIndex()));
    }

    // The first argument is the same table number that search() takes last: 0 for TAlarmLog, 1 for
    // TOperationLog, 2 for TSystemLog. A number outside these gives an empty list or a zero mask.
    void kindListsFollowTheirTables()
    {
        QCOMPARE(logKindTexts(0).size(), 11);
        QCOMPARE(logKindTexts(1).size(), 17);
        QCOMPARE(logKindTexts(2).size(), 12);
        QVERIFY(logKindTexts(3).isEmpty());
        QCOMPARE(logKindTexts(1).first(), QStringLiteral("#1634"));
        QCOMPARE(logKindTexts(1).last(), QStringLiteral("#1660"));
        QCOMPARE(logKindTexts(2).last(), QStringLiteral("#4993"));
        // All-types codes first, then the table's rows.
        QCOMPARE(logKindCode(0, 0), 12);
        QCOMPARE(logKindCode(1, 0), 18);
        QCOMPARE(logKindCode(2, 0), 5);
        // Codes are counted per table: 12 is an ordinary kind here, while in table 0 it is the
        // code for all types.
        QCOMPARE(logKindCode(1, 11), 12);
        // Seventeen texts make 16 the last valid index, so 17 gives -1.
        QCOMPARE(logKindCode(1, 17), -1);
        QCOMPARE(int(logKindFilterMask(0, 2)), 7);
        QCOMPARE(int(logKindFilterMask(1, 2)), 1);
        // A zero mask does not mean a bad index. Index 13 is valid in table 1, and the next test
        // shows that it still narrows a search to one row.
        QCOMPARE(int(logKindFilterMask(1, 13)), 0);
        QCOMPARE(int(logKindFilterMask(4, 0)), 0);
    }

    void kindIndexSelectsItsTypeAndSystemLogIgnoresPlaces()
    {
        // One row for each type from 1 to 17, so index 0 must find them all and a single kind
        // exactly one.
        for (int type = 1; type <= 17; ++type) {
            QVERIFY(LogDbFixture::exec(QStringLiteral(
                "INSERT INTO TOperationLog (UserID, HappenTime, LogType, Content)"
                " VALUES (1, '%1', %2, '5')").arg(at(type)).arg(type).toUtf8()));
        }
        QVERIFY(LogDbFixture::exec(QStringLiteral(
            "INSERT INTO TSystemLog (UserID, HappenTime, LogType, Content)"
            " VALUES (2, '%1', 1, '1')").arg(at(3)).toUtf8()));
        KVLogsModel m;
        // Index 0 selects all types. Its code in this table is 18, which no inserted row carries,
        // so the search cannot simply be comparing LogType with the code.
        m.search(nullptr, nullptr, nullptr, nullptr, 0, kFrom, kTo, 1);
        QCOMPARE(m.rowCount(), 17);
        m.search(nullptr, nullptr, nullptr, nullptr, 13, kFrom, kTo, 1);
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.data(m.index(0, 2)).toString(), QStringLiteral("#1745"));

        // A group given to the system log search does not narrow it.
        KVGroup *noGroup = nullptr;
        // take() moves the list out of the result, which leaves this test to delete the rows.
        const QList<KVLogStruct *> rows = queryLogs(nullptr, noGroup, nullptr, nullptr, 0, kFrom,
                                                    kTo, 2)
                                              .take();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->m_strUserName, QStringLiteral("op"));
        qDeleteAll(rows);
        QVERIFY(queryLogs(nullptr, nullptr, nullptr, nullptr, 0, kFrom, kTo, 3).value().isEmpty());
    }

    // The row is stored with IDs only. The search has to turn user 1, group 10, device 20 and
    // channel 30 into "admin", "Lobby", "Gate" and "Door".
    void namesComeWithTheRowAndRowNumbersCountFromOne()
    {
        QVERIFY(LogDbFixture::exec(
            "INSERT INTO TAlarmLog (UserID, GroupID, GroupDeviceID, GroupChannelID, HappenTime,"
            " LogType, Content) VALUES (1, 10, 20, 30, '2026-12-01 08:00:00', 4, 4)"));
        KVLogsModel m;
        m.search(nullptr, nullptr, nullptr, nullptr, 0, kFrom, kTo, 0);
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(rowTexts(m, 0), (QStringList{"1", "2026-12-01 08:00:00", "#1711", "admin",
                                              "Lobby", "Gate", "Door"}));
        // rowTexts would accept the text "1" as well, so the number's type is checked on its own.
        QCOMPARE(m.data(m.index(0, 0)).typeId(), QMetaType::Int);
        QVERIFY(!m.data(m.index(0, 7)).isValid());
        // The background is set only for the hovered row; until setHoverRow is called the role
        // gives no value.
        QVERIFY(!m.data(m.index(0, 1), Qt::BackgroundRole).isValid());
        m.setHoverRow(0);
        QCOMPARE(m.data(m.index(0, 1), Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(251, 251, 194));
    }

    void pagesAddUpToTheUnpagedResult()
    {
        // 1000 rows, several sharing each second so the continuation must use the ID too.
        {
            // The transaction commits the 1000 inserts together instead of one by one. The
            // enclosing block ends the connection object's life before the first search.
            SqlConnection conn;
            QVERIFY(conn.beginTransaction());
            for (int i = 0; i < 1000; ++i) {
                QSqlQuery q(conn.database());
                q.prepare("INSERT INTO TOperationLog (UserID, GroupID, HappenTime, LogType,"
                          " Content) VALUES (?, 10, ?, ?, '0')");
                // Users and types alternate within a second so that a wrong order shows: i = 0, 1
                // and 2 share second 0 but have users 1, 2 and 3. The last row, i = 999, is alone
                // in second 333.
                q.addBindValue(1 + i % 4);
                q.addBindValue(at(i / 3));
                q.addBindValue(i % 2 ? 1 : 2);
                QVERIFY(q.exec());
            }
            QVERIFY(conn.commit());
        }
        // The unpaged result is the reference for the pages, so it has to be taken before the late
        // row is inserted.
        const QList<KVLogStruct *> all = queryLogs(nullptr, nullptr, nullptr, nullptr, 0, kFrom,
                                                   kTo, 1)
                                             .take();
        QCOMPARE(all.size(), 1000);

        KVLogsModel m;
        m.search(nullptr, nullptr, nullptr, nullptr, 0, kFrom, kTo, 1);
        QCOMPARE(m.rowCount(), KVLogsModel::PageRows);
        QVERIFY(m.canFetchMore(QModelIndex()));
        // A row written while the operator scrolls does not shift the pages.
        QVERIFY(LogDbFixture::exec("INSERT INTO TOperationLog (UserID, HappenTime, LogType,"
                                   " Content) VALUES (1, '2026-12-01 23:00:00', 1, '0')"));
        // Results come newest first, so the late row belongs above the page already shown.
        // Continuing by a plain row offset would repeat one row; continuing from the last row's
        // position gives 1000 rows and leaves the late one out.
        while (m.canFetchMore(QModelIndex()))
            m.fetchMore(QModelIndex());
        QCOMPARE(m.rowCount(), 1000);
        // The two results are separate objects, so their fields are compared and not their
        // pointers.
        for (int row = 0; row < 1000; ++row) {
            const KVLogStruct *r = m.logAt(row);
            QCOMPARE(r->m_strHappenTime, all.at(row)->m_strHappenTime);
            QCOMPARE(r->m_strTypeText, all.at(row)->m_strTypeText);
            QCOMPARE(r->m_strUserName, all.at(row)->m_strUserName);
            // Numbering runs on across pages: row 999 shows 1000.
            QCOMPARE(m.data(m.index(row, 0)).toInt(), row + 1);
        }
        qDeleteAll(all);

        // A new search starts from the top again.
        m.search(nullptr, nullptr, nullptr, nullptr, 0, kFrom, kTo, 1);
        // The new search drops the 1000 fetched rows and holds one page again, now with the late
        // row on top.
        QCOMPARE(m.rowCount(), KVLogsModel::PageRows);
        QCOMPARE(m.logAt(0)->m_strHappenTime, QStringLiteral("2026-12-01 23:00:00"));
        QCOMPARE(m.data(m.index(0, 0)).toInt(), 1);

        // The backup writes every row of the search, not only the fetched page.
        const QString path = m_tmp.filePath("all.xml");
        // The model holds just its first page here, yet the file must have 1001 rows: the 1000
        // from the loop and the late one.
        QVERIFY(KVLogBackup::write(m, path));
        QList<KVLogStruct *> back;
        QCOMPARE(KVLogBackup::read(path, &back), KVLogBackup::ReadResult::Rows);
        QCOMPARE(back.size(), 1001);
        qDeleteAll(back);
    }

    // Only an ending of .xml, in either case, counts as present. In "a.xml.bak" it stands in the
    // middle, so another is added.
    void backupNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("x") << "x" << "x.xml";
        QTest::newRow("y.xml") << "y.xml" << "y.xml";
        QTest::newRow("z.XML") << "z.XML" << "z.XML";
        QTest::newRow("a.xml.bak") << "a.xml.bak" << "a.xml.bak.xml";
    }

    void backupNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(KVLogBackup::backupFileName(chosen), written);
    }

    void backupRoundTripAndItsFormat()
    {
        auto *r = new KVLogStruct;
        r->m_strHappenTime = "2026-12-01 10:00:00";
        r->m_strTypeText = "Log search & <more>";
        r->m_strUserName = "admin";
        // A disk row's tip: the folder and the reason, one a line.
        r->m_strComment = "/media/rec1/vexa\nNo space left on device";
        KVLogsModel m;
        // The model takes the row over, so this test does not delete it.
        m.setLogs({r});
        const QString path = m_tmp.filePath("one.xml");
        QVERIFY(KVLogBackup::write(m, path));
        // Who did what and when: the owner's alone.
        const QFile::Permissions mine = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                        | QFile::WriteUser;
        // Masking out the owner's read and write bits must leave nothing. A file readable by the
        // group, for example, would leave ReadGroup and fail.
        QCOMPARE(QFile::permissions(path) & ~mine, QFile::Permissions());
        const QByteArray xml = readAll(path);
        // Pins the exact bytes of the start, including the spacing in the declaration and the
        // four-space indent, so a change of writer that yields equivalent XML still fails.
        QVERIFY2(xml.startsWith("<?xml version = '1.0' encoding='UTF-8'?>\n<Logs>\n    <Log>\n"
                               "        <HappenTime>2026-12-01 10:00:00</HappenTime>\n"),
                 xml.constData());
        // The channel name was not set on this row. An empty field is still written as an element,
        // and with both tags.
        QVERIFY(xml.contains("<GroupChannelName></GroupChannelName>"));

        QList<KVLogStruct *> back;
        QCOMPARE(KVLogBackup::read(path, &back), KVLogBackup::ReadResult::Rows);
        QCOMPARE(back.size(), 1);
        KVLogsModel shown;
        // The rows read back pass to this model, which is why they are not deleted here as in
        // other tests.
        shown.setLogs(back);
        QCOMPARE(rowTexts(shown, 0), rowTexts(m, 0));
        // The backup keeps what the row's tip shows.
        QCOMPARE(shown.index(0, 2).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("/media/rec1/vexa\nNo space left on device"));

        // A model without rows still writes a file, with a root element that has no children.
        KVLogsModel empty;
        QVERIFY(KVLogBackup::write(empty, m_tmp.filePath("empty.xml")));
        QVERIFY(readAll(m_tmp.filePath("empty.xml")).contains("<Logs/>"));
    }

    // Names from older databases reach the log as they are: every row is written whole, what
    // XML cannot carry in a form the backup's reader turns back into the same text, and a name
    // that merely looks like that form stays as it was typed.
    void hostileNamesComeBackAsTheyWere_data()
    {
        QTest::addColumn<QString>("name");
        // Each of the 32 control characters is a name of its own. XML 1.0 allows only tab, LF and
        // CR among them.
        for (ushort c = 0; c < 0x20; ++c)
            QTest::addRow("U+%04X", c) << QString(QChar(c));
        // XML 1.0 permits the first three and forbids U+FFFE and U+FFFF. All of them stand between
        // ordinary letters here.
        for (ushort c : {0x7F, 0x85, 0x9F, 0xFFFE, 0xFFFF})
            QTest::addRow("U+%04X", c) << QStringLiteral("cam") + QChar(c) + QStringLiteral("1");
        QTest::newRow("NUL inside") << QStringLiteral("Gate") + QChar(0) + QStringLiteral("West");
        QTest::newRow("ESC sequence") << QStringLiteral("\x1b[31mred\x1b[0m");
        // A surrogate without its partner has no valid UTF-8 form, so it cannot be written to the
        // file raw.
        QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD800) + "b";
        QTest::newRow("lone low surrogate") << QStringLiteral("a") + QChar(0xDC00) + "b";
        QTest::newRow("high surrogate last") << QStringLiteral("a") + QChar(0xDBFF);
        QTest::newRow("pair reversed") << QString(QChar(0xDC00)) + QChar(0xD800);
        QTest::newRow("pair whole") << QString::fromUtf8("camera \xF0\x9F\x93\xB7");
        // XML readers turn a raw CR LF, and a raw CR alone, into LF. A CR therefore survives only
        // if it is written in another form.
        QTest::newRow("CR LF") << QStringLiteral("line one\r\nline two\r");
        QTest::newRow("CDATA end") << QStringLiteral("]]> & <Log> ]]");
        // A typed backslash followed by u0000 is six ordinary characters and must not come back as
        // a NUL.
        QTest::newRow("escape typed") << QStringLiteral("\\u0000 \\\\ \\");
        // Here the same text appears both typed and as a real NUL, so the field needs escaping and
        // its typed backslashes must be told apart from the escapes.
        QTest::newRow("escape typed beside NUL")
            << QStringLiteral("\\u0000") + QChar(0) + QStringLiteral("\\");
        QTest::newRow("marker attribute typed") << QStringLiteral("escaped=\"1\" \\u");
        // Every UTF-16 unit in turn: each control character, each surrogate alone and one
        // pair, past 1 MB.
        QString all;
        all.reserve(1 << 20);
        // The count makes 16 passes over the 65536 units. In each pass 0xDBFF is followed directly
        // by 0xDC00, which forms the one valid pair.
        for (int i = 0; i < (1 << 20); ++i)
            all.append(QChar(ushort(i & 0xFFFF)));
        QTest::newRow("1 MB of every unit") << all;
    }

    void hostileNamesComeBackAsTheyWere()
    {
        QFETCH(QString, name);
        auto *r = new KVLogStruct;
        r->m_strHappenTime = QStringLiteral("2026-12-01 10:00:00");
        r->m_strTypeText = QStringLiteral("#1711");
        r->m_strUserName = name;
        r->m_strGroupName = QStringLiteral("Lobby");
        // The name fills some fields whole, follows plain text in the channel and stands on both
        // sides of a line break in the comment, while time, type and group stay ordinary.
        r->m_strGroupDeviceName = name;
        r->m_strChannelName = QStringLiteral("ch ") + name;
        r->m_strComment = name + QStringLiteral("\n") + name;
        auto *plain = new KVLogStruct;
        plain->m_strHappenTime = QStringLiteral("2026-12-01 09:00:00");
        // A row beside the hostile one that needs no escaping. It shows that escaping is decided
        // apart from the neighbouring row: its backslash is neither doubled nor read as the letter
        // A.
        plain->m_strGroupDeviceName = QStringLiteral("plain \\u0041");
        KVLogsModel m;
        m.setLogs({r, plain});
        const QString path = m_tmp.filePath("hostile.xml");
        QString why;
        QVERIFY2(KVLogBackup::write(m, path, &why), qPrintable(why));
        QList<KVLogStruct *> back;
        QCOMPARE(KVLogBackup::read(path, &back, &why), KVLogBackup::ReadResult::Rows);
        QCOMPARE(back.size(), 2);
        // Compares the seven text fields that the backup carries, and no other member of the row.
        const auto same = [](const KVLogStruct *a, const KVLogStruct *b) {
            return a->m_strHappenTime == b->m_strHappenTime
                   && a->m_strTypeText == b->m_strTypeText
                   && a->m_strUserName == b->m_strUserName
                   && a->m_strGroupName == b->m_strGroupName
                   && a->m_strGroupDeviceName == b->m_strGroupDeviceName
                   && a->m_strChannelName == b->m_strChannelName
                   && a->m_strComment == b->m_strComment;
        };
        // r and plain now belong to m, which must still be alive at this point.
        QVERIFY(same(back.at(0), r));
        QVERIFY(same(back.at(1), plain));
        qDeleteAll(back);
        // Any reader of XML reads the file whole.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the file with Qt's own parser, independently of KVLogBackup::read. atEnd() also
        // turns true at the first error, so the loop ends and hasError() tells the two cases
        // apart.
        QXmlStreamReader xml(&file);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // A row with nothing to escape is written as it always was.
        QVERIFY(readAll(path).contains(
            "<GroupDeviceName>plain \\u0041</GroupDeviceName>"));
    }

    // Random texts of the units that meet at the escape's edges (the escape character, "u" and
    // hex digits after it, surrogates alone and paired, controls, CR beside LF) each come back
    // as they were, whatever their neighbours: the oracle is the text itself.
    void randomTextsComeBackAsTheyWere()
    {
        // Each run tries new texts. The seed is kept because the failure message prints it:
        // putting that number here repeats the same texts.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        // The alphabet is kept small so that the units meet often, for example a backslash, u and
        // four hex digits in a row.
        const QString alphabet = QStringLiteral("\\u0aF9g \t\n\r\x01\x1f<&]>") + QChar(0)
                                 + QChar(0xD800) + QChar(0xDBFF) + QChar(0xDC00)
                                 + QChar(0xDFFF) + QChar(0xFFFE) + QChar(0xFFFF)
                                 + QChar(0x7F) + QChar(0xE9);
        QList<KVLogStruct *> rows;
        for (int n = 0; n < 2000; ++n) {
            // Each call draws from the one shared generator, so a seed gives the same texts only
            // while the order of the calls below is unchanged.
            const auto text = [&] {
                QString s;
                // Lengths run from 0 to 23, so empty fields are covered too.
                const int length = int(random.bounded(24));
                for (int i = 0; i < length; ++i)
                    s += alphabet.at(int(random.bounded(qsizetype(alphabet.size()))));
                return s;
            };
            auto *r = new KVLogStruct;
            r->m_strHappenTime = text();
            r->m_strTypeText = text();
            r->m_strUserName = text();
            r->m_strGroupName = text();
            r->m_strGroupDeviceName = text();
            r->m_strChannelName = text();
            r->m_strComment = text();
            rows << r;
        }
        // The expected texts are copied before the rows go to the model, so the comparison does
        // not rely on the row objects afterwards.
        QList<QStringList> written;
        for (const KVLogStruct *r : rows)
            written << QStringList{r->m_strHappenTime,      r->m_strTypeText,
                                   r->m_strUserName,        r->m_strGroupName,
                                   r->m_strGroupDeviceName, r->m_strChannelName,
                                   r->m_strComment};
        KVLogsModel m;
        m.setLogs(rows);
        const QString path = m_tmp.filePath("random.xml");
        QString why;
        QVERIFY2(KVLogBackup::write(m, path, &why), qPrintable(why));
        QList<KVLogStruct *> back;
        QCOMPARE(KVLogBackup::read(path, &back, &why), KVLogBackup::ReadResult::Rows);
        // A wrong count ends the test here, before written.at(i) could be asked for an index it
        // lacks.
        QCOMPARE(back.size(), written.size());
        for (int i = 0; i < back.size(); ++i) {
            const KVLogStruct *b = back.at(i);
            const QStringList read{b->m_strHappenTime,      b->m_strTypeText,
                                   b->m_strUserName,        b->m_strGroupName,
                                   b->m_strGroupDeviceName, b->m_strChannelName,
                                   b->m_strComment};
            QVERIFY2(read == written.at(i),
                     qPrintable(QStringLiteral("seed %1, row %2").arg(seed).arg(i)));
        }
        qDeleteAll(back);
    }

    void readingBackups_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("times");
        const int rows = int(KVLogBackup::ReadResult::Rows);
        // Reading rows stops at the first child of the root that is not a Log. The result is still
        // Rows, with the one row found before it.
        QTest::newRow("Log, Note, Log stops at Note")
            << QByteArray("<Logs><Log><HappenTime>a</HappenTime></Log><Note/>"
                          "<Log><HappenTime>b</HappenTime></Log></Logs>")
            << rows << QStringList{"a"};
        // The unknown element Other is skipped without ending the row.
        QTest::newRow("last duplicate wins, comments skipped")
            << QByteArray("<Logs><!-- x --><Log><HappenTime>a</HappenTime><Other>q</Other>"
                          "<HappenTime>b</HappenTime></Log></Logs>")
            << rows << QStringList{"b"};
        // A backup of an older version: a backslash is only a backslash.
        QTest::newRow("no marker, text as it stands")
            << QByteArray("<Logs><Log><HappenTime>a\\u0041\\</HappenTime></Log></Logs>")
            << rows << QStringList{"a\\u0041\\"};
        // The field holds a, an escaped NUL, a doubled backslash and u0041. The doubled backslash
        // becomes one and uses up the escape, so u0041 stays plain text.
        QTest::newRow("marked, escapes turned back")
            << QByteArray("<Logs><Log><HappenTime escaped=\"1\">a\\u0000\\\\u0041"
                          "</HappenTime></Log></Logs>")
            << rows << QStringList{QStringLiteral("a") + QChar(0) + "\\u0041"};
        // In turn: an unknown letter after the backslash, too few digits, a backslash at the very
        // end, and digits that are not hex. One broken escape refuses the whole file.
        for (const char *bad : {"a\\q", "a\\u12", "a\\", "a\\uZZZZ"})
            QTest::addRow("marked, broken escape %s", bad)
                << QByteArray("<Logs><Log><HappenTime escaped=\"1\">") + bad
                       + QByteArray("</HappenTime></Log></Logs>")
                << int(KVLogBackup::ReadResult::Unreadable) << QStringList{};
        // Well-formed XML with the wrong root has its own result, distinct from a file that cannot
        // be parsed.
        QTest::newRow("another root empties")
            << QByteArray("<Log><HappenTime>a</HappenTime></Log>")
            << int(KVLogBackup::ReadResult::OtherRoot) << QStringList{};
        // The closing tag of the root is missing. The complete row before the error is not handed
        // out either.
        QTest::newRow("malformed keeps the table")
            << QByteArray("<Logs><Log><HappenTime>a</HappenTime></Log>")
            << int(KVLogBackup::ReadResult::Unreadable) << QStringList{};
        // The length is given because the data starts with a zero byte; without it the array would
        // be empty.
        QTest::newRow("not xml") << QByteArray("\x00\xff garbage", 10)
                                 << int(KVLogBackup::ReadResult::Unreadable) << QStringList{};
        // 100,000 elements nested in one field: refused, not read by recursion.
        QTest::newRow("deep nesting in a field")
            << "<Logs><Log><HappenTime>" + QByteArray("<b>").repeated(100000) + "x"
                   + QByteArray("</b>").repeated(100000) + "</HappenTime></Log></Logs>"
            << int(KVLogBackup::ReadResult::Unreadable) << QStringList{};
        // Unlike the Note case, the element after the rows makes the file unreadable, so what
        // follows the last row still counts towards the result.
        QTest::newRow("deep nesting after the rows")
            << "<Logs><Log><HappenTime>a</HappenTime></Log><x>"
                   + QByteArray("<b>").repeated(100000) + QByteArray("</b>").repeated(100000)
                   + "</x></Logs>"
            << int(KVLogBackup::ReadResult::Unreadable) << QStringList{};
    }

    void readingBackups()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, result);
        QFETCH(QStringList, times);
        const QString path = m_tmp.filePath("in.xml");
        // Each data row overwrites the same in.xml.
        QVERIFY(writeFile(path, xml));
        QList<KVLogStruct *> rows;
        QCOMPARE(int(KVLogBackup::read(path, &rows)), result);
        QStringList got;
        for (const KVLogStruct *r : rows)
            got << r->m_strHappenTime;
        // Files that are refused expect an empty list, so this also checks that a failed read
        // hands out no rows.
        QCOMPARE(got, times);
        qDeleteAll(rows);
        QCOMPARE(KVLogBackup::read(m_tmp.filePath("absent.xml"), &rows),
                 KVLogBackup::ReadResult::Unreadable);
    }

    // The missing folders are not created: write reports failure and nothing appears at the path.
    void unwritableFolderLeavesNoFile()
    {
        KVLogsModel m;
        const QString path = m_tmp.filePath("no/such/folder/x.xml");
        QVERIFY(!KVLogBackup::write(m, path));
        QVERIFY(!QFile::exists(path));
    }

private:
    // Holds the files the backup tests write and removes them when the test object is destroyed.
    QTemporaryDir m_tmp;
    LogDbFixture m_db;
};

// Generates the main function. The moc include after it is needed because the class with Q_OBJECT
// is defined in a source file and not in a header.
QTEST_MAIN(tst_LogsModel)
#include "tst_logsmodel.moc"
