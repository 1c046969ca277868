/*
 * Runs the remote configuration of one device: pages are created when first opened, read from the
 * device and saved through a shared bottom bar. setDevice() fills the record, buildMenu() builds
 * the list from it, and initPage() then opens pages. A page can be saved only while m_firstQuery
 * is false for it, which takes a successful read; the modified flags live in RemoteConfig. Save
 * and Save all write at once and leave the final report to a timer. shutDown() ends the session
 * work, timers, previews and tests, at the latest from the destructor.
 */
#include "RemoteSetWidget.h"

#include "CutInputs.h"
#include "FieldLabel.h"

#include "VexaLog.h"

#include "FrameTexts.h"
#include "KeptEdits.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVSessionWork.h"
#include "LanguageTable.h"
#include "ListTreeWidget.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "PageCatalogue.h"
#include "PageQuestion.h"
#include "ParamDlg.h"
#include "QKVAdapter.h"
#include "RemoteConfigPages.h"
#include "RemoteSetBar.h"
#include "RemoteSetUsersCheck.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

RemoteSetWidget::RemoteSetWidget(QWidget *parent)
    : Widget_DialogBase(parent)
    , m_pConfig(Model_ServiceLocator::getConfig())
{
    setObjectName(QString::fromLatin1(RemoteConfig::frameObjectName()));
    setFixedSize(866, 630);
    RemoteConfig::resetProcessState();
    // Both flags start true for each index: no page exists and none has been read. holdsRead()
    // tests the second, so nothing can be saved before a query has returned 0.
    for (int k = 0; k < PageCount; ++k) {
        m_firstQuery[k] = true;
        m_notCreated[k] = true;
    }

    m_pList = new ListTreeWidget(this);
    m_pList->setFixedWidth(152);
    m_pList->setPanelObjectName(QStringLiteral("remoteConfigurateListWidget"));
    QFont headerFont;
    headerFont.setPointSize(13);
    m_pList->setHeaderFont(headerFont);
    m_pList->setHeaderIconSize(QSize(25, 25));
    m_pListArea = new QScrollArea(this);
    m_pListArea->setObjectName(QStringLiteral("listArea"));
    m_pListArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pStack = new QStackedWidget(this);
    m_pStack->setFixedWidth(708);

    m_pBottomBar = new RemoteSetBar(m_pConfig && m_pConfig->isStellwick(), this);
    m_pStatus = m_pBottomBar->status();
    m_pBtnRefresh = m_pBottomBar->refreshButton();
    m_pBtnDefault = m_pBottomBar->defaultButton();
    m_pBtnSave = m_pBottomBar->saveButton();
    m_pBtnSaveAll = m_pBottomBar->saveAllButton();
    m_pRefreshBox = m_pBottomBar->refreshBox();
    m_pDefaultBox = m_pBottomBar->defaultBox();
    m_pSaveBox = m_pBottomBar->saveBox();
    m_pSaveAllBox = m_pBottomBar->saveAllBox();

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(1);
    right->addWidget(m_pStack);
    right->addWidget(m_pBottomBar);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    outer->addWidget(m_pListArea);
    outer->addLayout(right);

    // Starting a running timer restarts it, so two Saves within the delay lead to one report,
    // counted from the later one.
    m_pSaveTimer = new QTimer(this);
    m_pSaveTimer->setSingleShot(true);
    m_pSaveAllTimer = new QTimer(this);
    m_pSaveAllTimer->setSingleShot(true);
    connect(m_pBtnRefresh, &QPushButton::clicked, this, &RemoteSetWidget::brush);
    connect(m_pBtnSave, &QPushButton::clicked, this, &RemoteSetWidget::paramSetSlot);
    connect(m_pBtnSaveAll, &QPushButton::clicked, this, &RemoteSetWidget::allParamSetSlot);
    connect(m_pBtnDefault, &QPushButton::clicked, this, &RemoteSetWidget::defaultParameter);
    connect(m_pSaveTimer, &QTimer::timeout, this, &RemoteSetWidget::saveTimeGet);
    connect(m_pSaveAllTimer, &QTimer::timeout, this, &RemoteSetWidget::saveAllTimeGet);
}

RemoteSetWidget::~RemoteSetWidget()
{
    // The pages are still whole here (children go after this body): stop what they run.
    shutDown();
    // The pages are destroyed with this widget, so the device must not be left pointing at one of
    // them.
    if (m_pDevice)
        m_pDevice->setUpgradePage(nullptr);
}

KVDevice *RemoteSetWidget::device() const
{
    return m_pDevice;
}

RemoteConfigPages *RemoteSetWidget::pages() const
{
    return Model_ServiceLocator::getRemoteConfigPages();
}

