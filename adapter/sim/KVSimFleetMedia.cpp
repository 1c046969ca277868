/*
 * Carries the media calls of the simulated devices, from a preview's start through its capture,
 * recording, sound and drawing calls to its stop, plus PTZ and talk. startPreview registers a
 * Stream, builds its KVLiveStream and returns the Stream's address as the handle; later calls find
 * it again by id, and several fall back to a playback when no stream has that id. The shared state
 * is m_streams, m_talks, m_ptz and m_controls, and a Stream marked busy must not be deleted while
 * its owner works without the lock. Events go out together with the token of their stream or talk.
 * The last part lets a controlling program read stream counters, lose streams, cut record files
 * and end talks.
 */
#include "KVSimFleet.h"
#include "KVSceneGenerator.h"
#include "KVSimBytes.h"
#include "KVFrameDrawnEvent.h"

#include "KVLiveStream.h"
#include "KVFramePainter.h"
#include "KVMediaLoop.h"
#include "KVPlayback.h"
#include "KVPtzView.h"
#include "KVTalkInput.h"
#include "KVSdkEvent.h"
#include "QKVAdapter.h"
#include "QRGBImageEvent.h"

#include <QThread>
#include <QThreadPool>

#include <cstring>

// Live streams, captures, local record files, sound, talk and PTZ of the simulated fleet.
// Stream objects are found under the fleet's lock; work that may wait (stopping a stream,
// file and picture writing, decoding) runs after the lock is released.

namespace {

using KVSimBytes::hexOf;
using KVSimBytes::pathField;

} // namespace

// ---------------------------------------------------------------------------------------
// Lookups and endings
// ---------------------------------------------------------------------------------------

KVSimFleet::Stream* KVSimFleet::streamById(quint32 id) const
{
    // Takes no lock, so the caller must hold it for as long as it uses the pointer. Stopped
    // streams stay in the list for their counters, but their ids no longer resolve here.
    for (Stream* s : m_streams) {
        if (s->id == id && s->info.running)
            return s;
    }
    return nullptr;
}

// Deletes stopped streams beyond kStoppedStreamsKept, oldest first, because startPreview appends
// new ones at the end. With a limit of 2 and five idle stopped entries, the first three go. The
// caller holds the lock.
void KVSimFleet::retireStoppedStreamsLocked()
{
    int stopped = 0;
    for (const Stream* s : std::as_const(m_streams))
        stopped += !s->info.running && !s->busy ? 1 : 0;
    // A busy entry is passed over because startPreview or stopPreview still holds its pointer
    // outside the lock. erase returns the next position, so only the skipping branch advances the
    // iterator.
    for (auto it = m_streams.begin(); stopped > kStoppedStreamsKept && it != m_streams.end();) {
        Stream* s = *it;
        if (s->info.running || s->busy) {
            ++it;
            continue;
        }
        it = m_streams.erase(it);
        delete s;
        --stopped;
    }
}

// Returns a shared pointer so that the caller can go on using the stream after unlocking, even if
// stopPreview drops the fleet's own reference. The result is also null for a stream that
// startPreview has registered but not yet finished; device is filled in that case. Call it with
// the lock held.
std::shared_ptr<KVLiveStream> KVSimFleet::liveStream(quint32 id, QString* device)
{
    Stream* s = streamById(id);
    if (device)
        *device = s ? s->info.device : QString();
    return s ? s->live : nullptr;
}

// Ends or disturbs the media of one connection, or of every connection when c is null. With a
// stopped list the streams end and are handed to the caller, who passes them to stopStreams after
// unlocking; without one they stay registered and are only marked lost. Talks end in both cases.
void KVSimFleet::endMedia(Connection* c, bool post, QList<std::shared_ptr<KVLiveStream>>* stopped,
                          QList<Outgoing>* out)
{
    for (Stream* s : std::as_const(m_streams)) {
        if (c && s->connection != c)
            continue;
        if (stopped) {
            s->token->alive = false;
            s->info.running = false;
            if (s->live)
                stopped->append(s->live);
            // The fleet lets go here; the copy in the list keeps the object alive until the caller
            // has stopped it.
            s->live.reset();
        } else if (s->live) {
            s->live->setLost(true);
        }
    }
    for (Talk* t : std::as_const(m_talks)) {
        if ((c && t->connection != c) || !t->running)
            continue;
        t->running = false;
        // With post and out set, the end of the talk is queued for the caller to send, and the
        // token stays alive, so stopDualtalk still accepts the id. Otherwise the token dies and
        // the id is finished at once.
        if (post && out) {
            Outgoing o;
            o.tokens = {t->token};
            o.target = t->target;
            o.event = new KVSdkEvent(KVSdkEvent::DualTalk, 350, t->target.user);
            out->append(o);
        } else {
            t->token->alive = false;
        }
        deleteTalkInput(t);
    }
}

// Run this without the fleet's lock, on the list that endMedia filled, since stopping a stream may
// wait.
void KVSimFleet::stopStreams(const QList<std::shared_ptr<KVLiveStream>>& streams)
{
    for (const auto& live : streams)
        live->stop();
}

void KVSimFleet::deleteTalkInput(Talk* t)
{
    if (!t->input)
        return;
    // A QObject may be deleted directly only in the thread it lives in. From another thread
    // deleteLater hands the deletion to that thread's event loop. The pointer is cleared in either
    // case, so a second call does nothing.
    if (t->input->thread() == QThread::currentThread())
        delete t->input;
    else
        t->input->deleteLater();
    t->input = nullptr;
}

