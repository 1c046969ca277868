/*
 * Answers searches, plays and downloads against each simulated device's catalogue. The entry
 * points that start something check the request and copy what they need under m_mutex, release it
 * while the media loop is obtained, then take it again to publish or journal the result. Day
 * segments are sent to the receiver before the search returns, while other events leave through
 * flush() or deliver() together with a token. Stopping clears that token's alive flag, so events
 * already under way are silenced. Playbacks and downloads are stopped or sought only after the
 * mutex is released, through shared pointers copied under it.
 */
#include "KVSimFleet.h"
#include "KVSimBytes.h"

#include "KVCatalogueSource.h"
#include "KVDownload.h"
#include "KVMediaLoop.h"
#include "KVPlayback.h"
#include "KVSdkEvent.h"
#include "QKVAdapter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstring>

// Recordings of the simulated devices: the catalogue, day and month searches, net plays
// (alone and in synchronous groups) and downloads into record files.

namespace {

using KVSimBytes::hexOf;
using KVSimBytes::optionMember;
using KVSimBytes::pathField;

// Device wall-clock fields as UTC µs; -1 for fields that name no moment.
qint64 toUs(const SdkDateTime& t)
{
    // Zeroed or impossible fields, such as month 0, make the date invalid and give -1. Moments
    // before 1970 come out negative too, and callers that test for a value below zero refuse them
    // the same way. 1970-01-02 00:00:00 gives 86,400,000 ms, hence 86,400,000,000 µs.
    const QDate date(t.year, t.month, t.day);
    const QTime time(t.hour, t.minute, t.second);
    if (!date.isValid() || !time.isValid())
        return -1;
    return QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() * 1000;
}

// Anything below a whole second is lost: 1,999,999 µs becomes 1999 ms and then second 1.
// Converting back with toUs() can therefore give an earlier moment than the one started from.
SdkDateTime toSdk(qint64 us)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC);
    SdkDateTime r = {};
    r.year = quint16(t.date().year());
    r.month = quint8(t.date().month());
    r.day = quint8(t.date().day());
    r.hour = quint8(t.time().hour());
    r.minute = quint8(t.time().minute());
    r.second = quint8(t.time().second());
    return r;
}

// A mask of -1 accepts type 0 as well, which the bit test alone would reject. Otherwise one shared
// bit is enough: type 4 passes mask 6 but not mask 3, and mask 0 matches nothing.
bool typeMatches(int type, qint32 mask)
{
    return mask == -1 || (type & mask) != 0;
}

// Download failed: not a code of the original adapter; the dialog ignores it and stays in
// its downloading state until the operator stops it.
const int downloadFailedCode = 291;

} // namespace

// The caller must hold m_mutex, because the device's catalogue and its clock are both read here.
// dayUs is passed on as given, and callers hand in either the start of a day or a moment within
// it.
QList<KVSimRecordSegment> KVSimFleet::segmentsLocked(const KVSimDevice* d, int channel,
                                                     qint64 dayUs) const
{
    return d->recordings.segments(d->name, channel, dayUs, d->nowUs());
}

// ---------------------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------------------