// Has to succeed before buildMenu() and before any page is made, since both read the record. When
// the record cannot be filled, device() already returns the new device, but the login handle and
// the channel table keep their former values and no session is watched.
bool RemoteSetWidget::setDevice(KVDevice *device)
{
    m_pDevice = device;
    if (!m_record.fill(device))
        return false;
    m_loginHandle = m_record.loginHandle;
    m_channelStatus = device->channelStatus();
    watchSession();
    return true;
}

// Called for the first login and again after each reconnection; the work object is made once and
// only begun anew. After shutDown() nothing begins again, so the callback into this widget is not
// set up a second time.
void RemoteSetWidget::watchSession()
{
    if (!m_pSessionWork)
        m_pSessionWork = new KVSessionWork(this);
    if (m_pDevice && m_pDevice->status() == KVDevice::LoggedIn && !m_shutDown)
        m_pSessionWork->begin(m_pDevice, [this](const QString &r) { sessionLost(r); });
}

void RemoteSetWidget::endTestsOfLostSession()
{
    // Every test ends, the ones a close leaves running included: a device that went away
    // sends no result. The page waiting on its test is usable again.
    for (int index = 0; index < PageCount; ++index) {
        // The cast of a null pointer gives null, so pages not created yet are skipped here
        // together with those that run no tests.
        auto *host = dynamic_cast<RemoteTestHost *>(m_pPages[index]);
        if (!host)
            continue;
        for (RemoteTestKind kind : host->remoteTests()) {
            RemoteTestState *state = host->remoteTestState(kind);
            if (!state || !(state->running || state->resultPending))
                continue;
            // Only a running test with an id of its own is stopped at the device. One that merely
            // waits for its result just has its flags cleared.
            if (state->running && remoteTestId(kind) != 0)
                QKVAdapterRemoteTestStop(m_loginHandle, remoteTestId(kind));
            state->running = false;
            state->underWay = false;
            state->resultPending = false;
            if (QWidget *target = testPageOf(host, kind, index))
                target->setEnabled(true);
        }
    }
}

// Previews and tests end before the pages hear of the loss. The reason is kept because
// paramSetSlot() adds it to the text of a failed write; it is cleared once the connection is back.
void RemoteSetWidget::sessionLost(const QString &reason)
{
    stopPreview();
    endTestsOfLostSession();
    for (ParamDlg *p : m_pPages) {
        if (auto *lasting = dynamic_cast<LastingWorkPage *>(p))
            lasting->sessionLost(reason);
    }
    m_pBtnRefresh->setEnabled(false);
    m_sessionLostReason = reason;
    showStatus(reason);
}

void RemoteSetWidget::buildMenu()
{
    // The device type and channel count are taken over here, and initPage(), checkChannelAbility()
    // and insertPage() decide by them. The menu is therefore built before the first page is
    // opened.
    const DeviceFacts facts = m_record.facts();
    m_deviceType = facts.frameType();
    m_channelCount = facts.channelCount;

    PageCatalogue::Environment env;
    env.stellwick = m_pConfig && m_pConfig->isStellwick();
    env.nolt = m_pConfig && m_pConfig->isNolt();
    env.storagePageValue = m_record.storagePageValue;
    env.chineseLanguage = m_record.chineseLanguage;
    env.autoUpgrade = m_record.autoUpgrade;
    m_menu.build(this, m_pList, facts, env, pages(), m_deviceType);
    // The scroll area takes the list over as its child. The list has its fixed height from build()
    // by then.
    m_pListArea->setWidget(m_pList);
    m_pListArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int s = 0; s < ListTreeWidget::SectionCount; ++s) {
        connect(m_pList->header(s), &QPushButton::clicked, this,
                &RemoteSetWidget::pressListButton);
    }
    // No button is null here, because build() made one for each index, listed or not. A click has
    // already toggled the button when initPage() runs; activatePage() then puts the checks right.
    for (int k = 0; k < PageCount; ++k)
        connect(m_menu.button(k), &QPushButton::clicked, this, [this, k] { initPage(k); });
}

void RemoteSetWidget::pressListButton()
{
    // sender() names the clicked header only while its signal is being delivered, so this slot is
    // not for direct calls.
    RemoteSetMenu::toggleSection(m_pList, qobject_cast<QPushButton *>(sender()));
}

ParamDlg *RemoteSetWidget::page(int index) const
{
    return index >= 0 && index < PageCount ? m_pPages[index] : nullptr;
}

QPushButton *RemoteSetWidget::pageButton(int index) const
{
    return m_menu.button(index);
}

bool RemoteSetWidget::isButtonListed(int index) const
{
    return m_menu.isListed(index);
}

