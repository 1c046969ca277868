#include "KVLiveStream.h"
#include "KVFileDoor.h"
#include "KVDecodePool.h"
#include "KVFramePainter.h"
#include "KVSoundOutput.h"

#include <QFileInfo>
#include <QBuffer>
#include <QFile>
#include <QThread>

#include <cerrno>

KVLiveStream::KVLiveStream(const Settings& settings)
    : m_settings(settings), m_windowed(settings.widget != nullptr)
{
    if (settings.widget) {
        // The decoder is made by the first decode, on the pool: opening one costs milliseconds,
        // and a grid opening 64 streams must not spend them on the GUI thread.
        m_painter = new KVFramePainter(settings.widget);
        m_painter->frameDrawn = [this]() {
            if (frameDrawn)
                frameDrawn();
        };
    }
}

KVLiveStream::~KVLiveStream()
{
    stop();
}

void KVLiveStream::start()
{
    if (m_running || m_decodeQueue->stopping)
        return;
    m_running = true;
    m_started.start();
    m_source = std::make_shared<KVPacketSource>(
        m_settings.source, [this](const KVMediaPacket& p) { onPacket(p); });
    KVMediaPump::instance()->add(m_source);
}

void KVLiveStream::stop()
{
    if (m_source)
        KVMediaPump::instance()->remove(m_source);
    {
        // With many streams the pool runs behind: waiting for a queued job to come up would
        // make every stop wait for a round of every other stream's decoding.
        DecodeQueue& q = *m_decodeQueue;
        QMutexLocker lock(&q.mutex);
        q.stopping = true;
        q.units.clear();
        while (q.running)
            q.idle.wait(&q.mutex);
    }
    {
        QMutexLocker lock(&m_mutex);
        // Nobody is left to tell of a refused end: the stream goes.
        if (m_writer)
            closeWriter(m_writer.get(), nullptr, nullptr, nullptr);
        m_writer.reset();
    }
    setSound(false);
    if (m_painter) {
        m_painter->frameDrawn = nullptr;
        // A stop from another thread leaves the painter to a later deletion; its callback
        // must not run again once the stop has returned.
        m_painter->setDrawFun(nullptr, nullptr);
        if (m_painter->thread() == QThread::currentThread())
            delete m_painter.data();
        else
            m_painter->deleteLater();
    }
    m_running = false;
}

qint64 KVLiveStream::playedUs() const
{
    QMutexLocker lock(&m_mutex);
    return m_playedUs;
}

KVLiveStream::Stats KVLiveStream::stats() const
{
    QMutexLocker lock(&m_mutex);
    Stats s = m_stats;
    s.decoded = m_decoded;
    if (m_painter) {
        s.painted = m_painter->painted();
        s.dropped = m_painter->dropped();
    }
    return s;
}

void KVLiveStream::onPacket(const KVMediaPacket& packet)
{
    if (packet.kind == KVMediaPacket::Audio) {
        if (m_soundOn) {
            QMutexLocker lock(&m_soundMutex);
            if (m_sound)
                m_sound->feed(packet.data);
        }
        return;
    }
    std::function<void()> after;
    {
        QMutexLocker lock(&m_mutex);
        ++m_stats.received;
        if (m_stats.firstFrameMs < 0)
            m_stats.firstFrameMs = m_started.elapsed();
        m_playedUs = packet.deviceUs;
        if (packet.key)
            m_gop.clear();
        m_gop.append(packet);

        if (m_writer && packet.key && m_cutPending)
            finishCut(&after);
        if (m_writer) {
            const bool wasEmpty = m_writer->frames() == 0;
            m_writer->write(packet);
            if (wasEmpty && m_writer->frames() > 0 && !m_thumbnailPath.isEmpty()) {
                savePicture(KVVideoDecoder::decodeRun(m_settings.source.loop->extradata,
                                                      {packet.data}),
                            m_thumbnailPath);
                m_thumbnailPath.clear();
            }
            const qint64 lengthMs = (m_writer->lastUs() - m_writer->firstUs()) / 1000;
            if (m_writer->failed())
                endRefusedFile(&after);
            else if (!m_cutPending && ((m_cutBytes > 0 && m_writer->bytes() >= m_cutBytes)
                                       || (m_cutMs > 0 && lengthMs >= m_cutMs)))
                m_cutPending = true;
        }
    }
    if (after)
        after();

    if (!m_windowed)
        return;
    {
        QMutexLocker lock(&m_decodeQueue->mutex);
        if (m_decodeQueue->stopping)
            return;
        m_decodeQueue->units.append(packet.data);
    }
    schedule();
}

