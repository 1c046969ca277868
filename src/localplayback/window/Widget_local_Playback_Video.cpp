/*
 * Plays the recorded files of one channel in one window and keeps the buttons, menu, sound, clip
 * and time line in step with that play. play() gets the file entries from the store, has them
 * opened on a thread and starts the engine, which yields m_playHandle and m_playId; the engine
 * calls need these until stop() clears them. Speed changes run through setMode() and then
 * updateControls(), which enables the buttons for m_mode. Engine events come back to
 * customEvent(). The windows share one selection pointer through m_selectedSlot, and a change of
 * selection switches the sound with it.
 */
#include "Widget_local_Playback_Video.h"

#include "LocalPlaybackLog.h"
#include "DevMsgDistributor.h"
#include "KVConfig.h"
#include "KVGroupChannel.h"
#include "KVLocalPlaybackStore.h"
#include "FileReadProgress.h"
#include "KVMediaFiles.h"
#include "LanguageTable.h"
#include "LocalFileListOpen.h"
#include "LocalPlayModes.h"
#include "LocalPlaybackNotices.h"
#include "MimeData.h"
#include "Model_ServiceLocator.h"
#include "KVCurUserRight.h"
#include "QKVAdapter.h"
#include "QKVAdapterOpenedPlay.h"
#include "QRGBImageEvent.h"
#include "Widget_LocalVideo_Controlbar.h"
#include "Widget_Video.h"
#include "widget_Localplayback_timectrl.h"
#include "widget_local_playback.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cstring>

const char *const Widget_local_Playback_Video::DragFormat = "Local-preview-video-drag";

namespace {
constexpr int TextOpeningFiles = 5540;

QString slowIcon()
{
    const KVConfig *c = KVConfig::instance();
    return c->isDunmar() || c->isRuvex() ? QStringLiteral("playback-back_sky")
                                         : QStringLiteral("playback-back");
}
} // namespace

