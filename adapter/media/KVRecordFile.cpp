/*
 * Opens a recording, takes picture size and first device time from its headers, then reads packets
 * to find the latest timestamp and turn it into the last device time. The first-frame tag comes
 * from KVRecordWriter, so both sides must agree on its name and on the comment form used as a
 * fallback.
 */
#include "KVRecordFile.h"
#include "KVDeviceTimeBase.h"
#include "KVMediaInput.h"
#include "KVRecordWriter.h"
#include "KVWindowThread.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <limits>

bool KVRecordFile::probe(const QString& path, KVRecordFile* info, bool countFrames)
{
    KVWindowThread::offWindowThread("KVRecordFile::probe");
    *info = KVRecordFile();
    KVMediaInput input;
    if (input.open(path) != KVMediaInput::Refusal::None)
        return false;
    AVFormatContext* format = input.format();
    int index = -1;
    for (unsigned k = 0; k < format->nb_streams; ++k) {
        if (format->streams[k]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            index = int(k);
            break;
        }
    }
    if (index < 0)
        return false;
    AVStream* stream = format->streams[index];
    info->width = stream->codecpar->width;
    info->height = stream->codecpar->height;
    bool hasFirst = false;
    if (const AVDictionaryEntry* e = av_dict_get(format->metadata, KVRecordWriter::firstFrameTag(),
                                                 nullptr, 0)) {
        info->firstUs = QByteArray(e->value).toLongLong(&hasFirst);
    }
    // Reached when the tag is absent or not a number; the comment must then start with the tag
    // name and '='.
    if (!hasFirst) {
        if (const AVDictionaryEntry* e = av_dict_get(format->metadata, "comment", nullptr, 0)) {
            const QByteArray text(e->value);
            const QByteArray prefix = QByteArray(KVRecordWriter::firstFrameTag()) + '=';
            if (text.startsWith(prefix))
                info->firstUs = text.mid(prefix.size()).toLongLong(&hasFirst);
        }
    }
    // Without counting, frames holds just the packets met after the seek, not the file's total.
    if (!countFrames) {
        // Only the end matters: start reading a little before it.
        av_seek_frame(format, index, std::numeric_limits<int64_t>::max(), AVSEEK_FLAG_BACKWARD);
    }
    AVPacket* pkt = av_packet_alloc();
    int64_t firstPts = AV_NOPTS_VALUE;
    int64_t lastPts = AV_NOPTS_VALUE;
    while (av_read_frame(format, pkt) >= 0) {
        if (pkt->stream_index == index) {
            const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (pts != AV_NOPTS_VALUE) {
                if (firstPts == AV_NOPTS_VALUE || pts < firstPts)
                    firstPts = pts;
                // The maximum is kept rather than the last value read, since packets may not come
                // in order of presentation.
                if (lastPts == AV_NOPTS_VALUE || pts > lastPts)
                    lastPts = pts;
            }
            ++info->frames;
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    if (lastPts != AV_NOPTS_VALUE) {
        // Stream times start at the first frame written, whose device time is stored.
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        info->lastUs = info->firstUs
                       + av_rescale_q(lastPts - start, stream->time_base, kvDeviceTimeBase);
    }
    // A quick look succeeds even if no packet was read, so such a caller must check frames and
    // lastUs itself.
    return info->frames > 0 || !countFrames;
}