// Under m_mutex: the file ends, with the times of the frames it holds (0/0 when none). A
// refusal of its end (the last group, the trailer, the sync) is a refused write like one
// before it: the recorder is told the same way, once the lock is let go.
bool KVLiveStream::closeWriter(KVRecordWriter* writer, std::function<void()>* after,
                               qint64* firstUs, qint64* lastUs)
{
    const bool whole = writer->close();
    const qint64 last = writer->frames() ? writer->lastUs() : 0;
    if (firstUs)
        *firstUs = last ? writer->firstUs() : 0;
    if (lastUs)
        *lastUs = last;
    if (last)
        m_lastRecordedUs = last;
    if (!whole && recordRefused && after) {
        const int error = writer->error() != 0 ? writer->error() : EIO;
        const std::function<void(int)> tell = recordRefused;
        *after = [tell, error]() { tell(error); };
    }
    return whole;
}

// Under m_mutex, at a key frame: the current file ends before it. A file whose end was refused
// is told as refused, which asks for the next file as well.
void KVLiveStream::finishCut(std::function<void()>* after)
{
    const bool whole = closeWriter(m_writer.get(), after, &m_cutFirstUs, &m_cutLastUs);
    m_cutDone = true;
    m_writer.reset();
    m_cutPending = false;
    if (whole && newRecordFile)
        *after = newRecordFile;
}

// Under m_mutex: the drive refused the file's bytes. The file ends where its last written
// bytes end (it plays up to there), as a cut does, and the recorder is told why.
void KVLiveStream::endRefusedFile(std::function<void()>* after)
{
    // The times of what the file holds: none when not even its first second got out.
    closeWriter(m_writer.get(), nullptr, &m_cutFirstUs, &m_cutLastUs);
    const int error = m_writer->error() != 0 ? m_writer->error() : EIO;
    m_cutDone = true;
    m_writer.reset();
    m_cutPending = false;
    m_thumbnailPath.clear();
    if (recordRefused) {
        const std::function<void(int)> tell = recordRefused;
        *after = [tell, error]() { tell(error); };
    }
}

// Under m_mutex: the buffered group goes to `writer`, without the units a file of this stream
// already holds, so that no second is in two files. A group that began in that file is left
// out whole, and the new file begins at the next key frame.
void KVLiveStream::writeBuffered(KVRecordWriter* writer, QString* thumbnail)
{
    for (const KVMediaPacket& p : std::as_const(m_gop)) {
        if (m_lastRecordedUs > 0 && p.deviceUs <= m_lastRecordedUs)
            continue;
        const bool wasEmpty = writer->frames() == 0;
        writer->write(p);
        if (wasEmpty && writer->frames() > 0 && thumbnail && !thumbnail->isEmpty()) {
            savePicture(KVVideoDecoder::decodeRun(m_settings.source.loop->extradata, {p.data}),
                        *thumbnail);
            thumbnail->clear();
        }
    }
}

void KVLiveStream::schedule()
{
    {
        QMutexLocker lock(&m_decodeQueue->mutex);
        if (m_decodeQueue->scheduled || m_decodeQueue->stopping)
            return;
        m_decodeQueue->scheduled = true;
    }
    queueDecodeJob(this, m_decodeQueue);
}

// The job holds the stream only as an address: it is not touched once the queue says stopping.
void KVLiveStream::queueDecodeJob(KVLiveStream* stream, const std::shared_ptr<DecodeQueue>& queue)
{
    KVDecodePool::instance()->start([stream, queue]() { runDecodeJob(stream, queue); });
}