Widget_local_Playback_Video::Widget_local_Playback_Video(
    widget_local_playback *host, Widget_local_Playback_Video **selectedSlot,
    widget_Localplayback_timectrl *timeCtrl)
    : QFrame(host)
    , m_selectedSlot(selectedSlot)
    , m_timeCtrl(timeCtrl)
    , m_host(host)
{
    setObjectName(QStringLiteral("ui_Widget_local_Playback_Video"));
    // The window is still hidden, so Qt holds the resize event back until it is shown.
    // resizeEvent() uses the surface and the control bar, which are made further down.
    resize(400, 269);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setWindowTitle(QStringLiteral("Frame"));
    setAcceptDrops(true);
    setMouseTracking(true);
    m_surface = new Widget_Video(this);
    m_surface->setObjectName(QStringLiteral("video"));
    m_surface->installEventFilter(this);

    struct Spec
    {
        QString icon;
        int tip;
        int text;
        int sizePx;
        void (Widget_local_Playback_Video::*slot)();
    };
    // Button order: play, pause, stop, fast, slow, single, zoom, capture, record, sound.
    const Spec specs[] = {
        {QStringLiteral("mainview-play"), 1240, 1240, 16, &Widget_local_Playback_Video::play},
        {QStringLiteral("playback-stop"), 1241, 1241, 16, &Widget_local_Playback_Video::pause},
        {QStringLiteral("playback-exit"), 1242, 1242, 16, &Widget_local_Playback_Video::stop},
        {QStringLiteral("playback-forward"), 1244, 1244, 16, &Widget_local_Playback_Video::fast},
        {slowIcon(), 1243, 1243, 16, &Widget_local_Playback_Video::slow},
        {QStringLiteral("playback-ff"), 1245, 1245, 16, &Widget_local_Playback_Video::single},
        {QStringLiteral("playback-zoomout"), 1236, 1236, 20, &Widget_local_Playback_Video::zoom},
        {QStringLiteral("playback-capture"), 1237, 1237, 16,
         &Widget_local_Playback_Video::capture},
        {QStringLiteral("playback-record"), 1238, 1238, 16, &Widget_local_Playback_Video::record},
        {QStringLiteral("playback-sound_off"), 1239, 1246, 16,
         &Widget_local_Playback_Video::sound},
    };
    // Each row gives a button and a menu action at the same place in m_buttons and m_actions.
    // Button values index both lists, so a row moved or inserted here must be matched in Button.
    for (const Spec &s : specs) {
        auto *b = new QToolButton(this);
        b->setIcon(QIcon(iconPath(s.icon)));
        b->setIconSize(QSize(s.sizePx, s.sizePx));
        // Only the height lasts: the control bar sets its own widths later, so the zoom button
        // ends up 23 wide and 20 high.
        b->setFixedSize(s.sizePx, s.sizePx);
        b->setToolTip(getText(s.tip));
        connect(b, &QToolButton::clicked, this, s.slot);
        // Slots run in the order they were connected, so the button's own work comes before the
        // selection. sound() is left out since it selects the window itself.
        if (s.slot != &Widget_local_Playback_Video::sound)
            connect(b, &QToolButton::clicked, this,
                    qOverload<>(&Widget_local_Playback_Video::setSelected));
        m_buttons.append(b);
        auto *a = new QAction(QIcon(iconPath(s.icon)), getText(s.text), this);
        // A stop from the menu runs after the menu has closed.
        connect(a, &QAction::triggered, this, s.slot,
                s.slot == &Widget_local_Playback_Video::stop ? Qt::QueuedConnection
                                                             : Qt::AutoConnection);
        m_actions.append(a);
    }
    m_menu = new QMenu(this);
    for (Button b : {Play, Pause, Stop, Fast, Slow, Single})
        m_menu->addAction(m_actions.at(b));
    m_preScreen = m_menu->addAction(QIcon(iconPath(QStringLiteral("local_playback_pre"))),
                                    getText(568));
    m_nextScreen = m_menu->addAction(QIcon(iconPath(QStringLiteral("local_playback_next"))),
                                     getText(570));
    connect(m_preScreen, &QAction::triggered, this, [this]() {
        if (m_host)
            m_host->OnPreScreen();
    });
    connect(m_nextScreen, &QAction::triggered, this, [this]() {
        if (m_host)
            m_host->OnNextScreen();
    });
    m_menu->addSeparator();
    for (Button b : {Zoom, Capture, Record, Sound})
        m_menu->addAction(m_actions.at(b));
    m_menu->addSeparator();
    m_fullScreen = m_menu->addAction(QIcon(iconPath(QStringLiteral("mainview-fullscreen"))),
                                     getText(1233));
    connect(m_fullScreen, &QAction::triggered, this, [this]() {
        if (m_host)
            m_host->FullScreen();
    });

    const QList<QWidget *> left = {m_buttons[Play], m_buttons[Pause], m_buttons[Stop],
                                   m_buttons[Slow], m_buttons[Fast], m_buttons[Single]};
    const QList<QWidget *> right = {m_buttons[Zoom], m_buttons[Capture], m_buttons[Record],
                                    m_buttons[Sound]};
    m_controlBar = new Widget_LocalVideo_Controlbar(this, left, right);
    m_controlBar->hide();
    updateControls(false);
    m_titleTimer.setInterval(1000);
    connect(&m_titleTimer, &QTimer::timeout, this, &Widget_local_Playback_Video::SetTitelTime);
}

Widget_local_Playback_Video::~Widget_local_Playback_Video()
{
    // stop() closes a running clip too. A synchronous play is not stopped here; just its clip is
    // closed.
    if (m_playId != 0 && !m_synchronous)
        stop();
    else
        endClip();
    // The pointer is shared with the other windows and would otherwise be left pointing at a
    // destroyed object.
    if (m_selectedSlot && *m_selectedSlot == this)
        *m_selectedSlot = nullptr;
}

void Widget_local_Playback_Video::setChannel(KVGroupChannel *channel)
{
    if (!channel)
        return;
    m_channel = channel;
    KVLocalPlaybackStore *store = KVLocalPlaybackStore::current();
    m_fileSlot = store ? store->fileSlotOfChannel(channel) : -1;
}

void Widget_local_Playback_Video::releaseChannel()
{
    // A playing window keeps its channel. While play() is still opening files m_playId is 0, so a
    // release can succeed then; play() looks at m_channel again for that reason.
    if (m_channel && m_playId == 0) {
        m_channel = nullptr;
        m_fileSlot = -1;
    }
}

