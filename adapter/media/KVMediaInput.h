#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

struct AVFormatContext;
struct AVIOContext;

// The one way the media engine opens a file to read. A path from outside may name a FIFO (an
// open would wait for a writer), a device (endless bytes), a folder, a sparse file of gigabytes
// or a picture named as a recording; libavformat opening the path itself would try them all.
// Here the file is opened without waiting, must be a regular file under the size limit, must
// start as one of the record containers the client writes (Matroska, AVI, raw H.264), and
// is handed to libavformat through the descriptor already checked, with the demuxer of that
// container named, so nothing probes the file as anything else. The open and the look for its
// video read a bounded number of bytes; a file that needs more is no record of ours.
class KVMediaInput
{
public:
    enum class Refusal { None, CannotOpen, NotAFile, TooLarge, NotARecord, Cancelled };

    // Far above a record file of the longest cut at the highest rate.
    static constexpr qint64 MaxRecordBytes = 16LL << 30;
    // What the open and the search for the video may read.
    static constexpr qint64 OpenBudgetBytes = 64LL << 20;

    KVMediaInput() = default;
    ~KVMediaInput();
    KVMediaInput(const KVMediaInput&) = delete;
    KVMediaInput& operator=(const KVMediaInput&) = delete;

    // Opens `path` and finds its streams; the format context is valid on None. `cancel`, when
    // given, stops the open as soon as it is set (from another thread).
    Refusal open(const QString& path, qint64 maxBytes = MaxRecordBytes,
                 const std::atomic_bool* cancel = nullptr);
    void close();
    AVFormatContext* format() const { return m_format; }

    // The same look as open() followed by close(), and a video stream required: whether the
    // file would play.
    static Refusal check(const QString& path, qint64 maxBytes = MaxRecordBytes,
                         const std::atomic_bool* cancel = nullptr);
    // Hears how far the reads have come (bytes from the start, the file's size) after each one,
    // the open's included; answering false stops reading. Kept across open() and close().
    void setReadWatch(std::function<bool(qint64 at, qint64 size)> watch)
    {
        m_watch = std::move(watch);
    }
    // The container a file's first bytes announce: "matroska", "avi", "h264"; null for none.
    static const char* containerOf(const QByteArray& head);
    // The bytes every input of the process has read from its files so far: how often a file
    // was read, seen from outside the reader (tests, benchmarks).
    static qint64 bytesReadInProcess();
    // The bytes this input has read since its open began.
    qint64 bytesRead() const { return m_bytesRead; }

    // A reader that went through the whole open file found its last whole unit to end at
    // `bytes`: what follows (the rest of a write cut off by a crash, a hole of gigabytes) holds
    // nothing that plays. This input, and every later open of the same file as long as it is
    // unchanged (its device, inode, size and modification time, and the bytes on both sides of
    // that end as they were), reads no further, so that a file without an index is read through
    // once, by the look that finds its end, and not again by the play that starts from what the
    // look found.
    void noteDataEnd(qint64 bytes);
    // A file as noteDataEnd() knows it again.
    struct Identity
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Identity& o) const
        {
            return device == o.device && inode == o.inode && size == o.size
                   && modifiedNs == o.modifiedNs;
        }
    };

private:
    static int readBytes(void* opaque, unsigned char* data, int size);
    static int64_t seekTo(void* opaque, int64_t offset, int whence);
    static int interrupted(void* opaque);

    // The end noted for the file open as `fd`, -1 for none or for a file that is not the same.
    static qint64 knownDataEnd(const Identity& file, int fd);

    int m_fd = -1;
    qint64 m_size = 0;
    Identity m_identity;
    qint64 m_readEnd = -1; // no read goes past it; -1 for the file's end
    qint64 m_bytesRead = 0;
    qint64 m_budget = -1; // bytes the open may still read; -1 once it is over
    const std::atomic_bool* m_cancel = nullptr;
    std::function<bool(qint64, qint64)> m_watch;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
};
