/*
 * Starts, finds, steers and ends plays of local record files, and the groups that play several of
 * them on one shared clock. A start function gets a file source, fills in a Play and passes it to
 * registerPlay, which creates the playback, starts it and returns the Play's address as the
 * client's handle. Later calls look that handle or the play's id up under m_mutex, take shared
 * pointers to the playbacks or the clock, and act on them mostly after unlocking. Ended plays stay
 * listed with running cleared, so their figures can still be read.
 */
#include "KVSimFleet.h"
#include "KVSimBytes.h"
#include "KVFrameDrawnEvent.h"

#include "KVDownload.h"
#include "KVFileListSource.h"
#include "KVLiveStream.h"
#include "KVPlayback.h"
#include "KVSdkEvent.h"
#include "KVWindowThread.h"
#include "QKVAdapter.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstring>

// Local plays of record files (single files, the time-range probe, file lists), synchronous
// groups of both forms, and what every play shares: lookups, end of play, clock control.
// Plays run on their own threads (KVPlayback); their objects are found under the fleet's
// lock and stopped after it is released.

namespace {

using KVSimBytes::hexOf;
using KVSimBytes::optionAlone;
using KVSimBytes::optionMember;
using KVSimBytes::optionProbe;
using KVSimBytes::optionRecordPlayer;
using KVSimBytes::pathField;

} // namespace

// ---------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------

KVSimFleet::Play* KVSimFleet::playById(quint32 id) const
{
    // Zero stands for no play. Without this test, a play whose id is still unset could match it.
    if (id == 0)
        return nullptr;
    for (Play* p : m_plays) {
        if (p->id == id && p->info.running)
            return p;
    }
    return nullptr;
}

KVSimFleet::Play* KVSimFleet::playByHandle(void* handle) const
{
    for (Play* p : m_plays) {
        // The handle is only compared with known addresses and never followed, so a stale or
        // foreign one finds nothing instead of being read.
        if (p == handle && p->info.running)
            return p;
    }
    return nullptr;
}

// Finds a living group by its id, by its address or, for local groups, by the group id kept in the
// caller's session value. Like the other lookups here it does not lock, so m_mutex must be held.
KVSimFleet::Group* KVSimFleet::groupOf(void* handle, quint32 id) const
{
    for (Group* g : m_groups) {
        if (!g->alive)
            continue;
        if ((id != 0 && g->id == id) || (handle && (g == handle
                                                    || (g->local && g->groupId
                                                        && quintptr(handle) == g->groupId))))
            return g;
    }
    return nullptr;
}

// Members are not stored in the group but gathered from the plays that point to it. Stopped ones
// drop out by themselves.
QList<KVSimFleet::Play*> KVSimFleet::membersOf(const Group* g) const
{
    QList<Play*> r;
    for (Play* p : m_plays) {
        if (p->group == g && p->info.running)
            r.append(p);
    }
    return r;
}

// The shared pointer keeps the playback alive for the caller even if the play is stopped
// meanwhile. It is null for an unknown id and for a probe, which has no playback.
std::shared_ptr<KVPlayback> KVSimFleet::playbackFor(quint32 id, QString* device) const
{
    Play* p = playById(id);
    if (device)
        *device = p ? p->info.device : QString();
    return p ? p->playback : nullptr;
}

// Ends everything that belongs to one connection or, with a null one, everything there is, local
// plays and groups included. It only marks and detaches; the stops are added to `retired` for the
// caller to run once the lock is released.
void KVSimFleet::endPlays(Connection* c, QList<std::function<void()>>* retired)
{
    for (Play* p : std::as_const(m_plays)) {
        if ((c && p->connection != c) || !p->info.running)
            continue;
        // A dead token marks events still under way as no longer wanted, and clearing running
        // hides the play from the lookups at once.
        p->token->alive = false;
        p->info.running = false;
        // The stop must not be made here. playEnded takes the lock on the play's own thread, so a
        // stop that waited for that thread with the lock held would never return.
        if (auto playback = p->playback)
            retired->append([playback]() { playback->stop(); });
        p->playback.reset();
    }
    for (DownloadJob* j : std::as_const(m_downloads)) {
        if ((c && j->connection != c) || !j->running)
            continue;
        j->token->alive = false;
        j->running = false;
        if (auto download = j->download)
            retired->append([download]() { download->stop(); });
        j->download.reset();
    }
    for (Group* g : std::as_const(m_groups)) {
        // Local groups have no connection, so they end only when everything does.
        if (!c || g->connection == c) {
            g->alive = false;
            g->token->alive = false;
        }
    }
}

