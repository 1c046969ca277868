/*
 * Plays recorded units in step with a clock, on one thread per play that loops in run(). Callers
 * leave their requests (a position, a step count, the stop flag) in fields under m_mutex and then
 * wake the clock, which ends the thread's wait; once that thread runs, it alone reads the source.
 * Due units go through show(), which decodes, hands a scaled image to the painter and writes the
 * running clip. A second mutex covers the decoder, so that currentPicture() can be called from
 * another thread.
 */
#include "KVPlayback.h"
#include "KVLiveStream.h"
#include "KVRecordReader.h"
#include "KVVideoDecoder.h"

#include <QThread>

namespace {
// A unit this far ahead of a running clock lies beyond a gap: the clock jumps to it.
const qint64 gapUs = 1000000;
// A unit this far behind the clock is decoded but not shown, to catch up.
const qint64 lateUs = 300000;
// Longest single wait of the play thread; any change of the clock ends it sooner.
const qint64 maxWaitMs = 200;
} // namespace

KVPlayback::KVPlayback(std::unique_ptr<KVPlaySource> source, const Settings& settings)
    : m_source(std::move(source)), m_settings(settings), m_clock(settings.clock)
{
    if (!m_clock)
        m_clock = std::make_shared<KVPlayClock>();
    // Copied while no play thread exists, so the getters and startClip() need not touch the source
    // later.
    m_firstUs = m_source->firstUs();
    m_clipFormat = m_source->format();
    m_lastUs = m_source->lastUs();
    if (settings.widget) {
        m_painter = new KVFramePainter(settings.widget);
        // Looks frameDrawn up at each call, so it may be assigned after construction. It captures
        // this, which is why stop() clears it before letting the painter go.
        m_painter->frameDrawn = [this]() {
            if (frameDrawn)
                frameDrawn();
        };
    }
}

KVPlayback::~KVPlayback()
{
    stop();
}

void KVPlayback::start(qint64 us)
{
    // m_stopping is not reset anywhere, so a stopped play cannot be started again.
    if (m_thread.joinable() || m_stopping)
        return;
    // The first position is settled here, so the caller knows it at once.
    m_startUs = m_source->seek(us);
    // Nothing lies at or after `us`: run() then takes no units and idles until a seek finds some.
    if (m_startUs < 0) {
        m_startUs = m_firstUs;
        m_atEnd = true;
    }
    if (!m_settings.grouped)
        m_clock->setPositionUs(m_startUs);
    m_thread = std::thread([this]() { run(); });
}

// Must not be called on the play thread, for instance from ended(): a thread cannot join itself. A
// second call finds nothing left to join or close.
void KVPlayback::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
    }
    m_clock->wake();
    if (m_thread.joinable())
        m_thread.join();
    {
        QMutexLocker lock(&m_mutex);
        if (m_clip)
            m_clip->close();
        m_clip.reset();
    }
    if (m_painter) {
        m_painter->frameDrawn = nullptr;
        // A QObject has to be deleted on the thread it lives on; from elsewhere the deletion is
        // posted there.
        if (m_painter->thread() == QThread::currentThread())
            delete m_painter.data();
        else
            m_painter->deleteLater();
    }
}

void KVPlayback::seek(qint64 us)
{
    {
        QMutexLocker lock(&m_mutex);
        // -1 stands for "no request", so negative times are raised to 0. Steps asked before the
        // seek are dropped, and clearing the idle reading keeps idleAt() false until the thread
        // has dealt with the seek.
        m_seekUs = qMax<qint64>(0, us);
        m_steps = 0;
        m_idleAtMs = -1;
    }
    if (!m_settings.grouped)
        m_clock->setPositionUs(us);
    m_clock->wake();
}

void KVPlayback::step()
{
    {
        QMutexLocker lock(&m_mutex);
        ++m_steps;
    }
    m_clock->wake();
}

KVPlayback::Stats KVPlayback::stats() const
{
    Stats s;
    s.shown = m_shown;
    s.decoded = m_decoded;
    s.skipped = m_skipped;
    return s;
}

QImage KVPlayback::currentPicture()
{
    QMutexLocker lock(&m_decoderMutex);
    return m_decoder && m_decoder->hasPicture() ? m_decoder->picture() : QImage();
}

// Only the play thread replaces m_decoder, so it may test it without the mutex; the replacement
// itself is locked against currentPicture(). A new decoder knows no earlier pictures and has to
// start at a key frame, which run() sees to with needKey.
void KVPlayback::ensureDecoder()
{
    if (m_decoder && m_formatGeneration == m_source->formatGeneration())
        return;
    m_formatGeneration = m_source->formatGeneration();
    m_format = m_source->format();
    QMutexLocker lock(&m_decoderMutex);
    m_decoder = std::make_unique<KVVideoDecoder>(m_format.extradata, m_format.codecId);
}

