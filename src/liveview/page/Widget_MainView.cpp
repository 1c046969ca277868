/*
 * Builds and runs one live page: the device tree and PTZ panel on the left, the grid of video
 * cells beside them, and the control bar below. Nearly all video work is passed to the grid; this
 * code wires buttons, menus and tree to it and keeps icons, enabled states and the layout index in
 * step. A tree click selects a cell, and the grid answers through signals that move the tree
 * selection and refresh the bar. Many handlers split on the Stellwick setting, where the bar
 * commands act on the whole grid through flags kept here. Construction order matters: the form
 * comes first, then the grid, then the connections, and the edition settings last.
 */
#include "Widget_MainView.h"

#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVVideoScreen.h"
#include "KVVideoScreenLayoutManager.h"
#include "KvItemDelegate.h"
#include "LanguageTable.h"
#include "MainViewTree.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "PreviewVideoRegistry.h"
#include "ScreenSwitchCtrlMenu.h"
#include "VideoControlBarManager.h"
#include "Widget_MainView_Date.h"
#include "Widget_MainView_LayoutMenu.h"
#include "Widget_MainView_PTZ.h"
#include "WindowStatus.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Cells of layouts 0-16 in layout order; layout 17 (128 cells) has no entry.
const int kCellCounts[] = {1, 4, 6, 8, 9, 10, 10, 13, 13, 14, 16, 17, 19, 22, 25, 32, 64};
// These two stand in for the entry the table lacks. layoutForChannels starts from them and keeps
// them when no table entry is large enough, so they must stay a matching pair.
constexpr int kLargestLayout = 17;
constexpr int kLargestCells = 128;

// Dark on the bar's light grey: the pale yellow and silver of other skins could not be read.
const char kLabelStyle[] =
    "QLabel{color:rgb(138,79,0);font-weight:75;font-size:11pt;font-family:\"Century\";}";
const char kInfoStyle[] =
    "QLabel{color:rgb(43,58,85);font-weight:75;font-size:11pt;font-family:\"Century\";}";

// The most a countdown or a page number runs to: three digits.
constexpr int kWidestNumber = 888;

// Every live page's grid, so a click or double click can reach a cell of another window.
KVVideoScreen *gridOf(PreviewVideoFrame *cell)
{
    // Only the direct parent is looked at, so a cell counts as part of a grid only while it is a
    // direct child of one. A null cell, or one parented elsewhere, gives null, which
    // syncCurrentVideo treats like a channel that is not open.
    QWidget *w = cell ? cell->parentWidget() : nullptr;
    return qobject_cast<KVVideoScreen *>(w);
}

} // namespace

