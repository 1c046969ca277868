// The map editor's two interactive costs: one pan step over a large floor plan carrying 256 hot
// spots (view rectangle, source rectangle, every object placed, the canvas repainted), and
// opening a stored map with 256 objects (rows read, widgets made, view restored).
#include "EditorFigures.h"

#include "KVEMapsModel.h"
#include "KVEditEmapWidget.h"
#include "KVEmap.h"
#include "KVPicLable.h"
#include "SqlConnection.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

namespace {
constexpr int kObjects = 256;

QString makePlan(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::darkGray, 6));
    for (int x = 0; x < size.width(); x += 250)
        p.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 250)
        p.drawLine(0, y, size.width(), y);
    p.end();
    image.save(path, "JPG", 85);
    return path;
}

// A stored map (zoom 1, a quarter of the map in view) with 256 hot spots spread over it.
qint64 storeMap(const QString &name, const QString &path)
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    conn.beginTransaction();
    q.prepare(QStringLiteral("INSERT INTO TEmap (Name, Path, ZoomRate, CoordinateX, "
                             "CoordinateY, Width, Height) VALUES (?, ?, 1, 0, 0, 105, 90)"));
    q.addBindValue(name);
    q.addBindValue(path);
    q.exec();
    const qint64 id = q.lastInsertId().toLongLong();
    for (int i = 0; i < kObjects; ++i) {
        q.prepare(QStringLiteral("INSERT INTO TEmapObject (CoordinateX, CoordinateY, Type, "
                                 "EmapID, ChannelID, Name, ColorName) "
                                 "VALUES (?, ?, 0, ?, ?, 'spot', 'Black')"));
        q.addBindValue(double(i % 16) * 13);
        q.addBindValue(double(i / 16) * 11);
        q.addBindValue(id);
        q.addBindValue(100000 + i);
        q.exec();
    }
    conn.commit();
    return id;
}

KVEmap *mapById(KVEMapsModel &model, qint64 id)
{
    for (KVEmap *emap : model.emaps()) {
        if (emap->ID == id)
            return emap;
    }
    return nullptr;
}
} // namespace

void EditorFigures::run(const QString &dir)
{
    const qint64 large = storeMap(QStringLiteral("large plan"),
                                  makePlan(dir + QStringLiteral("/large.jpg"), {8000, 6000}));
    const qint64 small = storeMap(QStringLiteral("floor plan"),
                                  makePlan(dir + QStringLiteral("/floor.jpg"), {1600, 1200}));
    KVEMapsModel model;
    KVEditEmapWidget canvas(nullptr, &model);
    canvas.resize(1280, 800);
    canvas.show();

    KVPicLable largeLabel(mapById(model, large));
    canvas.showEmap(&largeLabel, 1280, 800);
    constexpr int kSteps = 40;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kSteps; ++i) {
        if (i % 20 < 10)
            canvas.forwordToRight();
        else
            canvas.forwordToLeft();
        canvas.repaint();
    }
    const double panMs = double(timer.nsecsElapsed()) / 1e6 / kSteps;
    if (canvas.objectWidgets().size() != kObjects)
        std::fprintf(stderr, "large map shows %d objects\n", int(canvas.objectWidgets().size()));
    std::printf("emap pan step 256 hot spots: %.2f ms\n", panMs);
    canvas.closeEmap();

    KVPicLable smallLabel(mapById(model, small));
    constexpr int kOpens = 5;
    double openMs = 0;
    for (int i = 0; i < kOpens; ++i) {
        timer.restart();
        canvas.showEmap(&smallLabel, 1280, 800);
        openMs += double(timer.nsecsElapsed()) / 1e6;
        canvas.closeEmap();
    }
    std::printf("emap open map 256 objects: %.1f ms\n", openMs / kOpens);
}
