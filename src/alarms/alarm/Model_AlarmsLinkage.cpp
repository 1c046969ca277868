// The linkage runner of the alarm model: pictures, recordings, pop-ups and sounds of alarm
// starts, and the stops when devices, channels or the main window go away.
#include "Model_Alarms.h"

#include "ALARM_PROCESS_S.h"
#include "DevMsgDistributor.h"
#include "Dialog_Base.h"
#include "KVAlarmConfig.h"
#include "KVAlarmConfigModelMng.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVMediaFiles.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"
#include "Model_Alarm.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"
#include "VexaLog.h"
#include "PopupOnTop.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
// The first config of the kind wins; null entries are skipped, and null comes back when the
// channel has none of that kind.
KVAlarmConfig *firstOfKind(const QList<KVAlarmConfig *> &configs, int kind)
{
    for (KVAlarmConfig *c : configs) {
        if (c && c->AlarmType == kind)
            return c;
    }
    return nullptr;
}

// The 5 ms go on top of the whole minutes, so 2 minutes give 120005 and 0 minutes still give a
// timer of 5 ms.
int minutesToMs(int minutes)
{
    return minutes * 60000 + 5;
}

// The timer has no parent, so the linkage entry that holds it owns it: stopRecord and stopLinkage
// delete it by hand.
QTimer *singleShotTimer()
{
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    return timer;
}
} // namespace

// Without a channel or its device the request keeps the defaults set first: stream 0 in mode 3,
// and channel 0 if there is no channel.
PreviewRequest Model_Alarms::alarmPreviewRequest(const KVGroupChannel *channel,
                                                 QObject *receiver)
{
    PreviewRequest request;
    request.channel = channel ? quint32(channel->NO) : 0;
    request.stream = 0;
    request.alarmStream = 1;
    request.zero = 0;
    request.one = 1;
    request.receiver = receiver;
    request.user = receiver;
    request.mode = 3;
    const KVDevice *device = channel ? channel->m_device.data() : nullptr;
    if (!device)
        return request;
    const bool recorder = device->deviceKind() == 3 || (device->deviceInfo().hybridFlags & 0x0F);
    if (recorder) {
        const QVector<KVChannelStatus> &status = device->channelStatus();
        const int no = channel->NO;
        // An empty status list counts as having the main stream. Once there is a list, a channel
        // number outside it or a clear lowest ability bit means the sub stream: with 4 entries,
        // channel 4 gets stream 1 in mode 8.
        const bool hasMain = status.isEmpty()
                             || (no >= 0 && no < status.size() && (status.at(no).ability & 1));
        request.stream = hasMain ? 0 : 1;
        request.mode = hasMain ? 7 : 8;
    }
    return request;
}

QString Model_Alarms::newAlarmCapturePath(const KVGroupChannel *channel)
{
    QString path = KVMediaFiles::newPictureFileName(channel, CaptureMediaType);
    qCDebug(lcAlarms) << "alarmCapturePath = " << path;
    // An empty path must stay empty, since captureAlarmPicture takes it as the sign that there is
    // no file name.
    if (path.isEmpty())
        return path;
    // Only a dot after the last slash starts a suffix: "pic/x.png" becomes "pic/x.jpg", while
    // "/a.b/c" keeps its folder whole and becomes "/a.b/c.jpg".
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > path.lastIndexOf(QLatin1Char('/')))
        path.truncate(dot);
    return path + QStringLiteral(".jpg");
}

QString Model_Alarms::popupTitle(const KVGroupChannel *channel)
{
    const KVDevice *device = channel ? channel->m_device.data() : nullptr;
    if (!device)
        return getText(344);
    return QStringLiteral("%1(%2_%3)").arg(getText(344), device->Name).arg(channel->NO + 1);
}

