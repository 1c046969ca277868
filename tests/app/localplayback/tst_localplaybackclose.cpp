// The local playback page closed while its day's files are read or opened: the reads run on
// threads of their own under a wait that serves the window's events, so a tab closed meanwhile
// deletes the page inside that wait.
#include "../../adapter/PlaybackTestSupport.h"
#include "CloseInWait.h"
#include "LocalDayListFixture.h"
#include "NumberedLanguage.h"

#include <QPointer>
#include <QtTest>

class TstLocalPlaybackClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        NumberedLanguage::load();
        resetFleet();
    }
    void pageClosedWhileItsFilesAreRead_data();
    void pageClosedWhileItsFilesAreRead();
};

void TstLocalPlaybackClose::pageClosedWhileItsFilesAreRead_data()
{
    QTest::addColumn<bool>("rowHasEnd");
    // The row without its end: the file is read for its times before the day list is built.
    QTest::newRow("reading the times") << false;
    // The row with its end: the window's files are opened before the play starts.
    QTest::newRow("opening the files") << true;
}

void TstLocalPlaybackClose::pageClosedWhileItsFilesAreRead()
{
    QFETCH(bool, rowHasEnd);
    LocalDayListFixture fixture;
    QVERIFY(fixture.prepare(rowHasEnd));
    auto *page = new widget_local_playback;
    const QPointer<widget_local_playback> watched(page);
    page->resize(1280, 800);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    KVSimFleet::instance()->clearJournal();
    page->calendar()->setSelectedDate(fixture.day);
    // The channel dropped on the first window: its day is listed, then played.
    CloseInWait close(page);
    page->searchResponse(&fixture.channel, page->windowAt(0)->surface());
    QVERIFY(close.closed);
    QVERIFY(!watched);
    // Nothing started for the page that is gone, and what was opened for it was given back.
    QVERIFY(KVSimFleet::instance()->calls(QStringLiteral("StartLocalFileListPlay")).isEmpty());
}

QTEST_MAIN(TstLocalPlaybackClose)
#include "tst_localplaybackclose.moc"
