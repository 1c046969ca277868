/*
 * Keeps one button bar over the video cell under the mouse and turns its clicks into actions on
 * that cell. eventFilter() follows the cells' mouse and resize events, sets m_current and places
 * or hides the bar; each placing refreshes the buttons from the user's rights, the device's
 * abilities and the pane's state. Button slots act on m_current, while PTZ commands go to
 * m_selected, which is set from outside through setSelectedVideo(). The PTZ dialog and the colour
 * panel are built when first needed.
 */
#include "VideoControlBarManager.h"

#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVPaneNotices.h"
#include "LanguageTable.h"
#include "LiveViewLog.h"
#include "Model_ServiceLocator.h"
#include "PreviewRgbPanel.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "PreviewVideoRegistry.h"
#include "QKVAdapter.h"
#include "Widget_MainView_PTZ.h"
#include "Widget_Video_Controlbar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

namespace {

// Bits of a channel's ability word, tested in applyAbilities(): 0x410 enables both buttons, 0x400
// only PTZ.
constexpr quint32 kAbilityColour = 0x10;
constexpr quint32 kAbilityPtz = 0x400;
// Byte 230 of the device information, bit 5: the device has no colour adjustment to offer.
constexpr int kFlagsByte = 230;
constexpr quint8 kColourOffBit = 0x20;
constexpr int kPtzFailedTextId = 763;

QIcon icon(const char *name)
{
    return iconNamed(QString::fromLatin1(name));
}

bool colourButtonOff(const KVDevice *device)
{
    // The information is read as raw bytes, so the offset depends on the layout of the structure:
    // a field added or resized ahead of byte 230 would make this test another value.
    const auto *info = reinterpret_cast<const quint8 *>(&device->deviceInfo());
    return (info[kFlagsByte] & kColourOffBit) != 0;
}

} // namespace

VideoControlBarManager::VideoControlBarManager(QWidget *grid)
    : QWidget(grid)
    , m_grid(grid)
{
    // The manager shows nothing of its own; as a child of the grid it would otherwise appear over
    // the cells together with it.
    hide();
    const bool stellwick = KVConfig::instance()->isStellwick();
    m_buttons[Capture] = makeButton(745, "playback-capture");
    m_buttons[Record] = makeButton(746, "playback-record");
    // Without this button the entry is null, which is why the uses of m_buttons[Ptz] below test it
    // first.
    if (!stellwick)
        m_buttons[Ptz] = makeButton(748, "playback-ptz");
    m_buttons[Stop] = makeButton(749, "playback-exit");
    m_buttons[Magnifier] = makeButton(747, "playback-zoomout", QSize(21, 17));
    m_buttons[Colour] = makeButton(751, "playback-rgb");
    m_buttons[Sound] = makeButton(752, "playback-sound_on");

    // The array's order becomes the order in the bar, and the buttons at the end are the first to
    // move into the menu.
    QList<QWidget *> list;
    for (QToolButton *b : m_buttons) {
        if (b)
            list << b;
    }
    // Right buttons: the colour button, which some devices switch off, must be one of them to
    // be left out of the bar's layout.
    m_bar = new Widget_Video_Controlbar(grid, {}, list);
    // The bar is a child of the grid and not of this hidden manager, which would keep it from
    // showing. Its position is therefore in the grid's coordinates.
    m_bar->setObjectName(QStringLiteral("previewControlBar"));
    m_bar->hide();

    connect(m_buttons[Capture], &QToolButton::clicked, this,
            &VideoControlBarManager::doStartCapture);
    connect(m_buttons[Record], &QToolButton::clicked, this,
            &VideoControlBarManager::doStartOrStopRecord);
    if (m_buttons[Ptz])
        connect(m_buttons[Ptz], &QToolButton::clicked, this,
                &VideoControlBarManager::openPtzPanel);
    connect(m_buttons[Stop], &QToolButton::clicked, this, &VideoControlBarManager::doStopPreview);
    connect(m_buttons[Magnifier], &QToolButton::clicked, this,
            &VideoControlBarManager::doSwitchMagnifierMode);
    connect(m_buttons[Colour], &QToolButton::clicked, this, &VideoControlBarManager::showRgbPanel);
    connect(m_buttons[Sound], &QToolButton::clicked, this,
            &VideoControlBarManager::doOpenOrCloseSound);

}

VideoControlBarManager::~VideoControlBarManager()
{
    // The panel is created without a parent, so no other object deletes it. If it was never opened
    // the pointer is null and the delete does nothing.
    delete m_rgbPanel;
}