// Called with neither flag for units before a wanted moment, with both for a normal frame, and
// with `record` alone for a late one: the clip then still gets the unit, and m_lateUs remembers it
// for showLatest().
void KVPlayback::show(const KVMediaPacket& packet, bool present, bool record)
{
    ensureDecoder();
    QImage image;
    KVFrameGeometry g;
    {
        QMutexLocker lock(&m_decoderMutex);
        const bool got = m_decoder->decode(packet.data);
        if (got)
            ++m_decoded;
        if (got && present && m_painter) {
            g = m_painter->layoutFor(m_decoder->pictureSize());
            if (!g.target.isEmpty())
                image = m_decoder->scaled(g.crop, g.target.size());
        }
    }
    if (record) {
        QMutexLocker lock(&m_mutex);
        if (m_clip) {
            // The first unit the writer counts also becomes the clip's picture. It is decoded
            // apart from the play's decoder, whose state stays as it was, and clearing the path
            // makes this happen once per clip.
            const bool wasEmpty = m_clip->frames() == 0;
            m_clip->write(packet);
            if (wasEmpty && m_clip->frames() > 0 && !m_clipPicture.isEmpty()) {
                KVLiveStream::savePicture(KVVideoDecoder::decodeRun(m_format.extradata,
                                                                    {packet.data}),
                                          m_clipPicture);
                m_clipPicture.clear();
            }
        }
    }
    // A late frame is decoded but not shown; the last one still shows at the end.
    m_lateUs = present || !record ? -1 : packet.deviceUs;
    if (!present)
        return;
    if (!image.isNull())
        m_painter->present(image, g.target, packet.deviceUs);
    // Advances without an image too, so a play without a widget can still be followed.
    m_playedUs = packet.deviceUs;
    ++m_shown;
}

// Presents the picture the decoder already holds, for a play whose last unit came late. Setting
// m_lateUs back to -1 keeps later passes at the end from showing it again.
void KVPlayback::showLatest()
{
    QImage image;
    KVFrameGeometry g;
    {
        QMutexLocker lock(&m_decoderMutex);
        if (!m_decoder || !m_decoder->hasPicture())
            return;
        if (m_painter) {
            g = m_painter->layoutFor(m_decoder->pictureSize());
            if (!g.target.isEmpty())
                image = m_decoder->scaled(g.crop, g.target.size());
        }
    }
    if (!image.isNull())
        m_painter->present(image, g.target, m_lateUs);
    m_playedUs = m_lateUs.load();
    m_lateUs = -1;
    ++m_shown;
}

// Each pass settles one thing and starts over, so requests are looked at again before every unit.
// `have` keeps a unit that is not due yet across waits; `needKey` drops units until decoding can
// begin.
void KVPlayback::run()
{
    KVMediaPacket packet;
    bool have = false;
    bool needKey = true;
    // Units before this moment are decoded, not shown; at it, the frame shows at once
    // (after a seek) or when the clock reaches it (the next file or recording).
    qint64 hideUntilUs = m_atEnd ? -1 : m_startUs;
    bool showAtOnce = true;
    for (;;) {
        // Read before the clock: whatever is due by this reading is handled before the next
        // wait (markIdle).
        const qint64 sourceMs = KVPlayClock::sourceMs();
        // Taken before the requests are read: a request made after this ends any wait.
        const quint64 generation = m_clock->generation();
        qint64 seekUs = -1;
        int steps = 0;
        {
            QMutexLocker lock(&m_mutex);
            if (m_stopping)
                break;
            seekUs = m_seekUs;
            m_seekUs = -1;
            steps = m_steps;
        }
        if (seekUs >= 0) {
            const qint64 at = m_source->seek(seekUs);
            // The held unit and the decoder's reference pictures belong to the old position.
            have = false;
            needKey = true;
            {
                QMutexLocker lock(&m_decoderMutex);
                m_decoder.reset();
            }
            m_atEnd = at < 0;
            hideUntilUs = at;
            showAtOnce = true;
            continue;
        }
        if (!have) {
            if (m_atEnd || !m_source->next(&packet)) {
                if (m_lateUs >= 0)
                    showLatest();
                // The exchange lets ended() run only on the pass that reaches the end; m_atEnd
                // then stays set until a seek. The thread lives on, since a seek can resume the
                // play.
                if (!m_atEnd.exchange(true) && ended)
                    ended();
                markIdle(sourceMs);
                m_clock->wait(maxWaitMs, generation);
                continue;
            }
            have = true;
            const qint64 part = m_source->takeStartOfPart();
            if (part >= 0) {
                hideUntilUs = part;
                showAtOnce = false;
                needKey = true;
            }
        }
        if (needKey) {
            if (!packet.key) {
                ++m_skipped;
                have = false;
                continue;
            }
            needKey = false;
        }
        if (hideUntilUs >= 0) {
            // Example: a seek to 10.00 s with the key frame at 8.00 s and 25 frames a second
            // decodes 50 units unseen (8.00 to 9.96), then shows the one at 10.00.
            if (packet.deviceUs < hideUntilUs) {
                show(packet, false, false);
                have = false;
                continue;
            }
            hideUntilUs = -1;
            // Does not ask the clock, so a seek also changes the picture while paused.
            if (showAtOnce) {
                show(packet, true, true);
                have = false;
                continue;
            }
        }
        if (steps > 0) {
            {
                QMutexLocker lock(&m_mutex);
                // Counted down from the current value, not from `steps`: a seek() may have zeroed
                // it meanwhile, and qMax keeps it from falling below 0.
                m_steps = qMax(0, m_steps - 1);
            }
            show(packet, true, true);
            have = false;
            if (!m_settings.grouped)
                m_clock->setPositionUs(packet.deviceUs);
            continue;
        }
        int num = 1, den = 1;
        m_clock->rate(&num, &den);
        const bool moving = m_clock->moving();
        const qint64 now = m_clock->nowUs();
        if (packet.deviceUs > now) {
            if (moving && !m_settings.grouped && packet.deviceUs - now > gapUs) {
                m_clock->setPositionUs(packet.deviceUs);
                continue;
            }
            // Device time ahead turned into real time: 100 ms ahead takes 51 ms at x2 and 401 ms
            // at 1/4, the latter waited in slices of maxWaitMs. The added 1 makes up for the
            // division rounding down, so the unit is due when the wait ends.
            const qint64 waitMs =
                moving ? (packet.deviceUs - now) * den / (qint64(num) * 1000) + 1 : maxWaitMs;
            markIdle(sourceMs);
            m_clock->wait(qMin(waitMs, maxWaitMs), generation);
            continue;
        }
        // Fast: only key frames are decoded, and the next normal speed starts at one.
        if (num > 4 * den && !packet.key) {
            // Holds from x8 up (8 > 4), not at x4 (4 > 4 is false). needKey stays set when the
            // speed drops, because the units passed over are missing as references.
            ++m_skipped;
            needKey = true;
            have = false;
            continue;
        }
        // Key frames are shown however late, so a play that cannot keep up still renews its
        // picture.
        const bool late = now - packet.deviceUs > lateUs && !packet.key;
        show(packet, !late, true);
        have = false;
    }
}