// The menus are created before the connections that name them, and buildForm runs before anything
// touches the tree, the bar or the stack. The grid goes into the stack, so it can only follow
// buildForm, and ptzPanel needs the grid, so applyEdition has to stay at the end.
Widget_MainView::Widget_MainView(QWidget *parent)
    : QFrame(parent)
    , m_ownerWindow(parent)
{
    m_layoutMenu = new Widget_MainView_LayoutMenu;
    m_sequenceMenu = new ScreenSwitchCtrlMenu;
    buildForm();
    if (KVGroupsModel *model = Model_ServiceLocator::getGroupsModel())
        m_tree->setModel(model);
    connect(m_btnShow, &QPushButton::clicked, this, &Widget_MainView::showGroupList);
    connectTreeMenus();
    m_date = new Widget_MainView_Date(m_bar);
    // Position 0 puts the date ahead of the expanding spacer, at the far left of the bar. The cast
    // holds because buildForm gives the bar a QHBoxLayout; another layout type there would make it
    // invalid.
    static_cast<QHBoxLayout *>(m_bar->layout())->insertWidget(0, m_date);
    m_cellCounts = QVector<int>(std::begin(kCellCounts), std::end(kCellCounts));

    m_grid = new KVVideoScreen(m_stack);
    m_stack->addWidget(m_grid);
    // The layout pointer is dereferenced directly, so the initial m_layoutIndex has to be one the
    // manager knows. Later changes go through setLayoutIndex, which accepts a null layout.
    m_grid->setLayout(*KVVideoScreenLayoutManager::instance()->layoutAt(m_layoutIndex));

    connect(m_btnLayout, &QToolButton::clicked, this, &Widget_MainView::showLayoutMenu);
    connect(m_layoutMenu, &Widget_MainView_LayoutMenu::currentIndexChanged, this,
            &Widget_MainView::switchScreenLayout);
    connect(m_grid, &KVVideoScreen::openChannelRequest, this,
            [this](KVGroupChannel *channel, const QModelIndex &index) {
                openChannel(channel, index);
            });
    connect(m_grid, &KVVideoScreen::openAllChannelRequest, this,
            [this](KVGroupDevice *node, const QModelIndex &index) {
                openAllChannel(node, index);
            });
    connect(m_grid, &KVVideoScreen::ChangeScreenLayoutRequest, this,
            &Widget_MainView::ChangeScreenLayout);
    // Selection runs both ways: a click in the tree picks the cell, and syncGroupTreeRequest picks
    // the tree row. Listening to clicked rather than to a change of the current row keeps this
    // from looping, since setting the current index from code does not emit clicked.
    connect(m_tree, &MainViewTree::clicked, this, &Widget_MainView::syncCurrentVideo);
    connect(m_grid, &KVVideoScreen::syncGroupTreeRequest, this,
            &Widget_MainView::doSyncCurrentTreeIndex);
    connect(m_grid, &KVVideoScreen::curVideoStatusChanged, this,
            &Widget_MainView::doCurVideoStatusChanged);
    connect(m_btnFullScreen, &QToolButton::clicked, m_grid, &KVVideoScreen::dofullOrRestoreScreen);
    connect(m_btnStopAll, &QToolButton::clicked, this, &Widget_MainView::doStopAllClicked);
    connect(m_btnCapture, &QToolButton::clicked, this, &Widget_MainView::doCaptureButtonClicked);
    connect(m_btnRecording, &QToolButton::clicked, this, &Widget_MainView::doRecordButtonClicked);
    connect(m_btnNext, &QToolButton::clicked, m_grid, &KVVideoScreen::nextScreenPage);
    connect(m_btnPrev, &QToolButton::clicked, m_grid, &KVVideoScreen::lastScreenPage);
    connect(m_btnVolume, &QToolButton::clicked, this, &Widget_MainView::doSoundButtonClicked);
    connect(m_tree, &MainViewTree::doubleClicked, this, &Widget_MainView::doTreeItemDoubleClicked);
    connect(m_grid, &KVVideoScreen::updatePageInfoRequest, m_infoLabel, &QLabel::setText);
    connect(m_btnAutoSwitch, &QToolButton::clicked, this,
            &Widget_MainView::showScreenAutoSwitchMenu);
    // The sequence uses the same slot as the next button, so an automatic step and a manual one
    // behave alike.
    connect(m_sequenceMenu, &ScreenSwitchCtrlMenu::autoSwitchScreenRequest, m_grid,
            &KVVideoScreen::nextScreenPage);
    connect(m_sequenceMenu, &ScreenSwitchCtrlMenu::updateRemainTicksRequest, m_remainLabel,
            &QLabel::setText);
    connect(m_videoMode, &QToolButton::clicked, this, &Widget_MainView::doSwitchAllStreamMode);
    applyEdition();
}

Widget_MainView::~Widget_MainView()
{
    // The pop-ups have no parent; their timers go with them.
    delete m_layoutMenu;
    delete m_sequenceMenu;
}

// Buttons are appended, so the order of the calls in buildForm is their order on the bar. The tool
// tip number is only stored here; applyEdition turns it into text once the shortcuts are set.
QToolButton *Widget_MainView::addBarButton(const char *name, const char *icon, int toolTipId,
                                           QSize iconSize)
{
    auto *button = new QToolButton(m_bar);
    button->setProperty("toolTipId", toolTipId);
    button->setIconSize(iconSize);
    button->setIcon(iconNamed(QString::fromLatin1(icon)));
    // The style sheet styles bar buttons by this name; tests find them by their own one.
    button->setObjectName(QStringLiteral("controlbutton"));
    button->setProperty("formName", QString::fromLatin1(name));
    m_bar->layout()->addWidget(button);
    return button;
}

// Builds the panel on the first call and returns the same one afterwards. It joins the left column
// below the tree and starts hidden, so the caller decides when to show it. The grid must already
// exist, because its control bar manager is given the panel here.
Widget_MainView_PTZ *Widget_MainView::ptzPanel()
{
    if (m_ptz)
        return m_ptz;
    m_ptz = new Widget_MainView_PTZ(this);
    m_ptz->setObjectName(QStringLiteral("m_pPtz"));
    m_ptz->setFixedWidth(200);
    m_ptz->hide();
    m_leftColumn->addWidget(m_ptz);
    m_grid->controlBarManager()->servePtzPanel(m_ptz);
    return m_ptz;
}