void KVSimFleet::retireLater(QList<std::function<void()>> retired)
{
    if (retired.isEmpty())
        return;
    // The list is copied into the scheduled call, and the shared pointers in it keep each playback
    // and download alive until its stop has run.
    schedule(0, [retired]() {
        for (const auto& stop : retired)
            stop();
    });
}

// ---------------------------------------------------------------------------------------
// Starting and ending plays
// ---------------------------------------------------------------------------------------

// Under no lock: `p` is new, not yet in m_plays.
void* KVSimFleet::registerPlay(Play* p, std::unique_ptr<KVPlaySource> source, QWidget* widget,
                               qint64 fromUs)
{
    KVPlayback::Settings settings;
    settings.widget = widget;
    {
        QMutexLocker lock(&m_mutex);
        p->id = nextId();
        p->info.id = p->id;
        p->info.running = true;
        p->token = std::make_shared<KVSimToken>();
        p->drawnPending = std::make_shared<std::atomic<bool>>(false);
        if (p->group) {
            // Members run on the group's clock instead of one of their own, so a single change of
            // position or mode reaches all of them.
            settings.clock = p->group->clock;
            settings.grouped = true;
            p->info.groupPlayId = p->group->id;
        }
        // Listed before its playback exists, so that endPlays can already cancel it during the
        // unlocked stretch that follows. The second locked block looks for that.
        m_plays.append(p);
    }
    auto playback = std::make_shared<KVPlayback>(std::move(source), settings);
    p->info.firstUs = playback->firstUs();
    p->info.lastUs = playback->lastUs();
    const KVSimTokenPtr token = p->token;
    const Target target = p->target;
    // Both callbacks are set before start, since the play's thread may use them from then on.
    playback->ended = [this, p]() { playEnded(p); };
    if (target.receiver && widget) {
        const auto pending = p->drawnPending;
        playback->frameDrawn = [this, token, target, pending]() {
            // The flag lets one drawn event be under way at a time. It travels with the event, and
            // while it stays set further frames post nothing, so a busy receiver is not flooded.
            if (!pending->exchange(true))
                deliver({token}, target, new KVFrameDrawnEvent(target.user, pending));
        };
    }
    {
        QMutexLocker lock(&m_mutex);
        // The play or the whole fleet was ended while the playback was being built. The playback
        // is then stopped instead of started, and the lock is released first for the reason given
        // in endPlays.
        if (!p->info.running || !m_running) {
            p->info.running = false;
            lock.unlock();
            playback->stop();
            return nullptr;
        }
        // Stored before the start and under the same lock, so that an end reported at once by the
        // play's thread waits in playEnded until the play is complete.
        p->playback = playback;
        playback->start(fromUs);
        if (p->group && !p->group->positioned && !p->group->local) {
            // A remote group starts where its earliest member starts.
            qint64 earliest = playback->startUs();
            // If this member starts at 5 s and another at 3 s, the clock is set to 3 s. This is
            // repeated for each new member until a seek marks the group as positioned. Local
            // groups are placed in sysRecordPlay instead.
            for (Play* m : membersOf(p->group)) {
                if (m->playback)
                    earliest = qMin(earliest, m->playback->startUs());
            }
            p->group->clock->setPositionUs(earliest);
        }
    }
    return p;
}