// Gives addAlarm the config that decides about the sound, so the result is null when nothing may
// run: the alarm is not a start, the channel has no config ID (-1), or the linkage is closed. A
// channel's first start makes its entry in m_processes; later starts of whatever kind share that
// entry, and with it the running recording, picture path and pop-up.
KVAlarmConfig *Model_Alarms::runLinkage(Model_Alarm *alarm, KVGroupChannel *channel)
{
    // Read once up front, because the mark is cleared at the end and the entry's reload in between
    // depends on it.
    const qint32 changed = channel->m_alarmConfigMark;
    KVAlarmConfig *config = nullptr;
    if (alarm->m_state == 1 && channel->m_alarmConfigID != -1 && !m_linkageClosed) {
        KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
        ALARM_PROCESS_S *entry = m_processes.value(channel);
        if (!entry) {
            const QList<KVAlarmConfig *> configs = manager->configsOfChannel(channel);
            config = firstOfKind(configs, alarm->m_type);
            // An entry is made only for a config that triggers an action, but the config is
            // returned either way.
            if (config && config->triggersAction()) {
                entry = new ALARM_PROCESS_S;
                entry->configs = configs;
                m_processes.insert(channel, entry);
            }
        } else {
            // An existing entry works from its own copy of the config list; a mark of 1 makes it
            // fetch the list again before the kind is looked up.
            if (changed == 1)
                entry->configs = manager->configsOfChannel(channel);
            config = firstOfKind(entry->configs, alarm->m_type);
        }
        if (config && entry) {
            if (config->TriggerRecord)
                startAlarmRecord(channel, config, entry, alarm);
            else
                alarm->m_recordPath.clear();
            if (config->TriggerCapture) {
                // An alarm that comes in while this entry's picture is still being taken starts no
                // second one and shares the path of the first.
                if (!entry->captureBusy) {
                    entry->capturePath = newAlarmCapturePath(channel);
                    // The constructor connects this signal directly, so the capture has run by the
                    // time emit returns.
                    emit processAlarmCaptureSignal(channel, entry);
                }
                alarm->m_capturePath = entry->capturePath;
            } else {
                alarm->m_capturePath.clear();
            }
            if (config->TriggerPopup)
                showAlarmPopup(channel, config, entry);
        }
    }
    if (changed != 0)
        channel->m_alarmConfigMark = 0;
    return config;
}

// One recording serves every alarm start of the channel while it runs. A non-empty recordPath is
// the sign that a file is being written; then the alarm only takes over that path and the
// countdown starts afresh. With a time of 1 minute, a second start after 40 s moves the stop to
// about 100 s after the first.
void Model_Alarms::startAlarmRecord(KVGroupChannel *channel, KVAlarmConfig *config,
                                    ALARM_PROCESS_S *entry, Model_Alarm *alarm)
{
    const int ms = minutesToMs(config->TriggerRecordTime);
    if (!entry->recordPath.isEmpty()) {
        alarm->m_recordPath = entry->recordPath;
        entry->recordTimer->start(ms);
        return;
    }
    if (!entry->stream) {
        entry->stream = startRecordStream(channel, &entry->connection);
        // No stream means no timer either: the alarm keeps an empty record path and the next start
        // tries again.
        if (!entry->stream)
            return;
    }
    // A stream whose file did not start tries again at the next alarm start.
    startLocalRecord(channel, entry);
    if (!entry->recordTimer) {
        entry->recordTimer = singleShotTimer();
        connect(entry->recordTimer, &QTimer::timeout, this, &Model_Alarms::stopRecord);
    }
    // Started even if the file did not start, so that stopRecord still closes the open stream.
    entry->recordTimer->start(ms);
    alarm->m_recordPath = entry->recordPath;
}

// The device handle is written to connection only on success. The entry keeps it, so that later
// record and stop calls use the handle the stream was opened with and need not ask the device
// again.
void *Model_Alarms::startRecordStream(KVGroupChannel *channel, void **connection)
{
    KVDevice *device = channel ? channel->m_device.data() : nullptr;
    if (!device)
        return nullptr;
    const PreviewRequest request = alarmPreviewRequest(channel, this);
    const PreviewWindow window;
    void *stream = QKVAdapterStartPreview(device->handle(), &request, &window);
    if (stream)
        *connection = device->handle();
    return stream;
}

