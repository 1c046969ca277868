/*
 * Plays one local recording at a time from a list whose rows carry the full path in their tooltip.
 * play() takes the current row, has RecordFileCheck examine and open the file, passes it to the
 * adapter and keeps the handle and port for the transport, seek, sound, zoom and capture calls. A
 * null handle means nothing is open, and the slots that need one return early. A timer refreshes
 * the time label and slider, while adapter events reach customEvent(), which stops the play at the
 * end of the file. stop() needs the handle and the playing row still valid.
 */
#include "Widget_Menu_OpenVideo.h"

#include "DevMsgDistributor.h"
#include "Dialog_Base.h"
#include "FileReadProgress.h"
#include "KVAdapterRecords.h"
#include "KVConfig.h"
#include "KVMediaFiles.h"
#include "KVSdkEvent.h"
#include "KvItemDelegate.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"
#include "QKVAdapterOpenedPlay.h"
#include "QRGBImageEvent.h"
#include "RecordFileCheck.h"
#include "UserSettings.h"
#include "VexaLog.h"
#include "Widget_Video.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

Dialog_Base *g_recordPlayerDialog = nullptr;

namespace {

using KVMediaFiles::copyUtf8;
using KVMediaFiles::pictureFileNameForRecordFile;
using KVMediaFiles::recordExtensions;

// The code of a PlayInfo event on which customEvent() stops the play.
constexpr int EndOfFileCode = 11;
constexpr int TextRecordRefused = 5272;
constexpr int TextCheckingRecord = 5278;
// Marks an image event whose picture is to be saved as a capture; customEvent() ignores images
// without it.
constexpr quint32 CapturedFrameFlag = 0x20;
constexpr quint64 UsPerSecond = 1000000;

struct ButtonSpec
{
    // Becomes the object name, which is the key button() searches by, so a rename here must be
    // made at each lookup too.
    const char *name;
    // A language table id, turned into the tooltip by getText().
    int tip;
    const char *icon;
    // Sets a 20 by 20 icon; the others keep the style's default size.
    bool large;
};
// The order here is only the order of creation; places on screen come from the rows laid out in
// buildForm().
const ButtonSpec Buttons[] = {
    {"addRecFile", 1067, "add16", false},       {"deleteRecFile", 1069, "minus16", false},
    {"ClearRecFiles", 1070, "del16", false},    {"playBtn", 1072, "mainview-play", true},
    {"pauseBtn", 1073, "playback-stop", true},  {"stopBtn", 1074, "playback-exit", true},
    {"slowBtn", 1075, "playback-back", true},   {"fastBtn", 1076, "playback-forward", true},
    {"single_stepBtn", 1077, "playback-ff", true}, {"zoomBtn", 1078, "playback-zoomout", true},
    {"captureBtn", 1079, "playback-capture", true},
    {"soundBtn", 1080, "playback-sound_off", true}};

// The player that turned zoom on last, or null. The draw callback paints for this one alone, so a
// second player entering zoom takes the drawing over.
Widget_Menu_OpenVideo *s_drawing = nullptr;
} // namespace

int Widget_Menu_OpenVideo::zoomDrawCallback(QPainter *dc, int, int, void *user, int, int)
{
    // Called while the engine paints a frame on the surface: the rectangle goes over it.
    auto *player = static_cast<Widget_Menu_OpenVideo *>(user);
    // The pointer is compared with s_drawing before a field is read through it, so a call that
    // still names a player which has left zoom or been destroyed does not touch that object.
    if (dc && player && player == s_drawing && player->m_bDragging)
        player->drawSelection(dc);
    return 0;
}

