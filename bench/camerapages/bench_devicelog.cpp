// The device log table of newer devices: the median time to fill it from a result block of
// 4000 records and show its first screenful, each row with its icon and details.
#include "BenchFigure.h"
#include "NewIPCDevLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>

void benchDeviceLogTable()
{
    const int n = 4000;
    const int stride = 64;
    QByteArray block(8 + n * stride, '\0');
    qToLittleEndian<qint32>(n, block.data());
    qToLittleEndian<qint32>(stride, block.data() + 4);
    for (int i = 0; i < n; ++i) {
        char *r = block.data() + 8 + i * stride;
        r[1] = char(i % 60);
        r[3] = char(i % 24);
        r[4] = 1;
        r[5] = 2;
        qToLittleEndian<quint16>(2026, r + 6);
        r[9] = char(i % 7);
        qToLittleEndian<quint16>(quint16(i % 74), r + 12);
        qstrncpy(r + 16, "admin", 12);
        qstrncpy(r + 48, "192.168.77.5", 16);
    }
    NewIPCDevLog page;
    page.initControls();
    page.resize(800, 600);
    page.show();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        page.showLogResult(block.constData(), block.size());
        // The rows in view are painted.
        QCoreApplication::processEvents();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        BenchFigure::require(page.table()->model()->rowCount() == n,
                             "the device log table shows %d rows of %d",
                             page.table()->model()->rowCount(), n);
    }
    std::sort(ms.begin(), ms.end());
    BenchFigure::waitMs(QStringLiteral("device log table 4000 rows"), ms[ms.size() / 2]);
}
