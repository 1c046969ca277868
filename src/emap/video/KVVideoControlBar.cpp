/*
 * Turns clicks on a small tool bar into calls on the video pane and PTZ commands to the device.
 * The constructor creates the buttons, a PTZ panel in a dialog and a separate colour panel, and
 * connects their signals to the slots below. Capture, recording, sound, magnifier and colour go to
 * the pane, and the icons are redrawn from the pane's answers. PTZ requests all meet in sendPtz,
 * which finds the device and calls the adapter. The pane is borrowed, so it must outlive the bar.
 */
#include "KVVideoControlBar.h"

#include "Dialog_Base.h"
#include "KVAdapterRecords.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideoFrame.h" // the colour panel keeps a guarded pointer to a cell
#include "PreviewRgbPanel.h"
#include "PreviewVideo.h"
#include "QKVAdapter.h"
#include "Widget_MainView_PTZ.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QScreen>
#include <QToolButton>

namespace {
// The adapter's cruise command.
constexpr int kCruiseCommand = 51;

// Asked for at each use instead of being kept, and may be null, which the callers treat as having
// no right.
KVCurUserRight *rights()
{
    return Model_ServiceLocator::getCurUserRight();
}
} // namespace

KVVideoControlBar::KVVideoControlBar(PreviewVideo *pane, QWidget *parent)
    : QFrame(parent)
    , m_pane(pane)
{
    setObjectName(QStringLiteral("EMappreviewBar"));
    m_capture = makeButton(547, QStringLiteral("playback-capture"), QSize(16, 16));
    m_record = makeButton(548, QStringLiteral("playback-record"), QSize(16, 16));
    m_magnifier = makeButton(549, QStringLiteral("playback-zoomout"), QSize(21, 17));
    m_ptz = makeButton(550, QStringLiteral("playback-ptz"), QSize(16, 16));
    m_colour = makeButton(551, QStringLiteral("playback-rgb"), QSize(16, 16));
    m_sound = makeButton(552, QStringLiteral("playback-sound_off"), QSize(16, 16));
    // These three are also left out of the layout, so showing one takes an addWidget as well.
    m_ptz->hide();
    m_colour->hide();
    m_sound->hide();

    auto *layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_capture);
    layout->addWidget(m_record);
    layout->addWidget(m_magnifier);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 40, 0);

    connect(m_capture, &QToolButton::clicked, this, &KVVideoControlBar::doStartCapture);
    connect(m_record, &QToolButton::clicked, this, &KVVideoControlBar::doStartOrStopRecord);
    connect(m_magnifier, &QToolButton::clicked, this, &KVVideoControlBar::doSwitchMagnifierMode);
    connect(m_ptz, &QToolButton::clicked, this, &KVVideoControlBar::openPtzPanel);
    connect(m_colour, &QToolButton::clicked, this, &KVVideoControlBar::showRgbPanel);
    connect(m_sound, &QToolButton::clicked, this, &KVVideoControlBar::doOpenOrCloseSound);

    m_ptzPanel = new Widget_MainView_PTZ(nullptr);
    // The dialog is a child of the bar and goes with it. The position set here is only a starting
    // one: openPtzPanel places the dialog anew each time.
    m_ptzDialog = new Dialog_Base(m_ptzPanel, getText(553), this);
    m_ptzDialog->move(600, 300);
    m_ptzDialog->hide();

    m_rgbPanel = new PreviewRgbPanel(nullptr);
    m_rgbPanel->setObjectName(QStringLiteral("rgbPanel"));
    m_rgbPanel->setFixedSize(230, 170);
    m_rgbPanel->hide();

    connect(m_ptzPanel, &Widget_MainView_PTZ::ptzNormalCtrlReq, this,
            &KVVideoControlBar::ptzNormalCtrl);
    connect(m_ptzPanel, &Widget_MainView_PTZ::ptzPresetCtrlReq, this,
            &KVVideoControlBar::ptzPresetCtrl);
    connect(m_ptzPanel, &Widget_MainView_PTZ::ptzCruiseCtrlReq, this,
            &KVVideoControlBar::ptzCruiseCtrl);
    connect(m_rgbPanel, &PreviewRgbPanel::refreshRgbRequest, this,
            &KVVideoControlBar::doRgbRefresh);
    connect(m_rgbPanel, &PreviewRgbPanel::resetRgbRequest, this,
            &KVVideoControlBar::doRgbResetDefault);

    // The enabled state is worked out once, for the channel the pane has at this moment. That is
    // why the capture, record and PTZ slots ask for the right again on each click.
    updateButtons();
    // All six end up with the same object name, so one style sheet rule can cover them, but a
    // search by name cannot tell them apart.
    for (QToolButton *b : {m_capture, m_record, m_ptz, m_magnifier, m_colour, m_sound})
        b->setObjectName(QStringLiteral("emapPreviewButton"));
}