void Widget_local_Playback_Video::setPlayable(bool on)
{
    m_playable = on;
    updateControls(m_synchronous);
}

// ---------------------------------------------------------------- transport

void Widget_local_Playback_Video::play()
{
    play(0);
}

// A sysPlayID other than 0 makes the play synchronous. The result does not tell whether anything
// plays: no channel, no files and a failed start return true as well. False comes back only when
// the window went away during the open, and the caller must not touch it after that.
bool Widget_local_Playback_Video::play(quint32 sysPlayID)
{
    KVLocalPlaybackStore *store = KVLocalPlaybackStore::current();
    if (!m_channel || !store)
        return true;
    // Already playing: the call brings a paused, slow or fast play back to normal speed and opens
    // nothing.
    if (m_playHandle) {
        m_mode = LocalPlayModes::Normal;
        QKVAdapterSetPlayMode(m_playHandle, m_playId, LocalPlayModes::Normal,
                              LocalPlayModes::Source, nullptr, 0);
        updateControls(false);
        return true;
    }
    int count = 0;
    // The entries live only for the call: the adapter copies them.
    const QByteArray entries = store->buildFileListRecords(m_fileSlot, &count);
    if (entries.isEmpty() || count == 0)
        return true;
    PlayWindowRecord window;
    window.surface = m_surface;
    window.groupId = sysPlayID;
    window.option = sysPlayID != 0 ? 128 : 64;
    window.windowIndex = quint32(m_index);
    LocalFileListRecord list;
    list.receiver = this;
    list.user = this;
    list.entries = reinterpret_cast<const FileListEntry *>(entries.constData());
    list.count = quint32(count);
    // The engine opens the files on a thread of its own, under a progress window with Cancel
    // that shows only once the open takes a while; the window goes on turning meanwhile.
    LocalFileListOpen open(entries, count);
    const bool alive = FileReadProgress::run(open, getText(TextOpeningFiles), this);
    void *opened = open.takeOpened();
    // Closed, or started by another way while the files opened: the open is given back.
    if (!alive || !opened || m_playHandle || !m_channel) {
        // `alive` is tested first, so no member is read once the window is gone.
        QKVAdapterCloseLocalPlayFile(opened);
        return alive;
    }
    void *handle = QKVAdapterStartOpenedLocalFileListPlay(&window, &list, opened);
    if (!handle)
        return true;
    m_playHandle = handle;
    m_mode = LocalPlayModes::Normal;
    updateControls(false);
    setPlayable(true);
    m_playId = list.playId;
    m_surface->setHandles(m_playHandle, m_playId);
    m_surface->setPlaying(true);
    // Both calls return at once without a handle and an id, so this has to follow the two
    // assignments above.
    if (KVConfig::instance()->m_autoOpenSound.boolValue())
        openSound();
    else
        closeSound();
    // For a synchronous play neither the title timer nor this window's pointer on the time bars is
    // started.
    if (sysPlayID != 0) {
        m_synchronous = true;
    } else {
        m_synchronous = false;
        m_titleTimer.start();
        if (m_timeCtrl)
            m_timeCtrl->setPlayPointer(m_index, true, false);
    }
    updateControls(m_synchronous);
    emit playStatusChanged(true);
    return true;
}

void Widget_local_Playback_Video::endClip()
{
    if (!m_recording || !m_playHandle)
        return;
    qint64 first = 0;
    qint64 last = 0;
    if (QKVAdapterStoplocalrecord(m_playHandle, m_playId, &first, &last, LocalPlayModes::Source,
                                  0) != 0)
        qCDebug(lcLocalPlayback) << "record stop failed \n";
    // The play ends under the clip either way: the clip is closed for the user.
    m_recording = false;
    m_buttons[Record]->setIcon(QIcon(iconPath(QStringLiteral("playback-record"))));
    LocalPlaybackNotices::show(m_clipPath, 2);
}