// ---------------------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------------------

void* KVSimFleet::startPreview(void* h, const PreviewRequest* request,
                               const PreviewWindow* window)
{
    // The start has three phases: checks and registration under the lock, building the loop and
    // the stream without it, then the lock again to publish and start. This wait comes before the
    // first phase, so a held call does not keep the lock from others.
    waitWhileHeld(QStringLiteral("StartPreview"));
    Stream* s = nullptr;
    KVLiveStream::Settings settings;
    KVMediaLoop::Scene scene = KVMediaLoop::Camera;
    int width = 0, height = 0, fps = 25;
    std::shared_ptr<KVPtzView> ptz;
    qint64 cutBytes = 0, cutMs = 0;
    {
        QMutexLocker lock(&m_mutex);
        Connection* c = liveConnection(h);
        KVSimDevice* d = loggedInDevice(c);
        // The first reason that applies wins, and the order matters: the device is known to exist
        // before its channels are read, and the channel is in range before it is used as an index.
        // Stream 4 accepts channel 0 alone, while a device with 8 channels takes 0 to 7 for the
        // other streams. takeFault comes last, so a request refused for another reason never
        // reaches it.
        QString why;
        Fault f;
        const int code = request ? request->stream : -1;
        const int channel = request ? int(request->channel) : -1;
        if (!request)
            why = QStringLiteral("no request");
        else if (!d)
            why = QStringLiteral("device not logged in");
        else if (code != 0 && code != 1 && code != 2 && code != 4)
            why = QStringLiteral("no such stream");
        else if (code == 4 ? channel != 0 : channel < 0 || channel >= d->channels.size())
            why = QStringLiteral("no such channel");
        else if (code != 4
                 && (d->model == KVSimDevice::Nvr32 || d->model == KVSimDevice::Hybrid)
                 && d->channels[channel].state != 2)
            why = QStringLiteral("no camera on the channel");
        else if (takeFault(QStringLiteral("StartPreview"), d->name, channel, &f))
            why = QStringLiteral("scripted failure");
        QWidget* widget = window ? window->widget : nullptr;
        const QString args =
            request ? QStringLiteral("%1 channel %2 stream %3 mode %4 window %5")
                          .arg(hexOf(h)).arg(channel).arg(code).arg(request->mode)
                          .arg(hexOf(widget))
                    : QStringLiteral("%1 null").arg(hexOf(h));
        // A refusal is journaled with its reason and result 0, and nothing has been registered
        // yet, so there is nothing to undo.
        if (!why.isEmpty()) {
            journalLocked(QStringLiteral("StartPreview"), d ? d->name : QString(),
                          args + QStringLiteral(" (") + why + QLatin1Char(')'), 0);
            return nullptr;
        }
        // The entry joins the list before its live stream exists, so endMedia can already cancel
        // it by clearing running. busy keeps it from being deleted while the second phase uses the
        // pointer without the lock.
        s = new Stream;
        s->id = nextId();
        s->token = std::make_shared<KVSimToken>();
        s->target = Target(request->receiver, request->user);
        s->connection = c;
        s->drawnPending = std::make_shared<std::atomic<bool>>(false);
        s->info.id = s->id;
        s->info.device = d->name;
        s->info.channel = channel;
        s->info.stream = code;
        s->info.mode = int(request->mode);
        s->info.widget = widget;
        s->info.running = true;
        s->busy = true;
        m_streams.append(s);
        retireStoppedStreamsLocked();

        // Streams 0 and 4 take the main size and rate, 1 and 2 the sub ones. Stream 2 of channel
        // 3, for example, plays the camera scene at subWidth by subHeight.
        const bool main = code == 0 || code == 4;
        width = main ? d->mainWidth : d->subWidth;
        height = main ? d->mainHeight : d->subHeight;
        fps = main ? d->mainFps : d->subFps;
        scene = code == 4 ? KVMediaLoop::Composite : KVMediaLoop::Camera;
        settings.widget = widget;
        settings.source.deviceNowUs = d->nowUs();
        settings.source.firstFrameDelayMs = m_controls.firstFrameDelay;
        // The picture follows the device clock (channels at different seconds of the loop, so
        // a grid does not move in step), and a scripted motion alarm matches what it shows.
        settings.source.startGop = KVSceneGenerator::firstSecond(settings.source.deviceNowUs,
                                                                 channel);
        settings.source.audio = code == 0;
        // The rule is copied while the lock is held because setRecordFileRule may change
        // m_controls; it is applied once the stream has been built.
        cutBytes = m_controls.recordCutBytes;
        cutMs = m_controls.recordCutMs;
        if (code != 4 && d->ptzChannels.contains(channel)) {
            // One view exists per device and channel, made at first use. Previews of the same
            // camera share it with ptzControl, so a movement shows in all of them.
            auto& view = m_ptz[qMakePair(d->name, channel)];
            if (!view)
                view = std::make_shared<KVPtzView>();
            ptz = view;
        }
        journalLocked(QStringLiteral("StartPreview"), d->name,
                      args + QStringLiteral(" id %1").arg(s->id), s->id);
    }

    // The loop is usually ready (made at start-up); a new size is encoded once, here.
    settings.source.loop = KVMediaLoop::get(scene, width, height, fps);
    // Stays null when no loop could be had; the last phase then reports that the stream did not
    // start.
    std::shared_ptr<KVLiveStream> live;
    if (settings.source.loop) {
        live = std::make_shared<KVLiveStream>(settings);
        live->setCutRule(cutBytes, cutMs);
        if (ptz && live->painter())
            live->painter()->setPtz(ptz);
        // The callbacks below capture copies and not the Stream, which retireStoppedStreamsLocked
        // may delete while the live stream still exists. The address in object only tells the
        // receiver which preview is meant and is not dereferenced here.
        const KVSimTokenPtr token = s->token;
        const Target target = s->target;
        void* object = s;
        live->newRecordFile = [this, token, target, object]() {
            deliver({token}, target, new KVSdkEvent(KVSdkEvent::NewRecordFile, 0, object));
        };
        // A file the drive refused ends as a cut does; the code names the refusal.
        live->recordRefused = [this, token, target, object](int error) {
            deliver({token}, target, new KVSdkEvent(KVSdkEvent::NewRecordFile, error, object));
        };
        // Without a receiver, frameDrawn stays unset and no drawn event is made.
        if (target.receiver) {
            // The flag holds back drawn events to one at a time. exchange returns the old value:
            // the first frame finds false and sends an event, and later frames find true and send
            // none until the flag, which travels with the event, is false again. Five frames drawn
            // while one event waits therefore add no further events.
            const auto pending = s->drawnPending;
            live->frameDrawn = [this, token, target, pending]() {
                if (!pending->exchange(true))
                    deliver({token}, target, new KVFrameDrawnEvent(target.user, pending));
            };
        }
    }
    {
        // The lock was free while the loop was made, so the entry may be gone. contains compares
        // addresses only, and s must not be dereferenced before it has succeeded.
        QMutexLocker lock(&m_mutex);
        if (!m_streams.contains(s))
            return nullptr;             // the fleet stopped meanwhile
        s->busy = false;
        // running may have been cleared by endMedia in the meantime. The local live stream is then
        // dropped without having been started, and the client gets null.
        if (!s->info.running || !live) {
            s->info.running = false;
            journalLocked(QStringLiteral("StartPreview"), QString(),
                          QStringLiteral("id %1 did not start").arg(s->id), 0);
            return nullptr;
        }
        // Publishing and starting happen under one lock, so a stop that finds s->live finds a
        // stream that has already been started.
        s->live = live;
        live->start();
    }
    // The address serves as the handle; stopPreview looks it up in the list again.
    return s;
}