Widget_Menu_OpenVideo::Widget_Menu_OpenVideo(void *data, QWidget *parent)
    : Widget_DialogBase(data, parent)
{
    // Has to come first: the lines below use the child widgets it creates, and button() finds
    // nothing before then.
    buildForm();
    // Read once from the settings. Later presses of the sound button change only this member, so
    // they last as long as the player does.
    m_soundPreference =
        getUserSettings()->value(QStringLiteral("gen/autoopensound"), false).toBool();
    KVConfig *config = KVConfig::instance();
    if (config->isEdition(KVConfig::Dunmar) || config->isEdition(KVConfig::Ruvex))
        button("slowBtn")->setIcon(iconNamed(QStringLiteral("playback-back_sky")));
    // Sends the surface's mouse events through eventFilter(), which acts on them only while zoom
    // is on.
    m_pVideo->installEventFilter(this);
    button("deleteRecFile")->hide();
    button("ClearRecFiles")->hide();
    m_pList->hide();
    m_bListHidden = true;
    m_pShowOrHide->setIcon(iconNamed(QStringLiteral("show")));
    m_pTimeLabel->setText(timeText(0, 0));
    // Only created here; play() starts it once a file is open.
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(RefreshMs);
    m_mode = Stopped;
    updateButtons(m_mode);

    connect(m_pTimer, &QTimer::timeout, this, &Widget_Menu_OpenVideo::OnTimer);
    connect(m_pShowOrHide, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::hideListWidget);
    connect(m_pSlider, &QSlider::sliderPressed, this, &Widget_Menu_OpenVideo::videoSliderPressed);
    connect(m_pSlider, &QSlider::sliderReleased, this,
            &Widget_Menu_OpenVideo::videoSliderReleased);
    // Played after the list's signal is over: the play's check serves the window's events and
    // the player may be closed meanwhile, while the list's handling of the click goes on after
    // its signal.
    connect(m_pList, &QListWidget::doubleClicked, this, &Widget_Menu_OpenVideo::itemDoubleClicked,
            Qt::QueuedConnection);
    connect(button("playBtn"), &QToolButton::clicked, this, [this]() { play(); });
    connect(button("pauseBtn"), &QToolButton::clicked, this, &Widget_Menu_OpenVideo::pause);
    connect(button("stopBtn"), &QToolButton::clicked, this, &Widget_Menu_OpenVideo::stop);
    connect(button("slowBtn"), &QToolButton::clicked, this, &Widget_Menu_OpenVideo::slow);
    connect(button("fastBtn"), &QToolButton::clicked, this, &Widget_Menu_OpenVideo::fast);
    connect(button("single_stepBtn"), &QToolButton::clicked, this,
            &Widget_Menu_OpenVideo::single_step);
    connect(button("captureBtn"), &QToolButton::clicked, this, &Widget_Menu_OpenVideo::capture);
    connect(button("deleteRecFile"), &QToolButton::clicked, this,
            &Widget_Menu_OpenVideo::deleteOneItem);
    connect(button("ClearRecFiles"), &QToolButton::clicked, this,
            &Widget_Menu_OpenVideo::clearAllItems);
    connect(button("soundBtn"), &QToolButton::clicked, this, &Widget_Menu_OpenVideo::sound);
    connect(button("zoomBtn"), &QToolButton::clicked, this, &Widget_Menu_OpenVideo::zoom);
    connect(button("addRecFile"), &QToolButton::clicked, this, &Widget_Menu_OpenVideo::addNewFile);
}

Widget_Menu_OpenVideo::~Widget_Menu_OpenVideo()
{
    // Runs while the child widgets still exist, since QWidget deletes them only after this body;
    // stop() touches the surface, list row, label and slider.
    stop();
    if (s_drawing == this)
        s_drawing = nullptr;
}

