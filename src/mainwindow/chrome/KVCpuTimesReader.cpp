/*
 * Turns the text of /proc/stat into accumulated times and two such readings into a percentage.
 * KVProcStatReader::read fetches the text and hands it to parseProcStat. loadPercent keeps no
 * state, so the caller holds the earlier reading and passes both.
 */
#include "KVCpuTimesReader.h"

#include <QFile>
#include <QList>

bool KVCpuTimesReader::parseProcStat(const QByteArray &text, KVCpuTimes *times)
{
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("cpu "))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // cpu user nice system idle iowait irq softirq [steal ...]
        if (fields.size() < 8)
            return false;
        qint64 v[8] = {};
        // A line of exactly eight fields ends at softirq: v[7] then keeps its 0 and steal adds
        // nothing.
        for (int i = 1; i < fields.size() && i <= 8; ++i) {
            bool ok = false;
            v[i - 1] = fields.at(i).toLongLong(&ok);
            if (!ok || v[i - 1] < 0)
                return false;
        }
        const qint64 user = v[0], nice = v[1], system = v[2], idle = v[3], iowait = v[4],
                     irq = v[5], softirq = v[6], steal = v[7];
        times->idle = idle + iowait;
        times->kernel = system + irq + softirq + steal + idle + iowait;
        times->user = user + nice;
        return true;
    }
    return false;
}

bool KVCpuTimesReader::loadPercent(const KVCpuTimes &previous, const KVCpuTimes &current,
                                   int *load)
{
    const qint64 idle = current.idle - previous.idle;
    const qint64 kernel = current.kernel - previous.kernel;
    const qint64 user = current.user - previous.user;
    // Idle time is already inside kernel, so it is not added again. Deltas of idle 150, kernel 170
    // and user 30 give a total of 200 and a load of (200 - 150) * 100 / 200 = 25.
    const qint64 total = kernel + user;
    // A counter that went backwards (a reset, a wrapped reading) gives no figure either.
    if ((kernel == 0 && user == 0) || total <= 0 || idle < 0 || idle > total)
        return false;
    *load = int((total - idle) * 100 / total);
    return true;
}

bool KVProcStatReader::read(KVCpuTimes *times)
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return parseProcStat(file.read(4096), times);
}
