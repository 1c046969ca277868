/*
 * Muxes H.264 packets through libavformat into a descriptor it owns, with writeBytes() and
 * seekTo() as the I/O layer. write() collects a key-frame group in m_held; the next key frame, or
 * close(), hands the group to the muxer. Three sets of marks follow the data: accepted (m_lastUs,
 * m_frames), muxed (m_written...) and flushed (m_flushed...). Errors from muxing and from
 * background syncs end in m_failed, after which write() refuses further packets until a new file
 * is opened.
 */
#include "KVRecordWriter.h"
#include "KVDeviceTimeBase.h"
#include "KVFileDoor.h"
#include "KVRecordFile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <QDateTime>
#include <QFile>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
const int ioBufferSize = 1 << 16;
}

KVRecordWriter::~KVRecordWriter()
{
    close();
}

bool KVRecordWriter::isAvi(const QString& path)
{
    return path.endsWith(QStringLiteral(".avi"), Qt::CaseInsensitive);
}

const char* KVRecordWriter::firstFrameTag()
{
    return "FIRST_FRAME_DEVICE_US";
}

bool KVRecordWriter::open(const QString& path, const Video& video, Container container)
{
    close();
    if (video.width <= 0 || video.height <= 0 || video.fps <= 0)
        return false;
    // Recordings are the owner's alone, like the client's settings, and made through the door:
    // never through a link at the name, never over a file there, only in a folder of the user's.
    m_error = 0;
    const int fd = KVFileDoor::createNew(path, &m_error, 0600);
    if (fd < 0)
        return false;
    return start(fd, path, video, container);
}

bool KVRecordWriter::openOn(int fd, const Video& video, Container container)
{
    close();
    if (video.width <= 0 || video.height <= 0 || video.fps <= 0)
        return false;
    m_error = 0;
    // The writer closes its own duplicate, leaving the caller's descriptor open. Both share one
    // file offset, so writing here moves the caller's position too.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        m_error = errno;
        return false;
    }
    return start(own, QString(), video, container);
}

// Takes over fd: on failure it is closed, and the file is removed if it has a path. With ByName
// and an empty path the container is Matroska.
bool KVRecordWriter::start(int fd, const QString& path, const Video& video, Container container)
{
    AVFormatContext* format = nullptr;
    const bool avi = container == Avi || (container == ByName && isAvi(path));
    avformat_alloc_output_context2(&format, nullptr, avi ? "avi" : "matroska", nullptr);
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    AVIOContext* io = format && buffer ? avio_alloc_context(buffer, ioBufferSize, 1, this,
                                                            nullptr, &writeBytes, &seekTo)
                                       : nullptr;
    AVStream* stream = io ? avformat_new_stream(format, nullptr) : nullptr;
    if (!stream) {
        if (io)
            avio_context_free(&io);
        else
            av_free(buffer);
        avformat_free_context(format);
        ::close(fd);
        if (!path.isEmpty())
            QFile::remove(path);
        return false;
    }
    format->pb = io;
    // Tells libavformat that the I/O context is ours, so close() has to free it.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_fd = fd;
    m_format = format;
    m_io = io;
    m_path = path;
    m_video = video;
    m_headerWritten = false;
    m_failed = false;
    m_error = 0;
    // A fresh cell for each file: a late sync of the previous file still reports into the old one
    // and cannot fail this one.
    m_syncError = std::make_shared<std::atomic<int>>(0);
    m_firstUs = m_lastUs = m_flushedLastUs = m_flushedFrames = m_frames = m_bytes = 0;
    m_writtenLastUs = m_writtenFrames = 0;
    m_held.clear();
    return true;
}

