/*
 * Runs the automatic change of screens for one page and offers the form that controls it. A page
 * follows either its own one-second timer or the global sequence, whose ticks arrive from
 * DevMsgDistributor; m_independent chooses, and either way the result leaves through
 * autoSwitchScreenRequest and updateRemainTicksRequest. The global settings are shared by all
 * menus in the process and saved in KVConfig. The form is built on first show, so the sequence
 * code works on the members and calls refreshForm, which does nothing until the widgets exist.
 * setAutoSwitchStatus restores a saved state.
 */
#include "ScreenSwitchCtrlMenu.h"

#include "DevMsgDistributor.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "WindowStatus.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by every page's menu: the global sequence is one for the process.
struct GlobalSequence
{
    // A slider position from 1 to 5, not seconds; 0 until the settings are loaded or applied.
    int interval = 0;
    bool forceSync = false;
    bool on = false;
    // Set by the first setAutoSwitchStatus, so later menus take the shared values as they are and
    // do not start the sequence again.
    bool loaded = false;
};

GlobalSequence &global()
{
    static GlobalSequence state;
    return state;
}

const char kStyle[] =
    "QSlider{background:rgb(45,45,50);}"
    "QSlider::groove:horizontal{border:1px solid #999999;height:5px;"
    "background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #B1B1B1,stop:1 #c4c4c4);"
    "margin:2px 0;}"
    "QSlider::handle:horizontal{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
    "stop:0 #b4b4b4,stop:1 #8f8f8f);border:1px solid #5c5c5c;width:8px;height:10px;"
    "margin:-5px 0;border-radius:3px;}"
    // Radio and check texts keep the palette's colour: the menu is light under the client's
    // sheet, and white text on it could not be read.
    "QRadioButton,QCheckBox{outline:none;}";

// One label for each position of intervalSlider, so their number must match its range and the
// table in intervalSeconds.
const int kMarkTexts[5] = {1508, 1510, 1512, 1514, 1515};

QSlider *intervalSlider(QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QStringLiteral("screenSwitchSlider"));
    slider->setRange(1, 5);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setTickInterval(1);
    return slider;
}

QHBoxLayout *marks(QWidget *parent)
{
    auto *row = new QHBoxLayout;
    for (int id : kMarkTexts)
        row->addWidget(new QLabel(getText(id), parent));
    return row;
}

QPushButton *smallButton(QWidget *parent, const char *name, int textId)
{
    auto *button = new QPushButton(getText(textId), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMaximumHeight(20);
    return button;
}

} // namespace

ScreenSwitchCtrlMenu::ScreenSwitchCtrlMenu(QWidget *parent)
    : QFrame(parent)
{
    setWindowFlags(Qt::Popup);
    resize(331, 239);
    setObjectName(QStringLiteral("screenSwitchCtrlMenu"));
    m_distributor = Model_ServiceLocator::getDevMsgDistributor();
    m_soleTimer = new QTimer(this);
    // Connected before any form exists: a page whose menu was never opened must still follow the
    // global sequence.
    if (DevMsgDistributor *d = m_distributor) {
        connect(d, &DevMsgDistributor::multiScreenSwitchRequest, this,
                &ScreenSwitchCtrlMenu::processGlobalScreenSwitch);
        connect(d, &DevMsgDistributor::syncAllScreenSwitchRequest, this,
                &ScreenSwitchCtrlMenu::doSyncWithGlobal);
        connect(d, &DevMsgDistributor::screenSwitchRemainTick, this,
                &ScreenSwitchCtrlMenu::processGlobalRemainTicks);
    }
    connect(m_soleTimer, &QTimer::timeout, this, &ScreenSwitchCtrlMenu::processSoleScreenSwitch);
}

ScreenSwitchCtrlMenu::~ScreenSwitchCtrlMenu() = default;

void ScreenSwitchCtrlMenu::setVisible(bool visible)
{
    // The form has to exist before the base call, which leads to showEvent and there to syncForm's
    // use of the sliders.
    if (visible)
        ensureForm();
    QFrame::setVisible(visible);
}

void ScreenSwitchCtrlMenu::ensureForm()
{
    if (m_tabs)
        return;
    // The sheet styles the form alone: an empty menu has no use for it yet.
    setStyleSheet(QString::fromLatin1(kStyle));
    buildForm();
    // Connected only now, so the radio button checked while building does not reach
    // setIndependent.
    connect(m_soleApply, &QPushButton::clicked, this,
            &ScreenSwitchCtrlMenu::doSoleApplyBtnClicked);
    connect(m_globalApply, &QPushButton::clicked, this,
            &ScreenSwitchCtrlMenu::doGlobalApplyBtnClicked);
    connect(m_soleStop, &QPushButton::clicked, this, &ScreenSwitchCtrlMenu::doSoleStopBtnClicked);
    connect(m_globalStop, &QPushButton::clicked, this,
            &ScreenSwitchCtrlMenu::doGlobalStopBtnClicked);
    connect(m_soleSync, &QRadioButton::toggled, this, &ScreenSwitchCtrlMenu::setSyncWithGlobal);
    connect(m_soleIndependent, &QRadioButton::toggled, this,
            &ScreenSwitchCtrlMenu::setIndependent);
    syncForm();
}

