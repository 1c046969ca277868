// The window's thread never runs work whose length a file, a picture or the heap decides: every
// such path, driven through the windows as an operator drives it, leaves no breach of the rule
// (KVWindowThread) behind. Each path's work says where it ran, so no clock is needed.
#include "../../adapter/PlaybackTestSupport.h"
#include "LocalDayListFixture.h"
#include "NumberedLanguage.h"

#include "KVMediaInput.h"
#include "KVSimFleet.h"
#include "KVWindowThread.h"
#include "KvFileComboBox.h"
#include "LogLinesModel.h"
#include "LogLinesView.h"
#include "LogTextRead.h"
#include "StartupHeap.h"
#include "Widget_Menu_OpenLog.h"
#include "Widget_Menu_OpenVideo.h"

#include <QCheckBox>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

// Named: the test files of a folder are compiled together.
namespace WindowThreadTable {

enum Path {
    OpenVideoWithoutIndex,
    LocalDayListRowWithoutEnd,
    LocalDayListRowWithEnd,
    LocalDayListInStep,
    LogViewerLongLine,
    LogViewerManyLines,
    LogViewerRandomBytes,
    HeapHousekeeping
};

// Open Video with a recording cut off by a crash: a few seconds of video without the index,
// then a hole up to 1 GB. It plays, knowing its length, which only reading it through tells.
void openVideoWithoutIndex()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gate_CH1_5_1_2_20151201083005.rf"));
    const qint64 firstUs = yesterdayUs() + 9 * 3600 * kSecondUs;
    QVERIFY(writeRecordWithoutIndex(path, firstUs, 4, qint64(1) << 30));
    Widget_Menu_OpenVideo player(nullptr, nullptr);
    player.resize(900, 600);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    KVSimFleet::instance()->clearJournal();
    player.openFile(path, 0);
    QVERIFY(player.isOpen());
    // The engine opened the file on the check's thread (a breach otherwise) and the start took
    // it over.
    QCOMPARE(KVSimFleet::instance()->calls(QStringLiteral("OpenLocalPlayFile")).size(), 1);
    const auto starts = KVSimFleet::instance()->calls(QStringLiteral("StartLocalPlayHandle"));
    QCOMPARE(starts.size(), 1);
    QVERIFY2(starts.first().arguments.contains(QStringLiteral(" opened id ")),
             qPrintable(starts.first().arguments));
    QCOMPARE(player.rangeStartUs(), quint64(firstUs));
    // The last frame of the four seconds: the length came from the whole file.
    QVERIFY2(player.durationUs() >= quint64(3 * kSecondUs), qPrintable(QString::number(
                                                                 player.durationUs())));
    player.stop();
}

// Local playback with that recording in a channel's day list, the channel dropped on a window:
// listed with its start and the end of its four seconds, which its row has or the file tells
// when read through, and played over both.
// In step (the page's synchronous box ticked), the window plays as a member of the page's group.
void localDayList(bool rowHasEnd, bool inStep = false)
{
    LocalDayListFixture fixture;
    QVERIFY(fixture.prepare(rowHasEnd));
    widget_local_playback page;
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    if (inStep) {
        QCheckBox *box = page.synchronousBox();
        QVERIFY(box && box->isVisible());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(box->isChecked());
    }
    KVSimFleet::instance()->clearJournal();
    fixture.drop(page);
    // The engine opened the list on a thread of its own (a breach otherwise) and the start
    // took it over.
    const auto starts = KVSimFleet::instance()->calls(QStringLiteral("StartLocalFileListPlay"));
    QCOMPARE(starts.size(), 1);
    QVERIFY2(starts.first().arguments.contains(QStringLiteral(" opened id ")),
             qPrintable(starts.first().arguments));
    const QList<LocalFileSpan *> *spans = KVLocalPlaybackStore::current()->fileSpansOfWindow(0);
    QVERIFY(spans);
    QCOMPARE(spans->size(), 1);
    QCOMPARE(spans->at(0)->path, fixture.path);
    QCOMPARE(spans->at(0)->start, fixture.first);
    const qint64 listedMs = spans->at(0)->start.msecsTo(spans->at(0)->end);
    QVERIFY2(listedMs >= 3000 && listedMs <= 4000, qPrintable(QString::number(listedMs)));
    Widget_local_Playback_Video *window = page.windowAt(0);
    QVERIFY(window->playId() != 0);
    const KVSimFleet::PlayInfo play = KVSimFleet::instance()->play(window->playId());
    QCOMPARE(play.firstUs, fixture.firstUs());
    QVERIFY(play.lastUs >= fixture.firstUs() + 3 * kSecondUs);
    QVERIFY(play.lastUs <= MediaFileNames::instantToDeviceTime(spans->at(0)->end));
    QTRY_VERIFY_WITH_TIMEOUT(KVSimFleet::instance()->play(window->playId()).shown > 0, kWaitMs);
    window->stop();
}

