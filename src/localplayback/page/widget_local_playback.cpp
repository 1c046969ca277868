/*
 * Runs the local playback page: it builds the form, keeps a fixed set of playback windows and ties
 * each to its time bar by their common position in m_windows. A search by day or a dropped channel
 * reads missing file times, has the store build the day's file lists, binds channels to windows
 * and loads the bars. The page may be closed while times are read, so callers must return at once
 * when told so. The selected window, m_curVideo, is shared with the windows; the sound button, the
 * time shown and the tree selection follow it.
 */
#include "widget_local_playback.h"

#include "LocalPlaybackLog.h"
#include "FileReadProgress.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVGroupChannel.h"
#include "KVLoaclPlayBackDelege.h"
#include "KVLocalPlaybackStore.h"
#include "KVPlayBackVideoScreenLayoutManager.h"
#include "KVUsersModel.h"
#include "KVVideoScreenLayout.h"
#include "KvCalendar.h"
#include "KvComboBox.h"
#include "KvTreeView.h"
#include "LocalRecTimeLabel.h"
#include "LanguageTable.h"
#include "LocalPlaybackNotices.h"
#include "Model_ServiceLocator.h"
#include "RecordTimesLook.h"
#include "Widget_Local_Playback_Videos.h"
#include "Widget_SearchBox.h"
#include "Widget_Video.h"
#include "Widget_local_Playback_Video.h"
#include "Widget_local_playback_layoutMenu.h"
#include "widget_Localplayback_AllBars.h"
#include "widget_Localplayback_ProgressBar.h"
#include "widget_Localplayback_timectrl.h"

#include <QCheckBox>
#include <QDebug>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPixmap>
#include <QSplashScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The count is raised before it is returned, so the first page gets 1 and none holds 0. The static
// needs no lock, as widgets are made on the GUI thread only.
quint64 nextToken()
{
    static quint64 token = 0;
    return ++token;
}

// May be null, and is asked for again at each use, so every caller tests it first.
KVLocalPlaybackStore *store()
{
    return KVLocalPlaybackStore::current();
}

const KVCurUserRight *rights()
{
    return Model_ServiceLocator::getCurUserRight();
}

constexpr int TextSearching = 883;

// The times of the channels' files whose rows lack them, read before their days or day lists
// are built: off the window's thread, under a progress window with Cancel (the files not read
// by then are left out of the days and lists). False when the page was closed meanwhile: the
// caller returns without touching it.
[[nodiscard]] bool readMissingTimes(const QList<KVGroupChannel *> &channels, QWidget *parent)
{
    KVLocalPlaybackStore *s = store();
    // Without a store the list is empty and the function returns before the look, so s needs no
    // further test below.
    const QStringList paths = s ? s->filesWithoutTimes(channels) : QStringList();
    if (paths.isEmpty())
        return true;
    // The look lives in this call: its destructor stops the thread and waits for it, so no read
    // goes on after the return.
    RecordTimesLook look(paths);
    const bool alive = FileReadProgress::run(look, getText(TextSearching), parent);
    // What was read stays known to the store, for the page opened next.
    for (const auto &[path, span] : look.spans())
        s->setFileTimes(path, span.firstUs, span.lastUs);
    return alive;
}
} // namespace

