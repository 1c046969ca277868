#include "KVVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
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
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    av_frame_free(&m_newest);
    avcodec_free_context(&m_codec);
}

bool KVVideoDecoder::decode(const QByteArray& unit)
{
    if (!m_codec || unit.isEmpty())
        return false;
    // The packet borrows the bytes: the decoder copies what it keeps.
    m_packet->data = reinterpret_cast<uint8_t*>(const_cast<char*>(unit.constData()));
    m_packet->size = unit.size();
    const int sent = avcodec_send_packet(m_codec, m_packet);
    m_packet->data = nullptr;
    m_packet->size = 0;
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
    m_sws = sws_getCachedContext(m_sws, cw, ch, format, size.width(), size.height(),
                                 AV_PIX_FMT_RGB32, shrinking ? SWS_FAST_BILINEAR : SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
    if (!m_sws)
        return QImage();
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
        *slot = QImage(size, QImage::Format_RGB32);
        if (slot->isNull())
            return QImage();
    }
    // Written only while this is the one reference, so nothing is copied.
    uint8_t* dst[4] = {slot->bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(slot->bytesPerLine()), 0, 0, 0};
    sws_scale(m_sws, src, srcStride, 0, ch, dst, dstStride);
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
