/*
 * Shows live cells in pages of a chosen pattern, keeps one cell selected, and passes commands to
 * that cell or to all cells with a channel. The cells stand in m_cells in display order; a page is
 * the slice that begins at m_pageStart, and restoreLayout() turns it into a grid layout, creating
 * cells when the list is too short. m_chosen is the pattern the user works in and m_applied the
 * one on screen; they differ while a cell is maximised. Page turns, maximising and swaps change
 * this state first and then call restoreLayout(), which also refreshes the page text and reports
 * the visible channels to devices that want them. Cells answer through signals, so a stop can
 * itself turn the page.
 */
#include "KVVideoScreen.h"

#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDeviceFacts.h"
#include "KVGroupChannel.h"
#include "KVGroupsModel.h"
#include "KVUsersModel.h"
#include "KVVideoScreenLayout.h"
#include "KVVideoScreenLayoutManager.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "PreviewVideoRegistry.h"
#include "QKVAdapter.h"
#include "VideoControlBarManager.h"

#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPageTextId = 580;
// Byte of the device information that says the device wants to know the channels on screen.
constexpr int kPageReportByte = 220;
constexpr quint16 kPageReportTest = 402;

// The cells' edges: yellow (orange under one edition) for the selected cell, black for the
// others, and a grey fill for the cell whose selection was cleared.
const QColor kSelectedEdge(255, 255, 0);
const QColor kSelectedSendraEdge(255, 153, 0);
const QColor kPlainEdge(0, 0, 0);
const QColor kClearedFill(78, 76, 87);

// Addresses of the grids between construction and destruction. isLiveGrid() looks an address up
// without following it, so the question can be put for any QObject, and null gives false.
QSet<const QObject *> &liveGrids()
{
    static QSet<const QObject *> grids;
    return grids;
}

} // namespace

KVVideoScreen::KVVideoScreen(QWidget *parent)
    : QWidget(parent)
{
    liveGrids().insert(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, QColor(0, 0, 0, 255));
    setPalette(pal);
    setAcceptDrops(true);
    // Compared by address in isMaximised(), restoreLayout() and maxmizeOrRestoreVideo(), so this
    // has to be the manager's own object, not a copy.
    m_single = KVVideoScreenLayoutManager::instance()->layoutAt(0);
    m_barManager = new VideoControlBarManager(this);
    connect(m_barManager, &VideoControlBarManager::setVideoSelRequest, this,
            &KVVideoScreen::setSelectedVideo);
    buildMenu();
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel()) {
        connect(users, &KVUsersModel::curUserAboutToChange, this,
                &KVVideoScreen::keepCellsForNextUser);
        connect(users, &KVUsersModel::curUserChangeSingal, this,
                &KVVideoScreen::reopenCellsForNewUser);
    }
}

// Every cell is disconnected before the first one is stopped. Otherwise a previewStoped signal
// would run updatePageInfo(), which can rebuild the layout of a grid that is being destroyed.
KVVideoScreen::~KVVideoScreen()
{
    liveGrids().remove(this);
    // Stop the cells while the grid is still whole: a stop reports back to the grid.
    for (PreviewVideoFrame *cell : std::as_const(m_cells))
        cell->disconnect(this);
    // The streams themselves stop from the event loop: the window goes at once.
    for (PreviewVideoFrame *cell : std::as_const(m_cells))
        cell->stopInBackground();
}

bool KVVideoScreen::isLiveGrid(const QObject *grid)
{
    return grid && liveGrids().contains(grid);
}

// A grid whose chosen pattern is the single one does not count as maximised, since there is no
// other pattern to go back to.
bool KVVideoScreen::isMaximised() const
{
    return m_applied && m_applied == m_single && m_chosen != m_single;
}

// At least 1, because the page arithmetic divides by it.
int KVVideoScreen::cellsPerPage() const
{
    return m_applied ? qMax(1, m_applied->screenCount()) : 1;
}

// Pages count from 0: with 4 cells per page, cell 6 is on page 1, which starts at cell 4.
int KVVideoScreen::pageOf(int cellNo) const
{
    return cellNo / cellsPerPage();
}