Widget_MainView_PTZ *VideoControlBarManager::ptzPanel()
{
    // Called for its side effect: it creates the panel together with the dialog around it.
    ptzDialog();
    return m_ptzPanel;
}

Dialog_Base *VideoControlBarManager::ptzDialog()
{
    if (m_ptzDialog)
        return m_ptzDialog;
    m_ptzPanel = new Widget_MainView_PTZ(nullptr);
    m_ptzDialog = new Dialog_Base(m_ptzPanel, getText(753), this);
    m_ptzDialog->move(600, 300);
    m_ptzDialog->hide();
    // Connected once, when the panel is created. A second call for the same panel would send every
    // command twice.
    servePtzPanel(m_ptzPanel);
    return m_ptzDialog;
}

void VideoControlBarManager::servePtzPanel(Widget_MainView_PTZ *panel)
{
    connect(panel, &Widget_MainView_PTZ::ptzNormalCtrlReq, this,
            &VideoControlBarManager::ptzNormalCtrl);
    connect(panel, &Widget_MainView_PTZ::ptzPresetCtrlReq, this,
            &VideoControlBarManager::ptzPresetCtrl);
    connect(panel, &Widget_MainView_PTZ::ptzCruiseCtrlReq, this,
            &VideoControlBarManager::ptzCruiseCtrl);
}

PreviewRgbPanel *VideoControlBarManager::rgbPanel()
{
    if (m_rgbPanel)
        return m_rgbPanel;
    // Without a parent the panel is a window of its own, so showRgbPanel() can place it in screen
    // coordinates.
    m_rgbPanel = new PreviewRgbPanel(nullptr);
    m_rgbPanel->setObjectName(QStringLiteral("rgbPanel"));
    m_rgbPanel->setFixedSize(230, 170);
    m_rgbPanel->hide();
    connect(m_rgbPanel, &PreviewRgbPanel::refreshRgbRequest, this,
            &VideoControlBarManager::doRgbRefresh);
    connect(m_rgbPanel, &PreviewRgbPanel::resetRgbRequest, this,
            &VideoControlBarManager::doRgbResetDefault);
    return m_rgbPanel;
}

QToolButton *VideoControlBarManager::makeButton(int tipId, const char *iconName, QSize iconSize)
{
    // Created without a parent; the bar's constructor adopts it.
    auto *b = new QToolButton;
    b->setToolTip(getText(tipId));
    b->setIcon(icon(iconName));
    b->setIconSize(iconSize);
    return b;
}

// ---------------------------------------------------------------------------------------------
// Placing and hiding

void VideoControlBarManager::hideControlBar()
{
    // The bar goes first: closing the menu under a visible bar would make the bar emit
    // controlBarWasHiden().
    m_bar->hide();
    m_bar->hideMenu();
}

void VideoControlBarManager::placeBar(PreviewVideoFrame *cell)
{
    if (!cell)
        return;
    const QRect r = cell->geometry();
    // Leaves one pixel of the cell free at the left, right and bottom. For a cell at (100, 50) of
    // 320 x 240 and a bar 30 high, the bar is 318 wide at (101, 259) and ends in row 288, while
    // the cell ends in row 289.
    m_bar->resize(r.width() - 2, m_bar->height());
    m_bar->move(r.x() + 1, r.y() + r.height() - m_bar->height() - 1);
    updateButtonStatus();
}

void VideoControlBarManager::hidePtzDialog()
{
    if (m_ptzDialog)
        m_ptzDialog->hide();
}

bool VideoControlBarManager::stillOverCell(const QRect &cellRect, const QPoint &pos)
{
    // The outermost pixels count as outside. For a cell at (100, 50) of 320 x 240 the positions
    // inside are x 101 to 417 and y 50 to 288.
    return cellRect.adjusted(1, 0, -2, -1).contains(pos);
}

void VideoControlBarManager::setSelectedVideo(PreviewVideoFrame *cell)
{
    // Kept apart from m_current: the mouse may pass over other cells while PTZ commands still go
    // to the selected one.
    m_selected = cell;
}

// ---------------------------------------------------------------------------------------------
// Following the mouse