int KVSimFleet::stopPreview(void* h, void* preview)
{
    std::shared_ptr<KVLiveStream> live;
    Stream* s = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        // The handle is compared by address and never dereferenced before it is found, so a stale
        // or foreign pointer ends in KV_ERR_HANDLE. So does a second stop of the same preview,
        // since running is false by then.
        for (Stream* x : std::as_const(m_streams)) {
            if (x == preview && x->info.running)
                s = x;
        }
        journalLocked(QStringLiteral("StopPreview"), s ? s->info.device : QString(),
                      QStringLiteral("%1 %2 id %3").arg(hexOf(h), hexOf(preview))
                          .arg(s ? s->id : 0),
                      s ? 0 : KV_ERR_HANDLE);
        if (!s)
            return KV_ERR_HANDLE;
        s->token->alive = false;
        s->info.running = false;
        live = s->live;
        s->live.reset();
        // live->stop() below runs without the lock. busy keeps the entry from being deleted until
        // the final counters are stored in it.
        s->busy = live != nullptr;
    }
    if (live) {
        live->stop();
        // Read after the stop, so the numbers are the final ones. They are copied into info
        // because streams() has no live object to ask from here on.
        const KVLiveStream::Stats st = live->stats();
        QMutexLocker lock(&m_mutex);
        s->busy = false;
        s->info.received = st.received;
        s->info.decoded = st.decoded;
        s->info.painted = st.painted;
        s->info.dropped = st.dropped;
        s->info.firstFrameMs = st.firstFrameMs;
        s->info.firstPaintMs = st.firstPaintMs;
        s->info.recording = false;
    }
    return 0;
}

qint64 KVSimFleet::curPlayedTime(void* handle, quint32 id, int source, void* window)
{
    QMutexLocker lock(&m_mutex);
    // An id is tried as a stream, then as a play, then as a group, and an unknown one gives 0. The
    // times are in microseconds.
    Stream* s = streamById(id);
    if (s) {
        const qint64 t = s->live ? s->live->playedUs() : 0;
        // Kept because startLocalRecord journals the time the client last read.
        s->info.playedUs = t;
        return t;
    }
    if (Play* p = playById(id)) {
        // For kind 1 the start of the file is subtracted: a playback at 5000000 in a file whose
        // firstUs is 3000000 gives 2000000. A position before firstUs is raised to 0, never
        // returned as negative.
        const qint64 t = p->playback ? p->playback->playedUs() : 0;
        // Files opened as kind 1 count from their own start (0 before the first frame).
        if (p->fileKind == 1)
            return t > 0 ? qMax<qint64>(0, t - p->info.firstUs) : 0;
        return t;
    }
    // A group's time: the newest frame any member showed.
    if (Group* g = groupOf(nullptr, id)) {
        // Members without a playback count as 0, so they cannot pull the group's time back.
        qint64 t = 0;
        for (Play* m : membersOf(g))
            t = qMax(t, m->playback ? m->playback->playedUs() : 0);
        return t;
    }
    return 0;
}