int KVSimFleet::queryRecord(void* h, const RecordQueryRequest* request)
{
    // Month days are collected in out and day segments in now. One call fills at most one of the
    // two, and both are emptied only after the mutex is released.
    QList<Outgoing> out;
    QList<KVSdkEvent*> now;
    QPointer<QObject> receiver;
    int result = 0;
    // A recording's size is what downloading it writes: the device's main-stream loop over
    // its span. The loop may have to be encoded first, which is not done holding the fleet.
    std::shared_ptr<const KVMediaLoop> loop;
    if (request && request->searchType == 101) {
        // Width stays 0 when the handle has no logged-in device, and then no loop is requested.
        int width = 0, height = 0, fps = 25;
        {
            QMutexLocker lock(&m_mutex);
            if (const KVSimDevice* d = loggedInDevice(liveConnection(h))) {
                width = d->mainWidth;
                height = d->mainHeight;
                fps = d->mainFps;
            }
        }
        if (width > 0)
            loop = KVMediaLoop::get(KVMediaLoop::Camera, width, height, fps);
    }
    {
        QMutexLocker lock(&m_mutex);
        // The connection is looked up afresh because the mutex was free in between and the device
        // may have logged out. No device pointer from the first block is carried over.
        Connection* c = liveConnection(h);
        KVSimDevice* d = loggedInDevice(c);
        Fault f;
        // A null request becomes -1 here, so the check below refuses it along with unreadable
        // dates. Equal start and end times are accepted.
        const qint64 fromUs = request ? toUs(request->from) : -1;
        const qint64 toUsValue = request ? toUs(request->to) : -1;
        if (!d || !request || fromUs < 0 || toUsValue < fromUs)
            result = KV_ERR_PARAM;
        else if (takeFault(QStringLiteral("QueryRecord"), d->name, int(request->searchType), &f))
            result = f.result;
        const QString args =
            request ? QStringLiteral("%1 type %2 channel %3 mask %4 from %5 to %6").arg(hexOf(h))
                          .arg(request->searchType).arg(request->channel)
                          .arg(request->typeMask).arg(fromUs).arg(toUsValue)
                    : QStringLiteral("%1 null").arg(hexOf(h));
        if (result == 0 && request->searchType == 101) {
            const int channel = int(request->channel);
            // A channel outside the device's range is not an error: the search succeeds with no
            // segments. The lower bound matters because a large unsigned channel can turn negative
            // in the cast.
            if (channel >= 0 && channel < d->channels.size()) {
                for (const KVSimRecordSegment& s : segmentsLocked(d, channel, fromUs)) {
                    // Both limits are inclusive, so a segment that ends exactly at fromUs is still
                    // listed. Segments are reported with their full span, not cut to the requested
                    // one.
                    if (!typeMatches(s.type, request->typeMask) || s.endUs < fromUs
                        || s.startUs > toUsValue)
                        continue;
                    RecordSegmentInfo info = {};
                    info.opaque = s.opaque;
                    info.start = toSdk(s.startUs);
                    info.end = toSdk(s.endUs);
                    info.recordType = s.type;
                    info.size = s.bytes;
                    // A size stored in the catalogue wins. Only a zero is replaced by the computed
                    // size, and it stays zero when no loop could be had.
                    if (s.bytes == 0 && loop) {
                        const qint64 bytes =
                            KVCatalogueSource(loop, {{s.startUs, s.endUs}}).payloadBytes();
                        // The field has 32 bits, so larger sizes are capped: 5,000,000,000 bytes
                        // is reported as 4,294,967,295 instead of wrapping round to 705,032,704.
                        info.size = quint32(qMin<qint64>(0xFFFFFFFFLL, bytes));
                    }
                    // The byte array copies the structure, so the event stays valid after info
                    // goes out of scope. The receiver has to read the bytes back with the same
                    // layout.
                    now.append(new KVSdkEvent(
                        KVSdkEvent::DaySegment, 0, request->user,
                        QByteArray(reinterpret_cast<const char*>(&info), sizeof info)));
                }
            }
            // Held as a QPointer, which turns null if the object is destroyed before the events
            // are sent.
            receiver = request->receiver;
        } else if (result == 0 && request->searchType == 102) {
            QList<int> channels;
            for (int ch = 0; ch < d->channels.size() && ch < 128; ++ch) {
                // In this search channel is a bit mask and not an index. It covers channels 0 to
                // 31, and channelMasks covers the rest: channel 35 uses word 35 / 32 - 1 = 0 and
                // bit 3.
                const quint32 word =
                    ch < 32 ? request->channel : request->channelMasks[ch / 32 - 1];
                if (word & (1u << (ch % 32)))
                    channels.append(ch);
            }
            const qint64 day = KVSimRecordCatalogue::dayUs;
            // The start is rounded down to midnight UTC, so a search beginning in mid-day still
            // examines that whole day. From the 3rd at 10:00 to the 5th at 00:00, the 3rd, 4th and
            // 5th are all visited.
            for (qint64 t = fromUs / day * day; t <= toUsValue; t += day) {
                // One matching segment on one selected channel marks the day, so a day yields a
                // single event however many channels recorded on it.
                bool any = false;
                for (int ch : std::as_const(channels)) {
                    for (const KVSimRecordSegment& s : segmentsLocked(d, ch, t))
                        any = any || typeMatches(s.type, request->typeMask);
                }
                if (!any)
                    continue;
                const SdkDateTime sdk = toSdk(t);
                RecordDateInfo info = {};
                info.year = sdk.year;
                info.month = sdk.month;
                info.day = sdk.day;
                // Unlike day segments, these events carry the connection's token and wait for
                // flush() below.
                Outgoing o;
                o.tokens = {c->token};
                o.target = Target(request->receiver, request->user);
                o.event = new KVSdkEvent(KVSdkEvent::MonthDay, 0, request->user,
                                         QByteArray(reinterpret_cast<const char*>(&info),
                                                    sizeof info));
                out.append(o);
            }
        } else if (result == 0) {
            result = KV_ERR_PARAM;
        }
        // Recorded while the mutex is held and before delivery, because the events are deleted
        // once they have been sent.
        for (KVSdkEvent* e : std::as_const(now))
            recordEvent(e, receiver.data());
        journalLocked(QStringLiteral("QueryRecord"), d ? d->name : QString(),
                      args + QStringLiteral(" -> %1").arg(now.size() + out.size()), result);
    }
    // Day segments reach the page before the call returns, on the caller's thread.
    for (KVSdkEvent* e : std::as_const(now)) {
        // sendEvent() may only be used for an object living on the current thread, so for another
        // thread the event is dropped. The pointer is tested again for each event because a
        // handler may destroy the receiver. With the mutex released, a handler can also call back
        // into the fleet.
        if (receiver && receiver->thread() == QThread::currentThread())
            QCoreApplication::sendEvent(receiver, e);
        // sendEvent() does not take ownership, so the event is freed here whether or not it was
        // sent.
        delete e;
    }
    flush(out);
    return result;
}

