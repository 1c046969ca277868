/*
 * Drives the playback page: channel tree, calendar, video windows, ruler and control bar. A search
 * gives channels to windows and sends adapter queries; the answers arrive in customEvent, which
 * turns them into calendar marks or into records of the ruler row m_searchWindow. Play then runs
 * either window by window or, with the synchronous box ticked, as one adapter session that the
 * windows join. A non-null m_sysPlay means that session exists, and the control methods test it to
 * choose between session and windows. stop() is where the session is destroyed and its state
 * reset.
 */
#include "Widget_Playback.h"

#include "PlaybackLog.h"
#include "KVChannelRefusal.h"
#include "KVCheckRoleDelegate.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KvCalendar.h"
#include "KvComboBox.h"
#include "KvTreeView.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "Model_ServiceLocator.h"
#include "PlaybackCodes.h"
#include "PlaybackNotices.h"
#include "PlaybackPasswordChange.h"
#include "QKVAdapter.h"
#include "KVSdkEvent.h"
#include "Widget_Playback_TimeCtrl.h"
#include "Widget_Playback_Video.h"
#include "Widget_Playback_Videos.h"
#include "Widget_SearchBox.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

using PlaybackCodes::FileTypeItem;
using PlaybackCodes::Normal;
using PlaybackCodes::Paused;
using PlaybackCodes::SpeedStep;
using PlaybackCodes::Stopped;
using PlaybackCodes::barColour;
using PlaybackCodes::fileTypeItems;
using PlaybackCodes::fillDayRequest;
using PlaybackCodes::fillMonthRequest;
using PlaybackCodes::isReachable;
using PlaybackCodes::pageFast;
using PlaybackCodes::pageModeExtra;
using PlaybackCodes::pageSlow;
using PlaybackCodes::spanToEndOfDay;
using PlaybackCodes::speedLabel;

// Packs a window index into the pointer-sized argument of the adapter calls. It is a number and
// must not be dereferenced; going through qint64 keeps a negative index sign-extended, so -1
// becomes all bits set.
void *windowArg(int index)
{
    return reinterpret_cast<void *>(quintptr(qint64(index)));
}

} // namespace

// The order matters: buildForm creates the widgets and the control list, initWidgets fills and
// connects them, and initButtonIcons comes after it because it turns off the sound button that
// initWidgets has just enabled.
Widget_Playback::Widget_Playback(QWidget *parent)
    : QFrame(parent)
    , m_owner(parent)
{
    buildForm();
    buildFileTypeItems();
    initWidgets();
    initButtonIcons();
    retranslateTexts();
    m_fastStep = false;
}

Widget_Playback::~Widget_Playback()
{
    // The synchronous session has to end while the windows still exist, since stop() also calls
    // stop() on each of them.
    if (m_sysPlay)
        stop();
    // The windows go first, while the page and the ruler they report to still exist; each one
    // that still plays alone stops itself.
    for (Widget_Playback_Video *w : std::as_const(m_windows)) {
        // Cuts the window's signals to the page first, so nothing emitted while it is being
        // deleted can run a page slot that walks m_windows, which at this point still holds
        // deleted entries.
        w->disconnect(this);
        delete w;
    }
    m_windows.clear();
    m_selectedWindow = nullptr;
    // A full-screen grid lives outside the page.
    if (m_grid && m_grid->isFullScreenShown())
        delete m_grid;
}

// ---------------------------------------------------------------- construction

void Widget_Playback::buildForm()
{
    resize(806, 695);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    m_left = new QFrame(this);
    m_left->setObjectName(QStringLiteral("m_pLayoutLeft"));
    m_left->setFixedWidth(205);
    m_left->setFrameShape(QFrame::StyledPanel);
    m_left->setFrameShadow(QFrame::Raised);
    auto *leftColumn = new QVBoxLayout(m_left);
    leftColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    leftColumn->setContentsMargins(0, 0, 0, 5);
    auto *treeColumn = new QVBoxLayout;
    treeColumn->setSpacing(3);
    treeColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->addLayout(treeColumn, 1);
    auto *inner = new QVBoxLayout;
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setContentsMargins(10, 5, 10, 0);
    m_lbFileType = new QLabel(m_left);
    m_lbFileType->setObjectName(QStringLiteral("m_pLbFileType"));
    m_cbFileType = new KvComboBox(m_left);
    m_cbFileType->setObjectName(QStringLiteral("m_pCbFileType"));
    m_ckbSynchronous = new QCheckBox(m_left);
    m_ckbSynchronous->setObjectName(QStringLiteral("m_CkbSynchronous"));
    m_ckbSynchronous->setStyleSheet(
        QStringLiteral("QCheckBox:disabled\n{\n    color:rgb(60,60,60);\n}"));
    m_btnSearch = new QPushButton(m_left);
    m_btnSearch->setObjectName(QStringLiteral("m_pBtnSearch"));
    inner->addWidget(m_lbFileType);
    inner->addWidget(m_cbFileType);
    inner->addWidget(m_ckbSynchronous);
    inner->addWidget(m_btnSearch);
    leftColumn->addLayout(inner);
    row->addWidget(m_left);

    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("m_pLayoutRight"));
    right->setSpacing(0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("m_pVideosStackedWidget"));
    right->addWidget(m_stack, 1);
    m_controlBar = new QFrame(this);
    m_controlBar->setObjectName(QStringLiteral("m_pControlBar"));
    m_controlBar->setFixedHeight(60);
    m_controlBar->setAutoFillBackground(true);
    m_controlBar->setFrameShape(QFrame::StyledPanel);
    m_controlBar->setFrameShadow(QFrame::Raised);
    auto *bar = new QHBoxLayout(m_controlBar);
    bar->setObjectName(QStringLiteral("horizontalLayout_2"));
    bar->setSpacing(12);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch();
    const char *names[] = {"m_pBtnPlay", "m_pBtnPause", "m_pBtnStop", "m_pBtnBack",
                           "m_pBtnForward", "m_pBtnFullScreen", "m_pBtnLayoutOne",
                           "m_pBtnLayoutTwo", "m_pBtnSound"};
    // The buttons are appended in array order and later fetched by their Control value, so this
    // order, the enum and the tool tip list in initButtonIcons have to change together.
    for (const char *name : names) {
        auto *b = new QToolButton(m_controlBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIconSize(QSize(32, 28));
        bar->addWidget(b);
        m_controls.append(b);
    }
    m_speedLabel = new QLabel(m_controlBar);
    m_speedLabel->setObjectName(QStringLiteral("Speed"));
    m_speedLabel->setFixedWidth(30);
    bar->addWidget(m_speedLabel);
    bar->addStretch();
    right->addWidget(m_controlBar);
    row->addLayout(right, 1);

    m_searchBox = new Widget_SearchBox(m_left);
    m_tree = new KvTreeView(m_left);
    treeColumn->addWidget(m_searchBox);
    treeColumn->addWidget(m_tree, 1);
    m_calendar = new KvCalendar(QDate::currentDate(), m_left);
    // Inserting at the search button's own index puts the calendar directly above that button,
    // below the synchronous box.
    inner->insertWidget(inner->indexOf(m_btnSearch), m_calendar);
    m_ruler = new Widget_Playback_TimeCtrl(this);
    m_ruler->setFixedHeight(130);
    right->addWidget(m_ruler);
}

