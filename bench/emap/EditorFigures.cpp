// The map editor's two interactive costs: one pan step over a large floor plan carrying 256 hot
// spots (view rectangle, source rectangle, every object placed, the canvas repainted), and
// opening a stored map with 256 objects (rows read, widgets made and placed, view restored,
// first paint). Each figure checks that what it timed really happened and fails otherwise.
#include "EditorFigures.h"

#include "BenchFigure.h"
#include "BenchWait.h"
#include "EmapFiles.h"
#include "EmapNamePlace.h"
#include "KVEMapsModel.h"
#include "KVEditEmapWidget.h"
#include "KVEmap.h"
#include "KVEmapObject.h"
#include "KVPicLable.h"
#include "SqlConnection.h"
#include "Widget_emap_Object.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QWindow>

#include <cmath>
#include <cstdio>

namespace {
constexpr int kObjects = 256;
constexpr int kCanvasW = 1280;
constexpr int kCanvasH = 800;
constexpr double kAreaW = 210;
constexpr double kAreaH = 180;

bool fail(const char *what)
{
    BenchFigure::fail("emap editor figures: %s", what);
}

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
    return image.save(path, "JPG", 85) ? path : QString();
}

bool exec(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    BenchFigure::fail("emap editor figures: %s", qPrintable(q.lastError().text()));
}

// 256 channels of their own for the hot spots to stand on (the object rows refer to them).
QList<qint64> storeChannels()
{
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    conn.beginTransaction();
    QList<qint64> ids;
    if (!exec(q, QStringLiteral("INSERT INTO TGroup (Name, OrderNum) VALUES ('bench', 99)"), {}))
        return {};
    const qint64 group = q.lastInsertId().toLongLong();
    if (!exec(q, QStringLiteral("INSERT INTO TGroupDevice (Name, GroupID, OrderNum) "
                                "VALUES ('bench', ?, 0)"),
              {group}))
        return {};
    const qint64 device = q.lastInsertId().toLongLong();
    for (int i = 0; i < kObjects; ++i) {
        if (!exec(q, QStringLiteral("INSERT INTO TGroupChannel (Name, GroupDeviceID, \"NO\", "
                                    "OrderNum) VALUES ('CH', ?, ?, ?)"),
                  {device, i + 1, i}))
            return {};
        ids.append(q.lastInsertId().toLongLong());
    }
    conn.commit();
    return ids;
}