QVector<int> RemoteSetWidget::sectionButtons(int section) const
{
    return m_menu.sectionButtons(m_pList, section);
}

QString RemoteSetWidget::statusText() const
{
    return m_pStatus->text();
}

// Gives -1 for an empty stack. A hosted page is not in the stack, so while one is in use this
// still names its host.
int RemoteSetWidget::shownIndex() const
{
    QWidget *shown = m_pStack->currentWidget();
    for (int k = 0; shown && k < PageCount; ++k) {
        if (m_pPages[k] == shown)
            return k;
    }
    return -1;
}

bool RemoteSetWidget::anySavablePage() const
{
    for (int k = 0; k < PageCount; ++k) {
        if (savable(k))
            return true;
    }
    return false;
}

bool RemoteSetWidget::needsFirstQuery(int index) const
{
    return index >= 0 && index < PageCount && m_firstQuery[index];
}

// An ordinary text drops the remembered failed Save. showFailedSave() therefore stores its text
// after calling this; the other way round it would be lost at once.
void RemoteSetWidget::setStatus(const QString &text)
{
    m_failedSave.clear();
    m_pStatus->setText(text);
}

void RemoteSetWidget::showFailedSave(const QString &text)
{
    setStatus(text);
    m_failedSave = text;
}

// Save acts on the shown page and also needs that page's read, while Save all follows the argument
// alone.
void RemoteSetWidget::enableSaving(bool on)
{
    m_pBtnSave->setEnabled(on && holdsRead(shownIndex()));
    m_pBtnSaveAll->setEnabled(on);
}

bool RemoteSetWidget::holdsRead(int index) const
{
    return page(index) && !m_firstQuery[index];
}

bool RemoteSetWidget::savable(int index) const
{
    return RemoteConfig::pageModified(index) && holdsRead(index);
}

bool RemoteSetWidget::withLivePreview() const
{
    return m_record.facts().ipChannelVariant();
}

// ---- pages

void RemoteSetWidget::stackLiveWidgetInit()
{
    initPage(0);
}

void RemoteSetWidget::stackIPCameraWidgetInit()
{
    initPage(1);
}

// Opens a page from a click or from the two start calls: it checks the channels, creates the page
// if needed and shows it. The check comes first, so a page the device's channels do not allow is
// never created by this path.
void RemoteSetWidget::initPage(int index)
{
    if (index < 0 || index >= PageCount)
        return;
    RemoteConfigPages *registry = pages();
    if (!registry || !registry->isRegistered(index))
        return;
    int bit = 0;
    int second = -1;
    if (PageCatalogue::channelAbilityRule(index, &bit, &second)
        && !checkChannelAbility(index, bit, second)) {
        return;
    }
    bool created = false;
    if (m_notCreated[index]) {
        RemoteConfig::setPageReady(false);
        PageContext context;
        context.frame = this;
        context.record = &m_record;
        context.device = m_pDevice;
        context.index = index;
        ParamDlg *p = registry->create(context);
        // m_notCreated stays true when no page comes back, so the next click tries again.
        if (!p)
            return;
        insertPage(p, index);
        m_notCreated[index] = false;
        created = true;
    }
    // The first-page path needs page 0 or 1, created in this very call, with nothing opened before
    // it. If page 5 is opened first, page 0 later goes through activatePage() like the others. On
    // device type 3, page 0 does so even when it comes first.
    const bool firstPage = !m_firstPageShown && created && (index == 0 || index == 1);
    m_firstPageShown = true;
    if (firstPage && !(index == 0 && m_deviceType == 3))
        showFirstPage(index);
    else
        activatePage(index);
}

bool RemoteSetWidget::checkChannelAbility(int index, int bit, int second)
{
    // An empty table is passed as null, so channelsAllow() sees no table rather than one without
    // channels.
    const QVector<KVChannelStatus> *table = m_channelStatus.isEmpty() ? nullptr
                                                                      : &m_channelStatus;
    if (PageCatalogue::channelsAllow(m_deviceType, table, m_channelCount, bit, second))
        return true;
    // The click has checked the button of a page that will not open, so the check is taken back.
    // The page shown before stays in the stack.
    if (QPushButton *button = m_menu.button(index)) {
        const QSignalBlocker blocker(button);
        button->setChecked(false);
    }
    const QString text = getText(1751) + QLatin1Char(' ') + getText(1752);
    if (RemoteConfigPages *registry = pages())
        registry->showToast(text);
    else if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(text);
    return false;
}

bool RemoteSetWidget::pageCreationPending(int index) const
{
    return index >= 0 && index < PageCount && m_notCreated[index];
}

