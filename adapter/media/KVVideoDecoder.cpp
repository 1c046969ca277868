#include "KVVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>

KVVideoDecoder::KVVideoDecoder(const QByteArray& extradata, int codecId)
{
    const AVCodec* codec =
        avcodec_find_decoder(codecId > 0 ? AVCodecID(codecId) : AV_CODEC_ID_H264);
    if (!codec)
        return;
    m_codec = avcodec_alloc_context3(codec);
    // Decoding runs on a shared pool; frame threads of its own would oversubscribe it.
    m_codec->thread_count = 1;
    // Cameras send no B-frames: every unit shows at once.
    m_codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (!extradata.isEmpty()) {
        m_codec->extradata = static_cast<uint8_t*>(
            av_mallocz(size_t(extradata.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(m_codec->extradata, extradata.constData(), size_t(extradata.size()));
        m_codec->extradata_size = extradata.size();
    }
    if (avcodec_open2(m_codec, codec, nullptr) < 0) {
        avcodec_free_context(&m_codec);
        return;
    }
    m_frame = av_frame_alloc();
    m_newest = av_frame_alloc();
    m_packet = av_packet_alloc();
}

KVVideoDecoder::~KVVideoDecoder()
{
    sws_freeContext(m_sws);
    sws_freeContext(m_toRgb);
    av_frame_free(&m_shrunk);
    av_buffer_unref(&m_unit);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    av_frame_free(&m_newest);
    avcodec_free_context(&m_codec);
}

bool KVVideoDecoder::decode(const QByteArray& unit)
{
    if (!m_codec || unit.isEmpty())
        return false;
    const size_t needed = size_t(unit.size()) + AV_INPUT_BUFFER_PADDING_SIZE;
    // The decoder lets go of the previous unit once it is decoded; one it still holds is left
    // to it and a new buffer taken.
    if (!m_unit || m_unit->size < needed || !av_buffer_is_writable(m_unit)) {
        av_buffer_unref(&m_unit);
        m_unit = av_buffer_alloc(needed + needed / 2);
        if (!m_unit)
            return false;
    }
    std::memcpy(m_unit->data, unit.constData(), size_t(unit.size()));
    std::memset(m_unit->data + unit.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
    m_packet->buf = av_buffer_ref(m_unit);
    if (!m_packet->buf)
        return false;
    m_packet->data = m_unit->data;
    m_packet->size = unit.size();
    const int sent = avcodec_send_packet(m_codec, m_packet);
    av_packet_unref(m_packet);
    if (sent < 0)
        return false;
    bool got = false;
    while (avcodec_receive_frame(m_codec, m_frame) == 0) {
        av_frame_unref(m_newest);
        av_frame_move_ref(m_newest, m_frame);
        got = true;
    }
    m_hasPicture = m_hasPicture || got;
    return got;
}

QSize KVVideoDecoder::pictureSize() const
{
    return m_hasPicture ? QSize(m_newest->width, m_newest->height) : QSize();
}

QImage KVVideoDecoder::scaled(const QRect& cropIn, const QSize& size)
{
    if (!m_hasPicture || size.width() <= 0 || size.height() <= 0)
        return QImage();
    const auto format = AVPixelFormat(m_newest->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc)
        return QImage();
    // Chroma planes start on whole samples only: align the crop to the subsampling.
    const int ax = (1 << desc->log2_chroma_w) - 1;
    const int ay = (1 << desc->log2_chroma_h) - 1;
    QRect crop = cropIn.intersected(QRect(0, 0, m_newest->width, m_newest->height));
    if (crop.isEmpty())
        crop = QRect(0, 0, m_newest->width, m_newest->height);
    crop.setLeft(crop.left() & ~ax);
    crop.setTop(crop.top() & ~ay);
    const int cw = qMax(2, crop.width() & ~ax);
    const int ch = qMax(2, crop.height() & ~ay);

    // Shrinking for a grid cell, the fast filter looks the same at a fraction of the cost.
    const bool shrinking = size.width() <= cw && size.height() <= ch;
    const bool twoSteps = shrinking && size != QSize(cw, ch);
    // Past a quarter of the size libswscale's two-tap filter skips most of the picture and
    // costs less than the box passes, which read all of it.
    const bool ownShrink = twoSteps && format == AV_PIX_FMT_YUV420P
                           && cw < 4 * size.width() && ch < 4 * size.height();
    if (!ownShrink) {
        const AVPixelFormat firstFormat = twoSteps ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB32;
        m_sws = sws_getCachedContext(m_sws, cw, ch, format, size.width(), size.height(),
                                     firstFormat, shrinking ? SWS_FAST_BILINEAR : SWS_BILINEAR,
                                     nullptr, nullptr, nullptr);
        if (!m_sws)
            return QImage();
    }
    if (twoSteps) {
        m_toRgb = sws_getCachedContext(m_toRgb, size.width(), size.height(), AV_PIX_FMT_YUV420P,
                                       size.width(), size.height(), AV_PIX_FMT_RGB32,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_toRgb)
            return QImage();
        if (!m_shrunk || m_shrunk->width != size.width() || m_shrunk->height != size.height()) {
            av_frame_free(&m_shrunk);
            m_shrunk = av_frame_alloc();
            if (!m_shrunk)
                return QImage();
            m_shrunk->format = AV_PIX_FMT_YUV420P;
            m_shrunk->width = size.width();
            m_shrunk->height = size.height();
            if (av_frame_get_buffer(m_shrunk, 0) < 0) {
                av_frame_free(&m_shrunk);
                return QImage();
            }
        }
    }
    const uint8_t* src[4] = {};
    int srcStride[4] = {};
    for (int p = 0; p < 4 && m_newest->data[p]; ++p) {
        const bool chroma = p == 1 || p == 2;
        const int x = chroma ? crop.left() >> desc->log2_chroma_w : crop.left();
        const int y = chroma ? crop.top() >> desc->log2_chroma_h : crop.top();
        src[p] = m_newest->data[p] + y * m_newest->linesize[p] + x;
        srcStride[p] = m_newest->linesize[p];
    }
    // A slot nobody else holds (or an empty one) takes the picture.
    QImage* slot = nullptr;
    for (QImage& spare : m_pictures) {
        if (spare.size() == size && spare.isDetached()) {
            slot = &spare;
            break;
        }
    }
    if (!slot) {
        for (QImage& spare : m_pictures) {
            if (spare.isNull() || spare.size() != size || spare.isDetached()) {
                slot = &spare;
                break;
            }
        }
        if (!slot)
            slot = &m_pictures[0];
        // libswscale's vector conversion to RGB works in blocks of sixteen pixels and, where a
        // row has no room for a whole last block, leaves the last one to four pixels of each
        // row unwritten: a column of stale memory at the right edge of pictures 16k + 1 to
        // 16k + 4 wide (grid cells). Rows padded to whole blocks are written out to the width;
        // the padding lies outside the picture. Past the last row it writes up to eight more.
        const qsizetype bytesPerLine = qsizetype((size.width() + 15) & ~15) * 4;
        uchar* bits = static_cast<uchar*>(av_malloc(size_t(bytesPerLine) * size.height() + 64));
        if (!bits)
            return QImage();
        *slot = QImage(bits, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
                       [](void* p) { av_free(p); }, bits);
        if (slot->isNull()) {
            av_free(bits);
            return QImage();
        }
    }
    // Written only while this is the one reference, so nothing is copied.
    uint8_t* dst[4] = {slot->bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(slot->bytesPerLine()), 0, 0, 0};
    if (ownShrink) {
        m_shrinkLuma.prepare(QSize(cw, ch), size);
        m_shrinkChroma.prepare(QSize(cw / 2, ch / 2),
                               QSize((size.width() + 1) / 2, (size.height() + 1) / 2));
        m_shrinkLuma.run(src[0], srcStride[0], m_shrunk->data[0], m_shrunk->linesize[0]);
        for (int p = 1; p < 3; ++p)
            m_shrinkChroma.run(src[p], srcStride[p], m_shrunk->data[p], m_shrunk->linesize[p]);
        sws_scale(m_toRgb, m_shrunk->data, m_shrunk->linesize, 0, size.height(), dst, dstStride);
    } else if (twoSteps) {
        sws_scale(m_sws, src, srcStride, 0, ch, m_shrunk->data, m_shrunk->linesize);
        sws_scale(m_toRgb, m_shrunk->data, m_shrunk->linesize, 0, size.height(), dst, dstStride);
    } else {
        sws_scale(m_sws, src, srcStride, 0, ch, dst, dstStride);
    }
    return *slot;
}

QImage KVVideoDecoder::picture()
{
    const QSize s = pictureSize();
    return scaled(QRect(QPoint(0, 0), s), s);
}

QImage KVVideoDecoder::decodeRun(const QByteArray& extradata, const QList<QByteArray>& units)
{
    KVVideoDecoder decoder(extradata);
    for (const QByteArray& u : units)
        decoder.decode(u);
    return decoder.picture();
}
