#include "DatabaseFaults.h"
#include "FileSizeLimit.h"
#include "KVAlarmLog.h"
#include "KVLogWriter.h"
#include "KVOperationLog.h"
#include "KVSystemLog.h"
#include "LanguageTable.h"
#include "LogDbFixture.h"
#include "LogSpillFile.h"
#include "ReadOnlyFile.h"

#include <QtTest>

namespace {

// Three kinds of row, by number: each carries its number in its comment.
KVLogStruct *row(int n)
{
    KVLogStruct *r = nullptr;
    switch (n % 3) {
    case 0: {
        auto *s = new KVSystemLog(uint8_t(KVSystemLog::Login));
        s->m_nUserID = 1;
        r = s;
        break;
    }
    case 1: {
        auto *o = new KVOperationLog(16, 1, 5);
        o->m_nUserID = 2;
        o->m_nGroupID = 10;
        o->m_nGroupDeviceID = 20;
        o->m_nGroupChannelID = 30;
        r = o;
        break;
    }
    default: {
        auto *a = new KVAlarmLog(uint8_t(KVAlarmLog::Motion), 2);
        a->m_nUserID = 1;
        a->m_nGroupID = 10;
        r = a;
        break;
    }
    }
    r->m_strHappenTime = QStringLiteral("2026-12-01 10:%1:00").arg(n % 60, 2, 10, QChar('0'));
    r->m_strComment = QString::number(n);
    return r;
}

// Every row's number in the order the tables got them (by ID within each table, then merged by
// number, which is the order made).
QStringList stored()
{
    SqlConnection conn;
    QSqlQuery q(conn.database());
    QStringList out;
    if (!q.exec(QStringLiteral("SELECT Comment FROM (SELECT ID, Comment FROM TSystemLog UNION ALL"
                               " SELECT ID, Comment FROM TOperationLog UNION ALL"
                               " SELECT ID, Comment FROM TAlarmLog)"
                               " ORDER BY CAST(Comment AS INTEGER)")))
        return {QStringLiteral("<unreadable>")};
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Whether each table got its rows in the order they were made.
bool inOrder()
{
    for (const char *table : {"TSystemLog", "TOperationLog", "TAlarmLog"}) {
        SqlConnection conn;
        QSqlQuery q(conn.database());
        if (!q.exec(QStringLiteral("SELECT Comment FROM %1 ORDER BY ID").arg(table)))
            return false;
        int last = -1;
        while (q.next()) {
            if (q.value(0).toInt() <= last)
                return false;
            last = q.value(0).toInt();
        }
    }
    return true;
}

QStringList numbers(int from, int to)
{
    QStringList out;
    for (int n = from; n < to; ++n)
        out << QString::number(n);
    return out;
}

QStringList comments(const QList<KVLogStruct *> &rows)
{
    QStringList out;
    for (const KVLogStruct *r : rows)
        out << r->m_strComment;
    return out;
}

// One run of the client as far as its log goes: the rows kept before are replayed, `count`
// rows from `first` on are logged, and what the database refuses at the end is kept.
struct Run
{
    KVLogWriter::Replay replay;
    int keptAtEnd = 0;
};

Run runClient(const QString &spill, int first, int count)
{
    SqlConnection::closeThreadConnection();
    KVLogWriter writer;
    Run run;
    run.replay = writer.replayKept(spill);
    for (int n = first; n < first + count; ++n)
        writer.writeLogs(row(n));
    writer.wmQuit();
    run.keptAtEnd = writer.keepUnwritten(spill);
    SqlConnection::closeThreadConnection();
    return run;
}

} // namespace

// Log rows the database refuses until the end are kept beside it and written at a later start,
// once each and in order; a damaged file of them never stops a start and gives what it holds.
class TstLogSpill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml")); }
    void init();
    void cleanup() { SqlConnection::closeThreadConnection(); }

    void readOnlyUntilExitAndNextStart();
    void lockedAtExit();
    void endBetweenWriteAndRemoval();
    void damagedFileGivesWhatItHolds();
    void fileOfAnEarlierBuildReads();
    void damagedFileAtStart();
    void refusedFileKeepsRowsAndEarlierFile();

private:
    std::unique_ptr<LogDbFixture> m_db;
    QString m_spill;
};

void TstLogSpill::init()
{
    m_db = std::make_unique<LogDbFixture>();
    QVERIFY(m_db->setUp());
    m_spill = LogSpillFile::pathFor(userDatabaseFileName());
    SqlConnection::closeThreadConnection();
}