// ---------------------------------------------------------------------------------------
// Net plays
// ---------------------------------------------------------------------------------------

void* KVSimFleet::startNetRecordPlay(void* h, const RecordPlayRequest* request,
                                     const RecordPlayWindow* window)
{
    // These locals carry the device's values across the stretch where the mutex is free, so the
    // device itself is not read again after the first block.
    QVector<KVCatalogueSource::Span> spans;
    Group* group = nullptr;
    Connection* c = nullptr;
    QString device;
    int width = 0, height = 0, fps = 25;
    qint64 fromUs = -1;
    // Stays empty as long as every check has passed; otherwise it holds the reason that goes into
    // the journal.
    QString why;
    const QString args =
        request && window
            ? QStringLiteral("%1 channel %2 mask %3 option %4 group %5 window %6")
                  .arg(hexOf(h)).arg(request->channel).arg(request->typeMask)
                  .arg(window->option).arg(window->groupId).arg(window->windowIndex)
            : QStringLiteral("%1 null").arg(hexOf(h));
    {
        QMutexLocker lock(&m_mutex);
        c = liveConnection(h);
        KVSimDevice* d = loggedInDevice(c);
        Fault f;
        fromUs = request ? toUs(request->from) : -1;
        const qint64 toUsValue = request ? toUs(request->to) : -1;
        // The order matters: the device is dereferenced only after it is known to exist, and a
        // scripted fault is asked for only once the request itself is acceptable.
        if (!request || !window)
            why = QStringLiteral("no request");
        else if (!d)
            why = QStringLiteral("device not logged in");
        else if (int(request->channel) >= d->channels.size() || fromUs < 0)
            why = QStringLiteral("bad channel or day");
        else if (takeFault(QStringLiteral("StartNetRecordPlay"), d->name, int(request->channel),
                           &f))
            why = QStringLiteral("scripted failure");
        // Only a play with the member option joins a group. The group must already exist and must
        // not be a local one, since this play is fed from a device.
        if (why.isEmpty() && window->option == optionMember) {
            group = groupOf(nullptr, window->groupId);
            if (!group || group->local)
                why = QStringLiteral("no such group");
        }
        if (why.isEmpty()) {
            for (const KVSimRecordSegment& s : segmentsLocked(d, int(request->channel), fromUs)) {
                // An end time that names no moment leaves the range open, whereas an invalid start
                // was refused above. Spans are kept whole: a 09:00 to 11:00 recording asked for
                // from 10:00 stays whole, and fromUs is handed to registerPlay() separately.
                if (typeMatches(s.type, request->typeMask) && s.endUs >= fromUs
                    && (toUsValue < 0 || s.startUs <= toUsValue))
                    spans.append({s.startUs, s.endUs});
            }
            if (spans.isEmpty())
                why = QStringLiteral("no recordings");
            device = d->name;
            width = d->mainWidth;
            height = d->mainHeight;
            fps = d->mainFps;
        }
        if (!why.isEmpty()) {
            journalLocked(QStringLiteral("StartNetRecordPlay"), d ? d->name : QString(),
                          args + QStringLiteral(" (") + why + QLatin1Char(')'), 0);
            return nullptr;
        }
    }
    // Obtained with the mutex free, since the loop may have to be encoded first.
    std::shared_ptr<const KVMediaLoop> loop = KVMediaLoop::get(KVMediaLoop::Camera, width,
                                                               height, fps);
    if (!loop) {
        journalCall("StartNetRecordPlay", args + QStringLiteral(" (no encoder)"), 0);
        return nullptr;
    }
    auto* p = new Play;
    p->target = Target(request->receiver, request->user);
    p->connection = c;
    p->group = group;
    p->info.kind = QStringLiteral("net");
    p->info.device = device;
    // Registration can fail and return null. The play's id is read below only when it succeeded.
    void* object = registerPlay(
        p, std::make_unique<KVCatalogueSource>(loop, spans), window->surface, fromUs);
    QMutexLocker lock(&m_mutex);
    journalLocked(QStringLiteral("StartNetRecordPlay"), device,
                  args + QStringLiteral(" id %1").arg(object ? p->id : 0),
                  object ? p->id : 0);
    return object;
}

