/*
 * Binds a pane to a channel, starts and stops its stream through the adapter, and handles the
 * sound, colour and display scale that go with it. Binding comes first; play() then gathers facts
 * about the device, lets PaneRules choose the request and hands it to startStream(), which stores
 * the preview handle the other calls depend on. stop() undoes this in reverse and normally unbinds
 * the pane. A stream switch or a new login runs stop() and play() with m_switching set, which
 * keeps the binding, and then brings recording and sound back.
 */
#include "PreviewVideo.h"

#include "DevMsgDistributor.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVPaneNotices.h"
#include "Model_ServiceLocator.h"
#include "PreviewStreamCloser.h"
#include "PreviewVideoRegistry.h"
#include "QKVAdapter.h"
#include "LiveViewLog.h"

#include <QScopedValueRollback>
#include <QTimer>

#include <cstring>

namespace {

// How long a stream switch waits for the new stream's first picture before it resumes the
// recording anyway (which then reports that nothing was played).
constexpr int kResumeTries = 200;
constexpr int kResumePollMs = 25;

// The service locator's distributor has precedence. Callers must still test the result for null.
DevMsgDistributor *distributor()
{
    if (DevMsgDistributor *d = Model_ServiceLocator::getDevMsgDistributor())
        return d;
    return DevMsgDistributor::current();
}

} // namespace

PreviewVideo::PreviewVideo(KVLiveCell *owner, QWidget *parent)
    : VideoScreen(parent)
    , m_owner(owner)
{
}

// Whoever destroys a pane stops it first; the registry must still never name a dead pane.
PreviewVideo::~PreviewVideo()
{
    if (m_channel)
        unregisterPreviewVideo(m_channel, this);
}

// Derived from m_preview on each call, so whatever needs the player has to run before
// releaseStream() clears that handle.
quint32 PreviewVideo::playerHandle() const
{
    return kvAdapterObjectId(m_preview);
}

// ---------------------------------------------------------------------------------------------
// Binding

void PreviewVideo::bind(KVGroupChannel *channel, bool withStreamDevice)
{
    m_overlayOn = false;
    m_channel = channel;
    m_channelNo = channel ? int(channel->NO) : 0;
    // Anything but 0 and 1 falls back to 0. This matters because play() writes its chosen code,
    // which may be 2 or 4, back into the channel.
    m_streamType = channel && (channel->StreamType == 0 || channel->StreamType == 1)
                       ? channel->StreamType
                       : 0;
    m_factoryType = channel && channel->m_device ? channel->m_device->FactoryType : -1;
    m_groupDevice = channel ? qobject_cast<KVGroupDevice *>(channel->parent()) : nullptr;
    KVDevice *device = nullptr;
    // A virtual channel or group streams from the channel's own device, others from the group's
    // device. startStream() repeats this choice and has to stay in step with it.
    if (channel && (channel->m_isVirtual || (m_groupDevice && m_groupDevice->m_isVirtual)))
        device = channel->m_device;
    else if (m_groupDevice)
        device = m_groupDevice->device();
    m_connection = device ? device->handle() : nullptr;
    m_streamDevice = withStreamDevice ? device : nullptr;
}

// A null channel leaves the pane bound to nothing and unregistered. The unique connections keep a
// repeated call for the same channel from running the slots twice per signal.
void PreviewVideo::setChannel(KVGroupChannel *channel)
{
    bind(channel, true);
    if (!channel)
        return;
    registerPreviewVideo(channel, this);
    connect(channel, &KVGroupChannel::LoginSuccess, this, &PreviewVideo::resumeAfterLogin,
            Qt::UniqueConnection);
    connect(channel, &KVGroupChannel::previewStateChanged, this,
            &PreviewVideo::channelStateChanged, Qt::UniqueConnection);
    // Has to follow bind(), which switches the overlay off.
    if (m_streamDevice && m_streamDevice->hasAnalytics()) {
        m_overlayOn = true;
        resetAnalytics();
    }
}

void PreviewVideo::setChannelForEmap(KVGroupChannel *channel)
{
    bind(channel, false);
}

// The connection handle and group device stay as they are, so sessionStatus() still answers for
// the old session and a later releaseStream() still has its connection.
void PreviewVideo::unbind()
{
    m_channel = nullptr;
    m_factoryType = -1;
}