// Form 0 with id 0 decodes a channel picture straight from the media loop; any other combination
// takes the current picture of the stream or playback with that id. The picture is then written
// unless a scripted failure or an empty path prevents it.
int KVSimFleet::capture(void* handle, const CaptureRequest* request, int form, quint32 id)
{
    if (!request) {
        journalCall("Capture", QStringLiteral("null request"), KV_ERR_PARAM);
        return KV_ERR_PARAM;
    }
    const QString path = pathField(request->path, sizeof request->path);
    QImage picture;
    QString device;
    if (form == 0 && id == 0) {
        // The alarm form: a picture of the channel without a stream, decoded on demand.
        std::shared_ptr<const KVMediaLoop> loop;
        qint64 nowUs = 0;
        int width = 0, height = 0, fps = 25;
        {
            QMutexLocker lock(&m_mutex);
            KVSimDevice* d = loggedInDevice(liveConnection(handle));
            // If no device or channel matches, width stays 0, no loop is fetched and the picture
            // remains null.
            if (d && int(request->channel) < d->channels.size()) {
                device = d->name;
                width = d->mainWidth;
                height = d->mainHeight;
                fps = d->mainFps;
                nowUs = d->nowUs();
            }
        }
        if (width > 0)
            loop = KVMediaLoop::get(KVMediaLoop::Camera, width, height, fps);
        if (loop) {
            // Turns the device clock into a packet index. At 25 frames per second a frame lasts
            // 40000 us, so 10480000 us is frame 262, and in a loop of 100 packets that is packet
            // 62.
            const qint64 at = (nowUs / (1000000 / loop->fps)) % loop->packets.size();
            QList<QByteArray> units;
            // Decoding has to begin at the start of the group of pictures, as later frames build
            // on earlier ones. With packet 62 and groups of 25 the run is 50 to 62, and the last
            // one decoded is the picture wanted.
            for (qint64 k = at - at % loop->gop(); k <= at; ++k)
                units.append(loop->packets[int(k)].data);
            picture = KVVideoDecoder::decodeRun(loop->extradata, units);
        }
    } else {
        std::shared_ptr<KVLiveStream> live;
        std::shared_ptr<KVPlayback> playback;
        {
            QMutexLocker lock(&m_mutex);
            // Only the lookup needs the lock. The shared pointers keep the source alive while its
            // picture is fetched below.
            live = liveStream(id, &device);
            if (!live)
                playback = playbackFor(id, &device);
        }
        if (live)
            picture = live->currentPicture();
        else if (playback)
            picture = playback->currentPicture();
    }
    QMutexLocker lock(&m_mutex);
    // A fault whose result is 0 does not count as a failure, so the capture goes on as usual.
    Fault fault;
    // A scripted failure writes no picture.
    const bool faulty = takeFault(QStringLiteral("Capture"), device, int(request->channel),
                                  &fault)
                        && fault.result != 0;
    // The picture is written without the lock, which is then taken again for the journal. The
    // short circuit means savePicture is not called at all for a scripted failure or an empty
    // path.
    lock.unlock();
    const bool ok = !faulty && !path.isEmpty() && KVLiveStream::savePicture(picture, path);
    const int result = faulty ? fault.result : ok ? 0 : KV_FAILED;
    lock.relock();
    journalLocked(QStringLiteral("Capture"), device,
                  QStringLiteral("form %1 id %2 channel %3 path %4")
                      .arg(form).arg(id).arg(request->channel).arg(path),
                  result);
    return result;
}

int KVSimFleet::startLocalRecord(void* handle, quint32 id, const LocalRecordRequest* request)
{
    std::shared_ptr<KVLiveStream> live;
    std::shared_ptr<KVPlayback> playback;
    QString device;
    Fault fault;
    bool faulty = false;
    // The played time the client last read of the stream: what it names the file after.
    qint64 lastRead = 0;
    {
        QMutexLocker lock(&m_mutex);
        live = liveStream(id, &device);
        // The scripted failure is looked up for running streams only; a playback's clip never
        // takes one here.
        if (Stream* s = streamById(id)) {
            faulty = takeFault(QStringLiteral("StartlocalrecordEx"), device, s->info.channel,
                               &fault);
            lastRead = s->info.playedUs;
        }
        if (!live)
            playback = playbackFor(id, &device);
    }
    const QString path = request ? pathField(request->recordPath, sizeof request->recordPath)
                                 : QString();
    const QString picture =
        request ? pathField(request->picturePath, sizeof request->picturePath) : QString();
    // The checks run from cheap to final: the id, the scripted failure, the path, and only then
    // the start itself. An earlier refusal therefore leaves no file opened. A null request has an
    // empty path and ends in KV_FAILED.
    int result = KV_OK;
    if (!live && !playback)
        result = KV_ERR_HANDLE;
    else if (faulty)
        result = fault.result;
    else if (path.isEmpty())
        result = KV_FAILED;
    else if (live ? !live->startRecord(path, picture) : !playback->startClip(path, picture))
        result = KV_FAILED;
    QMutexLocker lock(&m_mutex);
    // Looked up again because the lock was free during the start and the stream may have been
    // stopped since.
    if (Stream* s = streamById(id))
        s->info.recording = result == KV_OK;
    journalLocked(QStringLiteral("StartlocalrecordEx"), device,
                  QStringLiteral("id %1 type %2 source %3 path %4 picture %5 played %6")
                      .arg(id).arg(request ? request->fileType : 0)
                      .arg(request ? request->source : 0).arg(path, picture).arg(lastRead),
                  result);
    return result;
}