void Widget_Menu_OpenVideo::buildForm()
{
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_4"));
    top->setSpacing(0);
    m_pVideo = new Widget_Video(this);
    m_pVideo->setObjectName(QStringLiteral("widget"));
    m_pVideo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pVideo->setMinimumSize(704, 470);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("listWidget"));
    m_pList->setMinimumWidth(160);
    m_pList->setMaximumWidth(200);
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pList->setAlternatingRowColors(true);
    top->addWidget(m_pVideo);
    top->addWidget(m_pList);
    outer->addLayout(top);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("buttonPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    auto *rows = new QVBoxLayout(panel);
    rows->setSpacing(0);
    rows->setContentsMargins(0, 0, 0, 0);
    // The buttons are made as children of the panel before any row is laid out, because the rows
    // below fetch them by name through button().
    for (const ButtonSpec &spec : Buttons) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QLatin1String(spec.name));
        b->setToolTip(getText(spec.tip));
        b->setIcon(iconNamed(QLatin1String(spec.icon)));
        if (spec.large)
            b->setIconSize(QSize(20, 20));
    }
    auto *row1 = new QHBoxLayout;
    row1->setSpacing(20);
    m_pSlider = new QSlider(Qt::Horizontal, panel);
    m_pSlider->setObjectName(QStringLiteral("videoSlider"));
    m_pSlider->setMinimumWidth(330);
    m_pSlider->setPageStep(1);
    m_pSlider->setTracking(false);
    m_pSlider->setRange(0, m_sliderMax);
    row1->addWidget(m_pSlider);
    auto *listButtons = new QHBoxLayout;
    listButtons->setSpacing(3);
    listButtons->setContentsMargins(0, 3, 6, 0);
    listButtons->addWidget(button("addRecFile"));
    listButtons->addWidget(button("deleteRecFile"));
    listButtons->addWidget(button("ClearRecFiles"));
    m_pShowOrHide = new QPushButton(panel);
    m_pShowOrHide->setObjectName(QStringLiteral("showOrHideBtn"));
    m_pShowOrHide->setToolTip(getText(1071));
    listButtons->addWidget(m_pShowOrHide);
    row1->addLayout(listButtons);
    rows->addLayout(row1);

    auto *row2 = new QHBoxLayout;
    row2->setSpacing(8);
    row2->setContentsMargins(0, 0, 20, 0);
    row2->addStretch();
    for (const char *name : {"playBtn", "pauseBtn", "stopBtn", "slowBtn", "fastBtn",
                             "single_stepBtn"})
        row2->addWidget(button(name));
    m_pSpeed = new QLabel(panel);
    m_pSpeed->setObjectName(QStringLiteral("Speed"));
    m_pSpeed->setFixedWidth(30);
    row2->addWidget(m_pSpeed);
    row2->addStretch();
    for (const char *name : {"zoomBtn", "captureBtn", "soundBtn"})
        row2->addWidget(button(name));
    rows->addLayout(row2);

    auto *row3 = new QHBoxLayout;
    row3->setSpacing(0);
    row3->setContentsMargins(25, 0, 0, 0);
    m_pTimeLabel = new QLabel(panel);
    m_pTimeLabel->setObjectName(QStringLiteral("label"));
    row3->addWidget(m_pTimeLabel);
    row3->addStretch();
    rows->addLayout(row3);
    outer->addWidget(panel);
    resize(866, 547);
}

// Searches the whole child tree by object name and gives null for an unknown name. Callers use the
// result unchecked, so names must match the Buttons table.
QToolButton *Widget_Menu_OpenVideo::button(const char *objectName) const
{
    return findChild<QToolButton *>(QLatin1String(objectName));
}

// The ladder runs x16, x8, x4, x2, 1/2, 1/4, 1/8, 1/16, which is modes 19, 18, 17, 16, 4, 5, 6, 7.
// Going slower moves right: 18 gives 17, 16 jumps to 4, and 7 stays at 7.
int Widget_Menu_OpenVideo::slowerMode(int mode)
{
    if (mode >= 4 && mode <= 6)
        return mode + 1;
    if (mode == 7)
        return 7;
    if (mode == 16)
        return 4;
    if (mode >= 17 && mode <= 19)
        return mode - 1;
    // Play, Pause and Step are not on the ladder, so slowing from them enters it at 1/2.
    return 4;
}

// Moves the other way along the ladder of slowerMode(): 6 gives 5, 4 jumps to 16, and 19 stays at
// 19.
int Widget_Menu_OpenVideo::fasterMode(int mode)
{
    if (mode == 4)
        return 16;
    if (mode >= 5 && mode <= 7)
        return mode - 1;
    if (mode >= 16 && mode <= 18)
        return mode + 1;
    if (mode == 19)
        return 19;
    // From Play, Pause or Step the first faster step is x2.
    return 16;
}

// The mode number gives the power of two: mode 6 is 1 << 3, shown as "1/8", and mode 18 is 1 << 3,
// shown as "x 8". Modes off the ladder give an empty text.
QString Widget_Menu_OpenVideo::speedText(int mode)
{
    if (mode >= 4 && mode <= 7)
        return QStringLiteral("1/%1").arg(1 << (mode - 3));
    if (mode >= 16 && mode <= 19)
        return QStringLiteral("x %1").arg(1 << (mode - 15));
    return QString();
}