PreviewVideoFrame *KVVideoScreen::createCell()
{
    // The parent has to be the grid itself: doSwitchVideoFrame() finds a cell's grid through
    // parent().
    auto *cell = new PreviewVideoFrame(this);
    cell->hide();
    // Passes true to skip the zero-channel question in maxmizeOrRestoreVideo(); with false, a zero
    // channel's pane would be asked again instead of the cell growing.
    connect(cell->pane(), &PreviewVideo::maximiseOrRestoreRequest, this,
            [this]() { maxmizeOrRestoreVideo(true); });
    connect(cell, &PreviewVideoFrame::videoStatusChanged, this,
            &KVVideoScreen::doVideoStatusChanged);
    connect(cell, &PreviewVideoFrame::previewStoped, this, &KVVideoScreen::doPreviewStoped);
    connect(cell, &PreviewVideoFrame::switchVideoFrame, this,
            &KVVideoScreen::doSwitchVideoFrame);
    // The filter installed last runs first: the grid selects the cell before the bar reacts.
    cell->installEventFilter(m_barManager);
    cell->installEventFilter(this);
    // Added at the end, so the indices of the earlier cells, on which pages and saved cells
    // depend, stay valid.
    m_cells.append(cell);
    return cell;
}

int KVVideoScreen::lastOpenedIndex() const
{
    for (int i = m_cells.size() - 1; i >= 0; --i) {
        if (m_cells.at(i)->channel())
            return i;
    }
    // Also the answer when nothing is open, so an empty grid counts as having one page.
    return 0;
}

int KVVideoScreen::getOpenedVideoCount() const
{
    int n = 0;
    for (PreviewVideoFrame *cell : m_cells)
        n += cell->channel() ? 1 : 0;
    return n;
}

bool KVVideoScreen::noChannelOpen() const
{
    return getOpenedVideoCount() == 0;
}

// ---------------------------------------------------------------------------------------------
// Pattern and pages

int KVVideoScreen::restoreLayout()
{
    return restoreLayout(m_pageStart);
}

// Returns the index just after the page, or start itself when no pattern is applied. With start 4
// and a pattern of 4 places the end is 8: cells are created until index 7 exists, and cells 4 to 7
// form the page.
int KVVideoScreen::restoreLayout(int start)
{
    if (!m_applied)
        return start;
    const QVector<KVVideoScreenLayout::Place> places = m_applied->cellPlaces();
    const int end = start + int(places.size());
    while (end > m_cells.size())
        createCell();
    const QList<PreviewVideoFrame *> page = m_cells.mid(start, places.size());
    // The column count is part of the key, so that equal rasters of different width do not pass
    // for the same pattern.
    const QByteArray pattern = m_applied->raster() + char(m_applied->cols());
    // The grid lays these cells out in this pattern already (the reopening of a restored grid
    // asks again): rebuilding it would hide and show every cell for nothing.
    const bool same = m_grid && pattern == m_gridPattern && page == m_gridCells
                      && m_grid->count() == page.size()
                      && std::none_of(page.cbegin(), page.cend(),
                                      [](const PreviewVideoFrame *c) { return c->isHidden(); });
    if (same) {
        // The channels may have changed although the layout has not, so the text and the report
        // are renewed here too.
        updatePageInfo();
        reportPageChannels(start, end);
        return end;
    }
    for (PreviewVideoFrame *cell : std::as_const(m_cells))
        cell->hide();
    // Deleting the layout leaves the cells alive, as they belong to the grid. It has to go first:
    // a widget that still has a layout refuses a new one.
    delete m_grid;
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(0);
    // The k-th cell of the page takes the k-th place of the pattern; a place spans as many rows as
    // columns.
    for (int k = 0; k < places.size(); ++k) {
        const KVVideoScreenLayout::Place &p = places.at(k);
        m_grid->addWidget(page.at(k), p.row, p.col, p.span, p.span);
    }
    m_gridPattern = pattern;
    m_gridCells = page;
    const bool normal = m_applied == m_chosen && m_applied != m_single;
    auto showPage = [&]() {
        for (PreviewVideoFrame *cell : page)
            cell->show();
    };
    if (normal)
        showPage();
    // Qualified because this class has its own setLayout(), which takes a pattern and hides the
    // one of QWidget.
    QWidget::setLayout(m_grid);
    updatePageInfo();
    if (!normal)
        showPage();
    reportPageChannels(start, end);
    return end;
}