// Without a group device the answer is Connecting, which play() refuses and stop() does not
// mistake for a session that has ended.
int PreviewVideo::sessionStatus() const
{
    return m_groupDevice ? m_groupDevice->deviceStatus() : KVDevice::Connecting;
}

// ---------------------------------------------------------------------------------------------
// Start and stop

void PreviewVideo::startStream(int channel, int code, int mode, bool withOverlay)
{
    // The session may have logged in again since the binding: take its handle now.
    KVDevice *device = nullptr;
    if (m_channel->m_isVirtual || (m_groupDevice && m_groupDevice->m_isVirtual))
        device = m_channel->m_device;
    else if (m_groupDevice)
        device = m_groupDevice->device();
    m_connection = device ? device->handle() : nullptr;
    // Stops still waiting from other panes are carried out before the adapter is asked for a new
    // stream.
    PreviewStreamCloser::flush();

    PreviewRequest request;
    request.channel = quint32(channel);
    request.stream = quint8(code);
    request.zero = 0;
    request.one = 1;
    request.receiver = this;
    request.user = this;
    request.mode = quint32(mode);
    PreviewWindow window;
    window.widget = this;
    m_preview = QKVAdapterStartPreview(m_connection, &request, &window);
    // The draw function is registered by player handle, so this can only follow a successful
    // start.
    if (m_preview && withOverlay && m_overlayOn) {
        QKVAdapterPlayRegisterDrawFun(m_connection, playerHandle(), &analyticsDrawCallback, this,
                                      this);
    }
    if (m_preview) {
        setHandles(m_connection, m_preview);
        setPlaying(true);
        m_playing = true;
    }
    m_switching = false;
    update();
}

void PreviewVideo::play()
{
    // A preview handle means a stream is already held; a second one would overwrite the handle and
    // leave the first with nobody to stop it.
    if (!m_channel || sessionStatus() != KVDevice::LoggedIn || m_preview)
        return;
    m_channel->setPreviewState(KVGroupChannel::Playing, true);

    PaneRules::StreamFacts facts;
    facts.streamType = m_streamType;
    facts.channelNo = m_channelNo;
    KVDevice *own = m_channel->m_device;
    facts.zeroChannel = own && own->hasZeroChannel();
    if (m_streamDevice) {
        facts.deviceKind = m_streamDevice->deviceKind();
        facts.hybridBits = m_streamDevice->deviceInfo().hybridFlags & 0x0F;
        facts.channelCount = int(m_streamDevice->ChannelNum);
        const QVector<KVChannelStatus> &status = m_streamDevice->channelStatus();
        // The status list may be shorter than the channel number. hasStreamBits then stays false
        // and streamRequest() keeps the wanted stream without consulting any bits.
        if (m_channelNo >= 0 && m_channelNo < status.size()) {
            facts.hasStreamBits = true;
            facts.streamBits = status.at(m_channelNo).ability & 0x7;
        }
    } else {
        facts.deviceKind = -1;
    }
    const PaneRules::StreamRequest r = PaneRules::streamRequest(facts);
    // The channel records the stream really requested, while m_streamType keeps the one that was
    // asked for.
    m_channel->StreamType = quint16(r.code);

    const KVConfig *config = KVConfig::instance();
    if (own && (config->isCastrow() || config->isBrenlow() || config->isFellspar())) {
        KVDeviceInfo info;
        std::memset(&info, 0, sizeof info);
        // Bit 0 of flags240 decides whether a command is sent and bit 1 which of the two. Its
        // result is not looked at, so the stream start goes ahead either way.
        if (own->readDeviceInfo(own->handle(), &info) == 0 && (info.flags240 & 0x01))
            QKVAdapterSimpleCmd(own->handle(), (info.flags240 & 0x02) ? 614 : 610, 890,
                                nullptr, 0);
    }
    startStream(r.channel, r.code, r.mode, true);
}

// Bypasses streamRequest(): any type but 0 becomes 1, the mode is fixed at 3, and neither the
// channel's state nor its StreamType is touched.
void PreviewVideo::playForEmap()
{
    if (!m_channel || sessionStatus() != KVDevice::LoggedIn || m_preview)
        return;
    startStream(m_channelNo, m_streamType == 0 ? 0 : 1, 3, false);
}