void Widget_local_Playback_Video::stop()
{
    if (!m_playHandle)
        return;
    // Clip, zoom and sound are wound up while the handle still exists; closeSound() would return
    // without effect after it is cleared.
    endClip();
    if (m_zoom)
        zoom();
    if (m_soundWanted)
        closeSound();
    QKVAdapterStopLocalPlayHandle(m_playHandle);
    m_surface->setAttribute(Qt::WA_PaintOnScreen, false);
    m_surface->setPlaying(false);
    m_mode = LocalPlayModes::Stopped;
    // Null from here on, so a second stop() returns at the top and emits nothing.
    m_playHandle = nullptr;
    m_playId = 0;
    m_titleTimer.stop();
    if (!m_synchronous && m_timeCtrl)
        m_timeCtrl->setPlayPointer(m_index, false, false);
    updateControls(m_synchronous);
    emit playStatusChanged(false);
    update();
}

// Pause, single step, fast and slow all go through here. Without a channel or a play m_mode stays
// unchanged, and the buttons keep their state.
void Widget_local_Playback_Video::setMode(int mode)
{
    if (!m_channel || m_playId == 0)
        return;
    m_mode = mode;
    QKVAdapterSetPlayMode(m_playHandle, m_playId, mode, LocalPlayModes::Source, nullptr, 0);
    updateControls(m_synchronous);
}

void Widget_local_Playback_Video::pause()
{
    setMode(LocalPlayModes::Paused);
}

void Widget_local_Playback_Video::single()
{
    if (m_playHandle)
        setMode(LocalPlayModes::SingleFrame);
}

// From normal speed one press gives 16 (x 2), the next 17 (x 4). At 19 the step returns 19, and
// the same mode is sent again.
void Widget_local_Playback_Video::fast()
{
    setMode(LocalPlayModes::faster(m_mode));
}

void Widget_local_Playback_Video::slow()
{
    setMode(LocalPlayModes::slower(m_mode));
}

void Widget_local_Playback_Video::enableBoth(Button b, bool on)
{
    m_buttons.at(b)->setEnabled(on);
    m_actions.at(b)->setEnabled(on);
}

// Besides setting the buttons this stores `synchronous` in m_synchronous, which later calls read;
// callers that want no change pass m_synchronous itself. In a play that is not synchronous, a mode
// that no branch names, such as Times32, leaves the buttons as they were.
void Widget_local_Playback_Video::updateControls(bool synchronous)
{
    m_synchronous = synchronous;
    const int s = m_mode;
    const Button tools[] = {Zoom, Capture, Record, Sound};
    const Button transport[] = {Pause, Stop, Fast, Slow, Single};
    if (synchronous) {
        // In a synchronous play the window cannot be steered by itself. The tools follow the mode;
        // a single step changes none of them.
        for (Button b : {Play, Pause, Stop, Fast, Slow, Single})
            enableBoth(b, false);
        if (s == LocalPlayModes::Normal || LocalPlayModes::isSlowOrFast(s)) {
            for (Button b : tools)
                enableBoth(b, true);
        } else if (s == LocalPlayModes::Stopped || s == LocalPlayModes::Paused) {
            for (Button b : tools)
                enableBoth(b, false);
        }
    } else if (s == LocalPlayModes::Normal) {
        enableBoth(Play, false);
        for (Button b : transport)
            enableBoth(b, true);
        for (Button b : tools)
            enableBoth(b, true);
    } else if (s == LocalPlayModes::Stopped) {
        enableBoth(Play, m_playable);
        for (Button b : transport)
            enableBoth(b, false);
        for (Button b : tools)
            enableBoth(b, false);
    } else if (s == LocalPlayModes::Paused) {
        enableBoth(Pause, false);
        for (Button b : {Play, Stop, Fast, Slow, Single, Zoom, Capture, Record, Sound})
            enableBoth(b, true);
    } else if (LocalPlayModes::isSlowOrFast(s) || s == LocalPlayModes::SingleFrame) {
        for (Button b : {Play, Pause, Stop, Fast, Slow, Single, Zoom, Capture, Record, Sound})
            enableBoth(b, true);
    }
    // Speed goes out for the selected window only; setSelected() sends it anew when the selection
    // moves.
    if (m_selectedSlot && *m_selectedSlot == this)
        emit speedStatusChanged(m_mode, m_synchronous);
}