// The log viewer with a file of one line of 1 MB: all of it shown, on lines the window lays
// out in a moment.
void logViewerLongLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("client.log"));
    QByteArray line;
    for (int k = 0; k < (1 << 20); ++k)
        line += char('A' + k % 26);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(line), qint64(line.size()));
    file.close();
    Widget_Menu_OpenLog viewer;
    viewer.show();
    viewer.fileCombo()->addItem(path);
    // Shown once every character of the line is in.
    const auto characters = [&viewer] {
        return QString(viewer.linesModel()->text()).remove(QLatin1Char('\n')).size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(characters() >= line.size(), 600000);
    const QString shown = viewer.linesModel()->text();
    const QStringList lines = shown.split(QLatin1Char('\n'));
    // No text hidden and none left out: the line, in lower case, over lines of a fixed width.
    QCOMPARE(QString(shown).remove(QLatin1Char('\n')), QString::fromLatin1(line.toLower()));
    for (const QString &l : lines)
        QVERIFY2(l.size() <= 200, qPrintable(QString::number(l.size())));
}

// The log viewer with a file of 16 MB of short lines: the window's thread holds none of the text
// in a document of its own and lays out a screenful at a time, whatever the file's size.
void logViewerManyLines()
{
    constexpr int kLines = 160000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("client.log"));
    QByteArray line;
    for (int k = 0; k < 103; ++k)
        line += char('A' + k % 26);
    line += '\n';
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int k = 0; k < kLines; ++k)
        QCOMPARE(file.write(line), qint64(line.size()));
    file.close();
    Widget_Menu_OpenLog viewer;
    viewer.resize(788, 560);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QSignalSpy shown(&viewer, &Widget_Menu_OpenLog::textShown);
    viewer.fileCombo()->addItem(path);
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() > 0, 600000);
    LogLinesView *view = viewer.textView();
    view->viewport()->repaint();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->viewport()->repaint();
    // All of it there, in lower case, and its end reachable: the rows, then the last line's
    // end.
    QCOMPARE(viewer.linesModel()->rowCount(), kLines + 1);
    QCOMPARE(view->firstVisibleRow() + view->rowsPerPage(), kLines + 1);
    QVERIFY(viewer.linesModel()->text() == QString::fromLatin1(line.toLower().repeated(kLines)));
    QVERIFY2(view->rowsLaidOut() < kLines / 100, qPrintable(QString::number(view->rowsLaidOut())));
    qsizetype inDocuments = 0;
    for (const QTextDocument *document : viewer.findChildren<QTextDocument *>())
        inDocuments += document->characterCount();
    QVERIFY2(inDocuments < kLines, qPrintable(QString::number(inDocuments)));
}

// The log viewer with 200 KB of random bytes: what is no text in them reaches the window as
// markers of plain text, so the screenful it lays out needs no search of every font for glyphs
// none has (control characters, invalid sequences, the private-use area).
void logViewerRandomBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("client.log"));
    QByteArray bytes(200 * 1024, '\0');
    QRandomGenerator random(118);
    for (char &b : bytes)
        b = char(random.bounded(256));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    Widget_Menu_OpenLog viewer;
    viewer.resize(788, 560);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QSignalSpy shown(&viewer, &Widget_Menu_OpenLog::textShown);
    viewer.fileCombo()->addItem(path);
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() > 0, 600000);
    viewer.textView()->viewport()->repaint();
    const QString text = viewer.linesModel()->text();
    QVERIFY(!text.isEmpty());
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t u = text.at(k).unicode();
        const bool control = (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
                             || (u >= 0x7F && u <= 0x9F);
        const bool noGlyph =
            u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF) || (u >= 0xD800 && u <= 0xDFFF);
        QVERIFY2(!control && !noGlyph, qPrintable(QStringLiteral("U+%1 at %2")
                                                      .arg(int(u), 4, 16, QLatin1Char('0'))
                                                      .arg(k)));
    }
    // The bytes that are no text are said by their markers, not left out unsaid.
    QVERIFY(text.contains(NumberedLanguage::text(5541)));
}

// The heap's housekeeping as the client starts it: the start-up room goes back, then the freed
// pages every few seconds.
void heapHousekeeping()
{
    const int before = StartupHeap::giveBacks();
    StartupHeap::startHousekeeping(0);
    // Each give-back ends on its own schedule: waited for by its count, not by a clock.
    QTRY_VERIFY(StartupHeap::giveBacks() >= before + 1);
    StartupHeap::stopHousekeeping();
}

} // namespace WindowThreadTable