int Widget_Menu_OpenVideo::fileKind(const QString &path)
{
    // The marks are matched with case, so ".RM.AVI" counts as kind 0.
    for (const char *mark : {".rm.rf", ".rm.avi", ".rm.264"}) {
        if (path.contains(QLatin1String(mark)))
            return 1;
    }
    return 0;
}

// Whole seconds, rounded down: 3,661,900,000 microseconds is 3661 s, shown as "01:01:01". Two
// digits are a minimum, so 100 hours prints as "100:00:00".
QString Widget_Menu_OpenVideo::timeText(quint64 elapsedUs, quint64 durationUs)
{
    auto part = [](quint64 us) {
        const quint64 s = us / UsPerSecond;
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600, 2, 10, QLatin1Char('0'))
            .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    return part(elapsedUs) + QLatin1Char('/') + part(durationUs);
}

// Sets buttons, slider and speed label from the mode alone. Stopped leaves only play enabled among
// the transport buttons; Play disables play; Pause disables pause; ladder modes and Step enable
// everything.
void Widget_Menu_OpenVideo::updateButtons(int mode)
{
    bool play = true;
    bool pauseOn = true;
    bool others = true;
    if (mode == Play) {
        play = false;
    } else if (mode == Stopped) {
        pauseOn = false;
        others = false;
    } else if (mode == Pause) {
        pauseOn = false;
    } else if (!((mode >= 4 && mode <= 7) || (mode >= 16 && mode <= 19) || mode == Step)) {
        // An unknown mode leaves the controls as they were.
        return;
    }
    button("playBtn")->setEnabled(play);
    button("pauseBtn")->setEnabled(pauseOn);
    for (const char *name : {"stopBtn", "slowBtn", "fastBtn", "single_stepBtn", "zoomBtn",
                             "captureBtn", "soundBtn"})
        button(name)->setEnabled(others);
    m_pSlider->setEnabled(others);
    // Empty for modes off the ladder, so returning to normal play clears an old "x 4".
    m_pSpeed->setText(speedText(mode));
}

// Needs an open handle, which the callers check. The adapter's answer is not looked at, so m_mode
// is the mode last asked for.
void Widget_Menu_OpenVideo::setMode(int mode)
{
    m_mode = mode;
    QKVAdapterSetPlayMode(m_handle, m_port, mode, ModeArgument, nullptr, 0);
    updateButtons(mode);
}

void Widget_Menu_OpenVideo::openFile(const QString &path, quint64 startUs)
{
    // Without this, play() would find the old handle and merely resume that file instead of
    // opening the new one.
    if (m_handle)
        stop();
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    QListWidgetItem *row = nullptr;
    // Rows are matched by absolute path, not by the file name shown, so opening a file again
    // reuses its row while files of the same name in two folders get a row each.
    for (int i = 0; i < m_pList->count() && !row; ++i) {
        if (m_pList->item(i)->toolTip() == absolute)
            row = m_pList->item(i);
    }
    if (!row) {
        row = new QListWidgetItem(info.fileName());
        row->setToolTip(absolute);
        m_pList->addItem(row);
    }
    m_pList->setCurrentItem(row);
    play(startUs);
}

