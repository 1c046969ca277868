// A 4 x 4 grid of the default fleet's live streams, as a user first sees them: each cell a
// widget with its own sub stream and the channel's name drawn on the picture. Under the
// offscreen platform it checks that every cell shows a moving picture and writes the grid to
// a PNG (the path is printed); with `--show` it stays on screen until closed.

#include "AdapterTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QWidget>

namespace {

struct Cell
{
    QWidget* widget = nullptr;
    void* preview = nullptr;
    quint32 id = 0;
    QByteArray name;
};

int drawName(QPainter* p, int width, int height, void* user, int left, int top)
{
    const auto* name = static_cast<const QByteArray*>(user);
    QFont font = p->font();
    font.setPixelSize(14);
    font.setBold(true);
    p->setFont(font);
    const QRect box(left + 6, height - top - 24, width - 2 * left - 12, 20);
    p->setPen(Qt::black);
    p->drawText(box.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(*name));
    p->setPen(Qt::white);
    p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(*name));
    return 0;
}

// How far column x of `image` differs from column x - 1, on average over the rows.
double columnStep(const QImage& image, int x)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb a = image.pixel(x, y);
        const QRgb b = image.pixel(x - 1, y);
        sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
    }
    return sum / image.height();
}

} // namespace

class TestMediaGrid : public QObject
{
    Q_OBJECT

public:
    bool show = false;

private slots:
    void gridOfTheDefaultFleet();
    void rightEdgeOfA64CellGrid();
};