widget_local_playback::widget_local_playback(QWidget *parent)
    : QFrame(parent)
    , m_token(nextToken())
{
    QElapsedTimer clock;
    clock.start();
    // Comes before everything else: the windows are handed m_timeCtrl, and the connections below
    // need the controls made here.
    buildForm();
    qCDebug(lcLocalPlayback) << "startTime1" << clock.nsecsElapsed() / 1000;
    for (int i = 0; i < kWindowCount; ++i) {
        // Each window gets the address of m_curVideo, so page and windows share one selection and
        // a change by a window is seen here at once.
        auto *w = new Widget_local_Playback_Video(this, &m_curVideo, m_timeCtrl);
        w->setIndex(i);
        m_windows.append(w);
        w->hide();
        connectWindow(w);
    }
    KVPlayBackVideoScreenLayoutManager *layouts = KVPlayBackVideoScreenLayoutManager::instance();
    // By the order of the layout menu, layout 0 has one window and layout 1 has four: the page
    // opens with four, and the single one is kept at hand.
    m_oneLayout = layouts->layoutAt(0);
    m_currentLayout = layouts->layoutAt(1);
    m_rememberedLayout = m_currentLayout;
    arrangePage(-1, 0, true);
    qCDebug(lcLocalPlayback) << "startTime2" << clock.nsecsElapsed() / 1000;

    connect(m_searchBox, &Widget_SearchBox::searchRequest, this,
            qOverload<const QString &>(&widget_local_playback::searchResponse));
    connect(m_area, &Widget_Local_Playback_Videos::searhRequest, this,
            qOverload<KVGroupChannel *, QWidget *>(&widget_local_playback::searchResponse));
    connect(m_area, &Widget_Local_Playback_Videos::switchLayoutMaxOrOneReq, this,
            &widget_local_playback::switchLayoutMaxOrOneRes);
    connect(m_searchButton, &QPushButton::clicked, this,
            &widget_local_playback::searchRecFilesByDay);
    // Slots run in the order of their connection, so a new date first clears the old day's lists
    // and windows and only then has the calendar marked. Keep these two in this order.
    connect(m_calendar, &KvCalendar::dateChanged, this, &widget_local_playback::clearAllRecfiles);
    connect(m_calendar, &KvCalendar::dateChanged, this,
            &widget_local_playback::searchRecFilesByMonth);
    if (KVLocalPlaybackStore *s = store()) {
        // The model is held here as a plain QAbstractItemModel, a type without this signal, so the
        // connection is made by name and checked only at run time.
        if (QAbstractItemModel *model = s->model())
            connect(model, SIGNAL(LocalRecordChannleCheckBoxChange()), this,
                    SLOT(searchRecFilesByMonth()));
    }
    connect(m_timeCtrl, &widget_Localplayback_timectrl::SendChangePos, this,
            &widget_local_playback::changePlayPos);
    connect(m_timeCtrl, &widget_Localplayback_timectrl::sendProgressbarPress, this,
            &widget_local_playback::progressbarPressRes);
    connect(m_syncBox, &QCheckBox::stateChanged, this, &widget_local_playback::sysCheckChanged);
    connect(m_layoutMenu, &Widget_local_playback_layoutMenu::currentIndexChanged, this,
            &widget_local_playback::switchVideoLayout);
    connect(m_tree, &QTreeView::clicked, this, &widget_local_playback::syncCurrentPlaybackVideo);
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this,
                &widget_local_playback::curUserChangeRes);
    setControlBarState(2, false);
    // Only set up here, to tick once a second; nothing in the constructor starts it.
    m_pointerTimer.setInterval(1000);
    connect(&m_pointerTimer, &QTimer::timeout, this, &widget_local_playback::changeSysPointerTimer);
    m_btnSound->setEnabled(false);
    if (KVLocalPlaybackStore *s = store())
        s->setLocalPlaybackOpen(true);
    qCDebug(lcLocalPlayback) << "startTime3" << clock.nsecsElapsed() / 1000;
}

widget_local_playback::~widget_local_playback()
{
    // A full-screen area has left the page's tree and hidden the main window: bring both back
    // so the windows go down with the page and the main window does not stay hidden.
    if (m_area && m_area->isFullScreenShown())
        m_area->toggleFullScreen();
    if (m_group)
        stopGroup();
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->stop();
    // Follows the stops, because playing windows still use the file lists cleared here. The
    // windows and bars are children of the page and live until the base destructor, so they can
    // still be reached.
    clearAllRecfiles();
    delete m_layoutMenu;
    m_layoutMenu = nullptr;
    if (KVLocalPlaybackStore *s = store())
        s->setLocalPlaybackOpen(false);
}