void KVVideoScreen::updatePageInfo()
{
    if (!m_applied || m_cells.isEmpty())
        return;
    const int n = cellsPerPage();
    const int last = lastOpenedIndex();
    if (last < m_pageStart) {
        // The page lies past the last cell that shows a channel: turn back to that cell's page.
        m_pageStart = pageOf(last) * n;
        // restoreLayout() comes back to updatePageInfo(), so m_pageStart must be corrected before
        // the call. With 4 cells per page, start 8 and last open cell 2, the start becomes 0; the
        // second pass finds 2 not below 0 and emits the text.
        restoreLayout(m_pageStart);
        setSelectedVideo(m_cells.value(last));
        return;
    }
    const int current = pageOf(m_pageStart) + 1;
    // Pages past the last open cell are not counted: with 4 cells per page and cell 5 the last
    // open one, 5 / 4 + 1 gives 2.
    const int count = last / n + 1;
    emit updatePageInfoRequest(pageText(current, count));
}

QString KVVideoScreen::pageText(int current, int count)
{
    return getText(kPageTextId)
        .replace(QLatin1String("%1"), QString::number(current))
        .replace(QLatin1String("%2"), QString::number(count));
}

void KVVideoScreen::selectVisibleOrFirst(int start)
{
    // Cells of other pages are hidden, so this asks whether the selection is on the page. It is
    // also false for every cell while the grid itself is hidden.
    if (m_selected && m_selected->isVisible())
        return;
    if (start < m_cells.size())
        setSelectedVideo(m_cells.at(start));
}

void KVVideoScreen::nextScreenPage()
{
    if (!m_applied)
        return;
    m_pageStart += cellsPerPage();
    // Past the last open cell it wraps to the first page. With 4 cells per page and cell 5 the
    // last open one, the start goes 0, 4, and then 8 turns into 0.
    if (lastOpenedIndex() < m_pageStart)
        m_pageStart = 0;
    restoreLayout(m_pageStart);
    selectVisibleOrFirst(m_pageStart);
}

void KVVideoScreen::lastScreenPage()
{
    if (!m_applied)
        return;
    const int n = cellsPerPage();
    m_pageStart -= n;
    // Steps back one page, and from the first page wraps to the one with the last open cell: for
    // cell 5 and 4 per page, (5 / 4) * 4 gives 4.
    if (m_pageStart < 0)
        m_pageStart = (lastOpenedIndex() / n) * n;
    restoreLayout(m_pageStart);
    selectVisibleOrFirst(m_pageStart);
}

// Only the address of the pattern is kept, so the object must outlive its use here. Setting both
// pointers also ends a maximised state, and the grid starts again at the first page.
void KVVideoScreen::setLayout(KVVideoScreenLayout &layout)
{
    m_chosen = &layout;
    m_applied = &layout;
    m_pageStart = 0;
    restoreLayout(0);
    if (!m_cells.isEmpty() && m_selected && !m_selected->isVisible())
        setSelectedVideo(m_cells.first());
}

// ---------------------------------------------------------------------------------------------
// Selection

void KVVideoScreen::setSelectedVideo(PreviewVideoFrame *cell)
{
    // A cell of another grid is refused, while null goes on and clears the selection.
    if (cell && !m_cells.contains(cell))
        return;
    if (!cell) {
        if (PreviewVideoFrame *previous = m_selected) {
            previous->setEdge(kPlainEdge, kClearedFill);
            previous->setSoundSwitchVideo(false);
        }
        m_selected = nullptr;
        m_barManager->hidePtzDialog();
        m_barManager->setSelectedVideo(nullptr);
        syncGroupTree();
        emit curVideoStatusChanged(nullptr);
        updatePageInfo();
        return;
    }
    // The cell may have got or lost its channel since it was selected, so listeners are told
    // again; edge, sound and control bar need no change.
    if (cell == m_selected) {
        syncGroupTree();
        emit curVideoStatusChanged(cell);
        return;
    }
    PreviewVideoFrame *previous = m_selected;
    if (previous)
        previous->setEdge(kPlainEdge);
    m_barManager->setSelectedVideo(cell);
    if (previous)
        previous->setSoundSwitchVideo(false);
    cell->setSoundSwitchVideo(true);
    // Has to be set before syncGroupTree(), which takes the channel from it.
    m_selected = cell;
    syncGroupTree();
    emit curVideoStatusChanged(cell);
    updatePageInfo();
    cell->setEdge(KVConfig::instance()->isSendra() ? kSelectedSendraEdge : kSelectedEdge);
    // A cell chosen on another page brings that page up: for cell 6 with 4 per page the start
    // becomes 4.
    if (!cell->isVisible() && m_applied) {
        m_pageStart = pageOf(int(m_cells.indexOf(cell))) * cellsPerPage();
        restoreLayout(m_pageStart);
    }
}

