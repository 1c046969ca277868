/*
 * Qt Test cases for the split-screen layouts of local playback and the popup that picks one.
 * Layouts come from a shared manager and are addressed by index, and the popup reports its buttons
 * by the same run of twelve indexes. The tests therefore pin the order of the table as well as its
 * content: window counts first, then the merged cells inside some layouts, then the index each
 * button emits. No test changes the manager, so they do not depend on running in order.
 */
#include "KVPlayBackVideoScreenLayoutManager.h"
#include "KVVideoScreenLayout.h"
#include "Widget_local_playback_layoutMenu.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

class TestLocalPlayLayouts : public QObject
{
    Q_OBJECT

private slots:
    void cellCounts()
    {
        KVPlayBackVideoScreenLayoutManager *manager = KVPlayBackVideoScreenLayoutManager::instance();
        QCOMPARE(KVPlayBackVideoScreenLayoutManager::instance(), manager);
        const QList<int> counts = {1, 4, 6, 8, 9, 10, 13, 16, 17, 22, 25, 32};
        for (int i = 0; i < counts.size(); ++i) {
            // Ends the test on a null layout before the next line would dereference it.
            QVERIFY(manager->layoutAt(i));
            QCOMPARE(manager->layoutAt(i)->screenCount(), counts.at(i));
        }
        // Twelve layouts occupy indexes 0 to 11, so 12 is the first index past the end and must
        // give null, as must a negative one.
        QVERIFY(!manager->layoutAt(12));
        QVERIFY(!manager->layoutAt(-1));
    }

    void mergedCells()
    {
        KVPlayBackVideoScreenLayoutManager *manager = KVPlayBackVideoScreenLayoutManager::instance();
        // Eight windows: a 3 x 3 cell at the top left, single cells on the right and bottom.
        const KVVideoScreenLayout *eight = manager->layoutAt(3);
        QCOMPARE(eight->rows(), quint8(4));
        QCOMPARE(eight->spanAt(0, 0), quint8(3));
        // The right column and bottom row share the corner (3, 3), so these are seven single
        // cells; with the merged one they make eight windows.
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(eight->spanAt(quint8(k), 3), quint8(1));
            QCOMPARE(eight->spanAt(3, quint8(k)), quint8(1));
        }
        const KVVideoScreenLayout *thirteen = manager->layoutAt(6);
        QCOMPARE(thirteen->spanAt(1, 1), quint8(2));
        QCOMPARE(thirteen->spanAt(0, 0), quint8(1));
        const KVVideoScreenLayout *all = manager->layoutAt(11);
        QCOMPARE(all->spanAt(2, 2), quint8(3));
        QCOMPARE(all->spanAt(0, 2), quint8(2));
    }

    void buttonsEmitTheirIndex()
    {
        Widget_local_playback_layoutMenu menu;
        QCOMPARE(menu.size(), QSize(126, 91));
        QVERIFY(menu.windowFlags() & Qt::Popup);
        QSignalSpy chosen(&menu, &Widget_local_playback_layoutMenu::currentIndexChanged);
        const QList<QToolButton *> buttons = menu.buttons();
        QCOMPARE(buttons.size(), 12);
        for (QToolButton *b : buttons)
            b->click();
        // The spy records each emission in click order, so row i belongs to button i. The last
        // button shows 32, its window count, but emits 11, its index.
        QCOMPARE(chosen.count(), 12);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(chosen.at(i).at(0).toInt(), i);
        QCOMPARE(buttons.last()->text(), QStringLiteral("32"));
        QCOMPARE(buttons.last()->objectName(), QStringLiteral("toolbutton"));
    }
};

QTEST_MAIN(TestLocalPlayLayouts)
#include "tst_localplaylayouts.moc"
