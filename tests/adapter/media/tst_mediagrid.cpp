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

} // namespace

class TestMediaGrid : public QObject
{
    Q_OBJECT

public:
    bool show = false;

private slots:
    void gridOfTheDefaultFleet();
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
        QTRY_VERIFY_WITH_TIMEOUT(KVSimFleet::instance()->stream(c.id).painted >= 5, 15000);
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