void KVVideoScreen::syncGroupTree()
{
    if (!m_selected)
        return;
    // Stays invalid for an empty cell and is sent all the same, so the receiver learns that no
    // tree node belongs to the selection.
    QModelIndex index;
    KVGroupsModel *model = Model_ServiceLocator::getGroupsModel();
    if (model && m_selected->channel())
        index = model->indexForNode(m_selected->channel());
    emit syncGroupTreeRequest(index);
}

// The event is not consumed: the base class returns false, so the bar manager's filter and the
// cell's own mouse handling, such as the start of a drag, still get it. A double click follows a
// press on the same cell, which is therefore already selected when it is maximised.
bool KVVideoScreen::eventFilter(QObject *watched, QEvent *event)
{
    auto *cell = qobject_cast<PreviewVideoFrame *>(watched);
    if (cell && m_cells.contains(cell)) {
        if (event->type() == QEvent::MouseButtonPress)
            setSelectedVideo(cell);
        else if (event->type() == QEvent::MouseButtonDblClick)
            maxmizeOrRestoreVideo(false);
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Maximise and full screen

void KVVideoScreen::maxmizeOrRestoreVideo()
{
    maxmizeOrRestoreVideo(false);
}

void KVVideoScreen::maxmizeOrRestoreVideo(bool bIgnoreZeroChn)
{
    PreviewVideoFrame *cell = m_selected;
    if (!cell || !m_chosen)
        return;
    KVGroupChannel *channel = cell->channel();
    if (!bIgnoreZeroChn && channel && channel->NO == KVGroupChannel::ZeroChannelNo
        && channel->m_device && KVDeviceFacts::hasZeroChannel(channel->m_device)) {
        // The device decides from its window layout whether the cell grows or a window does.
        cell->pane()->queryZeroChannelMode(m_applied == m_single);
        return;
    }
    if (m_chosen == m_single)
        return;
    // An empty cell is not enlarged. The way back has no such condition, so a cell whose channel
    // was closed while maximised can still be restored.
    if (!isMaximised()) {
        if (!channel)
            return;
        m_applied = m_single;
        m_pageStart = int(m_cells.indexOf(cell));
        restoreLayout(m_pageStart);
        if (KVConfig::instance()->isMarquell())
            cell->pane()->setMainStream(0);
    } else {
        m_applied = m_chosen;
        // cellsPerPage() reads m_applied, so the pattern must be switched back first. Cell 6,
        // maximised with start 6, returns to start 4 in a pattern of 4.
        m_pageStart = pageOf(int(m_cells.indexOf(cell))) * cellsPerPage();
        restoreLayout(m_pageStart);
        if (KVConfig::instance()->isMarquell())
            cell->pane()->setMainStream(1);
    }
}

void KVVideoScreen::dofullOrRestoreScreen()
{
    // Looked up while the grid is still a page of the stack and then remembered, because in full
    // screen the grid has no parent to find it by. Outside a stack the call does nothing.
    if (!m_stack) {
        m_stack = qobject_cast<QStackedWidget *>(parentWidget());
        if (!m_stack)
            return;
    }
    if (!m_fullScreen) {
        QWidget *window = m_stack->window();
        // Gives null when the pointer lies on no screen; the primary one is used then.
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // removeWidget() takes the grid out of the stack's pages but leaves the stack as its
        // parent; only setParent(nullptr) makes it a window that can fill the screen.
        m_stack->removeWidget(this);
        setParent(nullptr);
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        if (window)
            window->hide();
        if (screen)
            setGeometry(screen->geometry());
        m_fullScreen = true;
        showFullScreen();
        // Without the focus, keyPressEvent() would not get the keys that lead back.
        setFocus();
    } else {
        showNormal();
        setWindowFlags(Qt::Widget);
        setParent(m_stack);
        // The grid returns as the last page, whatever its place was before, so it is made current
        // by pointer and not by index.
        m_stack->addWidget(this);
        m_stack->setCurrentWidget(this);
        m_fullScreen = false;
        // Changing the parent or the window flags hides a widget, so it has to be shown again.
        show();
        if (QWidget *window = m_stack->window())
            window->show();
    }
}

void KVVideoScreen::keyPressEvent(QKeyEvent *event)
{
    // F11 brought the grid up full screen from the page's bar; it takes it back as Escape does.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11) && m_fullScreen)
        dofullOrRestoreScreen();
    QWidget::keyPressEvent(event);
}

void KVVideoScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_selected)
        m_barManager->placeBar(m_selected);
}