// Builds two columns: search box, tree and options at a fixed width on the left, the video stack,
// control bar and time bars on the right. The object names matter beyond the style sheet, since
// buttons are later looked up by them.
void widget_local_playback::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ui_widget_local_playback"));
    resize(806, 695);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    auto *left = new QFrame(this);
    left->setObjectName(QStringLiteral("m_pLayoutLeft"));
    left->setFixedWidth(205);
    left->setFrameShape(QFrame::StyledPanel);
    left->setFrameShadow(QFrame::Raised);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    leftColumn->setContentsMargins(0, 0, 0, 5);
    auto *treeBox = new QVBoxLayout;
    treeBox->setContentsMargins(0, 0, 0, 0);
    treeBox->setSpacing(3);
    m_searchBox = new Widget_SearchBox(left);
    m_tree = new KvTreeView(left);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setItemDelegate(new KVLoaclPlayBackDelege(m_tree));
    if (KVLocalPlaybackStore *s = store())
        m_tree->setModel(s->model());
    m_tree->setIconSize(QSize(25, 25));
    // The drags this allows are what Widget_Local_Playback_Videos::channelFromDrag unpacks when
    // one is dropped on the video area.
    m_tree->setChannelDragEnabled(true);
    m_tree->setHeaderHidden(true);
    treeBox->addWidget(m_searchBox);
    treeBox->addWidget(m_tree, 1);
    leftColumn->addLayout(treeBox, 1);
    auto *options = new QVBoxLayout;
    options->setObjectName(QStringLiteral("verticalLayout"));
    options->setContentsMargins(10, 5, 10, 0);
    auto *typeLabel = new QLabel(getText(1084), left);
    typeLabel->setObjectName(QStringLiteral("m_pLbFileType"));
    m_fileType = new KvComboBox(left);
    m_fileType->setObjectName(QStringLiteral("m_pCbFileType"));
    m_fileType->addItem(getText(1086));
    m_fileType->setCurrentIndex(0);
    m_syncBox = new QCheckBox(getText(1092), left);
    m_syncBox->setObjectName(QStringLiteral("m_CkbSynchronous"));
    m_syncBox->setStyleSheet(QStringLiteral("QCheckBox:disabled{color:rgb(60,60,60);}"));
    m_calendar = new KvCalendar(QDate::currentDate(), left);
    m_searchButton = new QPushButton(getText(1093), left);
    m_searchButton->setObjectName(QStringLiteral("pushbutton"));
    m_searchButton->setIcon(QIcon(iconPath(QStringLiteral("serch"))));
    options->addWidget(typeLabel);
    options->addWidget(m_fileType);
    options->addWidget(m_syncBox);
    options->addWidget(m_calendar);
    options->addWidget(m_searchButton);
    leftColumn->addLayout(options);
    row->addWidget(left);

    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("m_pLayoutRight"));
    right->setSpacing(0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("m_pVideosStackedWidget"));
    // Made without a parent: addWidget() below makes the stack its parent, and there
    // toggleFullScreen() looks for it.
    m_area = new Widget_Local_Playback_Videos;
    m_stack->addWidget(m_area);
    right->addWidget(m_stack, 1);
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("m_pControlBar"));
    bar->setFixedHeight(60);
    bar->setAutoFillBackground(true);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFrameShadow(QFrame::Raised);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    barRow->setSpacing(12);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->addSpacerItem(new QSpacerItem(125, 20, QSizePolicy::Expanding));
    const KVConfig *c = KVConfig::instance();
    // One row per button, in the order shown on the bar. The name becomes the object name that
    // controlButton() searches for, and tip is a text id that getText() turns into the tool tip.
    struct Spec
    {
        const char *name;
        QString icon;
        int tip;
        void (widget_local_playback::*slot)();
    };
    const Spec specs[] = {
        {"m_pBtnPlay", QStringLiteral("mainview-play"), 1392, &widget_local_playback::play},
        {"m_pBtnPause", QStringLiteral("playback-stop"), 1393, &widget_local_playback::pause},
        {"m_pBtnStop", QStringLiteral("playback-exit"), 1394, &widget_local_playback::stop},
        {"m_pBtnBack",
         c->isDunmar() || c->isRuvex() ? QStringLiteral("playback-back_sky")
                                       : QStringLiteral("playback-back"),
         1396, &widget_local_playback::slow},
        {"m_pBtnForward", QStringLiteral("playback-forward"), 1395, &widget_local_playback::fast},
        {"m_pBtnFullScreen", QStringLiteral("mainview-fullscreen"), 1397,
         &widget_local_playback::FullScreen},
        {"m_pBtnLayoutOne", QStringLiteral("playback-layout1"), 1398,
         &widget_local_playback::layout1Response},
        {"m_pBtnSound", QStringLiteral("playback-sound_off"), 1399, &widget_local_playback::sound},
    };
    for (const Spec &s : specs) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(s.name));
        b->setIcon(QIcon(iconPath(s.icon)));
        b->setIconSize(QSize(32, 28));
        b->setToolTip(getText(s.tip));
        connect(b, &QToolButton::clicked, this, s.slot);
        barRow->addWidget(b);
    }
    // These names must match the table above: a miss gives null, and the constructor uses
    // m_btnSound without a test.
    m_btnSound = bar->findChild<QToolButton *>(QStringLiteral("m_pBtnSound"));
    m_btnLayout = bar->findChild<QToolButton *>(QStringLiteral("m_pBtnLayoutOne"));
    m_speedLabel = new QLabel(bar);
    m_speedLabel->setObjectName(QStringLiteral("Speed"));
    m_speedLabel->setFixedWidth(30);
    barRow->addWidget(m_speedLabel);
    // Where the selected window is in its recordings, as long as it plays.
    m_playTimeLabel = new QLabel(bar);
    m_playTimeLabel->setObjectName(QStringLiteral("PlayTime"));
    // Room for a full hh:mm:ss plus 8 pixels from the start, so the buttons beside it do not shift
    // when a time appears or its digits change.
    m_playTimeLabel->setMinimumWidth(m_playTimeLabel->fontMetrics().horizontalAdvance(
                                         QStringLiteral("88:88:88"))
                                     + 8);
    barRow->addWidget(m_playTimeLabel);
    barRow->addSpacerItem(new QSpacerItem(125, 20, QSizePolicy::Expanding));
    right->addWidget(bar);
    m_timeCtrl = new widget_Localplayback_timectrl(this);
    m_timeCtrl->setFixedHeight(130);
    right->addWidget(m_timeCtrl);
    row->addLayout(right, 1);
    m_layoutMenu = new Widget_local_playback_layoutMenu(this);
    m_layoutMenu->hide();
}