bool VideoControlBarManager::eventFilter(QObject *watched, QEvent *event)
{
    auto *cell = qobject_cast<PreviewVideoFrame *>(watched);
    if (!cell)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Press, move and release together tell a click from a drag; each press starts afresh, and
        // moves count only while a button is held.
        m_pressed = true;
        m_moved = false;
        break;
    case QEvent::MouseMove:
        if (m_pressed)
            m_moved = true;
        break;
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        PreviewVideo *pane = m_current ? m_current->pane() : nullptr;
        // A plain click in magnifier mode goes back to the whole picture and stays in the mode.
        if (me->button() == Qt::LeftButton && pane && pane->isZoomed() && !m_moved) {
            // zoom() switches the mode over, so the first call leaves it and the second enters it
            // again.
            pane->zoom();
            pane->zoom();
        }
        m_pressed = false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        m_current = cell;
        break;
    case QEvent::Enter:
        // Hiding or showing the bar over a cell can itself cause enter and leave events. The flag
        // drops those that arrive while one is still being handled.
        if (!m_inEnterLeave) {
            m_inEnterLeave = true;
            enterCell(cell);
            m_inEnterLeave = false;
        }
        break;
    case QEvent::Leave:
        if (!m_inEnterLeave) {
            m_inEnterLeave = true;
            leaveCell(cell);
            m_inEnterLeave = false;
        }
        break;
    case QEvent::Resize:
        // Whichever cell was resized, the bar is placed over the current one; with no current cell
        // placeBar() does nothing.
        placeBar(m_current);
        break;
    default:
        break;
    }
    // The base class returns false, so the cells still receive all these events themselves.
    return QWidget::eventFilter(watched, event);
}

void VideoControlBarManager::enterCell(PreviewVideoFrame *cell)
{
    KVGroupChannel *channel = cell->channel();
    if (!channel) {
        if (m_bar->isVisible())
            m_bar->hide();
        return;
    }
    KVDevice *device = channel->m_device.data();
    // A channel without a device keeps the colour button. setHiddenButton() lays the bar out
    // again, so a hidden button leaves no gap.
    if (device && colourButtonOff(device)) {
        m_buttons[Colour]->hide();
        m_bar->setHiddenButton(m_buttons[Colour]);
    } else {
        m_bar->setHiddenButton(nullptr);
        m_buttons[Colour]->show();
    }
    applyAbilities(channel);
    // The event may arrive when the mouse has already moved on, so the cursor's present position
    // decides.
    const QPoint pos = m_grid->mapFromGlobal(QCursor::pos());
    if (!cell->geometry().contains(pos))
        return;
    if (m_current && m_current != cell && m_bar->isVisible())
        m_bar->hide();
    // Must be set before placeBar(), whose refresh of the buttons reads m_current and not the cell
    // passed to it.
    m_current = cell;
    m_bar->raise();
    // Closing an open menu hides the bar too, through the bar's event filter, so the bar is shown
    // only after this.
    m_bar->hideMenu();
    placeBar(cell);
    if (!m_bar->isVisible())
        m_bar->show();
}

void VideoControlBarManager::leaveCell(PreviewVideoFrame *cell)
{
    const QPoint pos = m_grid->mapFromGlobal(QCursor::pos());
    if (stillOverCell(cell->geometry(), pos)) {
        // The mouse went onto the bar, which lies over the cell.
        m_current = cell;
        return;
    }
    // m_current stays set, so an action that comes after the bar has gone still finds the last
    // cell.
    if (m_bar->isVisible())
        m_bar->hide();
}

// ---------------------------------------------------------------------------------------------
// Button states

void VideoControlBarManager::applyAbilities(KVGroupChannel *channel)
{
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    // A missing rights object counts as no right. Where there is no PTZ button the right is not
    // asked for, and the colour ability is still applied.
    if (m_buttons[Ptz] && !(r && r->canControlPtz(channel))) {
        m_buttons[Ptz]->setEnabled(false);
        return;
    }
    KVDevice *device = channel->m_device.data();
    if (device && device->deviceKind() == 3 && device->hasChannelStatus()) {
        const auto &status = device->channelStatus();
        // NO is an index counted from 0. A channel beyond the reported list gets ability 0, which
        // disables both buttons.
        const quint32 ability = channel->NO < status.size() ? status.at(channel->NO).ability : 0;
        const bool colour = ability & kAbilityColour;
        qCDebug(lcLiveView) << (colour ? "HAVE ABILITY_TYPE_COLOR" : "NO ABILITY_TYPE_COLOR");
        m_buttons[Colour]->setEnabled(colour);
        if (m_buttons[Ptz])
            m_buttons[Ptz]->setEnabled(ability & kAbilityPtz);
    } else if (m_buttons[Ptz]) {
        // Here no ability word is consulted, so the user's right alone decides.
        m_buttons[Ptz]->setEnabled(true);
    }
}

void VideoControlBarManager::followPane()
{
    KVGroupChannel *channel = m_current ? m_current->channel() : nullptr;
    PreviewVideo *pane = channel ? findPreviewVideo(channel) : nullptr;
    // With no pane registered for the channel the icons stay as they are.
    if (!pane)
        return;
    m_buttons[Record]->setIcon(icon(pane->isRecording() ? "playback-record_r"
                                                        : "playback-record"));
    m_buttons[Sound]->setIcon(icon(PreviewVideo::soundIconName(pane)));
}