KVVideoControlBar::~KVVideoControlBar()
{
    // The colour panel is a window of its own, so it has no parent to take it along.
    delete m_rgbPanel;
}

QToolButton *KVVideoControlBar::makeButton(int tipId, const QString &icon, QSize iconSize)
{
    auto *b = new QToolButton(this);
    b->setToolTip(getText(tipId));
    b->setIcon(QIcon(iconPath(icon)));
    b->setIconSize(iconSize);
    return b;
}

// Without a rights object the capture, record and PTZ buttons are disabled; the other three do not
// depend on a right here.
void KVVideoControlBar::updateButtons()
{
    KVGroupChannel *channel = m_pane ? m_pane->channel() : nullptr;
    const KVCurUserRight *r = rights();
    m_capture->setEnabled(r && r->canCapture(channel));
    m_record->setEnabled(r && r->canRecord(channel));
    m_ptz->setEnabled(r && r->canControlPtz(channel));
    refreshRecordIcon();
    refreshSoundIcon();
}

// The icon follows what the pane reports, not the click, so a request that did not start a
// recording leaves the plain icon.
void KVVideoControlBar::refreshRecordIcon()
{
    const bool on = m_pane && m_pane->isRecording();
    const QString name = on ? QStringLiteral("playback-record_r")
                            : QStringLiteral("playback-record");
    m_record->setIcon(QIcon(iconPath(name)));
}

void KVVideoControlBar::refreshSoundIcon()
{
    const bool on = m_pane && m_pane->soundOpen();
    const QString name = on ? QStringLiteral("playback-sound_on")
                            : QStringLiteral("playback-sound_off");
    m_sound->setIcon(QIcon(iconPath(name)));
}

void KVVideoControlBar::doStartCapture()
{
    KVGroupChannel *channel = m_pane ? m_pane->channel() : nullptr;
    if (!channel)
        return;
    if (!rights() || !rights()->canCapture(channel)) {
        KVRegistryNotices::showTextId(1482);
        return;
    }
    m_pane->capture();
}

void KVVideoControlBar::doStartOrStopRecord()
{
    if (!m_pane)
        return;
    KVGroupChannel *channel = m_pane->channel();
    if (channel) {
        if (!rights() || !rights()->canRecord(channel)) {
            KVRegistryNotices::showTextId(1482);
            return;
        }
        m_pane->record();
    }
    // Reached without a channel too, so the icon still catches up with the pane.
    refreshRecordIcon();
}

void KVVideoControlBar::doOpenOrCloseSound()
{
    if (!m_pane || !m_pane->channel())
        return;
    m_pane->openOrCloseSound();
    refreshSoundIcon();
}

// Each call asks the pane to switch once. KVPreviewVideoForEmap calls it twice in a row on a
// click, to leave the mode and enter it again.
void KVVideoControlBar::doSwitchMagnifierMode()
{
    if (m_pane && m_pane->channel())
        m_pane->zoom();
}

// Three checks come before the dialog opens: no channel shows text 561, while a missing user right
// or a group device that reports PTZ control as off for this channel shows text 562. A channel
// without a group device skips the last check.
void KVVideoControlBar::openPtzPanel()
{
    KVGroupChannel *channel = m_pane ? m_pane->channel() : nullptr;
    if (!channel) {
        KVRegistryNotices::showTextId(561);
        return;
    }
    if (!rights() || !rights()->canControlPtz(channel)) {
        KVRegistryNotices::showTextId(562);
        return;
    }
    KVGroupDevice *groupDevice = channel->groupDevice();
    if (groupDevice && !groupDevice->channelAlarmState(KVGroupDevice::PtzControl, channel)) {
        KVRegistryNotices::showTextId(562);
        return;
    }
    placeBeside(m_ptzDialog);
    m_ptzDialog->show();
}