void Widget_Menu_OpenVideo::play(quint64 startUs)
{
    // With a file already open this only returns it to normal speed, from pause or any ladder
    // step; startUs and the selected row are not used.
    if (m_handle) {
        setMode(Play);
        if (!m_pTimer->isActive())
            m_pTimer->start();
        return;
    }
    QListWidgetItem *row = m_pList->currentItem();
    if (!row)
        return;
    // Copied out of the row, because the row may be deleted below while the path is still needed
    // for the message.
    m_path = row->toolTip();
    if (!QFileInfo::exists(m_path)) {
        // A file that has gone loses its row as well, so it cannot be picked again.
        delete row;
        if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
            toasts->showText(getText(1082));
        return;
    }
    // Looked at off the window's thread before it plays: a FIFO, a device, a sparse giant or a
    // picture named as a recording is refused here with its reason, the end of a file without
    // an index is found by reading it through and the engine opens it, under a progress window
    // with Cancel; the start takes the opened file over.
    RecordFileCheck check(m_path);
    // When run() gives false nothing has been opened and the row stays, so the operator can try it
    // again.
    if (!FileReadProgress::run(check, getText(TextCheckingRecord), this))
        return;
    if (check.refusal() != KVMediaInput::Refusal::None) {
        const QString why = RecordFileCheck::refusalText(check.refusal());
        // No row was playing when this call began, but the check serves events, so another play
        // may have started on this row meanwhile. stop() still needs that row to clear its icon.
        if (row != m_pPlayingRow)
            delete row;
        // A cancel has no text and passes without a message or a log line.
        if (!why.isEmpty()) {
            qCWarning(lcMainWindow) << "record file" << m_path << "refused:" << why;
            if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
                toasts->showText(getText(TextRecordRefused)
                                     .arg(QDir::toNativeSeparators(m_path), why));
        }
        return;
    }
    // Has to be known before readRange(), which picks its time unit by it.
    m_kind = fileKind(m_path);
    PlayWindowRecord window;
    window.surface = m_pVideo;
    window.option = WindowOption;
    LocalPlayFileRecord file;
    file.receiver = this;
    file.user = this;
    copyUtf8(file.path, m_path, int(sizeof(file.path)));
    file.lastUs = check.span().lastUs;
    // takeOpened() gives up the opened file, so the check no longer holds it when it goes out of
    // scope at the end of this method.
    void *handle = QKVAdapterStartOpenedLocalPlay(m_kind, &window, &file, check.takeOpened());
    // The members are set only after a successful start, so a failure leaves the player in its
    // stopped state.
    if (!handle)
        return;
    // Handle and port come before everything below: the range, seek and sound calls all use them,
    // and openSound() and closeSound() return at once without a handle.
    m_handle = handle;
    m_port = file.port;
    m_pPlayingRow = row;
    m_rangeStart = m_rangeEnd = m_duration = 0;
    // Both kinds report their range as soon as they are open; a marked file waiting for a
    // played time of 0 would never learn its length once frames flow.
    readRange();
    // Zero means from the beginning, so no seek is sent.
    if (startUs != 0)
        QKVAdapterSetPlayTimePos(m_handle, m_port, startUs);
    // Recorded directly rather than through setMode(), so no mode call goes to the adapter for a
    // fresh start.
    m_mode = Play;
    updateButtons(m_mode);
    m_pVideo->setHandles(m_handle, m_port);
    m_pVideo->setPlaying(true);
    if (m_soundPreference)
        openSound();
    else
        closeSound();
    row->setIcon(iconNamed(QStringLiteral("mainview-play")));
    m_pTimer->start();
}

void Widget_Menu_OpenVideo::readRange()
{
    qint64 start = 0;
    qint64 end = 0;
    QKVAdapterGetPlayTimeRange(m_handle, m_port, &start, &end);
    // Marked files report their range in seconds: converted once, here, so that every later
    // reckoning is in microseconds.
    const quint64 scale = m_kind == 1 ? UsPerSecond : 1;
    // Negative bounds count as 0, since the cast to unsigned would make them huge. For a marked
    // file, 10 and 70 become 10,000,000 and 70,000,000, a duration of 60 s.
    m_rangeStart = quint64(std::max<qint64>(start, 0)) * scale;
    m_rangeEnd = quint64(std::max<qint64>(end, 0)) * scale;
    // An end at or before the start gives 0 rather than an unsigned wraparound; OnTimer() then
    // leaves the slider alone.
    m_duration = m_rangeEnd > m_rangeStart ? m_rangeEnd - m_rangeStart : 0;
}

void Widget_Menu_OpenVideo::pause()
{
    if (!m_handle)
        return;
    m_pTimer->stop();
    setMode(Pause);
}

void Widget_Menu_OpenVideo::single_step()
{
    if (m_handle)
        setMode(Step);
}

void Widget_Menu_OpenVideo::slow()
{
    if (m_handle)
        setMode(slowerMode(m_mode));
}

void Widget_Menu_OpenVideo::fast()
{
    if (m_handle)
        setMode(fasterMode(m_mode));
}

