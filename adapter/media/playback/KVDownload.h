#pragma once

#include "KVCatalogueSource.h"
#include "KVMediaLoop.h"
#include "KVRecordWriter.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// A download of a simulated device's recordings: one record file per span, written on a
// worker thread at a set multiple of real time. Each file is written as the file door writes
// a whole file (an unnamed file where the drive offers it) and put in place when complete, so
// no file that looks complete is ever partial; a stopped or failed download drops the file it
// was writing, and a killed one leaves nothing or a copy the next write in the folder removes.
class KVDownload
{
public:
    struct Part
    {
        QString path;
        KVRecordWriter::Container container = KVRecordWriter::ByName;
        QVector<KVCatalogueSource::Span> recorded;   // what the file holds, in order
    };
    struct Settings
    {
        std::shared_ptr<const KVMediaLoop> loop;
        QVector<Part> parts;
        double speed = 8.0;        // multiple of real time; 0 = as fast as the disk goes
        int failAtPercent = -1;    // scripted failure (as a full disk) at this progress
    };

    explicit KVDownload(const Settings& settings);
    ~KVDownload();
    KVDownload(const KVDownload&) = delete;
    KVDownload& operator=(const KVDownload&) = delete;

    // Called on the worker thread: progress of the whole download (percent, part index),
    // then exactly one of finished or failed.
    std::function<void(int percent, int part)> progress;
    std::function<void()> finished;
    std::function<void(const QString& why)> failed;

    void start();
    // Stops the worker and waits for it; a file not finished is removed.
    void stop();
    bool done() const { return m_done; }

private:
    void run();
    bool writePart(const Part& part, int index, qint64 unitsBefore, qint64 unitsTotal,
                   int* lastPercent, QString* why);

    Settings m_settings;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_done{false};
};