void TstLogSpill::readOnlyUntilExitAndNextStart()
{
    QStringList names;
    {
        ReadOnlyFile readOnly(userDatabaseFileName());
        if (!readOnly.ok())
            QSKIP(qPrintable(readOnly.why()));
        // 127 rows refused until the end: all kept.
        const Run first = runClient(m_spill, 0, 127);
        QCOMPARE(first.keptAtEnd, 127);
        QVERIFY(QFile::exists(m_spill));
        // The next start finds it read-only still: told how many wait and why, nothing lost.
        const Run second = runClient(m_spill, 127, 3);
        QCOMPARE(second.replay.read, 127);
        QCOMPARE(second.replay.waiting, 127);
        QVERIFY2(second.replay.refusal.contains(getText(4683)), qPrintable(second.replay.refusal));
        QCOMPARE(second.keptAtEnd, 130);
    }
    QCOMPARE(stored(), QStringList());
    // Writable again: every kept row once, in the order made, and the file is gone.
    const Run third = runClient(m_spill, 130, 2);
    QCOMPARE(third.replay.read, 130);
    QCOMPARE(third.replay.waiting, 0);
    QCOMPARE(third.keptAtEnd, 0);
    QVERIFY(!QFile::exists(m_spill));
    QCOMPARE(stored(), numbers(0, 132));
    QVERIFY(inOrder());
    // Nothing is written twice by later starts.
    runClient(m_spill, 132, 0);
    QCOMPARE(stored(), numbers(0, 132));
}

void TstLogSpill::lockedAtExit()
{
    ShortBusyTime quick;
    {
        DatabaseLock other(userDatabaseFileName());
        QVERIFY2(other.take(), qPrintable(other.error()));
        QCOMPARE(runClient(m_spill, 0, 5).keptAtEnd, 5);
    }
    const Run next = runClient(m_spill, 5, 1);
    QCOMPARE(next.replay.waiting, 0);
    QCOMPARE(stored(), numbers(0, 6));
}

void TstLogSpill::endBetweenWriteAndRemoval()
{
    ShortBusyTime quick;
    {
        DatabaseLock other(userDatabaseFileName());
        QVERIFY2(other.take(), qPrintable(other.error()));
        QCOMPARE(runClient(m_spill, 0, 4).keptAtEnd, 4);
    }
    // The next run writes them; the end comes before it removes the file.
    const QString copy = m_spill + QStringLiteral(".copy");
    QVERIFY(QFile::copy(m_spill, copy));
    QCOMPARE(runClient(m_spill, 4, 0).replay.waiting, 0);
    QVERIFY(QFile::rename(copy, m_spill));
    // The start after it knows the batch written: no row twice, and the file goes.
    const Run after = runClient(m_spill, 4, 1);
    QCOMPARE(after.replay.waiting, 0);
    QVERIFY(!QFile::exists(m_spill));
    QCOMPARE(stored(), numbers(0, 5));
}

void TstLogSpill::damagedFileGivesWhatItHolds()
{
    QList<KVLogStruct *> rows;
    for (int n = 0; n < 5; ++n)
        rows << row(n);
    QString error;
    const QUuid batch = QUuid::createUuid();
    QVERIFY2(LogSpillFile::write(m_spill, batch, rows, &error), qPrintable(error));
    qDeleteAll(rows);
    QFile f(m_spill);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    {
        LogSpillFile::Contents back = LogSpillFile::read(m_spill);
        QCOMPARE(back.damage, QString());
        QCOMPARE(back.batch, batch);
        QCOMPARE(comments(back.rows), numbers(0, 5));
        QCOMPARE(back.rows.at(1)->metaObject(), &KVOperationLog::staticMetaObject);
        QCOMPARE(static_cast<KVOperationLog *>(back.rows.at(1))->m_nGroupChannelID, 30);
        qDeleteAll(back.rows);
    }
    // Cut anywhere, or any byte changed: a prefix of the rows, and the damage named.
    const auto check = [&](const QByteArray &bytes, const char *what, qsizetype at) {
        QFile out(m_spill);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        LogSpillFile::Contents back = LogSpillFile::read(m_spill);
        const QStringList got = comments(back.rows);
        qDeleteAll(back.rows);
        QVERIFY2(!back.damage.isEmpty(), qPrintable(QStringLiteral("%1 at %2").arg(what).arg(at)));
        QVERIFY2(numbers(0, 5).mid(0, got.size()) == got,
                 qPrintable(QStringLiteral("%1 at %2").arg(what).arg(at)));
    };
    for (qsizetype cut = 0; cut < whole.size(); ++cut)
        check(whole.left(cut), "cut", cut);
    for (qsizetype at = 0; at < whole.size(); ++at) {
        QByteArray changed = whole;
        changed[at] = char(changed.at(at) ^ 0x5a);
        check(changed, "changed", at);
    }
    check(whole + QByteArray("more"), "trailing bytes", whole.size());
}