// For a page that lives inside another page: it gets the same setup as the others but is not added
// to the stack. Clearing m_notCreated keeps initPage() from creating a second one, and an index
// that already has its page is left alone.
void RemoteSetWidget::insertHostedPage(ParamDlg *page, int index)
{
    if (!page || !pageCreationPending(index))
        return;
    insertPage(page, index, false);
    m_notCreated[index] = false;
}

void RemoteSetWidget::activateHostedPage(int index)
{
    if (index < 0 || index >= PageCount)
        return;
    // Taken before the activation, which may change the stack's current page when the activated
    // one is in the stack itself.
    const int host = shownIndex();
    activatePage(index);
    // The host saves and refreshes the page it shows: it holds a read exactly when that does.
    if (host >= 0 && host != index) {
        m_firstQuery[host] = m_firstQuery[index];
        // activatePage() set the button for the hosted page, but Save writes the page shownIndex()
        // names, the host. If the hosted page's query failed, its true m_firstQuery was copied to
        // the host above and Save stays off.
        m_pBtnSave->setEnabled(savable(host));
    }
}

// The page gets the addresses of m_record and m_channelStatus, members of this widget, so it must
// not use them after the widget is gone. The handle, channel count, record and ability are set
// before initControls(), so that the controls can be built from them.
void RemoteSetWidget::insertPage(ParamDlg *page, int index, bool intoStack)
{
    const DeviceFacts facts = m_record.facts();
    page->setCatalogueIndex(index);
    page->setLoginHandle(m_loginHandle);
    page->setChannelCount(facts.channelCount);
    page->setDeviceInfo(&m_record);
    if ((m_deviceType == 3 || facts.hybridKind == 1) && !m_channelStatus.isEmpty())
        page->setChannelStatusTable(&m_channelStatus);
    if (m_deviceType == 4)
        page->setIpcAbility(m_record.storagePageValue);
    page->initControls();
    if (intoStack)
        m_pStack->addWidget(page);
    // Entered only after the controls exist. From here on page(index) finds it, and with it Save,
    // the previews and the session handling.
    m_pPages[index] = page;
    connectTests(page, index);
}

void RemoteSetWidget::showFirstPage(int index)
{
    ParamDlg *p = m_pPages[index];
    {
        // Checking the header in code does not run toggleSection(), so the panel is opened and the
        // list made higher by hand below. The header has to end up checked: the next click then
        // unchecks it and takes the same height off again.
        const QSignalBlocker blocker(m_pList->header(0));
        m_pList->header(0)->setChecked(true);
    }
    QWidget *panel0 = m_pList->panel(0);
    panel0->show();
    m_pList->setFixedHeight(m_pList->height() + panel0->height());
    {
        const QSignalBlocker blocker(m_menu.button(index));
        m_menu.button(index)->setChecked(true);
    }
    m_pStack->setCurrentWidget(p);
    if (m_firstQuery[index]) {
        RemoteConfig::setPageReady(false);
        m_pBtnSave->setEnabled(false);
        m_statusCode = p->queryParam();
        // Anything but 0 counts as a failed read. The flag then stays true and the next activation
        // queries again.
        m_firstQuery[index] = m_statusCode != 0;
        if (m_statusCode == 0)
            p->noteInputsShown();
    }
    showQueryStatus(index);
    m_notCreated[index] = false;
    if (index == 0 && m_pConfig && m_pConfig->isStellwick())
        m_pDefaultBox->show();
    // After a good read this sets up the bar and the previews without a second query, and the
    // status line is emptied. After a failed one it queries once more.
    if (m_record.facts().hybridKind == 1)
        activatePage(index);
}

void RemoteSetWidget::showQueryStatus(int index)
{
    const QString buttonText = m_menu.button(index) ? m_menu.button(index)->text() : QString();
    // Code 0 is a fresh read, 1 a failed one and 2 nothing new to say. Success turns into 2 once
    // it has been shown; a code outside these three leaves the line as it is.
    if (m_statusCode == 0) {
        setStatus(FrameTexts::query(buttonText, true));
        m_statusCode = 2;
    } else if (m_statusCode == 1) {
        setStatus(FrameTexts::query(buttonText, false));
    } else if (m_statusCode == 2) {
        setStatus(QString());
    }
}