void VideoControlBarManager::updateButtonStatus()
{
    KVGroupChannel *channel = m_current ? m_current->channel() : nullptr;
    if (!channel)
        return;
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    // Without a rights object both buttons are disabled.
    m_buttons[Capture]->setEnabled(r && r->canCapture(channel));
    m_buttons[Record]->setEnabled(r && r->canRecord(channel));
    applyAbilities(channel);
    followPane();
}

// ---------------------------------------------------------------------------------------------
// Button actions

void VideoControlBarManager::doStartCapture()
{
    if (m_current)
        m_current->capture();
    emit setVideoSelRequest(m_current);
}

void VideoControlBarManager::doStartOrStopRecord()
{
    if (m_current)
        m_current->record();
    // The icon is read back from the pane and not simply switched over, so it shows whether a
    // recording really runs.
    followPane();
    emit setVideoSelRequest(m_current);
}

void VideoControlBarManager::doOpenOrCloseSound()
{
    if (m_current)
        m_current->openOrCloseSound();
    followPane();
    emit setVideoSelRequest(m_current);
}

void VideoControlBarManager::doStopPreview()
{
    if (m_current)
        m_current->stop();
    hideControlBar();
    emit setVideoSelRequest(m_current);
}

void VideoControlBarManager::doSwitchMagnifierMode()
{
    if (m_current && m_current->channel())
        m_current->pane()->zoom();
}

// ---------------------------------------------------------------------------------------------
// PTZ

QPoint VideoControlBarManager::ptzDialogPosition(const QRect &window, int dialogHeight,
                                                 const QRect &available)
{
    // Puts the dialog at the window's lower left: a window whose last row is 1039 and a dialog 300
    // high give y 739. Only this top-left corner is checked against the screen.
    QPoint p(window.left(), window.bottom() - dialogHeight);
    const QRect inner = available.adjusted(0, 0, -3, -3);
    if (!inner.contains(p)) {
        // An empty rectangle, passed when no screen was found, has negative edges; qMax() lifts
        // the upper limit to 0, and the position becomes (0, 0).
        p.setX(qBound(0, p.x(), qMax(0, inner.right())));
        p.setY(qBound(0, p.y(), qMax(0, inner.bottom())));
    }
    return p;
}

void VideoControlBarManager::openPtzPanel()
{
    // Asked from the grid's menu with no cell under the mouse, the selection stays as it is:
    // an empty request would clear the very cell the dialog is for.
    if (m_current)
        emit setVideoSelRequest(m_current);
    // Read only after the request above, so that a receiver connected directly can already have
    // called setSelectedVideo() with the current cell.
    PreviewVideoFrame *cell = m_selected;
    if (!cell) {
        KVPaneNotices::showTextId(760);
        return;
    }
    KVGroupChannel *channel = cell->channel();
    if (!channel) {
        KVPaneNotices::showTextId(761);
        return;
    }
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    // The user's right and the group device's permission must both allow it; for a channel without
    // a group device the right alone counts.
    KVGroupDevice *groupDevice = channel->groupDevice();
    if (!(r && r->canControlPtz(channel))
        || (groupDevice && !groupDevice->channelPermitted(KVGroupDevice::PtzControl, channel))) {
        KVPaneNotices::showTextId(762);
        return;
    }
    const QRect window = m_grid->window()->frameGeometry();
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    Dialog_Base *dialog = ptzDialog();
    // The position is worked out from the dialog's height, so the size must be settled first.
    dialog->adjustSize();
    dialog->move(ptzDialogPosition(window, dialog->height(), available));
    dialog->show();
}

int VideoControlBarManager::sendPtz(int command, quint32 word1, quint32 word2)
{
    PreviewVideoFrame *cell = m_selected;
    KVGroupChannel *channel = cell ? cell->channel() : nullptr;
    KVDevice *device = channel ? channel->m_device.data() : nullptr;
    if (!device)
        return -1;
    // The meaning of the two words depends on the command: stop and speed for a movement, the
    // preset number and 0 for a preset, action and cruise number for a cruise.
    PtzControlRequest request;
    request.channel = channel->NO;
    request.word1 = word1;
    request.word2 = word2;
    const int result = QKVAdapterPTZControl(device->handle(), command, &request);
    // The adapter's 1 means failure and becomes -1, the same value as for a missing cell, channel
    // or device. Callers therefore need to test only for a negative result.
    if (result == 1) {
        KVPaneNotices::showTextId(kPtzFailedTextId);
        return -1;
    }
    return result;
}