int KVSimFleet::stopLocalRecord(void* handle, quint32 id, qint64* first, qint64* last,
                                int source)
{
    std::shared_ptr<KVLiveStream> live;
    std::shared_ptr<KVPlayback> playback;
    QString device;
    {
        QMutexLocker lock(&m_mutex);
        live = liveStream(id, &device);
        if (!live)
            playback = playbackFor(id, &device);
        // A scripted failure leaves the file recording, as a device that refused the stop.
        Fault fault;
        // No channel is passed, hence -1. A fault with result 0 falls through and the record is
        // stopped normally.
        if ((live || playback) && takeFault(QStringLiteral("Stoplocalrecord"), device, -1, &fault)
            && fault.result != 0) {
            journalLocked(QStringLiteral("Stoplocalrecord"), device,
                          QStringLiteral("id %1 source %2 (scripted failure)").arg(id)
                              .arg(source),
                          fault.result);
            return fault.result;
        }
    }
    // Both times stay 0 when the id matches neither a stream nor a playback, and the call still
    // returns 0. Either output pointer may be null.
    qint64 a = 0, b = 0;
    if (live)
        live->stopRecord(&a, &b);
    else if (playback)
        playback->stopClip(&a, &b);
    if (first)
        *first = a;
    if (last)
        *last = b;
    QMutexLocker lock(&m_mutex);
    if (Stream* s = streamById(id))
        s->info.recording = false;
    journalLocked(QStringLiteral("Stoplocalrecord"), device,
                  QStringLiteral("id %1 source %2 first %3 last %4").arg(id).arg(source)
                      .arg(a).arg(b),
                  0);
    return 0;
}

// Asks a live stream for its stopRefusal code, which stopLocalRecord does not pass on. The answer
// is also 0 when the id is no live stream, so 0 alone does not prove that a file was closed well.
int KVSimFleet::recordEndRefusal(void* handle, quint32 id)
{
    Q_UNUSED(handle);
    std::shared_ptr<KVLiveStream> live;
    {
        QMutexLocker lock(&m_mutex);
        QString device;
        live = liveStream(id, &device);
    }
    return live ? live->stopRefusal() : 0;
}

int KVSimFleet::switchRecordFile(void* h, quint32 player, const SwitchRecordRequest* request)
{
    QString device;
    std::shared_ptr<KVLiveStream> live;
    {
        QMutexLocker lock(&m_mutex);
        live = liveStream(player, &device);
    }
    // The switch closes a file (its sync included): not under the fleet's lock.
    const QString path = request ? pathField(request->path, sizeof request->path) : QString();
    // A null request reaches switchRecord as an empty path, and its answer decides the result. An
    // id without a live stream gives KV_FAILED here, not KV_ERR_HANDLE.
    const int result = live && live->switchRecord(path) ? KV_OK : KV_FAILED;
    QMutexLocker lock(&m_mutex);
    journalLocked(QStringLiteral("SwitchRecordFile"), device,
                  QStringLiteral("player %1 path %2").arg(player).arg(path), result);
    return result;
}

int KVSimFleet::playSound(void* handle, quint32 id, bool open, int selector)
{
    std::shared_ptr<KVLiveStream> live;
    QString device;
    {
        QMutexLocker lock(&m_mutex);
        live = liveStream(id, &device);
        if (Stream* s = streamById(id))
            s->info.soundOn = open;
        // Record files carry no sound: a play only keeps the switch.
        Play* p = live ? nullptr : playById(id);
        if (p)
            p->info.soundOn = open;
        journalLocked(open ? QStringLiteral("PlayOpenSound") : QStringLiteral("PlayCloseSound"),
                      device, QStringLiteral("id %1 selector %2").arg(id).arg(selector),
                      live || p ? 0 : KV_ERR_HANDLE);
        if (p)
            return 0;
    }
    if (!live)
        return KV_ERR_HANDLE;
    // Reached only for a live stream. The switch is thrown after unlocking, and the shared pointer
    // keeps the stream valid if stopPreview runs meanwhile.
    live->setSound(open);
    return 0;
}

int KVSimFleet::setPlayVolume(void* handle, quint32 id, int volume, int selector)
{
    QMutexLocker lock(&m_mutex);
    QString device;
    std::shared_ptr<KVLiveStream> live = liveStream(id, &device);
    if (live) {
        live->setVolume(volume);
        // streamById cannot return null here, since liveStream found the same id under the same
        // lock. The noted value is limited to 0 to 100, so 130 is kept as 100, while the live
        // stream is handed the number as given.
        streamById(id)->info.volume = qBound(0, volume, 100);
    }
    // For a play it is enough that it exists: the call succeeds, but the volume is not kept.
    const bool found = live || playById(id);
    journalLocked(QStringLiteral("SetPlayVolume"), device,
                  QStringLiteral("id %1 volume %2 selector %3").arg(id).arg(volume)
                      .arg(selector),
                  found ? 0 : KV_ERR_HANDLE);
    return found ? 0 : KV_ERR_HANDLE;
}

int KVSimFleet::displayScale(void* h, quint32 player, int keepAspect)
{
    KVFramePainter* painter = nullptr;
    int result = KV_ERR_HANDLE;
    {
        QMutexLocker lock(&m_mutex);
        Stream* s = streamById(player);
        if (s) {
            // Only 1 turns the aspect ratio on; any other value, 2 or -1 included, turns it off.
            s->info.keepAspect = keepAspect == 1;
            painter = s->live ? s->live->painter() : nullptr;
            // Success depends on the stream alone. Without a painter the flag is still noted and 0
            // is returned.
            result = 0;
        }
        journalLocked(QStringLiteral("VideoDisplayscale"), s ? s->info.device : QString(),
                      QStringLiteral("player %1 flag %2").arg(player).arg(keepAspect), result);
    }
    if (painter) {
        painter->setKeepAspect(keepAspect == 1);
        painter->repaint();
    }
    return result;
}