void RemoteSetWidget::activatePage(int index)
{
    ParamDlg *p = m_pPages[index];
    if (!p)
        return;
    m_menu.checkOnly(index);
    const bool stellwick = m_pConfig && m_pConfig->isStellwick();
    const PageCatalogue::BottomBar bar = PageCatalogue::bottomBar(index, stellwick);
    m_pRefreshBox->setVisible(bar.refresh);
    m_pSaveBox->setVisible(bar.save);
    m_pSaveAllBox->setVisible(bar.saveAll);
    m_pDefaultBox->setVisible(bar.defaultButton);
    // Only a first value: the button goes off again below if the page has just been read or still
    // holds no read.
    m_pBtnSave->setEnabled(RemoteConfig::pageModified(index));
    // A hosted page is not in the stack; its host stays the current widget.
    if (m_pStack->indexOf(p) >= 0)
        m_pStack->setCurrentWidget(p);
    if (m_firstQuery[index]) {
        RemoteConfig::setPageReady(false);
        m_statusCode = p->queryParam();
        // The selection is connected after the query whatever it returned; brush() keeps the same
        // order.
        if (index == PageCatalogue::UsersIndex) {
            if (UsersPageHooks *users = usersPage())
                users->connectUserListSelection();
        }
        if (m_statusCode == 0) {
            p->noteInputsShown();
            m_firstQuery[index] = false;
            m_pBtnSave->setEnabled(false);
        }
    } else {
        // Coming back to a page that was read keeps the operator's edits, as nothing is queried.
        // Code 2 makes showQueryStatus() empty the status line.
        m_statusCode = 2;
        RemoteConfig::setPageReady(true);
    }
    if (!holdsRead(index))
        m_pBtnSave->setEnabled(false);
    showQueryStatus(index);
    showUnseenResults(index);
    // Has to follow the query: switchPreviews() starts the page's video only once m_firstQuery is
    // false.
    switchPreviews(index);
}

// True means that the Save must stop. Without the Users page there is nothing to check, and the
// status line is left alone.
bool RemoteSetWidget::usersSaveGuard(int index, UsersPageHooks *users)
{
    if (!users)
        return false;
    if (index != PageCatalogue::UsersIndex) {
        setStatus(QString());
        return false;
    }
    ParamDlg *usersPage = m_pPages[index];
    // Save all can get here while another page is shown. The Users page is brought to the front so
    // that the question is asked over the fields it is about.
    if (usersPage && m_pStack->currentWidget() != usersPage && RemoteConfig::pageModified(index)) {
        m_menu.checkOnly(index);
        m_pBtnSave->setEnabled(RemoteConfig::pageModified(index));
        m_pStack->setCurrentWidget(usersPage);
    }
    RemoteSetUsersCheck::Frame frame;
    frame.deviceType = m_deviceType;
    frame.record = &m_record;
    // The check uses the configuration without testing it, so a missing member is replaced by the
    // shared instance.
    frame.config = m_pConfig ? m_pConfig : KVConfig::instance();
    frame.asker = this;
    QString status;
    const bool cancel = RemoteSetUsersCheck::cancels(users, frame, &status);
    setStatus(status);
    return cancel;
}

PreviewPage *RemoteSetWidget::previewPage(int index) const
{
    return dynamic_cast<PreviewPage *>(page(index));
}

UsersPageHooks *RemoteSetWidget::usersPage() const
{
    return dynamic_cast<UsersPageHooks *>(page(PageCatalogue::UsersIndex));
}

void RemoteSetWidget::switchPreviews(int index)
{
    // Page 0 takes part only for devices with a live preview, and as the last one.
    QVector<int> order = PageCatalogue::activationPreviewOrder();
    if (withLivePreview())
        order.append(0);
    for (int k : order) {
        PreviewPage *preview = previewPage(k);
        if (!preview)
            continue;
        // The activated page's preview starts only if it is not running and the page has been
        // read; the other running ones in the list stop. Activating a page without a preview
        // therefore just stops them.
        if (k == index) {
            if (!preview->previewRunning() && !m_firstQuery[k])
                preview->startPreview();
        } else if (preview->previewRunning()) {
            preview->stopPreview();
        }
    }
}

void RemoteSetWidget::stopPreview()
{
    qCDebug(lcConfig) << "RemoteSetWidget::stopPreview()";
    for (int k : PageCatalogue::closePreviewOrder(withLivePreview())) {
        PreviewPage *preview = previewPage(k);
        if (preview && preview->previewRunning())
            preview->stopPreview();
    }
}

void RemoteSetWidget::stopRemoteTests()
{
    // Only the kinds named for closing are stopped, and a pending result is left as it is.
    // endTestsOfLostSession() in contrast goes through all kinds of each page and clears that flag
    // too.
    for (RemoteTestKind kind : stoppedAtClose()) {
        int index = -1;
        RemoteTestHost *host = testHost(kind, &index);
        RemoteTestState *state = host ? host->remoteTestState(kind) : nullptr;
        if (state && state->running) {
            QKVAdapterRemoteTestStop(m_loginHandle, remoteTestId(kind));
            state->running = false;
            state->underWay = false;
        }
    }
}

