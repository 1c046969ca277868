/*
 * Turns a container file into device-stamped units through libavformat. open() picks the video
 * stream and settles m_firstUs and m_startPts, the two origins by which next() turns stream time
 * into device time and seek() goes the other way. Both rely on readRaw(), or on the state it
 * keeps: the end-of-file flag, the data's end and, for length-prefixed H.264, a bitstream filter
 * that every unit passes through. lastFrameUs() is built from these calls and moves the reader.
 */
#include "KVRecordReader.h"
#include "KVDeviceTimeBase.h"
#include "KVRecordWriter.h"
#include "KVWindowThread.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <cstring>
#include <limits>

namespace {
// Files of at most this many bytes of damage between units are still read on; beyond it
// reading stops at the last whole unit.
const int maxReadErrors = 16;

// Tries the tag of its own first, then a "comment" entry of the form tag=number. Text that is not
// a number counts as absent, and with 0 the device times simply count from the start of the file.
qint64 storedFirstUs(AVFormatContext* format)
{
    bool ok = false;
    if (const AVDictionaryEntry* e =
            av_dict_get(format->metadata, KVRecordWriter::firstFrameTag(), nullptr, 0)) {
        const qint64 v = QByteArray(e->value).toLongLong(&ok);
        if (ok)
            return v;
    }
    if (const AVDictionaryEntry* e = av_dict_get(format->metadata, "comment", nullptr, 0)) {
        const QByteArray text(e->value);
        const QByteArray prefix = QByteArray(KVRecordWriter::firstFrameTag()) + '=';
        if (text.startsWith(prefix)) {
            const qint64 v = text.mid(prefix.size()).toLongLong(&ok);
            if (ok)
                return v;
        }
    }
    return 0;
}
} // namespace

KVRecordReader::~KVRecordReader()
{
    close();
}

bool KVRecordReader::isH264() const
{
    return m_codecId == AV_CODEC_ID_H264;
}

// May be called repeatedly: the free functions accept null and reset the pointers. A null m_bsf
// matters afterwards, as readRaw() takes it to mean that units need no conversion.
void KVRecordReader::close()
{
    av_bsf_free(&m_bsf);
    av_packet_free(&m_packet);
    m_input.close();
    m_stream = -1;
    m_eof = false;
}

bool KVRecordReader::open(const QString& path)
{
    close();
    m_path = path;
    if (m_input.open(path) != KVMediaInput::Refusal::None)
        return false;
    AVFormatContext* format = m_input.format();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0 || format->streams[index]->codecpar->width <= 0) {
        m_input.close();
        return false;
    }
    AVStream* stream = format->streams[index];
    // The demuxer drops the other streams itself, so their packets need not be passed over one by
    // one.
    for (unsigned k = 0; k < format->nb_streams; ++k) {
        if (int(k) != index)
            format->streams[k]->discard = AVDISCARD_ALL;
    }
    m_stream = index;
    m_packet = av_packet_alloc();
    m_codecId = stream->codecpar->codec_id;
    m_size = QSize(stream->codecpar->width, stream->codecpar->height);
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate
                                                          : stream->r_frame_rate;
    // Rounded to the nearest whole rate: 30000/1001 is 29.97 and gives 30. Kept within 1 to 240,
    // and 25 when the file states none.
    m_fps = rate.num > 0 && rate.den > 0 ? qBound(1, int(av_q2d(rate) + 0.5), 240) : 25;
    m_firstUs = storedFirstUs(format);
    m_startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // indexed() later compares the index with how far the open had read.
    m_openReadBytes = m_input.bytesRead();
    m_dataEnd = 0;

    const AVCodecParameters* par = stream->codecpar;
    m_extradata = QByteArray(reinterpret_cast<const char*>(par->extradata),
                             par->extradata ? par->extradata_size : 0);
    // Matroska keeps H.264 with length prefixes; decoders and AVI files want start codes.
    const bool lengthPrefixed = m_codecId == AV_CODEC_ID_H264 && par->extradata_size > 0
                                && par->extradata[0] == 1;
    // The length-prefixed form of the H.264 header begins with version byte 1, while Annex B
    // begins with a zero byte.
    if (lengthPrefixed) {
        const AVBitStreamFilter* filter = av_bsf_get_by_name("h264_mp4toannexb");
        if (filter && av_bsf_alloc(filter, &m_bsf) == 0) {
            avcodec_parameters_copy(m_bsf->par_in, par);
            m_bsf->time_base_in = stream->time_base;
            if (av_bsf_init(m_bsf) < 0) {
                av_bsf_free(&m_bsf);
            } else {
                m_extradata = QByteArray(
                    reinterpret_cast<const char*>(m_bsf->par_out->extradata),
                    m_bsf->par_out->extradata ? m_bsf->par_out->extradata_size : 0);
            }
        }
        // Without the filter the units would come out with length prefixes, so the file is
        // refused.
        if (!m_bsf) {
            close();
            return false;
        }
    }
    return true;
}

