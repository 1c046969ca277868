#include "KVLocalRecordOperator.h"

#include "RecordingLog.h"
#include "RecordFileRecovery.h"
#include "RecordFileTimes.h"

#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVLocalRecordFileInfo.h"
#include "KVLocalRecordFileInfosMng.h"
#include "KVLocalRecordFileMng.h"
#include "KVLocalRecordRunningInfoModel.h"
#include "KVLocalRecordStrategy.h"
#include "KVMediaFiles.h"
#include "KVReadRetry.h"
#include "KVRecordClock.h"
#include "KVRecordScheModelManager.h"
#include "KVTreeModel.h"
#include "KVWindowThread.h"
#include "MediaFileNames.h"
#include "QKVAdapter.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <QTimerEvent>

namespace {
KVLocalRecordOperator *g_instance = nullptr;
KVLocalRecordOperator *g_existing = nullptr;

quint32 previewIdOf(void *preview)
{
    return kvAdapterObjectId(preview);
}

bool loggedIn(const KVDevice *device)
{
    return device && device->status() == KVDevice::LoggedIn;
}
} // namespace

KVLocalRecordOperator *KVLocalRecordOperator::instance()
{
    if (!g_instance)
        g_instance = new KVLocalRecordOperator;
    return g_instance;
}

KVLocalRecordOperator *KVLocalRecordOperator::existing()
{
    return g_existing;
}

KVLocalRecordOperator::KVLocalRecordOperator(QObject *parent)
    : QObject(parent)
    , m_channelListMutex(KVTreeServices::recorderMutex())
{
    qRegisterMetaType<LocalRecordResults>("LocalRecordResults");
    g_existing = this;
    KVRecordScheModelManager::instance();
    rebuildStrategyTimes();
    m_lastPassTime = KVRecordClock::now();
    m_readRetryMs = KVRecordClock::elapsedMs();
    KVTreeModel *tree = KVTreeModel::instance();
    connect(tree, &KVTreeModel::curSavePathChangeReq, this,
            &KVLocalRecordOperator::switchLocalRecordFilepathRes);
    connect(this, &KVLocalRecordOperator::addRecordFileReq, tree, &KVTreeModel::addRecordFile);
    KVLocalRecordFileMng *policy = KVLocalRecordFileMng::instance();
    connect(policy, &KVLocalRecordFileMng::switchLocalRecordFilepath, this,
            &KVLocalRecordOperator::switchLocalRecordFilepathRes);
    connect(policy, &KVLocalRecordFileMng::DirFullSignal, this,
            &KVLocalRecordOperator::DirFullShowMsg);
    connect(policy, &KVLocalRecordFileMng::doWorkReq, this, &KVLocalRecordOperator::startWork);
}