// On the play's thread, without the lock.
void KVSimFleet::playEnded(Play* p)
{
    QList<Outgoing> out;
    {
        QMutexLocker lock(&m_mutex);
        // Looking the pointer up comes first, because nothing may be read through it unless the
        // fleet still lists it. A play that was stopped or has already reported its end is passed
        // over.
        if (!m_plays.contains(p) || !p->info.running || p->ended)
            return;
        // Set before the members are counted below, so that the last member to finish counts
        // itself.
        p->ended = true;
        Group* g = p->group;
        const bool remoteGroup = g && !g->local;
        auto endEvent = [&](const KVSimTokenPtr& token, const Target& target) {
            Outgoing o;
            o.tokens = {token};
            o.target = target;
            o.event = new KVSdkEvent(KVSdkEvent::PlayInfo, 11, target.user);
            out.append(o);
        };
        if (!remoteGroup) {
            endEvent(p->token, p->target);
        } else if (!g->endPosted && g->alive) {
            // A remote group ends when its last member does: every member and the page hear.
            bool all = true;
            // Only running members are asked, so one that was stopped does not hold up the end: of
            // three members with one stopped, the two others suffice.
            for (Play* m : membersOf(g))
                all = all && m->ended;
            if (all) {
                g->endPosted = true;
                for (Play* m : membersOf(g))
                    endEvent(m->token, m->target);
                endEvent(g->token, g->target);
            }
        }
        journalLocked(QStringLiteral("PlayEnded"), p->info.device,
                      QStringLiteral("id %1").arg(p->id), 11);
    }
    flush(out);
}

// Returns an opened source that the caller owns, or null if the path is empty or the file cannot
// be used. It has to be passed on either to a start, which takes it over, or to
// closeLocalPlayFile.
void* KVSimFleet::openLocalPlayFile(const char* path, qint64 lastUs)
{
    // Opened ahead of its play so that the window waits on no read of the file.
    KVWindowThread::offWindowThread("KVSimFleet::openLocalPlayFile");
    const QString name = path ? pathField(path, sizeof(LocalPlayFileRecord::path)) : QString();
    std::unique_ptr<KVFileListSource> source;
    if (!name.isEmpty())
        source = KVFileListSource::make({{name, 0, 0, qMax<qint64>(0, lastUs)}});
    // Ownership leaves with the raw pointer. From here on no smart pointer frees the source.
    void* opened = source.release();
    journalCall("OpenLocalPlayFile", QStringLiteral("path %1 %2").arg(name, hexOf(opened)),
                opened ? 1 : 0);
    return opened;
}

void KVSimFleet::closeLocalPlayFile(void* opened)
{
    // For sources that were never given to a start. After a start the source is already owned
    // there, and closing it would free it twice. A null pointer does nothing.
    delete static_cast<KVFileListSource*>(opened);
}

// Plays one file, or with the probe option only registers its times. The play's id goes back in
// file->port and the handle is the result. A file that cannot be read gives null and leaves
// file->port untouched.
void* KVSimFleet::startLocalPlay(int kind, const PlayWindowRecord* window,
                                 LocalPlayFileRecord* file, void* opened)
{
    const QString path = file ? pathField(file->path, sizeof file->path) : QString();
    const quint32 option = window ? window->option : 0;
    QString args = QStringLiteral("kind %1 option %2 path %3").arg(kind).arg(option).arg(path);
    // Taken over whatever comes of the start. Opened for another file it is not this play's.
    std::unique_ptr<KVFileListSource> ready(static_cast<KVFileListSource*>(opened));
    // Compares the path the source was opened with against the one requested now. On a mismatch
    // the source is freed and the file is opened again below.
    if (ready && ready->entries().value(0).path != path)
        ready.reset();
    else if (ready)
        args += QStringLiteral(" opened");
    std::unique_ptr<KVFileListSource> source;
    if (file && window && !path.isEmpty())
        source = ready ? std::move(ready) : KVFileListSource::make({{path, 0, 0, file->lastUs}});
    if (!source) {
        journalCall("StartLocalPlayHandle", args + QStringLiteral(" (cannot be read)"), 0);
        return nullptr;
    }
    auto* p = new Play;
    p->target = Target(file->receiver, file->user);
    // Kind 1 makes this play's times relative: playTimeRange then answers in whole seconds and
    // setPlayTimePos counts from the file's start.
    p->fileKind = kind == 1 ? 1 : 0;
    p->info.kind = option == optionProbe ? QStringLiteral("probe") : QStringLiteral("file");
    if (option == optionProbe) {
        // The probe only asks for the file's times: nothing plays.
        QMutexLocker lock(&m_mutex);
        p->id = nextId();
        p->info.id = p->id;
        p->info.running = true;
        p->token = std::make_shared<KVSimToken>();
        p->drawnPending = std::make_shared<std::atomic<bool>>(false);
        // With no playback to ask later, the times are taken from the source now. The source is
        // freed on return, but the play stays listed for playTimeRange until it is stopped.
        p->info.firstUs = source->firstUs();
        p->info.lastUs = source->lastUs();
        m_plays.append(p);
        file->port = p->id;
        journalLocked(QStringLiteral("StartLocalPlayHandle"), QString(),
                      args + QStringLiteral(" id %1").arg(p->id), p->id);
        return p;
    }
    void* h = registerPlay(p, std::move(source), window->surface, 0);
    // A zero port tells the caller that the play was ended before it could start.
    file->port = h ? p->id : 0;
    journalCall("StartLocalPlayHandle", args + QStringLiteral(" id %1").arg(file->port),
                file->port);
    return h;
}

