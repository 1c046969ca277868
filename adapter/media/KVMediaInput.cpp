#include "KVMediaInput.h"

#include "KVFileDoor.h"
#include "KVReadDoor.h"
#include "KVWindowThread.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kIoBufferBytes = 64 * 1024;
// What libavformat looks at to find the streams: a record file has its video from the start.
constexpr int64_t kProbeBytes = 4 * 1024 * 1024;
constexpr int64_t kAnalyzeUs = 5 * 1000 * 1000;

std::atomic<qint64> g_bytesRead{0};

// Where the data of the files read through lately ends; a few dozen are plenty for the files
// one look hands to one play.
constexpr int kKnownEnds = 64;
} // namespace

namespace {
// The bytes on both sides of a data end prove the file is still the one whose end it is: a file
// written again in place at the same size and time (a copy that keeps the times, a drive that
// keeps them to the second) differs there, where its data now goes on or the units stand
// elsewhere.
constexpr qint64 kProofBytes = 4096;

struct KnownEnd
{
    KVMediaInput::Identity file;
    qint64 end = 0;
    quint64 proof = 0;
};

struct KnownEnds
{
    QMutex mutex;
    QList<KnownEnd> ends;
};

KnownEnds* knownEnds()
{
    static KnownEnds kept;
    return &kept;
}

// A digest of the bytes around `end` of the open file `fd` of `size` bytes; 0 when they cannot
// be read.
quint64 proofAround(int fd, qint64 end, qint64 size)
{
    const qint64 from = qMax<qint64>(0, end - kProofBytes);
    QByteArray bytes(int(qMin(size, end + kProofBytes) - from), '\0');
    qint64 got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got),
                                  off_t(from + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        got += n;
    }
    g_bytesRead.fetch_add(got, std::memory_order_relaxed);
    return quint64(qHash(bytes, 1)) | 1;
}
} // namespace

qint64 KVMediaInput::knownDataEnd(const Identity& file, int fd)
{
    KnownEnd known;
    {
        KnownEnds* kept = knownEnds();
        QMutexLocker lock(&kept->mutex);
        for (const KnownEnd& e : std::as_const(kept->ends)) {
            if (e.file == file)
                known = e;
        }
    }
    return known.proof != 0 && proofAround(fd, known.end, file.size) == known.proof ? known.end
                                                                                    : -1;
}

void KVMediaInput::noteDataEnd(qint64 bytes)
{
    if (m_fd < 0 || bytes <= 0 || bytes >= m_size)
        return;
    m_readEnd = bytes;
    const quint64 proof = proofAround(m_fd, bytes, m_size);
    if (proof == 0)
        return;
    KnownEnds* kept = knownEnds();
    QMutexLocker lock(&kept->mutex);
    for (qsizetype k = 0; k < kept->ends.size(); ++k) {
        if (kept->ends.at(k).file == m_identity)
            kept->ends.removeAt(k--);
    }
    kept->ends.append({m_identity, bytes, proof});
    while (kept->ends.size() > kKnownEnds)
        kept->ends.removeFirst();
}

qint64 KVMediaInput::bytesReadInProcess()
{
    return g_bytesRead.load(std::memory_order_relaxed);
}

KVMediaInput::~KVMediaInput()
{
    close();
}

const char* KVMediaInput::containerOf(const QByteArray& head)
{
    const auto at = [&head](int i) { return i < head.size() ? quint8(head.at(i)) : 0x100; };
    if (at(0) == 0x1A && at(1) == 0x45 && at(2) == 0xDF && at(3) == 0xA3)
        return "matroska";
    if (head.startsWith("RIFF") && head.mid(8, 4) == "AVI ")
        return "avi";
    // Annex B: a start code first, then a unit header whose forbidden bit is clear.
    const int unit = at(2) == 1 ? 3 : (at(2) == 0 && at(3) == 1 ? 4 : -1);
    if (at(0) == 0 && at(1) == 0 && unit > 0 && at(unit) < 0x80)
        return "h264";
    return nullptr;
}