// The connection handle is only journalled; the play handle alone decides what is stopped. A local
// play, which has no connection, is left untouched and answers KV_ERR_HANDLE.
int KVSimFleet::stopNetRecordPlay(void* h, void* play)
{
    std::shared_ptr<KVPlayback> playback;
    int result = KV_ERR_HANDLE;
    {
        QMutexLocker lock(&m_mutex);
        Play* p = playByHandle(play);
        if (!p) {
            // A play a drop ended: its failure, still under way, is silenced.
            for (Play* cut : std::as_const(m_plays)) {
                // The handle is only compared as an address and never dereferenced, so a stale one
                // does no harm. The call still answers KV_ERR_HANDLE.
                if (cut == play && cut->connection)
                    cut->token->alive = false;
            }
        }
        if (p && p->connection) {
            p->token->alive = false;
            p->info.running = false;
            playback = p->playback;
            // The play gives up its reference, so a later seek no longer finds a playback, while
            // the local copy keeps the object alive until stop() has returned.
            p->playback.reset();
            result = 0;
        }
        journalLocked(QStringLiteral("StopNetRecordPlay"), p ? p->info.device : QString(),
                      QStringLiteral("%1 %2 id %3").arg(hexOf(h), hexOf(play))
                          .arg(p ? p->id : 0),
                      result);
    }
    if (playback)
        playback->stop();
    return result;
}

// Only notes the latest option on the play and journals the call; the playback itself is not
// touched.
int KVSimFleet::recordPlayControl(void* h, void* play, int option)
{
    QMutexLocker lock(&m_mutex);
    Play* p = playByHandle(play);
    if (p)
        p->info.control = option;
    journalLocked(QStringLiteral("ReqRecordPlayCtrol"), p ? p->info.device : QString(),
                  QStringLiteral("%1 id %2 option %3").arg(hexOf(h)).arg(p ? p->id : 0)
                      .arg(option),
                  p ? 0 : KV_ERR_HANDLE);
    return p ? 0 : KV_ERR_HANDLE;
}