int KVSimFleet::stopLocalPlay(void* handle)
{
    QList<std::function<void()>> retired;
    int result = KV_ERR_HANDLE;
    {
        QMutexLocker lock(&m_mutex);
        Play* p = playByHandle(handle);
        // A play that belongs to a connection is refused here with a handle error. So is a second
        // stop, since the lookup finds running plays only.
        if (p && !p->connection) {
            p->token->alive = false;
            p->info.running = false;
            if (auto playback = p->playback) {
                const KVPlayback::Stats st = playback->stats();
                // The figures are saved before the playback is let go, because plays() falls back
                // on this stored copy afterwards.
                p->info.shown = st.shown;
                p->info.playedUs = playback->playedUs();
                retired.append([playback]() { playback->stop(); });
            }
            p->playback.reset();
            result = 0;
        }
        journalLocked(QStringLiteral("StopLocalPlayHandle"), QString(),
                      QStringLiteral("%1 id %2").arg(hexOf(handle)).arg(p ? p->id : 0), result);
    }
    // Run at once on the caller's thread but outside the lock, so the play's thread can still get
    // through playEnded.
    for (const auto& stop : retired)
        stop();
    return result;
}

namespace {
// The list's entries copied: the caller frees them right after its call.
QVector<KVFileListSource::Entry> entriesOf(const LocalFileListRecord* list)
{
    QVector<KVFileListSource::Entry> entries;
    for (quint32 k = 0; k < list->count; ++k) {
        const FileListEntry& e = list->entries[k];
        // Negative times are raised to 0, and the path is read within the size of its field.
        entries.append({pathField(e.path, sizeof e.path), qMax<qint64>(0, e.start),
                        qMax<qint64>(0, e.end)});
    }
    return entries;
}

bool listFits(const LocalFileListRecord* list)
{
    // Has to hold before entriesOf is called, which goes through the entries without checks of its
    // own. An empty list is refused like a missing one, and 100000 files is the upper limit.
    return list && list->entries && list->count > 0 && list->count <= 100000;
}
} // namespace

// The list counterpart of openLocalPlayFile, with the same ownership: the result goes to
// startLocalFileListPlay or to closeLocalPlayFile, which deletes the same type.
void* KVSimFleet::openLocalFileList(const LocalFileListRecord* list)
{
    // Opened ahead of its play so that the window waits on no read of the files.
    KVWindowThread::offWindowThread("KVSimFleet::openLocalFileList");
    std::unique_ptr<KVFileListSource> source;
    if (listFits(list))
        source = KVFileListSource::make(entriesOf(list));
    void* opened = source.release();
    journalCall("OpenLocalFileList",
                QStringLiteral("files %1 %2").arg(list ? list->count : 0).arg(hexOf(opened)),
                opened ? 1 : 0);
    return opened;
}