// All windows report to the same slots. Where it matters which one it was, as in
// profressbarSelected() and curIndexChangedRes(), the slot finds out through sender() and
// positionOf().
void widget_local_playback::connectWindow(Widget_local_Playback_Video *w)
{
    connect(w, &Widget_local_Playback_Video::playStatusChanged, this,
            &widget_local_playback::playStatusChangeRes);
    connect(w, &Widget_local_Playback_Video::mouseDoubleClickSignal, this,
            &widget_local_playback::mouseDoubleRes);
    connect(w, &Widget_local_Playback_Video::curIndexChanged, this,
            &widget_local_playback::curIndexChangedRes);
    connect(w, &Widget_local_Playback_Video::videoSelected2profressbarSel, this,
            &widget_local_playback::profressbarSelected);
    connect(w, &Widget_local_Playback_Video::filePlayEnd, this,
            &widget_local_playback::filePlayEndRes);
    connect(w, &Widget_local_Playback_Video::soundStateChanged, this,
            &widget_local_playback::soundStateChangedRes);
    connect(w, &Widget_local_Playback_Video::speedStatusChanged, this,
            &widget_local_playback::updateSpeedStatus);
    connect(w, &Widget_local_Playback_Video::switchVideoFrame, this,
            &widget_local_playback::switchVideoFrameRes);
    connect(w, &Widget_local_Playback_Video::updateTimeposForPlay, this,
            &widget_local_playback::updateTimeposForPlayRes);
}

// Searches all levels below the page; null when no tool button has the name.
QToolButton *widget_local_playback::controlButton(const char *objectName) const
{
    return findChild<QToolButton *>(QString::fromLatin1(objectName));
}