// A stored map at zoom with the view the editor itself would store for a kCanvasW x kCanvasH
// canvas, its top-left at (vx, vy); 256 hot spots spread over the whole map.
qint64 storeMap(const QString &name, const QString &path, QSize size, double zoom, double vx,
                double vy, const QList<qint64> &channels)
{
    if (path.isEmpty() || channels.size() != kObjects)
        return -1;
    SqlConnection conn;
    QSqlQuery &q = conn.query();
    conn.beginTransaction();
    const double vw = kCanvasW * kAreaW / (size.width() * zoom);
    const double vh = kAreaH * kCanvasH / (size.height() * zoom);
    if (!exec(q, QStringLiteral("INSERT INTO TEmap (Name, Path, ZoomRate, CoordinateX, "
                                "CoordinateY, Width, Height) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {name, path, zoom, vx, vy, vw, vh}))
        return -1;
    const qint64 id = q.lastInsertId().toLongLong();
    for (int i = 0; i < kObjects; ++i) {
        if (!exec(q, QStringLiteral("INSERT INTO TEmapObject (CoordinateX, CoordinateY, Type, "
                                    "EmapID, ChannelID, Name, ColorName) "
                                    "VALUES (?, ?, 0, ?, ?, 'spot', 'Black')"),
                  {double(i % 16) * 13 + 2, double(i / 16) * 11 + 2, id, channels.at(i)}))
            return -1;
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

// Counts the canvas's own paint events, so a step that painted nothing is caught.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Every object of the open map is a shown child of the canvas with its icon at the spot its map
// coordinates give for the current view (its names may stand aside near the canvas's edges).
bool objectsPlaced(const KVEditEmapWidget &canvas)
{
    if (canvas.objectWidgets().size() != kObjects)
        return fail("the open map does not hold 256 object widgets");
    const QRectF v = canvas.viewRect();
    const QRectF t = canvas.pictureRect();
    const KVEditEmapWidget::NameRoom room = canvas.nameRoom();
    if (v.width() <= 0 || v.height() <= 0 || t.isEmpty())
        return fail("the open map has no view");
    for (const Widget_emap_Object *object : canvas.objectWidgets()) {
        const KVEmapObject *record = object->emapObject();
        if (!record || object->parentWidget() != &canvas || !object->isVisible())
            return fail("an object widget is not shown on the canvas");
        const int x = int(std::trunc(t.width() * (record->CoordinateX - v.x()) / v.width() - 20
                                     + t.x()));
        const int y = int(std::trunc((record->CoordinateY - v.y()) * t.height() / v.height()
                                     - 20 + t.y()));
        // Where its point lies under the map's own controls the icon stands beside them.
        const QPoint point = QPoint(x, y) + QPoint(20, 20);
        if (object->anchor() != point) {
            bool under = false;
            bool stillUnder = false;
            for (const QRect &c : room.buttons) {
                under = under || c.intersects(EmapNamePlace::iconPicture(point));
                stillUnder = stillUnder
                             || c.intersects(EmapNamePlace::iconPicture(object->anchor()));
            }
            if (!under || stillUnder)
                return fail("an object widget is not at its map position");
        }
    }
    return true;
}

bool panFigure(KVEditEmapWidget &canvas, KVPicLable &label)
{
    PaintCounter counter;
    canvas.installEventFilter(&counter);
    canvas.showEmap(&label, kCanvasW, kCanvasH);
    canvas.repaint();
    // Stored before the decode's bounds: shown decoded scaled to fit them, aspect kept.
    const QSize shown = canvas.picture().size();
    if (shown.isEmpty() || qint64(shown.width()) * shown.height() * 4 > EmapFiles::MaxPictureBytes
        || std::abs(shown.width() * 6000 - shown.height() * 8000) > 8000)
        return fail("the 8000 x 6000 plan stored before the bounds did not open scaled to them");
    if (!objectsPlaced(canvas))
        return false;
    constexpr int kSteps = 40;
    double totalMs = 0;
    QElapsedTimer timer;
    for (int i = 0; i < kSteps; ++i) {
        const bool right = i % 20 < 10;
        const QRectF before = canvas.viewRect();
        const QRectF sourceBefore = canvas.sourceRect();
        const int paintsBefore = counter.paints;
        timer.start();
        if (right)
            canvas.forwordToRight();
        else
            canvas.forwordToLeft();
        canvas.repaint();
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        const double dx = canvas.viewRect().x() - before.x();
        if (std::fabs(dx - (right ? 3 : -3)) > 1e-9 || canvas.viewRect().y() != before.y())
            return fail("a pan step did not move the view by one step");
        if (std::fabs(canvas.sourceRect().x() - sourceBefore.x() - dx * shown.width() / kAreaW)
            > 1e-6)
            return fail("a pan step did not move the drawn part of the plan");
        if (counter.paints == paintsBefore)
            return fail("a pan step did not repaint the canvas");
        if (!objectsPlaced(canvas))
            return false;
    }
    canvas.removeEventFilter(&counter);
    BenchFigure::waitMs(QStringLiteral("emap pan step 256 hot spots"), totalMs / kSteps, 2);
    canvas.closeEmap();
    return true;
}

bool openFigure(KVEditEmapWidget &canvas, KVPicLable &label)
{
    const QRectF stored(label.emap()->CoordinateX, label.emap()->CoordinateY,
                        label.emap()->Width, label.emap()->Height);
    constexpr int kOpens = 5;
    QVector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < kOpens; ++i) {
        timer.start();
        canvas.showEmap(&label, kCanvasW, kCanvasH);
        canvas.repaint();
        ms.append(double(timer.nsecsElapsed()) / 1e6);
        if (canvas.picture().size() != QSize(1600, 1200))
            return fail("the 1600 x 1200 plan did not decode at full size");
        if (canvas.viewRect() != stored)
            return fail("the stored view was not restored");
        if (!objectsPlaced(canvas))
            return false;
        canvas.closeEmap();
    }
    BenchFigure::waitMs(QStringLiteral("emap open map 256 objects"), BenchWait::median(ms));
    return true;
}
} // namespace

bool EditorFigures::run(const QString &dir)
{
    const QList<qint64> channels = storeChannels();
    // Zoomed to one half, the view a quarter of the plan away from every edge so that the
    // steps both ways are taken in full.
    const qint64 large =
        storeMap(QStringLiteral("large plan"),
                 makePlan(dir + QStringLiteral("/large.jpg"), {8000, 6000}), {8000, 6000}, 0.5,
                 52.5, 45, channels);
    const qint64 small =
        storeMap(QStringLiteral("floor plan"),
                 makePlan(dir + QStringLiteral("/floor.jpg"), {1600, 1200}), {1600, 1200}, 1.0,
                 0, 0, channels);
    if (large < 0 || small < 0)
        return fail("the maps could not be stored");
    KVEMapsModel model;
    KVEmap *largeMap = mapById(model, large);
    KVEmap *smallMap = mapById(model, small);
    if (!largeMap || !smallMap)
        return fail("the maps model does not list the stored maps");
    KVEditEmapWidget canvas(nullptr, &model);
    canvas.resize(kCanvasW, kCanvasH);
    canvas.show();
    // Until the window is exposed a repaint paints nothing.
    if (!BenchWait::waitFor([&canvas] {
            return canvas.windowHandle() && canvas.windowHandle()->isExposed();
        }, 5000))
        return fail("the canvas window was never exposed");
    KVPicLable largeLabel(largeMap);
    KVPicLable smallLabel(smallMap);
    return panFigure(canvas, largeLabel) && openFigure(canvas, smallLabel);
}