// Plays several files as one, alone or as a member of a local group. An opened source is used as
// it stands, without comparison with the list, so it must come from the same entries.
void* KVSimFleet::startLocalFileListPlay(const PlayWindowRecord* window, LocalFileListRecord* list,
                                         void* opened)
{
    // Taken over whatever comes of the start.
    std::unique_ptr<KVFileListSource> ready(static_cast<KVFileListSource*>(opened));
    if (!window || !listFits(list)) {
        journalCall("StartLocalFileListPlay", QStringLiteral("bad request"), 0);
        return nullptr;
    }
    QString args = QStringLiteral("files %1 option %2 group %3 window %4")
                       .arg(list->count).arg(window->option).arg(window->groupId)
                       .arg(window->windowIndex);
    if (ready)
        args += QStringLiteral(" opened");
    std::unique_ptr<KVFileListSource> source =
        ready ? std::move(ready) : KVFileListSource::make(entriesOf(list));
    Group* group = nullptr;
    if (source && window->option == optionMember) {
        QMutexLocker lock(&m_mutex);
        // The window's group id is compared with the id of the group itself, since no handle is
        // passed. A group that is unknown, ended or remote refuses the play, which is signalled by
        // dropping the source.
        group = groupOf(nullptr, window->groupId);
        if (!group || !group->local)
            source.reset();
    }
    if (!source) {
        journalCall("StartLocalFileListPlay", args + QStringLiteral(" (refused)"), 0);
        return nullptr;
    }
    auto* p = new Play;
    p->target = Target(list->receiver, list->user);
    p->group = group;
    p->info.kind = QStringLiteral("list");
    // Read in a statement of its own. Inside the call below, the source might already be moved
    // away when this argument is evaluated, as the order of arguments is not fixed.
    const qint64 from = source->firstUs();
    void* h = registerPlay(p, std::move(source), window->surface, from);
    list->playId = h ? p->id : 0;
    // The surface and the entry size let a caller's window record and list layout be checked.
    journalCall("StartLocalFileListPlay",
                args + QStringLiteral(" id %1 surface %2 entry %3")
                           .arg(list->playId).arg(hexOf(window->surface))
                           .arg(sizeof(FileListEntry)),
                list->playId);
    return h;
}

int KVSimFleet::playTimeRange(void* handle, quint32 port, qint64* start, qint64* end)
{
    // Both results are cleared first, so a failed call leaves zeros rather than the caller's old
    // values. Either pointer may be null.
    if (start)
        *start = 0;
    if (end)
        *end = 0;
    QMutexLocker lock(&m_mutex);
    // The port has precedence, and the handle is tried only if no running play has that id.
    Play* p = playById(port);
    if (!p)
        p = playByHandle(handle);
    if (!p || p->connection) {
        journalLocked(QStringLiteral("GetPlayTimeRange"), QString(),
                      QStringLiteral("port %1 (no such play)").arg(port), KV_ERR_HANDLE);
        return KV_ERR_HANDLE;
    }
    qint64 a = p->info.firstUs, b = p->info.lastUs;
    if (p->fileKind == 1) {
        // Seconds from the file's start.
        b = (b - a + 500000) / 1000000;
        a = 0;
    }
    if (start)
        *start = a;
    if (end)
        *end = b;
    journalLocked(QStringLiteral("GetPlayTimeRange"), QString(),
                  QStringLiteral("port %1 range %2 %3").arg(port).arg(a).arg(b), 0);
    return 0;
}

int KVSimFleet::setPlayTimePos(void* handle, quint32 id, qint64 us, const char* operation)
{
    QList<std::shared_ptr<KVPlayback>> seeks;
    qint64 at = us;
    int result = KV_ERR_HANDLE;
    {
        QMutexLocker lock(&m_mutex);
        Play* p = playById(id);
        if (!p)
            p = playByHandle(handle);
        if (p && p->playback) {
            // The time counts from the start of the file here. With a first time of 1,000,000 a
            // request for 2,500,000 seeks to 3,500,000, and a negative request goes to the start.
            if (p->fileKind == 1)
                at = p->info.firstUs + qMax<qint64>(0, us);
            if (p->group) {
                // Members of a group are sought one by one while the group stands; the
                // group's clock goes with them.
                p->group->clock->setPositionUs(at);
                // Keeps the later automatic placement, in registerPlay or at the group's start,
                // from overwriting the position chosen here.
                p->group->positioned = true;
            }
            seeks.append(p->playback);
            result = 0;
        }
        journalLocked(QLatin1String(operation), p ? p->info.device : QString(),
                      QStringLiteral("id %1 time %2").arg(id).arg(us), result);
    }
    for (const auto& playback : seeks)
        playback->seek(at);
    return result;
}