void RemoteSetWidget::shutDown()
{
    if (m_shutDown)
        return;
    // Set before the rest, so a later call, such as the destructor's, returns at once and
    // watchSession() begins nothing new. Stopping the timers drops a report still due, and with it
    // the clearing of a saved page's modified flag in saveTimeGet().
    m_shutDown = true;
    if (m_pSessionWork)
        m_pSessionWork->finish();
    m_pSaveTimer->stop();
    m_pSaveAllTimer->stop();
    stopPreview();
    stopRemoteTests();
}

QString RemoteSetWidget::closingNotice() const
{
    // The first page in index order that has something to say wins; the others' notices are not
    // shown.
    for (ParamDlg *p : m_pPages) {
        if (auto *lasting = dynamic_cast<LastingWorkPage *>(p)) {
            const QString notice = lasting->closingNotice();
            if (!notice.isEmpty())
                return notice;
        }
    }
    return QString();
}

// ---- bottom bar

void RemoteSetWidget::brush()
{
    m_pBtnRefresh->setEnabled(false);
    const int index = shownIndex();
    ParamDlg *p = page(index);
    if (!p) {
        m_pBtnRefresh->setEnabled(true);
        return;
    }
    // Only a change of the refreshed page can stop the previews. Pressing Refresh again on the
    // same page leaves its video running.
    if (p != m_pLastRefreshed) {
        if (PageCatalogue::refreshStopsPreview(index, m_deviceType))
            stopPreview();
        m_pLastRefreshed = p;
    }
    int result = 0;
    if (index == PageCatalogue::UsersIndex) {
        result = p->queryParam();
        if (UsersPageHooks *users = usersPage())
            users->connectUserListSelection();
    } else {
        RemoteConfig::setPageReady(false);
        result = p->queryParam();
        RemoteConfig::setPageReady(true);
    }
    m_pageTitle = pageTitle(index);
    // The controls show the device's values again, so the page's edits are gone. With pages 3 and
    // 5 modified, refreshing 3 turns Save off, while Save all stays on for 5.
    if (result == 0) {
        p->noteInputsShown();
        RemoteConfig::setPageModified(index, false);
        m_firstQuery[index] = false;
        setStatus(FrameTexts::refresh(m_pageTitle, true));
        m_pBtnSave->setEnabled(false);
        if (!RemoteConfig::anyPageModified())
            m_pBtnSaveAll->setEnabled(false);
    } else {
        // The controls no longer show what the device holds: nothing of them may be saved.
        m_firstQuery[index] = true;
        setStatus(FrameTexts::refresh(m_pageTitle, false));
        m_pBtnSave->setEnabled(false);
        // The page's modified flag is still set, so Save all is judged by what can be saved. If
        // this was the only modified page, it goes off.
        m_pBtnSaveAll->setEnabled(anySavablePage());
    }
    m_pBtnRefresh->setEnabled(true);
}

void RemoteSetWidget::defaultParameter()
{
    if (ParamDlg *p = page(shownIndex()))
        p->queryDefaultParam();
}

QString RemoteSetWidget::pageTitle(int index) const
{
    const ParamDlg *p = page(index);
    const QString title = p ? p->title().trimmed() : QString();
    if (!title.isEmpty() || index < 0 || index >= PageCount || !m_menu.button(index))
        return title;
    return m_menu.button(index)->text();
}

// Notes the page's edits at the moment of the call. A caller that may change the fields before the
// write takes its own note earlier and uses the other form.
int RemoteSetWidget::savePage(ParamDlg *page)
{
    return savePage(page, KeptEdits(page));
}

int RemoteSetWidget::savePage(ParamDlg *page, const KeptEdits &kept)
{
    // What no field of a device can keep is refused here for every page, and a value of a
    // kind goes out as its rule judged it.
    if (!page->takeJudgedTexts())
        return ParamDlg::SaveRefused;
    // Keeps both Save slots from starting again if a click is delivered while setParam() is still
    // at work.
    m_saving = true;
    // A count of 7 before and 8 afterwards means that the device did not take a write; 7 both
    // times means that the page stopped by itself.
    const quint64 failedBefore = RemoteConfig::failedWrites();
    const int result = page->setParam();
    // Only where the device did not take a write: a page that stopped the Save by its own
    // rule (a capacity or date rule) shows what that rule says; -1: the page reported the
    // outcome itself, and what it shows is its own doing.
    if (result != 0 && result != -1 && RemoteConfig::failedWrites() != failedBefore) {
        // A list the page filled anew without the operator's entry is named where it stands,
        // with the entry to choose again: it never shows blank nor drops the edit unsaid.
        QList<QPair<QPointer<QWidget>, QString>> lost;
        kept.putBack(&lost);
        // Only the first lost entry is named at its field. The widget is tested too, since the
        // guarded pointer turns null if the page has deleted it.
        if (!lost.isEmpty() && lost.first().first) {
            const QString label = FieldLabel::of(lost.first().first);
            page->refuseInput(lost.first().first,
                              FrameTexts::saveFailed() + QLatin1Char(' ')
                                  + getText(FrameTexts::ListLostEntryText)
                                        .arg(label.isEmpty() ? QStringLiteral("-") : label,
                                             lost.first().second));
        }
    }
    m_saving = false;
    return result;
}