void Model_Alarms::startLocalRecord(KVGroupChannel *channel, ALARM_PROCESS_S *entry)
{
    const QString path = KVMediaFiles::newRecordFileName(channel, RecordMediaType);
    LocalRecordRequest request{};
    KVMediaFiles::copyUtf8(request.recordPath, path, int(sizeof request.recordPath));
    KVMediaFiles::copyUtf8(request.picturePath, KVMediaFiles::pictureNameForFile(path),
                           int(sizeof request.picturePath));
    // Without a file name the adapter is not called at all; the result then takes the same failure
    // path as a refused recording.
    const int result = path.isEmpty()
                           ? KV_FAILED
                           : QKVAdapterStartlocalrecordEx(entry->connection,
                                                          kvAdapterObjectId(entry->stream),
                                                          &request);
    if (result == 0) {
        // Set only on success, because startAlarmRecord and stopLocalRecord read a filled path as
        // a running recording.
        entry->recordPath = path;
    } else {
        qCDebug(lcAlarms) << "alarm recording did not start:" << path << result;
        KVRegistryNotices::showText(getText(342));
    }
}

// Does nothing unless both a stream and a started file exist. It leaves the entry's fields alone:
// the caller resets or deletes them, and stops the preview afterwards, since this call still needs
// the stream's ID.
void Model_Alarms::stopLocalRecord(ALARM_PROCESS_S *entry)
{
    if (!entry->stream || entry->recordPath.isEmpty())
        return;
    qint64 first = 0;
    qint64 last = 0;
    if (QKVAdapterStoplocalrecord(entry->connection, kvAdapterObjectId(entry->stream), &first,
                                  &last, 0, 0)
        != 0)
        KVRegistryNotices::showText(getText(343));
}

// Works only as the slot of a record timer, because sender() is what picks the entry. The entry
// itself stays in m_processes with its configs and pop-up; with path, stream and connection
// cleared, the next alarm start opens a new stream and file.
void Model_Alarms::stopRecord()
{
    for (auto it = m_processes.begin(); it != m_processes.end(); ++it) {
        ALARM_PROCESS_S *entry = it.value();
        if (!entry || entry->recordTimer != sender())
            continue;
        stopLocalRecord(entry);
        if (entry->stream)
            QKVAdapterStopPreview(entry->connection, entry->stream);
        entry->recordTimer->stop();
        // The timer is still emitting the signal that led here, so it must not be deleted on the
        // spot.
        entry->recordTimer->deleteLater();
        entry->recordTimer = nullptr;
        entry->recordPath.clear();
        entry->stream = nullptr;
        entry->connection = nullptr;
        return;
    }
}

// Holds captureBusy for the length of the capture, which is what runLinkage checks before it
// replaces capturePath.
void Model_Alarms::processAlarmCapture(KVGroupChannel *pChannel, ALARM_PROCESS_S *pAlarmProcess)
{
    if (!pChannel || !pAlarmProcess)
        return;
    pAlarmProcess->captureBusy = 1;
    captureAlarmPicture(pChannel, pAlarmProcess);
    pAlarmProcess->captureBusy = 0;
}

void Model_Alarms::captureAlarmPicture(KVGroupChannel *channel, ALARM_PROCESS_S *entry)
{
    KVDevice *device = channel->m_device.data();
    CaptureRequest request;
    request.channel = quint32(channel->NO);
    KVMediaFiles::copyUtf8(request.path, entry->capturePath, int(sizeof request.path));
    request.word268 = 8;
    request.word272 = 2;
    request.word274 = 2;
    // The cause the notice follows: no device, no file name (the folder was told of), or the
    // adapter's own code.
    QString cause;
    // Stays at failed when the adapter is not asked, so a missing device or file name ends in the
    // same notice as an adapter error.
    int result = KV_FAILED;
    if (!device)
        cause = QStringLiteral("no device");
    else if (entry->capturePath.isEmpty())
        cause = QStringLiteral("no file name");
    else
        result = QKVAdapterCapture(device->handle(), &request, 0, 0);
    if (result == 0) {
        m_captureNotice.succeeded();
        return;
    }
    // Still empty here only if the adapter itself failed; its code becomes the cause, so a
    // different code counts as a new cause for the notice.
    if (cause.isEmpty())
        cause = QStringLiteral("code %1").arg(result);
    qCDebug(lcAlarms) << "the alarm picture could not be taken:" << cause;
    if (m_captureNotice.tell(cause))
        KVRegistryNotices::showText(getText(341));
}