// ---------------------------------------------------------------------------------------------
// Swaps and stops

void KVVideoScreen::doSwitchVideoFrame(PreviewVideoFrame *source, PreviewVideoFrame *target)
{
    if (!source || !target || source == target)
        return;
    QObject *sourceGrid = source->parent();
    if (!isLiveGrid(sourceGrid) || !isLiveGrid(target->parent()))
        return;
    // Between two grids the cells stay where they are and only the channels change places. Both
    // are read first, because the calls below overwrite them, and the source is emptied before the
    // target takes its channel. An empty target leaves the source empty.
    if (sourceGrid != target->parent()) {
        KVGroupChannel *sourceChannel = source->channel();
        KVGroupChannel *targetChannel = target->channel();
        source->setChannel(nullptr);
        target->setChannel(sourceChannel);
        source->setChannel(targetChannel);
        // The cast holds because isLiveGrid() has found this address, and only the constructor of
        // this class enters addresses there.
        static_cast<KVVideoScreen *>(sourceGrid)->controlBarManager()->hideControlBar();
        return;
    }
    const int a = int(m_cells.indexOf(source));
    const int b = int(m_cells.indexOf(target));
    if (a < 0 || b < 0)
        return;
    // Within one grid the cells themselves trade places, so no channel is bound anew.
    // restoreLayout() then sees a different order of cells and rebuilds the page.
    m_cells.swapItemsAt(a, b);
    restoreLayout(m_pageStart);
}

void KVVideoScreen::doPreviewStoped(PreviewVideoFrame *cell)
{
    // The stopped cell may have been the last open one, so this can turn the page and move the
    // selection; the comparison with m_selected comes after it for that reason.
    updatePageInfo();
    syncGroupTree();
    if (cell && cell == m_selected)
        emit curVideoStatusChanged(m_selected);
}

void KVVideoScreen::doVideoStatusChanged()
{
    m_barManager->updateButtonStatus();
}

void KVVideoScreen::stopCurPreview()
{
    if (m_selected) {
        // Closing a cell held for a channel that has not come lets the channel go too.
        const int index = int(m_cells.indexOf(m_selected.data()));
        // Asked before stop(), which unbinds the channel: afterwards an ordinary close would look
        // like the release of a held cell. Saved entries are matched by their index in m_cells.
        if (!m_selected->channel()) {
            m_savedCells.removeIf([index](decltype(m_savedCells)::iterator it) {
                return it->videoIndex == index;
            });
        }
        m_selected->stop();
        m_barManager->hideControlBar();
    }
    updatePageInfo();
    syncGroupTree();
}

void KVVideoScreen::startCapture()
{
    if (m_selected)
        m_selected->capture();
}

void KVVideoScreen::switchRecord()
{
    if (m_selected)
        m_selected->switchRecord();
}

void KVVideoScreen::startOrStopRecord()
{
    if (!m_selected)
        return;
    m_selected->record();
    m_barManager->updateButtonStatus();
    emit curVideoStatusChanged(m_selected);
}

void KVVideoScreen::openPtzPanel()
{
    m_barManager->openPtzPanel();
}

// ---------------------------------------------------------------------------------------------
// All cells

void KVVideoScreen::afterAllCellChange()
{
    // Run once after the whole loop, not for each cell.
    m_barManager->updateButtonStatus();
    emit curVideoStatusChanged(m_selected);
}

void KVVideoScreen::StartAllVideoCapture()
{
    for (PreviewVideoFrame *cell : std::as_const(m_cells)) {
        if (cell->channel())
            cell->capture();
    }
}

void KVVideoScreen::StartAllVideoRecord()
{
    for (PreviewVideoFrame *cell : std::as_const(m_cells)) {
        // record() switches between start and stop, so a cell that records already must be passed
        // over or it would stop. StopAllVideoRecord() makes the opposite test.
        if (cell->channel() && !cell->pane()->isRecording())
            cell->record();
    }
    afterAllCellChange();
}

void KVVideoScreen::StopAllVideoRecord()
{
    for (PreviewVideoFrame *cell : std::as_const(m_cells)) {
        if (cell->channel() && cell->pane()->isRecording())
            cell->record();
    }
    afterAllCellChange();
}