// Empties the filter before reading on, as one unit sent may be answered later. Errors are counted
// per call: 16 are passed over, the 17th ends the reading without setting m_eof, which lets
// lastFrameUs() tell damage from the real end.
bool KVRecordReader::readRaw(AVPacket* pkt)
{
    int errors = 0;
    for (;;) {
        if (m_bsf) {
            const int r = av_bsf_receive_packet(m_bsf, pkt);
            if (r == 0)
                return true;
            if (r != AVERROR(EAGAIN))
                return false;
            if (m_eof)
                return false;
        }
        const int r = av_read_frame(m_input.format(), m_packet);
        // A failed read at the end of the file is how a cut file may finish, so it counts as the
        // end and not as damage.
        if (r == AVERROR_EOF || (r < 0 && avio_feof(m_input.format()->pb))) {
            m_eof = true;
            if (m_bsf) {
                // A null packet tells the filter that no more input comes; the next passes collect
                // what it still holds.
                av_bsf_send_packet(m_bsf, nullptr);
                continue;
            }
            return false;
        }
        if (r < 0) {
            if (++errors > maxReadErrors)
                return false;
            continue;
        }
        if (m_packet->stream_index != m_stream || m_packet->size <= 0) {
            av_packet_unref(m_packet);
            continue;
        }
        // The unit's end as far as the demuxer read to hand it over (its element's header
        // included), never less than its own bytes.
        m_dataEnd = qMax(m_dataEnd, qMax<qint64>(m_packet->pos >= 0
                                                     ? m_packet->pos + m_packet->size
                                                     : 0,
                                                 avio_tell(m_input.format()->pb)));
        if (!m_bsf) {
            av_packet_move_ref(pkt, m_packet);
            return true;
        }
        // On success the filter takes the packet over, so only a refused one is released here.
        if (av_bsf_send_packet(m_bsf, m_packet) < 0) {
            av_packet_unref(m_packet);
            if (++errors > maxReadErrors)
                return false;
        }
    }
}

// Copies the unit's bytes, so the packet outlives the reader's buffers; on false it is left
// unchanged. With a millisecond time base, a start of 40 and a pts of 440, the unit is stamped 400
// ms after m_firstUs. A unit without any time gets m_firstUs itself.
bool KVRecordReader::next(KVMediaPacket* packet)
{
    if (!m_input.format())
        return false;
    AVPacket* pkt = av_packet_alloc();
    const bool ok = readRaw(pkt);
    if (ok) {
        AVStream* stream = m_input.format()->streams[m_stream];
        const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        packet->kind = KVMediaPacket::Video;
        packet->key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
        packet->data = QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size);
        packet->deviceUs = m_firstUs
                           + (pts == AV_NOPTS_VALUE
                                  ? 0
                                  : av_rescale_q(pts - m_startPts, stream->time_base,
                                                 kvDeviceTimeBase));
    }
    av_packet_free(&pkt);
    return ok;
}

// Times before the first frame go to the start. When the file has to be opened again, the reader
// stands at its beginning and not near `us`, so callers must pass over the earlier units
// themselves.
bool KVRecordReader::seek(qint64 us)
{
    if (!m_input.format())
        return false;
    AVStream* stream = m_input.format()->streams[m_stream];
    const int64_t ts = m_startPts
                       + av_rescale_q(qMax<qint64>(0, us - m_firstUs), kvDeviceTimeBase,
                                      stream->time_base);
    // Without this, readRaw() would still report the end, or hand out units the filter kept from
    // the old position.
    m_eof = false;
    if (m_bsf)
        av_bsf_flush(m_bsf);
    if (av_seek_frame(m_input.format(), m_stream, ts, AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    // A file without an index (cut short): read again from its start.
    const QString path = m_path;
    return open(path);
}

bool KVRecordReader::indexed() const
{
    AVStream* stream = m_input.format()->streams[m_stream];
    const int entries = avformat_index_get_entries_count(stream);
    const AVIndexEntry* last =
        entries > 0 ? avformat_index_get_entry(stream, entries - 1) : nullptr;
    // A file without an index has entries only for what the open itself read.
    return last && last->pos > m_openReadBytes;
}

// Tries up to three ways, each only when the one before gave no unit: a full read for a file
// without an index, the tail after the last key frame, then everything from the first frame. Needs
// no particular position beforehand except for the full read, which starts where the reader
// stands.
qint64 KVRecordReader::lastFrameUs()
{
    KVWindowThread::offWindowThread("KVRecordReader::lastFrameUs");
    if (!m_input.format())
        return 0;
    qint64 last = 0;
    bool any = false;
    KVMediaPacket p;
    if (!indexed()) {
        // Read through once from where the reader stands (its units come in time order), and
        // its data's end kept: what follows it is read by nobody again.
        while (next(&p)) {
            last = qMax(last, p.deviceUs);
            any = true;
        }
        // Only a read that truly met the end may note it; one stopped by damage says nothing about
        // where the data finishes.
        if (any && m_eof)
            m_input.noteDataEnd(m_dataEnd);
    }
    if (!any) {
        // Read the tail from the last key frame.
        seek(std::numeric_limits<qint64>::max() / 4);
        while (next(&p)) {
            last = qMax(last, p.deviceUs);
            any = true;
        }
    }
    if (!any) {
        seek(m_firstUs);
        while (next(&p)) {
            last = qMax(last, p.deviceUs);
            any = true;
        }
    }
    // The reader is left at the first frame, whatever its position was before the call.
    seek(m_firstUs);
    return any ? last : 0;
}