// Ends recording, zoom, sound and the stream. The pane is unbound and its entry and channel
// state cleared on every path but a stream switch, so nothing keeps pointing at a pane that
// no longer shows the channel.
void PreviewVideo::stop()
{
    // Comes before every early return, so that a resume timer still pending from an earlier switch
    // is outdated in all cases.
    ++m_streamGeneration;
    // The guarded pointer turns null when the channel is destroyed, yet the stream may still be
    // running and has to be released.
    if (!m_channel) {
        releaseStream();
        return;
    }
    const int status = sessionStatus();
    if (status == KVDevice::LoggedOut) {
        // The session ended with its streams: nothing is left to stop at the adapter.
        m_preview = nullptr;
        // The flags are reset by hand because record(), zoom() and closeSound() are meant for a
        // stream that still exists.
        m_playing = m_recording = m_zoomOn = m_dragging = false;
        m_soundWanted = m_soundOpen = false;
        m_viewArea = PaneRules::Area();
        setPlaying(false);
        setHandles(m_connection, nullptr);
        unsetCursor();
        if (DevMsgDistributor *d = distributor())
            disconnect(d, &DevMsgDistributor::closeSoundRequest, this,
                       &PreviewVideo::closeSoundSwitchVideo);
    } else {
        setPlaying(false);
        update();
        // Recording, zoom and sound end while the preview handle is still valid.
        if (m_recording)
            record();
        if (m_zoomOn)
            zoom();
        if (m_preview) {
            // Must precede releaseStream(): closeSound() does nothing once m_playing is false, and
            // the sound would stay marked as wanted.
            closeSound();
            releaseStream();
        }
    }
    // During a switch the pane stays bound, registered and connected; otherwise the play() that
    // follows would find no channel and return.
    if (!m_switching) {
        // The local copy outlives unbind(). Disconnecting first keeps the state set below from
        // coming back to this pane through channelStateChanged().
        KVGroupChannel *channel = m_channel;
        disconnect(channel, &KVGroupChannel::previewStateChanged, this,
                   &PreviewVideo::channelStateChanged);
        showOffline(false);
        unregisterPreviewVideo(channel, this);
        channel->setPreviewState(status == KVDevice::LoggedIn ? KVGroupChannel::Idle
                                                              : KVGroupChannel::Disconnected,
                                 true);
        unbind();
    }
    update();
}

void PreviewVideo::stopForEmap()
{
    ++m_streamGeneration;
    if (!m_channel) {
        // The channel went without a word to the pane: its stream still runs.
        releaseStream();
        return;
    }
    if (sessionStatus() == KVDevice::LoggedOut) {
        unbind();
        return;
    }
    setPlaying(false);
    update();
    if (m_recording)
        record();
    if (m_zoomOn)
        zoom();
    if (!m_preview)
        return;
    closeSound();
    releaseStream();
    unbind();
    update();
}

void PreviewVideo::stopInBackground()
{
    // releaseStream() reads the flag deep inside stop(); the rollback restores it on every way
    // out, so later stops are immediate again.
    const QScopedValueRollback<bool> later(m_releaseLater, true);
    stop();
}

// Either way the pane forgets the stream at once. The closer stores its own copies of the two
// pointers, so clearing m_preview here does not disturb a delayed stop. Without a preview it only
// resets the playing state.
void PreviewVideo::releaseStream()
{
    if (m_preview && m_releaseLater)
        PreviewStreamCloser::stopLater(m_connection, m_preview);
    else if (m_preview)
        QKVAdapterStopPreview(m_connection, m_preview);
    m_playing = false;
    m_preview = nullptr;
    setPlaying(false);
    setHandles(m_connection, nullptr);
}

// When nothing plays, the type is just remembered for the next play().
void PreviewVideo::setMainStream(int streamType)
{
    if (streamType == m_streamType)
        return;
    m_streamType = streamType;
    if (!m_playing)
        return;
    // Read before stop(), which clears both flags.
    const bool sound = m_soundWanted;
    const bool recording = m_recording;
    m_switching = true;
    stop();
    play();
    // startStream() clears this as well, but play() can return before reaching it, and a flag left
    // set would make the next stop() keep the binding.
    m_switching = false;
    resumeAfterSwitch(recording, sound, kResumeTries);
}

