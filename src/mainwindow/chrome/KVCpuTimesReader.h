#pragma once

#include <QByteArray>
#include <QtGlobal>

// Accumulated processor times of the whole machine in the form the load meter works with:
// kernel time includes the idle time.
struct KVCpuTimes
{
    qint64 idle = 0;
    qint64 kernel = 0;
    qint64 user = 0;
};

// Where the load meter reads the processor times; tests give it their own figures.
class KVCpuTimesReader
{
public:
    virtual ~KVCpuTimesReader() = default;
    // False (times untouched) when the times cannot be read.
    virtual bool read(KVCpuTimes *times) = 0;

    // The first "cpu " line of /proc/stat: idle = idle + iowait, kernel = system + irq +
    // softirq + steal + idle + iowait, user = user + nice. False for a malformed text.
    static bool parseProcStat(const QByteArray &text, KVCpuTimes *times);

    // Load in percent over the interval between two readings; false when no processor time
    // passed (the shown value stays).
    static bool loadPercent(const KVCpuTimes &previous, const KVCpuTimes &current, int *load);
};

// Reads /proc/stat.
class KVProcStatReader : public KVCpuTimesReader
{
public:
    bool read(KVCpuTimes *times) override;
};
