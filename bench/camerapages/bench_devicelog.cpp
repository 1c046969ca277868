// The device log table of newer devices: the median time to fill it from a result block of
// 4000 records, each row with its own icon label and details.
#include "NewIPCDevLog.h"

#include <QElapsedTimer>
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
    std::vector<double> ms;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        page.showLogResult(block.constData(), block.size());
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("device log table 4000 rows: %.1f ms\n", ms[ms.size() / 2]);
}
