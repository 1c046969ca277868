// The E-map's two start-up costs: building the thumbnail grid of 100 large floor plans, and
// loading 1000 maps with 10000 hot spots into the maps model.
#include "BenchFigure.h"
#include "BenchHome.h"
#include "BenchWait.h"
#include "EditorFigures.h"
#include "KVEMapsModel.h"
#include "KVEmapPreview.h"
#include "KVEmapShowWidget.h"
#include "KVPicLable.h"
#include "SqlConnection.h"
#include "UserSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>

namespace {

bool run(QSqlQuery &q, const char *sql, const QVariantList &values)
{
    q.prepare(QString::fromLatin1(sql));
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// A 4000 x 3000 plan with some detail, so the decoder has real work.
QString makePlan(const QString &path)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::darkBlue, 6));
    for (int i = 0; i < 4000; i += 97)
        p.drawLine(i, 0, 4000 - i, 3000);
    p.end();
    image.save(path, "JPG", 85);
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchHome::prepare(home);
    QApplication app(argc, argv);
    BenchHome::freshUserDatabase();

    // Grid: 100 maps, each its own file of the same plan.
    const QString plan = makePlan(home.filePath(QStringLiteral("plan.jpg")));
    {
        SqlConnection conn;
        QSqlQuery &q = conn.query();
        conn.beginTransaction();
        for (int i = 0; i < 100; ++i) {
            const QString path = home.filePath(QStringLiteral("plan%1.jpg").arg(i));
            QFile::copy(plan, path);
            run(q, "INSERT INTO TEmap (Name, Path) VALUES (?, ?)",
                {QStringLiteral("Map %1").arg(i), path});
        }
        conn.commit();
    }
    {
        // The first showing decodes every plan and writes its thumbnail; a map added through
        // the map dialog has its thumbnail written then, so every later start reads only the
        // thumbnails: that is the grid figure. The grid shows its first screenful at once and
        // makes the rest of its thumbnails from the event loop, input served in between.
        KVEMapsModel model;
        {
            // The main window is up before a user opens the E-map tab: fonts and style are
            // loaded, and their first loading is no part of the grid's figures.
            QLabel warm(QStringLiteral("warm-up"));
            warm.show();
            QCoreApplication::processEvents();
        }
        const auto allShown = [](const KVEmapPreview &grid) {
            if (grid.waitingCount() > 0)
                return false;
            for (KVEmapShowWidget *w : grid.madeThumbnails()) {
                if (w->picLable()->isLoading())
                    return false;
            }
            return true;
        };
        QElapsedTimer timer;
        timer.start();
        auto *first = new KVEmapPreview(nullptr, &model);
        QCoreApplication::processEvents();
        const double coldMs = double(timer.nsecsElapsed()) / 1e6;
        BenchWait::waitFor([&] { return first->waitingCount() == 0; }, 60000);
        const double coldGridMs = double(timer.nsecsElapsed()) / 1e6;
        BenchWait::waitFor([&] { return allShown(*first); }, 120000);
        const double coldAllMs = double(timer.nsecsElapsed()) / 1e6;
        delete first;
        timer.start();
        KVEmapPreview grid(nullptr, &model);
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        BenchWait::waitFor([&] { return grid.waitingCount() == 0; }, 60000);
        const double gridMs = double(timer.nsecsElapsed()) / 1e6;
        BenchWait::waitFor([&] { return allShown(grid); }, 60000);
        const double allMs = double(timer.nsecsElapsed()) / 1e6;
        if (grid.thumbnails().size() != 100)
            BenchFigure::fail("grid holds %d thumbnails", int(grid.thumbnails().size()));
        for (KVEmapShowWidget *w : grid.thumbnails()) {
            if (w->picLable()->pixmap().size() != QSize(200, 200))
                BenchFigure::fail("a thumbnail is missing its picture");
        }
        BenchFigure::waitMs(QStringLiteral("emap grid 100 maps"), ms);
        BenchFigure::waitMs(
            QStringLiteral("emap grid 100 maps, first screenful, thumbnails made on first showing"),
            coldMs);
        // The rest of the grid and the pictures arrive while the grid is already in use.
        BenchFigure::print(QStringLiteral("emap grid 100 maps, the rest made in the background"),
                           gridMs, "ms", BenchFigure::Kind::Other);
        BenchFigure::print(QStringLiteral("emap grid 100 maps, thumbnails made on first showing"),
                           coldGridMs, "ms", BenchFigure::Kind::Other);
        BenchFigure::print(QStringLiteral("emap grid 100 maps, every thumbnail shown"), allMs,
                           "ms", BenchFigure::Kind::Other);
        BenchFigure::print(QStringLiteral("emap grid 100 maps, every thumbnail made"), coldAllMs,
                           "ms", BenchFigure::Kind::Other);
    }

    // Model: 1000 maps, 10000 hot spots over 100 channels, in a database of their own.
    SqlConnection::closeThreadConnection();
    QFile::remove(userDatabaseFileName());
    BenchHome::freshUserDatabase();
    {
        SqlConnection conn;
        QSqlQuery &q = conn.query();
        conn.beginTransaction();
        run(q, "INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'G', 0)", {});
        run(q, "INSERT INTO TGroupDevice (ID, Name, GroupID, OrderNum) VALUES (1, 'D', 1, 0)", {});
        for (int c = 1; c <= 100; ++c)
            run(q, "INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\", OrderNum) "
                   "VALUES (?, 'CH', 1, ?, ?)",
                {c, c, c});
        for (int m = 1; m <= 1000; ++m)
            run(q, "INSERT INTO TEmap (ID, Name, Path) VALUES (?, ?, ?)",
                {m, QStringLiteral("Map %1").arg(m), QStringLiteral("/maps/%1.jpg").arg(m)});
        for (int o = 0; o < 10000; ++o)
            run(q, "INSERT INTO TEmapObject (CoordinateX, CoordinateY, Type, EmapID, ChannelID, "
                   "Name, ColorName) VALUES (?, ?, 0, ?, ?, 'spot', 'Black')",
                {o % 210, o % 180, o % 1000 + 1, o % 100 + 1});
        conn.commit();
    }
    QElapsedTimer timer;
    timer.start();
    KVEMapsModel model;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (model.emaps().size() != 1000 || model.channelIndex().size() != 100)
        BenchFigure::fail("model holds %d maps and %d channels", int(model.emaps().size()),
                          int(model.channelIndex().size()));
    BenchFigure::waitMs(QStringLiteral("emap model load 1000 maps"), ms);
    return EditorFigures::run(home.path()) ? 0 : 1;
}