// The handle may name a single play or a whole group, and the group lookup is tried only when no
// play matches. An unreadable time is refused first, with KV_ERR_PARAM even if the handle is
// unknown too.
int KVSimFleet::reposRecordData(void* h, void* play, const RecordTimeSpan* span)
{
    QList<std::shared_ptr<KVPlayback>> seeks;
    const qint64 at = span ? toUs(span->start) : -1;
    int result = KV_ERR_HANDLE;
    QString device;
    {
        QMutexLocker lock(&m_mutex);
        Play* p = playByHandle(play);
        Group* g = p ? nullptr : groupOf(play, 0);
        if (at < 0) {
            result = KV_ERR_PARAM;
        } else if (p && p->playback) {
            seeks.append(p->playback);
            // A member also moves its group's shared clock, but only its own playback is sought
            // here. A group handle makes every member that has a playback seek.
            if (p->group) {
                p->group->clock->setPositionUs(at);
                p->group->positioned = true;
            }
            device = p->info.device;
            result = 0;
        } else if (g && !g->local) {
            // The whole group moves at once (devices of factory type 1).
            g->clock->setPositionUs(at);
            g->positioned = true;
            for (Play* m : membersOf(g)) {
                if (m->playback)
                    seeks.append(m->playback);
            }
            result = 0;
        }
        journalLocked(QStringLiteral("ReposRecordData"), device,
                      QStringLiteral("%1 %2 at %3").arg(hexOf(h), hexOf(play)).arg(at), result);
    }
    // The clock was set under the mutex, so it already stands at the new position when the
    // playbacks seek.
    for (const auto& playback : seeks)
        playback->seek(at);
    return result;
}

// Takes an id and not a pointer, so a play that has gone in the meantime is simply ignored. It
// only posts the event, and the play is neither stopped nor removed here.
void KVSimFleet::failPlay(quint32 id)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        Play* p = playById(id);
        if (!p)
            return;
        Outgoing o;
        o.tokens = {p->token};
        o.target = p->target;
        o.event = new KVSdkEvent(KVSdkEvent::PlayInfo, 306, p->target.user);
        out.append(o);
    }
    flush(out);
}

// ---------------------------------------------------------------------------------------
// Downloads
// ---------------------------------------------------------------------------------------

void* KVSimFleet::startDownload(void* h, const RecordDownloadRequest* request)
{
    // A missing request, segment or file leaves the list empty. startDownloadParts() then refuses
    // and journals it as a bad request, so there is no separate error path here.
    QList<QPair<RecordSegmentInfo, RecordDownloadFile>> parts;
    if (request && request->segment && request->file)
        parts.append(qMakePair(*request->segment, *request->file));
    return startDownloadParts(h, "StartDownloadRecord", request ? request->channel : 0, parts,
                              request ? request->receiver : nullptr,
                              request ? request->user : nullptr, false);
}

void* KVSimFleet::startDownloadEx(void* h, const RecordDownloadExRequest* request)
{
    QList<QPair<RecordSegmentInfo, RecordDownloadFile>> parts;
    // More than 1024 parts are refused as a whole and not cut short, because the list stays empty.
    // A count of 0 ends the same way.
    if (request && request->spans && request->files && request->count <= 1024) {
        for (quint32 k = 0; k < request->count; ++k)
            parts.append(qMakePair(request->spans[k], request->files[k]));
    }
    return startDownloadParts(h, "StartDownloadRecordEx", request ? request->channel : 0, parts,
                              request ? request->receiver : nullptr,
                              request ? request->user : nullptr, true);
}