// The stream may be gone when a job queued before its stop comes up: the queue says so, and
// the stream is touched only while `running` holds its stop back.
void KVLiveStream::runDecodeJob(KVLiveStream* stream, const std::shared_ptr<DecodeQueue>& queue)
{
    {
        QMutexLocker lock(&queue->mutex);
        if (queue->stopping || queue->units.isEmpty()) {
            queue->scheduled = false;
            return;
        }
        queue->running = true;
    }
    stream->decodeQueued();
}

void KVLiveStream::decodeQueued()
{
    // Held here: once `running` is cleared below, a stop may delete the stream.
    const std::shared_ptr<DecodeQueue> queue = m_decodeQueue;
    DecodeQueue& q = *queue;
    QVector<QByteArray> units;
    {
        QMutexLocker lock(&q.mutex);
        if (q.stopping || q.units.isEmpty()) {
            q.running = false;
            q.scheduled = false;
            q.idle.wakeAll();
            return;
        }
        units.swap(q.units);
    }
    QImage image;
    QRect target;
    int pictures = 0;
    {
        QMutexLocker lock(&m_decoderMutex);
        if (!m_decoder)
            m_decoder = std::make_unique<KVVideoDecoder>(m_settings.source.loop->extradata);
        for (const QByteArray& u : std::as_const(units)) {
            if (q.stopping)
                break;
            if (m_decoder->decode(u)) {
                ++pictures;
                ++m_decoded;
            }
        }
        // Behind the stream: only the newest picture is scaled, the others are dropped.
        if (pictures > 0 && !q.stopping) {
            const KVFrameGeometry g = m_painter->layoutFor(m_decoder->pictureSize());
            if (!g.target.isEmpty())
                image = m_decoder->scaled(g.crop, g.target.size());
            target = g.target;
        }
    }
    if (pictures > 1)
        m_painter->countDropped(pictures - 1);
    if (!image.isNull()) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_stats.firstPaintMs < 0)
                m_stats.firstPaintMs = m_started.elapsed();
        }
        m_painter->present(image, target);
    }
    // One batch a job: units that came in meanwhile go to the back of the pool's queue, so a
    // stream that never runs dry cannot keep a thread from the streams waiting behind it.
    bool again = false;
    {
        QMutexLocker lock(&q.mutex);
        again = !q.stopping && !q.units.isEmpty();
        q.running = false;
        q.scheduled = again;
        q.idle.wakeAll();
    }
    if (again)
        queueDecodeJob(this, queue);
}

QImage KVLiveStream::currentPicture()
{
    {
        QMutexLocker lock(&m_decoderMutex);
        if (m_decoder && m_decoder->hasPicture())
            return m_decoder->picture();
    }
    QList<QByteArray> units;
    {
        QMutexLocker lock(&m_mutex);
        for (const KVMediaPacket& p : std::as_const(m_gop))
            units.append(p.data);
    }
    if (units.isEmpty())
        return QImage();
    return KVVideoDecoder::decodeRun(m_settings.source.loop->extradata, units);
}

// A record file at `path` for this stream's video, null when it cannot be created.
std::unique_ptr<KVRecordWriter> KVLiveStream::openWriter(const QString& path) const
{
    const KVRecordWriter::Video video = {m_settings.source.loop->extradata,
                                         m_settings.source.loop->width,
                                         m_settings.source.loop->height,
                                         m_settings.source.loop->fps};
    auto writer = std::make_unique<KVRecordWriter>();
    if (!writer->open(path, video))
        return nullptr;
    return writer;
}

bool KVLiveStream::startRecord(const QString& path, const QString& picturePath)
{
    auto writer = openWriter(path);
    if (!writer)
        return false;
    QString thumbnail = picturePath;
    std::function<void()> after;
    {
        QMutexLocker lock(&m_mutex);
        if (m_writer)
            closeWriter(m_writer.get(), &after, nullptr, nullptr);
        // The file starts with the newest key frame already received: no wait for the next
        // one, and a file that follows a cut continues where the previous one ended.
        writeBuffered(writer.get(), &thumbnail);
        m_writer = std::move(writer);
        m_thumbnailPath = thumbnail;
        m_cutPending = false;
        m_cutDone = false;
    }
    if (after)
        after();
    return true;
}