void TestMediaGrid::gridOfTheDefaultFleet()
{
    resetFleet();
    struct Source
    {
        const char* address;
        QString name;
        int channels;
    };
    const QList<Source> sources = {{kDvr4, kDvr4Name, 4},
                                   {"192.168.77.12", QStringLiteral("Warehouse DVR 16"), 6},
                                   {kHybrid, kHybridName, 4},
                                   {kCamera, kCameraName, 1},
                                   {"192.168.77.22", QStringLiteral("Yard Camera"), 1}};
    QWidget window;
    window.setWindowTitle(QStringLiteral("Live streams of the simulated fleet"));
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(2);
    grid->setContentsMargins(2, 2, 2, 2);
    QList<EventRecorder*> receivers;
    QList<Cell> cells;
    cells.reserve(16);     // the draw callbacks keep pointers to the names
    for (const Source& s : sources) {
        auto* r = new EventRecorder;
        receivers.append(r);
        KVHANDLE h = loggedIn(r, s.address);
        QVERIFY2(h, s.address);
        for (int ch = 0; ch < s.channels && cells.size() < 16; ++ch) {
            Cell c;
            c.widget = new QWidget;
            c.widget->setMinimumSize(176, 144);
            grid->addWidget(c.widget, cells.size() / 4, cells.size() % 4);
            c.name = QStringLiteral("%1 - channel %2").arg(s.name).arg(ch + 1).toUtf8();
            cells.append(c);
        }
        for (int k = cells.size() - qMin(s.channels, 16); k < cells.size(); ++k) {
            if (cells[k].preview)
                continue;
            const int ch = k - (cells.size() - qMin(s.channels, cells.size()));
            PreviewRequest request;
            request.channel = quint32(ch);
            request.stream = 1;
            request.receiver = r;
            request.user = r;
            PreviewWindow w;
            w.widget = cells[k].widget;
            cells[k].preview = QKVAdapterStartPreview(h, &request, &w);
            cells[k].id = kvAdapterObjectId(cells[k].preview);
            QVERIFY(cells[k].preview);
            QCOMPARE(QKVAdapterPlayRegisterDrawFun(h, cells[k].id, &drawName, &cells[k].name,
                                                   cells[k].widget),
                     0);
        }
    }
    QCOMPARE(cells.size(), 16);
    window.resize(4 * 240, 4 * 196);
    window.show();

    for (const Cell& c : std::as_const(cells))
        QTRY_VERIFY(KVSimFleet::instance()->stream(c.id).painted >= 5);
    const QImage before = window.grab().toImage();
    for (const Cell& c : std::as_const(cells)) {
        const qint64 painted = KVSimFleet::instance()->stream(c.id).painted;
        QTRY_VERIFY(KVSimFleet::instance()->stream(c.id).painted >= painted + 3);
    }
    const QImage after = window.grab().toImage();
    // Every cell moved.
    for (const Cell& c : std::as_const(cells)) {
        const QRect r(c.widget->mapTo(&window, QPoint(0, 0)), c.widget->size());
        QVERIFY(before.copy(r) != after.copy(r));
    }
    const QString png = QDir::current().absoluteFilePath(QStringLiteral("media-grid.png"));
    QVERIFY(after.save(png));
    qInfo("grid picture: %s", qPrintable(png));

    if (show) {
        QEventLoop loop;
        QObject::connect(qApp, &QApplication::lastWindowClosed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QKVAdapterRelease();
    qDeleteAll(receivers);
}

// 64 cells of sub streams as an 8 x 8 grid, 161 and 162 px wide: a picture shrunk to a width
// just past a multiple of sixteen must reach the cell's right edge, with no column of stale or
// unwritten memory there.
void TestMediaGrid::rightEdgeOfA64CellGrid()
{
    resetFleet();
    EventRecorder r;
    KVHANDLE h = loggedIn(&r, kDvr16);
    QVERIFY(h);
    QWidget window;
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    QList<Cell> cells;
    for (int k = 0; k < 64; ++k) {
        Cell c;
        c.widget = new QWidget;
        grid->addWidget(c.widget, k / 8, k % 8);
        cells.append(c);
    }
    window.resize(8 * 161 + 7 + 4, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int k = 0; k < cells.size(); ++k) {
        PreviewRequest request;
        request.channel = quint32(k % 16);
        request.stream = 1;
        request.receiver = &r;
        request.user = &r;
        PreviewWindow w;
        w.widget = cells[k].widget;
        cells[k].preview = QKVAdapterStartPreview(h, &request, &w);
        QVERIFY(cells[k].preview);
        cells[k].id = kvAdapterObjectId(cells[k].preview);
    }
    for (const Cell& c : std::as_const(cells))
        QTRY_VERIFY(KVSimFleet::instance()->stream(c.id).painted >= 3);
    const QImage shot = window.grab().toImage();
    QStringList junk;
    for (int k = 0; k < cells.size(); ++k) {
        const QWidget* cell = cells[k].widget;
        const QImage picture =
            shot.copy(QRect(cell->mapTo(&window, QPoint(0, 0)), cell->size()));
        const int w = picture.width();
        // The picture's own steps from column to column, inside the cell.
        double inside = 0;
        for (int x = 1; x < w - 4; ++x)
            inside = qMax(inside, columnStep(picture, x));
        for (int x = w - 3; x < w; ++x) {
            const double step = columnStep(picture, x);
            // A scene's edge may fall on the last columns; memory that no picture wrote
            // steps far more than any edge of the picture does.
            if (step > 2 * inside + 40)
                junk << QStringLiteral("cell %1 (%2 px wide): column %3 steps %4, the picture "
                                       "at most %5")
                            .arg(k).arg(w).arg(x).arg(step, 0, 'f', 1).arg(inside, 0, 'f', 1);
        }
    }
    QVERIFY2(junk.isEmpty(), qPrintable(junk.join(QLatin1Char('\n'))));
    for (const Cell& c : std::as_const(cells))
        QKVAdapterStopPreview(h, c.preview);
    QKVAdapterRelease();
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMediaGrid test;
    QStringList args = app.arguments();
    test.show = args.removeAll(QStringLiteral("--show")) > 0;
    app.setQuitOnLastWindowClosed(false);
    return QTest::qExec(&test, args);
}

#include "tst_mediagrid.moc"
