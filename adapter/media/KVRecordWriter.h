#pragma once

#include "KVMediaPacket.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

struct AVFormatContext;
struct AVIOContext;

// Writes received H.264 units into a record file without re-encoding: an AVI file for
// ".avi", a Matroska file otherwise (the client's own ".rf"). The device time of the first
// frame is kept in the file's metadata. The file is created by open(); the header follows
// with the first key frame, and everything written is pushed to the disk at every key frame,
// so a file cut by a crash plays up to its last second. The units of the key-frame group in
// progress are held until the group ends (or the file closes), so that a file handed over to
// the next one at a switch can end before that group and the next file start with it.
class KVRecordWriter
{
public:
    struct Video
    {
        QByteArray extradata;      // SPS and PPS, Annex B
        int width = 0;
        int height = 0;
        int fps = 25;
    };

    KVRecordWriter() = default;
    ~KVRecordWriter();
    KVRecordWriter(const KVRecordWriter&) = delete;
    KVRecordWriter& operator=(const KVRecordWriter&) = delete;

    static bool isAvi(const QString& path);
    // The name under which the first frame's device time is stored.
    static const char* firstFrameTag();

    // The container: by the path's extension, or named (for a file written under a
    // temporary name).
    enum Container { ByName, Avi, Matroska };

    // Creates the file; false (and no file) when it cannot be created.
    bool open(const QString& path, const Video& video, Container container = ByName);
    // As open, into a file the caller made and keeps (a download's unfinished copy from
    // KVFileDoor::createPartial, which may have no name): written and synced through a
    // descriptor of the writer's own, never removed or read back by name.
    bool openOn(int fd, const Video& video, Container container);
    // Video units only; units before the first key frame are skipped. False on a write error.
    bool write(const KVMediaPacket& packet);
    // Finishes the file; a file that never received a frame is removed. False when the
    // file could not be completed (write error, full disk, a size limit), the last group and
    // the trailer included: error() then names the refusal, and lastUs() and frames() tell
    // what the file holds as read back from it (0 frames when not even its first group got
    // out).
    bool close();
    // Leaves the key-frame group in progress out of the file, for the next file to take; the
    // whole file keeps it when that group is all it has. lastUs() and frames() then tell the
    // file without it; close() finishes it.
    void dropGroupInProgress();
    bool failed() const { return m_failed; }
    // The system's error number of the write or sync the drive refused (EROFS, ENOSPC, EFBIG,
    // EIO, ...), 0 when none was refused.
    int error() const { return m_error; }

    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    qint64 firstUs() const { return m_firstUs; }
    qint64 lastUs() const { return m_lastUs; }
    qint64 frames() const { return m_frames; }
    qint64 bytes() const { return m_bytes; }

private:
    bool start(int fd, const QString& path, const Video& video, Container container);
    bool writeHeader(qint64 firstUs);
    bool writeUnit(const KVMediaPacket& packet);
    bool writeHeld();
    void syncToDisk();
    // After a refused close: the times and count of the frames the file holds.
    void settleToFile();
    static int writeBytes(void* opaque, uint8_t* data, int size);
    static int64_t seekTo(void* opaque, int64_t offset, int whence);

    QString m_path;
    Video m_video;
    int m_fd = -1;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    bool m_headerWritten = false;
    bool m_failed = false;
    int m_error = 0;
    // A sync runs beside the stream: what it was refused is taken up by the next write.
    std::shared_ptr<std::atomic<int>> m_syncError = std::make_shared<std::atomic<int>>(0);
    qint64 m_firstUs = 0;
    qint64 m_lastUs = 0;
    qint64 m_flushedLastUs = 0;
    qint64 m_flushedFrames = 0;
    qint64 m_frames = 0;
    qint64 m_bytes = 0;
    // The group in progress, not yet handed to the muxer, and the last unit that was.
    QVector<KVMediaPacket> m_held;
    qint64 m_writtenLastUs = 0;
    qint64 m_writtenFrames = 0;
};