// Takes the reading made at the start of the pass, not a fresh one, so it does not vouch for
// frames that fell due since.
void KVPlayback::markIdle(qint64 sourceMs)
{
    QMutexLocker lock(&m_mutex);
    // A seek asked meanwhile is not handled yet.
    if (m_seekUs < 0)
        m_idleAtMs = sourceMs;
}

bool KVPlayback::idleAt(qint64 sourceMs) const
{
    QMutexLocker lock(&m_mutex);
    return m_idleAtMs >= sourceMs;
}

// The file is opened before the lock is taken, so the play thread is not held up, and a failed
// open leaves a running clip untouched.
bool KVPlayback::startClip(const QString& path, const QString& picturePath)
{
    if (m_clipFormat.codecId != 0)
        return false;                      // our record files hold H.264 only
    KVRecordWriter::Video video;
    video.extradata = m_clipFormat.extradata;
    video.width = m_clipFormat.size.width();
    video.height = m_clipFormat.size.height();
    video.fps = m_clipFormat.fps;
    auto writer = std::make_unique<KVRecordWriter>();
    if (!writer->open(path, video))
        return false;
    QMutexLocker lock(&m_mutex);
    if (m_clip)
        m_clip->close();
    m_clip = std::move(writer);
    m_clipPicture = picturePath;
    return true;
}

// Either pointer may be null. The times are read before the writer is dropped.
void KVPlayback::stopClip(qint64* firstUs, qint64* lastUs)
{
    qint64 first = 0, last = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_clip) {
            m_clip->close();
            if (m_clip->frames() > 0) {
                first = m_clip->firstUs();
                last = m_clip->lastUs();
            }
            m_clip.reset();
        }
        m_clipPicture.clear();
    }
    if (firstUs)
        *firstUs = first;
    if (lastUs)
        *lastUs = last;
}

bool KVPlayback::clipping() const
{
    QMutexLocker lock(&m_mutex);
    return m_clip != nullptr;
}

// Works with its own reader and decoder. Units before the first key frame are not decoded but
// count towards the 64.
QImage KVPlayback::firstPicture(const QString& path)
{
    KVRecordReader reader;
    if (!reader.open(path))
        return QImage();
    KVVideoDecoder decoder(reader.extradata(), reader.codecId());
    KVMediaPacket p;
    bool started = false;
    // A decoder may hold a few units back before its first picture.
    for (int n = 0; n < 64 && reader.next(&p); ++n) {
        started = started || p.key;
        if (started && decoder.decode(p.data))
            return decoder.picture();
    }
    return QImage();
}