// Goes by the number the window itself holds, while positionOf() gives its place in m_windows.
// Null when no window has that number.
Widget_local_Playback_Video *widget_local_playback::windowByIndex(int index) const
{
    for (Widget_local_Playback_Video *w : m_windows) {
        if (w->index() == index)
            return w;
    }
    return nullptr;
}

// Only compares pointers, so sender() or any parent widget can be passed as it comes; null or an
// object that is no playback window gives -1. The result also numbers the window's time bar and
// its slot in the store.
int widget_local_playback::positionOf(const QObject *window) const
{
    for (int i = 0; i < m_windows.size(); ++i) {
        if (m_windows.at(i) == window)
            return i;
    }
    return -1;
}

// A group counts as playing whatever its windows report; without one, a single window with a
// playId() other than 0 is enough.
bool widget_local_playback::isPlaying() const
{
    if (m_group)
        return true;
    for (const Widget_local_Playback_Video *w : m_windows) {
        if (w->playId() != 0)
            return true;
    }
    return false;
}

bool widget_local_playback::isVideoAreaFullScreen() const
{
    return m_area->isFullScreen();
}

void widget_local_playback::customEvent(QEvent *)
{
}

// Ends every use of the channel by the windows. A group is stopped as a whole, even if just one of
// its windows shows the channel; without a group only the windows that show it stop, and the
// others play on.
void widget_local_playback::stopChannel(KVGroupChannel *channel)
{
    if (!channel)
        return;
    if (m_group) {
        stop();
        for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
            if (w->channel() == channel)
                w->releaseChannel();
        }
        return;
    }
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        if (w->channel() == channel) {
            w->stop();
            w->releaseChannel();
        }
    }
}

// ---------------------------------------------------------------- searching

void widget_local_playback::searchRecFilesByMonth()
{
    // The marks go first, so each early return below leaves a bare calendar and not the days of an
    // earlier selection.
    m_calendar->clearMarks();
    KVLocalPlaybackStore *s = store();
    if (!s)
        return;
    const QList<KVGroupChannel *> channels = s->checkedChannels();
    // Each channel needs a window of its own, so more than kWindowCount channels could not be
    // played together and nothing is marked for them.
    if (channels.isEmpty() || channels.size() > kWindowCount)
        return;
    if (!readMissingTimes(channels, this))
        return;
    for (KVGroupChannel *channel : channels) {
        for (const QDate &day : s->recordDaysOfChannel(channel))
            m_calendar->markDate(day);
    }
}

void widget_local_playback::clearAllRecfiles()
{
    // Plays still waiting belong to the results being dropped, so they go along with the lists.
    m_waitingPlays.clear();
    if (KVLocalPlaybackStore *s = store())
        s->clearFileLists();
    for (int i = 0; i < m_windows.size(); ++i) {
        Widget_local_Playback_Video *w = m_windows.at(i);
        if (w->channel()) {
            m_timeCtrl->reloadRecordTimes(i);
            w->releaseChannel();
            w->setPlayable(false);
        } else {
            m_timeCtrl->clearRecordTimes(i);
        }
    }
}

