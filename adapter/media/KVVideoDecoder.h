#pragma once

#include "KVPlaneShrink.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// A decoder (H.264 unless another libavcodec codec id is named) that keeps its newest picture
// and scales it with libswscale straight to the size it is shown at. Not thread-safe: one
// owner (or one lock) per decoder.
class KVVideoDecoder
{
public:
    explicit KVVideoDecoder(const QByteArray& extradata = QByteArray(), int codecId = 0);
    ~KVVideoDecoder();
    KVVideoDecoder(const KVVideoDecoder&) = delete;
    KVVideoDecoder& operator=(const KVVideoDecoder&) = delete;

    bool isValid() const { return m_codec != nullptr; }
    // Decodes one access unit; true when it produced a picture.
    bool decode(const QByteArray& unit);
    bool hasPicture() const { return m_hasPicture; }
    QSize pictureSize() const;
    // The part `crop` (in picture pixels) of the newest picture scaled to `size`.
    QImage scaled(const QRect& crop, const QSize& size);
    // The newest picture at its own size.
    QImage picture();

    // Decodes a run of units that starts with a key frame and returns its last picture.
    static QImage decodeRun(const QByteArray& extradata, const QList<QByteArray>& units);

private:
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVFrame* m_newest = nullptr;
    AVPacket* m_packet = nullptr;
    // The unit's bytes with the padding the decoder reads past their end; reused, so a packet
    // costs a copy but no allocation (fresh allocations every frame of 64 streams kept the
    // allocator consolidating its heap).
    AVBufferRef* m_unit = nullptr;
    // A shrink goes through a YUV picture of the target size and is converted to RGB at that
    // size: libswscale's combined shrink-and-convert is several times slower for widths that
    // are not even, and never faster.
    SwsContext* m_sws = nullptr;
    SwsContext* m_toRgb = nullptr;
    AVFrame* m_shrunk = nullptr;
    // For 4:2:0 pictures less than four times the target size (a sub stream in a grid cell)
    // the shrink to that YUV picture is done here instead, at a fraction of libswscale's cost.
    KVPlaneShrink m_shrinkLuma;
    KVPlaneShrink m_shrinkChroma;
    // Pictures handed out before: one the painter no longer holds is written again, so a
    // running stream allocates no memory per frame.
    QImage m_pictures[3];
    bool m_hasPicture = false;
};
