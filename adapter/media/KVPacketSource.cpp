/*
 * Plays encoded loops as live streams: a source works out from its running clock which frames are
 * due, and one shared background thread delivers them. In each round the pump marks the due
 * sources under its mutex, releases it while their packets are built and delivered, then takes it
 * again to clear the marks. Adding, removing and freezing use the same mutex and condition
 * variable, so the list can change while deliveries run.
 */
#include "KVPacketSource.h"

#include <QHash>
#include <QVector>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
const int audioRate = 8000;
const double toneHz = 440.0;

// The bias puts the leading one bit somewhere in bits 7 to 14; its place becomes the exponent and
// the four bits below it the mantissa. For 1000, 1132 has its top bit at 10, so the exponent is 3,
// the mantissa 1 and the inverted byte 0xCE.
quint8 linearToMuLaw(int sample)
{
    const int bias = 0x84;
    const int clip = 32635;
    const int sign = sample < 0 ? 0x80 : 0;
    if (sample < 0)
        sample = -sample;
    // Clipping first keeps the biased sum within 15 bits: 32635 + 132 = 32767.
    sample = qMin(sample, clip) + bias;
    int exponent = 7;
    for (int mask = 0x4000; (sample & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (sample >> (exponent + 3)) & 0x0F;
    return quint8(~(sign | (exponent << 4) | mantissa));
}
} // namespace

KVPacketSource::KVPacketSource(const Settings& settings, Deliver deliver)
    : m_settings(settings), m_deliver(std::move(deliver))
{
    m_clock.start();
    m_startDeviceUs = settings.deviceNowUs + qint64(settings.firstFrameDelayMs) * 1000;
}

qint64 KVPacketSource::frameDeviceUs(qint64 index) const
{
    return m_startDeviceUs + m_settings.loop->frameUs(index);
}

// Worked out from the frame index rather than by adding intervals, so rounding does not build up.
// Zero or less means due.
qint64 KVPacketSource::nextDueMs() const
{
    return m_settings.firstFrameDelayMs + m_settings.loop->frameUs(m_next) / 1000
           - m_clock.elapsed();
}

// Runs with the pump's mutex released, hence the atomic `frozen`. A late call catches up on every
// missed frame, each stamped with its scheduled time.
void KVPacketSource::takeDue(QVector<KVMediaPacket>* out)
{
    const KVMediaLoop& loop = *m_settings.loop;
    const int count = loop.packets.size();
    const int samplesPerFrame = audioRate / loop.fps;
    while (!frozen && nextDueMs() <= 0) {
        // With 25 fps, 100 packets and startGop 2, frame 60 is packet (50 + 60) % 100 = 10.
        const int k = int((qint64(m_settings.startGop) * loop.gop() + m_next) % count);
        KVMediaPacket video;
        video.data = loop.packets[k].data;
        video.key = loop.packets[k].key;
        video.deviceUs = frameDeviceUs(m_next);
        out->append(video);
        if (m_settings.audio) {
            KVMediaPacket audio;
            audio.kind = KVMediaPacket::Audio;
            audio.deviceUs = video.deviceUs;
            // Each block starts right after the previous block's last sample, which keeps the
            // tone's phase continuous.
            audio.data = muLawTone(m_next * samplesPerFrame, samplesPerFrame);
            out->append(audio);
        }
        ++m_next;
    }
}

QByteArray KVPacketSource::muLawTone(qint64 firstSample, int count)
{
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i) {
        const double t = double(firstSample + i) / audioRate;
        out[i] = char(linearToMuLaw(int(8000.0 * std::sin(2.0 * M_PI * toneHz * t))));
    }
    return out;
}

// Inverts linearToMuLaw except for the bits the mantissa dropped: 0xCE gives ((8 + 132) << 3) -
// 132 = 988, from 1000.
qint16 KVPacketSource::muLawToLinear(quint8 value)
{
    value = ~value;
    const int sign = value & 0x80;
    const int exponent = (value >> 4) & 0x07;
    const int mantissa = value & 0x0F;
    int sample = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return qint16(sign ? -sample : sample);
}

// ---------------------------------------------------------------------------------------

struct KVMediaPump::Private
{
    struct Entry
    {
        std::shared_ptr<KVPacketSource> source;
        bool emitting = false;
        bool removing = false;            // left out of the next rounds: remove() waits
    };
    std::mutex mutex;
    std::condition_variable changed;
    QVector<Entry> entries;
    bool threadStarted = false;
    bool waiting = false;                 // the pump sleeps on `changed` until woken or due

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        QVector<std::shared_ptr<KVPacketSource>> due;
        QVector<KVMediaPacket> packets;
        for (;;) {
            // Stays -1 when no source has a future frame; the pump then sleeps until notified.
            qint64 waitMs = -1;
            due.clear();
            for (Entry& e : entries) {
                if (e.source->frozen || e.removing)
                    continue;
                const qint64 ms = e.source->nextDueMs();
                if (ms <= 0) {
                    e.emitting = true;
                    due.append(e.source);
                } else if (waitMs < 0 || ms < waitMs) {
                    waitMs = ms;
                }
            }
            if (due.isEmpty()) {
                waiting = true;
                if (waitMs < 0)
                    changed.wait(lock);
                else
                    changed.wait_for(lock, std::chrono::milliseconds(waitMs));
                waiting = false;
                continue;
            }
            lock.unlock();
            for (const auto& s : std::as_const(due)) {
                packets.clear();
                s->takeDue(&packets);
                for (const KVMediaPacket& p : std::as_const(packets))
                    s->deliver(p);
            }
            lock.lock();
            for (Entry& e : entries)
                e.emitting = false;
            changed.notify_all();
        }
    }
};

KVMediaPump* KVMediaPump::instance()
{
    // Lives as long as the process: streams of any thread may end during shutdown.
    static KVMediaPump* pump = new KVMediaPump;
    return pump;
}

KVMediaPump::KVMediaPump() : d(new Private)
{
}

void KVMediaPump::add(const std::shared_ptr<KVPacketSource>& source)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->threadStarted) {
        d->threadStarted = true;
        std::thread([p = d]() { p->run(); }).detach();
    }
    d->entries.append(Private::Entry{source, false});
    // A pump in the middle of a round looks at the list again when the round ends: waking it
    // for each of the hundreds of streams a restored session opens would cost a system call
    // on the adding thread, and a pass over the list on the pump's, every time.
    if (d->waiting)
        d->changed.notify_all();
}

// Waits out a round that includes the source, searching again after each wake because the list may
// have changed. Must not be called from a deliver callback for a source in the current round: that
// round could then never end.
void KVMediaPump::remove(const std::shared_ptr<KVPacketSource>& source)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    for (;;) {
        int at = -1;
        for (int k = 0; k < d->entries.size(); ++k) {
            if (d->entries[k].source == source)
                at = k;
        }
        if (at < 0)
            return;
        if (!d->entries[at].emitting) {
            d->entries.removeAt(at);
            d->changed.notify_all();
            return;
        }
        // A pump running behind picks every source again at once: without this mark the
        // remover could wait through round after round.
        d->entries[at].removing = true;
        d->changed.wait(lock);
    }
}

// Does not wait for the pump: packets already taken in the current round are still delivered.
void KVMediaPump::setFrozen(const std::shared_ptr<KVPacketSource>& source, bool frozen)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    source->frozen = frozen;
    d->changed.notify_all();
}