// Opens the channel's pop-up or uses the open one again; in both cases the pop-up is placed anew
// and its countdown restarts.
void Model_Alarms::showAlarmPopup(KVGroupChannel *channel, KVAlarmConfig *config,
                                  ALARM_PROCESS_S *entry)
{
    // This comes before the reuse below, so with 32 pop-ups open an alarm also leaves its own
    // channel's pop-up and countdown as they are.
    if (popupCount() >= MaxPopups)
        return;
    if (!entry->popupWindow) {
        QWidget *content = Model_ServiceLocator::createAlarmPopupContent(channel);
        if (!content) {
            qCDebug(lcAlarms) << "no pop-up video: the E-map has not installed its factory";
            return;
        }
        auto *dialog = new Dialog_Base(content, popupTitle(channel));
        // The dialog deletes itself after close(), so closePopup must not delete it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &Dialog_Base::sendCloseReq, this, &Model_Alarms::onClosePopupWindow);
        m_livePopups.insert(dialog);
        // Covers a dialog that goes away without closePopup. The pointer serves only as a key
        // here, as the object behind it is already being destroyed.
        connect(dialog, &QObject::destroyed, this,
                [this](QObject *gone) { m_livePopups.remove(gone); });
        entry->popupWindow = dialog;
        entry->popupContent = content;
    }
    Dialog_Base *popup = entry->popupWindow;
    placePopup(popup);
    if (!entry->popupTimer) {
        entry->popupTimer = singleShotTimer();
        connect(entry->popupTimer, &QTimer::timeout, this, &Model_Alarms::onTimeoutPopup);
    }
    entry->popupTimer->start(minutesToMs(config->TriggerPopupTime));
    // A question on screen stays above: the pop-up takes no input while it is open and would
    // only hide its buttons.
    if (QWidget *question = QApplication::activeModalWidget())
        question->raise();
}

// The first pop-up is centred, and each later one goes 30 px further right and down. On a
// 1920x1080 screen at the origin a 400x300 pop-up lands at (760,390) and the next at (790,420).
// When y reaches 780, 300 + 780 passes the bottom edge 1079 and y goes back to 30 while x runs on;
// passing the right edge restarts both.
void Model_Alarms::placePopup(Dialog_Base *popup)
{
    if (!m_mainWindow || !m_mainWindow->screen())
        return;
    const QRect screen = m_mainWindow->screen()->geometry();
    // The main window moved to another screen or the screen's size changed: the old positions no
    // longer fit, and (0,0) stands for "centre the next one".
    if (screen != m_screenRect) {
        m_screenRect = screen;
        m_nextPopupPos = QPoint(0, 0);
    }
    if (m_nextPopupPos != QPoint(0, 0)) {
        if (m_popupRect.height() + m_nextPopupPos.y() > screen.bottom())
            m_nextPopupPos.setY(PopupStepPx);
        if (m_popupRect.width() + m_nextPopupPos.x() > screen.right())
            m_nextPopupPos = QPoint(screen.left() + PopupStepPx, PopupStepPx);
        popup->move(m_nextPopupPos);
        PopupOnTop::show(popup, m_mainWindow, PopupOnTop::Focus::Leave);
        m_nextPopupPos += QPoint(PopupStepPx, PopupStepPx);
        return;
    }
    popup->adjustSize();
    QRect r = popup->geometry();
    r.moveCenter(QPoint((screen.left() + screen.right()) / 2,
                        (screen.top() + screen.bottom()) / 2));
    // The size of this centred pop-up is the one later pop-ups are measured with at the screen's
    // edges.
    m_popupRect = r;
    popup->setGeometry(r);
    PopupOnTop::show(popup, m_mainWindow, PopupOnTop::Focus::Leave);
    m_nextPopupPos = r.topLeft() + QPoint(PopupStepPx, PopupStepPx);
}

// Takes the pop-up off the entry and the live set and cuts its close signal before close() runs,
// so closing cannot lead back into onClosePopupWindow.
void Model_Alarms::closePopup(ALARM_PROCESS_S *entry)
{
    Dialog_Base *popup = entry->popupWindow;
    entry->popupWindow = nullptr;
    if (!popup)
        return;
    // Done now rather than on destruction, which comes only later through the event loop;
    // popupCount falls at once.
    m_livePopups.remove(popup);
    disconnect(popup, &Dialog_Base::sendCloseReq, this, &Model_Alarms::onClosePopupWindow);
    // Called by name because the content is known here only as a QWidget, and directly so that it
    // has run before the dialog closes.
    if (entry->popupContent)
        QMetaObject::invokeMethod(entry->popupContent.data(), "closeVideo", Qt::DirectConnection);
    popup->close();
}