// Sets speed or direction modes on a clock, found by a group's id or a play's. A member's id
// stands for its whole group, because they share the clock. The selector and window are only
// journaled.
int KVSimFleet::setPlayMode(void* handle, quint32 id, int mode, int selector, void* window,
                            int extra)
{
    std::shared_ptr<KVPlayClock> clock;
    QList<std::shared_ptr<KVPlayback>> members;
    int result = KV_ERR_HANDLE;
    QString device;
    {
        QMutexLocker lock(&m_mutex);
        Group* g = groupOf(nullptr, id);
        Play* p = g ? nullptr : playById(id);
        if (p && p->group)
            g = p->group;
        if (g) {
            clock = g->clock;
            g->mode = mode;
            for (Play* m : membersOf(g)) {
                m->info.mode = mode;
                m->info.extra = extra;
                if (m->playback)
                    members.append(m->playback);
            }
        } else if (p && p->playback) {
            clock = p->playback->clock();
            p->info.mode = mode;
            p->info.extra = extra;
            members.append(p->playback);
            device = p->info.device;
        }
        // Without a clock the id matched nothing playable and the handle error stays. With one,
        // only a mode the clock knows goes on to setMode below.
        if (clock)
            result = KVPlayClock::isMode(mode) ? 0 : KV_ERR_PARAM;
        journalLocked(QStringLiteral("SetPlayMode"), device,
                      QStringLiteral("id %1 mode %2 selector %3 window %4 extra %5").arg(id)
                          .arg(mode).arg(selector).arg(hexOf(window)).arg(extra),
                      result);
    }
    if (result != 0)
        return result;
    clock->setMode(mode);
    // Single frame: every call shows one more frame.
    if (mode == KVPlayClock::SingleFrame) {
        // Every member steps, so the pictures of a group stay together.
        for (const auto& m : members)
            m->step();
    }
    return 0;
}

int KVSimFleet::createPicture(const PictureFromRecordRequest* request)
{
    const QString record = request ? pathField(request->recordPath, sizeof request->recordPath)
                                   : QString();
    const QString picture =
        request ? pathField(request->picturePath, sizeof request->picturePath) : QString();
    // Evaluated from left to right, so nothing is read or saved unless both paths are given. It
    // opens the record on its own and needs no play.
    const bool ok = !record.isEmpty() && !picture.isEmpty()
                    && KVLiveStream::savePicture(KVPlayback::firstPicture(record), picture);
    journalCall("CreatePicbylocalFile", QStringLiteral("%1 -> %2").arg(record, picture),
                ok ? 0 : KV_FAILED);
    return ok ? 0 : KV_FAILED;
}

// ---------------------------------------------------------------------------------------
// Synchronous groups
// ---------------------------------------------------------------------------------------

void* KVSimFleet::createSysRecordPlay(int factoryType, void** session,
                                      const SysPlayContext* context, int local)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = local ? nullptr : liveConnection(session ? *session : nullptr);
    KVSimDevice* d = c ? loggedInDevice(c) : nullptr;
    // A remote group needs a logged-in device, a local one only the two pointers. The refusal
    // comes before anything is allocated.
    if (!session || !context || (!local && !d)) {
        journalLocked(QStringLiteral("CreateSysRecordPlay"), d ? d->name : QString(),
                      QStringLiteral("factory %1 local %2 (refused)").arg(factoryType)
                          .arg(local),
                      0);
        return nullptr;
    }
    auto* g = new Group;
    g->id = nextId();
    g->local = local != 0;
    g->factoryType = factoryType;
    g->connection = c;
    g->token = std::make_shared<KVSimToken>();
    g->target = Target(context->receiver, context->user);
    g->clock = std::make_shared<KVPlayClock>(false);
    if (g->local) {
        // The group id is written only over a zero; a non-zero value stays as it is.
        if (*session == nullptr)
            *session = reinterpret_cast<void*>(quintptr(nextId()));
        // A value brought by the caller, such as 7, is kept as the group id, and groupOf then
        // accepts 7 as a handle. The group's own id is a separate number.
        g->groupId = quintptr(*session);
    }
    m_groups.append(g);
    journalLocked(QStringLiteral("CreateSysRecordPlay"), d ? d->name : QString(),
                  QStringLiteral("factory %1 local %2 group %3 play id %4").arg(factoryType)
                      .arg(local).arg(g->groupId).arg(g->id),
                  g->id);
    return g;
}