void Widget_Menu_OpenVideo::OnTimer()
{
    if (!m_handle)
        return;
    const qint64 played = QKVAdapterGetCurPlayedTime(m_handle, m_port, ModeArgument, nullptr);
    // Nothing played yet: label and slider keep their values. A marked file has its range read
    // again here, in case it was not known at the start.
    if (played == 0) {
        if (m_kind == 1)
            readRange();
        return;
    }
    // Played times before the range start count as its start.
    const quint64 t = quint64(std::max<qint64>(played, 0));
    // With a range from 10 s to 70 s and a played time of 25 s, elapsed is 15 s of 60 s and the
    // slider goes to 25 of 100. Times before the start would wrap if subtracted.
    const quint64 elapsed = t > m_rangeStart ? t - m_rangeStart : 0;
    m_pTimeLabel->setText(timeText(elapsed, m_duration));
    // Guards the division while the length is unknown.
    if (m_duration != 0)
        m_pSlider->setValue(int(double(elapsed) / double(m_duration) * m_sliderMax));
}

void Widget_Menu_OpenVideo::videoSliderPressed()
{
    // Otherwise the next OnTimer() would set the slider's value and pull the handle from under the
    // operator's mouse.
    m_pTimer->stop();
}

void Widget_Menu_OpenVideo::videoSliderReleased()
{
    // The file may have ended while the slider was held, in which case stop() has already cleared
    // the handle.
    if (!m_handle)
        return;
    const quint64 position = quint64(double(m_pSlider->value()) / m_sliderMax * double(m_duration)
                                     + double(m_rangeStart));
    QKVAdapterSetPlayTimePos(m_handle, m_port, position);
    m_pTimer->start();
}

void Widget_Menu_OpenVideo::stop()
{
    // Makes repeated calls harmless, which the destructor, closeRsp() and the list slots rely on.
    if (!m_handle)
        return;
    // zoom() is a toggle, so it is called only while on. It and closeSound() talk to the adapter
    // through the handle and must come before the handle is stopped and cleared.
    if (m_bZoom)
        zoom();
    if (m_soundOn)
        closeSound();
    QKVAdapterStopLocalPlayHandle(m_handle);
    // Takes the play icon off the row, which is why a playing row must not be deleted before this.
    if (m_pPlayingRow)
        m_pPlayingRow->setIcon(QIcon());
    m_pPlayingRow = nullptr;
    m_pVideo->setAttribute(Qt::WA_PaintOnScreen, false);
    // The surface lets go of the handle too, so that it does not keep one that has been stopped.
    m_pVideo->setHandles(nullptr, 0);
    m_pVideo->setPlaying(false);
    m_mode = Stopped;
    m_handle = nullptr;
    m_port = 0;
    m_rangeStart = m_rangeEnd = m_duration = 0;
    m_pTimer->stop();
    m_pTimeLabel->setText(timeText(0, 0));
    m_pSlider->setValue(0);
    updateButtons(m_mode);
    update();
}

void Widget_Menu_OpenVideo::closeRsp()
{
    stop();
}

void Widget_Menu_OpenVideo::openSound()
{
    if (!m_handle)
        return;
    DevMsgDistributor *distributor = Model_ServiceLocator::getDevMsgDistributor();
    if (distributor)
        distributor->openScreenSound(m_handle, m_port, 1);
    // Set even without a distributor, so that stop() still closes the sound.
    m_soundOn = true;
    button("soundBtn")->setIcon(iconNamed(QStringLiteral("playback-sound_on")));
    // Connected only now: the request just sent must not close this player's own sound.
    if (distributor)
        connect(distributor, &DevMsgDistributor::closeSoundRequest, this,
                &Widget_Menu_OpenVideo::closeSound, Qt::UniqueConnection);
}

// Runs for the operator, for stop() and on the distributor's closeSoundRequest. It leaves
// m_soundPreference alone, so sound closed by such a request is still opened with the next file.
void Widget_Menu_OpenVideo::closeSound()
{
    if (!m_handle)
        return;
    button("soundBtn")->setIcon(iconNamed(QStringLiteral("playback-sound_off")));
    QKVAdapterPlayCloseSound(m_handle, m_port, 1, 0);
    m_soundOn = false;
    if (DevMsgDistributor *distributor = Model_ServiceLocator::getDevMsgDistributor())
        disconnect(distributor, &DevMsgDistributor::closeSoundRequest, this,
                   &Widget_Menu_OpenVideo::closeSound);
}

void Widget_Menu_OpenVideo::sound()
{
    if (!m_handle)
        return;
    m_soundOn = !m_soundOn;
    // Only the operator's own press changes the preference, and the next file in this player
    // starts with it.
    m_soundPreference = m_soundOn;
    if (m_soundOn)
        openSound();
    else
        closeSound();
}