// Every part is checked before anything is created, so one bad part refuses the whole download. A
// null return means refusal; otherwise the returned job pointer is the handle stopDownload()
// expects.
void* KVSimFleet::startDownloadParts(
    void* h, const char* operation, quint32 channel,
    const QList<QPair<RecordSegmentInfo, RecordDownloadFile>>& parts, QObject* receiver,
    void* user, bool indexed)
{
    KVDownload::Settings settings;
    Connection* c = nullptr;
    QString device;
    QString why;
    int width = 0, height = 0, fps = 25;
    {
        QMutexLocker lock(&m_mutex);
        c = liveConnection(h);
        KVSimDevice* d = loggedInDevice(c);
        Fault f;
        if (!d)
            why = QStringLiteral("device not logged in");
        else if (parts.isEmpty() || int(channel) >= d->channels.size())
            why = QStringLiteral("bad request");
        else if (takeFault(QLatin1String(operation), d->name, int(channel), &f))
            why = QStringLiteral("scripted failure");
        // Skipped when an earlier check failed, which also keeps a null device from being used
        // inside the loop.
        for (int k = 0; why.isEmpty() && k < parts.size(); ++k) {
            const qint64 from = toUs(parts[k].first.start);
            const qint64 to = toUs(parts[k].first.end);
            const QString path = pathField(parts[k].second.path, sizeof parts[k].second.path);
            // The target directory must already exist, as it is not created here. A span of zero
            // length is allowed, a reversed one is not.
            if (from < 0 || to < from || path.isEmpty()
                || !QFileInfo(path).absoluteDir().exists()) {
                why = QStringLiteral("bad span or path %1").arg(path);
                break;
            }
            // The file holds what was recorded inside the span, and nothing of its gaps.
            QVector<KVCatalogueSource::Span> recorded;
            // Days are counted from the epoch and both ends are included: 23:00 on the 3rd to
            // 01:00 on the 5th asks the catalogue for three days.
            for (qint64 day = from / KVSimRecordCatalogue::dayUs;
                 day <= to / KVSimRecordCatalogue::dayUs; ++day) {
                for (const KVSimRecordSegment& s :
                     segmentsLocked(d, int(channel), day * KVSimRecordCatalogue::dayUs)) {
                    // Cuts the recording to the requested span: 09:00 to 10:00 within a request
                    // for 09:30 to 12:00 gives 09:30 to 10:00. Without an overlap b falls before a
                    // and the piece is left out.
                    const qint64 a = qMax(s.startUs, from), b = qMin(s.endUs, to);
                    // A recording across midnight is listed on both days: once is enough.
                    if (b >= a && (recorded.isEmpty() || a > recorded.last().endUs))
                        recorded.append({a, b});
                }
            }
            if (recorded.isEmpty()) {
                why = QStringLiteral("nothing recorded in span %1").arg(k);
                break;
            }
            KVDownload::Part part;
            part.path = path;
            const quint32 type = parts[k].second.fileType;
            part.container = type == 2   ? KVRecordWriter::Avi
                             : type == 1 ? KVRecordWriter::Matroska
                                         : KVRecordWriter::ByName;
            part.recorded = recorded;
            settings.parts.append(part);
        }
        if (why.isEmpty()) {
            device = d->name;
            width = d->mainWidth;
            height = d->mainHeight;
            fps = d->mainFps;
            // Speed and failure point are copied into this download's settings. setDownloadSpeed()
            // and failDownloads() change only m_controls, from which later downloads take their
            // values.
            settings.speed = m_controls.downloadSpeed;
            settings.failAtPercent = m_controls.downloadFailPercent;
        } else {
            journalLocked(QLatin1String(operation), d ? d->name : QString(),
                          QStringLiteral("%1 channel %2 parts %3 (%4)").arg(hexOf(h))
                              .arg(channel).arg(parts.size()).arg(why),
                          0);
            return nullptr;
        }
    }
    settings.loop = KVMediaLoop::get(KVMediaLoop::Camera, width, height, fps);
    if (!settings.loop) {
        journalCall(operation, QStringLiteral("no encoder"), 0);
        return nullptr;
    }
    auto* j = new DownloadJob;
    j->token = std::make_shared<KVSimToken>();
    j->target = Target(receiver, user);
    j->connection = c;
    j->device = device;
    auto download = std::make_shared<KVDownload>(settings);
    // The callbacks capture copies of the token and target, not the job, so they do not depend on
    // the job's lifetime. The token is shared, so clearing its alive flag in stopDownload()
    // reaches them as well.
    const KVSimTokenPtr token = j->token;
    const Target target = j->target;
    download->progress = [this, token, target, indexed](int percent, int part) {
        auto* e = new KVSdkEvent(KVSdkEvent::Download, 295, target.user);
        e->value = quint32(percent);
        // Only the multi-part call reports which part is being written; the single download
        // reports 0.
        e->index = indexed ? part : 0;
        deliver({token}, target, e);
    };
    download->finished = [this, token, target]() {
        deliver({token}, target, new KVSdkEvent(KVSdkEvent::Download, 290, target.user));
    };
    download->failed = [this, token, target, device](const QString& reason) {
        // The event carries only a code, so the reason text is kept in the journal.
        journalCall("DownloadFailed", device + QStringLiteral(": ") + reason,
                    downloadFailedCode);
        deliver({token}, target,
                new KVSdkEvent(KVSdkEvent::Download, downloadFailedCode, target.user));
    };
    QMutexLocker lock(&m_mutex);
    // The fleet may have shut down while the mutex was free. The job is not yet in m_downloads, so
    // it has to be deleted here.
    if (!m_running) {
        delete j;
        return nullptr;
    }
    j->id = nextId();
    j->download = download;
    // The callbacks are set and the job is listed before start(), so the first progress report
    // finds everything in place and the job can already be counted.
    m_downloads.append(j);
    download->start();
    journalLocked(QLatin1String(operation), device,
                  QStringLiteral("%1 channel %2 parts %3 id %4").arg(hexOf(h)).arg(channel)
                      .arg(settings.parts.size()).arg(j->id),
                  j->id);
    return j;
}