// Each entry carries its record type mask as item data, which searchRecordsOfDay reads back. An
// entry with text id 0 shows its literal instead of a translated text.
void Widget_Playback::buildFileTypeItems()
{
    m_cbFileType->clear();
    int selected = 0;
    const QList<FileTypeItem> items = fileTypeItems(KVConfig::instance(), &selected);
    for (const FileTypeItem &item : items)
        m_cbFileType->addItem(item.textId ? getText(item.textId) : item.literal, item.mask);
    m_cbFileType->setCurrentIndex(selected);
}

void Widget_Playback::initWidgets()
{
    m_singleWindow = -1;
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setItemDelegate(new KVGroupsModelDelege(m_tree));
    if (KVGroupsModel *model = KVGroupsModel::current())
        m_tree->setModel(model);
    m_tree->setIconSize(QSize(25, 25));
    m_tree->setChannelDragEnabled(true);
    m_tree->setHeaderHidden(true);

    m_grid = new Widget_Playback_Videos(m_stack);
    m_stack->addWidget(m_grid);
    for (int i = 0; i < WindowCount; ++i) {
        // The window receives the address of m_selectedWindow, so the selection is one variable
        // shared by the page and its windows. That is why page methods test it for null each time
        // before using it.
        auto *w = new Widget_Playback_Video(this, &m_selectedWindow, m_ruler);
        connect(w, &Widget_Playback_Video::mouseDoubleClickSignal, this,
                &Widget_Playback::mouseDoubleRes);
        connect(w, &Widget_Playback_Video::playStatusChanged, this,
                &Widget_Playback::playStatusChangeRes);
        connect(w, &Widget_Playback_Video::curIndexChanged, this,
                &Widget_Playback::curIndexChangedRes);
        connect(w, &Widget_Playback_Video::filePlayEnd, this, &Widget_Playback::filePlayEndRes);
        connect(w, &Widget_Playback_Video::soundStateChanged, this,
                &Widget_Playback::soundStateChangedRes);
        connect(w, &Widget_Playback_Video::speedStatusChanged, this,
                &Widget_Playback::updateSpeedStatus);
        w->setIndex(i);
        // Titles count from one and are padded to two digits: window 0 becomes "01", while an
        // index of 9 would give "10".
        w->setTitle(getText(1096) + (i + 1 <= 9 ? QString::asprintf("0%d", i + 1)
                                                : QString::asprintf("%d", i + 1)));
        m_windows.append(w);
    }
    m_selectedWindow = nullptr;
    // Needs the complete window list, because the four-window layout places every index up to
    // WindowCount.
    setVideoLayout(4);

    // Qt runs the slots of one signal in connection order, so the windows drop their channels of
    // the old date before the month query for the new one goes out.
    connect(m_calendar, &KvCalendar::dateChanged, this, &Widget_Playback::clearAllRecfiles);
    connect(m_calendar, &KvCalendar::dateChanged, this, &Widget_Playback::searchRecFilesByMonth);
    if (KVGroupsModel *model = KVGroupsModel::current())
        connect(model, &KVGroupsModel::modelCheckBoxChange, this,
                &Widget_Playback::searchRecFilesByMonth);
    connect(m_btnSearch, &QPushButton::clicked, this, &Widget_Playback::searchRecFilesByDay);
    // searchResponse has two overloads, one for a channel dropped on the grid and one for the
    // search box text; qOverload picks the one that matches the signal.
    connect(m_grid, &Widget_Playback_Videos::searhRequest, this,
            qOverload<KVGroupChannel *, QWidget *>(&Widget_Playback::searchResponse));
    connect(m_searchBox, &Widget_SearchBox::searchRequest, this,
            qOverload<const QString &>(&Widget_Playback::searchResponse));
    connect(m_controls[PlayBtn], &QToolButton::clicked, this, &Widget_Playback::play);
    connect(m_controls[PauseBtn], &QToolButton::clicked, this, &Widget_Playback::pause);
    connect(m_controls[StopBtn], &QToolButton::clicked, this, &Widget_Playback::stop);
    connect(m_controls[FastBtn], &QToolButton::clicked, this, &Widget_Playback::fast);
    connect(m_controls[SlowBtn], &QToolButton::clicked, this, &Widget_Playback::slow);
    connect(m_controls[SoundBtn], &QToolButton::clicked, this, &Widget_Playback::sound);
    connect(m_controls[LayoutOneBtn], &QToolButton::clicked, this,
            &Widget_Playback::layout1Response);
    connect(m_controls[LayoutFourBtn], &QToolButton::clicked, this,
            &Widget_Playback::layout4Response);
    connect(m_controls[FullScreenBtn], &QToolButton::clicked, this, &Widget_Playback::FullScreen);
    connect(m_ruler, &Widget_Playback_TimeCtrl::SendChangePos, this,
            &Widget_Playback::changePlayPos);
    connect(m_ckbSynchronous, &QCheckBox::stateChanged, this, &Widget_Playback::sysCheckChanged);
    connect(m_tree, &QTreeView::clicked, this, &Widget_Playback::syncCurrentPlaybackVideo);
    // With sync false the state argument has no effect; the call simply enables the six playback
    // buttons.
    updateControlButtons(2, false);
    // Only the interval is set here. The timer is started by play() for a synchronous session and
    // stopped by stop(), so windows playing alone do not use it.
    m_pointerTimer.setInterval(1000);
    connect(&m_pointerTimer, &QTimer::timeout, this, &Widget_Playback::changeSysPointerTimer);
}