using namespace WindowThreadTable;

class TstWindowThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingLongOnTheWindowsThread_data();
    void nothingLongOnTheWindowsThread();
    void aFileWithoutIndexIsReadOnce_data();
    void aFileWithoutIndexIsReadOnce();
    void aBreachIsKept();
};

void TstWindowThread::initTestCase()
{
    NumberedLanguage::load();
    resetFleet();
}

void TstWindowThread::nothingLongOnTheWindowsThread_data()
{
    QTest::addColumn<int>("path");
    QTest::newRow("Open Video, 1 GB record file without an index") << int(OpenVideoWithoutIndex);
    QTest::newRow("local playback, day list with 1 GB without an index, its row without end")
        << int(LocalDayListRowWithoutEnd);
    QTest::newRow("local playback, day list with 1 GB without an index, its row with end")
        << int(LocalDayListRowWithEnd);
    QTest::newRow("local playback, day list with 1 GB without an index, played in step")
        << int(LocalDayListInStep);
    QTest::newRow("log viewer, 1 MB line") << int(LogViewerLongLine);
    QTest::newRow("log viewer, 16 MB of short lines") << int(LogViewerManyLines);
    QTest::newRow("log viewer, 200 KB of random bytes") << int(LogViewerRandomBytes);
    QTest::newRow("heap housekeeping") << int(HeapHousekeeping);
}

void TstWindowThread::nothingLongOnTheWindowsThread()
{
    QFETCH(int, path);
    KVWindowThread::takeBreaches();
    switch (Path(path)) {
    case OpenVideoWithoutIndex: openVideoWithoutIndex(); break;
    case LocalDayListRowWithoutEnd: localDayList(false); break;
    case LocalDayListRowWithEnd: localDayList(true); break;
    case LocalDayListInStep: localDayList(true, true); break;
    case LogViewerLongLine: logViewerLongLine(); break;
    case LogViewerManyLines: logViewerManyLines(); break;
    case LogViewerRandomBytes: logViewerRandomBytes(); break;
    case HeapHousekeeping: heapHousekeeping(); break;
    }
    if (QTest::currentTestFailed())
        return;
    const QStringList breaches = KVWindowThread::takeBreaches();
    QVERIFY2(breaches.isEmpty(), qPrintable(breaches.join(QStringLiteral(", "))));
}

void TstWindowThread::aFileWithoutIndexIsReadOnce_data()
{
    QTest::addColumn<int>("path");
    QTest::newRow("Open Video") << int(OpenVideoWithoutIndex);
    QTest::newRow("local playback, day list, its row without end")
        << int(LocalDayListRowWithoutEnd);
}

// The look that finds the end of a file cut off by a crash reads it through; the play that
// starts from what it found reads none of it again: 1 GB read, not 2.
void TstWindowThread::aFileWithoutIndexIsReadOnce()
{
    QFETCH(int, path);
    const qint64 before = KVMediaInput::bytesReadInProcess();
    switch (Path(path)) {
    case OpenVideoWithoutIndex: openVideoWithoutIndex(); break;
    case LocalDayListRowWithoutEnd: localDayList(false); break;
    default: QFAIL("no such path"); break;
    }
    if (QTest::currentTestFailed())
        return;
    const qint64 read = KVMediaInput::bytesReadInProcess() - before;
    qInfo("1 GB without an index: %lld MB read", read >> 20);
    // The file's gigabyte and what the looks at its head read (the open's budget at most).
    constexpr qint64 kFile = qint64(1) << 30;
    QVERIFY2(read < kFile + 2 * KVMediaInput::OpenBudgetBytes,
             qPrintable(QStringLiteral("%1 MB").arg(read >> 20)));
}

// The rule's own check: work of that kind called on the window's thread is kept as a breach,
// and the same work on another thread is not.
void TstWindowThread::aBreachIsKept()
{
    KVWindowThread::takeBreaches();
    LogTextRead::cut(QStringLiteral("a line"));
    QCOMPARE(KVWindowThread::takeBreaches(), QStringList{QStringLiteral("LogTextRead::cut")});
    QThread *other = QThread::create([] { LogTextRead::cut(QStringLiteral("a line")); });
    other->start();
    QVERIFY(other->wait(30000));
    delete other;
    QVERIFY(KVWindowThread::takeBreaches().isEmpty());
}

QTEST_MAIN(TstWindowThread)
#include "tst_windowthread.moc"