int KVSimFleet::setViewArea(void* handle, quint32 id, const KVViewAreaRect* rect, int width,
                            int height)
{
    KVFramePainter* painter = nullptr;
    // A null rectangle becomes all zeros, which turns into an empty QRect below.
    const KVViewAreaRect r = rect ? *rect : KVViewAreaRect{0, 0, 0, 0};
    int result = KV_ERR_HANDLE;
    {
        QMutexLocker lock(&m_mutex);
        Stream* s = streamById(id);
        if (s) {
            s->info.viewArea = r;
            s->info.viewWidth = width;
            s->info.viewHeight = height;
            painter = s->live ? s->live->painter() : nullptr;
            result = 0;
        } else if (Play* p = playById(id)) {
            painter = p->playback ? p->playback->painter() : nullptr;
            result = 0;
        }
        journalLocked(QStringLiteral("SetViewArea"), s ? s->info.device : QString(),
                      QStringLiteral("id %1 rect %2 %3 %4 %5 size %6x%7").arg(id)
                          .arg(r.left).arg(r.top).arg(r.right).arg(r.bottom)
                          .arg(width).arg(height),
                      result);
    }
    if (painter) {
        // The request's right and bottom lie just outside the area, while a QRect built from two
        // points includes both corners, hence the -1. Left 0 and right 640 give columns 0 to 639,
        // a width of 640; 0 and 0 give a width of 0.
        painter->setViewArea(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)),
                             QSize(width, height));
        painter->repaint();
    }
    return result;
}

int KVSimFleet::registerDrawFun(void* handle, quint32 id,
                                int (*callback)(QPainter*, int, int, void*, int, int),
                                void* user, QWidget* window)
{
    KVFramePainter* painter = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        Stream* s = streamById(id);
        painter = s && s->live ? s->live->painter() : nullptr;
        // A painter at this point came from the stream, so s is not null.
        if (painter)
            s->info.hasDrawFun = callback != nullptr;
        // Plays are asked only when no running stream has the id; a stream without a painter does
        // not fall through to them.
        if (!s) {
            Play* p = playById(id);
            painter = p && p->playback ? p->playback->painter() : nullptr;
        }
        journalLocked(QStringLiteral("PlayRegisterDrawFun"), s ? s->info.device : QString(),
                      QStringLiteral("id %1 callback %2 user %3 window %4").arg(id)
                          .arg(callback ? QStringLiteral("set") : QStringLiteral("null"))
                          .arg(hexOf(user), hexOf(window)),
                      painter ? 0 : KV_ERR_HANDLE);
    }
    // Unlike setViewArea, this call fails when there is no painter, because there is nothing else
    // that could keep the function.
    if (!painter)
        return KV_ERR_HANDLE;
    painter->setDrawFun(callback, user);
    return 0;
}

int KVSimFleet::repaint(void* handle, quint32 id)
{
    KVFramePainter* painter = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        Stream* s = streamById(id);
        painter = s && s->live ? s->live->painter() : nullptr;
        if (!s) {
            Play* p = playById(id);
            painter = p && p->playback ? p->playback->painter() : nullptr;
        }
    }
    // The result is a yes or no, not an error code: 1 only when a painter exists and reports that
    // it repainted.
    return painter && painter->repaint() ? 1 : 0;
}

namespace {

// What the journal keeps of an OSD text: where, in which font and colour, and the text.
QString osdArguments(quint32 player, int slot, const OsdTextRecord* text)
{
    QString out = QStringLiteral("player %1 slot %2").arg(player).arg(slot);
    if (!text)
        return out + QStringLiteral(" text ");
    // The record's character fields may be filled to the last byte without a terminator, so
    // strnlen bounds both reads. The client's text is put in last, so a %1 typed in it is kept as
    // text and not taken as a place to fill.
    return out
           + QStringLiteral(" font %1 size %2 rgb %3/%4/%5 box (%6,%7)-(%8,%9) text %10")
                 .arg(QString::fromLatin1(text->fontName,
                                          int(strnlen(text->fontName, sizeof text->fontName))))
                 .arg(text->fontSize)
                 .arg(text->red)
                 .arg(text->green)
                 .arg(text->blue)
                 .arg(text->left)
                 .arg(text->top)
                 .arg(text->right)
                 .arg(text->bottom)
                 .arg(QString::fromUtf8(text->text, int(strnlen(text->text, sizeof text->text))));
}

} // namespace

int KVSimFleet::setOsd(void* h, quint32 player, int slot, const OsdTextRecord* text)
{
    KVFramePainter* painter = nullptr;
    int result = KV_ERR_HANDLE;
    {
        QMutexLocker lock(&m_mutex);
        Stream* s = streamById(player);
        // The parameters are judged before the stream, so a bad slot gives KV_ERR_PARAM even for
        // an unknown player. Slots run from 0 to 6.
        if (!text || slot < 0 || slot > 6) {
            result = KV_ERR_PARAM;
        } else if (s) {
            // One bit per slot: slot 3 sets the value 8.
            s->info.osdSlots |= quint8(1 << slot);
            painter = s->live ? s->live->painter() : nullptr;
            result = 0;
        }
        journalLocked(QStringLiteral("SetOsdString"), s ? s->info.device : QString(),
                      osdArguments(player, slot, text), result);
    }
    // A painter is set only on the branch where text is not null, so the dereference needs no test
    // of its own.
    if (painter)
        painter->setOsd(slot, *text);
    return result;
}

