// The grid's thumbnails kept beside the map pictures: made once, re-made when the picture
// changes, a damaged entry ignored, and gone with its map.
#include "EmapFiles.h"
#include "EmapThumbnailCache.h"
#include "KVEMapsModel.h"
#include "KVEmap.h"
#include "KVEmapPreview.h"
#include "KVEmapShowWidget.h"
#include "KVFlowlayout.h"
#include "KVPicLable.h"
#include "KVUser.h"
#include "ModelTestEnv.h"
#include "Model_ServiceLocator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class tst_EmapThumbnails : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(ModelTestEnv::freshDatabase());
        QDir(EmapFiles::folder()).removeRecursively();
        auto *user = new KVUser;
        user->ID = 1;
        user->Type = KVUser::SuperUser;
        Model_ServiceLocator::setCurrentUser(user);
        m_model = std::make_unique<KVEMapsModel>();
    }
    void cleanup() { m_model.reset(); }

    void madeOnceAndRemadeWhenThePictureChanges();
    void damagedEntriesAreIgnored_data();
    void damagedEntriesAreIgnored();
    void deletingAMapRemovesItsThumbnail();
    void aGridShowsAtOnceAndItsPicturesFollow();
    void aLargeGridGrowsFromTheEventLoop();

private:
    // A picture larger than the thumbnail, one colour, inside the E-Map folder.
    QString picture(const QString &name, QColor colour)
    {
        QDir().mkpath(EmapFiles::folder());
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = EmapFiles::folder() + name;
        image.save(path, "PNG");
        return path;
    }
    static QColor shown(const KVEmapPreview &grid, int i)
    {
        return grid.thumbnails().at(i)->picLable()->pixmap().toImage().pixelColor(100, 100);
    }
    static QString entry(const QString &path)
    {
        return EmapThumbnailCache::entryFor(path, {200, 200});
    }

    std::unique_ptr<KVEMapsModel> m_model;
};

void tst_EmapThumbnails::madeOnceAndRemadeWhenThePictureChanges()
{
    const QString path = picture(QStringLiteral("floor.png"), Qt::red);
    QVERIFY(m_model->addEmap(new KVEmap(QStringLiteral("Floor"), path)));
    {
        KVEmapPreview grid(nullptr, m_model.get());
        QTRY_COMPARE(shown(grid, 0), QColor(Qt::red));
    }
    QVERIFY(QFileInfo::exists(entry(path)));
    const QDateTime made = QFileInfo(entry(path)).lastModified();

    // Shown again: the entry is read, not written.
    {
        KVEmapPreview grid(nullptr, m_model.get());
        QTRY_COMPARE(shown(grid, 0), QColor(Qt::red));
    }
    QCOMPARE(QFileInfo(entry(path)).lastModified(), made);

    // The picture replaced under the same name: the next showing makes a new thumbnail.
    QImage blue(800, 600, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(path, "PNG"));
    KVEmapPreview grid(nullptr, m_model.get());
    QTRY_COMPARE(shown(grid, 0), QColor(Qt::blue));
}

void tst_EmapThumbnails::damagedEntriesAreIgnored_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("junk") << QByteArray("not a thumbnail at all");
    QTest::newRow("header only") << QByteArray("VXTHUMB1\x00\x00\x00\x04", 12);
    QTest::newRow("huge key length") << QByteArray("VXTHUMB1\x7f\xff\xff\xff", 12);
}

void tst_EmapThumbnails::damagedEntriesAreIgnored()
{
    QFETCH(QByteArray, content);
    const QString path = picture(QStringLiteral("plan.png"), Qt::green);
    QVERIFY(m_model->addEmap(new KVEmap(QStringLiteral("Plan"), path)));
    {
        KVEmapPreview warm(nullptr, m_model.get());
        QTRY_COMPARE(shown(warm, 0), QColor(Qt::green));
    }
    // A truncated copy of a good entry, and hand-made junk.
    QFile file(entry(path));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray good = file.readAll();
    file.resize(0);
    file.write(content.isEmpty() ? good.left(good.size() / 2) : content);
    file.close();

    KVEmapPreview grid(nullptr, m_model.get());
    QTRY_COMPARE(shown(grid, 0), QColor(Qt::green));
    // The entry is written again, whole.
    QCOMPARE(QFileInfo(entry(path)).size(), qint64(good.size()));
}