void Widget_Playback::setControlIcon(Control which, const QString &name)
{
    m_controls.at(which)->setIcon(QIcon(iconPath(name)));
}

void Widget_Playback::initButtonIcons()
{
    const KVConfig *c = KVConfig::instance();
    setControlIcon(PlayBtn, QStringLiteral("mainview-play"));
    setControlIcon(PauseBtn, QStringLiteral("playback-stop"));
    setControlIcon(StopBtn, QStringLiteral("mainview-stop"));
    setControlIcon(FastBtn, QStringLiteral("playback-forward"));
    setControlIcon(SlowBtn, c->isDunmar() || c->isRuvex() ? QStringLiteral("playback-back_sky")
                                                          : QStringLiteral("playback-back"));
    setControlIcon(FullScreenBtn, QStringLiteral("mainview-fullscreen"));
    setControlIcon(LayoutOneBtn, QStringLiteral("playback-layout1"));
    setControlIcon(LayoutFourBtn, QStringLiteral("playback-layout4"));
    setControlIcon(SoundBtn, QStringLiteral("playback-sound_off"));
    // Replaces the object name given in buildForm; from here on a lookup or style rule by name has
    // to use this one.
    m_btnSearch->setObjectName(QStringLiteral("pushbutton"));
    m_btnSearch->setIcon(QIcon(iconPath(QStringLiteral("serch"))));
    if (!c->isStellwick()) {
        // These ids are matched to the buttons by position in m_controls, not by Control name, so
        // a button added or moved in buildForm needs its id at the same place here.
        const int tips[] = {1099, 1100, 1101, 1103, 1102, 1104, 1105, 1106, 1107};
        for (int i = 0; i < m_controls.size(); ++i)
            m_controls.at(i)->setToolTip(getText(tips[i]));
    }
    // Nothing plays yet; playStatusChangeRes turns the button on when a window starts.
    m_controls[SoundBtn]->setEnabled(false);
}

void Widget_Playback::retranslateTexts()
{
    m_lbFileType->setText(getText(1084));
    m_ckbSynchronous->setText(getText(1092));
    m_btnSearch->setText(getText(1093));
}

// ---------------------------------------------------------------- queries

bool Widget_Playback::anyWindowPlaying() const
{
    for (Widget_Playback_Video *w : m_windows) {
        if (w->playHandle())
            return true;
    }
    return false;
}

bool Widget_Playback::anyRowHasRecords() const
{
    for (int i = 0; i < WindowCount; ++i) {
        if (m_ruler->recordCount(i) > 0)
            return true;
    }
    return false;
}

// True for a synchronous session even if no window holds a play handle, and for a single window
// playing alone.
bool Widget_Playback::isPlaying() const
{
    return m_sysPlay != nullptr || anyWindowPlaying();
}

bool Widget_Playback::isGridFullScreen() const
{
    return m_grid && m_grid->isFullScreenShown();
}

// Returns 0 when there is no session. The same 0 is what play() hands to the windows when they are
// to play alone.
quint32 Widget_Playback::synchronousPlayId() const
{
    return m_sysPlay ? kvAdapterObjectId(m_sysPlay) : 0;
}

QString Widget_Playback::speedText() const
{
    return m_speedLabel->text();
}

// Chooses between two sound settings: true asks whether several windows may sound at once, false
// whether sound opens by itself on play. Opening all windows at the start of play() requires both.
bool Widget_Playback::settingOn(bool multi)
{
    const KVConfig *c = KVConfig::instance();
    return multi ? c->m_enableMultiSound.boolValue() : c->m_autoOpenSound.boolValue();
}

// ---------------------------------------------------------------- searches

namespace {
// The logged-in user's Playback right on the channel, asked when the search runs: a search
// draws the channel's recordings, which a user without the right may not see either.
bool userMayPlayBack(const KVGroupChannel *channel)
{
    // With no rights object the answer is no, so every search skips or refuses the channel.
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    return right && right->canPlayback(channel);
}
} // namespace

// Asks for the days of the shown month that have recordings, for each ticked channel. Nothing is
// returned here: the days arrive as MonthDay events and customEvent marks them, so marks of
// several channels add up in one calendar.
void Widget_Playback::searchRecFilesByMonth()
{
    // The marks go before the checks, so with nothing ticked, or more channels than windows, the
    // calendar ends up without marks rather than with those of the previous choice.
    m_calendar->clearMarks();
    KVGroupsModel *model = KVGroupsModel::current();
    if (!model)
        return;
    const QList<KVGroupChannel *> channels = model->checkedChannels();
    if (channels.isEmpty() || channels.size() > WindowCount)
        return;
    const QDate month = m_calendar->currentDate();
    for (KVGroupChannel *ch : channels) {
        if (!userMayPlayBack(ch))
            continue;
        KVDevice *d = ch->m_device;
        // A missing or unreachable device ends the whole query, unlike a missing right, which only
        // skips its channel. Channels earlier in the list have already been asked and still get
        // their marks.
        if (!d || !isReachable(d))
            return;
        if (d->m_needChangePassword == 1) {
            // The query ends here whatever the dialog's outcome; the next change of date or tick
            // starts it again.
            PlaybackPasswordChange::run(d);
            return;
        }
        RecordQueryRequest request;
        // Channels from 128 on have no bit in a month request: nothing is asked for them.
        if (fillMonthRequest(&request, ch->NO, month, this))
            QKVAdapterQueryRecord(d->handle(), &request, 0);
    }
}