// A lost connection leaves the pane bound (its channel waits offline while playing), but the
// device's stream died with the connection and shows its last picture for ever. When the
// device's channels announce themselves after the next login, the pane starts a new stream,
// keeping its recording and sound as a stream switch does.
void PreviewVideo::resumeAfterLogin(const QList<KVGroupChannel *> &channels)
{
    // A preview handle that survived the lost connection marks a pane that was playing. Panes
    // without one, and logins that do not concern this channel, are ignored.
    if (!m_channel || !m_preview || m_switching || !channels.contains(m_channel)
        || sessionStatus() != KVDevice::LoggedIn) {
        return;
    }
    const bool sound = m_soundWanted;
    const bool recording = m_recording;
    m_switching = true;
    stop();
    play();
    m_switching = false;
    resumeAfterSwitch(recording, sound, kResumeTries);
}

// A new stream has played nothing yet, and a recording can only start once it has: the
// recording (then the sound) comes back with the new stream's first picture.
void PreviewVideo::resumeAfterSwitch(bool recording, bool sound, int triesLeft)
{
    // The restart may have failed, or the stream may have been stopped since; there is nothing to
    // resume then.
    if (!m_playing)
        return;
    // Played time 0 means no picture yet. With 200 tries 25 ms apart the wait lasts about 5
    // seconds at least, after which recording is attempted regardless. Sound without a recording
    // does not wait.
    if (recording && triesLeft > 0
        && QKVAdapterGetCurPlayedTime(m_connection, playerHandle(), 0, nullptr) == 0) {
        // If stop() runs before the timer fires, the numbers differ and the poll ends, so an old
        // switch cannot start a recording on a later stream. Destroying the pane cancels the
        // timer, as it is the context object.
        const int generation = m_streamGeneration;
        QTimer::singleShot(kResumePollMs, this, [this, recording, sound, triesLeft, generation] {
            if (generation == m_streamGeneration)
                resumeAfterSwitch(recording, sound, triesLeft - 1);
        });
        return;
    }
    if (recording)
        record();
    if (sound)
        openSound();
}

// ---------------------------------------------------------------------------------------------
// Sound

void PreviewVideo::openAudio()
{
    // Going through the distributor lets the other panes be told to close their sound; the direct
    // adapter call is the fallback when there is none.
    if (DevMsgDistributor *d = distributor())
        d->openScreenSound(m_connection, playerHandle(), 0);
    else
        QKVAdapterPlayOpenSound(m_connection, playerHandle(), 0, 0);
}

void PreviewVideo::closeAudio()
{
    QKVAdapterPlayCloseSound(m_connection, playerHandle(), 0, 0);
}

// Two flags describe the sound: m_soundWanted holds the choice made for this pane, m_soundOpen
// whether its audio is open now. This call sets both, closeSound() clears both, and the
// SwitchVideo pair changes only the second.
void PreviewVideo::openSound()
{
    if (m_soundWanted || !m_playing)
        return;
    openAudio();
    m_soundWanted = true;
    m_soundOpen = true;
    // Only now: the request to close every other pane's sound must not reach this one.
    if (DevMsgDistributor *d = distributor())
        connect(d, &DevMsgDistributor::closeSoundRequest, this,
                &PreviewVideo::closeSoundSwitchVideo, Qt::UniqueConnection);
}

void PreviewVideo::closeSound()
{
    if (!m_soundWanted || !m_playing)
        return;
    closeAudio();
    m_soundOpen = false;
    m_soundWanted = false;
    // A pane without open sound has no use for the close request, so it stops listening until
    // sound is opened again.
    if (DevMsgDistributor *d = distributor())
        disconnect(d, &DevMsgDistributor::closeSoundRequest, this,
                   &PreviewVideo::closeSoundSwitchVideo);
    emit videoStatusChanged();
}