void Widget_local_Playback_Video::SetTitelTime()
{
    if (m_playId == 0 || !m_channel || !m_playHandle)
        return;
    const qint64 t =
        QKVAdapterGetCurPlayedTime(m_playHandle, m_playId, LocalPlayModes::Source, nullptr);
    // 0 counts as no time known: the time line keeps what it last showed.
    if (t == 0)
        return;
    const QDateTime at = KVMediaFiles::microsecondsToDateTime(quint64(t));
    if (m_timeCtrl && !m_synchronous)
        emit updateTimeposForPlay(at.time());
}

void Widget_local_Playback_Video::emitPlayTime(const QDateTime &dt)
{
    emit updateTimeposForPlay(dt.time());
}

void Widget_local_Playback_Video::setPlayPos(const QDateTime &dt)
{
    if (dt.isNull() || !dt.isValid() || !m_playHandle || m_playId == 0)
        return;
    QKVAdapterSetPlayTimePosEx(m_playHandle, m_playId,
                               qint64(KVMediaFiles::dateTimeToMicroseconds(dt)));
}

// ---------------------------------------------------------------- sound

void Widget_local_Playback_Video::connectCloseSound(bool on)
{
    DevMsgDistributor *dist = DevMsgDistributor::current();
    // The flag lets repeated calls pass without effect. Without a distributor it stays as it is,
    // since no connection changed.
    if (!dist || on == m_closeSoundConnected)
        return;
    if (on)
        connect(dist, &DevMsgDistributor::closeSoundRequest, this,
                &Widget_local_Playback_Video::closeSoundSwitchVideo, Qt::UniqueConnection);
    else
        disconnect(dist, &DevMsgDistributor::closeSoundRequest, this,
                   &Widget_local_Playback_Video::closeSoundSwitchVideo);
    m_closeSoundConnected = on;
}

void Widget_local_Playback_Video::openSound()
{
    if (!m_playHandle || m_playId == 0)
        return;
    // The distributor silences every other sound first (unless several may sound), so this
    // window connects only after its own request went out.
    if (DevMsgDistributor *dist = DevMsgDistributor::current())
        dist->openScreenSound(m_playHandle, m_playId, 1);
    else
        QKVAdapterPlayOpenSound(m_playHandle, m_playId, 1, 0);
    // Wanted is what was chosen for this window, open is whether it sounds now. They part when the
    // selection moves away: closeSoundSwitchVideo() clears just the second, and selecting the
    // window again brings the sound back.
    m_soundWanted = true;
    m_soundOpen = true;
    m_buttons[Sound]->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_on"))));
    connectCloseSound(true);
    emit soundStateChanged();
}

void Widget_local_Playback_Video::closeSound()
{
    if (!m_playHandle || m_playId == 0)
        return;
    m_buttons[Sound]->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_off"))));
    QKVAdapterPlayCloseSound(m_playHandle, m_playId, 1, 0);
    m_soundWanted = false;
    m_soundOpen = false;
    connectCloseSound(false);
    emit soundStateChanged();
}

// Runs when the window gets selected and reopens a sound that is wanted but silenced. The button's
// picture is left alone, as it shows the choice and not the present state.
void Widget_local_Playback_Video::openSoundSwitchVideo()
{
    if (!m_playHandle || m_playId == 0 || !m_soundWanted || m_soundOpen)
        return;
    if (DevMsgDistributor *dist = DevMsgDistributor::current())
        dist->openScreenSound(m_playHandle, m_playId, 1);
    else
        QKVAdapterPlayOpenSound(m_playHandle, m_playId, 1, 0);
    m_soundOpen = true;
    connectCloseSound(true);
    emit soundStateChanged();
}

// Runs when another window is selected or when the distributor asks for silence. m_soundWanted
// stays set for the way back.
void Widget_local_Playback_Video::closeSoundSwitchVideo()
{
    if (!m_playHandle || m_playId == 0 || !m_soundWanted || !m_soundOpen)
        return;
    QKVAdapterPlayCloseSound(m_playHandle, m_playId, 1, 0);
    m_soundOpen = false;
    connectCloseSound(false);
    emit soundStateChanged();
}

