#pragma once

#include "KVMediaInput.h"
#include "KVMediaPacket.h"

#include <QByteArray>
#include <QSize>
#include <QString>

struct AVBSFContext;
struct AVPacket;

// Reads the video of a record file (one of the containers the client writes, opened through
// KVMediaInput) as units stamped on the device clock: the first frame's device time from the
// file's metadata plus each frame's offset. H.264 comes out in Annex B form whatever the
// container stored, so units can go straight to a decoder or into another record file.
// A file that cannot be opened or holds no video leaves the reader invalid; a file cut in
// the middle reads up to its last whole unit.
class KVRecordReader
{
public:
    KVRecordReader() = default;
    ~KVRecordReader();
    KVRecordReader(const KVRecordReader&) = delete;
    KVRecordReader& operator=(const KVRecordReader&) = delete;

    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_input.format() != nullptr; }

    QString path() const { return m_path; }
    int codecId() const { return m_codecId; }
    bool isH264() const;
    QByteArray extradata() const { return m_extradata; }
    QSize size() const { return m_size; }
    int fps() const { return m_fps; }
    // Device time of the first frame (0 for a file that does not carry it).
    qint64 firstUs() const { return m_firstUs; }

    // The next video unit; false at the end of the file or at damage that stops reading.
    bool next(KVMediaPacket* packet);
    // Positions the reader at the key frame at or before `us`, so that next() returns it.
    bool seek(qint64 us);
    // The device time of the last frame, read from the end of the file (0 when none). A file
    // without an index (cut off by a crash) is read through, once: never on the window's
    // thread. Where its last whole unit ends is kept (KVMediaInput::noteDataEnd), so that
    // neither this reader nor a later one of the unchanged file reads past it again.
    qint64 lastFrameUs();
    // Hears how far each read came (bytes, the file's size); false stops the reading.
    void setReadWatch(std::function<bool(qint64 at, qint64 size)> watch)
    {
        m_input.setReadWatch(std::move(watch));
    }

private:
    bool readRaw(AVPacket* pkt);
    // Whether the index the open found reaches past what the open read: the file keeps its
    // index (Matroska's cues, AVI's idx1), and its end is found through it.
    bool indexed() const;

    QString m_path;
    KVMediaInput m_input;
    AVBSFContext* m_bsf = nullptr;
    AVPacket* m_packet = nullptr;
    int m_stream = -1;
    int m_codecId = 0;
    QByteArray m_extradata;
    QSize m_size;
    int m_fps = 25;
    qint64 m_firstUs = 0;
    qint64 m_startPts = 0;
    bool m_eof = false;
    qint64 m_openReadBytes = 0;
    // The end of the furthest unit read so far, in bytes from the file's start.
    qint64 m_dataEnd = 0;
};