void TstLogSpill::fileOfAnEarlierBuildReads()
{
    // The format does not drift: a file kept by an earlier build still gives its rows.
    LogSpillFile::Contents kept = LogSpillFile::read(
        QStringLiteral(VEXA_SOURCE_DIR "/tests/fuzz/corpus/logspill/two-rows.bin"));
    QCOMPARE(kept.damage, QString());
    QCOMPARE(kept.batch, QUuid(QStringLiteral("6f1c2a34-1d2e-4c5b-9a8b-7c6d5e4f3a21")));
    QCOMPARE(comments(kept.rows), (QStringList{"seed one", "seed two"}));
    QVERIFY(qobject_cast<KVAlarmLog *>(kept.rows.at(1)));
    QCOMPARE(static_cast<KVAlarmLog *>(kept.rows.at(1))->m_nGroupChannelID, 30);
    QCOMPARE(kept.rows.at(1)->m_strHappenTime, QStringLiteral("2026-12-01 10:00:05"));
    qDeleteAll(kept.rows);
}

void TstLogSpill::damagedFileAtStart()
{
    QList<KVLogStruct *> rows;
    for (int n = 0; n < 6; ++n)
        rows << row(n);
    QString error;
    QVERIFY(LogSpillFile::write(m_spill, QUuid::createUuid(), rows, &error));
    qDeleteAll(rows);
    QFile f(m_spill);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.resize(f.size() - 20)); // the last row and the end mark cut off
    f.close();
    const Run run = runClient(m_spill, 100, 0);
    QVERIFY(!run.replay.damage.isEmpty());
    QCOMPARE(run.replay.read, 5);
    QCOMPARE(run.replay.waiting, 0);
    QVERIFY(!QFile::exists(m_spill));
    QVERIFY(QFile::exists(run.replay.keptAside));
    QCOMPARE(stored(), numbers(0, 5));
}

// The disk refuses the file at the end (here a file size limit of a few bytes): the writer says
// so instead of "kept", drops no row, and the file an earlier run kept stays as it was; the rows
// are offered again and, once written, the next start has every one of them.
void TstLogSpill::refusedFileKeepsRowsAndEarlierFile()
{
    QByteArray earlier;
    {
        ReadOnlyFile readOnly(userDatabaseFileName());
        if (!readOnly.ok())
            QSKIP(qPrintable(readOnly.why()));
        QCOMPARE(runClient(m_spill, 0, 40).keptAtEnd, 40);
        QFile f(m_spill);
        QVERIFY(f.open(QIODevice::ReadOnly));
        earlier = f.readAll();

        SqlConnection::closeThreadConnection();
        KVLogWriter writer;
        QCOMPARE(writer.replayKept(m_spill).waiting, 40);
        for (int n = 40; n < 146; ++n)
            writer.writeLogs(row(n));
        writer.wmQuit();
        int kept = 0;
        {
            FileSizeLimit limit(8);
            QVERIFY(limit.ok());
            kept = writer.keepUnwritten(m_spill);
        }
        QCOMPARE(kept, -1);
        QCOMPARE(writer.queuedCount(), 146);
        QFile after(m_spill);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY2(after.readAll() == earlier, "the earlier file of waiting rows changed");
        after.close();
        // Offered again once the disk takes it.
        QCOMPARE(writer.keepUnwritten(m_spill), 146);
        SqlConnection::closeThreadConnection();
    }
    const Run next = runClient(m_spill, 146, 0);
    QCOMPARE(next.replay.read, 146);
    QCOMPARE(next.replay.waiting, 0);
    QCOMPARE(stored(), numbers(0, 146));
}

QTEST_GUILESS_MAIN(TstLogSpill)
#include "tst_logspill.moc"