void ScreenSwitchCtrlMenu::buildForm()
{
    auto *outer = new QVBoxLayout(this);

    auto *title = new QHBoxLayout;
    auto *label = new QLabel(getText(692), this);
    label->setObjectName(QStringLiteral("label"));
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPointSize(11);
    label->setFont(bold);
    title->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    title->addWidget(label);
    title->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(title);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("screenSwitchMenuTabWidget"));
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->setTabShape(QTabWidget::Rounded);
    m_tabs->tabBar()->setObjectName(QStringLiteral("screenSwitchMenuTabBar"));
    m_tabs->tabBar()->setDrawBase(false);
    outer->addWidget(m_tabs);

    auto *sole = new QWidget;
    sole->setObjectName(QStringLiteral("mSoleSwitchPage"));
    auto *soleLayout = new QVBoxLayout(sole);
    auto *modes = new QHBoxLayout;
    m_soleIndependent = new QRadioButton(getText(694), sole);
    m_soleIndependent->setObjectName(QStringLiteral("screenSwitchRadioBox"));
    m_soleIndependent->setChecked(true);
    m_soleSync = new QRadioButton(getText(695), sole);
    m_soleSync->setObjectName(QStringLiteral("screenSwitchRadioBox"));
    modes->addWidget(m_soleIndependent);
    modes->addWidget(m_soleSync);
    soleLayout->addLayout(modes);
    soleLayout->addWidget(new QLabel(getText(696), sole));
    m_soleSlider = intervalSlider(sole);
    soleLayout->addWidget(m_soleSlider);
    soleLayout->addLayout(marks(sole));
    auto *soleButtons = new QHBoxLayout;
    m_soleApply = smallButton(sole, "mSoleApply", 697);
    m_soleStop = smallButton(sole, "mSoleStop", 698);
    m_soleStop->setEnabled(false);
    soleButtons->addWidget(m_soleApply);
    soleButtons->addWidget(m_soleStop);
    soleLayout->addLayout(soleButtons);
    // A synced page takes the global interval: its own controls rest.
    connect(m_soleSync, &QRadioButton::toggled, m_soleSlider, &QWidget::setDisabled);
    connect(m_soleSync, &QRadioButton::toggled, m_soleApply, &QWidget::setDisabled);
    // Leaving sync mode enables Stop here even with no sequence running; setIndependent then
    // reaches showState, which sets it by m_soleRunning.
    connect(m_soleSync, &QRadioButton::toggled, m_soleStop, &QWidget::setDisabled);
    m_tabs->addTab(sole, getText(693));

    auto *all = new QWidget;
    all->setObjectName(QStringLiteral("mGlobalSwitchPage"));
    auto *allLayout = new QVBoxLayout(all);
    allLayout->addWidget(new QLabel(getText(696), all));
    m_globalSlider = intervalSlider(all);
    allLayout->addWidget(m_globalSlider);
    allLayout->addLayout(marks(all));
    m_forceSync = new QCheckBox(getText(700), all);
    m_forceSync->setObjectName(QStringLiteral("mGlobalForceSync"));
    allLayout->addWidget(m_forceSync);
    auto *allButtons = new QHBoxLayout;
    m_globalApply = smallButton(all, "mGlobalApply", 697);
    m_globalStop = smallButton(all, "mGlobalStop", 698);
    m_globalStop->setEnabled(false);
    allButtons->addWidget(m_globalApply);
    allButtons->addWidget(m_globalStop);
    allLayout->addLayout(allButtons);
    // Start alone moves no view that keeps its own sequence: the page says so where Start is.
    auto *hint = new QLabel(getText(4500), all);
    hint->setObjectName(QStringLiteral("mGlobalHint"));
    hint->setWordWrap(true);
    allLayout->addWidget(hint);
    m_globalApply->setToolTip(getText(4500));
    m_forceSync->setToolTip(getText(4500));
    m_tabs->addTab(all, getText(699));
    m_tabs->setCurrentIndex(1);
    m_soleSlider->setValue(m_soleInterval);
}

