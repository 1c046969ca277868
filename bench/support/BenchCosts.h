#pragma once

// What the live and playback benchmarks compare the client against: the CPU time of the same
// work done bare (libavcodec decoding the same packets, QPainter drawing a picture once).

#include "KVMediaLoop.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QImage>
#include <QPainter>
#include <QSize>

#include <sys/resource.h>

namespace BenchCosts {

// CPU seconds this process has used, user and system.
inline double cpuSeconds()
{
    rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec
           + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU µs per frame of a bare decode of the loop's packets (no scaling, no threads).
inline double bareDecodeUs(const KVMediaLoop &loop)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *c = avcodec_alloc_context3(codec);
    c->thread_count = 1;
    avcodec_open2(c, codec, nullptr);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const int rounds = 10;
    const double start = cpuSeconds();
    for (int r = 0; r < rounds; ++r) {
        for (const KVMediaLoop::Packet &p : loop.packets) {
            pkt->data = reinterpret_cast<uint8_t *>(const_cast<char *>(p.data.constData()));
            pkt->size = p.data.size();
            avcodec_send_packet(c, pkt);
            while (avcodec_receive_frame(c, frame) == 0)
                av_frame_unref(frame);
        }
    }
    const double us = (cpuSeconds() - start) * 1e6 / (rounds * loop.packets.size());
    pkt->data = nullptr;
    pkt->size = 0;
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return us;
}

// CPU µs of one QPainter::drawImage of a picture of the cell's size.
inline double bareBlitUs(const QSize &cell)
{
    QImage target(cell, QImage::Format_RGB32);
    QImage picture(cell, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const int rounds = 2000;
    const double start = cpuSeconds();
    for (int r = 0; r < rounds; ++r) {
        QPainter p(&target);
        p.drawImage(0, 0, picture);
    }
    return (cpuSeconds() - start) * 1e6 / rounds;
}

} // namespace BenchCosts