void Widget_local_Playback_Video::sound()
{
    if (m_playId == 0)
        return;
    // Switched before the selection: setSelected() then finds the sound either open or not wanted
    // and does not open it a second time.
    if (m_soundWanted)
        closeSound();
    else
        openSound();
    setSelected(true);
}

void Widget_local_Playback_Video::setSoundValue(int value)
{
    // Values from 0 to 100 pass; -1 or 101 is dropped, not clamped. A wanted sound that is
    // silenced at the moment takes the value too.
    if (value < 0 || value > 100 || !m_playHandle || m_playId == 0 || !m_soundWanted)
        return;
    QKVAdapterSetPlayVolume(m_playHandle, m_playId, value, LocalPlayModes::Source, 0);
}

// ---------------------------------------------------------------- selection

void Widget_local_Playback_Video::setFrameHighlight(bool on)
{
    if (!on) {
        setStyleSheet(QStringLiteral(
            "QFrame#ui_Widget_local_Playback_Video{border:1px solid rgb(0,0,0);}"));
    } else if (KVConfig::instance()->isSendra()) {
        setStyleSheet(QStringLiteral(
            "QFrame#ui_Widget_local_Playback_Video{border:1px solid rgb(255,153,0);}"));
    } else {
        setStyleSheet(QStringLiteral(
            "QFrame#ui_Widget_local_Playback_Video{border:1px solid rgb(255,255,0);}"));
    }
}

// The buttons use this overload: clicked() carries the checked state, false for a plain button,
// and setSelected(bool) would take that as no selection.
void Widget_local_Playback_Video::setSelected()
{
    setSelected(true);
}

void Widget_local_Playback_Video::setSelected(bool bSelect)
{
    if (!m_selectedSlot)
        return;
    Widget_local_Playback_Video *previous = *m_selectedSlot;
    if (previous == this)
        return;
    // The old window is silenced before the new one opens its sound, so the two do not overlap.
    if (previous) {
        previous->setFrameHighlight(false);
        previous->closeSoundSwitchVideo();
    }
    // A window without a channel cannot be selected; trying to leaves no window selected at all.
    if (bSelect && m_channel) {
        *m_selectedSlot = this;
        setFrameHighlight(true);
        openSoundSwitchVideo();
    } else {
        *m_selectedSlot = nullptr;
    }
    // Sent after the shared pointer is set, so a receiver that reads it finds the new selection,
    // or null.
    emit videoSelected2profressbarSel();
    emit curIndexChanged();
    emit speedStatusChanged(m_mode, m_synchronous);
}

// ---------------------------------------------------------------- events

void Widget_local_Playback_Video::customEvent(QEvent *event)
{
    const int type = int(event->type());
    if (type == KVSdkEvent::PlayInfo) {
        qCDebug(lcLocalPlayback) << "videoStop" << "PlaybackInfoEvent";
        // At the end of the files a single play stops itself. A synchronous one just reports it
        // and leaves the stop to whoever handles filePlayEnd().
        if (static_cast<KVSdkEvent *>(event)->code == 11) {
            if (m_synchronous)
                emit filePlayEnd();
            else
                stop();
        }
    } else if (type == KVSdkEvent::RgbImage) {
        auto *e = static_cast<QRGBImageEvent *>(event);
        if (!(e->flags & QRGBImageEvent::SaveFrame))
            return;
        const QString path =
            KVMediaFiles::newPictureFileName(m_channel, MediaFileNames::PlaybackSnapshot);
        if (path.isEmpty())
            return;
        if (MediaFileNames::saveOwnerOnly(e->GetImage(), path, "PNG", 100))
            LocalPlaybackNotices::show(path, 1);
        else
            LocalPlaybackNotices::showTextId(1252);
    } else if (type == KVSdkEvent::FrameDrawn) {
        m_surface->update();
    }
}

// The menu is built once, so entries that depend on state are brought up to date before each
// popup. They name what a click will do: with sound open, the entry carries the sound_off picture.
void Widget_local_Playback_Video::prepareMenu()
{
    m_fullScreen->setText(getText(m_host && m_host->isVideoAreaFullScreen() ? 1232 : 1233));
    m_actions[Record]->setText(getText(m_recording ? 1234 : 1235));
    m_actions[Sound]->setText(getText(m_soundOpen ? 1247 : 1246));
    m_actions[Sound]->setIcon(QIcon(iconPath(m_soundOpen ? QStringLiteral("playback-sound_off")
                                                         : QStringLiteral("playback-sound_on"))));
}