// Reopens sound that closeSoundSwitchVideo() took away; a pane whose sound was never wanted, or is
// open already, is left alone.
void PreviewVideo::openSoundSwitchVideo()
{
    if (!m_soundWanted || !m_playing || m_soundOpen)
        return;
    openAudio();
    m_soundOpen = true;
    if (DevMsgDistributor *d = distributor())
        connect(d, &DevMsgDistributor::closeSoundRequest, this,
                &PreviewVideo::closeSoundSwitchVideo, Qt::UniqueConnection);
}

// Answers another player's claim to the sound. m_soundWanted stays true, which is what allows
// openSoundSwitchVideo() to bring the audio back.
void PreviewVideo::closeSoundSwitchVideo()
{
    if (!m_soundWanted || !m_playing || !m_soundOpen)
        return;
    closeAudio();
    m_soundOpen = false;
    if (DevMsgDistributor *d = distributor())
        disconnect(d, &DevMsgDistributor::closeSoundRequest, this,
                   &PreviewVideo::closeSoundSwitchVideo);
    emit videoStatusChanged();
}

void PreviewVideo::openOrCloseSound()
{
    if (sessionStatus() != KVDevice::LoggedIn)
        return;
    // Decided by the wish, not by what is heard: if another player has taken the sound, this gives
    // up the wish instead of reopening the audio.
    if (!m_soundWanted)
        openSound();
    else
        closeSound();
}

// ---------------------------------------------------------------------------------------------
// Colour and display scale

void PreviewVideo::colourItemCallback(const void *data, void *user)
{
    // Copies a whole ColourParam, the item size announced in the request. If several items arrive,
    // the last one stays.
    auto *pane = static_cast<PreviewVideo *>(user);
    if (pane && data)
        std::memcpy(&pane->m_colour, data, sizeof pane->m_colour);
}

// The values are read from m_colour right after the query returns, so the callback must have run
// by then. The record is zeroed first: if no item arrives, the caller gets zeros, not the values
// of an earlier query, and has to check the result. Null output pointers are skipped.
int PreviewVideo::getRgbParam(quint8 *colour, quint8 *brightness, quint8 *contrast,
                              quint8 *saturation, quint8 *mode)
{
    std::memset(&m_colour, 0, sizeof m_colour);
    m_colour.size = sizeof m_colour;
    ParamSelector selector = {};
    selector.size = sizeof selector;
    selector.mask[0] = PaneRules::colourChannelWord(m_channelNo);
    ParamQueryRequest request;
    request.paramId = 508;
    request.selector = &selector;
    request.headerSize = 0;
    request.headerCallback = nullptr;
    request.itemSize = sizeof(ColourParam);
    request.itemCallback = &colourItemCallback;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_connection, &request);
    // Only result 1 raises a notice; other results are left to the caller.
    if (result == 1)
        KVPaneNotices::showTextId(424);
    if (colour)
        *colour = m_colour.hue;
    if (brightness)
        *brightness = m_colour.brightness;
    if (contrast)
        *contrast = m_colour.contrast;
    if (saturation)
        *saturation = m_colour.saturation;
    if (mode)
        *mode = m_colour.modeBits & 0x3;
    return result;
}

// The record is built from zero, so fields not assigned here, modeBits among them, are sent as 0.
// With restore set, the four values still go along with the flag.
int PreviewVideo::setRgbParam(quint8 colour, quint8 brightness, quint8 contrast,
                              quint8 saturation, bool restore)
{
    std::memset(&m_colour, 0, sizeof m_colour);
    m_colour.size = sizeof m_colour;
    m_colour.channelWord = PaneRules::colourChannelWord(m_channelNo);
    m_colour.hue = colour;
    m_colour.brightness = brightness;
    m_colour.contrast = contrast;
    m_colour.saturation = saturation;
    m_colour.restoreDefaults = restore ? 1 : 0;
    ParamSetRequest request;
    request.paramId = 508;
    request.header = nullptr;
    request.items = &m_colour;
    request.itemCount = 1;
    const int result = QKVAdapterSetParam(m_connection, &request);
    if (result == 1)
        KVPaneNotices::showTextId(424);
    return result;
}

void PreviewVideo::toggleDisplayScale()
{
    // Flips between 0 and 1, even with no stream; only a running player is told.
    m_displayScale = 1 - m_displayScale;
    if (m_preview)
        QKVAdapterVideoDisplayscale(m_connection, playerHandle(), m_displayScale);
}
