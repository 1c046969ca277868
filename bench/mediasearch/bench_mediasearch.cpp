// The file manager's two costs: walking a month of day folders for one channel's pictures, and
// a full page of pictures until it shows their thumbnails.
#include "BenchHome.h"
#include "BenchFigure.h"
#include "KVConfig.h"
#include "KVPictureView.h"
#include "MediaFileNames.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstdio>

namespace {

// Times a search through dated picture folders and the filling of a thumbnail page, each over
// several rounds, and prints the median of each. The search runs over empty files, as it is given
// only names, dates and filters to match. The page uses real JPEG files written beforehand, so
// encoding them is not timed.
double medianMs(QList<double> values)
{
    // The list is a copy, so the caller's order is kept. Seven values give the one at index 3,
    // five the one at index 2, and an empty list gives 0.
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchHome::prepare(home);
    QApplication app(argc, argv);
    const QString pictures = home.filePath(QStringLiteral("pictures"));

    // 10,000 pictures over 30 days, on 4 channels of 2 devices: 2,500 are the searched channel's.
    const QDate first(2024, 5, 1);
    int made = 0;
    for (int day = 0; day < 30; ++day) {
        // 10000 / 30 is 333 with 10 left over, so the first 10 days get 334 pictures and the other
        // 20 get 333, which makes exactly 10,000.
        for (int k = 0; k < 10000 / 30 + (day < 10000 % 30 ? 1 : 0); ++k, ++made) {
            // Pictures are 200 seconds apart. The last of a full day, k = 333, falls at 18:30:00,
            // so the times do not wrap round within a day.
            const QDateTime at(first.addDays(day), QTime(0, 0).addSecs(k * 200 % 86400));
            const qint64 device = 7 + made % 2;
            // Channel 70 comes up when made divides by 4, and made is then even, so its pictures
            // always carry device 7, the pair searched for below.
            const qint64 channel = 70 + made % 4;
            const QString path = QStringLiteral("%1/%2/Yard_CH1_2_%3_%4_%5_%6.jpg")
                                     .arg(pictures, at.toString(QStringLiteral("yyyyMMdd")))
                                     .arg(device)
                                     .arg(channel)
                                     .arg(at.toString(QStringLiteral("yyyyMMddhhmmss")))
                                     .arg(k % 1000, 3, 10, QLatin1Char('0'));
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Opening for writing creates the empty file, and the temporary object closes it at
            // once.
            QFile(path).open(QIODevice::WriteOnly);
        }
    }
    const QStringList filters = {"*.png", "*.bmp", "*.tiff", "*.jpg"};
    QList<double> searches;
    int found = 0;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        QStringList out;
        MediaFileNames::listMediaFilesByDate(out, 7, 70, 0, {pictures},
                                             QDateTime(first, QTime(0, 0)),
                                             QDateTime(first.addDays(29), QTime(23, 59, 59)),
                                             filters);
        searches << t.nsecsElapsed() / 1e6;
        found = int(out.size());
    }
    BenchFigure::print(QStringLiteral("picture search 10000 files in 30 days"),
                       medianMs(searches), "ms", BenchFigure::Kind::UserWait, 1);
    printf("pictures found: %d\n", found);

    // One page of 24 camera-sized pictures.
    QStringList page;
    QImage frame(704, 576, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y) {
        // The mixed gradients give the JPEG encoder and decoder detail to work on, unlike a flat
        // colour.
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
    }
    for (int i = 0; i < 24; ++i) {
        const QString path = home.filePath(QStringLiteral("page/p%1.jpg").arg(i));
        QDir().mkpath(QFileInfo(path).absolutePath());
        frame.save(path, "JPG", 90);
        page << path;
    }
    // As the client shows a page: the thumbnails made off the window's thread, the page drawn
    // as they come; timed until it shows all of them.
    QList<double> pages;
    for (int round = 0; round < 5; ++round) {
        KVPictureView view;
        // Room for 6 columns and 4 rows with gaps of 9, 1179 by 593 pixels, so all 24 pictures fit
        // without scrolling.
        view.resize(9 + 6 * (9 + 186), 9 + 4 * (9 + 137));
        view.show();
        QElapsedTimer t;
        t.start();
        view.addFiles(page);
        view.repaint();
        // Events must run here for finished thumbnails to reach the view. The limit of one minute
        // turns a stuck page into a failure instead of a hang.
        while (view.cachedThumbnails() < 24 && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Paints at once, so the final drawing falls inside the measured time.
        view.repaint();
        pages << t.nsecsElapsed() / 1e6;
        if (view.cachedThumbnails() != 24)
            BenchFigure::fail("%d thumbnails made within a minute", view.cachedThumbnails());
    }
    BenchFigure::print(QStringLiteral("thumbnail page of 24 pictures, until shown"),
                       medianMs(pages), "ms", BenchFigure::Kind::UserWait, 1);
    return 0;
}