void Widget_local_Playback_Video::mousePressEvent(QMouseEvent *event)
{
    qCDebug(lcLocalPlayback) << "m_iWndIndex = " << m_index;
    if (event->button() == Qt::LeftButton)
        m_dragStart = event->position().toPoint();
    setSelected(true);
    if (event->button() == Qt::RightButton) {
        prepareMenu();
        m_menu->popup(event->globalPosition().toPoint());
    }
}

void Widget_local_Playback_Video::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_channel || m_zoom || !m_host) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // Keeps a shaky click from becoming a drag. With a drag distance of 10, 6 right and 3 down
    // make 9, which is still no drag.
    if ((event->position().toPoint() - m_dragStart).manhattanLength()
        < QApplication::startDragDistance()) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    auto *data = new MimeData<LocalWindowDrag>;
    LocalWindowDrag carried;
    // The page token travels along because an index alone could match a window of another page.
    carried.pageToken = m_host->pageToken();
    carried.windowIndex = m_index;
    data->setValue(QString::fromLatin1(DragFormat), carried);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QPixmap pic = QPixmap(iconPath(QStringLiteral("channel-preview"))).scaledToHeight(30);
    drag->setPixmap(pic);
    drag->setHotSpot(QPoint(20, 13));
    // Blocks until the drag ends; dropEvent() of the target runs inside this call.
    drag->exec(Qt::MoveAction);
    event->ignore();
}

void Widget_local_Playback_Video::mouseDoubleClickEvent(QMouseEvent *)
{
    emit mouseDoubleClickSignal();
}

Widget_local_Playback_Video *Widget_local_Playback_Video::draggedWindow(
    const QMimeData *data) const
{
    // The cast succeeds just for data made in this process, so a drag from another program gives
    // null.
    const auto *carried = dynamic_cast<const MimeData<LocalWindowDrag> *>(data);
    if (!carried || !m_host || !data->hasFormat(QString::fromLatin1(DragFormat)))
        return nullptr;
    const LocalWindowDrag d = carried->value(QString::fromLatin1(DragFormat));
    if (d.pageToken != m_host->pageToken())
        return nullptr;
    return m_host->windowByIndex(d.windowIndex);
}

void Widget_local_Playback_Video::dragEnterEvent(QDragEnterEvent *event)
{
    if (draggedWindow(event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void Widget_local_Playback_Video::dropEvent(QDropEvent *event)
{
    Widget_local_Playback_Video *source = draggedWindow(event->mimeData());
    if (!source) {
        event->ignore();
        return;
    }
    // The exchange itself is left to the receiver. A window dropped on itself comes through as
    // well, with both arguments equal.
    emit switchVideoFrame(source, this);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void Widget_local_Playback_Video::placeSurface()
{
    // One pixel stays free on each side for the highlight border: a frame of 400 by 269 gives a
    // surface of 398 by 267.
    m_surface->setGeometry(1, 1, width() - 2, height() - 2);
}

void Widget_local_Playback_Video::enterEvent(QEnterEvent *)
{
    if (!m_channel)
        return;
    placeSurface();
    const int h = m_controlBar->sizeHint().height();
    // With h 30 and a frame 269 high, the bar begins at 237 and ends 2 pixels above the bottom
    // edge.
    m_controlBar->setGeometry(1, height() - h - 2, width() - 2, h);
    if (m_playable) {
        m_controlBar->show();
        m_controlBar->raise();
    }
}

void Widget_local_Playback_Video::leaveEvent(QEvent *)
{
    // A leave can come while the pointer is still over the window, as when a popup opens; the bar
    // goes only if the pointer is really outside.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        // Hiding an open popup already hides the bar through its event filter; the next call is
        // for the case with no popup open.
        m_controlBar->hideMenu();
        m_controlBar->hide();
    }
    placeSurface();
}

void Widget_local_Playback_Video::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int h = m_controlBar->sizeHint().height();
    m_controlBar->setGeometry(2, height() - h - 1, width() - 4, h);
    placeSurface();
}