void KVLiveStream::stopRecord(qint64* firstUs, qint64* lastUs)
{
    qint64 first = 0;
    qint64 last = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_stopRefusal = 0;
        if (m_writer) {
            // The stream may stop right after: an event would not reach anyone, so the refusal
            // is kept for the caller of the stop.
            if (!closeWriter(m_writer.get(), nullptr, &first, &last))
                m_stopRefusal = m_writer->error() != 0 ? m_writer->error() : EIO;
            m_writer.reset();
        } else if (m_cutDone) {
            first = m_cutFirstUs;
            last = m_cutLastUs;
        }
        m_cutDone = false;
        m_cutPending = false;
        m_thumbnailPath.clear();
    }
    if (firstUs)
        *firstUs = first;
    if (lastUs)
        *lastUs = last;
}

int KVLiveStream::stopRefusal() const
{
    QMutexLocker lock(&m_mutex);
    return m_stopRefusal;
}

bool KVLiveStream::isRecording() const
{
    QMutexLocker lock(&m_mutex);
    return m_writer != nullptr;
}

bool KVLiveStream::switchRecord(const QString& path)
{
    if (path.isEmpty())
        return false;
    std::function<void()> after;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_writer)
            return false;
        auto next = openWriter(path);
        if (!next)
            return false;
        // The file ends before the group in progress, which begins the next one: not a frame
        // is in both, none in neither. A file that holds nothing but that group keeps it, and
        // the next one begins at the next key frame.
        m_writer->dropGroupInProgress();
        closeWriter(m_writer.get(), &after, nullptr, nullptr);
        writeBuffered(next.get(), nullptr);
        m_writer = std::move(next);
        m_cutPending = false;
    }
    if (after)
        after();
    return true;
}

void KVLiveStream::cutRecordFile()
{
    QMutexLocker lock(&m_mutex);
    if (m_writer)
        m_cutPending = true;
}

void KVLiveStream::setCutRule(qint64 bytes, qint64 ms)
{
    QMutexLocker lock(&m_mutex);
    m_cutBytes = bytes;
    m_cutMs = ms;
}

void KVLiveStream::setLost(bool lost)
{
    if (m_source)
        KVMediaPump::instance()->setFrozen(m_source, lost);
}

void KVLiveStream::setSound(bool on)
{
    KVSoundOutput* old = nullptr;
    {
        QMutexLocker lock(&m_soundMutex);
        m_soundOn = on;
        if (on && !m_sound && KVSoundOutput::available()) {
            m_sound = new KVSoundOutput;
            m_sound->setVolume(m_volume);
        } else if (!on) {
            old = m_sound;
            m_sound = nullptr;
        }
    }
    if (old) {
        if (old->thread() == QThread::currentThread())
            delete old;
        else
            old->deleteLater();
    }
}

void KVLiveStream::setVolume(int percent)
{
    m_volume = qBound(0, percent, 100);
    QMutexLocker lock(&m_soundMutex);
    if (m_sound)
        m_sound->setVolume(m_volume);
}

bool KVLiveStream::savePicture(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray format = "JPEG";
    if (suffix == QLatin1String("png"))
        format = "PNG";
    else if (suffix == QLatin1String("bmp"))
        format = "BMP";
    // Encoded whole first, then written with every write checked: a full disk or a size limit
    // must not leave a cut picture reported as taken.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format.constData()))
            return false;
    }
    // Pictures are the owner's alone, like the client's settings; written whole through the
    // door, never through a link at the name or into a folder of another user.
    int error = 0;
    if (KVFileDoor::writeWhole(path, bytes, &error, 0600))
        return true;
    qWarning() << "the picture is not written:" << path << KVFileDoor::reasonText(error);
    return false;
}
