// Renders every SVG source of the icon set into the PNG files the resource file lists: one at the
// source size and one at twice that size ("@2x"), which QIcon picks up on high-DPI screens.
// Build: g++ -std=c++17 -fPIC render_icons.cpp
//            $(pkg-config --cflags --libs Qt6Svg Qt6Gui) -o render_icons
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_icons <svg folder> <png folder>\n");
        return 2;
    }
    const QDir in(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    int count = 0;
    for (const QString &sub : in.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir subIn(in.filePath(sub));
        out.mkpath(sub);
        for (const QString &file : subIn.entryList({QStringLiteral("*.svg")}, QDir::Files)) {
            QSvgRenderer renderer(subIn.filePath(file));
            if (!renderer.isValid()) {
                std::fprintf(stderr, "invalid svg: %s\n", qPrintable(file));
                return 1;
            }
            const QString stem = file.chopped(4);
            for (int scale : {1, 2}) {
                QImage image(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                renderer.render(&p);
                p.end();
                const QString name = stem + (scale == 2 ? QStringLiteral("@2x.png")
                                                        : QStringLiteral(".png"));
                if (!image.save(out.filePath(sub + QLatin1Char('/') + name))) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                    return 1;
                }
            }
            ++count;
        }
    }
    std::printf("%d icons rendered\n", count);
    return 0;
}
