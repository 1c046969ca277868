/*
 * Plays one channel's recordings for one day in one window of the playback page, alone or as a
 * member of a synchronous group. play() obtains an adapter handle, and speed, sound, zoom,
 * snapshot and clip work only while that handle is held. The adapter's events come back through
 * customEvent(), and a lost session through connectionLost(); both can end the play, and stop()
 * undoes what play() and the extras set up. m_speedState and m_sync decide which buttons are
 * enabled, so they are set before updateButtons() runs. The selected window is kept in a slot
 * shared through a pointer.
 */
#include "Widget_Playback_Video.h"

#include "PlaybackLog.h"
#include "DevMsgDistributor.h"
#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVLogEntries.h"
#include "KVMediaFiles.h"
#include "KVSessionWork.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PlaybackCodes.h"
#include "PlaybackNotices.h"
#include "QKVAdapter.h"
#include "QRGBImageEvent.h"
#include "ShownTime.h"
#include "Widget_Playback.h"
#include "Widget_Playback_TimeCtrl.h"
#include "Widget_Video.h"
#include "Widget_Video_Controlbar.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

using PlaybackCodes::AlonePlayMode;
using PlaybackCodes::MemberPlayMode;
using PlaybackCodes::Normal;
using PlaybackCodes::Paused;
using PlaybackCodes::SingleFrame;
using PlaybackCodes::Stopped;
using PlaybackCodes::isReachable;
using PlaybackCodes::sdkDateTime;
using PlaybackCodes::spanToEndOfDay;
using PlaybackCodes::windowFast;
using PlaybackCodes::windowFastControl;
using PlaybackCodes::windowModeExtra;
using PlaybackCodes::windowSlow;

// A function-local static, built on first use and shared by every window. While it is empty,
// fileDownload() does nothing and updateButtons() keeps Download disabled.
Widget_Playback_Video::DownloadFactory &downloadFactory()
{
    static Widget_Playback_Video::DownloadFactory factory;
    return factory;
}

// A window that plays nothing shows no time (a row of zeros read as one).
const QString kIdleTime;

// Callers treat a null result like a missing right and refuse the operation.
const KVCurUserRight *rights()
{
    return Model_ServiceLocator::getCurUserRight();
}

QString slowIcon()
{
    const KVConfig *c = KVConfig::instance();
    return c->isDunmar() || c->isRuvex() ? QStringLiteral("playback-back_sky")
                                         : QStringLiteral("playback-back");
}

} // namespace

void Widget_Playback_Video::setDownloadFactory(DownloadFactory factory)
{
    downloadFactory() = std::move(factory);
}

bool Widget_Playback_Video::hasDownloadFactory()
{
    return bool(downloadFactory());
}

Widget_Playback_Video::DownloadFactory Widget_Playback_Video::installedDownloadFactory()
{
    return downloadFactory();
}