// Looks the button up by its formName property, because all bar buttons share one object name for
// the style sheet. An unknown name gives null.
QToolButton *Widget_MainView::button(const char *objectName) const
{
    const QList<QToolButton *> all = m_bar->findChildren<QToolButton *>();
    for (QToolButton *b : all) {
        if (b->property("formName").toString() == QLatin1String(objectName))
            return b;
    }
    return nullptr;
}

// Keeps the icon's name as a property beside the icon, since a QIcon made from a picture does not
// tell which one it shows. A button from addBarButton has no iconName until its icon is first
// changed through here.
void Widget_MainView::setIcon(QToolButton *button, const char *icon)
{
    button->setIcon(iconNamed(QString::fromLatin1(icon)));
    button->setProperty("iconName", QString::fromLatin1(icon));
}

// Nests a row of left column, narrow toggle button and stack above the fixed-height bar. The left
// column is kept as a member because the PTZ panel may be added later, and the stack stays empty
// until the constructor puts the grid in.
void Widget_MainView::buildForm()
{
    setObjectName(QStringLiteral("Widget_MainView"));
    resize(712, 581);
    setStyleSheet(QString());
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Form"));

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *upper = new QHBoxLayout;
    upper->setObjectName(QStringLiteral("horizontalLayout"));
    upper->setSpacing(0);
    upper->setSizeConstraint(QLayout::SetMaximumSize);
    m_leftColumn = new QVBoxLayout;
    m_leftColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    m_leftColumn->setSpacing(0);

    m_tree = new MainViewTree(this);
    m_tree->setObjectName(QStringLiteral("m_pGroupTree"));
    m_tree->setFixedWidth(200);
    m_tree->header()->hide();
    m_tree->setIconSize(QSize(25, 25));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setTextElideMode(Qt::ElideNone);
    m_tree->setWordWrap(false);
    m_tree->setAnimated(true);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setItemDelegate(new KvItemDelegate(m_tree));
    m_leftColumn->addWidget(m_tree);
    upper->addLayout(m_leftColumn);

    m_btnShow = new QPushButton(this);
    m_btnShow->setObjectName(QStringLiteral("showorhide"));
    m_btnShow->setMaximumWidth(10);
    m_btnShow->setIconSize(QSize(8, 8));
    m_btnShow->setIcon(iconNamed(QStringLiteral("hide")));
    upper->addWidget(m_btnShow);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    upper->addWidget(m_stack);
    outer->addLayout(upper);

    m_bar = new QFrame(this);
    m_bar->setObjectName(QStringLiteral("m_pControlBar"));
    m_bar->setFixedHeight(60);
    m_bar->setFrameShape(QFrame::StyledPanel);
    m_bar->setFrameShadow(QFrame::Raised);
    m_bar->setAutoFillBackground(true);
    auto *barLayout = new QHBoxLayout(m_bar);
    barLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    barLayout->setSpacing(12);
    barLayout->setContentsMargins(0, 0, 0, 0);
    // This spacer and the one added at the end both expand, which holds the buttons towards the
    // middle of the bar whatever the window width.
    barLayout->addItem(new QSpacerItem(224, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const QSize big(32, 28);
    m_videoMode = addBarButton("m_pVideoModeSwitch", "mainview_SD", 1829, QSize(24, 24));
    m_videoMode->setMinimumSize(39, 34);
    // The buttons that depend on a selected video start disabled: this one, recording, capture and
    // volume. doCurVideoStatusChanged enables them when the grid reports a cell that has a
    // channel.
    m_videoMode->setEnabled(false);
    m_btnFullScreen = addBarButton("m_pBtnFullScreen", "mainview-fullscreen", 1030, big);
    m_btnLayout = addBarButton("m_pBtnLayout", "mainview-layout1", 1031, big);
    m_btnStopAll = addBarButton("m_pBtnStopAll", "mainview-stop", 1032, big);
    m_btnRecording = addBarButton("m_pBtnRecording", "playback-record", 1033, big);
    m_btnRecording->setEnabled(false);
    m_btnCapture = addBarButton("m_pBtnCapture", "playback-capture", 1034, big);
    m_btnCapture->setEnabled(false);
    m_btnPrev = addBarButton("m_pBtnPrve", "mainview-prev", 1035, big);
    m_btnNext = addBarButton("m_pBtnNext", "mainview-next", 1036, big);
    m_btnAutoSwitch =
        addBarButton("m_pBtnAutoSwitchScreen", "auto-switch-screen", 1037, QSize(24, 24));
    m_btnVolume = addBarButton("m_pBtnVolume", "playback-sound_off", 1038, big);
    m_btnVolume->setEnabled(false);
    // The common commands from the keyboard: they act on the page shown in the active window
    // only, as a bar button's shortcut needs the button visible.
    m_btnFullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    m_btnCapture->setShortcut(QKeySequence(Qt::Key_F12));
    m_btnPrev->setShortcut(QKeySequence(Qt::Key_PageUp));
    m_btnNext->setShortcut(QKeySequence(Qt::Key_PageDown));
    barLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    // The countdown over the page number, in a column of its own width: neither moves a button.
    m_ticksColumn = new QWidget(m_bar);
    m_ticksColumn->setObjectName(QStringLiteral("mTicksColumn"));
    auto *ticks = new QVBoxLayout(m_ticksColumn);
    ticks->setContentsMargins(0, 0, 0, 0);
    ticks->setSpacing(0);
    m_remainLabel = new QLabel(m_ticksColumn);
    m_remainLabel->setObjectName(QStringLiteral("mRemainTicksLabel"));
    m_remainLabel->setStyleSheet(QString::fromLatin1(kLabelStyle));
    ticks->addWidget(m_remainLabel);
    m_infoLabel = new QLabel(QStringLiteral("Page 1 of 1"), m_ticksColumn);
    m_infoLabel->setObjectName(QStringLiteral("mInfoLabel"));
    m_infoLabel->setStyleSheet(QString::fromLatin1(kInfoStyle));
    ticks->addWidget(m_infoLabel);
    barLayout->addWidget(m_ticksColumn);
    barLayout->addItem(new QSpacerItem(100, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addWidget(m_bar);
}

// The triggered signal carries the action's checked state. Only the alarm and talk handlers are
// given it, to switch something on or off; the other lambdas drop it.
void Widget_MainView::connectTreeMenus()
{
    MainViewTree *t = m_tree;
    connect(t->mainStreamAllAction(), &QAction::triggered, this, [this]() { mainStreamAll(); });
    connect(t->subStreamAllAction(), &QAction::triggered, this, [this]() { subStreamAll(); });
    connect(t->devTimeAllAction(), &QAction::triggered, this, [this]() { setDevTimeAll(); });
    connect(t->openAllAction(), &QAction::triggered, this, [this]() { openAllChannel(); });
    connect(t->closeAllAction(), &QAction::triggered, this, [this]() { closeAllChannel(); });
    connect(t->deviceMainAction(), &QAction::triggered, this, [this]() { mainStreamAll1(); });
    connect(t->deviceSubAction(), &QAction::triggered, this, [this]() { subStreamAll1(); });
    connect(t->deviceMobileAction(), &QAction::triggered, this, [this]() { mobileStreamAll1(); });
    connect(t->alarmAction(), &QAction::triggered, this, [this](bool on) { subscribeAlarm(on); });
    connect(t->remoteConfigAction(), &QAction::triggered, this, [this]() { remoteConfig(); });
    connect(t->talkAction(), &QAction::triggered, this, [this](bool on) { devDualTalk(on); });
    connect(t->channelMainAction(), &QAction::triggered, this, [this]() { mainStream(); });
    connect(t->channelSubAction(), &QAction::triggered, this, [this]() { subStream(); });
    connect(t->channelMobileAction(), &QAction::triggered, this, [this]() { mobileStream(); });
}

// Without Stellwick, a tool tip gets its shortcut appended when there is one, so the full-screen
// button reads as its text followed by (F11), and the stream mode button is hidden. With
// Stellwick, the PTZ panel is built and shown, and the stop button starts with the play icon
// because its click can also open everything.
void Widget_MainView::applyEdition()
{
    const bool stellwick = KVConfig::instance()->isStellwick();
    const QList<QToolButton *> buttons = m_bar->findChildren<QToolButton *>();
    if (!stellwick) {
        for (QToolButton *b : buttons) {
            const QString keys = b->shortcut().toString(QKeySequence::NativeText);
            const QString tip = getText(b->property("toolTipId").toInt());
            b->setToolTip(keys.isEmpty() ? tip : tip + QStringLiteral(" (") + keys + u')');
        }
        m_infoLabel->setText(getText(1039));
        m_videoMode->hide();
    } else {
        setIcon(m_btnStopAll, "mainview-play");
        ptzPanel()->show();
        m_videoMode->show();
    }
    // This has to follow the branches above, because the first page text is part of what is
    // measured and should already be in place to be put back.
    reserveBarTextRoom();
}

void Widget_MainView::reserveBarTextRoom()
{
    // The countdown and the page number keep the room of their longest texts, shown or not:
    // a text that grows or comes and goes would move every button of the bar under the mouse.
    const auto widthOf = [](QLabel *label, const QStringList &widest) {
        // A label that was never shown may not have its style sheet font yet. Polishing it first
        // makes the size hints match the text as it will be drawn.
        label->ensurePolished();
        const QString shown = label->text();
        int room = 0;
        for (const QString &text : widest) {
            label->setText(text);
            room = qMax(room, label->sizeHint().width());
        }
        label->setText(shown);
        return room;
    };
    // Both labels share the column, so the wider of the two sets its width. The number 888 stands
    // for any three-digit value: the countdown is measured with 888 seconds and the page text with
    // 888 for both of its numbers, next to the initial page text.
    m_ticksColumn->setFixedWidth(
        qMax(widthOf(m_remainLabel, {ScreenSwitchCtrlMenu::remainText(kWidestNumber)}),
             widthOf(m_infoLabel,
                     {KVVideoScreen::pageText(kWidestNumber, kWidestNumber), getText(1039)})));
}

// ---------------------------------------------------------------------------------------------
// KVLivePage and the shell

QList<KVLiveCell *> Widget_MainView::liveCells() const
{
    // Copied one by one because a list of PreviewVideoFrame pointers does not convert to a list of
    // KVLiveCell pointers, even though each pointer does. The caller gets its own list but not the
    // cells, which stay with the grid.
    QList<KVLiveCell *> cells;
    for (PreviewVideoFrame *cell : m_grid->cells())
        cells.append(cell);
    return cells;
}

void Widget_MainView::hideControlBar()
{
    m_grid->controlBarManager()->hideControlBar();
}

void Widget_MainView::updatePageInfo()
{
    m_grid->updatePageInfo();
}

void Widget_MainView::syncGroupTree()
{
    m_grid->syncGroupTree();
}

// Takes the icon from the selected cell's pane. With nothing selected, or a cell without a
// channel, the icon stays as it was; resetting it is left to doCurVideoStatusChanged and
// doStopAllClicked.
void Widget_MainView::updateSoundButton()
{
    PreviewVideoFrame *cell = m_grid->selectedVideo();
    if (!cell || !cell->channel())
        return;
    setIcon(m_btnVolume, PreviewVideo::soundIconName(cell->pane()));
}

bool Widget_MainView::hasOpenedVideo() const
{
    return m_grid->getOpenedVideoCount() != 0;
}

// Cells without a channel are skipped; streamsLater chooses stopInBackground over stop for the
// rest. The page number and tree are refreshed only after the loop, so they are worked out once,
// from the final state of the cells.
void Widget_MainView::stopAllVideos(bool streamsLater)
{
    for (PreviewVideoFrame *cell : m_grid->cells()) {
        if (cell->channel() && streamsLater)
            cell->stopInBackground();
        else if (cell->channel())
            cell->stop();
    }
    hideControlBar();
    m_grid->updatePageInfo();
    m_grid->syncGroupTree();
}

void Widget_MainView::getMainViewStatus(MainViewStatus &record) const
{
    record.screenIndex = m_layoutIndex;
    m_grid->fillStatus(record);
    m_sequenceMenu->getAutoSwitchStatus(record);
}

// The order matters: the layout is set before the grid takes its saved status, so the status is
// applied to the layout it belongs to. The sequence comes last, when the page it steps through is
// in place.
void Widget_MainView::setMainViewStatus(const MainViewStatus &record)
{
    hideControlBar();
    // A saved layout index is outside data: one the layouts do not have becomes the default.
    const int index = record.screenIndex >= 0 && record.screenIndex < LayoutCount
                          ? record.screenIndex
                          : 1;
    setLayoutIndex(index);
    m_grid->setStatus(record);
    // The saved value is a slider position, not seconds. A position such as 9 has no interval, so
    // intervalSeconds returns 0 and position 1 is used instead.
    const int interval = ScreenSwitchCtrlMenu::intervalSeconds(record.autoSwitchInterval)
                             ? record.autoSwitchInterval
                             : 1;
    m_sequenceMenu->setAutoSwitchStatus(interval, record.autoSwitchIndependent != 0,
                                        record.autoSwitchIsOn != 0);
}

// ---------------------------------------------------------------------------------------------
// Layouts

int Widget_MainView::layoutForChannels(int n, int cellLimit)
{
    // Takes the first layout with at least n cells, which is the smallest because the table is in
    // ascending order. For n = 7 that is index 3 with 8 cells; for n = 10 it is index 5, the first
    // of the two layouts with 10. From 65 upwards nothing in the table fits and index 17 with 128
    // cells remains, also for an n above 128.
    int index = kLargestLayout;
    int cells = kLargestCells;
    for (int i = 0; i < int(std::size(kCellCounts)); ++i) {
        if (kCellCounts[i] >= n) {
            index = i;
            cells = kCellCounts[i];
            break;
        }
    }
    // The limit is compared with the cells of the chosen layout, not with n. For n = 20 the choice
    // is 22 cells, so a limit of 20 gives -1 although the channels alone would fit.
    return cells > cellLimit ? -1 : index;
}

// The index is stored even if the manager has no layout for it; the grid then keeps its present
// one. Callers therefore check the range first.
void Widget_MainView::setLayoutIndex(int index)
{
    m_layoutIndex = index;
    if (KVVideoScreenLayout *layout = KVVideoScreenLayoutManager::instance()->layoutAt(index))
        m_grid->setLayout(*layout);
}

// Takes a number of channels, unlike switchScreenLayout, which takes a layout index. When no
// layout fits within the cell limit the page stays as it is, and its control bar is not hidden
// either.
void Widget_MainView::ChangeScreenLayout(int chCount)
{
    const int index = layoutForChannels(chCount, KVVideoScreen::cellLimit());
    if (index < 0)
        return;
    hideControlBar();
    setLayoutIndex(index);
}

void Widget_MainView::switchScreenLayout(int index)
{
    if (index < 0 || index >= LayoutCount)
        return;
    hideControlBar();
    setLayoutIndex(index);
}

void Widget_MainView::placeAboveBar(QWidget *popup, const QWidget *button, QSize size) const
{
    // As large as its contents need (a menu kept to a fixed height grew down over the bar's
    // countdown), its bottom on the bar's top, and inside the screen sideways.
    size = size.expandedTo(popup->minimumSizeHint()).expandedTo(popup->sizeHint());
    // The button is a child of the bar, so its x is already in the bar's coordinates. Only x comes
    // from the button; y is the bar's top edge. With that edge at 900 and a height of 140, the
    // pop-up covers 760 to 899 and just touches the bar.
    const QPoint at = m_bar->mapToGlobal(QPoint(button->x(), 0));
    QRect r(QPoint(at.x(), at.y() - size.height()), size);
    if (const QScreen *screen = m_bar->screen()) {
        const QRect room = screen->availableGeometry();
        // The left edge is corrected last, so it wins when the pop-up is wider than the screen:
        // its start stays visible and the overflow is on the right.
        if (r.right() > room.right())
            r.moveRight(room.right());
        if (r.left() < room.left())
            r.moveLeft(room.left());
    }
    popup->setGeometry(r);
}

void Widget_MainView::showLayoutMenu()
{
    placeAboveBar(m_layoutMenu, m_btnLayout, QSize(255, 140));
    m_layoutMenu->show();
}

void Widget_MainView::showScreenAutoSwitchMenu()
{
    placeAboveBar(m_sequenceMenu, m_btnAutoSwitch, QSize(325, 250));
    m_sequenceMenu->show();
}

void Widget_MainView::showGroupList()
{
    const bool stellwick = KVConfig::instance()->isStellwick();
    // isHidden tells whether the tree itself was hidden, not whether it can be seen now, so the
    // toggle stays right while the whole page is not on screen. The icon names the next action:
    // hide while the tree is open, show while it is closed.
    if (m_tree->isHidden()) {
        m_btnShow->setIcon(iconNamed(QStringLiteral("hide")));
        m_tree->show();
        if (stellwick)
            ptzPanel()->show();
    } else {
        m_btnShow->setIcon(iconNamed(QStringLiteral("show")));
        m_tree->hide();
        if (stellwick)
            ptzPanel()->hide();
    }
}

// ---------------------------------------------------------------------------------------------
// Tree and grid in step

void Widget_MainView::syncCurrentVideo(const QModelIndex &index)
{
    // Only nodes of kind 3 are channels, and the static_cast below depends on that check. Any
    // other node, or a tree without a KVGroupsModel, clears the selection in the grid.
    auto *model = qobject_cast<KVGroupsModel *>(m_tree->model());
    if (!model || model->nodeKind(index) != 3) {
        m_grid->setSelectedVideo(nullptr);
        return;
    }
    auto *channel = static_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(index));
    // The pane is looked up by channel and may belong to another page. A channel with no pane, a
    // pane outside a PreviewVideoFrame and a cell outside a grid all end the same way: nothing
    // stays selected here.
    PreviewVideo *pane = findPreviewVideo(channel);
    auto *cell = pane ? dynamic_cast<PreviewVideoFrame *>(pane->ownerFrame()) : nullptr;
    KVVideoScreen *other = gridOf(cell);
    if (!cell || !other) {
        m_grid->setSelectedVideo(nullptr);
        hideControlBar();
        return;
    }
    if (other == m_grid) {
        m_grid->setSelectedVideo(cell);
        hideControlBar();
        return;
    }
    // The cell is in another page's grid. This page drops its own selection so that the clicked
    // channel is marked only where it plays, and both control bars are hidden because either could
    // belong to the earlier selection.
    m_grid->setSelectedVideo(nullptr);
    other->setSelectedVideo(cell);
    hideControlBar();
    other->controlBarManager()->hideControlBar();
}

void Widget_MainView::doSyncCurrentTreeIndex(const QModelIndex &index)
{
    if (index.row() >= 0 && index.column() >= 0 && index.model()) {
        // The grid's restore selects cells before anyone looks at the tree: the device opens
        // without the expand animation, which would draw the whole tree into a picture first.
        const bool animated = m_tree->isAnimated();
        // The animation setting is read before it is switched off and put back after scrollTo,
        // which is what expands the parents. Outside a restore the tree keeps animating as before.
        if (m_grid->isRestoring())
            m_tree->setAnimated(false);
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index, QAbstractItemView::EnsureVisible);
        m_tree->setAnimated(animated);
    } else {
        m_tree->clearSelection();
    }
}

void Widget_MainView::openChannel(KVGroupChannel *channel, const QModelIndex &)
{
    // The request is dropped without a message when the channel is null, has no device, or its
    // device status is anything but 0.
    KVGroupDevice *node = channel ? channel->groupDevice() : nullptr;
    if (node && node->deviceStatus() == 0)
        m_grid->openChannel(channel);
}

// ---------------------------------------------------------------------------------------------
// Bottom bar

void Widget_MainView::doCurVideoStatusChanged(PreviewVideoFrame *cell)
{
    // Runs whenever the grid reports a change of the current cell and brings the bar in line with
    // it. A missing rights object counts as no right at all: capture, recording and PTZ are then
    // refused.
    KVGroupChannel *channel = cell ? cell->channel() : nullptr;
    VideoControlBarManager *bar = m_grid->controlBarManager();
    const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
    if (!KVConfig::instance()->isStellwick()) {
        // No cell and an empty cell are handled alike here: the buttons are disabled and both
        // icons go back to their off state, so nothing from the previous cell remains.
        if (!channel) {
            bar->hidePtzDialog();
            m_btnCapture->setEnabled(false);
            m_btnRecording->setEnabled(false);
            setIcon(m_btnRecording, "playback-record");
            setIcon(m_btnVolume, "playback-sound_off");
            m_btnVolume->setEnabled(false);
            return;
        }
        m_btnCapture->setEnabled(r && r->canCapture(channel));
        m_btnRecording->setEnabled(r && r->canRecord(channel));
        m_btnVolume->setEnabled(true);
        PreviewVideo *pane = cell->pane();
        setIcon(m_btnVolume, PreviewVideo::soundIconName(pane));
        setIcon(m_btnRecording,
                pane && pane->isRecording() ? "playback-record_r" : "playback-record");
        if (!r || !r->canControlPtz(channel))
            bar->hidePtzDialog();
        return;
    }
    // Here the two cases differ: no cell disables the buttons, while a cell without a channel
    // leaves them untouched, because the commands address the whole grid and other cells may still
    // be playing.
    if (!cell) {
        for (QToolButton *b : {m_btnRecording, m_btnCapture, m_videoMode, m_btnVolume})
            b->setEnabled(false);
        return;
    }
    if (!channel)
        return;
    for (QToolButton *b : {m_btnRecording, m_btnCapture, m_videoMode, m_btnVolume})
        b->setEnabled(true);
    // A reported channel means something is open, so the button is switched to its stop role. Icon
    // and flag have to change together, because doStopAllClicked decides by the flag alone.
    setIcon(m_btnStopAll, "mainview-stop");
    m_allPlaying = true;
    // PTZ needs the user's right and also the device's permission for this channel. If the channel
    // has no device, the user's right decides alone.
    bool ptz = r && r->canControlPtz(channel);
    if (ptz) {
        if (KVGroupDevice *node = channel->groupDevice())
            ptz = node->channelPermitted(KVGroupDevice::PtzControl, channel);
    }
    ptzPanel()->setPtzControlEnabled(ptz);
    m_ptz->setEnabled(ptz);
}

void Widget_MainView::doCaptureButtonClicked()
{
    if (KVConfig::instance()->isStellwick())
        m_grid->StartAllVideoCapture();
    else
        m_grid->startCapture();
}

void Widget_MainView::doRecordButtonClicked()
{
    if (!KVConfig::instance()->isStellwick()) {
        m_grid->startOrStopRecord();
        return;
    }
    // The grid is given the state before the click, and the flag is flipped afterwards. With
    // m_allRecord false the call gets false, then the flag becomes true and the icon shows
    // recording. Flipping first would reverse the meaning of the argument.
    m_grid->toggleAllRecord(m_allRecord);
    m_allRecord = !m_allRecord;
    setIcon(m_btnRecording, m_allRecord ? "playback-record_r" : "playback-record");
}

void Widget_MainView::doSoundButtonClicked()
{
    // With multiple sound off, the click acts on the selected cell only and the icon is read back
    // from its pane. With it on, the click acts on the whole grid and the icon follows m_allSound,
    // whose old value is passed on before it changes.
    if (!KVConfig::instance()->m_enableMultiSound.boolValue()) {
        hideControlBar();
        PreviewVideoFrame *cell = m_grid->selectedVideo();
        if (cell && cell->channel()) {
            cell->openOrCloseSound();
            updateSoundButton();
        }
        return;
    }
    m_grid->toggleAllSound(m_allSound);
    if (m_allSound) {
        m_allSound = false;
        setIcon(m_btnVolume, "playback-sound_off");
    } else {
        m_allSound = true;
        setIcon(m_btnVolume, "playback-sound_on");
        // Only the selected cell is heard; the others keep their sound switched on.
        m_grid->closeUnselectedSound();
    }
}

void Widget_MainView::doSwitchAllStreamMode()
{
    // Any value other than 1 becomes 1, so the mode is 0 or 1 after the first click. The icon is
    // chosen from the new mode, the same value the grid receives.
    m_streamMode = m_streamMode == 1 ? 0 : 1;
    setIcon(m_videoMode, m_streamMode == 0 ? "mainview_HD" : "mainview_SD");
    m_grid->setAllStreamType(m_streamMode);
}

void Widget_MainView::doStopAllClicked()
{
    // Without Stellwick the button only stops. With it the button alternates by m_allPlaying,
    // which doCurVideoStatusChanged also sets when a channel is reported, so videos opened from
    // the tree make the next click a stop.
    if (!KVConfig::instance()->isStellwick()) {
        m_grid->stopAllPreview();
        m_sequenceMenu->stopAllAutoSwitch();
    } else if (m_allPlaying) {
        m_grid->stopAllPreview();
        setIcon(m_btnStopAll, "mainview-play");
        m_allPlaying = false;
    } else {
        m_grid->openAllGroups();
        setIcon(m_btnStopAll, "mainview-stop");
        m_allPlaying = true;
        m_sequenceMenu->stopAllAutoSwitch();
    }
    // Every branch ends by resetting the bar. The flags are cleared together with their icons, so
    // the next record or sound click starts from off. The buttons stay disabled until the grid
    // next reports a cell with a channel.
    setIcon(m_btnRecording, "playback-record");
    m_allRecord = false;
    m_btnRecording->setEnabled(false);
    m_btnCapture->setEnabled(false);
    m_videoMode->setEnabled(false);
    setIcon(m_btnVolume, "playback-sound_off");
    m_btnVolume->setEnabled(false);
    m_allSound = false;
}