int ScreenSwitchCtrlMenu::intervalSeconds(int position)
{
    // Position 1 gives 20 s, position 4 gives 180 s. A position outside 1 to 5 gives 0, which
    // setAutoSwitchStatus uses as its test for a bad saved value.
    static const int seconds[] = {20, 40, 60, 180, 300};
    return position >= 1 && position <= 5 ? seconds[position - 1] : 0;
}

int ScreenSwitchCtrlMenu::globalInterval()
{
    return global().interval;
}

bool ScreenSwitchCtrlMenu::globalForceSync()
{
    return global().forceSync;
}

bool ScreenSwitchCtrlMenu::globalOn()
{
    return global().on;
}

void ScreenSwitchCtrlMenu::resetGlobal()
{
    // Also clears loaded, so the next setAutoSwitchStatus reads KVConfig again. A sequence running
    // in the distributor is not stopped.
    global() = GlobalSequence();
}

QString ScreenSwitchCtrlMenu::remainText(int seconds)
{
    return getText(702).replace(QLatin1String("%1"), QString::number(seconds));
}

void ScreenSwitchCtrlMenu::writeGlobalSettings() const
{
    KVConfig *config = KVConfig::instance();
    config->m_screenAutoSwitchInterval.setInt(global().interval);
    config->m_screenAutoSwitchForceSync.setBool(global().forceSync);
    config->m_screenAutoSwitchIsOn.setBool(global().on);
}

void ScreenSwitchCtrlMenu::startSole(int position)
{
    // Each start begins a full period, also when a sequence was already running, since
    // QTimer::start restarts the timer. m_reload keeps the period for the rounds that follow.
    m_reload = m_remaining = intervalSeconds(position);
    m_soleTimer->start(1000);
    m_soleRunning = true;
    refreshForm();
}

// ---------------------------------------------------------------------------------------------
// The page's own sequence

void ScreenSwitchCtrlMenu::doSoleApplyBtnClicked()
{
    m_soleInterval = m_soleSlider->value();
    m_independent = m_soleIndependent->isChecked();
    if (!m_independent)
        return;
    startSole(m_soleInterval);
}

void ScreenSwitchCtrlMenu::processSoleScreenSwitch()
{
    // Position 1 counts 19, 18 and so on to 0, and the screen changes on the 20th tick, the same
    // one that shows 0. The counter is refilled there, so the next tick shows 19 again.
    --m_remaining;
    emit updateRemainTicksRequest(remainText(m_remaining));
    if (m_remaining <= 0) {
        m_remaining = m_reload;
        emit autoSwitchScreenRequest();
    }
}

void ScreenSwitchCtrlMenu::doSoleStopBtnClicked()
{
    // A stop without a running sequence must not clear the countdown, which may belong to the
    // global sequence.
    if (!m_soleRunning)
        return;
    m_soleTimer->stop();
    m_soleRunning = false;
    refreshForm();
    emit updateRemainTicksRequest(QString());
}

// ---------------------------------------------------------------------------------------------
// The global sequence

void ScreenSwitchCtrlMenu::doGlobalApplyBtnClicked()
{
    // The state is stored before the distributor starts, so a slot it reaches at once already
    // reads the new interval and force flag. The distributor gets milliseconds: position 3 becomes
    // 60 * 1000 = 60000.
    global().interval = m_globalSlider->value();
    global().forceSync = m_forceSync->isChecked();
    global().on = true;
    writeGlobalSettings();
    if (DevMsgDistributor *d = m_distributor)
        d->startScreenSwitch(intervalSeconds(global().interval) * 1000);
    refreshForm();
}

void ScreenSwitchCtrlMenu::doSyncWithGlobal()
{
    // A page with its own sequence is drawn in only under forceSync; a page already in sync goes
    // through again to refresh its form.
    if (!m_independent || global().forceSync)
        setSyncWithGlobal(true);
}

void ScreenSwitchCtrlMenu::setSyncWithGlobal(bool on)
{
    // toggled also fires with false for the button being unchecked; the other button's slot does
    // the work then.
    if (!on)
        return;
    // The page's own timer stops first, otherwise both sequences would change the screen and write
    // the countdown.
    if (m_soleRunning) {
        m_soleTimer->stop();
        m_soleRunning = false;
    }
    m_independent = false;
    refreshForm();
    // With the global sequence on, its next tick replaces the old countdown; with it off nothing
    // would, so the text is cleared here.
    if (!global().on)
        emit updateRemainTicksRequest(QString());
}

void ScreenSwitchCtrlMenu::setIndependent(bool on)
{
    if (!on)
        return;
    m_independent = true;
    refreshForm();
    // setAutoSwitchStatus sets m_soleRunning before calling this, so the text is not cleared just
    // before startSole.
    if (!m_soleRunning)
        emit updateRemainTicksRequest(QString());
}