void Widget_Playback::clearAllRecfiles()
{
    for (Widget_Playback_Video *w : m_windows)
        w->clearChannel();
}

void Widget_Playback::searchRecFilesByDay()
{
    // A search replaces the windows' records: while one plays it is refused, and said so,
    // before the ticked channels are taken, so they stay ticked for the search after the stop.
    if (anyWindowPlaying()) {
        constexpr int kStopPlayingFirst = 5475;
        PlaybackNotices::showTextId(kStopPlayingFirst);
        return;
    }
    // Stays off for the duration of the search, so a second click cannot start another one inside
    // it. Each return below has to turn it on again.
    m_btnSearch->setEnabled(false);
    KVGroupsModel *model = KVGroupsModel::current();
    const QList<KVGroupChannel *> channels =
        model ? model->takeCheckedChannels() : QList<KVGroupChannel *>();
    // One window takes one channel, so more ticked channels than windows cannot be shown and the
    // search is refused as a whole, before the old records are cleared.
    if (channels.isEmpty() || channels.size() > WindowCount) {
        PlaybackNotices::showTextId(1111);
        m_btnSearch->setEnabled(true);
        return;
    }
    // All rows are emptied, not only those about to be filled: after a search of four channels, a
    // search of one would otherwise leave three old rows on the ruler.
    for (int i = 0; i < WindowCount; ++i) {
        m_ruler->clearRecords(i);
        m_windows.at(i)->setRecordsFound(false);
    }
    const QDate day = m_calendar->firstSelectedDate();
    if (!day.isValid()) {
        m_btnSearch->setEnabled(true);
        return;
    }
    // m_searchWindow tells customEvent which ruler row the incoming segments belong to. It moves
    // separately from pos, because skipped and refused channels take no window: of A, B and C with
    // B refused, A gets window 0 and C window 1, although C is at pos 2. It can never pass pos, so
    // it stays within the windows.
    m_searchWindow = 0;
    // The refused channels by name, not by number: numbers alone say nothing of the device.
    QList<KVGroupChannel *> refusedChannels;
    for (int pos = 0; pos < channels.size(); ++pos) {
        KVGroupChannel *ch = channels.at(pos);
        KVGroupDevice *groupDevice = ch->groupDevice();
        if (!groupDevice)
            continue;
        // Two separate rights are needed: the group device's permission for the channel and the
        // user's own playback right. Lacking either puts the channel on the refused list and the
        // search goes on with the next.
        if (!groupDevice->channelPermitted(1, ch) || !userMayPlayBack(ch)) {
            refusedChannels << ch;
            continue;
        }
        KVDevice *d = ch->m_device;
        if (!d)
            continue;
        if (d->m_needChangePassword == 1) {
            // The search stops here even when the change succeeds. Windows filled earlier in the
            // loop keep their channel and records, and the ticks were already taken, so the
            // channels must be ticked again to repeat it.
            PlaybackPasswordChange::run(d);
            m_btnSearch->setEnabled(true);
            return;
        }
        Widget_Playback_Video *w = m_windows.at(m_searchWindow);
        w->setChannel(ch);
        w->setDate(day);
        searchRecordsOfDay(ch, day);
        // Counts what customEvent has added by the time the query returned. Segments of this
        // channel have to be delivered before the index moves on, or they would land in the next
        // window's row.
        if (m_ruler->recordCount(m_searchWindow) > 0) {
            qCDebug(lcPlayback) << "showVideoCtrlBAR at" << pos;
            w->setRecordsFound(true);
        }
        // Advances even when no record was found or the device was unreachable, so the window
        // keeps the channel it was given and the next channel gets a fresh one.
        ++m_searchWindow;
    }
    m_btnSearch->setEnabled(true);
    const qsizetype refused = refusedChannels.size();
    // True when every taken channel was refused. With three ticked and three refused it holds;
    // with one of three refused it does not, and the message is worded for a partial refusal.
    const bool noneSearched = refused == channels.size();
    if (anyRowHasRecords()) {
        if (refused > 0)
            PlaybackNotices::show(
                KVChannelRefusal::text(refusedChannels, noneSearched, getText(1482)));
        return;
    }
    // No row has records. After a partial refusal text 1112 is appended to the list of refused
    // channels; after a full refusal the list stands alone, and with no refusal the plain 1095
    // text is shown.
    if (refused > 0) {
        QString text = KVChannelRefusal::text(refusedChannels, noneSearched, getText(1482));
        if (!noneSearched)
            text += getText(1112);
        PlaybackNotices::show(text);
    } else {
        PlaybackNotices::showTextId(1095);
    }
}

// Sends the day query for the window m_searchWindow, which the caller must have set. True means
// the query was sent, not that something was found: callers look at the ruler's record count
// instead.
bool Widget_Playback::searchRecordsOfDay(KVGroupChannel *channel, const QDate &day)
{
    if (!channel || !day.isValid() || !channel->m_device)
        return false;
    KVDevice *d = channel->m_device;
    if (!isReachable(d)) {
        PlaybackNotices::showTextId(1113);
        return false;
    }
    // Without valid item data the mask falls back to -1, which has all bits set.
    const int mask = m_cbFileType->currentData().isValid() ? m_cbFileType->currentData().toInt()
                                                           : -1;
    // Window, ruler row and request get the same mask, so what is drawn and what was asked for
    // rest on one type choice.
    m_windows.at(m_searchWindow)->setRecordTypeMask(mask);
    m_ruler->setRectType(m_searchWindow, mask);
    RecordQueryRequest request;
    fillDayRequest(&request, channel->NO, day, mask, this);
    QKVAdapterQueryRecord(d->handle(), &request, 0);
    return true;
}