// With w = 230 and a screen ending at 1920, a frame at 1000 needs 1000 + 230 + 400 = 1630, which
// fits, so a window at 990 gives 990 + 400 = 1390. A frame at 1400 needs 2030, so a window at 1390
// gives 1390 - 230 = 1160. An exact fit still goes to the right.
int KVVideoControlBar::sideX(int frameScreenX, int windowX, int w, int screenRight)
{
    return frameScreenX + w + 400 > screenRight ? windowX - w : windowX + 400;
}

void KVVideoControlBar::placeBeside(QWidget *window)
{
    QWidget *frame = parentWidget() ? parentWidget() : this;
    const QPoint p = frame->mapToGlobal(frame->pos());
    QScreen *screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    // The fixed rectangle serves only when there is no screen at all.
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QWidget *top = window == this ? this : this->window();
    const int w = window->width();
    // The edge is x plus width because QRect::right() gives one less: 1919 for a screen of 1920
    // starting at 0.
    window->move(sideX(p.x(), top->x(), w, desk.x() + desk.width()), top->y());
}

void KVVideoControlBar::showRgbPanel()
{
    if (!m_pane)
        return;
    // Placed before it is shown, so the panel does not appear elsewhere first and then jump.
    placeBeside(m_rgbPanel);
    m_rgbPanel->show();
    m_rgbPanel->setInfoText(getText(554));
    readRgb();
    m_rgbPanel->setInfoText(getText(555));
}

// Copies the pane's current values into the panel. The callers have already checked that there is
// a pane. Values the pane does not fill in show as 0.
void KVVideoControlBar::readRgb()
{
    quint8 colour = 0, brightness = 0, contrast = 0, saturation = 0, mode = 0;
    m_pane->getRgbParam(&colour, &brightness, &contrast, &saturation, &mode);
    m_rgbPanel->setRgbValues(colour, brightness, contrast, saturation, mode);
}

// Sends the panel's four values to the pane. The mode that readRgb shows is not part of this, and
// the final false marks an ordinary change as opposed to a reset.
void KVVideoControlBar::doRgbRefresh()
{
    if (!m_pane)
        return;
    m_rgbPanel->setInfoText(getText(556));
    quint8 colour = 0, brightness = 0, contrast = 0, saturation = 0;
    m_rgbPanel->getRgbValues(&colour, &brightness, &contrast, &saturation);
    m_pane->setRgbParam(colour, brightness, contrast, saturation, false);
    m_rgbPanel->setInfoText(getText(557));
}

void KVVideoControlBar::doRgbResetDefault()
{
    if (!m_pane)
        return;
    m_rgbPanel->setInfoText(getText(558));
    // With the last argument true this is a reset, so the zeros are placeholders. The panel is
    // then filled by reading back, which shows what the pane reports and not those zeros.
    m_pane->setRgbParam(0, 0, 0, 0, true);
    readRgb();
    m_rgbPanel->setInfoText(getText(559));
}

void KVVideoControlBar::sendPtz(int command, quint32 first, quint32 second)
{
    KVGroupChannel *channel = m_pane ? m_pane->channel() : nullptr;
    if (!channel)
        return;
    // The channel's own device comes first and the group device's is the fallback; with neither,
    // the command is dropped without a message.
    KVDevice *device = channel->m_device.data();
    if (!device && channel->groupDevice())
        device = channel->groupDevice()->device();
    if (!device)
        return;
    // The braces zero every field, so those not set below go out as 0.
    PtzControlRequest request = {};
    request.channel = channel->NO;
    request.word1 = first;
    request.word2 = second;
    // A result of 1 is the one case that tells the operator something, with text 560.
    if (QKVAdapterPTZControl(device->handle(), command, &request) == 1)
        KVRegistryNotices::showTextId(560);
}

void KVVideoControlBar::ptzNormalCtrl(quint32 command, quint32 first, quint32 second)
{
    sendPtz(int(command), first, second);
}

void KVVideoControlBar::ptzPresetCtrl(quint32 index, quint32 command)
{
    // The panel counts presets from 0 and the request from 1: index 0 goes out as 1, index 7 as 8.
    sendPtz(int(command), index + 1, 0);
}

void KVVideoControlBar::ptzCruiseCtrl(quint32 first, quint32 second)
{
    sendPtz(kCruiseCommand, first, second);
}