void ScreenSwitchCtrlMenu::processGlobalScreenSwitch()
{
    if (!m_independent)
        emit autoSwitchScreenRequest();
}

void ScreenSwitchCtrlMenu::processGlobalRemainTicks(int remain)
{
    if (m_independent)
        return;
    emit updateRemainTicksRequest(remain < 0 ? QString() : remainText(remain));
}

void ScreenSwitchCtrlMenu::doGlobalStopBtnClicked()
{
    if (!global().on)
        return;
    if (DevMsgDistributor *d = m_distributor)
        d->stopScreenSwitch();
    global().on = false;
    refreshForm();
    writeGlobalSettings();
}

// Both stops return at once when their sequence is off. The second ends the global sequence for
// the whole process, not only for this page.
void ScreenSwitchCtrlMenu::stopAllAutoSwitch()
{
    doSoleStopBtnClicked();
    doGlobalStopBtnClicked();
}

// ---------------------------------------------------------------------------------------------
// Form and session

void ScreenSwitchCtrlMenu::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    syncForm();
}

void ScreenSwitchCtrlMenu::syncForm()
{
    // The global controls take the stored values here and not in showState, so a choice not yet
    // applied survives a refresh while the menu is open.
    m_globalSlider->setValue(global().interval);
    m_forceSync->setChecked(global().forceSync);
    showState();
}

void ScreenSwitchCtrlMenu::refreshForm()
{
    if (m_tabs)
        showState();
}

void ScreenSwitchCtrlMenu::showState()
{
    m_globalApply->setText(getText(global().on ? 701 : 697));
    m_globalStop->setEnabled(global().on);
    m_soleSlider->setValue(m_soleInterval);
    // Without the blockers a change of the buttons would run setSyncWithGlobal or setIndependent,
    // which change the state being shown and come back here. They also silence the links that
    // disable the page's controls, so that is done by hand below.
    const QSignalBlocker a(m_soleIndependent);
    const QSignalBlocker b(m_soleSync);
    // Qt ignores unchecking the checked button of an exclusive pair; checking the other one then
    // switches both.
    m_soleIndependent->setChecked(m_independent);
    m_soleSync->setChecked(!m_independent);
    m_soleSlider->setDisabled(!m_independent);
    m_soleApply->setDisabled(!m_independent);
    if (m_independent) {
        m_soleApply->setText(getText(m_soleRunning ? 701 : 697));
        m_soleStop->setEnabled(m_soleRunning);
    } else {
        m_soleStop->setDisabled(true);
        m_soleApply->setText(getText(global().on ? 701 : 697));
        // Shows the global interval without storing it: m_soleInterval comes back into the slider
        // when the page turns independent.
        m_soleSlider->setValue(global().interval);
    }
}

void ScreenSwitchCtrlMenu::getAutoSwitchStatus(MainViewStatus &status) const
{
    // A slider position, as setAutoSwitchStatus expects it, not seconds. The remaining time is not
    // kept.
    status.autoSwitchInterval = m_soleInterval;
    status.autoSwitchIndependent = m_independent ? 1 : 0;
    status.autoSwitchIsOn = m_soleRunning ? 1 : 0;
}

void ScreenSwitchCtrlMenu::setAutoSwitchStatus(int interval, bool independent, bool running)
{
    GlobalSequence &g = global();
    if (!g.loaded) {
        g.loaded = true;
        const KVConfig *config = KVConfig::instance();
        g.interval = config->m_screenAutoSwitchInterval.intValue();
        // A hand-edited or damaged setting must not leave a sequence without a period.
        if (intervalSeconds(g.interval) == 0)
            g.interval = 1;
        g.forceSync = config->m_screenAutoSwitchForceSync.boolValue();
        g.on = config->m_screenAutoSwitchIsOn.boolValue();
        if (g.on) {
            if (DevMsgDistributor *d = m_distributor)
                d->startScreenSwitch(intervalSeconds(g.interval) * 1000);
        }
    }
    // Read before the assignment below: the mode slots are called only on a real change of mode.
    const bool wasIndependent = m_independent;
    // A saved position outside 1 to 5 becomes 1, which is 20 s; a period of 0 would change the
    // screen on each tick.
    m_soleInterval = intervalSeconds(interval) ? interval : 1;
    m_independent = independent;
    m_soleRunning = running;
    if (independent) {
        // As a click on the radio button would.
        if (!wasIndependent)
            setIndependent(true);
        if (running)
            startSole(m_soleInterval);
    } else {
        m_soleRunning = false;
        if (wasIndependent)
            setSyncWithGlobal(true);
    }
    refreshForm();
}