void Widget_Playback::searchResponse(KVGroupChannel *channel, QWidget *widget)
{
    // A dropped channel would change a window that is part of the running session, so the drop is
    // refused until that session is stopped.
    if (m_sysPlay) {
        PlaybackNotices::showTextId(1094);
        return;
    }
    if (!channel || !widget)
        return;
    // The drop lands on a child of the window (its surface or title bar).
    Widget_Playback_Video *target = nullptr;
    // Climbs from the widget under the drop to the first playback window around it. If there is
    // none, target stays null and the index lookup below yields -1, which ends the method.
    for (QWidget *w = widget; w && !target; w = w->parentWidget())
        target = qobject_cast<Widget_Playback_Video *>(w);
    KVGroupDevice *groupDevice = channel->groupDevice();
    // A channel without a group device passes the first test and is judged by the user's right
    // alone, whereas the day search skips such a channel.
    if ((groupDevice && !groupDevice->channelPermitted(1, channel))
        || !userMayPlayBack(channel)) {
        PlaybackNotices::showTextId(1482);
        return;
    }
    const int index = int(m_windows.indexOf(target));
    if (index < 0)
        return;
    m_searchWindow = index;
    // The window's own playback ends before its ruler records are cleared and its channel is
    // replaced.
    if (target->playHandle())
        target->stop();
    m_ruler->clearRecords(index);
    target->setRecordsFound(false);
    const QDate day = m_calendar->firstSelectedDate();
    if (!day.isValid())
        return;
    target->setDate(day);
    target->setChannel(channel);
    searchRecordsOfDay(channel, day);
    if (m_ruler->recordCount(index) > 0) {
        target->setRecordsFound(true);
        if (m_ckbSynchronous->isChecked()) {
            // In synchronous mode the drop starts a session over all windows that have records,
            // not just the target. Otherwise only the target plays, with id 0 for playing alone.
            play();
        } else {
            target->play(0);
            if (settingOn(false))
                target->openSound();
        }
        target->setSelected(true);
    } else {
        PlaybackNotices::showTextId(1095);
    }
}

void Widget_Playback::searchResponse(const QString &)
{
}

// ---------------------------------------------------------------- control bar

void Widget_Playback::play()
{
    // With a session running, Play only brings it back to normal speed, which also ends a pause.
    // Nothing is sent when the speed is normal already, and no second session is created.
    if (m_sysPlay) {
        if (m_speedState != Normal) {
            m_speedState = Normal;
            updateControlButtons(Normal, m_sysFlag);
            QKVAdapterSetPlayMode(m_session, synchronousPlayId(), Normal, 1,
                                  windowArg(m_masterWindow), 0);
        }
        return;
    }
    if (!m_ckbSynchronous->isChecked()) {
        for (Widget_Playback_Video *w : m_windows)
            w->play(0);
        m_sysFlag = false;
        // Opening sound in all windows needs both settings: sound on play and sound in several
        // windows.
        if (settingOn(false) && settingOn(true))
            openAllChannelsSound();
        return;
    }
    KVGroupChannel *previous = nullptr;
    KVGroupChannel *last = nullptr;
    int master = -1;
    // Finds the windows that take part, those with records and a channel. The last of them becomes
    // the master whose index is passed with the session's mode and time calls: with records in
    // windows 0 and 2 the master is 2.
    for (int i = 0; i < WindowCount; ++i) {
        if (m_ruler->recordCount(i) == 0)
            continue;
        KVGroupChannel *ch = m_windows.at(i)->channel();
        if (!ch)
            continue;
        master = i;
        // A session runs on a single device handle, so neighbouring channels that differ in
        // factory type or device ID refuse the play. Nothing has been started at this point, so
        // there is nothing to undo.
        if (previous && previous->m_device && ch->m_device
            && (previous->m_device->FactoryType != ch->m_device->FactoryType
                || previous->m_device->ID != ch->m_device->ID)) {
            PlaybackNotices::showTextId(1114);
            return;
        }
        previous = ch;
        last = ch;
    }
    if (master < 0 || !last)
        return;
    m_sysFlag = true;
    m_sysDevice = last->m_device;
    if (!m_sysDevice)
        return;
    m_masterWindow = master;
    m_session = m_sysDevice->handle();
    KVDeviceInfo info;
    std::memset(&info, 0, sizeof info);
    // A result of 0 is success; on failure the option becomes 0. It is kept because
    // stepSynchronousSpeed needs it for the extra argument of later mode calls.
    m_playOption = m_sysDevice->readDeviceInfo(m_session, &info) == 0 ? info.remotePlayOption : 0;
    SysPlayContext context;
    context.receiver = this;
    context.user = this;
    m_sysPlay = QKVAdapterCreateSysRecordPlay(m_sysDevice->FactoryType, &m_session, &context, 0);
    if (!m_sysPlay) {
        m_session = nullptr;
        return;
    }
    // The windows join by this id after the session is created and before it is started, so that
    // the start finds their streams in place.
    const quint32 id = synchronousPlayId();
    for (Widget_Playback_Video *w : m_windows)
        w->play(id);
    QKVAdapterStartSysRecordPlay(m_session, m_sysPlay, 0);
    // The ruler reports only a time of day, so the searched date is kept for changePlayPos to
    // build a full position from.
    m_sysDate = m_calendar->firstSelectedDate();
    m_pointerTimer.start();
    // The session's pointer is driven through row 0 with the last argument true; stop() and the
    // pointer timer use the same pair.
    m_ruler->setPlaying(0, true, true);
    m_speedState = Normal;
    if (settingOn(false) && settingOn(true))
        openAllChannelsSound();
    updateControlButtons(Normal, true);
}