// A toggle: the first call hooks the drawing and arms the mouse, the second unhooks it and resets
// the view.
void Widget_Menu_OpenVideo::zoom()
{
    if (!m_handle)
        return;
    if (!m_bZoom) {
        // A nonzero answer means the hook was not accepted; zoom stays off and the cursor
        // unchanged.
        if (QKVAdapterPlayRegisterDrawFun(m_handle, m_port, &zoomDrawCallback, this, m_pVideo)
            != 0)
            return;
        s_drawing = this;
        m_pVideo->setCursor(QCursor(iconNamed(QStringLiteral("playback-zoomout")).pixmap(20)));
        m_bZoom = true;
        return;
    }
    QKVAdapterPlayRegisterDrawFun(m_handle, m_port, nullptr, this, m_pVideo);
    // An all-zero rectangle with a zero surface size drops the zoomed area, so leaving zoom shows
    // the whole picture again.
    const KVViewAreaRect whole = {0, 0, 0, 0};
    QKVAdapterSetViewArea(m_handle, m_port, &whole, 0, 0, 0);
    m_pVideo->unsetCursor();
    if (s_drawing == this)
        s_drawing = nullptr;
    m_bZoom = false;
}

bool Widget_Menu_OpenVideo::eventFilter(QObject *watched, QEvent *event)
{
    // Outside zoom the mouse events take their ordinary way and no selection state changes.
    if (watched != m_pVideo || !m_bZoom)
        return Widget_DialogBase::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        m_bDragging = true;
        m_press = m_current = static_cast<QMouseEvent *>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && m_bDragging) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Small movements during a click do not start a selection: from (100, 100), a move to
        // (103, 102) is ignored and one to (104, 100) counts. Moving back within the threshold
        // keeps the last rectangle.
        if (qAbs(pos.x() - m_press.x()) >= ZoomThresholdPx
            || qAbs(pos.y() - m_press.y()) >= ZoomThresholdPx) {
            m_current = pos;
            m_rect[0] = m_press.x();
            m_rect[1] = m_press.y();
            m_rect[2] = m_current.x();
            m_rect[3] = m_current.y();
            m_pVideo->update();
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The corners are inclusive, hence the + 1: dragging from (100, 80) to (200, 160) gives
        // 101 by 81. An untouched rectangle of 0, 0, -1, -1 gives 0 by 0, which is how a plain
        // click is told from a drag.
        const int width = m_rect[2] - m_rect[0] + 1;
        const int height = m_rect[3] - m_rect[1] + 1;
        // A drag up or to the left leaves the corners reversed, so they are put in order here.
        const KVViewAreaRect area = {std::min(m_rect[0], m_rect[2]), std::min(m_rect[1], m_rect[3]),
                                     std::max(m_rect[0], m_rect[2]),
                                     std::max(m_rect[1], m_rect[3])};
        // A real drag reaches the threshold in at least one direction, so both sizes cannot be 0
        // for it. A plain click passes a zero surface size, as zoom() does when it resets the
        // view.
        if (width == 0 && height == 0)
            QKVAdapterSetViewArea(m_handle, m_port, &area, 0, 0, 0);
        else
            QKVAdapterSetViewArea(m_handle, m_port, &area, m_pVideo->width(),
                                  m_pVideo->height(), 0);
        m_bDragging = false;
        // Back to the empty rectangle, or the next plain click would zoom to the old selection.
        m_rect[0] = m_rect[1] = 0;
        m_rect[2] = m_rect[3] = -1;
        m_pVideo->update();
    }
    return Widget_DialogBase::eventFilter(watched, event);
}