// A repeated stop succeeds as well, because the job stays in m_downloads with running cleared.
// Only a handle not found in that list gives KV_ERR_HANDLE.
int KVSimFleet::stopDownload(void* h, void* download)
{
    std::shared_ptr<KVDownload> running;
    int result = 0;
    {
        QMutexLocker lock(&m_mutex);
        DownloadJob* j = nullptr;
        for (DownloadJob* x : std::as_const(m_downloads)) {
            // Compares addresses only, so an unknown handle is never dereferenced.
            if (x == download)
                j = x;
        }
        if (!j)
            result = KV_ERR_HANDLE;
        else if (!j->running)
            j->token->alive = false; // the failure a drop posted, still under way
        else {
            j->token->alive = false;
            j->running = false;
            // Taken out of the job under the mutex and stopped after its release; the local copy
            // keeps the download alive until then.
            running = j->download;
            j->download.reset();
        }
        // A stop after the end is accepted as well.
        journalLocked(QStringLiteral("StopDownloadRecord"), j ? j->device : QString(),
                      QStringLiteral("%1 %2").arg(hexOf(h), hexOf(download)), result);
    }
    if (running)
        running->stop();
    return result;
}

// ---------------------------------------------------------------------------------------
// Control interface
// ---------------------------------------------------------------------------------------

void KVSimFleet::setRecordCatalogue(const QString& name, const KVSimRecordCatalogue& catalogue)
{
    QMutexLocker lock(&m_mutex);
    // Unknown names are ignored without a report. Plays and downloads already started keep the
    // spans they copied and do not notice the new catalogue.
    if (KVSimDevice* d = findDevice(name))
        d->recordings = catalogue;
}

// Returns a copy, so changing it has no effect until it is handed to setRecordCatalogue(). An
// unknown name yields a default catalogue.
KVSimRecordCatalogue KVSimFleet::recordCatalogue(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    for (const KVSimDevice& d : m_devices) {
        if (d.name == name)
            return d.recordings;
    }
    return KVSimRecordCatalogue();
}

void KVSimFleet::addRecordSegment(const QString& name, const KVSimRecordSegment& segment)
{
    QMutexLocker lock(&m_mutex);
    if (KVSimDevice* d = findDevice(name)) {
        // Appended as given: order and overlap with existing segments are not checked here.
        d->recordings.added.append(segment);
    }
}

// Looks the device up by name and needs no login, unlike the searches made through a connection
// handle.
QList<KVSimRecordSegment> KVSimFleet::recordSegments(const QString& name, int channel,
                                                     qint64 dayUs) const
{
    QMutexLocker lock(&m_mutex);
    for (const KVSimDevice& d : m_devices) {
        if (d.name == name)
            return segmentsLocked(&d, channel, dayUs);
    }
    return {};
}

void KVSimFleet::setDownloadSpeed(double speed)
{
    // Negative speeds are raised to 0, so -2 is stored as 0.
    setLocked(m_controls.downloadSpeed, qMax(0.0, speed));
}

void KVSimFleet::failDownloads(int atPercent)
{
    setLocked(m_controls.downloadFailPercent, atPercent);
}

int KVSimFleet::runningDownloads() const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    // All three tests are needed: running is not cleared by the finished callback, so done() sorts
    // out downloads that ended by themselves, and the pointer is null once a job has been stopped.
    for (const DownloadJob* j : m_downloads)
        n += j->running && j->download && !j->download->done() ? 1 : 0;
    return n;
}