void Widget_Playback::pause()
{
    if (m_sysPlay) {
        // Set before updateControlButtons, which picks the buttons from its argument but writes
        // the speed label from m_speedState.
        m_speedState = Paused;
        QKVAdapterSetPlayMode(m_session, synchronousPlayId(), Paused, 1,
                              windowArg(m_masterWindow), 0);
        updateControlButtons(Paused, m_sysFlag);
        return;
    }
    for (Widget_Playback_Video *w : m_windows)
        w->pause();
}

void Widget_Playback::stop()
{
    if (m_sysPlay) {
        QKVAdapterStopSysRecordPlay(m_session, m_sysPlay, 0);
        QKVAdapterDestroySysRecordPlay(&m_session, m_sysPlay, 0);
        // Cleared before the windows are stopped: a signal from one of them can lead back into
        // stop() through filePlayEndRes, and that inner call must not stop and destroy the same
        // session again.
        m_sysPlay = nullptr;
        for (Widget_Playback_Video *w : m_windows)
            w->stop();
        m_pointerTimer.stop();
        m_ruler->setPlaying(0, false, true);
        m_ruler->setPlayTime(0, 0, 0, 0, true);
        // Without a date changePlayPos ignores ruler moves for a session; play() sets it anew.
        m_sysDate = QDate();
        m_sysDevice = nullptr;
        m_session = nullptr;
        m_masterWindow = -1;
        m_speedState = Stopped;
        updateControlButtons(Stopped, m_sysFlag);
    } else {
        for (Widget_Playback_Video *w : m_windows)
            w->stop();
    }
    setControlIcon(SoundBtn, QStringLiteral("playback-sound_off"));
}

// Moves the whole session one step faster or slower; callers make sure m_sysPlay is set. The step
// helper returns the next state from the current one together with a flag, and that flag and the
// device's play option decide the extra argument of the mode call.
void Widget_Playback::stepSynchronousSpeed(bool faster)
{
    const SpeedStep step = faster ? pageFast(m_speedState) : pageSlow(m_speedState);
    m_speedState = step.state;
    m_fastStep = step.fastStep;
    QKVAdapterSetPlayMode(m_session, synchronousPlayId(), m_speedState, 1,
                          windowArg(m_masterWindow),
                          pageModeExtra(m_speedState, m_playOption, m_fastStep));
    updateControlButtons(m_speedState, m_sysFlag);
}

void Widget_Playback::fast()
{
    if (m_sysPlay) {
        stepSynchronousSpeed(true);
        return;
    }
    for (Widget_Playback_Video *w : m_windows)
        w->fast();
}

void Widget_Playback::slow()
{
    if (m_sysPlay) {
        stepSynchronousSpeed(false);
        return;
    }
    for (Widget_Playback_Video *w : m_windows)
        w->slow();
}

// Enables the six playback buttons for a state. Without sync each window has its own state, so all
// six stay usable and the speed label is not touched.
void Widget_Playback::updateControlButtons(int state, bool sync)
{
    const Control six[] = {PlayBtn, PauseBtn, StopBtn, SlowBtn, FastBtn, SoundBtn};
    if (!sync) {
        for (Control c : six)
            m_controls.at(c)->setEnabled(true);
        return;
    }
    // States 4 to 7 and 16 to 19 count as changed speed: 5 or 17 enables all six buttons, Play
    // included, since it leads back to normal. A state that matches none of the cases leaves the
    // buttons as they are.
    const bool slowOrFast = (state >= 4 && state <= 7) || (state >= 16 && state <= 19);
    if (state == Normal) {
        for (Control c : six)
            m_controls.at(c)->setEnabled(c != PlayBtn);
    } else if (state == Stopped) {
        for (Control c : six)
            m_controls.at(c)->setEnabled(c == PlayBtn);
    } else if (state == Paused) {
        // Only Pause is off while paused. changePlayPos reads exactly this to recognise a paused
        // session.
        for (Control c : six)
            m_controls.at(c)->setEnabled(c != PauseBtn);
    } else if (slowOrFast) {
        for (Control c : six)
            m_controls.at(c)->setEnabled(true);
    }
    updateSpeedStatus(m_speedState, true);
}

// Serves both the windows' speed signals and updateControlButtons. With sysPlay true the mode
// argument is ignored in favour of m_speedState; otherwise the label is emptied unless the
// selected window is playing.
void Widget_Playback::updateSpeedStatus(int mode, bool sysPlay)
{
    if ((!m_selectedWindow || !m_selectedWindow->playHandle()) && !sysPlay) {
        m_speedLabel->clear();
        return;
    }
    m_speedLabel->setText(speedLabel(sysPlay ? m_speedState : mode));
}

void Widget_Playback::changeSysPointerTimer()
{
    if (!m_sysPlay)
        return;
    // The master window's time stands for the whole session.
    const qint64 t = QKVAdapterGetCurPlayedTime(m_session, synchronousPlayId(), 1,
                                                windowArg(m_masterWindow));
    // A time of 0 gives no position, so the pointer and titles keep what they show until the next
    // tick.
    if (t == 0)
        return;
    const QTime at = MediaFileNames::microsecondsToDateTime(quint64(t)).time();
    for (Widget_Playback_Video *w : m_windows)
        w->SetTitelTime();
    m_ruler->setPlayTime(0, at.hour(), at.minute(), at.second(), true);
}

