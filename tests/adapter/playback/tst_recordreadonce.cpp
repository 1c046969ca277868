// A record file cut off by a crash (no index, then a hole up to 1 GB) is read through once: the
// look that finds its last frame, and the play that starts from what the look found and plays
// it to its end, read its bytes once between them. Counted where the media engine reads
// (KVMediaInput::bytesReadInProcess), not guessed from a clock.
#include "PlaybackTestSupport.h"

#include "KVFileListSource.h"
#include "KVMediaInput.h"
#include "KVRecordSpan.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
constexpr qint64 kGigabyte = qint64(1) << 30;
constexpr int kSeconds = 4;
constexpr int kUnits = kSeconds * 25;
} // namespace

class TstRecordReadOnce : public QObject
{
    Q_OBJECT

private slots:
    void lookThenPlay_data();
    void lookThenPlay();
    void aChangedFileIsReadAgain();
    void aFileWrittenAgainAtItsSizeAndTimeIsReadAgain();
};

void TstRecordReadOnce::lookThenPlay_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<qint64>("fileBytes"); // each file's size, most of it a hole
    QTest::addColumn<bool>("look");        // the times found by a look first (KVRecordSpan)
    QTest::addColumn<bool>("lastKnown");   // the look's last frame handed to the play
    // Reading a hole through takes the demuxer a while: one row of 1 GB, the rest smaller.
    QTest::newRow("1 GB, look, then the play with its last frame (Open Video)")
        << 1 << kGigabyte << true << true;
    QTest::newRow("look, then the play with both times (day list)")
        << 1 << kGigabyte / 4 << true << false;
    QTest::newRow("no look, the play finds the end") << 1 << kGigabyte / 4 << false << false;
    QTest::newRow("two files, the play finds both ends") << 2 << kGigabyte / 4 << false << false;
}

// Every unit of every file played, and the files' bytes read once: what the play reads of the
// hole after the look read through it is nothing.
void TstRecordReadOnce::lookThenPlay()
{
    QFETCH(int, files);
    QFETCH(qint64, fileBytes);
    QFETCH(bool, look);
    QFETCH(bool, lastKnown);
    QTemporaryDir dir;
    QVector<KVFileListSource::Entry> entries;
    for (int k = 0; k < files; ++k) {
        const QString path = dir.filePath(QStringLiteral("cut%1.mkv").arg(k));
        const qint64 firstUs = yesterdayUs() + k * 3600 * kSecondUs;
        QVERIFY(writeRecordWithoutIndex(path, firstUs, kSeconds, fileBytes));
        entries.append({path, 0, 0, 0});
    }
    const qint64 before = KVMediaInput::bytesReadInProcess();
    if (look) {
        for (KVFileListSource::Entry &e : entries) {
            const KVRecordSpan::Span span = KVRecordSpan::read(e.path);
            QVERIFY(span.ok);
            QCOMPARE(span.lastUs, span.firstUs + (kUnits - 1) * kFrameUs);
            if (lastKnown) {
                e.lastFrameUs = span.lastUs;
            } else {
                e.startUs = span.firstUs;
                e.endUs = span.lastUs;
            }
        }
    }
    std::unique_ptr<KVFileListSource> source = KVFileListSource::make(entries);
    QVERIFY(source);
    KVMediaPacket p;
    int units = 0;
    while (source->next(&p))
        ++units;
    const qint64 read = KVMediaInput::bytesReadInProcess() - before;
    qInfo("%d file(s) of %lld MB without an index: %lld MB read", files, fileBytes >> 20,
          read >> 20);
    QCOMPARE(units, files * kUnits);
    // Once: a file's bytes and what the opens' looks at its head read.
    QVERIFY2(read < files * (fileBytes + 2 * KVMediaInput::OpenBudgetBytes),
             qPrintable(QStringLiteral("%1 MB").arg(read >> 20)));
}

// What a look found holds for the file as it was: written again (a recording that went on), it
// is read for what it holds now.
void TstRecordReadOnce::aChangedFileIsReadAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.mkv"));
    const qint64 firstUs = yesterdayUs();
    QVERIFY(writeRecordWithoutIndex(path, firstUs, 2, kGigabyte / 16));
    const KVRecordSpan::Span shorter = KVRecordSpan::read(path);
    QVERIFY(shorter.ok);
    QVERIFY(writeRecordWithoutIndex(path, firstUs, kSeconds, kGigabyte / 16 + 4096));
    const KVRecordSpan::Span longer = KVRecordSpan::read(path);
    QVERIFY(longer.ok);
    QCOMPARE(longer.lastUs, firstUs + (kUnits - 1) * kFrameUs);
    QVERIFY(longer.lastUs > shorter.lastUs);
}

// A file written again in place with its size and its times as they were (a copy that keeps
// the times, a drive that keeps them to the second) is the same file to its device, inode, size
// and time: what it holds now is read, not what a look found in what it held before.
void TstRecordReadOnce::aFileWrittenAgainAtItsSizeAndTimeIsReadAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.mkv"));
    const QString longer = dir.filePath(QStringLiteral("longer.mkv"));
    const qint64 firstUs = yesterdayUs();
    const qint64 bytes = kGigabyte / 16;
    QVERIFY(writeRecordWithoutIndex(path, firstUs, 2, bytes));
    QVERIFY(writeRecordWithoutIndex(longer, firstUs, kSeconds, bytes));
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    QCOMPARE(::stat(name.constData(), &before), 0);
    const KVRecordSpan::Span shorter = KVRecordSpan::read(path);
    QVERIFY(shorter.ok);
    QCOMPARE(shorter.lastUs, firstUs + (2 * 25 - 1) * kFrameUs);
    // The longer recording's data written over the file's own, in place.
    QFile from(longer);
    QVERIFY(from.open(QIODevice::ReadOnly));
    QByteArray data = from.readAll();
    qsizetype end = data.size();
    while (end > 0 && data.at(end - 1) == '\0')
        --end;
    data.truncate(end);
    QFile to(path);
    QVERIFY(to.open(QIODevice::ReadWrite));
    QCOMPARE(to.write(data), qint64(data.size()));
    to.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    struct stat after;
    QCOMPARE(::stat(name.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    const KVRecordSpan::Span now = KVRecordSpan::read(path);
    QVERIFY(now.ok);
    QCOMPARE(now.lastUs, firstUs + (kUnits - 1) * kFrameUs);
}

QTEST_GUILESS_MAIN(TstRecordReadOnce)
#include "tst_recordreadonce.moc"