// The expired timer stays with the entry, and showAlarmPopup starts it again for the channel's
// next pop-up.
void Model_Alarms::onTimeoutPopup()
{
    for (ALARM_PROCESS_S *entry : std::as_const(m_processes)) {
        if (entry && entry->popupTimer == sender()) {
            closePopup(entry);
            return;
        }
    }
}

// Handles a close request from the dialog itself; sender() tells which entry it belongs to.
void Model_Alarms::onClosePopupWindow()
{
    for (ALARM_PROCESS_S *entry : std::as_const(m_processes)) {
        if (!entry || !entry->popupWindow || entry->popupWindow != sender())
            continue;
        if (entry->popupTimer)
            entry->popupTimer->stop();
        closePopup(entry);
        return;
    }
}

// Reached from addAlarm only for kinds the table currently shows, so hiding a kind also silences
// it.
void Model_Alarms::playAlarmSound(const KVAlarmConfig *config, const Model_Alarm *alarm)
{
    if (!config->TriggerSound || alarm->m_state != 1)
        return;
    if (DevMsgDistributor *distributor = DevMsgDistributor::current())
        distributor->playStrategySound(alarm->m_type);
}

// Expects an entry already taken out of m_processes. The timers go first so that no timeout comes
// in during the rest, then the pop-up, the file and last the stream the file was fed from. The
// configs are not deleted: the entry only refers to them.
void Model_Alarms::stopLinkage(KVGroupChannel *channel, ALARM_PROCESS_S *&entry)
{
    Q_UNUSED(channel)
    if (!entry)
        return;
    if (entry->recordTimer) {
        entry->recordTimer->stop();
        delete entry->recordTimer;
        entry->recordTimer = nullptr;
    }
    if (entry->popupTimer) {
        disconnect(entry->popupTimer, &QTimer::timeout, this, &Model_Alarms::onTimeoutPopup);
        entry->popupTimer->stop();
        delete entry->popupTimer;
        entry->popupTimer = nullptr;
    }
    closePopup(entry);
    stopLocalRecord(entry);
    if (entry->stream)
        QKVAdapterStopPreview(entry->connection, entry->stream);
    delete entry;
    entry = nullptr;
}

// The predicate may look into the channel, so every channel in m_processes must still be alive; a
// channel's linkage has to be stopped before the channel is destroyed.
template <typename Pred>
void Model_Alarms::stopWhere(Pred pred)
{
    for (auto it = m_processes.begin(); it != m_processes.end();) {
        if (!pred(it.key())) {
            ++it;
            continue;
        }
        ALARM_PROCESS_S *entry = it.value();
        KVGroupChannel *channel = it.key();
        // Erased before the teardown, so slots that walk m_processes never meet a half-deleted
        // entry; erase also gives the next valid position.
        it = m_processes.erase(it);
        stopLinkage(channel, entry);
    }
}

void Model_Alarms::stopAllLinkage()
{
    stopWhere([](KVGroupChannel *) { return true; });
}

void Model_Alarms::closeLinkage()
{
    // Set before the stop, so that an alarm arriving meanwhile starts nothing new.
    m_linkageClosed = true;
    stopAllLinkage();
}

void Model_Alarms::stopDeviceLinkage(KVDevice *device)
{
    if (!device)
        return;
    // A virtual channel's m_device is its source device.
    stopWhere([device](KVGroupChannel *ch) { return ch->m_device == device; });
}

void Model_Alarms::stopSourceDeviceLinkage(qint64 virtualChannelId)
{
    // An ID of -1 names no channel and must not match virtual channels that carry -1 themselves.
    if (virtualChannelId == -1)
        return;
    stopWhere([virtualChannelId](KVGroupChannel *ch) {
        return ch->m_isVirtual && qint64(ch->VirtualChID) == virtualChannelId;
    });
}

// Compares pointers only, and a channel without an entry returns early.
void Model_Alarms::stopChannelLinkage(KVGroupChannel *channel)
{
    if (!channel || !m_processes.contains(channel))
        return;
    stopWhere([channel](KVGroupChannel *ch) { return ch == channel; });
}