// Sound in several cells at once is a setting; while it is off, this and closeAllVideosSound()
// change nothing.
void KVVideoScreen::openAllVideosSound()
{
    if (!KVConfig::instance()->m_enableMultiSound.boolValue())
        return;
    for (PreviewVideoFrame *cell : std::as_const(m_cells)) {
        if (cell->channel())
            cell->setSound(true);
    }
    afterAllCellChange();
}

void KVVideoScreen::closeAllVideosSound()
{
    if (!KVConfig::instance()->m_enableMultiSound.boolValue())
        return;
    for (PreviewVideoFrame *cell : std::as_const(m_cells)) {
        if (cell->channel())
            cell->setSound(false);
    }
    afterAllCellChange();
}

void KVVideoScreen::doVideoModeSwicthClicked()
{
    for (PreviewVideoFrame *cell : std::as_const(m_cells)) {
        if (cell->channel())
            cell->toggleDisplayScale();
    }
}

void KVVideoScreen::stopAllPreview()
{
    // The operator empties the grid: cells held for channels not open yet go with it.
    m_savedCells.clear();
    // An empty cell's stop takes its note away.
    for (PreviewVideoFrame *cell : std::as_const(m_cells))
        cell->stop();
    m_barManager->hideControlBar();
    updatePageInfo();
    syncGroupTree();
}

void KVVideoScreen::setAllStreamType(int streamType)
{
    for (PreviewVideoFrame *cell : std::as_const(m_cells)) {
        if (cell->channel())
            cell->pane()->setMainStream(streamType);
    }
}

void KVVideoScreen::closeUnselectedSound()
{
    for (PreviewVideoFrame *cell : std::as_const(m_cells)) {
        if (cell->channel() && cell != m_selected)
            cell->setSoundSwitchVideo(false);
    }
}

// The argument is the present state, not the wanted one: true closes the sound. toggleAllRecord()
// reads its argument the same way.
void KVVideoScreen::toggleAllSound(bool soundOn)
{
    if (soundOn)
        closeAllVideosSound();
    else
        openAllVideosSound();
}

void KVVideoScreen::toggleAllRecord(bool recording)
{
    if (recording)
        StopAllVideoRecord();
    else
        StartAllVideoRecord();
}

// ---------------------------------------------------------------------------------------------
// Page channel report

QList<QPair<KVDevice *, quint32>>
KVVideoScreen::channelMasks(const QList<PreviewVideoFrame *> &cells)
{
    // One entry per device, in the order in which the devices first appear on the page.
    QList<QPair<KVDevice *, quint32>> masks;
    for (PreviewVideoFrame *cell : cells) {
        KVGroupChannel *channel = cell ? cell->channel() : nullptr;
        KVDevice *device = channel ? channel->m_device.data() : nullptr;
        if (!device)
            continue;
        // The remainder keeps the shift inside the 32-bit mask. Channels 0 and 3 of one device
        // give 1 and 8, together 9.
        const quint32 bit = 1u << (channel->NO % 32);
        auto it = std::find_if(masks.begin(), masks.end(),
                               [device](const auto &p) { return p.first == device; });
        if (it == masks.end())
            masks.append(qMakePair(device, bit));
        else
            it->second |= bit;
    }
    return masks;
}

QByteArray KVVideoScreen::pageReportBlock(quint32 mask)
{
    PageChannelReport report;
    // The block is passed on as raw bytes, so padding and unset fields are cleared too. The
    // returned array holds its own copy and does not depend on this local.
    std::memset(&report, 0, sizeof report);
    report.size = sizeof report;
    report.mask = mask;
    return QByteArray(reinterpret_cast<const char *>(&report), int(sizeof report));
}

void KVVideoScreen::reportPageChannels(int start, int end)
{
    // Only devices with a channel on the page have an entry, so a device without one gets no
    // report, not even an empty mask.
    const auto masks = channelMasks(m_cells.mid(start, end - start));
    for (const auto &entry : masks) {
        KVDevice *device = entry.first;
        QByteArray info;
        // The byte at index 220 exists only when the information has at least 221 bytes; a shorter
        // answer counts as not wanting the report, as does a zero.
        if (!KVDeviceFacts::readDeviceInfo(device, &info) || info.size() <= kPageReportByte
            || quint8(info.at(kPageReportByte)) == 0)
            continue;
        // request.data points into this array, so it must live at least until the adapter call has
        // returned.
        const QByteArray block = pageReportBlock(entry.second);
        RemoteTestRequest request;
        request.testId = kPageReportTest;
        request.data = block.constData();
        request.dataSize = quint32(block.size());
        request.timeoutMs = 0;
        request.receiver = this;
        request.user = nullptr;
        QKVAdapterRemoteTest(device->handle(), &request);
    }
}