// Moves playback to a time picked on the ruler. The date comes from the session or from the
// window; value() yields null for an index out of range, which leaves the date invalid and ends
// the call.
void Widget_Playback::changePlayPos(QTime time, int wndIndex)
{
    const QDate day = m_sysPlay ? m_sysDate
                                : (m_windows.value(wndIndex) ? m_windows.value(wndIndex)->date()
                                                             : QDate());
    if (!day.isValid())
        return;
    const RecordTimeSpan span = spanToEndOfDay(day, time);
    if (m_sysPlay) {
        // For factory type 1 a single call on the session handle moves all windows. For other
        // types the session is stopped, each playing window is moved by its own handle, and the
        // session is started again, so the streams resume together from the new position.
        if (m_sysDevice && m_sysDevice->FactoryType == 1) {
            QKVAdapterReposRecordData(m_sysDevice->handle(), m_sysPlay, &span);
            return;
        }
        QKVAdapterStopSysRecordPlay(m_session, m_sysPlay, 0);
        for (Widget_Playback_Video *w : m_windows) {
            if (w->channel() && w->channel()->m_device && w->playHandle())
                QKVAdapterReposRecordData(w->channel()->m_device->handle(), w->playHandle(),
                                          &span);
        }
        // A disabled Pause button means the session was paused. The restart below makes it run
        // again, so Pause and Play swap their states.
        if (!m_controls[PauseBtn]->isEnabled()) {
            m_controls[PauseBtn]->setEnabled(true);
            m_controls[PlayBtn]->setEnabled(false);
        }
        QKVAdapterStartSysRecordPlay(m_session, m_sysPlay, 0);
        return;
    }
    // Only the window whose ruler row was moved follows; the others keep their positions.
    Widget_Playback_Video *w = m_windows.value(wndIndex);
    if (w && w->playHandle() && w->channel() && w->channel()->m_device)
        QKVAdapterReposRecordData(w->channel()->m_device->handle(), w->playHandle(), &span);
}

// ---------------------------------------------------------------- layout and full screen

void Widget_Playback::layout1Response()
{
    setVideoLayout(1);
}

void Widget_Playback::layout4Response()
{
    setVideoLayout(4);
}

// Rebuilds the grid for one window or for all of them. The windows are hidden and taken out first,
// and only those placed again are shown, so a hidden window keeps its channel and playback.
void Widget_Playback::setVideoLayout(int showType)
{
    QGridLayout *grid = m_grid->gridLayout();
    for (Widget_Playback_Video *w : m_windows)
        w->hide();
    // takeAt hands over the layout item but not the widget in it: the item must be deleted here,
    // while the window stays a child of the grid for the next layout.
    while (QLayoutItem *item = grid->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->setParent(m_grid);
        delete item;
    }
    if (showType == 1) {
        grid->setRowStretch(0, 1);
        // Without stretch the empty second row takes no extra space, leaving the height to the
        // single window; the four-window layout sets it back to 1.
        grid->setRowStretch(1, 0);
        // Asking for one window while one is already shown moves on to the next. It counts from
        // the selected window, or from the last one shown if none is selected, and wraps: with
        // WindowCount 4, window 3 is followed by (3 + 1) % 4 = 0.
        if (m_layout == 1) {
            const int pos = m_selectedWindow ? int(m_windows.indexOf(m_selectedWindow))
                                             : m_singleWindow;
            if (pos < 0)
                return;
            const int next = (pos + 1) % WindowCount;
            grid->addWidget(m_windows.at(next), 0, 0);
            m_windows.at(next)->setSelected(true);
            m_windows.at(next)->show();
            m_singleWindow = next;
        } else {
            m_layout = 1;
            Widget_Playback_Video *w = m_selectedWindow ? m_selectedWindow : m_windows.first();
            grid->addWidget(w, 0, 0);
            w->setSelected(true);
            w->show();
            m_singleWindow = 0;
        }
        return;
    }
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    m_layout = 4;
    for (int i = 0; i < WindowCount; ++i) {
        // Fills two columns row by row: windows 0 and 1 go to row 0, windows 2 and 3 to row 1.
        grid->addWidget(m_windows.at(i), i / 2, i % 2);
        m_windows.at(i)->show();
    }
}

void Widget_Playback::mouseDoubleRes()
{
    // Toggles between the layouts. The window enlarged is the selected one, not one named by the
    // signal, which carries no window here.
    setVideoLayout(m_layout == 1 ? 4 : 1);
}

void Widget_Playback::FullScreen()
{
    m_grid->doFullscreen();
}

// ---------------------------------------------------------------- synchronous mode and sound

void Widget_Playback::sysCheckChanged(int status)
{
    // Ticking the box only switches the buttons to synchronous behaviour; the session itself is
    // created by play(). playStatusChangeRes disables the box while a window plays, so the
    // operator cannot change the mode under running playback.
    if (status == Qt::Checked) {
        m_sysFlag = true;
        for (Widget_Playback_Video *w : m_windows)
            w->updateButtons(0, true);
        updateControlButtons(m_speedState, true);
        return;
    }
    m_sysFlag = false;
    for (Widget_Playback_Video *w : m_windows)
        w->updateButtons(0, false);
    for (Control c : {PlayBtn, PauseBtn, StopBtn, SlowBtn, FastBtn, SoundBtn})
        m_controls.at(c)->setEnabled(true);
}

// Toggles by m_allSound, the last action of this button, and not by what the windows report, so
// sound opened in a single window does not change what the next click does.
void Widget_Playback::sound()
{
    if (m_allSound) {
        setControlIcon(SoundBtn, QStringLiteral("playback-sound_off"));
        for (Widget_Playback_Video *w : m_windows)
            w->closeSound();
        m_allSound = false;
        return;
    }
    setControlIcon(SoundBtn, QStringLiteral("playback-sound_on"));
    for (Widget_Playback_Video *w : m_windows) {
        w->openSound();
        w->setSelected(true);
    }
    m_allSound = true;
}

void Widget_Playback::openAllChannelsSound()
{
    // Checked here as well as in play(), so another caller cannot open several windows at once
    // against the setting.
    if (!settingOn(true))
        return;
    for (Widget_Playback_Video *w : m_windows) {
        if (!w->isSoundOn())
            w->openSound();
    }
}