void widget_local_playback::searchRecFilesByDay()
{
    QPixmap face(240, 60);
    face.fill(Qt::black);
    auto *splash = new QSplashScreen(screen(), face);
    splash->showMessage(getText(883), Qt::AlignCenter, Qt::red);
    splash->show();
    // Off for the whole search: while times are read the progress window lets events through, and
    // a second click would start another search inside this one.
    m_searchButton->setEnabled(false);
    // Every way out gives the button back and closes the splash.
    struct Done
    {
        QPushButton *button;
        QSplashScreen *splash;
        ~Done()
        {
            button->setEnabled(true);
            splash->close();
            delete splash;
        }
    } done{m_searchButton, splash};

    // While anything plays nothing is searched: the playing windows keep their lists and the
    // others their bindings and bars, so the check comes before the results are cleared.
    if (isPlaying())
        return;
    clearAllRecfiles();
    KVLocalPlaybackStore *s = store();
    const QList<KVGroupChannel *> channels = s ? s->checkedChannels() : QList<KVGroupChannel *>();
    // The earlier results are already cleared here, so a refused selection leaves the windows
    // empty. The month search passes over the same case in silence, while here the user pressed a
    // button and is told.
    if (channels.isEmpty() || channels.size() > kWindowCount) {
        LocalPlaybackNotices::showTextId(1400);
        return;
    }
    for (int i = 0; i < m_windows.size(); ++i) {
        m_timeCtrl->clearRecordTimes(i);
        m_windows.at(i)->setPlayable(false);
    }
    const QDate day = m_calendar->firstSelectedDate();
    if (!day.isValid())
        return;
    if (!readMissingTimes(channels, this))
        return;
    // The lists must exist before the rest: the ruler is fitted to them, and the loop below binds
    // windows to them and loads the bars.
    s->buildAllDayFileLists(day);
    m_timeCtrl->fitRulerToRecords();
    const KVCurUserRight *r = rights();
    int refused = 0;
    for (int j = 0; j < channels.size(); ++j) {
        KVGroupChannel *channel = channels.at(j);
        // A refused channel still uses up its position, so windows and lists stay in step: with
        // the first of three refused, window 0 stays empty and windows 1 and 2 take the other two.
        if (!r || !r->canLocalPlayback(channel)) {
            ++refused;
            continue;
        }
        Widget_local_Playback_Video *w = m_windows.at(j);
        w->setChannel(channel);
        w->setDay(day);
        // Window and list share the number j, so list j has to be the one of channels.at(j):
        // window 2 plays the third checked channel.
        s->setWindowSlot(j, j);
        const QList<LocalFileSpan *> *spans = s->fileSpansOfWindow(j);
        // A channel without recordings on that day stays bound to its window, but the window is
        // not playable and its bar stays empty.
        if (spans && !spans->isEmpty()) {
            w->setPlayable(true);
            m_timeCtrl->loadRecordTimes(j);
        }
    }
    // With three channels checked, three refusals show 1401 and one or two show 1402.
    if (refused > 0)
        LocalPlaybackNotices::showTextId(refused == channels.size() ? 1401 : 1402);
    // The windows are bound by now and channels is a list of its own, so the ticks are no longer
    // needed.
    s->clearChecks();
    // The play time and the ruler follow the selected window: with none chosen that shows a
    // channel, the found recordings would play with no time shown, so the first window that
    // can play becomes the selected one.
    if (!m_curVideo || !m_curVideo->channel()) {
        for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
            if (w->isPlayable()) {
                w->setSelected(true);
                break;
            }
        }
    }
}

void widget_local_playback::searchResponse(const QString &)
{
}

// Puts a channel into the window that holds pWidget and plays it there. Whatever that window
// played is ended, the list of the calendar's day is built and bound, and then the window starts
// alone or, with the synchronous box ticked, through the page's play().
void widget_local_playback::searchResponse(KVGroupChannel *channel, QWidget *pWidget)
{
    startWaitingWindows();
    if (m_group) {
        LocalPlaybackNotices::showTextId(1391);
        return;
    }
    KVLocalPlaybackStore *s = store();
    int p = -1;
    // A drop names the innermost widget under the mouse, so the parents are climbed until one is a
    // playback window. If the chain ends without one, p is still -1.
    for (QWidget *at = pWidget; at && p < 0; at = at->parentWidget())
        p = positionOf(at);
    if (p < 0 || !s || !channel)
        return;
    Widget_local_Playback_Video *w = m_windows.at(p);
    // The old channel has to be unticked while the window still names it; setChannel() further
    // down replaces it.
    if (w->playId() != 0) {
        w->titleTimer()->stop();
        s->uncheckChannelOfWindow(p, w->channel());
        m_timeCtrl->clearRecordTimes(p);
        w->stop();
    }
    // Stays off until the new list proves not empty, so an early return below leaves a window that
    // cannot be started.
    w->setPlayable(false);
    const QDate day = m_calendar->firstSelectedDate();
    if (!day.isValid())
        return;
    // The tick reads the month's days of the checked channels (searchRecFilesByMonth): a wait,
    // like the read of the times, in which the page may be closed.
    const QPointer<widget_local_playback> self(this);
    s->addCheckedChannel(channel);
    // The order counts: the tick itself may have closed the page, and then this must not be passed
    // on.
    if (!self || !readMissingTimes({channel}, this))
        return;
    s->buildDayFileList(channel, day, p);
    // The window may still be bound to the list of an earlier search.
    const int slot = s->fileSlotOfChannel(channel);
    // Below 0 the channel has no list to point to, and the window's binding is left alone.
    if (slot >= 0)
        s->setWindowSlot(p, slot);
    w->setDay(day);
    w->setChannel(channel);
    const QList<LocalFileSpan *> *spans = s->fileSpansOfWindow(p);
    if (spans && !spans->isEmpty())
        w->setPlayable(true);
    m_timeCtrl->loadRecordTimes(p);
    m_timeCtrl->fitRulerToRecords();
    if (m_syncBox->isChecked()) {
        const QPointer<widget_local_playback> self(this);
        // The page may be closed in here as well, so none of its members or windows may be touched
        // before self is tested.
        play();
        if (!self)
            return;
    } else {
        if (!w->play(0))
            return;
        if (KVConfig::instance()->m_autoOpenSound.boolValue())
            w->openSound();
    }
    w->setSelected(true);
    s->clearChecks();
}