void VideoControlBarManager::ptzNormalCtrl(quint32 command, quint32 stop, quint32 speed)
{
    sendPtz(int(command), stop, speed);
}

void VideoControlBarManager::ptzPresetCtrl(quint32 index, quint32 command)
{
    // The panel counts presets from 0 and the request from 1, so index 0 is sent as 1. After a
    // failure the panel's mark stays unchanged.
    if (sendPtz(int(command), index + 1, 0) < 0)
        return;
    // The mark belongs to the bar's own panel even while nobody has opened it yet.
    if (command == Widget_MainView_PTZ::SetPreset)
        ptzPanel()->markPresetSet();
    else if (command == Widget_MainView_PTZ::ClearPreset)
        ptzPanel()->markPresetCleared();
}

void VideoControlBarManager::ptzCruiseCtrl(quint32 action, quint32 cruiseNo)
{
    sendPtz(Widget_MainView_PTZ::Cruise, action, cruiseNo);
}

// ---------------------------------------------------------------------------------------------
// Colour

void VideoControlBarManager::showRgbPanel()
{
    PreviewRgbPanel *panel = rgbPanel();
    const QPoint barTopLeft = m_bar->mapToGlobal(QPoint(0, 0));
    int x = barTopLeft.x() + m_bar->width();
    QScreen *screen = QGuiApplication::screenAt(barTopLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Spans all screens of the desktop, so the panel may reach onto a neighbouring one. The 1 is
    // added because right() is the last pixel and not the width.
    const int desktopWidth = screen ? screen->virtualGeometry().right() + 1 : 0;
    // On a desktop 1920 wide, a bar at x 1500 and 318 wide would put the 230 px panel at 1818,
    // ending at 2048, so it goes to the left at 1270. With a bar at x 100 and no room on the
    // right, the left place would be -130, and the panel starts at 100 instead.
    if (desktopWidth < x + panel->width()) {
        x = barTopLeft.x() - panel->width();
        if (x < 0)
            x = barTopLeft.x();
    }
    // Lines up the lower edges of panel and bar.
    const int y = barTopLeft.y() + m_bar->height() - panel->height();
    // The panel remembers its cell, so later changes and resets reach this one even when the mouse
    // has moved to another.
    panel->setCell(m_current);
    panel->move(x, y);
    panel->show();
    // This text remains if the cell has no channel; otherwise it is replaced once the values are
    // loaded.
    panel->setInfoText(getText(758));
    if (m_current && m_current->pane()->channel()) {
        quint8 colour = 0, brightness = 0, contrast = 0, saturation = 0, mode = 0;
        m_current->pane()->getRgbParam(&colour, &brightness, &contrast, &saturation, &mode);
        qCDebug(lcLiveView) << "vColor" << colour << "vBrigthtness" << brightness << "vContrast"
                            << contrast << "vSaturation" << saturation;
        panel->setRgbValues(colour, brightness, contrast, saturation, mode);
        panel->setInfoText(getText(759));
    }
    emit setVideoSelRequest(m_current);
}

void VideoControlBarManager::doRgbRefresh()
{
    // The panel exists here, since its own signal leads to this slot, but it may have been opened
    // without a cell.
    PreviewVideoFrame *cell = m_rgbPanel->cell();
    if (!cell || !cell->pane())
        return;
    m_rgbPanel->setInfoText(getText(754));
    quint8 colour = 0, brightness = 0, contrast = 0, saturation = 0;
    m_rgbPanel->getRgbValues(&colour, &brightness, &contrast, &saturation);
    cell->pane()->setRgbParam(colour, brightness, contrast, saturation, false);
    m_rgbPanel->setInfoText(getText(755));
}

void VideoControlBarManager::doRgbResetDefault()
{
    PreviewVideoFrame *cell = m_rgbPanel->cell();
    if (!cell || !cell->pane())
        return;
    m_rgbPanel->setInfoText(getText(756));
    // The last argument asks for the defaults, so the zeros are only placeholders; doRgbRefresh()
    // passes false to apply its values.
    cell->pane()->setRgbParam(0, 0, 0, 0, true);
    quint8 colour = 0, brightness = 0, contrast = 0, saturation = 0, mode = 0;
    // The values are read back after the reset so that the panel shows what the pane now reports.
    cell->pane()->getRgbParam(&colour, &brightness, &contrast, &saturation, &mode);
    m_rgbPanel->setRgbValues(colour, brightness, contrast, saturation, mode);
    m_rgbPanel->setInfoText(getText(757));
}
