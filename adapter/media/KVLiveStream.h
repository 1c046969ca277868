#pragma once

#include "KVPacketSource.h"
#include "KVRecordWriter.h"
#include "KVVideoDecoder.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

#include "KVFramePainter.h"
class KVSoundOutput;
class QWidget;

// One running live stream of a simulated camera: its packet source, and for a stream with
// a window a decoder on the shared decoding pool and a painter on the widget; its record
// file; its latest key-frame run for captures and new files. Windowless streams never decode
// except for a capture.
class KVLiveStream
{
public:
    struct Settings
    {
        KVPacketSource::Settings source;
        QWidget* widget = nullptr;
    };
    struct Stats
    {
        qint64 received = 0;       // video units
        qint64 decoded = 0;
        qint64 painted = 0;
        qint64 dropped = 0;        // decoded pictures never painted
        qint64 firstFrameMs = -1;  // start to first unit received
        qint64 firstPaintMs = -1;  // start to first picture presented
    };

    explicit KVLiveStream(const Settings& settings);
    ~KVLiveStream();
    KVLiveStream(const KVLiveStream&) = delete;
    KVLiveStream& operator=(const KVLiveStream&) = delete;

    // Called without any lock of the stream: a new record file is wanted (pump thread) and
    // a frame was drawn (GUI thread).
    std::function<void()> newRecordFile;
    std::function<void()> frameDrawn;
    // The drive refused a write of the record file (the system's error number), its end
    // included: the file was ended there, its times (those it holds) kept for stopRecord, and
    // nothing more is written until the next startRecord. Called without any lock of the
    // stream, once a file.
    std::function<void(int)> recordRefused;

    void start();
    // Waits for the stream's pump and for a decode running now; nothing of the stream runs
    // after the return. A decode still queued behind other streams' is not waited for.
    void stop();

    qint64 playedUs() const;
    Stats stats() const;
    const Settings& settings() const { return m_settings; }
    KVFramePainter* painter() const { return m_painter; }

    // The newest picture at full size (decoded now for a windowless stream), null if none.
    QImage currentPicture();
    // A record file at `path` from the current key frame on, without the units an earlier file
    // of this stream holds; the thumbnail (the first key frame) goes to `picturePath` when it
    // is not empty.
    bool startRecord(const QString& path, const QString& picturePath);
    // Closes the file: the times of its first and last frames (0/0 when it got none). A refusal
    // of its end is not posted (recordRefused): the caller asks stopRefusal.
    void stopRecord(qint64* firstUs, qint64* lastUs);
    // The system's error number with which the drive refused the end of the file the last
    // stopRecord closed; 0 when it closed whole or none was open.
    int stopRefusal() const;
    bool isRecording() const;
    // Continues in `path` at once: the current file ends before the key-frame group in
    // progress, which the new one begins with (no frame in both, none lost); a file that holds
    // nothing but that group keeps it, and the new one begins at the next key frame.
    bool switchRecord(const QString& path);
    // Ends the file at the next key frame and asks for a new one (1012).
    void cutRecordFile();
    // Automatic cuts by size or length; 0 = none.
    void setCutRule(qint64 bytes, qint64 ms);

    // A lost stream freezes and stays frozen.
    void setLost(bool lost);

    // Sound: decoded to the machine's audio output when it has one.
    void setSound(bool on);
    bool soundOn() const { return m_soundOn; }
    void setVolume(int percent);
    int volume() const { return m_volume; }

    // Writes a picture in the format of the path's extension (JPEG, PNG or BMP; JPEG for
    // any other); false and no file when it cannot be written.
    static bool savePicture(const QImage& image, const QString& path);

private:
    void onPacket(const KVMediaPacket& packet);
    void schedule();
    void decodeQueued();
    void finishCut(std::function<void()>* after);
    void endRefusedFile(std::function<void()>* after);
    // The one way a record file of this stream ends; false when its end was refused.
    bool closeWriter(KVRecordWriter* writer, std::function<void()>* after, qint64* firstUs,
                     qint64* lastUs);
    void writeBuffered(KVRecordWriter* writer, QString* thumbnail);
    std::unique_ptr<KVRecordWriter> openWriter(const QString& path) const;

    Settings m_settings;
    std::shared_ptr<KVPacketSource> m_source;
    QElapsedTimer m_started;
    bool m_running = false;

    mutable QMutex m_mutex;                       // packets, gop, recording, counters
    qint64 m_playedUs = 0;
    Stats m_stats;
    QVector<KVMediaPacket> m_gop;                 // units since the newest key frame
    std::unique_ptr<KVRecordWriter> m_writer;
    qint64 m_lastRecordedUs = 0;                  // last unit of the last file closed
    QString m_thumbnailPath;
    bool m_cutPending = false;
    bool m_cutDone = false;                       // the file ended by a cut, times kept
    int m_stopRefusal = 0;                        // of the last stopRecord's close
    qint64 m_cutFirstUs = 0;
    qint64 m_cutLastUs = 0;
    qint64 m_cutBytes = 0;
    qint64 m_cutMs = 0;

    // Decoding: one job at a time per stream on the shared pool. The queue is shared with the
    // job, so a job still waiting in a busy pool when the stream stops needs no wait: it
    // finds the stream stopping and ends without touching it. Only a running job is waited
    // for, and it gives up between two units.
    struct DecodeQueue
    {
        QMutex mutex;
        QWaitCondition idle;
        QVector<QByteArray> units;
        bool scheduled = false;           // a job is in the pool or running
        bool running = false;             // a job is working on the stream
        std::atomic<bool> stopping{false};
    };
    static void queueDecodeJob(KVLiveStream* stream, const std::shared_ptr<DecodeQueue>& queue);
    static void runDecodeJob(KVLiveStream* stream, const std::shared_ptr<DecodeQueue>& queue);
    const std::shared_ptr<DecodeQueue> m_decodeQueue = std::make_shared<DecodeQueue>();
    QMutex m_decoderMutex;
    std::unique_ptr<KVVideoDecoder> m_decoder;
    QPointer<KVFramePainter> m_painter;
    const bool m_windowed;
    std::atomic<qint64> m_decoded{0};

    std::atomic<bool> m_soundOn{false};
    std::atomic<int> m_volume{100};
    KVSoundOutput* m_sound = nullptr;
    QMutex m_soundMutex;
};