KVLocalRecordOperator::~KVLocalRecordOperator()
{
    if (KVTreeServices::recorder() == this)
        KVTreeServices::setRecorder(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
    if (g_existing == this)
        g_existing = nullptr;
}

// ---------------------------------------------------------------- the tick

void KVLocalRecordOperator::recoverAtStart(KVLocalRecordFileInfosMng *index,
                                           const QStringList &saveFolders)
{
    m_recoveryIndex = index;
    m_recoveryFolders = saveFolders;
    m_recoveryPending = index != nullptr;
}

void KVLocalRecordOperator::doWork()
{
    if (m_recoveryPending) {
        // Before the first pass: a file opened now could be taken for one a killed session
        // left, and the rows are made to match the files before any is added.
        // Asked between files: the exit does not wait for thousands of them.
        const RecordFileRecovery done = RecordFileRecovery::run(
            m_recoveryIndex, m_recoveryFolders, [this] { return m_stopAsked.load(); });
        m_recoveryIndex = nullptr;
        m_recoveryFolders.clear();
        m_recoveryPending = false;
        emit startRecoveryDone(done.timesRead, done.frameless, done.indexed);
    }
    if (m_stopAsked || m_closed)
        return;
    if (!m_timerId)
        m_timerId = startTimer(kTickMs);
}

void KVLocalRecordOperator::requestStop()
{
    m_stopAsked = true;
}

void KVLocalRecordOperator::quitWork()
{
    QMutexLocker lock(&KVTreeServices::scheduleMutex());
    QMutexLocker channels(&m_channelListMutex);
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void KVLocalRecordOperator::startWork()
{
    m_stopFlag = false;
}

void KVLocalRecordOperator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        tick();
    else
        QObject::timerEvent(event);
}

void KVLocalRecordOperator::tick()
{
    if (m_closed || m_recoveryPending)
        return;
    // Settings another program kept from being read at start (the schedule, the alarm
    // linkage, the group tree) are read again here, on this thread, one reader an ask; the
    // passes that follow record on them as they would have from the start. The interval runs
    // from the end of an ask, so a lasting lock leaves the passes their time between asks.
    if (KVRecordClock::elapsedMs() - m_readRetryMs >= kReadRetryMs) {
        KVReadRetry::askNext([this] { return m_stopAsked.load(); });
        m_readRetryMs = KVRecordClock::elapsedMs();
    }
    KVLocalRecordFileMng::instance()->checkDisk(m_stopFlag);
    if (!m_stopFlag && KVTreeModel::instance()->noUsableSavePath()) {
        {
            // Nothing is left writing to a drive that went away or stopped taking files.
            QMutexLocker lock(&KVTreeServices::scheduleMutex());
            QMutexLocker channels(&m_channelListMutex);
            if (m_closed)
                return;
            stopEverything(true);
            m_stopFlag = true;
        }
        // A drive that is full, away or takes no files is told by the disk policy, once, and
        // used again by itself; with every save path excluded the operator is asked for one.
        if (!KVTreeModel::instance()->anySavePathChosen())
            refuseSavePath();
    }
    QMutexLocker lock(&KVTreeServices::scheduleMutex());
    QMutexLocker channels(&m_channelListMutex);
    // stopAll may have run between the check above and the lock.
    if (m_closed)
        return;
    rebuildStrategyTimes();
    if (!m_stopFlag)
        recordPass();
    reportStates();
}

int KVLocalRecordOperator::statusNow(const KVGroupChannel *channel, int scheduleState,
                                     int waiting) const
{
    if (!channel->IsStart || scheduleState != 0)
        return 2;
    const KVDevice *device = channel->m_device;
    // Connecting: logging in, or again after its connection was lost (the device away).
    if (device && device->status() == KVDevice::Connecting)
        return 8;
    if (!loggedIn(device))
        return 3;
    if (m_recordResults.contains(const_cast<KVGroupChannel *>(channel)))
        return 0;
    if (waiting != 0)
        return waiting;
    if (m_retryAt.contains(const_cast<KVGroupChannel *>(channel)))
        return 6;
    return 4;
}

// Runs with both mutexes held, after the pass: every channel of the schedule, whatever made
// its state (a pass, a drive, a device, the schedule, an event), is reported as it is now.
void KVLocalRecordOperator::reportStates()
{
    KVRecordScheModelManager *manager = KVRecordScheModelManager::existing();
    if (!manager)
        return;
    int waiting = 0;
    QString why;
    KVTreeModel *tree = KVTreeModel::instance();
    if (tree->noUsableSavePath()) {
        waiting = tree->waitingForSpace() ? 5 : 7;
        why = tree->waitReasons();
    }
    for (KVLocalRecordStrategy *strategy : manager->strategies()) {
        const int scheduleState = scheduleStateOf(strategy);
        for (KVGroupChannel *ch : strategy->channels()) {
            const int status = statusNow(ch, scheduleState, waiting);
            const QString reason = status == waiting ? why : QString();
            if (m_reported.value(ch->ID, -1) != status
                || m_reportedReason.value(ch->ID) != reason)
                report(ch, status, scheduleState, reason);
        }
    }
}

void KVLocalRecordOperator::rebuildStrategyTimes()
{
    m_strategyTimes.clear();
    KVRecordScheModelManager *manager = KVRecordScheModelManager::existing();
    if (!manager)
        return;
    for (const KVLocalRecordStrategy *s : manager->strategies())
        m_strategyTimes.insert(int(s->ID), manager->strategyMasks(s->ID));
}

int KVLocalRecordOperator::scheduleStateOf(const KVLocalRecordStrategy *strategy) const
{
    if (!strategy)
        return -2;
    return scheduleStateIn(m_strategyTimes.value(int(strategy->ID)), KVRecordClock::now());
}

// Runs with both mutexes held: the tree's removals take only the channel-list mutex, and the
// maps of open streams must not change under them.
void KVLocalRecordOperator::recordPass()
{
    KVRecordScheModelManager *manager = KVRecordScheModelManager::existing();
    const QDateTime now = KVRecordClock::now();
    // The day check goes by the local date; the streams stay open and the files go on in the
    // new day's folder. Before the channels' lengths, so that a file is not switched twice in
    // one pass.
    if (m_lastPassTime.date() != now.date()) {
        m_lastPassTime = now;
        const QList<KVGroupChannel *> open = m_previewHandles.keys();
        for (KVGroupChannel *ch : open) {
            if (m_closed)
                return;
            if (ch->m_device)
                switchFile(ch);
        }
    }
    if (manager) {
        for (KVLocalRecordStrategy *strategy : manager->strategies()) {
            m_lastScheduleState = scheduleStateOf(strategy);
            QMutexLocker lock(&m_channelListMutex);
            for (KVGroupChannel *ch : strategy->channels()) {
                // stopAll takes effect between two channels, without the mutexes this pass
                // holds: no further device call is made once the window closes.
                if (m_closed)
                    return;
                const KVDevice *device = ch->m_device;
                if (device && (device->status() == KVDevice::LoggedOut
                               || device->status() == KVDevice::Connecting))
                    continue;
                if (m_lastScheduleState == 0 && ch->IsStart)
                    startOrContinue(ch);
                else
                    stopRecording(ch, false);
                checkFileSwitch(ch);
            }
        }
    }
}

void KVLocalRecordOperator::startOrContinue(KVGroupChannel *channel)
{
    if (!channel)
        return;
    KVDevice *device = channel->m_device;
    if (m_previewHandles.value(channel)) {
        if (m_recordResults.contains(channel))
            return;
        if (!loggedIn(device) || !device->handle())
            return;
        const auto retry = m_retryAt.constFind(channel);
        if (retry != m_retryAt.cend() && KVRecordClock::elapsedMs() < retry.value())
            return;
        qCDebug(lcRecording) << "startRecord:" << channel->Name;
        startRecordFile(channel);
        return;
    }
    if (!loggedIn(device))
        return;
    if (KVTreeModel::instance()->noUsableSavePath()) {
        report(channel, 5);
        return;
    }
    if (device->handle())
        startPreview(device->handle(), channel);
    else
        report(channel, 4);
}

void KVLocalRecordOperator::startPreview(void *handle, KVGroupChannel *channel)
{
    PreviewRequest request;
    request.channel = quint32(channel->NO);
    request.stream = channel->m_recordStrategy
                         ? quint8(channel->m_recordStrategy->LocalRecordStreamType & 0xff)
                         : 0;
    request.zero = 0;
    request.one = 1;
    request.receiver = this;
    request.user = this;
    request.mode = 3;
    const PreviewWindow window;
    void *preview = QKVAdapterStartPreview(handle, &request, &window);
    if (!preview)
        return;
    m_previewHandles.insert(channel, preview);
    m_streamConnections.insert(channel, handle);
    // Closed during the call: the stream is closed with the others, no file starts.
    if (m_closed)
        return;
    if (QKVAdapterGetCurPlayedTime(handle, previewIdOf(preview), 0, nullptr) != 0)
        startRecordFile(channel);
    else
        report(channel, 4);
}

void KVLocalRecordOperator::startRecordFile(KVGroupChannel *channel)
{
    void *preview = m_previewHandles.value(channel);
    void *handle = m_streamConnections.value(channel);
    if (!preview)
        return;
    const quint32 id = previewIdOf(preview);
    const qint64 t = QKVAdapterGetCurPlayedTime(handle, id, 0, nullptr);
    if (t == 0) {
        report(channel, 4);
        return;
    }
    // Named, and placed in its day folder, by the instant in UTC: the index's time base.
    const QDateTime start = MediaFileNames::deviceTimeToInstant(t);
    // On this platform the path keeps its own separators: a back-slashed one would be one file
    // name in the current folder.
    const QString name =
        KVMediaFiles::localRecordFileName(start, channel, kScheduledRecordingType);
    if (name.isEmpty()) {
        report(channel, 6);
        refuseSavePath();
        return;
    }
    LocalRecordRequest request{};
    KVMediaFiles::copyUtf8(request.recordPath, name, int(sizeof request.recordPath));
    const int r = QKVAdapterStartlocalrecordEx(handle, id, &request);
    if (r != 0) {
        // Not recording: said so, and tried again a little later rather than every pass. A
        // drive that takes no files is found by a real write and left for another.
        qCDebug(lcRecording) << "record file did not start:" << name << r;
        m_retryAt.insert(channel, KVRecordClock::elapsedMs() + kRetryMs);
        report(channel, 6);
        KVTreeModel::instance()->refuseWrite(name, 0);
        return;
    }
    m_retryAt.remove(channel);
    m_recordResults.insert(channel, 0);
    m_savePathRefused = false;
    report(channel, 0);
    openRecord(channel, name);
}

void KVLocalRecordOperator::openRecord(KVGroupChannel *channel, const QString &name)
{
    // The file's length counts from here: a file begun after a drop-out is not cut at the
    // minute the file before the drop-out would have been.
    channel->m_recordTime = KVRecordClock::now().toUTC();
    m_fileStartMs.insert(channel, KVRecordClock::elapsedMs());
    KVLocalRecordFileInfo *record = nullptr;
    if (KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current()) {
        record = index->create(channel, name);
        m_openFiles.insert(channel, record);
    }
    // The drive counts the files started on it: an older copy of it is told from it.
    KVTreeModel::instance()->recordFileStarted(name);
    if (record)
        emit addRecordFileReq(record);
}

// The next file of a recording channel: the adapter goes on in it at once, the group of frames
// in progress beginning it, so the two files neither share a second nor leave one out. The
// closed file's times are read from it. Where the switch cannot be made the file is closed and
// the next pass starts a new one.
void KVLocalRecordOperator::switchFile(KVGroupChannel *channel)
{
    void *preview = m_previewHandles.value(channel);
    KVLocalRecordFileInfo *old = m_openFiles.value(channel);
    if (!preview || !m_recordResults.contains(channel))
        return;
    void *handle = m_streamConnections.value(channel);
    const quint32 id = previewIdOf(preview);
    const qint64 t = QKVAdapterGetCurPlayedTime(handle, id, 0, nullptr);
    const QString name =
        t != 0 && old ? KVMediaFiles::localRecordFileName(MediaFileNames::deviceTimeToInstant(t),
                                                          channel, kScheduledRecordingType)
                      : QString();
    SwitchRecordRequest request{};
    if (!name.isEmpty() && name != old->filePath)
        KVMediaFiles::copyUtf8(request.path, name, int(sizeof request.path));
    if (request.path[0] == 0 || QKVAdapterSwitchRecordFile(handle, id, &request) != 0) {
        closeFile(channel);
        return;
    }
    m_openFiles.remove(channel);
    qint64 first = 0;
    qint64 last = 0;
    readRecordFileTimes(old->filePath, &first, &last);
    KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current();
    if (index)
        index->setTimes(old, first, last);
    openRecord(channel, name);
}

void KVLocalRecordOperator::closeFile(KVGroupChannel *channel)
{
    void *preview = m_previewHandles.value(channel);
    if (!preview)
        return;
    qint64 first = 0;
    qint64 last = 0;
    void *handle = m_streamConnections.value(channel);
    QKVAdapterStoplocalrecord(handle, previewIdOf(preview), &first, &last, 0, 0);
    // A refused end is a refused write like one while recording, also where the stream closes
    // now (the channel stopped, the client ending): the file keeps the times it holds, and the
    // drive is judged and told as for any refusal (at the end, the log alone says it).
    const int refused = QKVAdapterGetRecordEndRefusal(handle, previewIdOf(preview));
    QString refusedPath;
    if (KVLocalRecordFileInfo *record = m_openFiles.take(channel)) {
        refusedPath = record->filePath;
        if (KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current())
            closeRecord(index, record, first, last);
    }
    m_recordResults.remove(channel);
    m_fileStartMs.remove(channel);
    if (refused != 0)
        refuseDrive(channel, refusedPath, refused);
}

void KVLocalRecordOperator::closeRecord(KVLocalRecordFileInfosMng *index,
                                        KVLocalRecordFileInfo *record, qint64 first, qint64 last)
{
    // A file that never got a frame is no recording: the adapter removed it, and its row (this
    // recorder's own, of the file it had just begun) goes with it. A row the database keeps is
    // stored without times, as any, and goes at the next start.
    if ((first == 0 || last == 0) && !QFileInfo::exists(record->filePath)
        && index->take(record)) {
        if (KVTreeModel *tree = KVTreeModel::existing())
            tree->dropRecordFile(record);
        else
            delete record;
        return;
    }
    index->setTimes(record, first, last);
}

void KVLocalRecordOperator::closeStream(KVGroupChannel *channel)
{
    void *preview = m_previewHandles.value(channel);
    if (preview) {
        closeFile(channel);
        QKVAdapterStopPreview(m_streamConnections.value(channel), preview);
    }
    m_previewHandles.remove(channel);
    m_streamConnections.remove(channel);
    m_recordResults.remove(channel);
    m_openFiles.remove(channel);
    m_retryAt.remove(channel);
    m_fileStartMs.remove(channel);
}

void KVLocalRecordOperator::stopRecording(KVGroupChannel *channel, bool clearing)
{
    if (!channel)
        return;
    if (clearing) {
        channel->IsStart = false;
        channel->IsChecked = false;
    }
    if (!m_previewHandles.value(channel) || !channel->m_device)
        return;
    closeStream(channel);
    report(channel, 2);
    qCDebug(lcRecording) << "stopRecord:" << channel->Name;
}

void KVLocalRecordOperator::checkFileSwitch(KVGroupChannel *channel)
{
    if (!channel || !channel->m_recordStrategy || !m_recordResults.contains(channel))
        return;
    // The length is measured on the monotonic clock from the start of the file that is open: a
    // wall clock set back an hour would keep the file open an hour longer, one set ahead would
    // cut it at once.
    const auto started = m_fileStartMs.constFind(channel);
    if (started == m_fileStartMs.cend())
        return;
    if (KVRecordClock::elapsedMs() - started.value()
        < qint64(channel->m_recordStrategy->SwitchFileTime) * 60 * 1000)
        return;
    if (channel->m_device)
        switchFile(channel);
}

void KVLocalRecordOperator::customEvent(QEvent *event)
{
    if (int(event->type()) != KVSdkEvent::NewRecordFile)
        return;
    auto *e = static_cast<KVSdkEvent *>(event);
    QMutexLocker lock(&KVTreeServices::scheduleMutex());
    QMutexLocker channels(&m_channelListMutex);
    if (!e->user)
        return;
    for (auto it = m_previewHandles.cbegin(); it != m_previewHandles.cend(); ++it) {
        if (it.value() != e->user)
            continue;
        KVGroupChannel *channel = it.key();
        // A file the drive refused was ended where its bytes end: closed here with its times
        // like any other, and the save path judged at once.
        const KVLocalRecordFileInfo *open = m_openFiles.value(channel);
        const QString refusedPath = e->code != 0 && open ? open->filePath : QString();
        if (channel->m_device)
            closeFile(channel);
        channel->m_recordTime = QDateTime();
        m_fileStartMs.remove(channel);
        if (e->code != 0)
            refuseDrive(channel, refusedPath, e->code);
        return;
    }
}

// ---------------------------------------------------------------- stopping everything

void KVLocalRecordOperator::stopEverything(bool reportFull)
{
    const QList<KVGroupChannel *> open = m_previewHandles.keys();
    for (KVGroupChannel *ch : open) {
        closeStream(ch);
        if (reportFull)
            report(ch, 5, -1);
    }
    m_previewHandles.clear();
    m_streamConnections.clear();
    m_recordResults.clear();
    m_openFiles.clear();
    m_fileStartMs.clear();
    m_retryAt.clear();
}

void KVLocalRecordOperator::switchLocalRecordFilepathRes()
{
    changeVideoPathToStopAll();
}

void KVLocalRecordOperator::changeVideoPathToStopAll()
{
    QMutexLocker lock(&KVTreeServices::scheduleMutex());
    QMutexLocker channels(&m_channelListMutex);
    stopEverything(false);
}

void KVLocalRecordOperator::DirFullShowMsg(bool goOn)
{
    if (goOn) {
        m_stopFlag = false;
        return;
    }
    QMutexLocker lock(&KVTreeServices::scheduleMutex());
    QMutexLocker channels(&m_channelListMutex);
    stopEverything(true);
    m_stopFlag = true;
}

void KVLocalRecordOperator::stopAll()
{
    // At once and without a lock: the pass under way (it holds the mutexes across device
    // calls, a stream's start may take seconds) makes no further call, none starts, and the
    // start's recovery ends.
    m_closed = true;
    m_stopFlag = true;
    m_stopAsked = true;
    // Mutexes free now (the recorder between passes, or a pass ending at its next channel):
    // the files close here, before the devices log out. A short wait only: the wait is for
    // the pass to see the flag, never for a device call.
    constexpr int kCloseLockWaitMs = 250;
    QRecursiveMutex &schedule = KVTreeServices::scheduleMutex();
    if (schedule.tryLock(kCloseLockWaitMs)) {
        const bool channels = m_channelListMutex.tryLock(kCloseLockWaitMs);
        if (channels) {
            closeAll();
            m_channelListMutex.unlock();
        }
        schedule.unlock();
        if (channels)
            return;
    }
    // A device call holds the pass: the files close on the recorder's thread as it ends; the
    // exit waits for that thread, the window's thread does not.
    qCInfo(lcRecording) << "recording stops as the recorder's pass ends (a device call is "
                           "under way)";
    QMetaObject::invokeMethod(this, [this] {
        QMutexLocker lock(&KVTreeServices::scheduleMutex());
        QMutexLocker channels(&m_channelListMutex);
        closeAll();
    }, Qt::QueuedConnection);
}

void KVLocalRecordOperator::closeAll()
{
    if (KVRecordScheModelManager *manager = KVRecordScheModelManager::existing())
        manager->saveAllStrategyTimes();
    stopEverything(false);
}

void KVLocalRecordOperator::StopRecordForMOdifyDev()
{
    QObject *device = sender();
    if (!device)
        return;
    QMutexLocker lock(&KVTreeServices::scheduleMutex());
    QMutexLocker channels(&m_channelListMutex);
    const QList<KVGroupChannel *> open = m_previewHandles.keys();
    for (KVGroupChannel *ch : open) {
        if (ch->m_device == device)
            stopRecording(ch, false);
    }
}

// ---------------------------------------------------------------- calls of other subsystems

void KVLocalRecordOperator::stopChannel(KVGroupChannel *channel)
{
    stopRecording(channel, false);
}

void KVLocalRecordOperator::stopChannelAndClear(KVGroupChannel *channel)
{
    stopRecording(channel, true);
    if (KVLocalRecordRunningInfoModel *model = KVLocalRecordRunningInfoModel::existing())
        model->removeChannel(channel);
}

void KVLocalRecordOperator::reportStatus(KVGroupChannel *channel, int status)
{
    if (channel)
        report(channel, status);
}

void KVLocalRecordOperator::stopStrategyChannels(KVLocalRecordStrategy *strategy)
{
    if (!strategy)
        return;
    for (KVGroupChannel *ch : strategy->channels())
        stopRecording(ch, false);
}

void KVLocalRecordOperator::setStrategyStreamType(KVLocalRecordStrategy *strategy, quint16 type)
{
    if (!strategy)
        return;
    stopStrategyChannels(strategy);
    strategy->LocalRecordStreamType = type;
}

void KVLocalRecordOperator::stopChannels(const QList<KVGroupChannel *> &channels,
                                         bool leaveStrategy)
{
    KVLocalRecordRunningInfoModel *model = KVLocalRecordRunningInfoModel::existing();
    for (KVGroupChannel *ch : channels) {
        closeStream(ch);
        if (!leaveStrategy)
            continue;
        if (model)
            model->removeChannel(ch);
        if (ch->m_recordStrategy)
            ch->m_recordStrategy->removeChannel(ch);
        ch->IsStart = false;
        ch->IsChecked = false;
    }
}

void KVLocalRecordOperator::stopDeviceRecords(KVDevice *device)
{
    if (!device)
        return;
    QList<KVGroupChannel *> hit;
    for (auto it = m_previewHandles.cbegin(); it != m_previewHandles.cend(); ++it) {
        KVGroupChannel *ch = it.key();
        if (ch->m_device == device || (ch->m_isVirtual && ch->m_virtualDevice == device))
            hit.append(ch);
    }
    stopChannels(hit, true);
}

void KVLocalRecordOperator::stopLinkedDeviceRecords(qint64 virtualChannelId)
{
    if (virtualChannelId == -1)
        return;
    QList<KVGroupChannel *> hit;
    for (auto it = m_previewHandles.cbegin(); it != m_previewHandles.cend(); ++it) {
        KVGroupChannel *ch = it.key();
        if (ch->m_isVirtual && qint64(ch->VirtualChID) == virtualChannelId)
            hit.append(ch);
    }
    stopChannels(hit, true);
}

void KVLocalRecordOperator::dropDeviceRecords(KVDevice *device)
{
    // Each file's end waits for the drive, and its row for the index's database.
    KVWindowThread::offWindowThread("KVLocalRecordOperator::dropDeviceRecords");
    if (!device)
        return;
    QList<KVGroupChannel *> hit;
    for (auto it = m_previewHandles.cbegin(); it != m_previewHandles.cend(); ++it) {
        if (it.key()->m_device == device)
            hit.append(it.key());
    }
    stopChannels(hit, false);
}

void KVLocalRecordOperator::loseDeviceRecords(KVDevice *device)
{
    if (device)
        onOwnThread([this, device] { dropDeviceRecords(device); });
}

void KVLocalRecordOperator::onOwnThread(std::function<void()> work)
{
    // Only pointers are compared there: a device deleted meanwhile had its channels taken out
    // of the recorder first (stopDeviceRecords), so none of them matches it.
    const auto run = [this, work = std::move(work)] {
        QMutexLocker lock(&KVTreeServices::scheduleMutex());
        QMutexLocker channels(&m_channelListMutex);
        if (!m_closed)
            work();
    };
    if (thread() == QThread::currentThread())
        run();
    else
        QMetaObject::invokeMethod(this, run, Qt::QueuedConnection);
}

void KVLocalRecordOperator::reportDeviceLoggedIn(KVDevice *device)
{
    KVRecordScheModelManager *manager = KVRecordScheModelManager::existing();
    if (!device || !manager)
        return;
    for (KVLocalRecordStrategy *s : manager->strategies()) {
        for (KVGroupChannel *ch : s->channels()) {
            if (ch->m_device == device)
                report(ch, 2, 0);
        }
    }
}

void KVLocalRecordOperator::stopDeviceLoginFailed(KVDevice *device)
{
    if (device)
        onOwnThread([this, device] { stopLoginFailedNow(device); });
}

void KVLocalRecordOperator::stopLoginFailedNow(KVDevice *device)
{
    // Each file's end waits for the drive, and its row for the index's database.
    KVWindowThread::offWindowThread("KVLocalRecordOperator::stopDeviceLoginFailed");
    KVRecordScheModelManager *manager = KVRecordScheModelManager::existing();
    if (!manager)
        return;
    for (KVLocalRecordStrategy *s : manager->strategies()) {
        for (KVGroupChannel *ch : s->channels()) {
            if (ch->m_device != device)
                continue;
            stopRecording(ch, false);
            report(ch, 3, 0);
        }
    }
}

void KVLocalRecordOperator::deleteStrategies()
{
    if (KVRecordScheModelManager *manager = KVRecordScheModelManager::existing())
        manager->deleteStrategies();
}

bool KVLocalRecordOperator::isStreaming(const KVGroupChannel *channel) const
{
    return m_previewHandles.contains(const_cast<KVGroupChannel *>(channel));
}

bool KVLocalRecordOperator::isRecording(const KVGroupChannel *channel) const
{
    return m_recordResults.contains(const_cast<KVGroupChannel *>(channel));
}

void KVLocalRecordOperator::refuseDrive(KVGroupChannel *channel, const QString &filePath,
                                        int error)
{
    KVTreeModel *tree = KVTreeModel::instance();
    const int row = tree->refuseWrite(filePath.isEmpty() ? tree->currentSavePath() : filePath,
                                      error);
    const QList<SavePathInfo> paths = tree->savePaths();
    // A drive that takes no files waits for the disk policy's next move; one that refused
    // only the file's size takes the next file at once.
    if (row >= 0 && row < paths.size() && !paths.at(row).writable)
        m_retryAt.insert(channel, KVRecordClock::elapsedMs() + kRetryMs);
}

void KVLocalRecordOperator::refuseSavePath()
{
    if (m_savePathRefused)
        return;
    m_savePathRefused = true;
    emit addLocalRecordSavepath();
}

void KVLocalRecordOperator::report(KVGroupChannel *channel, int status, int scheduleState,
                                   const QString &reason)
{
    if (!channel)
        return;
    {
        QMutexLocker lock(&m_channelListMutex);
        m_reported.insert(channel->ID, status);
        m_reportedReason.insert(channel->ID, reason);
    }
    emit localRecordStatusChanegeReq(channel->ID,
                                     LocalRecordResults{scheduleState, status, reason});
}