// ---------------------------------------------------------------------------------------------
// Context menu

void KVVideoScreen::buildMenu()
{
    m_menu = new QMenu(this);
    // Each action is also stored under its MenuAction value, through which prepareMenu() reaches
    // it later.
    auto add = [this](MenuAction which, const char *icon, int textId) {
        auto *action = m_menu->addAction(iconNamed(QString::fromLatin1(icon)),
                                         getText(textId));
        m_actions[which] = action;
        return action;
    };
    // Queued, so the cell is stopped from the event loop once the menu has finished handling the
    // click, not from inside it.
    connect(add(StopAction, "playback-exit", 563), &QAction::triggered, this,
            &KVVideoScreen::stopCurPreview, Qt::QueuedConnection);
    connect(add(CaptureAction, "playback-capture", 564), &QAction::triggered, this,
            &KVVideoScreen::startCapture);
    connect(add(RecordAction, "playback-record", 565), &QAction::triggered, this,
            &KVVideoScreen::startOrStopRecord);
    connect(add(PtzAction, "playback-ptz", 567), &QAction::triggered, this,
            &KVVideoScreen::openPtzPanel);
    // Hidden and not left out, because prepareMenu() uses this entry without a null check.
    m_actions[PtzAction]->setVisible(!KVConfig::instance()->isStellwick());
    m_menu->addSeparator();
    connect(add(PreviousAction, "playback-back", KVConfig::instance()->isGeneric() ? 568 : 569),
            &QAction::triggered, this, &KVVideoScreen::lastScreenPage);
    connect(add(NextAction, "playback-forward", 570), &QAction::triggered, this,
            &KVVideoScreen::nextScreenPage);
    m_menu->addSeparator();
    connect(add(FullScreenAction, "mainview-fullscreen", 583), &QAction::triggered, this,
            &KVVideoScreen::dofullOrRestoreScreen);
}

// Sets the actions up for the selected cell; false when no menu should be shown.
bool KVVideoScreen::prepareMenu()
{
    KVGroupChannel *channel = m_selected ? m_selected->channel() : nullptr;
    m_actions[StopAction]->setEnabled(channel != nullptr);
    if (channel) {
        PreviewVideo *pane = findPreviewVideo(channel);
        // A channel bound to the cell but without a registered pane has no recording state to
        // show, so no menu opens.
        if (!pane)
            return false;
        const bool recording = pane->isRecording();
        m_actions[RecordAction]->setText(getText(recording ? 581 : 565));
        m_actions[RecordAction]->setIcon(QIcon(iconPath(
            recording ? QStringLiteral("playback-record_r") : QStringLiteral("playback-record"))));
        const bool previewing = channel->previewState() == 2;
        const KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
        // A missing rights object counts as no right, and the three actions are then disabled.
        m_actions[CaptureAction]->setEnabled(previewing && r && r->canCapture(channel));
        m_actions[RecordAction]->setEnabled(previewing && r && r->canRecord(channel));
        m_actions[PtzAction]->setEnabled(previewing && r && r->canControlPtz(channel));
    } else {
        m_actions[CaptureAction]->setEnabled(false);
        m_actions[RecordAction]->setEnabled(false);
        m_actions[PtzAction]->setEnabled(false);
    }
    m_actions[PreviousAction]->setEnabled(true);
    m_actions[NextAction]->setEnabled(true);
    m_actions[FullScreenAction]->setText(getText(m_fullScreen ? 582 : 583));
    return true;
}

void KVVideoScreen::mousePressEvent(QMouseEvent *event)
{
    // A press that comes up from a cell has already passed the event filter, so the menu is set up
    // for the cell under the pointer. prepareMenu() runs for the right button only.
    if (event->button() == Qt::RightButton && prepareMenu())
        runMenu(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void KVVideoScreen::runMenu(const QPoint &globalPos)
{
    // popup() returns at once, and the chosen action arrives later through its triggered signal.
    m_menu->popup(globalPos);
}