void RemoteSetWidget::paramSetSlot()
{
    if (m_saving)
        return;
    // Both buttons go off before any check, and each refusal below turns them on again before it
    // returns.
    enableSaving(false);
    const int index = shownIndex();
    ParamDlg *p = page(index);
    if (!p)
        return;
    if (!holdsRead(index)) {
        // What the page shows was not read from the device: saving it would overwrite the
        // device's settings with whatever the controls hold.
        m_saveDone = false;
        setStatus(getText(FrameTexts::UnreadPageText));
        enableSaving(true);
        return;
    }
    const bool users = index == PageCatalogue::UsersIndex;
    UsersPageHooks *hooks = users ? usersPage() : nullptr;
    // Taken before usersSaveGuard(), which may clear the new password fields. If the device then
    // does not take the write, savePage() can put back what the operator had typed.
    const KeptEdits kept(p);
    // A text no device's field can keep is said at its field before any page's own question.
    if (!p->takeJudgedTexts()) {
        m_saveDone = false;
        enableSaving(true);
        return;
    }
    if (hooks && usersSaveGuard(index, hooks)) {
        enableSaving(true);
        return;
    }
    // The current password is asked for on one edition whatever the device, and on the generic one
    // only for device type 3. Here the record's byte 173 must also be 1.
    const bool strictEdition = (m_pConfig && m_pConfig->isStellwick())
        || (m_deviceType == 3 && m_pConfig && m_pConfig->isGeneric());
    if (hooks && strictEdition && m_record.byte(173) == 1 && !hooks->verifyCurrentPassword()) {
        enableSaving(true);
        return;
    }
    if (!p->isDeviceConfigurable()) {
        setStatus(getText(1482));
        m_saveDone = false;
        enableSaving(true);
        return;
    }
    // Cleared right before the write, so that if it is set afterwards the page has given its own
    // reason, and the general failure text is left out.
    m_pageSpoke = false;
    const quint64 failedBefore = RemoteConfig::failedWrites();
    // Read before the write and shown only when that succeeds; a failed Save leaves the note about
    // cut inputs in place for the next try.
    const QString cut = CutInputs::said(p);
    const int result = savePage(p, kept);
    m_pageTitle = pageTitle(index);
    m_cutSaid.clear();
    // With 0 the modified flag stays set until saveTimeGet() runs. With -1 no timer is started
    // here and the status line is left to the page.
    if (result == 0) {
        p->noteInputsShown();
        m_saveDone = true;
        m_cutSaid = cut;
        CutInputs::forget(p);
        setStatus(withCuts(FrameTexts::saveSent(m_pageTitle)));
        m_pSaveTimer->start(SaveDelayMs);
    } else if (result == -1) {
        m_saveDone = true;
    } else if (result == ParamDlg::SaveRefused) {
        // The page's status line says which input holds what its field cannot.
        m_saveDone = false;
        enableSaving(true);
    } else {
        m_saveDone = false;
        enableSaving(true);
        // A page that refused the save says why (a number its field cannot hold); a write the
        // device did not take says why it did not (the session's end shown a moment before
        // stays in the words).
        if (!m_pageSpoke)
            showFailedSave(RemoteConfig::failedWrites() != failedBefore
                          ? FrameTexts::saveFailed(RemoteConfig::lastFailedWrite(),
                                                   m_sessionLostReason)
                          : FrameTexts::saveFailed());
    }
}

void RemoteSetWidget::saveTimeGet()
{
    m_pSaveTimer->stop();
    // A Save refused within the delay sets this to false, and the earlier Save's closing report is
    // left out.
    if (!m_saveDone)
        return;
    const int index = shownIndex();
    RemoteConfig::setPageModified(index, false);
    m_pBtnSave->setEnabled(false);
    // paramSetSlot() turned Save all off; it comes back only if another page still has edits.
    if (RemoteConfig::otherPageModified(index))
        m_pBtnSaveAll->setEnabled(true);
    setStatus(withCuts(FrameTexts::saveDone()));
}

QString RemoteSetWidget::withCuts(const QString &status) const
{
    return m_cutSaid.isEmpty() ? status : status + QLatin1Char(' ') + m_cutSaid;
}