int KVMediaInput::readBytes(void* opaque, unsigned char* data, int size)
{
    auto* self = static_cast<KVMediaInput*>(opaque);
    if (self->m_cancel && self->m_cancel->load())
        return AVERROR_EXIT;
    if (self->m_budget >= 0) {
        if (self->m_budget == 0)
            return AVERROR_INVALIDDATA;
        size = int(qMin<qint64>(size, self->m_budget));
    }
    if (self->m_readEnd >= 0) {
        const off_t at = ::lseek(self->m_fd, 0, SEEK_CUR);
        if (at < 0 || at >= self->m_readEnd)
            return AVERROR_EOF;
        size = int(qMin<qint64>(size, self->m_readEnd - at));
    }
    ssize_t n;
    do {
        n = ::read(self->m_fd, data, size_t(size));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return AVERROR(errno);
    if (n == 0)
        return AVERROR_EOF;
    g_bytesRead.fetch_add(n, std::memory_order_relaxed);
    self->m_bytesRead += n;
    if (self->m_budget >= 0)
        self->m_budget -= n;
    if (self->m_watch && !self->m_watch(qint64(::lseek(self->m_fd, 0, SEEK_CUR)), self->m_size))
        return AVERROR_EXIT;
    return int(n);
}

int64_t KVMediaInput::seekTo(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<KVMediaInput*>(opaque);
    if (whence & AVSEEK_SIZE) {
        // A record file still being written grows: its size now, as the file protocol tells.
        struct stat st;
        const int64_t size = ::fstat(self->m_fd, &st) == 0 ? int64_t(st.st_size)
                                                           : int64_t(self->m_size);
        return self->m_readEnd >= 0 ? qMin<int64_t>(size, self->m_readEnd) : size;
    }
    const off_t at = ::lseek(self->m_fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

int KVMediaInput::interrupted(void* opaque)
{
    const auto* self = static_cast<const KVMediaInput*>(opaque);
    return self->m_cancel && self->m_cancel->load() ? 1 : 0;
}

KVMediaInput::Refusal KVMediaInput::open(const QString& path, qint64 maxBytes,
                                         const std::atomic_bool* cancel)
{
    // The container's probe and the search for its streams read and decode as much as the
    // file holds up to the open's budget.
    KVWindowThread::offWindowThread("KVMediaInput::open");
    close();
    // Without waiting: a FIFO's open would hold the caller until a writer came.
    int why = 0;
    qint64 size = 0;
    m_fd = KVReadDoor::openRegular(path, &why, &size);
    if (m_fd < 0)
        return why == KVFileDoor::NotAFile ? Refusal::NotAFile : Refusal::CannotOpen;
    if (size > maxBytes) {
        close();
        return Refusal::TooLarge;
    }
    m_size = size;
    m_bytesRead = 0;
    struct stat st;
    if (::fstat(m_fd, &st) == 0) {
        m_identity = {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                      qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        m_readEnd = knownDataEnd(m_identity, m_fd);
    }
    QByteArray head(16, '\0');
    const ssize_t got = ::pread(m_fd, head.data(), size_t(head.size()), 0);
    head.truncate(got > 0 ? int(got) : 0);
    const char* container = containerOf(head);
    const AVInputFormat* demuxer = container ? av_find_input_format(container) : nullptr;
    if (!demuxer) {
        close();
        return Refusal::NotARecord;
    }
    m_cancel = cancel;
    m_budget = OpenBudgetBytes;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    m_io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, this, &KVMediaInput::readBytes,
                                       nullptr, &KVMediaInput::seekTo)
                  : nullptr;
    m_format = m_io ? avformat_alloc_context() : nullptr;
    if (!m_format) {
        if (!m_io)
            av_free(buffer);
        close();
        return Refusal::CannotOpen;
    }
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_format->probesize = kProbeBytes;
    m_format->max_analyze_duration = kAnalyzeUs;
    m_format->interrupt_callback.callback = &KVMediaInput::interrupted;
    m_format->interrupt_callback.opaque = this;
    // The context is freed by a failed open.
    if (avformat_open_input(&m_format, nullptr, demuxer, nullptr) < 0
        || avformat_find_stream_info(m_format, nullptr) < 0) {
        const bool cancelled = cancel && cancel->load();
        close();
        return cancelled ? Refusal::Cancelled : Refusal::NotARecord;
    }
    // Once the streams are known, the play reads the file as far as it goes.
    m_budget = -1;
    return Refusal::None;
}

void KVMediaInput::close()
{
    if (m_format)
        avformat_close_input(&m_format);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_identity = Identity();
    m_readEnd = -1;
    m_budget = -1;
    m_cancel = nullptr;
}

KVMediaInput::Refusal KVMediaInput::check(const QString& path, qint64 maxBytes,
                                          const std::atomic_bool* cancel)
{
    KVMediaInput input;
    const Refusal opened = input.open(path, maxBytes, cancel);
    if (opened != Refusal::None)
        return opened;
    for (unsigned k = 0; k < input.format()->nb_streams; ++k) {
        const AVCodecParameters* par = input.format()->streams[k]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->width > 0 && par->height > 0)
            return Refusal::None;
    }
    return Refusal::NotARecord;
}