// Opens a channel without a drag: it tests the same right as a drop, picks a day and a window, and
// leaves the rest to searchResponse().
void widget_local_playback::openChannel(KVGroupChannel *channel)
{
    KVLocalPlaybackStore *s = store();
    if (!channel || !s)
        return;
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    if (!r || !r->canLocalPlayback(channel)) {
        LocalPlaybackNotices::showTextId(1482);
        return;
    }
    // A day change clears the windows, so it is made only while the calendar may be used:
    // nothing plays then.
    if (!readMissingTimes({channel}, this))
        return;
    const QList<QDate> days = s->recordDaysOfChannel(channel);
    // The chosen day is kept if the channel has recordings on it. Otherwise the latest recorded
    // day is taken: with recordings on the 3rd and the 7th and the 5th selected, the calendar goes
    // to the 7th.
    if (m_calendar->isEnabled() && !days.isEmpty()
        && !days.contains(m_calendar->firstSelectedDate()))
        m_calendar->setSelectedDate(*std::max_element(days.begin(), days.end()));
    Widget_local_Playback_Video *target = nullptr;
    // The first window without a channel is preferred; if all are taken, the selected one is
    // reused, and with none selected the first.
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        if (!w->channel()) {
            target = w;
            break;
        }
    }
    if (!target)
        target = m_curVideo ? m_curVideo : m_windows.value(0);
    // The surface stands in for the widget a drop would hit; searchResponse() climbs from it to
    // the window.
    if (target)
        searchResponse(channel, target->surface());
}

// ---------------------------------------------------------------- selection and sound

void widget_local_playback::progressbarPressRes(int position)
{
    // value() gives null for a position outside the list, so such a press is ignored, like one on
    // the bar of a window without a channel.
    Widget_local_Playback_Video *w = m_windows.value(position);
    if (w && w->channel())
        w->setSelected(true);
}

void widget_local_playback::profressbarSelected()
{
    const int p = positionOf(sender());
    Widget_local_Playback_Video *w = m_windows.value(p);
    // -1 stands for no bar; it is passed for a window without a channel and for a sender that is
    // no window.
    m_timeCtrl->highlightBar(w && w->channel() ? p : -1);
}

void widget_local_playback::curIndexChangedRes()
{
    refreshSoundButton();
    // The time shown is the newly selected window's, from its bar, until its next report.
    const int position = positionOf(m_curVideo);
    // As in isPlaying(), a group is enough by itself, whatever playId() the selected window has.
    const bool plays = m_group || (m_curVideo && m_curVideo->playId() != 0);
    const widget_Localplayback_ProgressBar *bar =
        position >= 0 ? m_timeCtrl->bars()->bar(position) : nullptr;
    // A null QTime stands for no time to show, when nothing plays or no window is selected.
    showPlayTime(plays && bar ? bar->timeLabel()->playTime() : QTime());
    // The tree follows the window that sent the signal. Called directly, without a sender, this
    // passes -1 and the tree stays as it is.
    syncPlayBackGroupTree(positionOf(sender()));
}