void Widget_Playback::closeAllChannelsSound()
{
    if (!settingOn(true))
        return;
    for (Widget_Playback_Video *w : m_windows) {
        if (w->isSoundOn())
            w->closeSound();
    }
}

// Makes icon and enabled state follow the selected window: only a selected window that is playing
// leaves the button on. The Stellwick configuration returns early and keeps whatever the caller
// has set.
void Widget_Playback::refreshSoundButton()
{
    if (KVConfig::instance()->isStellwick())
        return;
    if (m_selectedWindow && m_selectedWindow->playHandle()) {
        setControlIcon(SoundBtn, m_selectedWindow->isSoundOn()
                                     ? QStringLiteral("playback-sound_on")
                                     : QStringLiteral("playback-sound_off"));
        m_controls[SoundBtn]->setEnabled(true);
    } else {
        setControlIcon(SoundBtn, QStringLiteral("playback-sound_off"));
        m_controls[SoundBtn]->setEnabled(false);
    }
}

// ---------------------------------------------------------------- window signals

void Widget_Playback::playStatusChangeRes(bool playing)
{
    if (playing) {
        // The mode and the date are fixed while something plays, because the windows and a session
        // were started for them.
        m_ckbSynchronous->setEnabled(false);
        m_calendar->setEnabled(false);
        // The refresh below may turn the button off again if the selected window is not the one
        // playing. Where refreshSoundButton returns early, this line alone decides.
        m_controls[SoundBtn]->setEnabled(true);
        refreshSoundButton();
        return;
    }
    // One window ending is not enough to unlock the box and the calendar; the last one playing
    // does it.
    if (anyWindowPlaying())
        return;
    m_ckbSynchronous->setEnabled(true);
    m_calendar->setEnabled(true);
    m_controls[SoundBtn]->setEnabled(false);
    refreshSoundButton();
}

void Widget_Playback::curIndexChangedRes()
{
    refreshSoundButton();
    syncPlayBackGroupTree();
}

void Widget_Playback::filePlayEndRes()
{
    // Waits for the last window. stop() then also destroys a synchronous session, which would
    // otherwise outlive the playback of its windows and keep its timer running.
    if (!anyWindowPlaying())
        stop();
}

void Widget_Playback::soundStateChangedRes()
{
    refreshSoundButton();
}

void Widget_Playback::syncPlayBackGroupTree()
{
    if (!m_selectedWindow)
        return;
    KVGroupsModel *model = KVGroupsModel::current();
    KVGroupChannel *ch = m_selectedWindow->channel();
    // With no channel in the window, or a tree showing another model, the tree selection is
    // cleared so it does not point at a channel of a different window.
    if (!ch || !model || m_tree->model() != model) {
        if (m_tree->selectionModel())
            m_tree->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model->indexForNode(ch);
    if (!index.isValid())
        return;
    // Setting the current index does not emit clicked, so this does not call
    // syncCurrentPlaybackVideo back and the two directions cannot loop.
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
}

void Widget_Playback::syncCurrentPlaybackVideo(const QModelIndex &index)
{
    KVGroupsModel *model = KVGroupsModel::current();
    // Kind 3 is the node kind treated as a channel here. The first window showing it gets
    // selected; a click on another kind of node, or on a channel no window shows, takes the
    // selection off the current window instead.
    if (model && model->nodeKind(index) == 3) {
        auto *ch = qobject_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(index));
        for (Widget_Playback_Video *w : m_windows) {
            if (ch && w->channel() == ch) {
                w->setSelected(true);
                return;
            }
        }
    }
    if (m_selectedWindow)
        m_selectedWindow->setSelected(false);
}

// ---------------------------------------------------------------- other subsystems

void Widget_Playback::stopDevicePlayback(KVGroupChannel *channel)
{
    // A synchronous session is stopped as a whole, whether or not this channel takes part in it.
    // The loop below then runs to its end, because one channel can be in several windows.
    if (m_sysPlay)
        stop();
    for (Widget_Playback_Video *w : m_windows) {
        if (w->channel() == channel) {
            w->stop();
            w->clearChannel();
        }
    }
}

void Widget_Playback::stopDownloads()
{
    // The download dialogs of the windows stop through their own close path.
    for (Widget_Playback_Video *w : m_windows) {
        // Dialogs are found by object name and their slot is called by name, so a renamed dialog
        // or slot would still compile, yet the downloads would no longer be stopped.
        const QList<QWidget *> dialogs = w->findChildren<QWidget *>(QStringLiteral("download"));
        for (QWidget *d : dialogs)
            QMetaObject::invokeMethod(d, "stopdownload");
    }
}

// Receives the adapter's answers as events on the page. The cast comes before the type is known,
// so the event's fields may be read only inside the branches for KVSdkEvent types.
void Widget_Playback::customEvent(QEvent *event)
{
    const int type = int(event->type());
    auto *e = static_cast<KVSdkEvent *>(event);
    if (type == KVSdkEvent::DaySegment) {
        // An event without data, or shorter than the structure, is dropped; the copy below reads
        // the full size of the structure.
        if (!e->data || e->length < int(sizeof(RecordSegmentInfo)))
            return;
        RulerRecord record;
        std::memcpy(&record.segment, e->data, sizeof record.segment);
        record.colour = barColour(record.segment.recordType);
        record.downloadStatus = 0;
        // The event does not say which window asked, so the record goes to the row being searched
        // at this moment, with download status 0 to begin with.
        m_ruler->addRecord(m_searchWindow, record);
    } else if (type == KVSdkEvent::MonthDay) {
        if (!e->data || e->length < int(sizeof(RecordDateInfo)))
            return;
        RecordDateInfo info;
        std::memcpy(&info, e->data, sizeof info);
        m_calendar->markDate(QDate(info.year, info.month, info.day));
    } else if (type == KVSdkEvent::PlayInfo) {
        // Code 11 ends only a synchronous session; for windows playing alone it has no effect
        // here.
        if (e->code == 11 && m_sysPlay)
            stop();
    }
}