// selectedSlot points at a variable outside this window that names the selected one, so a window
// can find and deselect its predecessor. The slot and the ruler may both be null; the methods test
// them before use.
Widget_Playback_Video::Widget_Playback_Video(Widget_Playback *page,
                                             Widget_Playback_Video **selectedSlot,
                                             Widget_Playback_TimeCtrl *ruler)
    : QFrame(page)
    , m_selectedSlot(selectedSlot)
    , m_ruler(ruler)
    , m_page(page)
{
    m_work = new KVSessionWork(this);
    // The border style sheets in setSelected() select by this exact object name, so the two must
    // change together.
    setObjectName(QStringLiteral("Widget_Playback_Video"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setMouseTracking(true);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("titlebar"));
    titleBar->setFixedHeight(20);
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(5, 0, 5, 0);
    m_windowLabel = new QLabel(titleBar);
    m_windowLabel->setObjectName(QStringLiteral("window"));
    m_timeLabel = new QLabel(kIdleTime, titleBar);
    m_timeLabel->setObjectName(QStringLiteral("datetime"));
    titleRow->addWidget(m_windowLabel);
    titleRow->addStretch();
    titleRow->addWidget(m_timeLabel);
    column->addWidget(titleBar);
    m_surface = new Widget_Video(this);
    m_surface->setObjectName(QStringLiteral("video"));
    // Mouse events of the picture go to m_surface, not to this frame, so zoom dragging has to be
    // picked up in eventFilter().
    m_surface->installEventFilter(this);
    column->addWidget(m_surface, 1);

    struct Spec
    {
        const char *icon;
        int tip;
        int text;
        void (Widget_Playback_Video::*slot)();
    };
    // The loop below appends one button and one action per entry, and both lists are then indexed
    // by Button. The order of this table must therefore match the values of that enum. A null icon
    // means the one chosen at run time by slowIcon().
    const Spec specs[] = {
        {"mainview-play", 1156, 1156, &Widget_Playback_Video::play},
        {"playback-stop", 1157, 1157, &Widget_Playback_Video::pause},
        {"playback-exit", 1158, 1158, &Widget_Playback_Video::stop},
        {nullptr, 1159, 1159, &Widget_Playback_Video::slow},
        {"playback-forward", 1160, 1160, &Widget_Playback_Video::fast},
        {"playback-ff", 1161, 1161, &Widget_Playback_Video::single},
        {"playback-zoomout", 1151, 1151, &Widget_Playback_Video::zoom},
        {"playback-capture", 1152, 1152, &Widget_Playback_Video::capture},
        {"playback-record", 1153, 1153, &Widget_Playback_Video::record},
        {"playback-sound_off", 1154, 1162, &Widget_Playback_Video::sound},
        {"playback-download", 1155, 1155, &Widget_Playback_Video::fileDownload},
    };
    m_menu = new QMenu(this);
    for (const Spec &s : specs) {
        const QString icon = s.icon ? QString::fromLatin1(s.icon) : slowIcon();
        auto *b = new QToolButton(this);
        b->setIcon(QIcon(iconPath(icon)));
        b->setToolTip(getText(s.tip));
        connect(b, &QToolButton::clicked, this, s.slot);
        // The overload without arguments is needed: clicked(bool) would hand its checked flag,
        // false for these plain buttons, to setSelected(bool) and clear the selection. It is
        // connected second, so the button's own action runs before the window is selected.
        connect(b, &QToolButton::clicked, this, qOverload<>(&Widget_Playback_Video::setSelected));
        m_buttons.append(b);
        auto *a = new QAction(QIcon(iconPath(icon)), getText(s.text), this);
        // A stop from the menu runs after the menu has closed.
        connect(a, &QAction::triggered, this, s.slot,
                s.slot == &Widget_Playback_Video::stop ? Qt::QueuedConnection
                                                       : Qt::AutoConnection);
        m_actions.append(a);
    }
    // Menu order: play .. stop, fast, slow, single, zoom .. download, full screen.
    const Button order[] = {Play, Pause, Stop, Fast, Slow, Single};
    for (Button b : order)
        m_menu->addAction(m_actions.at(b));
    m_menu->addSeparator();
    for (Button b : {Zoom, Capture, Record, Sound, Download})
        m_menu->addAction(m_actions.at(b));
    m_menu->addSeparator();
    m_fullScreenAction = new QAction(QIcon(iconPath(QStringLiteral("mainview-fullscreen"))),
                                     getText(1148), this);
    connect(m_fullScreenAction, &QAction::triggered, this, [this]() {
        if (m_page)
            m_page->FullScreen();
    });
    m_menu->addAction(m_fullScreenAction);

    // The bar shows Slow before Fast, while the menu above lists Fast first.
    const QList<QWidget *> left = {m_buttons[Play], m_buttons[Pause], m_buttons[Stop],
                                   m_buttons[Slow], m_buttons[Fast], m_buttons[Single]};
    const QList<QWidget *> right = {m_buttons[Zoom], m_buttons[Capture], m_buttons[Record],
                                    m_buttons[Sound], m_buttons[Download]};
    m_controlBar = new Widget_Video_Controlbar(this, left, right);
    m_controlBar->hide();

    // The interval is only set here. play() starts the timer for a window that plays alone, and
    // stop() ends it.
    m_titleTimer.setInterval(1000);
    connect(&m_titleTimer, &QTimer::timeout, this, &Widget_Playback_Video::SetTitelTime);
    // Needs m_buttons and m_actions complete, since it enables and disables them by index.
    updateButtons(m_speedState, m_sync);
}

// Only a window playing alone stops itself here; a group member's play is not ended by its
// destructor. The shared slot is cleared so that no other window follows a pointer to this one in
// setSelected().
Widget_Playback_Video::~Widget_Playback_Video()
{
    if (m_playHandle && !m_sync)
        stop();
    if (m_selectedSlot && *m_selectedSlot == this)
        *m_selectedSlot = nullptr;
}

// ---------------------------------------------------------------- state for the page

KVDevice *Widget_Playback_Video::device() const
{
    return m_channel ? m_channel->m_device.data() : nullptr;
}

bool Widget_Playback_Video::hasDevicePlay() const
{
    return device() && m_playHandle;
}

// 0 stands for no play. The adapter calls take this number in most places, while the calls that
// stop, reposition or control the record stream take m_playHandle itself.
quint32 Widget_Playback_Video::playId() const
{
    return m_playHandle ? kvAdapterObjectId(m_playHandle) : 0;
}

// The factory type is copied from the device at this moment, with -1 for a channel without a
// device.
void Widget_Playback_Video::setChannel(KVGroupChannel *channel)
{
    m_channel = channel;
    KVDevice *d = device();
    m_factoryType = d ? d->FactoryType : -1;
}

void Widget_Playback_Video::setTitle(const QString &text)
{
    m_windowLabel->setText(text);
}

QString Widget_Playback_Video::titleTime() const
{
    return m_timeLabel->text();
}

// The buttons are refreshed because Play in the stopped state and Download both depend on this
// flag. It also decides whether enterEvent() shows the control bar.
void Widget_Playback_Video::setRecordsFound(bool found)
{
    m_recordsFound = found;
    updateButtons(m_speedState, m_sync);
}

// Refused while a play is held, because stop() still uses m_channel and its device to end that
// play. Call stop() first.
void Widget_Playback_Video::clearChannel()
{
    if (m_playHandle)
        return;
    if (m_ruler)
        m_ruler->clearRecords(m_index);
    m_channel = nullptr;
    m_factoryType = -1;
}

// ---------------------------------------------------------------- playing

void Widget_Playback_Video::play()
{
    play(0);
}

// Starts a play, or brings a running one back to normal speed. The checks run from channel and
// found records to the right and the device, and only a missing right, an unreachable device or a
// refused start is told to the operator. A sysPlayId other than 0 makes the window a member of
// that group.
void Widget_Playback_Video::play(quint32 sysPlayId)
{
    if (!m_channel)
        return;
    if (!m_ruler || m_ruler->recordCount(m_index) == 0)
        return;
    const KVCurUserRight *r = rights();
    if (!r || !r->canPlayback(m_channel)) {
        PlaybackNotices::show(getText(1489) + QString::number(m_channel->NO + 1)
                              + getText(1167));
        return;
    }
    KVDevice *d = device();
    if (!d)
        return;
    KVDeviceInfo info;
    std::memset(&info, 0, sizeof info);
    // An unreadable block leaves the option 0: plain fast play, no fast-control requests.
    m_playOption = d->readDeviceInfo(d->handle(), &info) == 0 ? info.remotePlayOption : 0;
    if (!isReachable(d)) {
        PlaybackNotices::showTextId(1168);
        return;
    }
    // Anything but Stopped means a play already exists, paused, stepping or at another speed. It
    // is switched to Normal instead of being started again. If this also ends fast control, the
    // stream is positioned at the played time before the mode changes.
    if (m_speedState != Stopped) {
        qCDebug(lcPlayback) << "QPLAY_MODE_NORMAL";
        const bool wasFast = m_fastControl;
        m_speedState = Normal;
        runFastControl(Normal);
        if (wasFast && !m_fastControl)
            reseekToPlayedTime();
        QKVAdapterSetPlayMode(d->handle(), playId(), Normal, 1, nullptr, 0);
        updateButtons(Normal, m_sync);
        return;
    }
    RecordPlayRequest request;
    request.channel = m_channel->NO;
    request.typeMask = m_recordTypeMask;
    // The request covers the whole chosen day, 00:00:00 to 23:59:59, whatever times the found
    // records have.
    request.from = sdkDateTime(m_date, QTime(0, 0, 0));
    request.to = sdkDateTime(m_date, QTime(23, 59, 59));
    request.receiver = this;
    request.user = this;
    RecordPlayWindow window;
    window.surface = m_surface;
    window.groupId = sysPlayId;
    window.option = sysPlayId != 0 ? MemberPlayMode : AlonePlayMode;
    window.windowIndex = quint32(m_index);
    m_playHandle = QKVAdapterStartNetRecordPlay(d->handle(), &request, &window);
    if (!m_playHandle) {
        // A refusal is said where the operator pressed Play, not left as a window that
        // stays black.
        constexpr int kPlayRefusedText = 5073;
        PlaybackNotices::show(getText(kPlayRefusedText).arg(m_channel->Name));
        return;
    }
    // Set only after the start succeeded. A refused start leaves the state Stopped with a null
    // handle, so the next press of Play tries a new start.
    m_speedState = Normal;
    m_surface->setHandles(d->handle(), playId());
    m_surface->setPlaying(true);
    m_channel->setPlaybackState(KVGroupChannel::Playing, true);
    logPlaybackStarted(m_channel);
    // Alone, the window runs its own title timer and marks its ruler row as playing. As a group
    // member it leaves both untouched and only records that it is in sync.
    if (sysPlayId == 0) {
        m_sync = false;
        m_titleTimer.start();
        if (m_ruler)
            m_ruler->setPlaying(m_index, true, false);
    } else {
        m_sync = true;
    }
    updateButtons(Normal, m_sync);
    emit playStatusChanged(true);
    // Last: a session already gone ends the play at once, through stop().
    m_work->begin(d, [this](const QString &reason) { connectionLost(reason); });
}

// Used for pause and single frame, which leave fast control as it is. The member is assigned first
// because updateButtons() reads m_speedState and not its argument.
void Widget_Playback_Video::setSpeedState(int state)
{
    KVDevice *d = device();
    if (!d || !m_playHandle)
        return;
    m_speedState = state;
    QKVAdapterSetPlayMode(d->handle(), playId(), state, 1, nullptr, 0);
    updateButtons(state, m_sync);
}

void Widget_Playback_Video::pause()
{
    setSpeedState(Paused);
}

void Widget_Playback_Video::single()
{
    setSpeedState(SingleFrame);
}

void Widget_Playback_Video::fast()
{
    if (hasDevicePlay())
        stepSpeed(windowFast(m_speedState));
}

void Widget_Playback_Video::slow()
{
    if (hasDevicePlay())
        stepSpeed(windowSlow(m_speedState));
}

// Precondition: hasDevicePlay(), which fast() and slow() test, since the device is used here
// without a check. The order matters: fast control is settled first because the extra value
// depends on it, then the stream is repositioned if fast control just ended, and the new mode is
// sent last.
void Widget_Playback_Video::stepSpeed(int newState)
{
    KVDevice *d = device();
    m_speedState = newState;
    const bool wasFast = m_fastControl;
    runFastControl(newState);
    const int extra = m_fastControl ? windowModeExtra(newState, m_playOption) : 0;
    if (wasFast && !m_fastControl)
        reseekToPlayedTime();
    QKVAdapterSetPlayMode(d->handle(), playId(), newState, 1, nullptr, extra);
    updateButtons(newState, m_sync);
}

// Sends a request only when fast control switches on or off. With option 2, the step that turns it
// on sends 2, further steps that keep it on send nothing, and the step that turns it off sends 0.
// Option 0 keeps it off without any request. Callers compare m_fastControl before and after to see
// whether it ended.
void Widget_Playback_Video::runFastControl(int state)
{
    if (m_playOption == 0) {
        m_fastControl = false;
        return;
    }
    const bool was = m_fastControl;
    m_fastControl = windowFastControl(state, m_playOption);
    KVDevice *d = device();
    if (!m_playHandle || !d || was == m_fastControl)
        return;
    if (m_fastControl) {
        qCDebug(lcPlayback) << "QKVAdapterReqRecordPlayCtrol";
        if (m_playOption == 1 || m_playOption == 2)
            QKVAdapterReqRecordPlayCtrol(d->handle(), m_playHandle, m_playOption);
    } else {
        QKVAdapterReqRecordPlayCtrol(d->handle(), m_playHandle, 0);
    }
}

// Takes only the time of day from the adapter and combines it with m_date, so the new span stays
// on the day this window plays. Called when fast control ends, so that the data continues from the
// picture reached.
void Widget_Playback_Video::reseekToPlayedTime()
{
    KVDevice *d = device();
    if (!d || !m_playHandle)
        return;
    const qint64 t = QKVAdapterGetCurPlayedTime(d->handle(), playId(), 0, nullptr);
    const QDateTime at = MediaFileNames::microsecondsToDateTime(quint64(t));
    qCDebug(lcPlayback) << "ChangePlayTime";
    const RecordTimeSpan span = spanToEndOfDay(m_date, at.time());
    QKVAdapterReposRecordData(d->handle(), m_playHandle, &span);
}

// Does nothing without a device and a handle, so a second call is harmless and
// playStatusChanged(false) is not emitted twice for one play.
void Widget_Playback_Video::stop()
{
    KVDevice *d = device();
    if (!d || !m_playHandle)
        return;
    // Clip, zoom and sound are ended while the handle still exists, because record(), zoom() and
    // closeSound() need it for their adapter calls. Each flag tested here makes the toggle run in
    // its closing direction.
    if (m_recording)
        record();
    if (m_zoomMode)
        zoom();
    if (m_soundWanted)
        closeSound();
    m_work->finish();
    QKVAdapterStopNetRecordPlay(d->handle(), m_playHandle, 0);
    logPlaybackStopped(m_channel);
    m_speedState = Stopped;
    m_timeLabel->setText(kIdleTime);
    m_playHandle = nullptr;
    // With this attribute off, Qt paints the surface through its normal backing store again.
    m_surface->setAttribute(Qt::WA_PaintOnScreen, false);
    m_surface->setPlaying(false);
    // A device that is connecting at this moment leaves its channel shown as Disconnected rather
    // than Idle.
    m_channel->setPlaybackState(d->status() == KVDevice::Connecting
                                    ? KVGroupChannel::Disconnected
                                    : KVGroupChannel::Idle,
                                true);
    // A group member leaves the timer and the ruler alone, just as play() did when it started.
    if (!m_sync) {
        m_titleTimer.stop();
        if (m_ruler) {
            m_ruler->setPlaying(m_index, false, false);
            m_ruler->setPlayTime(m_index, 0, 0, 0, false);
        }
    }
    updateButtons(Stopped, m_sync);
    m_fastControl = false;
    update();
    emit playStatusChanged(false);
}

void Widget_Playback_Video::connectionLost(const QString &reason)
{
    // The device's end of the play never comes from a device that went away: a window of a
    // synchronous group ends the group, as the device's own play error does.
    constexpr int kPlayEndedText = 5071;
    // The text is built before the stop, because clearChannel() may drop m_channel once the handle
    // is gone.
    const QString told =
        getText(kPlayEndedText).arg(m_channel ? m_channel->Name : QString(), reason);
    if (m_sync && m_page)
        m_page->stop();
    else
        stop();
    qCWarning(lcPlayback) << "play ended:" << told;
    PlaybackNotices::show(told);
}

// Asks the adapter for the current position and shows it in the title. An offline device or an
// invalid time leaves the last shown title in place instead of blanking it.
void Widget_Playback_Video::SetTitelTime()
{
    KVDevice *d = device();
    if (!d || !m_playHandle)
        return;
    // For a device of kind 3 that reports channel states, the channel's own state decides and must
    // be 2. For the others, the device must be logged in.
    const bool online = d->deviceKind() == 3 && d->hasChannelStatus()
                            ? d->channelState(m_channel->NO) == 2
                            : d->status() == KVDevice::LoggedIn;
    if (!online)
        return;
    const qint64 t = QKVAdapterGetCurPlayedTime(d->handle(), playId(), 1, nullptr);
    const QDateTime at = ShownTime::fromAdapter(t);
    if (!at.isValid())
        return;
    m_timeLabel->setText(ShownTime::text(at, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QTime time = at.time();
    // In synchronous play the title still follows this window, but the ruler is not moved from
    // here.
    if (!m_sync && m_ruler)
        m_ruler->setPlayTime(m_index, time.hour(), time.minute(), time.second(), false);
}

// ---------------------------------------------------------------- snapshot and clip

void Widget_Playback_Video::capture()
{
    KVDevice *d = device();
    if (!d || !m_playHandle)
        return;
    const KVCurUserRight *r = rights();
    if (!r || !r->canCapture(m_channel)) {
        PlaybackNotices::show(getText(1489) + QString::number(m_channel->NO + 1)
                              + getText(1169));
        return;
    }
    const qint64 t = QKVAdapterGetCurPlayedTime(d->handle(), playId(), 1, nullptr);
    // The file is named after the played time, not the clock, so without a position no snapshot is
    // taken and no message appears.
    if (t == 0)
        return;
    const QString path = KVMediaFiles::pictureFileNameAt(
        MediaFileNames::microsecondsToDateTime(quint64(t)), m_channel,
        MediaFileNames::PlaybackSnapshot);
    CaptureRequest request;
    MediaFileNames::copyUtf8(request.path, path, int(sizeof request.path));
    request.windowIndex = quint32(m_index);
    request.source = 1;
    // An empty path is tested first, so the adapter is never asked to save without a file name;
    // both cases give the same message.
    if (path.isEmpty() || QKVAdapterCapture(d->handle(), &request, 1, playId()) != 0)
        PlaybackNotices::showTextId(1170);
    else
        PlaybackNotices::show(path, 1);
}

// A toggle: the same call starts a clip or ends the running one, depending on m_recording. stop()
// relies on this to close an open clip. The path is kept in a member because it is shown to the
// operator only when the clip ends.
void Widget_Playback_Video::record()
{
    if (!m_playHandle || !m_channel)
        return;
    const KVCurUserRight *r = rights();
    if (!r || !r->canRecord(m_channel)) {
        PlaybackNotices::show(getText(1489) + QString::number(m_channel->NO + 1)
                              + getText(1172));
        return;
    }
    KVDevice *d = device();
    if (!d)
        return;
    if (m_recording) {
        qint64 first = 0;
        qint64 last = 0;
        // After a failed stop, m_recording stays true and the icon stays red, so the next press
        // tries to stop again instead of starting a second clip.
        if (QKVAdapterStoplocalrecord(d->handle(), playId(), &first, &last, 1, 0) != 0) {
            qCDebug(lcPlayback) << "record stop failed \n";
            return;
        }
        m_recording = false;
        m_buttons[Record]->setIcon(QIcon(iconPath(QStringLiteral("playback-record"))));
        PlaybackNotices::show(m_recordPath, 2);
        return;
    }
    m_recordPath = KVMediaFiles::newRecordFileName(m_channel, MediaFileNames::PlaybackClip);
    LocalRecordRequest request;
    // Cleared first, so every field not assigned below reaches the adapter as 0.
    std::memset(&request, 0, sizeof request);
    request.fileType = 1;
    request.source = 1;
    MediaFileNames::copyUtf8(request.recordPath, m_recordPath, int(sizeof request.recordPath));
    MediaFileNames::copyUtf8(request.picturePath, MediaFileNames::pictureNameForFile(m_recordPath),
                             int(sizeof request.picturePath));
    if (m_recordPath.isEmpty()
        || QKVAdapterStartlocalrecordEx(d->handle(), playId(), &request) != 0) {
        m_recording = false;
        PlaybackNotices::showTextId(1173);
        return;
    }
    m_recording = true;
    m_buttons[Record]->setIcon(QIcon(iconPath(QStringLiteral("playback-record_r"))));
}

// ---------------------------------------------------------------- sound

void Widget_Playback_Video::connectCloseSound(bool on)
{
    DevMsgDistributor *dist = DevMsgDistributor::current();
    if (!dist || on == m_closeSoundConnected)
        return;
    if (on)
        connect(dist, &DevMsgDistributor::closeSoundRequest, this,
                &Widget_Playback_Video::closeSoundSwitchVideo, Qt::UniqueConnection);
    else
        disconnect(dist, &DevMsgDistributor::closeSoundRequest, this,
                   &Widget_Playback_Video::closeSoundSwitchVideo);
    m_closeSoundConnected = on;
}

// m_soundWanted is the operator's choice, m_soundOpen says whether the sound is open right now.
// The toggle follows the choice, so a press in a window silenced by another one withdraws the
// choice. Selecting last is harmless: openSoundSwitchVideo() returns if the sound is already open
// or no longer wanted.
void Widget_Playback_Video::sound()
{
    if (!m_playHandle)
        return;
    if (m_soundWanted)
        closeSound();
    else
        openSound();
    setSelected(true);
}

void Widget_Playback_Video::openSound()
{
    KVDevice *d = device();
    if (!d)
        return;
    if (m_playHandle) {
        // The distributor silences every other sound first (unless several may sound), so
        // this window connects only after its own request went out.
        if (DevMsgDistributor *dist = DevMsgDistributor::current())
            dist->openScreenSound(d->handle(), playId(), 1);
        else
            QKVAdapterPlayOpenSound(d->handle(), playId(), 1, 0);
        m_soundWanted = true;
        m_soundOpen = true;
        m_buttons[Sound]->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_on"))));
        connectCloseSound(true);
    }
    emit soundStateChanged();
}

// Ends the operator's choice as well as the sound, so selecting the window later does not bring it
// back. closeSoundSwitchVideo() is the temporary form.
void Widget_Playback_Video::closeSound()
{
    KVDevice *d = device();
    if (!d)
        return;
    if (m_playHandle) {
        m_buttons[Sound]->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_off"))));
        QKVAdapterPlayCloseSound(d->handle(), playId(), 1, 0);
        m_soundWanted = false;
        m_soundOpen = false;
        connectCloseSound(false);
    }
    emit soundStateChanged();
}

// Silences the window but keeps m_soundWanted and the button icon. If window A sounds and B is
// selected, A ends up wanted but not open, and selecting A again opens it through
// openSoundSwitchVideo().
void Widget_Playback_Video::closeSoundSwitchVideo()
{
    KVDevice *d = device();
    if (!d || !m_playHandle || !m_soundWanted || !m_soundOpen)
        return;
    QKVAdapterPlayCloseSound(d->handle(), playId(), 1, 0);
    m_soundOpen = false;
    connectCloseSound(false);
}

// The counterpart of closeSoundSwitchVideo(), run on selection. As in openSound(), the connection
// is made after the request, or this window would silence itself.
void Widget_Playback_Video::openSoundSwitchVideo()
{
    KVDevice *d = device();
    if (!d || !m_playHandle || !m_soundWanted || m_soundOpen)
        return;
    if (DevMsgDistributor *dist = DevMsgDistributor::current())
        dist->openScreenSound(d->handle(), playId(), 1);
    else
        QKVAdapterPlayOpenSound(d->handle(), playId(), 1, 0);
    m_soundOpen = true;
    connectCloseSound(true);
}

// Accepts 0 to 100 inclusive and ignores other values. The volume is not stored here, so a value
// given while no sound is wanted is lost.
void Widget_Playback_Video::setSoundValue(int value)
{
    KVDevice *d = device();
    if (value < 0 || value > 100 || !d || !m_playHandle || !m_soundWanted)
        return;
    QKVAdapterSetPlayVolume(d->handle(), playId(), value, 1, 0);
}

// ---------------------------------------------------------------- zoom

int Widget_Playback_Video::drawZoom(QPainter *dc, int, int, void *user, int, int)
{
    auto *w = static_cast<Widget_Playback_Video *>(user);
    if (!dc || !w || !w->m_selecting || !w->m_selection.isValid())
        return 0;
    dc->save();
    dc->setPen(QPen(QColor(255, 0, 0), 1));
    dc->setBrush(Qt::NoBrush);
    dc->drawRect(w->m_selection);
    dc->restore();
    return 0;
}

// Toggles zoom mode. If the callback cannot be registered, the mode stays off and the cursor is
// unchanged. Leaving the mode also restores the full view, so a selected area does not outlive it.
void Widget_Playback_Video::zoom()
{
    KVDevice *d = device();
    if (!d || !m_playHandle)
        return;
    if (!m_zoomMode) {
        if (QKVAdapterPlayRegisterDrawFun(d->handle(), playId(), &Widget_Playback_Video::drawZoom,
                                          this, m_surface)
            != 0)
            return;
        const QPixmap pic(iconPath(QStringLiteral("playback-zoomout")));
        m_surface->setCursor(QCursor(pic, pic.width() / 2, pic.height() / 2));
        m_zoomMode = true;
        return;
    }
    QKVAdapterPlayRegisterDrawFun(d->handle(), playId(), nullptr, this, m_surface);
    // A zero rectangle with zero width and height asks for the whole picture; a plain click in
    // zoom mode sends the same sizes.
    const KVViewAreaRect whole = {0, 0, 0, 0};
    QKVAdapterSetViewArea(d->handle(), playId(), &whole, 0, 0, 0);
    m_surface->unsetCursor();
    m_zoomMode = false;
    m_selecting = false;
}

// Watches the surface only in zoom mode and passes every event on, so the surface still handles
// its own mouse events.
bool Widget_Playback_Video::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_surface || !m_zoomMode)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        m_selecting = true;
        m_dragStart = m_dragPoint = e->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint p = e->position().toPoint();
        // Moves count once they are 4 pixels from the press point on either axis. From (100, 100),
        // (103, 102) is ignored and (104, 100) is taken. Until then m_dragPoint equals
        // m_dragStart, which lets a slightly shaky click still count as a click.
        if (m_selecting
            && (qAbs(p.x() - m_dragStart.x()) >= 4 || qAbs(p.y() - m_dragStart.y()) >= 4)) {
            m_dragPoint = p;
            m_selection = QRect(m_dragStart, m_dragPoint);
            m_surface->update();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_selecting)
            break;
        // The corners are sorted, so the drag may run in any direction: from (200, 150) to (120,
        // 90) gives 120, 90, 200, 150.
        const KVViewAreaRect r = {std::min(m_dragStart.x(), m_dragPoint.x()),
                                  std::min(m_dragStart.y(), m_dragPoint.y()),
                                  std::max(m_dragStart.x(), m_dragPoint.x()),
                                  std::max(m_dragStart.y(), m_dragPoint.y())};
        if (KVDevice *d = device()) {
            // A click leaves both corners equal and sends sizes of 0, which returns to the whole
            // picture without leaving zoom mode. A real drag sends the surface size, because the
            // rectangle is in surface pixels.
            const bool empty = r.right == r.left && r.bottom == r.top;
            QKVAdapterSetViewArea(d->handle(), playId(), &r, empty ? 0 : m_surface->width(),
                                  empty ? 0 : m_surface->height(), 0);
        }
        m_selecting = false;
        // A width and height of -1 make the rectangle invalid, so drawZoom() shows nothing until
        // the next drag has passed the threshold.
        m_selection = QRect(0, 0, -1, -1);
        m_surface->update();
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- download

void Widget_Playback_Video::fileDownload()
{
    if (!m_channel)
        return;
    const KVCurUserRight *r = rights();
    if (!r || !r->canDownloadRecord(m_channel)) {
        PlaybackNotices::show(getText(1489) + QString::number(m_channel->NO + 1)
                              + getText(1166));
        return;
    }
    if (!downloadFactory())
        return;
    QWidget *content = downloadFactory()(m_channel, this);
    if (!content)
        return;
    content->setObjectName(QStringLiteral("download"));
    m_download = content;
    auto *frame = new Dialog_Base(content, getText(1155), this);
    // The dialog is created on the heap and deletes itself when closed, so it can outlive this
    // call.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // The content is known only as a QWidget, so the connection is made by name at run time. A
    // factory's widget needs a stopdownload() slot; without it Qt only logs a warning and closing
    // does not reach the download.
    connect(frame, SIGNAL(sendCloseReq()), content, SLOT(stopdownload()));
    frame->open();
}

// ---------------------------------------------------------------- selection and buttons

void Widget_Playback_Video::setSelected()
{
    setSelected(true);
}

// Moves the selection to this window. The previous one is redrawn and silenced before this one
// restores its sound, so the two do not overlap. Selecting the selected window again changes
// nothing and emits nothing. With false, the slot is emptied whichever window was in it.
void Widget_Playback_Video::setSelected(bool select)
{
    if (!m_selectedSlot)
        return;
    Widget_Playback_Video *previous = *m_selectedSlot;
    if (previous == this && select)
        return;
    if (previous) {
        // The selector names this frame, so the border does not spread to child frames such as the
        // title labels.
        previous->setStyleSheet(
            QStringLiteral("QFrame#Widget_Playback_Video{border:1px solid rgb(0,0,0);}"));
        previous->closeSoundSwitchVideo();
    }
    if (select) {
        *m_selectedSlot = this;
        setStyleSheet(KVConfig::instance()->isSendra()
                          ? QStringLiteral("QFrame#Widget_Playback_Video"
                                           "{border:1px solid rgb(255,153,0);}")
                          : QStringLiteral("QFrame#Widget_Playback_Video"
                                           "{border:1px solid rgb(255,255,0);}"));
        openSoundSwitchVideo();
    } else {
        *m_selectedSlot = nullptr;
    }
    emit curIndexChanged();
    emit speedStatusChanged(m_speedState, m_sync);
}

void Widget_Playback_Video::enableBoth(Button b, bool on)
{
    m_buttons.at(b)->setEnabled(on);
    m_actions.at(b)->setEnabled(on);
}

// The state argument is ignored and m_speedState is read, so callers must assign it first.
// Download depends only on found records and an installed factory, not on the play state. A
// selected window also reports its state, so listeners follow the current window.
void Widget_Playback_Video::updateButtons(int, bool sync)
{
    enableBoth(Download, m_recordsFound && hasDownloadFactory());
    m_sync = sync;
    const int s = m_speedState;
    const bool slowOrFast = (s >= 4 && s <= 7) || (s >= 16 && s <= 19);
    if (m_sync) {
        // In a group the single window cannot change the play, so all six play buttons are off.
        // Snapshot, clip, sound and zoom stay available while pictures run and are switched off
        // when paused or stopped.
        for (Button b : {Play, Pause, Stop, Fast, Slow, Single})
            enableBoth(b, false);
        if (s == Normal || slowOrFast) {
            for (Button b : {Capture, Record, Sound, Zoom})
                enableBoth(b, true);
        } else if (s == Stopped || s == Paused) {
            for (Button b : {Capture, Record, Sound, Zoom})
                enableBoth(b, false);
        }
    } else if (s == Normal) {
        enableBoth(Play, false);
        for (Button b : {Pause, Stop, Fast, Slow, Single, Zoom, Capture, Record, Sound})
            enableBoth(b, true);
    } else if (s == Stopped) {
        // Without found records Play stays disabled, matching the check at the start of play().
        enableBoth(Play, m_recordsFound);
        for (Button b : {Pause, Stop, Fast, Slow, Single, Zoom, Capture, Record, Sound})
            enableBoth(b, false);
    } else if (s == Paused) {
        enableBoth(Pause, false);
        for (Button b : {Play, Stop, Fast, Slow, Single, Zoom, Capture, Record, Sound})
            enableBoth(b, true);
    } else if (slowOrFast || s == SingleFrame) {
        for (Button b : {Play, Pause, Stop, Fast, Slow, Single, Zoom, Capture, Record, Sound})
            enableBoth(b, true);
    }
    if (m_selectedSlot && *m_selectedSlot == this)
        emit speedStatusChanged(m_speedState, m_sync);
}

// ---------------------------------------------------------------- events

void Widget_Playback_Video::customEvent(QEvent *event)
{
    const int type = int(event->type());
    if (type == KVSdkEvent::PlayInfo) {
        qCDebug(lcPlayback) << "PlaybackInfoEvent";
        const int code = static_cast<KVSdkEvent *>(event)->code;
        // In a group one member reaching its end only emits filePlayEnd() and keeps its handle,
        // because other members may still be playing. Alone, the window stops itself.
        if (code == 11) {
            if (m_sync)
                emit filePlayEnd();
            else
                stop();
        } else if (code == 306) {
            // A failure of a play this window no longer holds (one a drop ended) is not told.
            if (!m_playHandle)
                return;
            PlaybackNotices::showTextId(1171);
            // Unlike code 11, this stops through the page whenever there is one, without asking
            // whether the window is in sync.
            if (m_page)
                m_page->stop();
            else
                stop();
        }
    } else if (type == KVSdkEvent::RgbImage) {
        auto *e = static_cast<QRGBImageEvent *>(event);
        const QPixmap picture = QPixmap::fromImage(e->GetImage());
        // Only a frame marked SaveFrame is written. An empty path means no file name could be
        // made, and then nothing is saved or told.
        if (e->flags & QRGBImageEvent::SaveFrame) {
            const QString path =
                KVMediaFiles::newPictureFileName(m_channel, MediaFileNames::PlaybackSnapshot);
            if (!path.isEmpty()) {
                if (MediaFileNames::saveOwnerOnly(picture.toImage(), path, "PNG", 100))
                    PlaybackNotices::show(path, 1);
                else
                    PlaybackNotices::showTextId(1170);
            }
        }
    } else if (type == KVSdkEvent::FrameDrawn) {
        m_surface->update();
    }
}

// Run before each opening of the menu, because the texts depend on full screen, recording and
// sound, which can change while the menu is closed.
void Widget_Playback_Video::prepareMenu()
{
    m_fullScreenAction->setText(getText(m_page && m_page->isGridFullScreen() ? 1147 : 1148));
    m_actions[Record]->setText(getText(m_recording ? 1149 : 1150));
    m_actions[Record]->setIcon(QIcon(iconPath(m_recording ? QStringLiteral("playback-record_r")
                                                          : QStringLiteral("playback-record"))));
    m_actions[Sound]->setText(getText(m_soundWanted ? 1247 : 1246));
    // The menu item shows what a click would do, so it carries the off icon while sound is wanted.
    // The button on the bar shows the current state and carries the on icon then.
    m_actions[Sound]->setIcon(QIcon(iconPath(m_soundWanted
                                                 ? QStringLiteral("playback-sound_off")
                                                 : QStringLiteral("playback-sound_on"))));
}

void Widget_Playback_Video::mousePressEvent(QMouseEvent *event)
{
    // Selected before the menu opens, so its commands act on the window that is now the current
    // one.
    setSelected(true);
    if (event->button() == Qt::RightButton) {
        prepareMenu();
        m_menu->popup(event->globalPosition().toPoint());
    }
}

void Widget_Playback_Video::mouseDoubleClickEvent(QMouseEvent *)
{
    emit mouseDoubleClickSignal();
}

void Widget_Playback_Video::enterEvent(QEnterEvent *)
{
    if (m_recordsFound) {
        m_controlBar->show();
        // The bar lies over the picture and outside the layout, so it has to be raised above the
        // surface.
        m_controlBar->raise();
    }
}

void Widget_Playback_Video::leaveEvent(QEvent *)
{
    // A leave event can arrive with the pointer still inside, for example when a popup takes over
    // the mouse. The real cursor position is checked so the bar does not vanish then.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        m_controlBar->hideMenu();
        m_controlBar->hide();
    }
}

// Places the bar by hand along the lower edge. In a window of 400 by 300 with a bar height of 24,
// it starts at x 2, y 275 and is 396 wide, which leaves the frame's border visible around it.
void Widget_Playback_Video::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int h = m_controlBar->sizeHint().height();
    m_controlBar->setGeometry(2, height() - 1 - h, width() - 4, h);
}