void Widget_Menu_OpenVideo::drawSelection(QPainter *painter) const
{
    // The painter belongs to the engine's paint, so its pen and brush are put back afterwards.
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    painter->setPen(QPen(QColor(255, 0, 0), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(QPoint(m_rect[0], m_rect[1]), QPoint(m_rect[2], m_rect[3])));
    painter->setPen(pen);
    painter->setBrush(brush);
}

QString Widget_Menu_OpenVideo::capturePath() const
{
    return pictureFileNameForRecordFile(m_path);
}

void Widget_Menu_OpenVideo::capture()
{
    if (!m_handle)
        return;
    // Derived from the path of the record file, so the picture is named after the recording it
    // came from.
    const QString path = capturePath();
    CaptureRequest request;
    request.player = this;
    copyUtf8(request.path, path, int(sizeof(request.path)));
    request.source = 256;
    Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper();
    const int result = QKVAdapterCapture(m_handle, &request, 1, m_port);
    // Without a message helper the capture is still made, just not announced.
    if (!toasts)
        return;
    if (result == 0)
        toasts->showMessage(path, 1);
    else
        toasts->showText(getText(1083));
}

void Widget_Menu_OpenVideo::customEvent(QEvent *event)
{
    const int type = int(event->type());
    if (type == KVSdkEvent::PlayInfo) {
        // Ends the play as the stop button would; other codes are ignored.
        if (static_cast<KVSdkEvent *>(event)->code == EndOfFileCode)
            stop();
    } else if (type == KVSdkEvent::RgbImage) {
        auto *image = static_cast<QRGBImageEvent *>(event);
        if (!(image->flags & CapturedFrameFlag))
            return;
        const QString path = capturePath();
        if (path.isEmpty())
            return;
        Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper();
        const bool saved = MediaFileNames::saveOwnerOnly(image->GetImage(), path, "PNG", 100);
        if (toasts) {
            if (saved)
                toasts->showMessage(path, 1);
            else
                toasts->showText(getText(1083));
        }
    } else if (type == KVSdkEvent::FrameDrawn) {
        // The adapter drew a frame: the surface repaints, with the selection on top of it.
        m_pVideo->update();
    }
}

void Widget_Menu_OpenVideo::hideListWidget()
{
    // The icon tells what a click will do, so it is "show" while the list is hidden. The delete
    // and clear buttons follow the list, since they act on its rows.
    m_bListHidden = !m_bListHidden;
    m_pShowOrHide->setIcon(iconNamed(m_bListHidden ? QStringLiteral("show")
                                                   : QStringLiteral("hide")));
    button("deleteRecFile")->setVisible(!m_bListHidden);
    button("ClearRecFiles")->setVisible(!m_bListHidden);
    m_pList->setVisible(!m_bListHidden);
}

void Widget_Menu_OpenVideo::itemDoubleClicked()
{
    // play() only resumes when a file is open, so the old one is stopped first for the chosen row
    // to be opened.
    stop();
    play();
}

void Widget_Menu_OpenVideo::deleteOneItem()
{
    QListWidgetItem *row = m_pList->currentItem();
    if (!row)
        return;
    // stop() still writes to the playing row's icon, so it must run before the row is deleted.
    if (row == m_pPlayingRow)
        stop();
    delete row;
}

void Widget_Menu_OpenVideo::clearAllItems()
{
    // Stopped before clear() deletes the rows, for the same reason as in deleteOneItem().
    stop();
    m_pList->clear();
}

void Widget_Menu_OpenVideo::addNewFile()
{
    // Shared by all players and kept until the program ends; the settings supply a folder only
    // while it is empty.
    static QString lastFolder;
    QString filter;
    // Builds one space-separated filter, so that all record types show together: extensions "a"
    // and "b" give "*.a *.b ".
    for (const QString &extension : recordExtensions())
        filter += QStringLiteral("*.") + extension + QLatin1Char(' ');
    if (lastFolder.isEmpty())
        lastFolder = getUserSettings()->value(QStringLiteral("file/video")).toString();
    auto *chooser = new QFileDialog(nullptr, QString(), lastFolder, filter);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setItemDelegate(new KvItemDelegate(chooser));
    Dialog_Base dialog(chooser, getText(1081), this);
    // Accepting and cancelling both finish the chooser, and either must close the surrounding
    // dialog to end exec().
    connect(chooser, &QFileDialog::finished, &dialog, &QDialog::close);
    dialog.exec();
    // Told from the chooser's own result, since the surrounding dialog is closed the same way in
    // both cases.
    const bool accepted = chooser->result() == QDialog::Accepted;
    const QStringList files = chooser->selectedFiles();
    if (accepted && !files.isEmpty()) {
        openFile(files.first(), 0);
        lastFolder = QFileInfo(files.first()).absolutePath();
    }
}