// action: 0 start, 1 stop, 2 destroy.
int KVSimFleet::sysRecordPlay(void* session, void* group, int local, int action)
{
    static const char* names[] = {"StartSysRecordPlay", "StopSysRecordPlay",
                                  "DestroySysRecordPlay"};
    std::shared_ptr<KVPlayClock> clock;
    {
        QMutexLocker lock(&m_mutex);
        Group* g = nullptr;
        for (Group* x : std::as_const(m_groups)) {
            // As in playByHandle, the address is only compared. A destroyed group no longer
            // matches, so any further action on it gives a handle error.
            if (x == group && x->alive)
                g = x;
        }
        if (g) {
            clock = g->clock;
            if (action == 0 && !g->positioned) {
                // Never sought: the group starts where its earliest member starts.
                qint64 earliest = -1;
                for (Play* m : membersOf(g)) {
                    // Members whose playback is missing are left out. The -1 means that none has
                    // been found yet, and in that case the clock keeps its position.
                    if (m->playback && (earliest < 0 || m->playback->startUs() < earliest))
                        earliest = m->playback->startUs();
                }
                if (earliest >= 0)
                    g->clock->setPositionUs(earliest);
                // Set even without members, so that a start after a stop carries on from where the
                // clock stands instead of going back to the beginning.
                g->positioned = true;
            }
            if (action == 2) {
                // Destroying ends the group's events and lookups but stops no member. Each play is
                // still to be stopped by itself.
                g->alive = false;
                g->token->alive = false;
            }
        }
        journalLocked(QLatin1String(names[qBound(0, action, 2)]), QString(),
                      QStringLiteral("%1 group %2 local %3").arg(hexOf(session), hexOf(group))
                          .arg(local),
                      g ? 0 : KV_ERR_HANDLE);
        if (!g)
            return KV_ERR_HANDLE;
    }
    // Only a start lets the clock run; stopping and destroying both halt it. The shared pointer
    // taken above keeps the clock valid outside the lock.
    clock->setRunning(action == 0);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Control interface
// ---------------------------------------------------------------------------------------

QList<KVSimFleet::PlayInfo> KVSimFleet::plays() const
{
    QMutexLocker lock(&m_mutex);
    QList<PlayInfo> r;
    for (const Play* p : m_plays) {
        PlayInfo info = p->info;
        if (p->playback) {
            const KVPlayback::Stats st = p->playback->stats();
            info.shown = st.shown;
            info.skipped = st.skipped;
            info.playedUs = p->playback->playedUs();
            info.clockUs = p->playback->clock()->nowUs();
            info.atEnd = p->playback->atEnd();
            info.clipping = p->playback->clipping();
            // A play may have no painter, and the painted figures then keep their stored values.
            if (KVFramePainter* painter = p->playback->painter()) {
                info.painted = painter->painted();
                info.paintedFrameUs = painter->paintedFrameUs();
            }
        }
        r.append(info);
    }
    return r;
}

// Searches all listed plays, stopped ones too, unlike playById. An unknown id gives a default
// PlayInfo. The lock is taken inside plays(), so callers should not hold it.
KVSimFleet::PlayInfo KVSimFleet::play(quint32 id) const
{
    for (const PlayInfo& info : plays()) {
        if (info.id == id)
            return info;
    }
    return PlayInfo();
}

void KVSimFleet::setManualPlayClock(bool manual)
{
    // The time source belongs to the clock class and not to this fleet, so the switch applies to
    // every play clock in the process.
    KVPlayClock::setManualSource(manual);
}

void KVSimFleet::advancePlayClock(qint64 ms)
{
    KVPlayClock::advanceSource(ms);
}

// Tells whether every running play has nothing left to do at the present source time, for instance
// after advancePlayClock. Stopped plays and probes count as caught up, and so does an empty list.
bool KVSimFleet::playsCaughtUp() const
{
    // Read once, so that all plays are measured against the same moment.
    const qint64 now = KVPlayClock::sourceMs();
    QMutexLocker lock(&m_mutex);
    return std::all_of(m_plays.cbegin(), m_plays.cend(), [now](const Play* p) {
        return !p->info.running || !p->playback || p->playback->idleAt(now);
    });
}