// Runs at the first key frame rather than in start(), because the metadata must carry that frame's
// device time before the header goes out.
bool KVRecordWriter::writeHeader(qint64 firstUs)
{
    AVStream* stream = m_format->streams[0];
    AVCodecParameters* par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    par->width = m_video.width;
    par->height = m_video.height;
    par->format = AV_PIX_FMT_YUV420P;
    if (!m_video.extradata.isEmpty()) {
        // libavformat expects zeroed padding behind the extradata and frees the block together
        // with the stream.
        par->extradata = static_cast<uint8_t*>(
            av_mallocz(size_t(m_video.extradata.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(par->extradata, m_video.extradata.constData(),
                    size_t(m_video.extradata.size()));
        par->extradata_size = m_video.extradata.size();
    }
    // This is a request: avformat_write_header() may choose another time base, so writeUnit()
    // reads it back from the stream.
    stream->time_base = AVRational{1, m_video.fps};
    stream->avg_frame_rate = AVRational{m_video.fps, 1};
    stream->r_frame_rate = stream->avg_frame_rate;

    const QByteArray first = QByteArray::number(firstUs);
    av_dict_set(&m_format->metadata, firstFrameTag(), first.constData(), 0);
    // AVI keeps only the standard text tags: the comment carries the time there.
    av_dict_set(&m_format->metadata, "comment",
                (QByteArray(firstFrameTag()) + '=' + first).constData(), 0);
    // Device wall time taken as UTC: players show the device's own clock.
    const QByteArray created =
        QDateTime::fromMSecsSinceEpoch(firstUs / 1000, Qt::UTC)
            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z")).toLatin1();
    av_dict_set(&m_format->metadata, "creation_time", created.constData(), 0);
    if (avformat_write_header(m_format, nullptr) < 0)
        return false;
    m_headerWritten = true;
    m_firstUs = firstUs;
    return true;
}

bool KVRecordWriter::write(const KVMediaPacket& packet)
{
    // Picks up what a background sync was refused since the last call.
    if (!m_failed && m_syncError->load() != 0) {
        m_error = m_syncError->load();
        m_failed = true;
    }
    // Packets of other kinds and empty ones are skipped without counting as an error while the
    // writer is open and healthy.
    if (!m_format || m_failed || packet.kind != KVMediaPacket::Video || packet.data.isEmpty())
        return !m_failed && m_format;
    if (!m_headerWritten) {
        if (!packet.key)
            return true;
        if (!writeHeader(packet.deviceUs)) {
            m_failed = true;
            return false;
        }
    } else if (packet.key) {
        // A finished second goes to the disk before the next one starts.
        if (!writeHeld())
            return false;
        // A null packet makes the muxer give up what it buffers, and avio_flush() then passes it
        // to writeBytes(). Both must come before the sync, which can only push out bytes the
        // descriptor has received.
        av_write_frame(m_format, nullptr);
        avio_flush(m_io);
        if (m_io->error < 0) {
            m_failed = true;
            return false;
        }
        // Moved only after a flush without error, so settleToFile() can fall back on these marks.
        m_flushedLastUs = m_writtenLastUs;
        m_flushedFrames = m_writtenFrames;
        syncToDisk();
    }
    if (packet.deviceUs < m_lastUs && m_frames > 0)
        return true;                        // a unit older than the last one written
    m_held.append(packet);
    // These count held units as well; dropGroupInProgress() sets them back to the muxed marks.
    m_lastUs = packet.deviceUs;
    ++m_frames;
    return true;
}

bool KVRecordWriter::writeHeld()
{
    // A failed group is discarded whole, not retried, since part of it may already be in the
    // muxer.
    for (const KVMediaPacket& p : std::as_const(m_held)) {
        if (!writeUnit(p)) {
            m_held.clear();
            return false;
        }
    }
    m_held.clear();
    return true;
}

bool KVRecordWriter::writeUnit(const KVMediaPacket& packet)
{
    AVStream* stream = m_format->streams[0];
    AVPacket* pkt = av_packet_alloc();
    if (av_new_packet(pkt, packet.data.size()) < 0) {
        av_packet_free(&pkt);
        m_failed = true;
        return false;
    }
    std::memcpy(pkt->data, packet.data.constData(), size_t(packet.data.size()));
    pkt->stream_index = 0;
    // Times are relative to the first frame: a unit 80,000 us after it gets pts 2 in a 1/25 time
    // base and 80 in a 1/1000 one. Equal pts and dts mean that units are stored in the order they
    // are shown.
    pkt->pts = pkt->dts = av_rescale_q(packet.deviceUs - m_firstUs, kvDeviceTimeBase,
                                       stream->time_base);
    pkt->duration = av_rescale_q(1000000 / m_video.fps, kvDeviceTimeBase, stream->time_base);
    if (packet.key)
        pkt->flags |= AV_PKT_FLAG_KEY;
    const int r = av_write_frame(m_format, pkt);
    av_packet_free(&pkt);
    if (r < 0) {
        m_failed = true;
        return false;
    }
    m_writtenLastUs = packet.deviceUs;
    ++m_writtenFrames;
    return true;
}

void KVRecordWriter::dropGroupInProgress()
{
    // With 50 frames muxed and 25 held, the count goes from 75 back to 50. With none muxed, the
    // held group stays and close() writes it.
    if (m_fd >= 0 && m_writtenFrames > 0) {
        m_held.clear();
        m_lastUs = m_writtenLastUs;
        m_frames = m_writtenFrames;
    }
}

bool KVRecordWriter::close()
{
    // Never opened or already closed: repeats the last result, so open() and the destructor can
    // call this freely.
    if (m_fd < 0)
        return !m_failed;
    if (m_headerWritten && !m_failed)
        writeHeld();
    m_held.clear();
    // The trailer is valid only after a header. It is tried even after a failure, to leave the
    // file as complete as possible.
    if (m_headerWritten && av_write_trailer(m_format) < 0)
        m_failed = true;
    avio_flush(m_io);
    if (m_io->error < 0)
        m_failed = true;
    // libavformat may have replaced the buffer given in start(), so it is freed through the
    // context's own pointer.
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
    avformat_free_context(m_format);
    m_format = nullptr;
    // Unlike syncToDisk(), this waits, so the result returned covers the final bytes.
    if (m_headerWritten && ::fdatasync(m_fd) != 0 && !m_failed) {
        m_error = errno;
        m_failed = true;
    }
    ::close(m_fd);
    m_fd = -1;
    if (!m_headerWritten && !m_path.isEmpty())
        QFile::remove(m_path);
    // Comes after the descriptor is closed and needs m_path, which is still set.
    if (m_failed && m_headerWritten)
        settleToFile();
    return !m_failed;
}

void KVRecordWriter::settleToFile()
{
    // A refusal may come with the last group or the trailer: what the file holds is read back
    // from it, as a player will read it, rather than taken from what was handed to the muxer.
    // Read from its last key frame on: a file of an hour must not hold up the stream's pump.
    KVRecordFile held;
    // A file from openOn() has no path and goes straight to the flushed marks.
    if (!m_path.isEmpty() && KVRecordFile::probe(m_path, &held, false) && held.frames > 0
        && held.lastUs > 0 && held.lastUs >= m_firstUs) {
        m_lastUs = held.lastUs;
        // This probe counts only the tail: with 20 frames found there and 500 flushed, 500 is
        // reported.
        m_frames = qMax(held.frames, m_flushedFrames);
    } else if (m_flushedLastUs > 0) {
        m_lastUs = m_flushedLastUs;
        m_frames = m_flushedFrames;
    } else {
        m_lastUs = 0;
        m_frames = 0;
    }
    m_flushedLastUs = m_lastUs;
    // The muxer can fail without a system error; error() must still name something.
    if (m_error == 0)
        m_error = EIO;
}

void KVRecordWriter::syncToDisk()
{
    // The sync runs beside the stream so that a slow disk does not hold up its pictures.
    const int fd = ::dup(m_fd);
    // The job has its own duplicate because close() may close m_fd before the job runs.
    if (fd < 0)
        return;
    // Shared ownership keeps the cell alive if the writer is gone first.
    const std::shared_ptr<std::atomic<int>> refused = m_syncError;
    // EINVAL (the target cannot be synced) and EINTR are not taken as a refusal by the drive.
    QThreadPool::globalInstance()->start([fd, refused]() {
        // A drive that takes the bytes into memory may refuse them only here (EIO, EROFS).
        if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EINTR) {
            // The exchange succeeds only while the cell is 0, so the first error stays.
            int none = 0;
            refused->compare_exchange_strong(none, errno);
        }
        ::close(fd);
    });
}

int KVRecordWriter::writeBytes(void* opaque, uint8_t* data, int size)
{
    auto* self = static_cast<KVRecordWriter*>(opaque);
    int done = 0;
    // write() may accept fewer bytes than asked; the loop continues with the rest.
    while (done < size) {
        const ssize_t n = ::write(self->m_fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The first refusal names the cause: a read-only, full or size-limited drive.
            if (self->m_error == 0)
                self->m_error = n < 0 ? errno : EIO;
            return AVERROR(EIO);
        }
        done += int(n);
    }
    // Counts bytes written, including places rewritten after a seek, so it can exceed the file's
    // size.
    self->m_bytes += size;
    return size;
}

int64_t KVRecordWriter::seekTo(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<KVRecordWriter*>(opaque);
    // A question about the size, not a move: the position is put back afterwards.
    if (whence == AVSEEK_SIZE) {
        const off_t here = ::lseek(self->m_fd, 0, SEEK_CUR);
        const off_t end = ::lseek(self->m_fd, 0, SEEK_END);
        ::lseek(self->m_fd, here, SEEK_SET);
        return end;
    }
    // AVSEEK_FORCE is libavformat's own flag, which lseek() does not know.
    return ::lseek(self->m_fd, offset, whence & ~AVSEEK_FORCE);
}
