// The record time bars over a store of hand-made day lists: what the grabbed bars show, the
// seek a double-click asks for, and the order after two bars are exchanged.
#include "DayListStore.h"
#include "KVLocalPlaybackStore.h"
#include "LocalRecordDay.h"
#include "LocalRecTimeLabel.h"
#include "NumberedLanguage.h"
#include "widget_Localplayback_AllBars.h"
#include "widget_Localplayback_ProgressBar.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The span always starts on kDay, while the end is a full date and time so that it can fall on the
// next day. The caller owns the returned object.
LocalFileSpan *span(const QTime &from, const QDateTime &to)
{
    return new LocalFileSpan{QStringLiteral("x.rf"), QDateTime(kDay, from, Qt::UTC), to, nullptr};
}

bool greenAt(const QImage &image, int x)
{
    // Samples one row near the top of the image. The low red limit rejects white and light grey,
    // whose green value is high too.
    const QColor c = image.pixelColor(x, 3);
    return c.green() > 150 && c.red() < 80;
}
} // namespace

class TestLocalTimeBars : public QObject
{
    Q_OBJECT

    DayListStore m_store;
    // The store is given the addresses of these lists, not copies, so they have to outlive its
    // installation. The spans in them are freed in cleanupTestCase.
    QList<LocalFileSpan *> m_late;
    QList<LocalFileSpan *> m_early;

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so none of them runs without the
        // language loaded.
        QVERIFY(NumberedLanguage::load());
        KVLocalPlaybackStore::install(&m_store);
        // 23:50:00 to 00:00:30 of the next day, and 00:00:10 to 00:00:50.
        m_late << span(QTime(23, 50), QDateTime(kDay.addDays(1), QTime(0, 0, 30), Qt::UTC));
        m_early << span(QTime(0, 0, 10), QDateTime(kDay, QTime(0, 0, 50), Qt::UTC));
        // Only keys 0 and 1 get a list; the tests use the other windows as the case without
        // recordings.
        m_store.lists.insert(0, &m_late);
        m_store.lists.insert(1, &m_early);
    }
    void cleanupTestCase()
    {
        // The store is uninstalled before the spans are deleted, so nothing can reach freed spans
        // through it.
        KVLocalPlaybackStore::install(nullptr);
        qDeleteAll(m_late);
        qDeleteAll(m_early);
    }

    void pastMidnightAndNoList()
    {
        widget_Localplayback_AllBars bars(32);
        bars.resize(80 + 3 + 12 * 60 + 10, 800);
        // 600 s divisions, 60 px each, from 22:00 (the late file) and from 00:00 (the early).
        bars.rulerWidthChange(60);
        // Twelve divisions of 600 s cover two hours, so the ruler ends exactly at midnight and the
        // part of the late file after it has to be cut off.
        bars.zoomChangeRes(600, QTime(22, 0));
        QCOMPARE(bars.recordFileCount(0), 1);
        QCOMPARE(bars.recordFileCount(2), 0);
        // With 32 bars the last index is 31; one past it must count as zero files.
        QCOMPARE(bars.recordFileCount(32), 0);
        LocalRecTimeLabel *late = bars.bar(0)->timeLabel();
        // The window is never shown in this test, so the label gets its size by hand before it is
        // grabbed.
        late->resize(3 + 12 * 60 + 5, 25);
        QImage img = late->grab().toImage();
        // 23:50 lies at 3 + 11 divisions; the span runs to 23:59:59, the right end.
        QVERIFY(greenAt(img, 3 + 11 * 60 + 2));
        QVERIFY(greenAt(img, 3 + 12 * 60 - 3));
        // 23:50 is 6600 s after 22:00, which is 11 divisions or x 663. Pixel 660 is just before
        // that and must stay free of green.
        QVERIFY(!greenAt(img, 3 + 11 * 60 - 3));

        // At 300 s per 60 px one pixel stands for 5 s, so the 40 s file is only 8 px wide.
        bars.zoomChangeRes(300, QTime(0, 0));
        LocalRecTimeLabel *early = bars.bar(1)->timeLabel();
        early->resize(3 + 12 * 60 + 5, 25);
        img = early->grab().toImage();
        // 00:00:10 to 00:00:50 on 300 s divisions: x 5 to 13, drawn as is.
        QVERIFY(greenAt(img, 3 + 4));
        QVERIFY(greenAt(img, 3 + 9));
        QVERIFY(!greenAt(img, 3 + 14));
        QVERIFY(!greenAt(img, 3 + 60));

        LocalRecTimeLabel *empty = bars.bar(2)->timeLabel();
        empty->resize(3 + 12 * 60 + 5, 25);
        img = empty->grab().toImage();
        // Sampling every seventh pixel is enough to notice a bar drawn for a window that has no
        // list.
        for (int x = 0; x < img.width(); x += 7)
            QVERIFY(!greenAt(img, x));
    }

    void doubleClickSeeksOnlyInsideTheBar()
    {
        widget_Localplayback_AllBars bars(32);
        bars.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bars));
        bars.rulerWidthChange(60);
        bars.zoomChangeRes(600, QTime(10, 0));
        LocalRecTimeLabel *label = bars.bar(4)->timeLabel();
        label->resize(3 + 12 * 60 + 5, 25);
        QSignalSpy seeks(&bars, &widget_Localplayback_AllBars::SendChangePos);
        // x 1 lies left of the 3 px margin where the time scale begins. Neither the double-click
        // nor the release after it may seek.
        QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(1, 10));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(1, 10));
        QCOMPARE(seeks.count(), 0);
        QVERIFY(!label->redPointerShown());
        QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(3 + 90, 10));
        QCOMPARE(seeks.count(), 1);
        // 90 px past the margin is one and a half divisions of 600 s, so 900 s after 10:00.
        QCOMPARE(seeks.at(0).at(0).toTime(), QTime(10, 15));
        QCOMPARE(seeks.at(0).at(1).toInt(), 4);
        // Letting go after an accepted double-click seeks again, to the release position: 120 px
        // is 1200 s, giving 10:20.
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(3 + 120, 10));
        QCOMPARE(seeks.count(), 2);
        QCOMPARE(seeks.at(1).at(0).toTime(), QTime(10, 20));
    }

    void synchronousRedPointerReachesEveryBar()
    {
        widget_Localplayback_AllBars bars(32);
        bars.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bars));
        bars.rulerWidthChange(60);
        // The last argument turns on synchronous mode, in which a drag on one bar moves the red
        // pointer of the others too.
        bars.setPlayPointer(0, true, true);
        LocalRecTimeLabel *label = bars.bar(3)->timeLabel();
        label->resize(3 + 12 * 60 + 5, 25);
        QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(100, 10));
        QTest::mouseMove(label, QPoint(140, 10));
        // Polls while events are processed, since the move may not have been handled yet when
        // mouseMove returns.
        QTRY_VERIFY(bars.bar(31)->timeLabel()->redPointerShown());
        QCOMPARE(bars.bar(31)->timeLabel()->redPointerX(), 140);
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(140, 10));
        QVERIFY(!bars.bar(31)->timeLabel()->redPointerShown());
        // Alone, a play time outside the column changes nothing.
        bars.setPlayPointer(2, true, false);
        // Index 40 is beyond the 32 bars. Bar 2, which has the play pointer, must not pick up the
        // time in its place.
        bars.setPlayTime(40, QTime(13, 0));
        QVERIFY(bars.bar(2)->timeLabel()->playTime() != QTime(13, 0));
    }

    void swapRelabelsAndMovesThePointer()
    {
        widget_Localplayback_AllBars bars(32);
        QCOMPARE(bars.bar(0)->nameLabel()->text(), QStringLiteral("T114301"));
        // Both pointers are taken before the exchange, so the checks below can tell moved bars
        // from bars that were merely relabelled.
        widget_Localplayback_ProgressBar *first = bars.bar(0);
        widget_Localplayback_ProgressBar *sixth = bars.bar(5);
        bars.swapBars(0, 5);
        // Position 40 does not exist, so this call must leave the order made by the first exchange
        // untouched.
        bars.swapBars(0, 40);
        QCOMPARE(bars.bar(5), first);
        QCOMPARE(bars.bar(0), sixth);
        // Names follow the position after an exchange: the bar now on top reads window1 although
        // it came from position 5.
        for (int i = 0; i < 32; ++i)
            QCOMPARE(bars.bar(i)->nameLabel()->text(), QStringLiteral("window%1").arg(i + 1));
        // The pointer is addressed by window number while bar() takes a position, so window 0 is
        // found at position 5.
        bars.setPlayPointer(0, true, false);
        QVERIFY(bars.bar(5)->timeLabel()->playPointerShown());
        QVERIFY(!bars.bar(0)->timeLabel()->playPointerShown());
        // The list of window 0 now belongs to the bar at position 5.
        bars.loadRecordTimes(5);
        QCOMPARE(bars.recordFileCount(5), 0);
        // Number 0 still leads to the list stored under key 0, with its one file, although its bar
        // has moved.
        bars.loadRecordTimes(0);
        QCOMPARE(bars.recordFileCount(0), 1);
    }
};

QTEST_MAIN(TestLocalTimeBars)
#include "tst_localtimebars.moc"