void tst_EmapThumbnails::deletingAMapRemovesItsThumbnail()
{
    const QString kept = picture(QStringLiteral("kept.png"), Qt::red);
    const QString gone = picture(QStringLiteral("gone.png"), Qt::blue);
    QVERIFY(m_model->addEmap(new KVEmap(QStringLiteral("Kept"), kept)));
    QVERIFY(m_model->addEmap(new KVEmap(QStringLiteral("Gone"), gone)));
    KVEmapPreview grid(nullptr, m_model.get());
    // The grid's pictures are made off the GUI thread and arrive a moment later, each in its
    // own time: the kept map's thumbnail is checked below, so both must have arrived (a
    // label stops loading once its thumbnail is written).
    QCOMPARE(grid.thumbnails().size(), 2);
    QTRY_VERIFY(!grid.thumbnails().at(0)->picLable()->isLoading()
                && !grid.thumbnails().at(1)->picLable()->isLoading());
    QVERIFY(QFileInfo::exists(entry(kept)));
    QVERIFY(QFileInfo::exists(entry(gone)));
    QTest::mouseClick(grid.thumbnails().at(1), Qt::LeftButton, {}, QPoint(100, 228));
    QCOMPARE(grid.selected(), grid.thumbnails().at(1));
    grid.deleteSelectedEmap();
    QCOMPARE(grid.thumbnails().size(), 1);
    QVERIFY(!QFileInfo::exists(gone));
    QVERIFY(!QFileInfo::exists(entry(gone)));
    QVERIFY(QFileInfo::exists(entry(kept)));
}

void tst_EmapThumbnails::aGridShowsAtOnceAndItsPicturesFollow()
{
    const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < colours.size(); ++i) {
        const QString path = picture(QStringLiteral("map%1.png").arg(i), colours.at(i));
        QVERIFY(m_model->addEmap(new KVEmap(QStringLiteral("Map %1").arg(i), path)));
    }
    // A grid closed before its pictures arrive takes none of them and does not crash.
    delete new KVEmapPreview(nullptr, m_model.get());
    {
        KVEmapPreview grid(nullptr, m_model.get());
        QCOMPARE(grid.thumbnails().size(), colours.size());
        for (int i = 0; i < colours.size(); ++i)
            QTRY_COMPARE(shown(grid, i), colours.at(i));
        for (KVEmapShowWidget *w : grid.thumbnails())
            QVERIFY(!w->picLable()->isLoading());
    }
    // Shown again: every picture comes from its kept thumbnail, each to its own label.
    KVEmapPreview again(nullptr, m_model.get());
    for (int i = 0; i < colours.size(); ++i)
        QTRY_COMPARE(shown(again, i), colours.at(i));
}

void tst_EmapThumbnails::aLargeGridGrowsFromTheEventLoop()
{
    // More maps than a screen shows: the rest of the grid is made after the grid is shown.
    const int count = 60;
    const QString red = picture(QStringLiteral("red.png"), Qt::red);
    const QString blue = picture(QStringLiteral("blue.png"), Qt::blue);
    for (int i = 0; i < count; ++i) {
        QVERIFY(m_model->addEmap(
            new KVEmap(QStringLiteral("Map %1").arg(i), i == count - 1 ? blue : red)));
    }
    const QList<KVEmap *> maps = m_model->emaps();
    {
        // Whatever acts on the whole grid finds every map, also one still waiting.
        KVEmapPreview grid(nullptr, m_model.get());
        QSignalSpy opened(&grid, &KVEmapPreview::editEmapRequest);
        grid.openEmapById(int(maps.last()->ID), false);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<KVPicLable *>()->emap(), maps.last());
        QCOMPARE(grid.waitingCount(), 0);
    }
    KVEmapPreview grid(nullptr, m_model.get());
    grid.resize(1000, 800);
    grid.show();
    QVERIFY(grid.madeThumbnails().size() < count);
    // One pass of the event loop at a time: a batch is shown in the pass that makes it.
    for (int pass = 0; pass < count && grid.waitingCount() > 0; ++pass)
        QCoreApplication::processEvents();
    QCOMPARE(grid.waitingCount(), 0);
    // Made later, yet in map order, laid out in that order, shown and with their pictures.
    const QList<KVEmapShowWidget *> made = grid.madeThumbnails();
    QCOMPARE(made.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(made.at(i)->emap(), maps.at(i));
        QCOMPARE(grid.flowLayout()->itemAt(i)->widget(), made.at(i));
        QVERIFY(made.at(i)->isVisible());
    }
    QTRY_COMPARE(shown(grid, count - 1), QColor(Qt::blue));
    QTRY_COMPARE(shown(grid, count - 2), QColor(Qt::red));
}

int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("emapthumbnails"));
    QApplication app(argc, argv);
    tst_EmapThumbnails test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emapthumbnails.moc"
