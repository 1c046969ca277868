// The local playback page closed while its day's files are read or opened: the reads run on
// threads of their own under a wait that serves the window's events, so a tab closed meanwhile
// deletes the page inside that wait.
#include "../../adapter/PlaybackTestSupport.h"
#include "FileReadThread.h"
#include "LocalDayListFixture.h"
#include "NumberedLanguage.h"

#include <QPointer>
#include <QProgressDialog>
#include <QtTest>

namespace LocalPlaybackCloseTest {

// Deletes the page as the wait of one of its reads hears from the read (its progress or its
// end): the page is closed inside the wait, at a moment every read reaches whatever the
// machine's speed.
class CloseInWait : public QObject
{
public:
    explicit CloseInWait(QWidget *page)
        : m_page(page)
    {
        qApp->installEventFilter(this);
    }
    ~CloseInWait() override { qApp->removeEventFilter(this); }

    bool closed = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!closed && m_page && event->type() == QEvent::MetaCall
            && qobject_cast<FileReadThread *>(watched)
            && m_page->findChild<QProgressDialog *>()) {
            closed = true;
            delete m_page.data();
        }
        return false;
    }

private:
    QPointer<QWidget> m_page;
};

} // namespace LocalPlaybackCloseTest

using LocalPlaybackCloseTest::CloseInWait;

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