void RemoteSetWidget::allParamSetSlot()
{
    if (m_saving)
        return;
    enableSaving(false);
    // Checked for all modified pages before the first write, so one that cannot be configured
    // stops Save all while the device is still untouched.
    for (int k = 0; k < PageCount; ++k) {
        if (RemoteConfig::pageModified(k) && m_pPages[k] && !m_pPages[k]->isDeviceConfigurable()) {
            setStatus(getText(1482));
            enableSaving(true);
            return;
        }
    }
    // As for Save: what the Users page shows before its check clears the passwords of a Save
    // that switches them off.
    const KeptEdits usersKept(m_pPages[PageCatalogue::UsersIndex]);
    // The Users check also comes before the first write: cancelling its question leaves the other
    // pages' edits unsent.
    if (RemoteConfig::pageModified(PageCatalogue::UsersIndex)) {
        if (UsersPageHooks *hooks = usersPage()) {
            if (usersSaveGuard(PageCatalogue::UsersIndex, hooks)) {
                enableSaving(true);
                return;
            }
            const bool strictEdition = (m_pConfig && m_pConfig->isStellwick())
                || (m_deviceType == 3 && m_pConfig && m_pConfig->isGeneric());
            if (strictEdition && m_record.userName == hooks->mainAccountName()
                && !hooks->verifyCurrentPassword()) {
                enableSaving(true);
                return;
            }
        }
    }
    m_cutSaid.clear();
    setStatus(FrameTexts::saveAllSent());
    QStringList cuts;
    for (int k = 0; k < PageCount; ++k) {
        // A page whose read failed keeps its entry: Save all then reports the failure.
        const QString cut = savable(k) ? CutInputs::said(m_pPages[k]) : QString();
        // -1 stands here for a page that is skipped. A failed page does not end the loop; its
        // modified flag stays set, and that is what saveAllTimeGet() reports by. With pages 1, 4
        // and 9 modified and the write of 4 failing, the flags of 1 and 9 are cleared and the
        // report is a failure.
        const int result = !savable(k) ? -1
            : k == PageCatalogue::UsersIndex ? savePage(m_pPages[k], usersKept)
                                             : savePage(m_pPages[k]);
        if (result == 0) {
            m_pPages[k]->noteInputsShown();
            RemoteConfig::setPageModified(k, false);
            CutInputs::forget(m_pPages[k]);
            if (!cut.isEmpty())
                cuts << cut;
        }
    }
    m_cutSaid = cuts.join(QLatin1Char(' '));
    // A page that spoke during its Save keeps its words; the cuts come with the outcome.
    if (statusText() == FrameTexts::saveAllSent())
        setStatus(withCuts(FrameTexts::saveAllSent()));
    // Started even if a page failed, since the outcome, good or bad, is told by saveAllTimeGet().
    m_pSaveAllTimer->start(SaveDelayMs);
}

void RemoteSetWidget::saveAllTimeGet()
{
    m_pSaveAllTimer->stop();
    if (!RemoteConfig::anyPageModified()) {
        setStatus(withCuts(FrameTexts::saveAllDone(true)));
        enableSaving(false);
    } else {
        // Save all stays on for another try, while Save comes back only if the shown page is
        // itself modified and read. The text is kept as a failed Save, so that a reconnection can
        // show it again.
        showFailedSave(FrameTexts::saveAllDone(false));
        m_pBtnSave->setEnabled(savable(shownIndex()));
        m_pBtnSaveAll->setEnabled(true);
    }
}

void RemoteSetWidget::deviceConnectStatus(bool connected)
{
    if (!connected) {
        m_pBtnRefresh->setEnabled(false);
        // The lost connection took the page's live video with it: stopped here, the shown
        // page starts it again when it is activated on the new connection.
        stopPreview();
        return;
    }
    m_pBtnRefresh->setEnabled(true);
    // Cleared so that a write failing on the new connection does not name the old loss as its
    // reason.
    m_sessionLostReason.clear();
    watchSession();
    const int index = shownIndex();
    if (ParamDlg *p = page(index))
        p->setEnabled(true);
    // The return is no action of the operator's: a failed Save's reason stays unless the
    // page's read on the new connection failed too (Save is off until it succeeds).
    const QString failedSave = m_failedSave;
    // The activation goes through setStatus(), which empties m_failedSave; the copy above keeps
    // the text. A page whose last read succeeded is not queried again, so its edits survive the
    // reconnection. With no page shown, index 0 is tried, which does nothing if that page was
    // never created.
    activatePage(index < 0 ? 0 : index);
    if (!failedSave.isEmpty() && m_statusCode != 1)
        showFailedSave(failedSave);
}
