#pragma once

#include "KVFramePainter.h"
#include "KVPlayClock.h"
#include "KVPlaySource.h"
#include "KVRecordWriter.h"

#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class KVVideoDecoder;
class QWidget;

// One play of recorded video (local files or a device's recordings): a thread that takes
// the source's units, decodes them with the same decoder as live streams and hands each
// frame to a KVFramePainter when the play's clock reaches its time. A seek goes to the key
// frame before the time and decodes forward without showing the frames in between, so the
// first frame shown is the one of the asked moment. Speeds above x4 decode key frames only.
// Gaps between files or recordings are skipped, except in a synchronous group, whose
// members keep to the shared clock.
class KVPlayback
{
public:
    struct Settings
    {
        QWidget* widget = nullptr;
        std::shared_ptr<KVPlayClock> clock;   // null: a clock of its own
        bool grouped = false;
    };
    struct Stats
    {
        qint64 shown = 0;          // frames handed to the painter (or decoded, windowless)
        qint64 decoded = 0;
        qint64 skipped = 0;        // units passed over without decoding (fast modes)
    };

    KVPlayback(std::unique_ptr<KVPlaySource> source, const Settings& settings);
    ~KVPlayback();
    KVPlayback(const KVPlayback&) = delete;
    KVPlayback& operator=(const KVPlayback&) = delete;

    // Called on the play thread, without any lock of the play: the source ended (once per
    // reaching the end), a frame was drawn (GUI thread).
    std::function<void()> ended;
    std::function<void()> frameDrawn;

    // Starts showing from `us` (the clock is set there unless the play is grouped).
    void start(qint64 us);
    // Waits for the play thread; nothing of the play runs after the return.
    void stop();

    // Shows the moment `us`; a grouped play leaves the shared clock to its group.
    void seek(qint64 us);
    // Single frame mode: shows the next frame.
    void step();

    std::shared_ptr<KVPlayClock> clock() const { return m_clock; }
    KVFramePainter* painter() const { return m_painter; }
    qint64 firstUs() const { return m_firstUs; }
    qint64 lastUs() const { return m_lastUs; }
    // The moment the play started at (after start()): where its first frame is.
    qint64 startUs() const { return m_startUs; }
    // Device time of the newest frame shown; 0 before the first.
    qint64 playedUs() const { return m_playedUs; }
    bool atEnd() const { return m_atEnd; }
    // Whether the play thread has handled every frame due by the time source's reading
    // `sourceMs` (KVPlayClock::sourceMs) and waits for a later one, the end or a request. On
    // a manual source nothing is due until the source moves again.
    bool idleAt(qint64 sourceMs) const;
    Stats stats() const;
    // The frame shown now, at full size; null before the first.
    QImage currentPicture();

    // A clip of the frames shown from now on (from the next key frame), in a record file.
    bool startClip(const QString& path, const QString& picturePath);
    // Closes the clip: the times of its first and last frames (0/0 when none).
    void stopClip(qint64* firstUs, qint64* lastUs);
    bool clipping() const;

    // The first key frame of a record file as a picture; null when there is none.
    static QImage firstPicture(const QString& path);

private:
    void run();
    void ensureDecoder();
    void show(const KVMediaPacket& packet, bool present, bool record);
    void showLatest();
    void markIdle(qint64 sourceMs);

    std::unique_ptr<KVPlaySource> m_source;
    Settings m_settings;
    std::shared_ptr<KVPlayClock> m_clock;
    QPointer<KVFramePainter> m_painter;
    std::thread m_thread;
    qint64 m_firstUs = 0;
    qint64 m_lastUs = 0;
    qint64 m_startUs = -1;

    mutable QMutex m_mutex;                // requests, decoder picture, clip
    qint64 m_seekUs = -1;
    int m_steps = 0;
    bool m_stopping = false;
    qint64 m_idleAtMs = -1;                // the source's reading the thread last idled at

    QMutex m_decoderMutex;
    std::unique_ptr<KVVideoDecoder> m_decoder;
    int m_formatGeneration = -1;
    KVPlaySource::Format m_format;         // play thread
    KVPlaySource::Format m_clipFormat;     // the source's format at the start
    std::unique_ptr<KVRecordWriter> m_clip;
    QString m_clipPicture;
    std::atomic<qint64> m_playedUs{0};
    std::atomic<qint64> m_lateUs{-1};      // the newest frame decoded late, not shown
    std::atomic<bool> m_atEnd{false};
    std::atomic<qint64> m_shown{0};
    std::atomic<qint64> m_decoded{0};
    std::atomic<qint64> m_skipped{0};
};