void widget_local_playback::syncPlayBackGroupTree(int position)
{
    if (position < 0)
        return;
    Widget_local_Playback_Video *w = m_windows.value(position);
    KVLocalPlaybackStore *s = store();
    const QModelIndex index = w && w->channel() && s ? s->indexForItem(w->channel())
                                                     : QModelIndex();
    // A window without a channel, or whose channel is not in the tree, clears the selection, so
    // the tree does not go on pointing to another window's channel.
    if (index.isValid()) {
        // This does not emit clicked(), so syncCurrentPlaybackVideo() is not called back from
        // here.
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
    } else {
        m_tree->clearSelection();
    }
}

void widget_local_playback::syncCurrentPlaybackVideo(const QModelIndex &index)
{
    KVLocalPlaybackStore *s = store();
    // Type 3 is a channel, the same level a drag must carry; a click on a group or a device
    // changes nothing.
    if (!s || s->nodeType(index) != 3)
        return;
    for (int p = 0; p < m_windows.size(); ++p) {
        Widget_local_Playback_Video *w = m_windows.at(p);
        if (!w->channel() || s->indexForItem(w->channel()) != index)
            continue;
        const int n = m_currentLayout ? m_currentLayout->screenCount() : 1;
        if (p < m_firstWindow || p >= m_firstWindow + n) {
            // Rounds down to the first window of the page that holds p: with four windows to a
            // page, p = 6 gives 4 * (6 / 4) = 4, and windows 4 to 7 come up.
            m_firstWindow = n * (p / n);
            arrangePage(-1, m_firstWindow, true);
        }
        w->setSelected(true);
        return;
    }
}

void widget_local_playback::sound()
{
    startWaitingWindows();
    if (!m_curVideo)
        return;
    if (m_curVideo->isSoundOn()) {
        m_btnSound->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_off"))));
        m_curVideo->closeSound();
    } else {
        m_btnSound->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_on"))));
        m_curVideo->openSound();
    }
}

// The button speaks for the selected window alone. Unless that window has a playId(), it shows
// sound off and is disabled, without asking isSoundOn().
void widget_local_playback::refreshSoundButton()
{
    if (m_curVideo && m_curVideo->playId() != 0) {
        m_btnSound->setIcon(QIcon(iconPath(m_curVideo->isSoundOn()
                                               ? QStringLiteral("playback-sound_on")
                                               : QStringLiteral("playback-sound_off"))));
        m_btnSound->setEnabled(true);
    } else {
        m_btnSound->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_off"))));
        m_btnSound->setEnabled(false);
    }
}

void widget_local_playback::soundStateChangedRes()
{
    refreshSoundButton();
}

// Works only where the configuration allows several windows to sound at once. Windows already
// sounding are passed over, so openSound() is not called on them again.
void widget_local_playback::openAllChannelsSound()
{
    if (!KVConfig::instance()->m_enableMultiSound.boolValue())
        return;
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        if (!w->isSoundOn())
            w->openSound();
    }
}

// Tied to the same setting as openAllChannelsSound(): with it off, a window's open sound is left
// on.
void widget_local_playback::closeAllChannelsSound()
{
    if (!KVConfig::instance()->m_enableMultiSound.boolValue())
        return;
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        if (w->isSoundOn())
            w->closeSound();
    }
}

// Playback stops before the lists it uses are cleared. Unlike clearAllRecfiles(), the loop here
// does not release the channels: it takes away their windows' playable state and reloads their
// bars.
void widget_local_playback::curUserChangeRes()
{
    stop();
    if (KVLocalPlaybackStore *s = store())
        s->clearFileLists();
    for (int i = 0; i < m_windows.size(); ++i) {
        Widget_local_Playback_Video *w = m_windows.at(i);
        if (w->channel()) {
            w->setPlayable(false);
            m_timeCtrl->reloadRecordTimes(i);
        } else {
            m_timeCtrl->clearRecordTimes(i);
        }
    }
    // first() needs a list that is not empty, which the constructor provides by filling m_windows
    // before it connects this slot.
    m_windows.first()->setSelected(true);
}