int KVSimFleet::removeOsd(void* h, quint32 player, int slot)
{
    KVFramePainter* painter = nullptr;
    int result = KV_ERR_HANDLE;
    {
        QMutexLocker lock(&m_mutex);
        Stream* s = streamById(player);
        // A slot outside 0 to 6 is answered with KV_ERR_HANDLE, where setOsd gives KV_ERR_PARAM.
        if (s && slot >= 0 && slot <= 6) {
            // Clears the slot's bit and leaves the others: for slot 3 the mask is 0xF7.
            s->info.osdSlots &= quint8(~(1 << slot));
            painter = s->live ? s->live->painter() : nullptr;
            result = 0;
        }
        journalLocked(QStringLiteral("RemoveOsdstring"), s ? s->info.device : QString(),
                      QStringLiteral("player %1 slot %2").arg(player).arg(slot), result);
    }
    if (painter)
        painter->removeOsd(slot);
    return result;
}

// ---------------------------------------------------------------------------------------
// PTZ and talk
// ---------------------------------------------------------------------------------------

int KVSimFleet::ptzControl(void* h, int command, const PtzControlRequest* request)
{
    std::shared_ptr<KVPtzView> view;
    int result = 0;
    {
        QMutexLocker lock(&m_mutex);
        Connection* c = liveConnection(h);
        KVSimDevice* d = loggedInDevice(c);
        Fault f;
        // A missing device or request sets KV_FAILED, and the code below relies on that: any other
        // result means both pointers can be used. takeFault is given the command in the place
        // where other calls pass a channel.
        if (!d || !request)
            result = KV_FAILED;
        else if (takeFault(QStringLiteral("PTZControl"), d->name, command, &f))
            result = f.result;
        // A scripted result other than KV_FAILED is returned to the client, yet the view still
        // moves. On a channel without PTZ the command is journaled and nothing moves.
        if (result != KV_FAILED && d && d->ptzChannels.contains(int(request->channel))) {
            auto& v = m_ptz[qMakePair(d->name, int(request->channel))];
            if (!v)
                v = std::make_shared<KVPtzView>();
            view = v;
        }
        journalLocked(QStringLiteral("PTZControl"), d ? d->name : QString(),
                      request ? QStringLiteral("%1 command %2 channel %3 word1 %4 word2 %5")
                                    .arg(hexOf(h)).arg(command).arg(request->channel)
                                    .arg(request->word1).arg(request->word2)
                              : QStringLiteral("%1 command %2 null").arg(hexOf(h))
                                    .arg(command),
                      result);
    }
    if (!view || result == KV_FAILED)
        return result;
    // Horizontal and vertical step for commands 1 to 8. Row 0 is a filler so that the command
    // number is the index: command 7 gives -1, 1.
    static const int directions[9][2] = {{0, 0},  {0, -1}, {0, 1},  {-1, 0}, {1, 0},
                                         {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // Auto scan, command 21, uses half of this but at least 10: a word2 of 60 gives 30, and 12
    // gives 10.
    const int speed = int(request->word2);
    // For directions, and for 11 and 12 below, word1 of 0 starts the movement and any other value
    // ends it. Command 21 is the other way round: 1 starts it.
    if (command >= 1 && command <= 8) {
        if (request->word1 == 0)
            view->press(directions[command][0], directions[command][1], 0, speed);
        else
            view->release();
    } else if (command == 11 || command == 12) {
        if (request->word1 == 0)
            view->press(0, 0, command == 11 ? 1 : -1, speed);
        else
            view->release();
    } else if (command == 21) {
        // Auto scan: a slow pan while on.
        if (request->word1 == 1)
            view->press(1, 0, 0, qMax(10, speed / 2));
        else
            view->release();
    } else if (command == 91) {
        // The three preset commands take the preset's number from word1 and ignore word2.
        view->setPreset(int(request->word1));
    } else if (command == 92) {
        view->clearPreset(int(request->word1));
    } else if (command == 93) {
        view->callPreset(int(request->word1));
    }
    return result;
}

quint32 KVSimFleet::startDualtalk(void* h, const DualTalkRequest* request)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    Fault f;
    // Stays 0 on every refusal, so 0 is the failure value both for the client and in the journal.
    quint32 id = 0;
    bool busy = false;
    // A connection can have one running talk. One that endTalk has ended no longer counts, so a
    // new one may start before the old id is stopped.
    for (Talk* t : std::as_const(m_talks))
        busy = busy || (t->running && t->connection == c);
    if (d && request && request->receiver && d->info.dualTalk && !busy
        && !takeFault(QStringLiteral("StartDualtalk"), d->name, -1, &f)) {
        auto* t = new Talk;
        t->id = id = nextId();
        t->token = std::make_shared<KVSimToken>();
        t->target = Target(request->receiver, request->user);
        t->connection = c;
        t->device = d->name;
        // The microphone is opened when there is one; nothing is sent anywhere.
        if (KVTalkInput::available())
            t->input = new KVTalkInput;
        m_talks.append(t);
    }
    journalLocked(QStringLiteral("StartDualtalk"), d ? d->name : QString(),
                  QStringLiteral("%1 receiver %2").arg(hexOf(h),
                                                      hexOf(request ? request->receiver
                                                                    : nullptr)),
                  id);
    return id;
}

int KVSimFleet::stopDualtalk(void* h, quint32 talk)
{
    QMutexLocker lock(&m_mutex);
    Talk* found = nullptr;
    for (Talk* t : std::as_const(m_talks)) {
        // Matches on the token and not on running. A talk that the device ended can thus still be
        // stopped once with result 0, and a second stop gives KV_ERR_HANDLE.
        if (t->id == talk && t->token->alive)
            found = t;
    }
    if (found) {
        found->token->alive = false;
        found->running = false;
        deleteTalkInput(found);
    }
    journalLocked(QStringLiteral("StopDualtalk"), found ? found->device : QString(),
                  QStringLiteral("%1 talk %2").arg(hexOf(h)).arg(talk),
                  found ? 0 : KV_ERR_HANDLE);
    return found ? 0 : KV_ERR_HANDLE;
}

// ---------------------------------------------------------------------------------------
// Control interface
// ---------------------------------------------------------------------------------------

QList<KVSimFleet::StreamInfo> KVSimFleet::streams() const
{
    QMutexLocker lock(&m_mutex);
    QList<StreamInfo> r;
    for (const Stream* s : m_streams) {
        // Works on a copy, so the stored info is left as it is. While a live stream exists its own
        // values replace the copied ones; a stopped stream shows what was last stored. Stopped
        // entries are listed too until they are retired.
        StreamInfo info = s->info;
        if (s->live) {
            const KVLiveStream::Stats st = s->live->stats();
            info.received = st.received;
            info.decoded = st.decoded;
            info.painted = st.painted;
            info.dropped = st.dropped;
            info.firstFrameMs = st.firstFrameMs;
            info.firstPaintMs = st.firstPaintMs;
            info.playedUs = s->live->playedUs();
            info.recording = s->live->isRecording();
            info.soundOn = s->live->soundOn();
        }
        r.append(info);
    }
    return r;
}

KVSimFleet::StreamInfo KVSimFleet::stream(quint32 id) const
{
    // Searches the snapshot, so unlike streamById it also finds stopped streams. streams() takes
    // the lock itself, which is why none is taken here. An unknown id gives a default StreamInfo.
    for (const StreamInfo& info : streams()) {
        if (info.id == id)
            return info;
    }
    return StreamInfo();
}

void KVSimFleet::setFirstFrameDelay(int ms)
{
    // A negative delay becomes 0. startPreview reads the value once, so streams already started
    // keep the delay they had.
    setLocked(m_controls.firstFrameDelay, qMax(0, ms));
}

void KVSimFleet::setRecordFileRule(qint64 bytes, qint64 ms)
{
    QMutexLocker lock(&m_mutex);
    // Stored for previews still to come and passed at once to those already live, so both follow
    // the same rule.
    m_controls.recordCutBytes = bytes;
    m_controls.recordCutMs = ms;
    for (Stream* s : std::as_const(m_streams)) {
        if (s->live)
            s->live->setCutRule(bytes, ms);
    }
}

void KVSimFleet::forceNewRecordFile(quint32 id)
{
    QMutexLocker lock(&m_mutex);
    // An id without a live stream is silently ignored, here and in loseStream.
    if (std::shared_ptr<KVLiveStream> live = liveStream(id))
        live->cutRecordFile();
}

void KVSimFleet::loseStream(quint32 id)
{
    QMutexLocker lock(&m_mutex);
    if (std::shared_ptr<KVLiveStream> live = liveStream(id))
        live->setLost(true);
}

void KVSimFleet::pushImage(quint32 id, quint32 flags)
{
    std::shared_ptr<KVLiveStream> live;
    KVSimTokenPtr token;
    Target target;
    {
        QMutexLocker lock(&m_mutex);
        Stream* s = streamById(id);
        if (!s || !s->live)
            return;
        live = s->live;
        token = s->token;
        target = s->target;
    }
    // The picture is fetched after unlocking; the copied token and target do not depend on the
    // Stream, which may be gone by now.
    deliver({token}, target, new QRGBImageEvent(live->currentPicture(), flags, target.user));
}

void KVSimFleet::endTalk(const QString& name)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        for (Talk* t : std::as_const(m_talks)) {
            if (t->device != name || !t->running)
                continue;
            // The token is left alive for the event queued below and for the client's later
            // stopDualtalk.
            t->running = false;
            Outgoing o;
            o.tokens = {t->token};
            o.target = t->target;
            o.event = new KVSdkEvent(KVSdkEvent::DualTalk, 350, t->target.user);
            out.append(o);
            deleteTalkInput(t);
        }
    }
    // The events are collected under the lock and sent after it, so sending never happens while
    // the fleet is locked.
    flush(out);
}

bool KVSimFleet::talkRunning(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    for (const Talk* t : m_talks) {
        if (t->device == name && t->running)
            return true;
    }
    return false;
}

std::shared_ptr<KVPtzView> KVSimFleet::ptzView(const QString& name, int channel)
{
    QMutexLocker lock(&m_mutex);
    // Needs only a known device, not a login. The view is the one previews and ptzControl use,
    // created here if none of them has asked for it yet.
    KVSimDevice* d = findDevice(name);
    if (!d || !d->ptzChannels.contains(channel))
        return nullptr;
    auto& v = m_ptz[qMakePair(name, channel)];
    if (!v)
        v = std::make_shared<KVPtzView>();
    return v;
}
